// The program's clock. Everything that needs "now" asks here, so tests can fix it.
#pragma once

#include <QDateTime>
#include <functional>

namespace Clock {
QDateTime now();
// Tests install a fixed or stepping clock; an empty function restores the real one.
void setSource(std::function<QDateTime()> source);
} // namespace Clock

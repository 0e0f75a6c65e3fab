// Small pictures encoded in memory, for storing in picture columns.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

// A picture of one colour encoded in the given format ("PNG", "JPEG").
QByteArray encodedPicture(const char *format, QColor colour, QSize size = QSize(8, 6));

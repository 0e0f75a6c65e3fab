// Dotted program versions ("1.2.0.5"): the newer-than test used by the update
// label and by the updater, and the four-number text form.
#pragma once

#include <QString>

// True when latest is newer than current. Parts are compared as integers position
// by position up to the larger count, a missing part counting as 0. A part that is
// not a decimal integer (for example one carrying a line break) makes the
// comparison fail: *ok = false and the result is false.
bool IsNewerVersion(const QString &latest, const QString &current, bool *ok = nullptr);

// "major.minor.release.build".
QString VersionText(int major, int minor, int release, int build);

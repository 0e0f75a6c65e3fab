// The version of a program file, read from the marker text every Pelarin
// program file carries ("PelarinFileVersion=a.b.c.d;"), without running it.
#pragma once

#include <QByteArray>
#include <QString>

namespace FileVersion {

// The dotted version in the bytes; empty when they hold no valid marker.
QString FromBytes(const QByteArray &bytes);
// The version of the file; empty when it is missing, unreadable or unmarked.
QString Read(const QString &path);
// The marker text of a version, as a program file carries it (tests, the
// maker's checks).
QByteArray MarkerText(const QString &version);

} // namespace FileVersion

namespace FileVersion {
// The updater's own version as its caption shows it: a build above 10 carries
// its tens into release, then a release above 10 carries into minor.
QString CarriedText(int major, int minor, int release, int build);
} // namespace FileVersion

// The one line every pelarin-admin command ends with: "command: text" on
// stdout and exit 0, on stderr and exit 1, or the usage line and exit 2.
#pragma once

#include <QString>
#include <QTextStream>

namespace AdminResult {

inline int succeed(const QString &command, const QString &text) {
  QTextStream(stdout) << command << ": " << text << "\n";
  return 0;
}

inline int fail(const QString &command, const QString &text) {
  QTextStream(stderr) << command << ": " << text << "\n";
  return 1;
}

// usageLines: the commands' usage, one a line.
inline int usage(QString usageLines, bool withFolder) {
  QTextStream(stderr) << "usage: pelarin-admin " << (withFolder ? "[--folder DIR] " : "")
                      << usageLines.replace(QLatin1Char('\n'), QStringLiteral(" | ")) << "\n";
  return 2;
}

} // namespace AdminResult

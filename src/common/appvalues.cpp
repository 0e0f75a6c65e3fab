#include "common/appvalues.h"

#include "buildinfo.h"
#include "common/calendar.h"


QString CurrentVersion = QStringLiteral("0.0.0.0");
QString BuildDate;
bool InternetAvailable = false;
QString LatestVersion;
QString CompanyName;
QString TodayDate;
bool DimBehindDialogs = false;
bool AskBackupOnExit = true;
QImage CompanyLogoImage;

QString ProgramTitle() { return QStringLiteral("نرم‌افزار مدیریت فاکتور Zerovan"); }

// The version as a marker text in the program file, so that the updater can
// read the version of a program file without running it. Not const: the
// version is read from these bytes at run time, never folded into the code.
extern "C" {
__attribute__((used)) char pelarin_file_version_marker[] = "PelarinFileVersion=" PELARIN_VERSION_TEXT ";";
}

QString ProgramVersionText() {
  const QString marker = QString::fromLatin1(pelarin_file_version_marker);
  return marker.mid(marker.indexOf(QLatin1Char('=')) + 1).section(QLatin1Char(';'), 0, 0);
}

QString ProgramBuildDateText() {
  return MiladyTextToShamsiText(QString::fromLatin1(PelarinBuildDate()));
}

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

QString ProgramVersionText() { return QStringLiteral(PELARIN_VERSION_TEXT); }

QString ProgramBuildDateText() {
  return MiladyTextToShamsiText(QString::fromLatin1(PelarinBuildDate()));
}

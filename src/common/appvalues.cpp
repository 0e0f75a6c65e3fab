#include "common/appvalues.h"

#include "buildinfo.h"
#include "common/calendar.h"

#include <QDateTime>

QString CurrentVersion = QStringLiteral("0.0.0.0");
QString BuildDate;
bool InternetAvailable = false;
QString LatestVersion;
QString CompanyName;
QString TodayDate;
bool DimBehindDialogs = false;
bool AskBackupOnExit = true;
QImage CompanyLogoImage;

QString ProgramTitle() { return QStringLiteral("نرم افزار مدیریت فاکتور Zerovan"); }

QString ProgramVersionText() { return QStringLiteral(PELARIN_VERSION_TEXT); }

QString ProgramBuildDateText() {
  const QDateTime built = QDateTime::fromSecsSinceEpoch(PELARIN_BUILD_EPOCH, Qt::UTC);
  return MiladyTextToShamsiText(built.toString(QStringLiteral("yyyy/MM/dd")));
}

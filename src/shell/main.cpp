// Pelarin: the main window, the splash with its start-up steps, then the
// message loop until the main window closes.
#include "shell/mainform.h"
#include "shell/pelarinapplication.h"
#include "shell/splashform.h"
#include "common/programfolder.h"
#include "maintenance/core/runninglock.h"

#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char **argv) {
  PelarinApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pelarin"));
  QApplication::setOrganizationName(QStringLiteral("Zerovan"));
  QApplication::setApplicationDisplayName(QStringLiteral("نرم افزار مدیریت فاکتور Zerovan"));
  QApplication::setLayoutDirection(Qt::RightToLeft);
  // Persian captions of the standard boxes' buttons, when Qt's translations are installed.
  QTranslator qtTexts;
  if (qtTexts.load(QStringLiteral("qtbase_fa"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);

  if (!Startup::Run()) {
    delete MainForm;
    return 1;
  }
  // Marks the program folder as in use: pelarin-admin will not restore under it.
  RunningLock::Holder running;
  running.acquire(ProgramFolder::path());
  MainForm->show();
  const int code = app.exec();
  delete MainForm;
  return code;
}

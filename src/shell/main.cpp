// Pelarin: the main window, the splash with its start-up steps, then the
// message loop until the main window closes.
#include "shell/mainform.h"
#include "shell/pelarinapplication.h"
#include "shell/splashform.h"
#include "common/programfolder.h"
#include "maintenance/core/runninglock.h"
#include "shell/core/startupsteps.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  // `Pelarin --version`: the caption's version line, without a window (for
  // administrators and for checking an installation after an update).
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    QCoreApplication app(argc, argv);
    Startup::FillVersionTexts();
    std::printf("%s\n", Startup::MainWindowCaption().toUtf8().constData());
    return 0;
  }
  PelarinApplication app(argc, argv);
  Startup::PrepareApplication();

  // Marks the program folder as in use: Novarel does not replace files and
  // pelarin-admin does not restore under a running Pelarin, and Pelarin does not
  // start under either of them or beside another Pelarin.
  RunningLock::Holder running;
  if (!Startup::TakeRunningLock(running))
    return 2;
  switch (Startup::FinishStoppedWork(running)) {
  case Startup::StoppedWork::Ready:
    break;
  case Startup::StoppedWork::Restart:
    return 0;
  case Startup::StoppedWork::Unfinished:
    return 3;
  }
  if (!Startup::Run()) {
    delete MainForm;
    return 1;
  }
  // A first start has only now made DB/, where the lock lives.
  if (!running.held())
    running.acquire(ProgramFolder::path());
  MainForm->show();
  const int code = app.exec();
  delete MainForm;
  return code;
}

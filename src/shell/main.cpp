// Pelarin: the main window, the splash with its start-up steps, then the
// message loop until the main window closes.
#include "shell/mainform.h"
#include "shell/pelarinapplication.h"
#include "shell/splashform.h"
#include "common/programfolder.h"
#include "maintenance/core/runninglock.h"

int main(int argc, char **argv) {
  PelarinApplication app(argc, argv);
  Startup::PrepareApplication();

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

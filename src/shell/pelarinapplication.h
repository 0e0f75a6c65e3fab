// The application object of Pelarin: errors that no window caught and that
// escape an event handler end here instead of ending the program.
#pragma once

#include <QApplication>
#include <exception>

class PelarinApplication : public QApplication {
  Q_OBJECT
public:
  PelarinApplication(int &argc, char **argv);
  bool notify(QObject *receiver, QEvent *event) override;
};

namespace Startup {
// The application's names and direction, the process's regional settings and
// Qt's Persian texts. No display name is set: on X11 it would
// be appended to every window's caption, and the main window's caption is exact.
void PrepareApplication();
} // namespace Startup

namespace TLib {

// The program-wide handler: records the error in Error.log with
// ErrorRecorder_2 and shows it; a lost connection of the kind
// "EOleException ... Connection" closes and reopens SQLConn. The program goes on.
void HandleUncaughtError(const std::exception &error);

} // namespace TLib

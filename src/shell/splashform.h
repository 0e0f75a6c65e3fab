// The splash window and its start-up worker, and the start of the program as a
// whole (main window, splash, data module, first showing).
#pragma once

#include "common/connectionsettings.h"

#include <QDialog>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class TSplashForm;

// The start-up worker. It does no work itself: each step hands its routine to
// the user-interface thread and waits until it has run, then pauses. It frees
// itself when it ends.
class InitializeThread : public QThread {
  Q_OBJECT
public:
  explicit InitializeThread(TSplashForm *splash);

  // The step now running, as the splash shows it.
  QString caption() const;
  int percent() const;

  // Multiplies every pause (1 = the real 3000 ms in all; tests use 0).
  static void setPauseFactor(double factor);
  static double pauseFactor();

protected:
  void run() override;

private:
  bool handOver(const std::function<void()> &routine);
  void pause(int ms);

  TSplashForm *m_splash;
  mutable QMutex m_lock;
  QString m_caption;
  int m_percent = 0;
};

// Borderless splash, always on top, centred on the screen: a picture, a progress
// bar and the caption "ProgressLable". Shown modally; only the worker closes it:
// Esc, Alt+F4 and every other close are refused while the start-up runs.
class TSplashForm : public QDialog {
  Q_OBJECT
public:
  explicit TSplashForm(QWidget *parent = nullptr);
  // Waits for a worker that is still ending.
  ~TSplashForm() override;

  // The worker is handing steps over (from the first showing until it closes the splash).
  bool running() const { return m_running; }

  // Every caption and per cent the splash showed, in order ("caption" and "%n").
  const QStringList &history() const { return m_history; }
  // Set when a start-up step failed: the error's class and message.
  bool failed() const { return m_failed; }
  QString failureClass() const { return m_failureClass; }
  QString failureText() const { return m_failureText; }

  // Called on the user-interface thread by the worker's hand-overs.
  void showCaption(const QString &caption);
  void showPercent(int percent);
  // Runs one start-up routine; false (and the failure kept) when it threw.
  bool runStep(const std::function<void()> &routine);
  // The worker's last hand-over: ends the modal showing, Accepted unless a step failed.
  void finishStartup();

  void reject() override;

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  QLabel *m_caption;
  QProgressBar *m_progress;
  QStringList m_history;
  QPointer<InitializeThread> m_worker;
  bool m_started = false;
  bool m_running = false;
  bool m_failed = false;
  QString m_failureClass;
  QString m_failureText;
};

namespace RunningLock {
class Holder;
}

namespace Startup {
// Takes Pelarin's running lock on the program folder before anything opens the
// database. When another live process holds it (Novarel updating, or Pelarin
// already open) a box says so and the answer is false: the caller ends the
// program. A folder without DB/ yet (before the first start's renames) cannot
// hold the lock; that start goes on and the caller takes it afterwards.
bool TakeRunningLock(RunningLock::Holder &running);
// Before anything of the folder is read (settings, version, database): finishes
// an update or a restore that was stopped midway.
enum class StoppedWork {
  Ready,      // nothing was stopped, or it is finished: the start goes on
  Restart,    // finished, and the update replaced this program's own file: the
              // lock is released and the new program started; this one ends
  Unfinished  // it could not be finished: the user is told that the update must be
              // finished and Novarel is started to do it; the program ends
              // without signing anyone in
};
StoppedWork FinishStoppedWork(RunningLock::Holder &running);
QString UnfinishedUpdateText();
QString LockedProgramText();

// The box that asks for the server's password at start-up (a seam: tests
// answer it): names the user, the server and its database, and says so when
// the password typed before was wrong. The answer is nothing on a cancel.
QString ServerPasswordLabel(const ServerAddress &server, bool wrongBefore);
std::optional<QString> AskServerPassword(QWidget *parent, const ServerAddress &server, bool wrongBefore);

// The program's start: creates the main window (its creation steps run), the
// splash, and the data module's connection (closed); shows the splash modally
// while the worker runs, with DimBehindDialogs off. True when every step ran
// and the worker itself ended the splash;
// otherwise the failure is recorded in Error.log, shown in a plain message box,
// and the caller ends the program (a cancelled password box ends it silently). The main window is not shown here.
// shownSteps, when given, receives every caption and per cent the splash showed.
bool Run(QStringList *shownSteps = nullptr);
} // namespace Startup

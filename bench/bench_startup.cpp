// bench_startup [DB]
//
// Start-up of Pelarin beyond the splash pauses: from the start of the process
// to the main window shown with the sign-in window docked, the splash's pauses
// set to zero, next to a bare Qt main window shown in the same kind of
// process. Each is a fresh process (this program run again with --program or
// --bare), several times; the minimum counts. The program starts as main()
// does, in a temporary program folder with the shipped empty database and
// fonts (the DB argument is not used: start-up reads no list), per-user
// settings in a temporary folder (no update server: no request), boxes
// answered without showing. Prints figures and a RATIO line.
#include "common/programfolder.h"
#include "shell/mainform.h"
#include "shell/pelarinapplication.h"
#include "shell/splashform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/seams.h"

#include "benchcommon.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Milliseconds since this process started (Linux: its start time in clock ticks since boot).
double sinceProcessStart() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly))
    return -1;
  const QByteArray line = stat.readAll();
  // Field 22, counted after the command name in parentheses.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  const double startTicks = fields.value(19).toDouble();
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return (double(now.tv_sec) + double(now.tv_nsec) / 1e9) * 1e3 - startTicks * 1e3 / double(sysconf(_SC_CLK_TCK));
}

bool waitFor(const std::function<bool()> &done, int ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

int bare(int argc, char **argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(1200, 800);
  window.show();
  waitFor([&] { return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed(); });
  QCoreApplication::processEvents();
  std::printf("SHOWN %.1f\n", sinceProcessStart());
  return 0;
}

int program(int argc, char **argv) {
  const double atMain = sinceProcessStart();
  QTemporaryDir folder;
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  PelarinApplication app(argc, argv);
  Startup::PrepareApplication();
  // As an installation: the empty database and the fonts below the program folder.
  const QDir built(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
  const QDir target(folder.path());
  target.mkpath(QStringLiteral("EmptyDB"));
  target.mkpath(QStringLiteral("Tools/Font"));
  QFile::copy(QStringLiteral(PELARIN_EMPTY_DB_PATH), target.filePath(QStringLiteral("EmptyDB/Pelarin.db")));
  QFile::setPermissions(target.filePath(QStringLiteral("EmptyDB/Pelarin.db")), QFile::ReadOwner | QFile::WriteOwner);
  for (const QString &font : QDir(built.filePath(QStringLiteral("Tools/Font"))).entryList(QDir::Files))
    QFile::copy(built.filePath(QStringLiteral("Tools/Font/") + font), target.filePath(QStringLiteral("Tools/Font/") + font));
  ProgramFolder::setPath(folder.path());
  QDir::setCurrent(folder.path());
  Seams::setTestMode(true);
  InitializeThread::setPauseFactor(0);
  const double prepared = sinceProcessStart();

  if (!Startup::Run()) {
    std::fprintf(stderr, "start-up failed: %s\n", qPrintable(Seams::shownTexts().join(QLatin1Char('/'))));
    return 1;
  }
  const double started = sinceProcessStart();
  MainForm->show();
  waitFor([] {
    return MainForm->windowHandle() && MainForm->windowHandle()->isExposed() && DockedWindow != nullptr;
  });
  QCoreApplication::processEvents();
  const double shown = sinceProcessStart();
  std::printf("SHOWN %.1f\n", shown);
  std::printf("PARTS main %.1f, folder set up %.1f, splash and steps %.1f, main window with sign-in %.1f\n", atMain,
              prepared - atMain, started - prepared, shown - started);
  delete MainForm;
  return 0;
}

// Runs this program in a mode, several times; the minimum of the SHOWN times.
double minimumOf(const QString &mode, int runs, QString *parts = nullptr) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {mode});
    child.waitForFinished(60000);
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
      if (line.startsWith("SHOWN ")) {
        const double ms = line.mid(6).toDouble();
        if (ms < best && parts) {
          *parts = QString();
          for (const QByteArray &other : lines)
            if (other.startsWith("PARTS "))
              *parts = QString::fromUtf8(other.mid(6));
        }
        best = std::min(best, ms);
      }
    }
  }
  return best;
}

} // namespace

int main(int argc, char **argv) {
  bench::offscreenByDefault();
  if (argc > 1 && qstrcmp(argv[1], "--bare") == 0)
    return bare(argc, argv);
  if (argc > 1 && qstrcmp(argv[1], "--program") == 0)
    return program(argc, argv);
  QCoreApplication app(argc, argv);
  const int runs = bench::runsFromEnvironment(7);
  QString parts;
  const double bareMs = minimumOf(QStringLiteral("--bare"), runs);
  const double programMs = minimumOf(QStringLiteral("--program"), runs, &parts);
  std::printf("bench_startup: process start to a shown main window, minimum of %d processes (wall clock)\n", runs);
  std::printf("  bare Qt main window                     %8.1f ms\n", bareMs);
  std::printf("  Pelarin, splash pauses off, sign-in up  %8.1f ms  (%s)\n", programMs, qPrintable(parts));
  std::printf("  beyond the bare window                  %8.1f ms\n", programMs - bareMs);
  bench::ratio("startup_to_main_window", programMs, bareMs);
  return 0;
}

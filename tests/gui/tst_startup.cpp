// The start of the program: the worker's steps in order, the first-run folders,
// the program folder against the working folder, a failing step, the screen
// fonts, the main window's first showing, the regional-settings question and
// the running lock that keeps Pelarin out while another process holds it.
#include "common/appvalues.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/databasebuilder.h"
#include "common/settings.h"
#include "core/testdb.h"
#include "gui/modaldriver.h"
#include "gui/shell_fixture.h"
#include "maintenance/core/runninglock.h"
#include "security/core/securityvalues.h"
#include "common/programfolder.h"
#include "shell/core/startupsteps.h"
#include "windowservices/dialogservices.h"
#include "shell/mainform.h"
#include "shell/pelarinapplication.h"
#include "windowservices/seams.h"
#include "shell/splashform.h"

#include <QAction>
#include <QProcess>
#include <QScopeGuard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLabel>
#include <QLockFile>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>

namespace {
// A copy of the shipped empty database at folder/relative, with the company name set.
void placeDatabase(const QString &folder, const QString &relative, const QString &companyName = QString()) {
  const QString path = QDir(folder).filePath(relative);
  QDir().mkpath(QFileInfo(path).path());
  QVERIFY(QFile::copy(emptyDatabasePath(), path));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  if (!companyName.isNull())
    DatabaseBuilder::runScript(
        path, QStringLiteral("UPDATE Setting SET SettingValue = '%1' WHERE SettingName = 'cFullName'")
                  .arg(companyName));
}

// The lock file as a process that ended left it: well formed, naming a process
// that no longer runs.
void leaveStaleLock(const QString &path) {
  QByteArray contents;
  {
    QLockFile lock(path);
    QVERIFY(lock.tryLock(0));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    contents = file.readAll();
  }
  QProcess ended;
  ended.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
  QVERIFY(ended.waitForFinished(5000));
  const QByteArray pid = ended.readAllStandardOutput().trimmed();
  QVERIFY(!pid.isEmpty());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(pid + contents.mid(contents.indexOf('\n')));
}

QStringList logLines(const QString &folder) {
  QFile file(QDir(folder).filePath(QStringLiteral("Error.log")));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

const QStringList kAllSteps{QStringLiteral("بررسي تنظیمات"),
                            QStringLiteral("%11"),
                            QStringLiteral("اتصال به پايگاه داده"),
                            QStringLiteral("%33"),
                            QStringLiteral("بررسی نیازهای ضروری"),
                            QStringLiteral("%66"),
                            QStringLiteral("بارگذاری تنظیمات"),
                            QStringLiteral("%88"),
                            QStringLiteral("%95"),
                            QStringLiteral("آماده‌سازي نهايي"),
                            QStringLiteral("%100")};
} // namespace

class TstStartup : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    Startup::PrepareApplication(); // as main() does
    QVERIFY(m_settings.install());
    Seams::setTestMode(true);
    InitializeThread::setPauseFactor(0);
    m_startFolder = QDir::currentPath();
    Clock::setSource([] { return QDateTime(QDate(2024, 3, 20), QTime(10, 0)); });
  }

  void cleanupTestCase() {
    Clock::setSource({});
    QDir::setCurrent(m_startFolder);
  }

  void init() {
    Seams::clear();
    CurrentUserId = 0;
    CompanyName.clear();
    TodayDate.clear();
  }

  void cleanup() {
    destroyMainForm();
    TConnectionForm::destroy();
    ProgramFolder::setPath(QString());
    QDir::setCurrent(m_startFolder);
  }

  // First start in the program's own folder: the worker's steps in order, the
  // renamed folders, the opened database and the values; then the first showing.
  void startsInOrderAndShowsSignIn() {
    QTemporaryDir folder;
    placeDatabase(folder.path(), QStringLiteral("EmptyDB/Pelarin.db"), QStringLiteral("شركت آزمون"));
    QDir(folder.path()).mkpath(QStringLiteral("DefaultFiles/Reports"));
    ProgramFolder::setPath(folder.path());
    QDir::setCurrent(folder.path());

    QStringList steps;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(Startup::Run(&steps));
    QVERIFY2(clock.elapsed() < 3000, "the pauses are off in tests");
    QCOMPARE(steps, kAllSteps);

    const QDir dir(folder.path());
    QVERIFY(dir.exists(QStringLiteral("DB/Pelarin.db")) && !dir.exists(QStringLiteral("EmptyDB")));
    QVERIFY(dir.exists(QStringLiteral("Files/Reports")) && !dir.exists(QStringLiteral("DefaultFiles")));
    QVERIFY(TConnectionForm::isOpen());
    QCOMPARE(QFileInfo(TConnectionForm::databasePath()).canonicalFilePath(),
             QFileInfo(dir.filePath(QStringLiteral("DB/Pelarin.db"))).canonicalFilePath());
    QCOMPARE(CompanyName, QStringLiteral("شركت آزمون"));
    QCOMPARE(TodayDate, QStringLiteral("1403/01/01"));
    QCOMPARE(CurrentVersion, ProgramVersionText());
    QCOMPARE(BuildDate, ProgramBuildDateText());
    QVERIFY(CompanyLogoImage.isNull());
    QVERIFY(!DimBehindDialogs);
    // No Tools/Font below this program folder. The box names the program itself.
    QCOMPARE(Seams::shownTexts().value(0), QStringLiteral("Font folder not found!"));
    QCOMPARE(Seams::shown().value(0).title, ProgramTitle());

    // First showing: caption, date pane, and the sign-in window docked.
    QVERIFY(MainForm && !MainForm->isVisible());
    MainForm->show();
    QVERIFY(
        waitUntil([] { return DockedWindow && DockedWindow->objectName() == QLatin1String("LoginForm"); }));
    QCOMPARE(MainForm->windowTitle(),
             QStringLiteral("Zoveve Dizoruriz Izezor - Ver.%1 - %2").arg(CurrentVersion, BuildDate));
    // The caption is shown as it is: no display name set, which X11 would append to it.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    QCOMPARE(MainForm->findChild<QLabel *>(QStringLiteral("DatePane"))->text(),
             QStringLiteral(" امروز : 1403/01/01"));
    QCOMPARE(MainForm->page()->tabText(0), QStringLiteral("ورود كاربر"));
    QVERIFY(MainForm->isMaximized());
    QVERIFY(!MainForm->findChild<QLabel *>(QStringLiteral("UpdateLabel"))->isVisible());
    for (const char *secured : {"aPersonList", "aFactorNew", "aKalaList", "Users", "BackUp", "aSetting"})
      QVERIFY2(!MainForm->findChild<QAction *>(QLatin1String(secured))->isEnabled(), secured);
    for (const char *open : {"aRemote", "AboutSoftware", "About", "WebSite"})
      QVERIFY2(MainForm->findChild<QAction *>(QLatin1String(open))->isEnabled(), open);
  }

  // Alt+F4, a close event or Esc on the splash while the worker runs: refused;
  // the start-up runs to its end and opens the database.
  void closingTheSplashDoesNotEndTheStartup() {
    QTemporaryDir folder;
    placeDatabase(folder.path(), QStringLiteral("DB/Pelarin.db"), QStringLiteral("closed early"));
    ProgramFolder::setPath(folder.path());
    QDir::setCurrent(folder.path());
    InitializeThread::setPauseFactor(0.05); // 150 ms in all: time for the closes to land
    int attempts = 0;
    int attemptsWhileRunning = 0;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
      auto *splash = qobject_cast<TSplashForm *>(QApplication::activeModalWidget());
      if (!splash || !splash->isVisible())
        return;
      ++attempts;
      attemptsWhileRunning += splash->running() ? 1 : 0;
      switch (attempts % 3) {
      case 0:
        splash->close(); // as the window manager's close does
        break;
      case 1: {
        QCloseEvent event;
        QApplication::sendEvent(splash, &event);
        break;
      }
      default:
        QTest::keyClick(splash, Qt::Key_Escape);
      }
    });
    closer.start(5);

    QStringList steps;
    const bool started = Startup::Run(&steps);
    closer.stop();
    InitializeThread::setPauseFactor(0);
    QVERIFY2(attemptsWhileRunning >= 3, qPrintable(QString::number(attemptsWhileRunning)));
    QVERIFY(started);
    QCOMPARE(steps, kAllSteps);
    QVERIFY(TConnectionForm::isOpen());
    QCOMPARE(CompanyName, QStringLiteral("closed early"));
    QVERIFY(logLines(folder.path()).isEmpty());
  }

  // The renames look in the working folder; the database is opened below the program folder.
  void workingFolderIsNotTheProgramFolder() {
    QTemporaryDir program;
    QTemporaryDir working;
    placeDatabase(program.path(), QStringLiteral("DB/Pelarin.db"), QStringLiteral("program"));
    placeDatabase(working.path(), QStringLiteral("EmptyDB/Pelarin.db"), QStringLiteral("working"));
    ProgramFolder::setPath(program.path());
    QDir::setCurrent(working.path());

    QVERIFY(Startup::Run());
    QCOMPARE(CompanyName, QStringLiteral("program"));
    QVERIFY(QDir(working.path()).exists(QStringLiteral("DB/Pelarin.db")));
    QVERIFY(!QDir(program.path()).exists(QStringLiteral("EmptyDB")));
  }

  void firstRunRenames_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("fresh installation")
        << QStringList{"EmptyDB", "DefaultFiles"} << QStringList{"DB", "Files"};
    QTest::newRow("already renamed, shipped folders still there")
        << QStringList{"EmptyDB", "DB", "DefaultFiles", "Files"}
        << QStringList{"DB", "DefaultFiles", "EmptyDB", "Files"};
    QTest::newRow("only the database folder shipped")
        << QStringList{"EmptyDB", "Files"} << QStringList{"DB", "Files"};
    QTest::newRow("nothing shipped") << QStringList{} << QStringList{};
  }

  void firstRunRenames() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QTemporaryDir folder;
    QDir dir(folder.path());
    for (const QString &name : before) {
      dir.mkpath(name);
      QFile marker(dir.filePath(name + QStringLiteral("/from-") + name));
      QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    Startup::FirstRunRenames(dir);
    QCOMPARE(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), after);
    // A renamed folder keeps its contents; a folder that was there is not replaced.
    if (before.contains(QStringLiteral("EmptyDB")) && !before.contains(QStringLiteral("DB")))
      QVERIFY(dir.exists(QStringLiteral("DB/from-EmptyDB")));
    if (before.contains(QStringLiteral("DB")))
      QVERIFY(dir.exists(QStringLiteral("DB/from-DB")) && !dir.exists(QStringLiteral("DB/from-EmptyDB")));
  }

  // A step that fails ends the splash at once: the error goes to Error.log and to
  // a box, and the caller is told to stop.
  void failingStepEndsTheStartup_data() {
    QTest::addColumn<bool>("placeFile");
    QTest::addColumn<QString>("lastShown");
    QTest::newRow("database file missing") << false << QStringLiteral("اتصال به پايگاه داده");
    QTest::newRow("database without Setting table") << true << QStringLiteral("بررسی نیازهای ضروری");
  }

  void failingStepEndsTheStartup() {
    QFETCH(bool, placeFile);
    QFETCH(QString, lastShown);
    QTemporaryDir folder;
    if (placeFile) {
      QDir(folder.path()).mkpath(QStringLiteral("DB"));
      DatabaseBuilder::build(QDir(folder.path()).filePath(QStringLiteral("DB/Pelarin.db")), {}, QString(),
                             QString());
    }
    ProgramFolder::setPath(folder.path());
    QDir::setCurrent(folder.path());

    QStringList steps;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!Startup::Run(&steps));
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(steps.last(), lastShown);
    QCOMPARE(steps, kAllSteps.mid(0, steps.size()));

    const QStringList lines = logLines(folder.path());
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QLatin1String("EDatabaseError---")), qPrintable(lines.first()));
    const QStringList texts = Seams::shownTexts();
    QVERIFY(!texts.isEmpty());
    QVERIFY2(texts.last().startsWith(QStringLiteral("راه‌اندازی برنامه انجام نشد.")),
             qPrintable(texts.last()));
    QVERIFY(MainForm && !MainForm->isVisible());
  }

  // A stored logo that is no picture is recorded and left out; the program starts.
  void unreadableLogoDoesNotStopTheStartup() {
    QTemporaryDir folder;
    placeDatabase(folder.path(), QStringLiteral("DB/Pelarin.db"));
    DatabaseBuilder::runScript(
        QDir(folder.path()).filePath(QStringLiteral("DB/Pelarin.db")),
        QStringLiteral("UPDATE Setting SET BINARYVALUE = X'00112233' WHERE SettingName = 'CompanyLogo'"));
    ProgramFolder::setPath(folder.path());
    QDir::setCurrent(folder.path());
    CompanyLogoImage = QImage(4, 4, QImage::Format_RGB32);

    QStringList steps;
    QVERIFY(Startup::Run(&steps));
    QCOMPARE(steps, kAllSteps);
    QVERIFY(CompanyLogoImage.isNull());
    const QStringList lines = logLines(folder.path());
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().startsWith(QLatin1String("EInvalidGraphic---")));
  }

  // Pelarin does not start under a lock another live process holds (Novarel
  // updating, or Pelarin already open): one box, then the caller ends before the
  // database is opened. A lock left by a process that ended, and a folder whose
  // DB/ the first start has not made yet, do not stop it.
  void runningLock_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("held");
    QTest::newRow("free") << "free" << true << true;
    QTest::newRow("held by a live process") << "live" << false << false;
    QTest::newRow("left by a process that ended") << "stale" << true << true;
    QTest::newRow("no DB folder yet") << "no folder" << true << false;
  }

  void runningLock() {
    QFETCH(QString, state);
    QFETCH(bool, starts);
    QFETCH(bool, held);
    QTemporaryDir folder;
    ProgramFolder::setPath(folder.path());
    if (state != QLatin1String("no folder"))
      QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("DB")));
    RunningLock::Holder other;
    if (state == QLatin1String("live"))
      QVERIFY(other.acquire(folder.path()));
    if (state == QLatin1String("stale"))
      leaveStaleLock(RunningLock::LockPath(folder.path()));

    RunningLock::Holder running;
    QCOMPARE(Startup::TakeRunningLock(running), starts);
    QCOMPARE(running.held(), held);
    QCOMPARE(Seams::shownTexts(), starts ? QStringList() : QStringList{Startup::LockedProgramText()});
    if (!starts)
      QCOMPARE(Seams::shown().value(0).title, ProgramTitle());
    QVERIFY(!TConnectionForm::isOpen());
  }

  // Before anything is read: a stopped update that cannot be finished keeps the
  // program from signing in; the user is told and Novarel is started to finish it.
  void stoppedUpdateAtStartUp_data() {
    QTest::addColumn<QByteArray>("journal"); // Download/Novarel.journal; empty: none
    QTest::addColumn<bool>("starts");
    QTest::newRow("nothing stopped") << QByteArray() << true;
    QTest::newRow("a journal that cannot be finished") << QByteArray("{\"phase\": \"placing\", \"items\": "
                                                                     "[{\"path\": \"../outside\"}]}")
                                                       << false;
  }
  void stoppedUpdateAtStartUp() {
    QFETCH(QByteArray, journal);
    QFETCH(bool, starts);
    TestDb db(false);
    ProgramFolder::setPath(db.folder());
    const auto restore = qScopeGuard([] { ProgramFolder::setPath(QString()); });
    const QString journalPath = QDir(db.folder()).filePath(QStringLiteral("Download/Novarel.journal"));
    if (!journal.isEmpty()) {
      QVERIFY(QDir().mkpath(QFileInfo(journalPath).path()));
      QFile file(journalPath);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(journal);
    }
    RunningLock::Holder running;
    QVERIFY(running.acquire(db.folder()));
    QCOMPARE(Startup::FinishStoppedWork(running) == Startup::StoppedWork::Ready, starts);
    QCOMPARE(Seams::shownTexts(), starts ? QStringList() : QStringList{Startup::UnfinishedUpdateText()});
    QVERIFY(!TConnectionForm::isOpen());
    QCOMPARE(QFileInfo::exists(journalPath), !journal.isEmpty()); // left for Novarel
  }

  // Fonts are added once; a face the system already knows is not added again.
  void screenFonts() {
    QTemporaryDir folder;
    QCOMPARE(Startup::InstallScreenFonts(QDir(folder.path()).filePath(QStringLiteral("missing"))),
             Startup::FontResult::FolderMissing);
    QVERIFY(QFile::copy(sourcePath(QStringLiteral("resources/fonts/Vazirmatn-Regular.ttf")),
                        QDir(folder.path()).filePath(QStringLiteral("Vazirmatn-Regular.ttf"))));
    const bool knownBefore = QFontDatabase::families().contains(QStringLiteral("Vazirmatn"));
    const auto first = Startup::InstallScreenFonts(folder.path());
    QCOMPARE(first, knownBefore ? Startup::FontResult::NothingAdded : Startup::FontResult::Added);
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Vazirmatn")));
    QCOMPARE(Startup::InstallScreenFonts(folder.path()), Startup::FontResult::NothingAdded);
  }

  void regionalQuestion_data() {
    QTest::addColumn<bool>("script");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("questionShown");
    QTest::addColumn<QString>("askedAfter");
    QTest::newRow("no script, no question") << false << "" << int(QMessageBox::Yes) << false << "";
    QTest::newRow("fix started before") << true << "1" << int(QMessageBox::Yes) << false << "1";
    QTest::newRow("No stores nothing") << true << "" << int(QMessageBox::No) << true << "";
    QTest::newRow("Yes without elevation tool: error, nothing stored")
        << true << "0" << int(QMessageBox::Yes) << true << "0";
  }

  // What the process cannot fix for itself: a session whose code set is not UTF-8.
  void regionalQuestion() {
    QFETCH(bool, script);
    QFETCH(QString, asked);
    QFETCH(int, answer);
    QFETCH(bool, questionShown);
    QFETCH(QString, askedAfter);
    const QByteArray before = setlocale(LC_CTYPE, nullptr);
    auto restore = qScopeGuard([before] { setlocale(LC_CTYPE, before.constData()); });
    QVERIFY(setlocale(LC_CTYPE, "C")); // ASCII, as a non-UTF-8 session leaves the process
    QVERIFY(!Startup::IsRegionCompatible(Startup::ReadRegionalSettings()));
    if (answer == QMessageBox::Yes && questionShown && !QStandardPaths::findExecutable("pkexec").isEmpty())
      QSKIP("would start the real elevation tool");

    TestDb db;
    ProgramFolder::setPath(db.folder());
    if (script) {
      QDir(db.folder()).mkpath(QStringLiteral("Tools"));
      QFile file(QDir(db.folder()).filePath(QStringLiteral("Tools/SetPersianRegion.sh")));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    TLib::SaveSetting(QLatin1String(Startup::kRegionalFixAsked), asked);

    MainForm = new TMainForm;
    Seams::clear();
    Seams::queueBoxAnswer(QMessageBox::StandardButton(answer));
    MainForm->show();
    QVERIFY(waitUntil([] { return DockedWindow != nullptr; }));

    const QStringList texts = Seams::shownTexts();
    QCOMPARE(texts.contains(Startup::RegionalFixQuestion()), questionShown);
    QCOMPARE(TLib::GetSetting(QLatin1String(Startup::kRegionalFixAsked)), askedAfter);
    if (questionShown && answer == QMessageBox::Yes)
      QCOMPARE(texts.last(), Startup::RegionalFixFailedText());
  }

  // Any UTF-8 session, or one that names no real locale, passes without a
  // question: the process sets its locale, decimal point and code set itself.
  void utf8SessionPassesSilently_data() {
    QTest::addColumn<QByteArray>("session");
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8");
    QTest::newRow("C") << QByteArray("C");
    QTest::newRow("POSIX") << QByteArray("POSIX");
    QTest::newRow("en_US.UTF-8") << QByteArray("en_US.UTF-8"); // installed or not
  }

  void utf8SessionPassesSilently() {
    QFETCH(QByteArray, session);
    const QByteArray before = qgetenv("LC_ALL");
    auto restore = qScopeGuard([before] {
      qputenv("LC_ALL", before);
      setlocale(LC_ALL, "");
      Startup::ApplyProcessRegionalSettings();
    });
    qputenv("LC_ALL", session);
    setlocale(LC_ALL, ""); // as QCoreApplication does at its start
    QLocale::setDefault(QLocale::c());
    Startup::ApplyProcessRegionalSettings();

    const Startup::RegionalSettings settings = Startup::ReadRegionalSettings();
    QCOMPARE(settings.codeset.toUpper().remove(u'-'), QStringLiteral("UTF8"));
    QCOMPARE(QLocale().groupSeparator(), QStringLiteral(","));
    QCOMPARE(settings.dateSeparator, QStringLiteral("/"));
    QCOMPARE(settings.decimalPoint, QStringLiteral("."));
    QVERIFY(Startup::IsRegionCompatible(settings));

    // The main window asks nothing, even with the script there and no answer stored.
    TestDb db;
    ProgramFolder::setPath(db.folder());
    QDir(db.folder()).mkpath(QStringLiteral("Tools"));
    QFile file(QDir(db.folder()).filePath(QStringLiteral("Tools/SetPersianRegion.sh")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    TLib::SaveSetting(QLatin1String(Startup::kRegionalFixAsked), QString());
    MainForm = new TMainForm;
    Seams::clear();
    MainForm->show();
    QVERIFY(waitUntil([] { return DockedWindow != nullptr; }));
    QVERIFY(Seams::shownTexts().isEmpty());
  }

  // The shipped script: the UTF-8 form of the session's locale, and nothing in a home folder.
  void regionalFixScript_data() {
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("target");
    QTest::newRow("non-UTF-8 code set") << "en_US.ISO-8859-1" << "en_US.UTF-8";
    QTest::newRow("no code set") << "fa_IR" << "fa_IR.UTF-8";
    QTest::newRow("modifier") << "de_DE@euro" << "de_DE.UTF-8";
    QTest::newRow("C") << "C" << "C.UTF-8";
    QTest::newRow("none") << "" << "C.UTF-8";
    QTest::newRow("not a locale name") << "x; touch /tmp/pelarin-x" << "C.UTF-8";
  }

  void regionalFixScript() {
    QFETCH(QString, session);
    QFETCH(QString, target);
    const QString script = sourcePath(QStringLiteral("scripts/SetPersianRegion.sh"));
    QProcess run;
    run.start(QStringLiteral("/bin/sh"), {script, QStringLiteral("--print-target"), session});
    QVERIFY(run.waitForFinished(5000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()).trimmed(), target);
    QFile text(script);
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QString body = QString::fromUtf8(text.readAll());
    for (const char *home : {"HOME", "~", "PKEXEC_UID", "SUDO_USER", "profile"})
      QVERIFY2(!body.contains(QLatin1String(home)), home);
  }

private:
  ShellTestSettings m_settings;
  QString m_startFolder;
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"

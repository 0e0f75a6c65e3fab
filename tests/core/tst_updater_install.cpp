// The updater's install sequence against a real loopback server with the test
// key: what a good update installs, what it refuses, and that any failure or a
// stop midway leaves the installation and the database as they were.
#include "common/connection.h"
#include "core/novarel_fixture.h"
#include "core/updatedb_fixture.h"
#include "core/updatetestkey.h"
#include "core/ziptestfiles.h"
#include "maintenance/core/runninglock.h"
#include "updater/core/updateinstall.h"
#include "updater/core/updatesignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using UpdateSequence::Outcome;
// QFETCH and addColumn carry Outcome values through QVariant, which needs this registration. The
// macro has to stand at global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(UpdateSequence::Outcome)

namespace {

// Thrown by a fault hook: the process "dies" at that point, nothing is cleaned up.
struct Killed {};

// A file that cannot be opened yields the text <missing>, so a failed comparison tells an absent
// file from an empty one.
QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A substring match, so whatever else a log line carries before or after the message does not
// matter.
bool logHas(const QStringList &log, const QString &text) {
  for (const QString &line : log)
    if (line.contains(text))
      return true;
  return false;
}

// Signs the archive with a key pair made on the spot. The result is a correct signature of exactly
// these bytes, and only the key is one the updater does not know.
QByteArray otherKeySignature(const QByteArray &archive) {
  QByteArray publicKey, secretKey;
  UpdateSignature::GenerateKeyPair(&publicKey, &secretKey);
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("a.zip")));
  file.open(QIODevice::WriteOnly);
  file.write(archive);
  // SignFile reads the archive by its path, so the bytes must be flushed to disk before the call.
  file.close();
  QString error;
  return UpdateSignature::SignFile(file.fileName(), secretKey, &error);
}

// Asserts that nothing of an update reached the installation.
#define VERIFY_UNTOUCHED(f, files, state)                                                                              \
  do {                                                                                                                 \
    QCOMPARE((f).installedFiles(), files);                                                                             \
    QCOMPARE((f).databaseState(), state);                                                                              \
    QCOMPARE((f).leftovers(), QStringList());                                                                          \
  } while (0)

} // namespace

// Each test builds its own NovarelFixture, so installation, database and server start fresh. The
// fault hook is the exception: it lives outside the fixture, and a test that sets it must clear
// it, or later runs would still hit the fault.
class TstUpdaterInstall : public QObject {
  Q_OBJECT

private slots:
  // Runs the same published update twice. The first run must install it, the second must find
  // nothing to do.
  void goodUpdateInstallsAndUpgrades() {
    NovarelFixture f;
    // Leftovers of an earlier, failed run must never be installed.
    const QDir root(f.root());
    // The stale file sits under Tools of the extract folder, so if it were taken for part of the
    // update it would turn up as Tools/stale.txt, which is checked below.
    QDir().mkpath(root.filePath(QStringLiteral("Download/Pelarin/Tools")));
    QFile stale(root.filePath(QStringLiteral("Download/Pelarin/Tools/stale.txt")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("from an earlier run");
    stale.close();
    f.publish();

    QStringList log;
    QCOMPARE(f.run(&log), Outcome::Updated);
    QVERIFY2(logHas(log, QStringLiteral("بروزرسانی با موفقیت انجام شد")), qPrintable(log.join('\n')));

    // programBytes builds a program from a text and a version, so the programs are compared by
    // their beginning, while plain files are compared whole.
    QVERIFY(readFile(root.filePath(QStringLiteral("Pelarin"))).startsWith("new program"));
    QVERIFY(readFile(root.filePath(QStringLiteral("Novarel"))).startsWith("new updater"));
    QCOMPARE(readFile(root.filePath(QStringLiteral("Kestrum"))), QByteArray("new kestrum"));
    QVERIFY(readFile(root.filePath(QStringLiteral("Setting.ini"))).contains("from the update"));
    QCOMPARE(readFile(root.filePath(QStringLiteral("Tools/tool.txt"))), QByteArray("new tool"));
    QCOMPARE(readFile(root.filePath(QStringLiteral("Files/Reports/Receipt.fr3"))), QByteArray("a new layout"));
    // The reports folder is merged, not replaced: Receipt.fr3 takes the content of the update, and
    // a layout the update lacks stays.
    QCOMPARE(readFile(root.filePath(QStringLiteral("Files/Reports/Kept.fr3"))), QByteArray("a layout the update does not bring"));
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("Tools/stale.txt"))));
    // Old copies: the programs under old/, the settings beside, the shop's own template under old/.
    QVERIFY(readFile(root.filePath(QStringLiteral("old/Pelarin_old"))).startsWith("old program"));
    QVERIFY(readFile(root.filePath(QStringLiteral("old/Novarel_old"))).startsWith("old updater"));
    QCOMPARE(readFile(root.filePath(QStringLiteral("old/Kestrum_old"))), QByteArray("old kestrum"));
    QVERIFY(readFile(root.filePath(QStringLiteral("Setting_old.ini"))).contains("installed"));
    QCOMPARE(readFile(root.filePath(QStringLiteral("old/Files/Reports/Invoice.fr3"))), QByteArray("the shop's own invoice layout"));
    // Program files and scripts can run; nothing else became executable.
    const QFile::Permissions exec = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // Masking with all three execute bits and comparing with the full mask fails if even one is
    // missing. For tool.txt the same mask must give none.
    QCOMPARE(QFile::permissions(root.filePath(QStringLiteral("Pelarin"))) & exec, exec);
    QCOMPARE(QFile::permissions(root.filePath(QStringLiteral("Tools/bin/run.sh"))) & exec, exec);
    QCOMPARE(QFile::permissions(root.filePath(QStringLiteral("Tools/tool.txt"))) & exec, QFile::Permissions());
    // The database ran the new script.
    QVERIFY(f.databaseState().contains(QStringLiteral("table NovarelTest")));
    // The state text ends with the version, so endsWith also rejects values such as 10 or 1.0.
    QVERIFY(f.databaseState().endsWith(QStringLiteral("DBVersion=1")));
    // Nothing of the download is left, the backups are there.
    QCOMPARE(f.leftovers(), QStringList());
    // Hidden entries are listed too, so a left-over dot file would fail the test.
    QCOMPARE(QDir(root.filePath(QStringLiteral("Download"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    // One installing run makes exactly two zips. The test of pending scripts expects the same
    // number.
    QCOMPARE(QDir(root.filePath(QStringLiteral("BackUp"))).entryList({QStringLiteral("*.zip")}).size(), 2);

    // A second run finds the installation current and changes nothing.
    const auto files = f.installedFiles();
    // The server still gives the same answer. What changed is the installed program, which now has
    // the announced version, so the outcome is Current.
    QCOMPARE(f.run(&log), Outcome::Current);
    QVERIFY(logHas(log, QStringLiteral("نرم‌افزار شما کاملا بروز است")));
    QCOMPARE(f.installedFiles(), files);
  }

  // The row name is the whole instruction: the test compares it with fixed texts. A misspelt kind
  // would match no branch, the good update would install, and the test would fail on the outcome.
  void refusedUpdatesInstallNothing_data() {
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"bad signature", "signature of another archive", "no signature", "other key",
                             "truncated archive", "archive status 500", "signed older version",
                             "version other than announced", "no main program"})
      QTest::newRow(kind) << QString::fromLatin1(kind);
  }
  // Kinds that change the content of the update act before publish, which builds the archive from
  // the update folder. Kinds that spoil the signature or the transfer act after it, because they
  // need the finished archive bytes. The snapshots come first, so they show the installation
  // before the run.
  void refusedUpdatesInstallNothing() {
    QFETCH(QString, kind);
    NovarelFixture f;
    const auto files = f.installedFiles();
    const QString state = f.databaseState();
    QString announced = QStringLiteral("1.1.0.0");
    if (kind == QLatin1String("signed older version")) {
      f.writeUpdateFile(QStringLiteral("Pelarin"), NovarelFixture::programBytes(QStringLiteral("older"), QStringLiteral("0.9.0.0")), true);
      // A genuine older archive served as if it were the announced version.
    }
    if (kind == QLatin1String("version other than announced"))
      f.writeUpdateFile(QStringLiteral("Pelarin"), NovarelFixture::programBytes(QStringLiteral("newer"), QStringLiteral("1.2.0.0")), true);
    // Removed before publishing, so the signature fits the archive and only the missing program
    // can be the reason for the refusal.
    if (kind == QLatin1String("no main program"))
      QFile::remove(QDir(f.updateFolder()).filePath(QStringLiteral("Pelarin")));
    const QByteArray archive = f.publish(announced);
    if (kind == QLatin1String("bad signature")) {
      QByteArray signature = NovarelFixture::sign(archive);
      // Replaces one character by a different one: '0' becomes '1', anything else becomes '0'. The
      // length stays the same, so a check of the length alone would not notice.
      signature[5] = signature[5] == '0' ? '1' : '0';
      f.publishRaw(announced, archive, signature);
    } else if (kind == QLatin1String("signature of another archive")) {
      // A genuine signature by the right key, but over one byte more than the archive that is
      // served.
      f.publishRaw(announced, archive, NovarelFixture::sign(archive + "x"));
    } else if (kind == QLatin1String("no signature")) {
      f.publishRaw(announced, archive, QByteArray());
    } else if (kind == QLatin1String("other key")) {
      f.publishRaw(announced, archive, otherKeySignature(archive));
    } else if (kind == QLatin1String("truncated archive")) {
      // The status stays 200 and only half of the archive's size is given as the limit, so the
      // status cannot reveal the cut.
      f.server().setRoute(NovarelFixture::archivePath(), 200, archive, archive.size() / 2);
    } else if (kind == QLatin1String("archive status 500")) {
      // The body is the complete, correctly signed archive. The status alone has to stop the
      // update.
      f.server().setRoute(NovarelFixture::archivePath(), 500, archive);
    }

    QStringList log;
    QCOMPARE(f.run(&log), Outcome::Failed);
    VERIFY_UNTOUCHED(f, files, state);
    // Neither the archive nor its extracted folder may stay behind, where a later run could come
    // across them.
    QVERIFY2(!QFile::exists(QDir(f.root()).filePath(QStringLiteral("Download/Pelarin.zip"))), qPrintable(log.join('\n')));
    QVERIFY(!QFile::exists(QDir(f.root()).filePath(QStringLiteral("Download/Pelarin"))));
    QVERIFY(!logHas(log, QStringLiteral("بروزرسانی با موفقیت انجام شد")));
  }

  // Paths are meant relative to the extract folder Download/Pelarin. From there "../../x" would
  // land in the program folder as x, and "..\x", read with a backslash as separator, would land as
  // Download/x. The test looks in both places.
  void hostileEntriesWriteNothingOutside_data() {
    QTest::addColumn<QByteArray>("evilName");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("../../x") << QByteArray("../../x") << false;
    QTest::newRow("absolute") << QByteArray("@OUTSIDE@/x") << false;
    QTest::newRow("backslash") << QByteArray("..\\x") << false;
    QTest::newRow("link then file") << QByteArray("Tools/evil") << true;
  }
  void hostileEntriesWriteNothingOutside() {
    QFETCH(QByteArray, evilName);
    QFETCH(bool, throughLink);
    NovarelFixture f;
    QTemporaryDir outside;
    // The folder outside exists only while the test runs, so the data row carries a placeholder
    // that is filled in here.
    evilName.replace("@OUTSIDE@", outside.path().toUtf8());
    const auto files = f.installedFiles();
    const QString state = f.databaseState();
    QList<ZipItem> items;
    // A proper main program of the announced version comes first, so the archive cannot be refused
    // for lacking one.
    items << ZipItem{"Pelarin", NovarelFixture::programBytes(QStringLiteral("new"), QStringLiteral("1.1.0.0")), ZipItem::File, false, 0755};
    // The link has to precede the file. An extractor that created Tools as a link and then wrote
    // Tools/evil would put the file into the folder outside.
    if (throughLink)
      items << ZipItem{"Tools", outside.path().toUtf8(), ZipItem::Symlink};
    items << ZipItem{evilName, "evil"};
    QTemporaryDir work;
    const QString zip = work.filePath(QStringLiteral("evil.zip"));
    QVERIFY(writeZip(zip, items));
    const QByteArray archive = readFile(zip);
    // Signed with the test key, so the signature check passes and the refusal has to come from the
    // extraction, as the log line below confirms.
    f.publishRaw(QStringLiteral("1.1.0.0"), archive, NovarelFixture::sign(archive));

    QStringList log;
    QCOMPARE(f.run(&log), Outcome::Failed);
    QVERIFY2(logHas(log, QStringLiteral("در اکسترکت فایل دانلود شده مشکلی به وجود آمده است")), qPrintable(log.join('\n')));
    VERIFY_UNTOUCHED(f, files, state);
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(!QFile::exists(QDir(f.root()).filePath(QStringLiteral("x"))));
    QVERIFY(!QFile::exists(QDir(f.root()).filePath(QStringLiteral("Download/x"))));
  }

  // A fault at each step of each replacement, and in the database upgrade,
  // leaves every file and the database as they were.
  void faultAtAnyStepRollsEverythingBack() {
    // One fixture serves all rounds, and each round is compared with the same first snapshot. A
    // round that failed to restore something would therefore also spoil the start of the next one.
    NovarelFixture f;
    f.publish();
    const auto files = f.installedFiles();
    const QString state = f.databaseState();
    UpdateInstall::Options plan;
    // The archive is published from this folder, so planning over it names the same items the
    // install will handle.
    plan.extractFolder = f.updateFolder();
    plan.dbName = QStringLiteral("Pelarin");
    QList<QPair<QString, QString>> faults;
    for (const UpdateInstall::Item &item : UpdateInstall::Plan(plan))
      for (const char *step : {"stage", "aside", "place"})
        faults.append({QString::fromLatin1(step), item.path});
    // The upgrade belongs to no single file, so its fault is matched with an empty path.
    faults.append({QStringLiteral("upgrade"), QString()});
    // Guards against a plan that came back short, with which the loop would prove little. Three
    // steps for each item plus the upgrade make 19 faults for six items and 22 for seven, so at
    // least seven items are needed.
    QVERIFY(faults.size() > 20);
    for (const auto &fault : faults) {
      if (fault.first == QLatin1String("aside") && !files.contains(fault.second))
        continue; // a new file has nothing to move aside
      // Returning false makes a step fail. The hook does so for exactly one pair of step and path
      // and lets the others pass. It holds fault by reference, which is valid only within this
      // round, and the next round replaces the hook.
      UpdateInstall::setFaultHook([&](const QString &step, const QString &path) {
        return !(step == fault.first && path == fault.second);
      });
      QStringList log;
      const Outcome outcome = f.run(&log);
      const QString where = fault.first + QLatin1Char(' ') + fault.second;
      QVERIFY2(outcome == Outcome::Failed, qPrintable(where));
      // A failed outcome is not enough: the log must also tell the user that the files were put
      // back.
      QVERIFY2(logHas(log, QStringLiteral("به حالت قبل بازگردانده شدند")), qPrintable(where + '\n' + log.join('\n')));
      QVERIFY2(f.installedFiles() == files, qPrintable(where));
      QVERIFY2(f.databaseState() == state, qPrintable(where));
      QVERIFY2(f.leftovers().isEmpty(), qPrintable(where + ": " + f.leftovers().join(' ')));
    }
    // The last hook refers to a loop variable that is gone, and the next part needs a run in which
    // only the script fails.
    UpdateInstall::setFaultHook(nullptr);
    // A script failing at its second statement: files back, database as it was.
    UpdateDbFixture scripts(f.updateFolder());
    // The script goes into the update folder, so the update is published again below to get it
    // into the archive. Its first batch succeeds, which means the new table has to be undone when
    // the second fails.
    scripts.addScript(1, 1, QStringLiteral("1.1.0.0"),
                      QStringLiteral("CREATE TABLE NovarelTest (id INTEGER)\nGO\nINSERT INTO NoSuchTable VALUES (1)\n"));
    f.publish();
    QStringList log;
    QCOMPARE(f.run(&log), Outcome::Failed);
    QVERIFY2(logHas(log, QStringLiteral("خطا در اجرای اسکریپت ارتقای پایگاه داده شماره اسکریپت :1")), qPrintable(log.join('\n')));
    VERIFY_UNTOUCHED(f, files, state);
  }

  // Killed midway: the next run finishes the install, or undoes a half-staged one.
  void rerunAfterKillCompletes_data() {
    // The item is an index into the plan, and -1 stands for the upgrade, which has no path. The
    // outcome depends on whether staging was complete. Killed while staging item 3, the rerun
    // undoes the rest and performs a full update: Updated. Killed later, it first finishes the old
    // install and then finds the version current: Current.
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("item");
    QTest::addColumn<Outcome>("rerun");
    QTest::newRow("while staging") << QStringLiteral("stage") << 3 << Outcome::Updated;
    QTest::newRow("after staging") << QStringLiteral("aside") << 0 << Outcome::Current;
    QTest::newRow("while placing") << QStringLiteral("place") << 4 << Outcome::Current;
    QTest::newRow("before the upgrade") << QStringLiteral("upgrade") << -1 << Outcome::Current;
  }
  void rerunAfterKillCompletes() {
    QFETCH(QString, step);
    QFETCH(int, item);
    QFETCH(Outcome, rerun);
    NovarelFixture f;
    f.publish();
    UpdateInstall::Options plan;
    plan.extractFolder = f.updateFolder();
    plan.dbName = QStringLiteral("Pelarin");
    const QString path = item < 0 ? QString() : UpdateInstall::Plan(plan).at(item).path;
    // The exception leaves the run at the chosen step instead of reporting a failure, so the
    // rollback that follows a returned false is not asked for.
    UpdateInstall::setFaultHook([&](const QString &s, const QString &p) {
      if (s == step && p == path)
        throw Killed();
      return true;
    });
    bool killed = false;
    try {
      f.run();
    } catch (const Killed &) {
      killed = true;
    }
    // Shows that the step was really reached. Otherwise the first run would have finished normally
    // and the rerun would prove nothing.
    QVERIFY(killed);
    // A process that died would have lost its database connection. This one lives on, so the
    // connection is closed by hand before the next run.
    TConnectionForm::close();
    UpdateInstall::setFaultHook(nullptr);
    // The journal must outlast the kill, since it is the record of the unfinished install.
    QVERIFY(QFile::exists(UpdateInstall::JournalPath(f.root())));

    QStringList log;
    QCOMPARE(f.run(&log), rerun);
    QVERIFY2(logHas(log, QStringLiteral("ادامه نصب ناتمام قبلی")), qPrintable(log.join('\n')));
    const QDir root(f.root());
    QVERIFY(readFile(root.filePath(QStringLiteral("Pelarin"))).startsWith("new program"));
    QCOMPARE(readFile(root.filePath(QStringLiteral("Tools/tool.txt"))), QByteArray("new tool"));
    // The old copy must still be the program from before the update. A rerun that moved files
    // aside a second time could have put the new program here.
    QVERIFY(readFile(root.filePath(QStringLiteral("old/Pelarin_old"))).startsWith("old program"));
    QVERIFY(f.databaseState().endsWith(QStringLiteral("DBVersion=1")));
    QCOMPARE(f.leftovers(), QStringList());
  }

  // The lock is held by the test itself, as a running Pelarin would hold it. The run must log that
  // it waits, give up, and leave both files and archive alone.
  void waitsForPelarinThenStops() {
    NovarelFixture f;
    f.publish();
    const auto files = f.installedFiles();
    RunningLock::Holder pelarin;
    QVERIFY(pelarin.acquire(f.root()));
    QStringList log;
    QCOMPARE(f.run(&log), Outcome::Failed);
    QVERIFY2(logHas(log, QStringLiteral("در انتظار بسته شدن Pelarin")), qPrintable(log.join('\n')));
    QVERIFY(logHas(log, QStringLiteral("Pelarin هنوز باز است")));
    QCOMPARE(f.installedFiles(), files);
    for (const QString &request : f.server().requests())
      QVERIFY2(!request.contains(QLatin1String(".zip")), qPrintable(request)); // nothing downloaded
    pelarin.release();
    // With the lock released the same fixture updates normally, so the attempt that gave up left
    // nothing in the way.
    QCOMPARE(f.run(&log), Outcome::Updated);
  }

  // An empty DBVersion counts as 0 and is stored as 0.
  void emptyDbVersionIsStoredAsZero() {
    // The scope below ends the life of db and its query before removeDatabase, because Qt warns
    // about a connection that is removed while still in use. A named connection keeps the default
    // one untouched.
    NovarelFixture f;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("empty"));
      db.setDatabaseName(QDir(f.root()).filePath(QStringLiteral("DB/Pelarin.db")));
      QVERIFY(db.open());
      QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE Setting SET SettingValue = '' WHERE SettingName = 'DBVersion'")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("empty"));
    // The server announces the installed version, so neither an archive nor a signature is needed.
    f.publishRaw(QStringLiteral("1.0.0.0"), QByteArray(), QByteArray());
    QStringList log;
    // Storing the 0 does not count as an update.
    QCOMPARE(f.run(&log), Outcome::Current);
    QVERIFY2(f.databaseState().endsWith(QStringLiteral("DBVersion=0")), qPrintable(f.databaseState().right(40)));
  }

  // The program is current but the installed update database holds a script
  // the database has not had: it runs, after a backup.
  void pendingScriptsRunWhenCurrent() {
    NovarelFixture f;
    // Built on the program folder, not on the update folder, so the script is in the installed
    // update database and nothing has to be downloaded for it.
    UpdateDbFixture scripts(f.root());
    scripts.addScript(1, 1, QStringLiteral("1.0.0.0"), QStringLiteral("CREATE TABLE Pending (id INTEGER)"));
    f.publishRaw(QStringLiteral("1.0.0.0"), QByteArray(), QByteArray());
    QStringList log;
    // Running a script counts as Updated even though the program version stays the same.
    QCOMPARE(f.run(&log), Outcome::Updated);
    QVERIFY(f.databaseState().contains(QStringLiteral("table Pending")));
    QCOMPARE(QDir(QDir(f.root()).filePath(QStringLiteral("BackUp"))).entryList({QStringLiteral("*.zip")}).size(), 2);
    // The script number is now stored. If the script ran again, its CREATE TABLE would fail on the
    // existing table.
    QCOMPARE(f.run(&log), Outcome::Current);
  }

  // The 404 row carries a newer version in its body, which must be ignored because of the status.
  // A page answered with 200 that is no version is a failure, not an unavailable server.
  void versionFileProblemsEndCleanly_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Outcome>("outcome");
    // A server error is not "current": a scheduled run must see it.
    QTest::newRow("404") << 404 << QByteArray("1.5.0.0") << Outcome::ServerUnavailable;
    QTest::newRow("500") << 500 << QByteArray() << Outcome::ServerUnavailable;
    // The line break at the end must be dropped before the comparison, or the installed version
    // would look different from itself.
    QTest::newRow("same version with a line break") << 200 << QByteArray("1.0.0.0\n") << Outcome::Current;
    QTest::newRow("not a version") << 200 << QByteArray("<html>") << Outcome::Failed;
  }
  void versionFileProblemsEndCleanly() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(Outcome, outcome);
    NovarelFixture f;
    f.server().setRoute(QStringLiteral("/app/Zerovan/Pelarin/version.txt"), status, body);
    QStringList log;
    QCOMPARE(f.run(&log), outcome);
    QVERIFY(!log.isEmpty());
    // The folder must not even exist: the run ends before any backup is begun.
    QVERIFY(!QDir(QDir(f.root()).filePath(QStringLiteral("BackUp"))).exists());
  }

  // Each row breaks one setting. A DBPath that climbs out of the program folder gives the same log
  // line as a missing one.
  void missingSettingsEndWithALogLine_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("line");
    QTest::newRow("no DBPath") << QByteArray("[DB]\nApplicationPath=\\Files\n")
                               << QStringLiteral("در فایل تنظیمات نام پایگاه داده وجود ندارد");
    QTest::newRow("no ApplicationPath") << QByteArray("[DB]\nDBPath=\\DB\\Pelarin.db\n")
                                        << QStringLiteral("در فایل تنظیمات مسیر پوشه فایل وجود ندارد");
    QTest::newRow("DBPath out of the folder") << QByteArray("[DB]\nDBPath=\\..\\..\\etc\\x.db\nApplicationPath=\\Files\n")
                                              << QStringLiteral("در فایل تنظیمات نام پایگاه داده وجود ندارد");
  }
  void missingSettingsEndWithALogLine() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, line);
    NovarelFixture f;
    QFile file(QDir(f.root()).filePath(QStringLiteral("Setting.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ini);
    file.close();
    QStringList log;
    QCOMPARE(f.run(&log), Outcome::Failed);
    QVERIFY2(logHas(log, line), qPrintable(log.join('\n')));
    // The run stops at the settings, before the first request to the server.
    QVERIFY(f.server().requests().isEmpty());
  }
};

// Runs with a QCoreApplication: no display is needed, but the loopback server and the network code
// have their event loop.
QTEST_GUILESS_MAIN(TstUpdaterInstall)
#include "tst_updater_install.moc"

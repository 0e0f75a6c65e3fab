// pelarin-admin backup, verify and restore run as processes on a program
// folder: one line of result, exit 0 on success and non-zero otherwise, and no
// restore while a running program holds the folder's lock.
#include "common/connection.h"
#include "common/records.h"
#include "common/settings.h"
#include "core/testdb.h"
#include "core/ziptestfiles.h"
#include "maintenance/core/runninglock.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Outcome {
  int code = -1;
  QString out; // standard output
  QString err; // standard error
};

Outcome admin(const QString &folder, const QStringList &args) {
  QProcess p;
  p.start(QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath(QStringLiteral("pelarin-admin")),
          QStringList{"--folder", folder} + args);
  p.waitForFinished(120000);
  Outcome o;
  o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  o.out = QString::fromUtf8(p.readAllStandardOutput());
  o.err = QString::fromUtf8(p.readAllStandardError());
  return o;
}

QString taxOf(const TestDb &db) {
  TConnectionForm::open(db.databasePath());
  const QString tax = TLib::ReadSetting("TaxValue");
  TConnectionForm::close();
  return tax;
}

void setTax(const TestDb &db, const QString &tax) {
  TConnectionForm::open(db.databasePath());
  QVERIFY(TLib::WriteSetting("TaxValue", tax));
  TConnectionForm::close();
}

bool oneLine(const QString &text) {
  return text.endsWith('\n') && text.count('\n') == 1;
}

} // namespace

class TstAdminBackup : public QObject {
  Q_OBJECT

private slots:
  void backupVerifyRestore() {
    TestDb db(false);
    setTax(db, "11");
    const Outcome backup = admin(db.folder(), {"backup"});
    QCOMPARE(backup.code, 0);
    QVERIFY2(oneLine(backup.out) && backup.err.isEmpty(), qPrintable(backup.out + backup.err));
    QVERIFY(backup.out.startsWith("backup: " + QDir::toNativeSeparators(db.folder() + "/BackUp/DatabaseBackup_")));
    const QString archive = backup.out.mid(8).trimmed();
    QVERIFY(QFileInfo(archive).isFile());

    const Outcome verify = admin(db.folder(), {"verify", archive});
    QCOMPARE(verify.code, 0);
    QVERIFY(oneLine(verify.out));
    QVERIFY2(verify.out.startsWith("verify: ok ") && verify.out.contains("DBVersion 0"), qPrintable(verify.out));

    setTax(db, "99");
    const Outcome restore = admin(db.folder(), {"restore", archive});
    QCOMPARE(restore.code, 0);
    QVERIFY2(oneLine(restore.out) && restore.out.startsWith("restore: restored "), qPrintable(restore.out + restore.err));
    QCOMPARE(taxOf(db), QStringLiteral("11"));
    // The database it replaced is kept as an archive of its own.
    QCOMPARE(QDir(db.folder() + "/BackUp").entryList({"*_BeforeRestore.zip"}).size(), 1);
    QVERIFY(!QFileInfo::exists(RunningLock::LockPath(db.folder()))); // released
  }

  void backupToAnotherFolder() {
    TestDb db(false);
    QTemporaryDir elsewhere;
    const Outcome backup = admin(db.folder(), {"backup", "--to", elsewhere.path()});
    QCOMPARE(backup.code, 0);
    QCOMPARE(QDir(elsewhere.path()).entryList({"DatabaseBackup_*.zip"}).size(), 1);
    QVERIFY(!QFileInfo::exists(db.folder() + "/BackUp/"));
  }

  void refusals_data() {
    QTest::addColumn<QStringList>("args"); // "@" stands for the archive made by the test
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("start");
    QTest::newRow("verify a hostile archive") << QStringList{"verify", "@"} << 1 << "verify: ";
    QTest::newRow("restore a hostile archive") << QStringList{"restore", "@"} << 1 << "restore: ";
    QTest::newRow("verify a missing archive") << QStringList{"verify", "/nonexistent/a.zip"} << 1 << "verify: ";
    QTest::newRow("verify without an archive") << QStringList{"verify"} << 2 << "usage: ";
    QTest::newRow("backup with a stray word") << QStringList{"backup", "now"} << 2 << "usage: ";
  }

  void refusals() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, start);
    TestDb db(false);
    QTemporaryDir dir;
    const QString archive = dir.filePath("hostile.zip");
    QVERIFY(writeZip(archive, {{"../Pelarin.db", fileBytes(db.databasePath())}}));
    args.replaceInStrings("@", archive);
    const QByteArray before = fileBytes(db.databasePath());
    const Outcome o = admin(db.folder(), args);
    QCOMPARE(o.code, code);
    QVERIFY2(o.out.isEmpty() && oneLine(o.err) && o.err.startsWith(start), qPrintable(o.out + o.err));
    QVERIFY(fileBytes(db.databasePath()) == before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"hostile.zip"});
  }

  // A running program holds the lock: the restore is refused and changes nothing;
  // a lock left by a program that ended does not stand in the way.
  void noRestoreWhileTheProgramRuns() {
    TestDb db(false);
    const Outcome backup = admin(db.folder(), {"backup"});
    QCOMPARE(backup.code, 0);
    const QString archive = backup.out.mid(8).trimmed();
    setTax(db, "99");
    const QByteArray before = fileBytes(db.databasePath());
    {
      RunningLock::Holder running;
      QVERIFY(running.acquire(db.folder()));
      const Outcome o = admin(db.folder(), {"restore", archive});
      QCOMPARE(o.code, 1);
      QVERIFY2(oneLine(o.err) && o.err.contains("running"), qPrintable(o.err));
      QVERIFY(fileBytes(db.databasePath()) == before);
    }
    // A lock file whose process is gone.
    QFile stale(RunningLock::LockPath(db.folder()));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("999999\nPelarin\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    const Outcome o = admin(db.folder(), {"restore", archive});
    QCOMPARE(o.code, 0);
    QCOMPARE(taxOf(db), QStringLiteral("10"));
    // A lock file a power cut left as zeros names no process: no longer in the way.
    setTax(db, "99");
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray(92, '\0'));
    stale.close();
    const Outcome afterCut = admin(db.folder(), {"restore", archive});
    QVERIFY2(afterCut.code == 0, qPrintable(afterCut.err));
    QCOMPARE(taxOf(db), QStringLiteral("10"));
    // A live holder still refuses the restore, whatever its file holds.
    RunningLock::Holder running;
    QVERIFY(running.acquire(db.folder()));
    RunningLock::Holder second;
    QVERIFY(!second.acquire(db.folder()));
  }
};

QTEST_GUILESS_MAIN(TstAdminBackup)
#include "tst_admin_backup.moc"

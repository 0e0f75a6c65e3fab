// Moving a shop to a server with pelarin-admin: server-init only into an
// empty database, server-import of a whole file checked table by table and
// all or nothing, the user's file never changed; a station's program older
// than the server database refuses it.
#include "common/connection.h"
#include "common/records.h"
#include "common/settings.h"
#include "common/serverdatabase.h"
#include "common/zverror.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "core/ziptestfiles.h"
#include "updater/core/dbupgrade.h"
#include "updater/core/updaterbackup.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <thread>

namespace {

struct Run {
  int code = -1;
  QString out, err;
};

Run run(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(120000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

QString binary(const char *name) {
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QString::fromLatin1(name));
}

QByteArray digest(const QString &path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

qint64 count(const QString &table) {
  return TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
}

} // namespace

class TestServerAdmin : public QObject {
  Q_OBJECT

private slots:
  void initOnlyIntoAnEmptyDatabase() {
    SKIP_ON_SERVER_ONLY();
    TestDb db; // a shop database already
    TConnectionForm::close();
    const Run refused = run(binary("pelarin-admin"), {"server-init", db.target()});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains("not empty"), qPrintable(refused.err));

    ServerAddress maintenance = ParseServerUri(qEnvironmentVariable("PELARIN_TEST_SERVER"));
    ServerAddress fresh = maintenance;
    fresh.database = QStringLiteral("pelarin_init_%1").arg(QCoreApplication::applicationPid());
    ServerDatabase::Link link(maintenance);
    link.exec(QStringLiteral("CREATE DATABASE %1").arg(fresh.database));
    const Run made = run(binary("pelarin-admin"), {"server-init", fresh.uri()});
    QCOMPARE(made.code, 0);
    TConnectionForm::openServer(fresh);
    QCOMPARE(TLib::ScalarQuery("SELECT UserName FROM Users WHERE UserId = 1").toString(), QStringLiteral("admin"));
    QVERIFY(count("Setting") > 10);
    TConnectionForm::destroy();
    link.exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(fresh.database));
  }

  void importIsWholeOrNothing() {
    SKIP_ON_SERVER_ONLY();
    TestDb db;
    TConnectionForm::close();
    // A shop's file with invoices, payments and cheques made by the stress tool.
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("Shop.db");
    QVERIFY(QFile::copy(emptyDatabasePath(), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    TConnectionForm::open(file);
    InvoiceFixture::fillShop();
    InvoiceFixture::fillManyOptions(40);
    TConnectionForm::close();
    QCOMPARE(run(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../bench/invoice_stress"),
                 {file, "1.5", "29"})
                 .code,
             0);
    TConnectionForm::open(file);
    const qint64 invoices = count("Factor"), lines = count("FactorDetails"), options = count("KalaOption");
    const qint64 total = TLib::ScalarQuery("SELECT SUM(TotalPrice) FROM Factor").toLongLong();
    TConnectionForm::close();
    QVERIFY(invoices > 5);
    const QByteArray before = digest(file);

    const Run imported = run(binary("pelarin-admin"), {"server-import", db.target(), file});
    QVERIFY2(imported.code == 0, qPrintable(imported.err));
    QVERIFY2(imported.out.contains("Factor rows") && imported.out.contains("sums agree"), qPrintable(imported.out));
    QCOMPARE(digest(file), before);
    db.open();
    QCOMPARE(count("Factor"), invoices);
    QCOMPARE(count("FactorDetails"), lines);
    QCOMPARE(count("KalaOption"), options);
    QCOMPARE(TLib::ScalarQuery("SELECT SUM(TotalPrice) FROM Factor").toLongLong(), total);
    // The server goes on numbering where the file stopped.
    QCOMPARE(TLib::NewMaxKey("FactorId", "Factor"),
             TLib::ScalarQuery("SELECT MAX(FactorId) FROM Factor").toLongLong() + 1);
    TConnectionForm::close();

    // A file the server cannot hold (one invoice number twice in a pair): refused, the server as it was.
    TConnectionForm::open(file);
    TLib::ExecSql("UPDATE Factor SET FactorTypeId = 1, FactorPrintTypeId = 2, FactorNo = 777 "
                  "WHERE FactorId IN (SELECT FactorId FROM Factor ORDER BY FactorId LIMIT 2)");
    TLib::ExecSql("DELETE FROM KalaOption WHERE KalaOptionId NOT IN (SELECT KalaOptionId FROM FactorDetails "
                  "WHERE KalaOptionId IS NOT NULL) AND KalaOptionId NOT IN (SELECT KalaOptionId FROM KalaOption "
                  "ORDER BY KalaOptionId LIMIT 6)");
    TConnectionForm::close();
    const QByteArray changed = digest(file);
    const Run refused = run(binary("pelarin-admin"), {"server-import", db.target(), file});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains("left as it was"), qPrintable(refused.err));
    QCOMPARE(digest(file), changed);
    db.open();
    QCOMPARE(count("Factor"), invoices);
    QCOMPARE(count("KalaOption"), options);
  }

  // A server shop's scheduled backup: the same archive name, its server
  // database's snapshot inside, taken while a station writes.
  void backupOfAServerShop() {
    SKIP_ON_SERVER_ONLY();
    TestDb db;
    InvoiceFixture::fillShop();
    TLib::ExecSql("UPDATE Setting SET SettingValue = 'فروشگاه نمونه' WHERE SettingName = 'cFullName'");
    TConnectionForm::close();
    const Run backup = run(binary("pelarin-admin"), {"--folder", db.folder(), "backup"});
    QVERIFY2(backup.code == 0, qPrintable(backup.err));
    const QStringList archives = QDir(db.folder() + "/BackUp").entryList({"DatabaseBackup_*.zip"});
    QCOMPARE(archives.size(), 1);
    const QByteArray dump = zipEntry(db.folder() + "/BackUp/" + archives.first(), "Pelarin.sql");
    QVERIFY(dump.contains("PostgreSQL database dump complete"));
    QVERIFY(dump.contains("CREATE TABLE pelarin.factor"));
    QVERIFY(dump.contains(QStringLiteral("فروشگاه نمونه").toUtf8()));
    const QString archive = db.folder() + "/BackUp/" + archives.first();
    QCOMPARE(run(binary("pelarin-admin"), {"verify", archive}).code, 0);

    // Restored in place of the schema, the old one kept; refused while a station is connected.
    db.open();
    const qint64 people = count("Person");
    TLib::ExecSql("DELETE FROM Person");
    TLib::ExecSql("UPDATE Setting SET SettingValue = 'دیگر' WHERE SettingName = 'cFullName'");
    const Run busy = run(binary("pelarin-admin"), {"--folder", db.folder(), "restore", archive});
    QCOMPARE(busy.code, 1);
    QVERIFY2(busy.err.contains("other connections"), qPrintable(busy.err));
    TConnectionForm::close();
    const Run restored = run(binary("pelarin-admin"), {"--folder", db.folder(), "restore", archive});
    QVERIFY2(restored.code == 0, qPrintable(restored.err));
    db.open();
    QCOMPARE(count("Person"), people);
    QCOMPARE(TLib::ReadSetting("cFullName"), QStringLiteral("فروشگاه نمونه"));
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM pg_namespace WHERE nspname LIKE 'pelarin_before_restore_%'").toInt(), 1);
    TConnectionForm::close();

    // A dump cut short, or a hostile name beside it: refused, nothing changed.
    const QString cut = db.folder() + "/cut.zip";
    QVERIFY(writeZip(cut, {{"Pelarin.sql", dump.left(dump.size() / 2)}}));
    QCOMPARE(run(binary("pelarin-admin"), {"verify", cut}).code, 1);
    const QString hostile = db.folder() + "/hostile.zip";
    QVERIFY(writeZip(hostile, {{"Pelarin.sql", dump}, {"../Pelarin.sql", dump}}));
    QCOMPARE(run(binary("pelarin-admin"), {"--folder", db.folder(), "restore", hostile}).code, 1);
    // A client command inside the snapshot is never run on the station: the load fails, nothing changed.
    const QString marker = db.folder() + "/ran";
    QByteArray commanded = dump;
    commanded.insert(commanded.indexOf("\n\n") + 1, "\\! touch " + marker.toUtf8() + "\n"); // before any guard line
    const QString withCommand = db.folder() + "/command.zip";
    QVERIFY(writeZip(withCommand, {{"Pelarin.sql", commanded}}));
    QCOMPARE(run(binary("pelarin-admin"), {"verify", withCommand}).code, 0); // a whole snapshot to the archive's rules
    const Run commandRefused = run(binary("pelarin-admin"), {"--folder", db.folder(), "restore", withCommand});
    QCOMPARE(commandRefused.code, 1);
    QVERIFY2(commandRefused.err.contains("left as it was"), qPrintable(commandRefused.err));
    QVERIFY(!QFileInfo::exists(marker));
    db.open();
    QCOMPARE(count("Person"), people);
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM pg_namespace WHERE nspname LIKE 'pelarin_before_restore_%'").toInt(), 1);
  }

  // A station that connects while the snapshot loads would go on with the
  // renamed tables: the switch is rolled back then, nothing changed.
  void restoreRefusedWhenAStationConnectsMidway() {
    SKIP_ON_SERVER_ONLY();
    TestDb db;
    InvoiceFixture::fillShop();
    const ServerAddress address = TConnectionForm::serverAddress();
    const qint64 people = count("Person");
    const QString dumpFile = db.folder() + "/shop.sql";
    QString error;
    QVERIFY2(ServerDatabase::Dump(address, dumpFile, &error), qPrintable(error));
    QByteArray slow = fileBytes(dumpFile);
    slow.insert(slow.indexOf("\nSET "), "\nSELECT pg_sleep(3);\n"); // the time a large shop's load takes
    QFile out(dumpFile);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(slow);
    out.close();
    TLib::ExecSql("DELETE FROM Person");
    TConnectionForm::close();

    ServerDatabase::SwitchResult result = ServerDatabase::SwitchResult::Done;
    std::thread restore([&] { result = ServerDatabase::RestoreDump(address, dumpFile, "pelarin_before_restore_x", &error); });
    QThread::msleep(1000); // past the first count, well inside the load
    {
      ServerDatabase::Link station(address); // connects mid-load and stays
      restore.join();
    }
    QCOMPARE(int(result), int(ServerDatabase::SwitchResult::InUse));
    QVERIFY2(error.contains("during the restore"), qPrintable(error));
    db.open();
    QCOMPARE(count("Person"), 0);
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM pg_namespace WHERE nspname LIKE 'pelarin_before_restore_%'").toInt(), 0);
    TConnectionForm::close();
    // Alone, the same snapshot goes in.
    QCOMPARE(int(ServerDatabase::RestoreDump(address, dumpFile, "pelarin_before_restore_y", &error)),
             int(ServerDatabase::SwitchResult::Done));
    db.open();
    QCOMPARE(count("Person"), people);
  }

  // Novarel's backup before an update of a server shop: the server's snapshot.
  void updaterBacksUpTheServer() {
    SKIP_ON_SERVER_ONLY();
    TestDb db;
    TConnectionForm::close();
    const UpdaterBackup::Result r =
        UpdaterBackup::BackUpDB({db.folder(), "Pelarin", db.databasePath(), QDateTime::currentDateTime()});
    QVERIFY2(r.ok, qPrintable(r.errorText));
    QCOMPARE(r.archives.size(), 1);
    QVERIFY(zipEntry(r.archives.first(), "Pelarin.sql").contains("PostgreSQL database dump complete"));
  }

  // Novarel on a server shop: every shipped script in its server form, once,
  // in one transaction; run again, nothing is left to do.
  void upgradeScriptsRunOnTheServer() {
    SKIP_ON_SERVER_ONLY();
    TestDb db;
    TLib::ExecSql("UPDATE Setting SET SettingValue = '0' WHERE SettingName = 'DBVersion'");
    const QString scripts = QDir(QCoreApplication::applicationDirPath()).filePath("Update/DB.sqlite");
    const DbUpgrade::Result first = DbUpgrade::RunUpgrade(scripts, QStringLiteral("99.0.0.0"));
    QVERIFY2(first.ok, qPrintable(first.errorText));
    QCOMPARE(first.dbVersion, TConnectionForm::knownDbVersion());
    QCOMPARE(DbUpgrade::ReadDbVersion(), TConnectionForm::knownDbVersion());
    const DbUpgrade::Result again = DbUpgrade::RunUpgrade(scripts, QStringLiteral("99.0.0.0"));
    QVERIFY(again.ok);
    QCOMPARE(again.dbVersion, first.dbVersion);
    // A widened text column keeps the file's order.
    QCOMPARE(TLib::ScalarQuery("SELECT collation_name FROM information_schema.columns WHERE table_schema = 'pelarin' "
                               "AND table_name = 'person' AND column_name = 'codeeghtesadi'")
                 .toString(),
             QStringLiteral("C"));
  }

  void olderProgramRefusesANewerDatabase() {
    SKIP_ON_SERVER_ONLY();
    TestDb db;
    TLib::ExecSql("UPDATE Setting SET SettingValue = ? WHERE SettingName = 'DBVersion'",
                  {QString::number(TConnectionForm::knownDbVersion() + 1)});
    TConnectionForm::close();
    try {
      db.open();
      QFAIL("opened");
    } catch (const ZvError &e) {
      QVERIFY2(e.message().contains(QStringLiteral("به‌روز")), qPrintable(e.message()));
    }
    QVERIFY(!TConnectionForm::isOpen());
  }
};

QTEST_GUILESS_MAIN(TestServerAdmin)
#include "tst_serveradmin.moc"

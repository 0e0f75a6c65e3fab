// Restoring archives over a real database: hostile, foreign and damaged
// archives are refused with nothing written outside the working folder and the
// current database unchanged and open; a good archive restores after a safety
// backup; a fault during the replace leaves the old database byte-identical.
#include "common/atomicreplace.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/settings.h"
#include "core/testdb.h"
#include "core/ziptestfiles.h"
#include "maintenance/core/backup.h"
#include "maintenance/core/restore.h"

#include <QDirIterator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The data columns carry these types inside QVariant, which needs them declared as metatypes; the
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ZipItem)
Q_DECLARE_METATYPE(Restore::Failure)

namespace {

// Runs statements on a database file through a connection of its own.
void runOn(const QString &path, const QStringList &statements) {
  {
    // The inner block ends the life of db before removeDatabase below; Qt warns about a connection
    // that is still in use when it is removed.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
    db.setDatabaseName(path);
    QVERIFY(db.open());
    for (const QString &statement : statements)
      QVERIFY2(QSqlQuery(db).exec(statement), qPrintable(statement));
  }
  QSqlDatabase::removeDatabase("fixture");
}

// Builds a database in a temporary folder and returns its bytes, since the folder goes away on
// return. With fromEmptyDatabase false no file is copied and SQLite creates an empty one on
// opening, so it holds just what the statements create.
QByteArray databaseBytes(const QStringList &statements, bool fromEmptyDatabase = true) {
  QTemporaryDir dir;
  const QString path = dir.filePath("x.db");
  if (fromEmptyDatabase)
    QFile::copy(emptyDatabasePath(), path);
  // QFile::copy takes over the permissions of its source, which may be read-only; the statements
  // need a writable file.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  runOn(path, statements);
  return fileBytes(path);
}

// The program's database with its own tax rate: a backup that differs from the current one.
QByteArray programDatabase(const QString &tax = "42") {
  return databaseBytes({"UPDATE Setting SET SettingValue = '" + tax + "' WHERE SettingName = 'TaxValue'"});
}

// Overwrites bytes 8192 to 24575, or up to the end of a shorter file. The header at the start
// stays intact, so the file still looks like a database and the damage shows only on a deeper
// check. The caller's array is not changed.
QByteArray damaged(QByteArray bytes) {
  for (int i = 2 * 4096; i < 6 * 4096 && i < bytes.size(); ++i)
    bytes[i] = char(i * 37);
  return bytes;
}

// Reads through the program's own connection, so it also shows which database that connection sees
// after a restore.
QString tax() {
  return TLib::ReadSetting("TaxValue");
}

} // namespace

// The tax rate tells the databases apart: init() sets 10 in the current one, while the archives
// carry 42 or 5. Reading 10 after a refusal or a fault therefore means that nothing of the archive
// came through.
class TstBackupRestore : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDb> m_db;
  // Kept apart from the program folder, so that a working folder left beside the chosen archive
  // shows up in a plain listing.
  std::unique_ptr<QTemporaryDir> m_archives;
  QString m_zip;

private slots:
  void init() {
    // The fixed clock makes the backup names predictable: 2024-04-30 09:05:07 becomes
    // 1403_02_11_090507 in the names expected below.
    Clock::setSource([] { return QDateTime(QDate(2024, 4, 30), QTime(9, 5, 7)); });
    m_db = std::make_unique<TestDb>();
    TLib::ExecSql("UPDATE Setting SET SettingValue = '10' WHERE SettingName = 'TaxValue'");
    m_archives = std::make_unique<QTemporaryDir>();
    m_zip = m_archives->filePath("chosen.zip");
  }

  void cleanup() {
    // The hook is static and would outlive the test that set it, failing the restores of the tests
    // after it. QtTest calls cleanup() after a failed test as well.
    AtomicReplace::Replacement::setFaultHook({});
    m_db.reset();
    m_archives.reset();
  }

  void refused_data() {
    QTest::addColumn<QList<ZipItem>>("items");
    QTest::addColumn<QByteArray>("patchFrom"); // bytes patched in the written archive
    QTest::addColumn<QByteArray>("patchTo");
    // Goes into limits.maxEntryBytes. Only the NoSpace row gives a real size, 16 * 1024 = 16384
    // bytes; the other rows pass -1.
    QTest::addColumn<qint64>("entryCap");
    QTest::addColumn<Restore::Failure>("failure");
    using F = Restore::Failure;
    // A valid backup with tax rate 42, so the rows that use it unchanged are refused for the
    // entry's name, kind or size and not for its content.
    const QByteArray good = programDatabase();
    // Starts as a database does, so that only the size or the CRC is wrong.
    const QByteArray x = QByteArray("SQLite format 3\0", 16) + QByteArray(300007 - 16, 'x');
    const QByteArray none;
    auto one = [](const QByteArray &name, const QByteArray &data) { return QList<ZipItem>{ZipItem{name, data}}; };

    QTest::newRow("../Pelarin.db") << one("../Pelarin.db", good) << none << none << -1ll << F::Unsafe;
    QTest::newRow("/tmp/Pelarin.db") << one("/tmp/Pelarin.db", good) << none << none << -1ll << F::Unsafe;
    // A subfolder does not lead out of the working folder, so the name is not Unsafe; the archive
    // merely lacks the entry that is looked for.
    QTest::newRow("sub/Pelarin.db") << one("sub/Pelarin.db", good) << none << none << -1ll << F::Missing;
    QTest::newRow("..\\Pelarin.db") << one("..\\Pelarin.db", good) << none << none << -1ll << F::Unsafe;
    // One bad name refuses the whole archive, even though the entry that is wanted is in order.
    QTest::newRow("good beside a hostile name")
        << QList<ZipItem>{{"Pelarin.db", good}, {"../evil", "x"}} << none << none << -1ll << F::Unsafe;
    // For a link the entry's data is the path it points to.
    QTest::newRow("symlink") << QList<ZipItem>{ZipItem{"Pelarin.db", "/tmp/Pelarin.db", ZipItem::Symlink}} << none
                             << none << -1ll << F::Unsafe;
    // Written under two different names and made equal afterwards by the patch. Both names have
    // ten characters, so no offset in the archive moves.
    QTest::newRow("duplicate") << QList<ZipItem>{{"Pelarin.db", good}, {"Pelarin.dX", good}} << QByteArray("Pelarin.dX")
                               << QByteArray("Pelarin.db") << -1ll << F::Unsafe;
    QTest::newRow("inflates past the budget") << one("Pelarin.db", good) << none << none << 16 * 1024ll << F::NoSpace;
    // The data is 16 + 299991 = 300007 bytes long, while the patched archive claims 4096.
    QTest::newRow("lying size") << one("Pelarin.db", x) << le32(300007) << le32(4096) << -1ll << F::Unsafe;
    // The complement differs from the true CRC in every bit, so it can never match by chance.
    QTest::newRow("bad CRC") << one("Pelarin.db", x) << le32(zipCrc(x)) << le32(~zipCrc(x)) << -1ll << F::Unsafe;
    QTest::newRow("text file") << one("Pelarin.db", "just some text\n") << none << none << -1ll << F::NotDatabase;
    // Seen on the first bytes: a bad CRC, found only at the end, is never reached.
    const QByteArray y(300007, 'y');
    QTest::newRow("not a database, inflated no further") << one("Pelarin.db", y) << le32(zipCrc(y)) << le32(~zipCrc(y))
                                                         << -1ll << F::NotDatabase;
    // The program's own schema only: added triggers and views, or a trigger of the
    // program's name with another body.
    QTest::newRow("extra trigger on Users")
        << one("Pelarin.db", databaseBytes({"CREATE TRIGGER TR_Promote AFTER UPDATE ON Users BEGIN "
                                            "UPDATE Users SET GroupId = 1 WHERE UserId = new.UserId; END"}))
        << none << none << -1ll << F::Foreign;
    QTest::newRow("extra view") << one("Pelarin.db", databaseBytes({"CREATE VIEW Everything AS SELECT * FROM Users"}))
                                << none << none << -1ll << F::Foreign;
    QTest::newRow("trigger of the program's name, another body")
        << one("Pelarin.db", databaseBytes({"DROP TRIGGER TR_PersonSearch_Insert",
                                            "CREATE TRIGGER TR_PersonSearch_Insert AFTER INSERT ON Person BEGIN "
                                            "DELETE FROM Users; END"}))
        << none << none << -1ll << F::Foreign;
    // Passing false leaves out the program's schema: the file is a sound SQLite database whose
    // only table is Customer.
    QTest::newRow("foreign database")
        << one("Pelarin.db", databaseBytes({"CREATE TABLE Customer (Id INTEGER)"}, false)) << none << none << -1ll
        << F::Foreign;
    QTest::newRow("corrupt database") << one("Pelarin.db", damaged(good)) << none << none << -1ll << F::Corrupt;
    QTest::newRow("other database version")
        << one("Pelarin.db", databaseBytes({"UPDATE Setting SET SettingValue = '999' WHERE SettingName = 'DBVersion'"}))
        << none << none << -1ll << F::OtherVersion;
  }

  void refused() {
    QFETCH(QList<ZipItem>, items);
    QFETCH(QByteArray, patchFrom);
    QFETCH(QByteArray, patchTo);
    QFETCH(qint64, entryCap);
    QFETCH(Restore::Failure, failure);

    QVERIFY(writeZip(m_zip, items));
    // A zip holds an entry's name, size and CRC both in the local header and in the central
    // directory. Two replacements show that both copies agree on the patched value and that no
    // other bytes were hit.
    if (!patchFrom.isEmpty())
      QCOMPARE(patchFile(m_zip, patchFrom, patchTo), 2);
    // Another program or an earlier run may have left this file, so the test compares with the
    // state before instead of expecting it to be absent.
    const bool tmpHadOne = QFileInfo::exists("/tmp/Pelarin.db");
    const QByteArray before = fileBytes(m_db->databasePath());
    // The listing must be the same afterwards, so a refused archive may not leave even a safety
    // backup in the program folder.
    const QStringList programFiles = everythingBelow(m_db->folder());

    Restore::RunOptions options;
    options.limits.maxEntryBytes = entryCap;
    const Restore::Result result = Restore::Run(m_zip, m_db->folder(), options);
    QVERIFY2(result.failure == failure, qPrintable(result.text));
    QVERIFY(!result.text.isEmpty());

    QCOMPARE(everythingBelow(m_archives->path()), QStringList{"chosen.zip"}); // working folder gone
    QCOMPARE(everythingBelow(m_db->folder()), programFiles);
    QCOMPARE(QFileInfo::exists("/tmp/Pelarin.db"), tmpHadOne);
    QVERIFY(fileBytes(m_db->databasePath()) == before);
    QVERIFY(TConnectionForm::isOpen());
    QCOMPARE(tax(), QStringLiteral("10"));
  }

  // The first object that is not the program's is named; SQLite's own statistics are no such object.
  void foreignObjectIsNamed() {
    // The view is created before the trigger, yet the trigger is the object expected below: the
    // one reported does not follow the order of creation.
    QVERIFY(writeZip(m_zip, {{"Pelarin.db", databaseBytes({"ANALYZE", "CREATE VIEW V_Users AS SELECT * FROM Users",
                                                           "CREATE TRIGGER TR_Login AFTER INSERT ON Login BEGIN "
                                                           "SELECT 1; END"})}}));
    const Restore::Result result = Restore::Run(m_zip, m_db->folder());
    QCOMPARE(result.failure, Restore::Failure::Foreign);
    QCOMPARE(result.object, QStringLiteral("trigger TR_Login"));
    // ANALYZE alone adds SQLite's statistics tables, and with nothing else added the archive must
    // restore.
    QVERIFY(writeZip(m_zip, {{"Pelarin.db", databaseBytes({"ANALYZE"})}}));
    const Restore::Result analyzed = Restore::Run(m_zip, m_db->folder());
    QVERIFY2(analyzed.ok(), qPrintable(analyzed.text));
  }

  void goodArchiveRestores() {
    // The entry's mode (world-writable, set-user-id) is not the restored file's.
    QVERIFY(writeZip(m_zip, {ZipItem{"Pelarin.db", programDatabase("42"), ZipItem::File, false, 04777}}));
    Restore::Candidate candidate;
    QString safety;
    const Restore::Result result = Restore::Run(m_zip, m_db->folder(), {}, &candidate, &safety);
    QVERIFY2(result.ok(), qPrintable(result.text));
    // programDatabase() changes only the tax rate, so the version is still that of the empty
    // database.
    QCOMPARE(candidate.dbVersion, QStringLiteral("0"));
    QVERIFY(candidate.taken.isValid());

    QVERIFY(TConnectionForm::isOpen());
    QCOMPARE(tax(), QStringLiteral("42"));
    QCOMPARE(QFile::permissions(m_db->databasePath()), SafeExtract::NewFilePermissions());
    // Checked apart from the comparison above, so that the test does not rest on
    // NewFilePermissions() alone; mode 04777 would bring both of these bits.
    QVERIFY(!(QFile::permissions(m_db->databasePath()) & (QFile::WriteOther | QFile::ExeOwner)));
    // Neither the old database moved aside nor a journal of SQLite may stay beside the new file.
    QCOMPARE(everythingBelow(QDir(m_db->folder()).filePath("DB")), QStringList{"Pelarin.db"});
    QCOMPARE(everythingBelow(m_archives->path()), QStringList{"chosen.zip"});
    // The database as it was before is kept as a backup archive of its own.
    QCOMPARE(QFileInfo(safety).fileName(),
             QStringLiteral("DatabaseBackup_Zerovan_Pelarin_1403_02_11_090507_BeforeRestore.zip"));
    // A second restore in the same second keeps the first safety archive.
    QVERIFY(writeZip(m_zip, {{"Pelarin.db", programDatabase("5")}}));
    QString secondSafety;
    QVERIFY(Restore::Run(m_zip, m_db->folder(), {}, nullptr, &secondSafety).ok());
    QCOMPARE(tax(), QStringLiteral("5"));
    QCOMPARE(QFileInfo(secondSafety).fileName(),
             QStringLiteral("DatabaseBackup_Zerovan_Pelarin_1403_02_11_090507_BeforeRestore_2.zip"));
    // The rate has gone from 10 to 42 to 5, and each safety archive holds the state before its
    // restore: the second has 42, the first 10. This restore runs in the same second too, so it
    // must not overwrite the first archive, which is used next.
    QVERIFY(Restore::Run(secondSafety, m_db->folder()).ok());
    QCOMPARE(tax(), QStringLiteral("42"));
    QVERIFY(Restore::Run(safety, m_db->folder()).ok());
    QCOMPARE(tax(), QStringLiteral("10"));
  }

  // A backup of this program restores through the same path, also with the
  // connection closed (as pelarin-admin runs it).
  void backupRoundTrip() {
    const Backup::Result backup = Backup::MakeDatabaseBackup(m_db->folder());
    QVERIFY(backup.ok());
    // Changed after the backup was taken, so reading 10 at the end proves that the archive's
    // content came back.
    TLib::ExecSql("UPDATE Setting SET SettingValue = '99' WHERE SettingName = 'TaxValue'");
    TConnectionForm::close();
    QVERIFY(Restore::Run(backup.archivePath, m_db->folder()).ok());
    // A restore leaves the connection as it found it, here closed, so the test has to open it
    // before it can read the rate.
    QVERIFY(!TConnectionForm::isOpen());
    TConnectionForm::open(m_db->databasePath());
    QCOMPARE(tax(), QStringLiteral("10"));
  }

  void faultDuringReplaceKeepsTheOldDatabase_data() {
    // Names the point at which the replacement is made to fail; the texts must match those the
    // hook receives.
    QTest::addColumn<QString>("step");
    QTest::newRow("old file moved aside") << "renamed";
    QTest::newRow("new file in place") << "placed";
  }

  void faultDuringReplaceKeepsTheOldDatabase() {
    QFETCH(QString, step);
    QVERIFY(writeZip(m_zip, {{"Pelarin.db", programDatabase("42")}}));
    const QByteArray before = fileBytes(m_db->databasePath());
    // Returning false makes the named step fail, and true lets the others run. With "placed" the
    // new file is already in position, so the old one has to be brought back.
    AtomicReplace::Replacement::setFaultHook([step](const QString &at) { return at != step; });
    const Restore::Result result = Restore::Run(m_zip, m_db->folder());
    QCOMPARE(result.failure, Restore::Failure::Replace);
    QVERIFY(fileBytes(m_db->databasePath()) == before);
    QVERIFY(TConnectionForm::isOpen());
    QCOMPARE(tax(), QStringLiteral("10"));
    QStringList db = everythingBelow(QDir(m_db->folder()).filePath("DB"));
    // After the way back, neither the file moved aside nor the new one may remain under another
    // name.
    QCOMPARE(db, QStringList{"Pelarin.db"});
    QCOMPARE(everythingBelow(m_archives->path()), QStringList{"chosen.zip"});
  }

  void workingFolderName() {
    // Each trailing ".zip" is dropped, not just the last, and the time is added with two digits a
    // part: 7:08:09 gives 070809.
    QCOMPARE(Restore::WorkingFolderName("/b/a.zip.zip", QTime(7, 8, 9)), QStringLiteral("a_070809"));
    QCOMPARE(Restore::WorkingFolderName("/b/Backup.ZIP", QTime(23, 0, 0)), QStringLiteral("Backup_230000"));
    QVERIFY(Restore::IsZipName("/b/a.Zip"));
    // Only the last suffix counts; ".zip" further inside the name does not make it an archive.
    QVERIFY(!Restore::IsZipName("/b/a.zip.db"));
    Restore::Candidate candidate;
    // The file was never created, and the answer is still NotZip: the name is judged before the
    // file is looked for.
    QCOMPARE(Restore::Inspect(m_archives->filePath("a.rar"), &candidate).failure, Restore::Failure::NotZip);
  }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TstBackupRestore)
#include "tst_backup_restore.moc"

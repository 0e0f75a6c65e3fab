// The snapshot of a live database and the atomic replace of a file: a copy
// taken while another connection is in the middle of a write holds the last
// committed state and passes its check; a failed copy or replace leaves what
// was there untouched.
#include "common/atomicreplace.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/snapshot.h"
#include "core/testdb.h"
#include "core/ziptestfiles.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Counts through a connection of its own, so it sees only what is committed in the file. It
// returns -1 when the file cannot be opened or the query fails, which keeps a failure apart from
// an empty table. A table name cannot be bound as a parameter and is joined into the SQL, so pass
// only fixed names.
qint64 countIn(const QString &databasePath, const char *table) {
  qint64 count = -1;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
    db.setDatabaseName(databasePath);
    if (db.open()) {
      QSqlQuery query(db);
      if (query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && query.next())
        count = query.value(0).toLongLong();
    }
  }
  // The inner block has already destroyed the query and the connection object; removeDatabase
  // warns when a connection is still in use.
  QSqlDatabase::removeDatabase(QStringLiteral("count"));
  return count;
}

// Overwrites an existing file. A failed QVERIFY returns only from this helper, so the calling test
// is marked as failed but runs on. The bytes are flushed when the QFile is destroyed at the end.
void writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

} // namespace

class TstSnapshot : public QObject {
  Q_OBJECT

private slots:
  // The fault hook is static and would stay set for the tests that follow, making their
  // replacements fail too. Qt Test calls cleanup after failed rows as well.
  void cleanup() { AtomicReplace::Replacement::setFaultHook({}); }

  void copyDuringAnOpenWriteHoldsTheCommittedState() {
    TestDb db;
    // Ids 1001 to 1200 lie clear of the shipped provinces, and each insert is committed at once,
    // so these 200 rows belong to the state the copy must hold.
    for (int i = 1; i <= 200; ++i)
      TLib::ExecSql(QStringLiteral("INSERT INTO Ostan (OstanId, OstanName) VALUES (?, ?)"),
                    {1000 + i, QStringLiteral("استان %1").arg(i)});
    const qint64 committed = TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Ostan")).toLongLong();

    // The program's connection is in the middle of a write transaction.
    TLib::ExecSql(QStringLiteral("BEGIN IMMEDIATE"));
    // Ids 5001 to 5500 exist only inside the open transaction; a copy that held them would have
    // read uncommitted pages.
    for (int i = 1; i <= 500; ++i)
      TLib::ExecSql(QStringLiteral("INSERT INTO Ostan (OstanId, OstanName) VALUES (?, ?)"),
                    {5000 + i, QString(200, QLatin1Char('x'))});
    TLib::ExecSql(QStringLiteral("UPDATE Setting SET SettingValue = 'half' WHERE SettingName = 'TaxValue'"));

    const QString copy = QDir(db.folder()).filePath("copy.db");
    QString error;
    QVERIFY2(Snapshot::Take(db.databasePath(), copy, &error), qPrintable(error));
    // The commit comes after the copy and must still succeed, so taking a snapshot may not leave a
    // lock behind or end the writer's transaction. Only now does the live file count 500 rows more
    // than the copy.
    TLib::ExecSql(QStringLiteral("COMMIT"));

    QVERIFY2(Snapshot::CheckIntegrity(copy, &error), qPrintable(error));
    QCOMPARE(countIn(copy, "Ostan"), committed);
    QCOMPARE(countIn(db.databasePath(), "Ostan"), committed + 500);
    // No temporary file is left beside the copy.
    QCOMPARE(QDir(db.folder()).entryList(QDir::Files), QStringList{"copy.db"});
  }

  void failedCopyLeavesTheTargetAlone() {
    QTemporaryDir dir;
    const QString target = dir.filePath("copy.db");
    writeFile(target, "earlier copy");
    const QString text = dir.filePath("text.db");
    // Two pages' worth of the letter a has no SQLite header, so the source opens as a file but not
    // as a database.
    writeFile(text, QByteArray(8192, 'a'));
    QString error;
    QVERIFY(!Snapshot::Take(text, target, &error));
    QVERIFY(!error.isEmpty());
    // SQLite creates a missing file when it opens one for writing, so a source that does not exist
    // has to be refused without leaving an empty database behind.
    QVERIFY(!Snapshot::Take(dir.filePath("missing.db"), target, &error));
    QVERIFY(!QFileInfo::exists(dir.filePath("missing.db"))); // never created
    QCOMPARE(fileBytes(target), QByteArray("earlier copy"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"copy.db", "text.db"}));
    QVERIFY(!Snapshot::CheckIntegrity(text, &error));
  }

  void corruptDatabaseFailsTheCheck() {
    TestDb db(false);
    // The loop leaves the first two pages intact, so the file still has its database header. At
    // each page start i is a multiple of 4096, so i * 37 has a low byte of 0, which is no valid
    // b-tree page type.
    QByteArray bytes = fileBytes(db.databasePath());
    // Page 3 onwards: b-tree pages of the schema's tables, overwritten with noise.
    for (int i = 2 * 4096; i < 6 * 4096 && i < bytes.size(); ++i)
      bytes[i] = char(i * 37);
    writeFile(db.databasePath(), bytes);
    QString error;
    QVERIFY(!Snapshot::CheckIntegrity(db.databasePath(), &error));
    QVERIFY(!Snapshot::Take(db.databasePath(), QDir(db.folder()).filePath("copy.db"), &error));
    // With the check switched off the same damaged file is copied, which shows that the refusal
    // above came from the integrity check and not from the copying.
    Snapshot::Options keep;
    keep.checkIntegrity = false;
    QVERIFY2(Snapshot::Take(db.databasePath(), QDir(db.folder()).filePath("copy.db"), &error, keep),
             qPrintable(error));
  }

  void writeFileReplacesWhole() {
    QTemporaryDir dir;
    const QString target = dir.filePath("Setting.ini");
    writeFile(target, "old");
    QString error;
    QVERIFY(AtomicReplace::WriteFile(target, "new contents", &error));
    QCOMPARE(fileBytes(target), QByteArray("new contents"));
    // The folder does not exist, so the write must fail, and it must not create the folder or
    // leave a temporary file.
    QVERIFY(!AtomicReplace::WriteFile(dir.filePath("no/such/folder/x"), "x", &error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Setting.ini"});
  }

  // A fault at any step of the replace: the old file and its journal are back as
  // they were and nothing of the new one stays.
  void faultDuringReplaceRestoresTheOldFile_data() {
    QTest::addColumn<QString>("step");
    QTest::newRow("keeping the old file") << "kept";
    QTest::newRow("moving aside") << "aside";
    QTest::newRow("renaming in") << "renamed";
    QTest::newRow("after placing") << "placed";
    QTest::newRow("no fault, rolled back") << "";
  }

  void faultDuringReplaceRestoresTheOldFile() {
    QFETCH(QString, step);
    QTemporaryDir dir;
    const QString target = dir.filePath("Pelarin.db");
    writeFile(target, "old database");
    writeFile(target + "-journal", "old journal");
    const QString incoming = dir.filePath("Pelarin.db.incoming");
    writeFile(incoming, "new database");
    AtomicReplace::Replacement::setFaultHook([step](const QString &at) { return at != step; });
    {
      AtomicReplace::Replacement replacement(target, {"-journal"});
      QString error;
      QCOMPARE(replacement.replace(incoming, &error), step.isEmpty());
      if (step.isEmpty()) {
        QCOMPARE(fileBytes(target), QByteArray("new database"));
        QVERIFY(!QFileInfo::exists(target + "-journal"));
        QVERIFY(replacement.rollback(&error));
      } else {
        QVERIFY(!error.isEmpty());
      }
    }
    QCOMPARE(fileBytes(target), QByteArray("old database"));
    QCOMPARE(fileBytes(target + "-journal"), QByteArray("old journal"));
    QStringList expected{"Pelarin.db", "Pelarin.db-journal"};
    if (step == "kept" || step == "aside" || step == "renamed")
      expected << "Pelarin.db.incoming"; // never moved: the caller's to remove
    expected.sort();
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    files.sort();
    QCOMPARE(files, expected);
  }

  void committedReplaceDropsTheOldFile() {
    QTemporaryDir dir;
    const QString target = dir.filePath("Pelarin.db");
    writeFile(target, "old database");
    writeFile(target + "-journal", "old journal");
    writeFile(dir.filePath("new"), "new database");
    AtomicReplace::Replacement replacement(target, {"-journal"});
    QString error;
    QVERIFY(replacement.replace(dir.filePath("new"), &error));
    // The replacement object is still alive during the checks below, so commit itself must remove
    // the old database and journal rather than leave them to the destructor.
    replacement.commit();
    QCOMPARE(fileBytes(target), QByteArray("new database"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Pelarin.db"});
  }
};

QTEST_GUILESS_MAIN(TstSnapshot)
#include "tst_snapshot.moc"

// Record helpers, settings rows and the per-user store.
#include "common/connection.h"
#include "common/records.h"
#include "common/settings.h"
#include "common/zverror.h"
#include "core/testdb.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

#include <libpq-fe.h>

class TestRecords : public QObject {
  Q_OBJECT

private slots:
  // Test mode points QStandardPaths at separate locations for the whole process, so it is set
  // before any case can ask for a path.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // Another program holding the write lock (on the file another connection's
  // write, on a server another station's lock): a write waits, then is refused
  // with the Persian busy text, and goes through once the lock is free.
  void writeLockHeldElsewhere() {
    TestDb db;
    // The wait is a static setting shared by the whole process. It is cut to 400 ms to keep the
    // case short, and the old value is put back at the end.
    const int wait = Transaction::writeLockWaitMs();
    Transaction::setWriteLockWaitMs(400);
    // Stays null on the file engine; the cleanup below uses that to choose how the lock is
    // released.
    PGconn *station = nullptr;
    const QString other = QStringLiteral("OtherProgram");
    if (TestDb::serverEngine()) {
      station = PQconnectdb(TConnectionForm::serverAddress().conninfo().toUtf8().constData());
      QCOMPARE(PQstatus(station), CONNECTION_OK);
      // A session-level advisory lock stays with its connection until it is unlocked or the
      // connection ends. It needs a connection of its own, since PostgreSQL lets the same session
      // take such a lock again without waiting.
      PQclear(PQexec(station, QByteArray("SELECT pg_advisory_lock(" + QByteArray::number(Transaction::kServerWriteLock) +
                                         ")").constData()));
    } else {
      // The handle lives only in this block. It has to be gone before removeDatabase below,
      // because Qt warns when a connection is removed while still in use.
      QSqlDatabase second = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
      second.setDatabaseName(TConnectionForm::databasePath());
      QVERIFY(second.open());
      // BEGIN IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would take none until the
      // first write, and nothing would be blocked.
      QVERIFY2(QSqlQuery(second).exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(second.lastError().text()));
    }
    QElapsedTimer waited;
    waited.start();
    QString refusal;
    try {
      // Either the constructor or the commit may throw here. If neither does, refusal stays empty
      // and the comparison after the block fails.
      Transaction tx;
      tx.commit();
    } catch (const ZvError &error) {
      QCOMPARE(error.className(), QString::fromLatin1(ZvErrorClass::Busy));
      refusal = error.message();
    }
    QCOMPARE(refusal, DatabaseBusyError().message());
    // A refusal given at once would also carry the busy text, so the elapsed time proves the wait.
    // The bound of 350 leaves 50 ms of slack for timer precision.
    QVERIFY2(waited.elapsed() >= 350, qPrintable(QString::number(waited.elapsed())));
    // A refused start must leave no transaction open, or the one begun further down would not
    // start cleanly.
    QVERIFY(!TestDb::transactionOpen());

    if (station) {
      // Closing the connection ends the session, and the server then drops its advisory lock.
      PQfinish(station);
    } else {
      QSqlQuery(QSqlDatabase::database(other)).exec(QStringLiteral("ROLLBACK"));
      QSqlDatabase::database(other).close();
      QSqlDatabase::removeDatabase(other);
    }
    Transaction tx;
    TLib::ExecSql("UPDATE Setting SET SettingValue = '7' WHERE SettingName = 'TaxValue'");
    tx.commit();
    QCOMPARE(TLib::ReadSetting("TaxValue"), QStringLiteral("7"));
    Transaction::setWriteLockWaitMs(wait);
  }

  void boundValuesAreStoredAndComparedUnchanged() {
    TestDb db;
    // The quote and the SQL text would break or change the statement if the value were pasted into
    // it; bound, it is plain data.
    const QString name = QStringLiteral("O'Brien'); DROP TABLE Person; --");
    TLib::ExecSql("INSERT INTO Person (PersonId, PersonFullName) VALUES (?, ?)", {1, name});
    auto query = TLib::RunQuery("SELECT PersonFullName FROM Person WHERE PersonFullName = ?", {name});
    QVERIFY(query->isValid());
    QCOMPARE(query->value(0).toString(), name);
    QVERIFY(TLib::CheckExistValue("PersonFullName", "Person", name));
    // The whole value is compared: the first part of the stored name, up to its quote, is not a
    // match.
    QVERIFY(!TLib::CheckExistValue("PersonFullName", "Person", "O'Brien"));
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM Person").toInt(), 1);
  }

  void runQueryStandsOnTheFirstRow() {
    TestDb db;
    auto none = TLib::RunQuery("SELECT PersonId FROM Person");
    // With no rows the query is returned but not valid, so callers test isValid() before reading a
    // value.
    QVERIFY(!none->isValid());
    TLib::ExecSql("INSERT INTO Person (PersonId, PersonFullName) VALUES (3, 'a'), (4, 'b')");
    auto rows = TLib::RunQuery("SELECT PersonId FROM Person ORDER BY PersonId");
    QCOMPARE(rows->value("PersonId").toInt(), 3);
    // RunQuery has already moved to row 3, so next() goes to the second row. A loop that starts
    // with next() would skip the first one.
    QVERIFY(rows->next());
    QCOMPARE(rows->value("PersonId").toInt(), 4);
    QVERIFY(!rows->next());
  }

  void errorsCarryTheDatabaseMessage() {
    TestDb db;
    try {
      TLib::ExecSql("SELECT * FROM NoSuchTable");
      QFAIL("no error");
    } catch (const ZvError &error) {
      QCOMPARE(error.className(), QStringLiteral("EDatabaseError"));
      // (a server names it in lower case)
      QVERIFY(error.message().contains("NoSuchTable", Qt::CaseInsensitive));
    }
  }

  void newMaxKey() {
    TestDb db;
    // An empty table, or a condition that matches no row, gives 1; otherwise the result is the
    // largest key plus 1.
    QCOMPARE(TLib::NewMaxKey("KalaGroupId", "KalaGroup"), qint64(1));
    TLib::ExecSql("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (5, 'a'), (41, 'b')");
    QCOMPARE(TLib::NewMaxKey("KalaGroupId", "KalaGroup"), qint64(42)); // gaps are not reused
    QCOMPARE(TLib::NewMaxKey("KalaGroupId", "KalaGroup", "KalaGroupName = 'none'"), qint64(1));
    // Invoice keys and numbers go past 32 bits.
    TLib::ExecSql("INSERT INTO Factor (FactorId, FactorTypeId, FactorPrintTypeId, FactorNo) VALUES (?, 1, 2, ?)",
                  {qint64(5000000000LL), qint64(7000000000LL)});
    QCOMPARE(TLib::NewMaxKey("FactorId", "Factor"), qint64(5000000001LL));
    // The condition limits the numbering to one series: print type 2 continues after 7000000000,
    // while print type 1 has no invoice yet and starts at 1.
    QCOMPARE(TLib::NewMaxKey("FactorNo", "Factor", "FactorPrintTypeId = 2 AND FactorTypeId = 1"),
             qint64(7000000001LL));
    QCOMPARE(TLib::NewMaxKey("FactorNo", "Factor", "FactorPrintTypeId = 1 AND FactorTypeId = 1"), qint64(1));
  }

  void deleteRecordConditions() {
    TestDb db;
    TLib::ExecSql("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (1, 'x'), (2, 'x'), (3, 'y')");
    // Both conditions must hold: row 2 goes, while row 1 with the same name 'x' stays.
    TLib::DeleteRecord("KalaGroup", "KalaGroupName", "x", "KalaGroupId", 2);
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM KalaGroup").toInt(), 2);
    // An empty second name or value drops the second condition.
    TLib::DeleteRecord("KalaGroup", "KalaGroupName", "x", "", 3);
    TLib::DeleteRecord("KalaGroup", "KalaGroupName", "y", "KalaGroupId", "");
    // Row 1 went by its name alone although the second value was 3, and row 3 went by its name
    // although the second value was empty.
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM KalaGroup").toInt(), 0);
  }

  void checkExistValueIgnoresNull() {
    TestDb db;
    TLib::ExecSql("INSERT INTO Person (PersonId, PersonFullName, NationalCode) VALUES (1, 'a', NULL)");
    // A row with a NULL NationalCode exists, yet neither a null nor an empty value counts as
    // found. A duplicate check built on this therefore lets several people have no code.
    QVERIFY(!TLib::CheckExistValue("NationalCode", "Person", QVariant()));
    QVERIFY(!TLib::CheckExistValue("NationalCode", "Person", ""));
    QVERIFY(TLib::CheckExistValue("PersonId", "Person", 1));
  }

  void settingsAreReadAndUpdatedButNeverInserted() {
    TestDb db;
    QCOMPARE(TLib::ReadSetting("TaxValue"), QStringLiteral("10"));
    QVERIFY(TLib::WriteSetting("TaxValue", "9'"));
    QCOMPARE(TLib::ReadSetting("TaxValue"), QStringLiteral("9'"));
    // Counted before the delete, so "rows - 1" at the end shows that WriteSetting added no row for
    // the missing name. It reports that case by returning false.
    const int rows = TLib::ScalarQuery("SELECT COUNT(*) FROM Setting").toInt();
    TLib::ExecSql("DELETE FROM Setting WHERE SettingName = 'cSabtNo'");
    QVERIFY(!TLib::WriteSetting("cSabtNo", "123"));
    QCOMPARE(TLib::ReadSetting("cSabtNo"), QString());
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM Setting").toInt(), rows - 1);
  }

  void perUserStore() {
    QCOMPARE(TLib::GetSetting("NoSuchValue"), QString());
    TLib::SaveSetting("RegionalFixAsked", "1");
    QCOMPARE(TLib::GetSetting("RegionalFixAsked"), QStringLiteral("1"));
    // Leaves an empty value behind, because this store outlives the test database and a later run
    // would otherwise find "1".
    TLib::SaveSetting("RegionalFixAsked", "");
  }
};

// No window or font is needed here, so the main function without a GUI application is enough.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"

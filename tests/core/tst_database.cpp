// The shipped empty database and the connection: options, references, integrity.
#include "common/connection.h"
#include "common/databasebuilder.h"
#include "common/records.h"
#include "common/zverror.h"
#include "core/testdb.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Runs SQL and record calls against a test database and checks what gets through: refused and
// cascading deletes, unique names, index use, rollback and locking. Tests that change data start
// with their own TestDb, so the same ids can be inserted again in the next test. Two of them first
// call fillCatalogueAndInvoice, which links a customer, one item and an invoice with two lines;
// expectRefused then tries statements that would break such links. Failures arrive as ZvError, so
// a statement that should succeed is checked simply by not throwing.
class TestDatabase : public QObject {
  Q_OBJECT

private:
  // Passes only when the statement throws a ZvError that names the foreign key. QFAIL records a
  // failure and returns from this helper alone, so the calling test goes on with its next
  // statement.
  static void expectRefused(const QString &sql) {
    try {
      TLib::ExecSql(sql);
      QFAIL(qPrintable("not refused: " + sql));
    } catch (const ZvError &error) {
      QCOMPARE(error.className(), QStringLiteral("EDatabaseError"));
      QVERIFY2(error.message().contains("FOREIGN KEY constraint failed"), qPrintable(error.message()));
    }
  }

  // Parents go in before the rows that point to them, since a dangling reference is refused on
  // insert. KalaGroup, Kala and KalaOption form one chain, Person and Factor the other, and
  // FactorDetails joins the two ends.
  static void fillCatalogueAndInvoice() {
    TLib::ExecSql("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (1, 'group')");
    TLib::ExecSql("INSERT INTO Kala (KalaId, KalaGroupId, KalaName) VALUES (1, 1, 'goods')");
    TLib::ExecSql("INSERT INTO KalaOption (KalaOptionId, KalaId, VahedId, Price) VALUES (1, 1, 1627, 5000)");
    TLib::ExecSql("INSERT INTO Person (PersonId, PersonFullName, PersonGroupId) VALUES (1, 'customer', 1)");
    TLib::ExecSql("INSERT INTO Factor (FactorId, FactorTypeId, FactorPrintTypeId, PersonId, FactorNo) "
                  "VALUES (1, 1, 1, 1, 1)");
    TLib::ExecSql("INSERT INTO FactorDetails (FactorDetailsId, FactorId, Row, KalaOptionId) VALUES (1, 1, 1, 1)");
    TLib::ExecSql("INSERT INTO FactorDetails (FactorDetailsId, FactorId, Row, KalaOptionId) VALUES (2, 1, 2, 1)");
  }

private slots:
  void emptyDatabaseIsClean() {
    QVERIFY(QFile::exists(emptyDatabasePath()));
    QCOMPARE(DatabaseBuilder::integrityProblems(emptyDatabasePath()), QStringList());
  }

  void connectionOptionsAreSet() {
    TestDb db;
    // SQLite keeps foreign_keys, synchronous and busy_timeout per connection, not in the file, so
    // they have to be set again at each opening. With foreign_keys off, the deletes tried in the
    // next test would go through.
    QCOMPARE(TLib::ScalarQuery("PRAGMA foreign_keys").toInt(), 1);
    QCOMPARE(TLib::ScalarQuery("PRAGMA journal_mode").toString(), QStringLiteral("delete"));
    QCOMPARE(TLib::ScalarQuery("PRAGMA synchronous").toInt(), 3); // EXTRA: a commit survives a power cut
    // With a timeout of 0 a statement that meets another station's lock would fail at once instead
    // of waiting for it.
    QVERIFY(TLib::ScalarQuery("PRAGMA busy_timeout").toInt() > 0);
  }

  void referencesRefuseDeletingWhatIsInUse() {
    TestDb db;
    fillCatalogueAndInvoice();
    // Factor 1 points to this customer. The next three deletes follow the catalogue chain: the
    // group is held by Kala 1, the goods by KalaOption 1, and the option by both invoice lines.
    expectRefused("DELETE FROM Person WHERE PersonId = 1");
    expectRefused("DELETE FROM KalaGroup WHERE KalaGroupId = 1");
    expectRefused("DELETE FROM Kala WHERE KalaId = 1");
    expectRefused("DELETE FROM KalaOption WHERE KalaOptionId = 1");
    expectRefused("DELETE FROM GroupUser WHERE GroupUserId = 1"); // the administrator uses it
    // The same rule from the child's side: there is no Factor 999, so the line has no invoice to
    // belong to.
    expectRefused("INSERT INTO FactorDetails (FactorDetailsId, FactorId) VALUES (9, 999)");
    // Nothing of the refused statements stayed.
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM FactorDetails").toInt(), 2);
  }

  void deletingAnInvoiceDeletesItsLines() {
    TestDb db;
    fillCatalogueAndInvoice();
    // The call names only the invoice, so a count of 0 afterwards shows that its two lines went
    // with it.
    TLib::DeleteRecord("Factor", "FactorId", 1);
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM FactorDetails").toInt(), 0);
    // With the invoice gone the customer and the goods can go too.
    TLib::ExecSql("DELETE FROM Person WHERE PersonId = 1");
    // This delete and the one before it are refused while the invoice exists; here a refusal would
    // throw and fail the test.
    TLib::ExecSql("DELETE FROM KalaOption WHERE KalaOptionId = 1");
  }

  void deletedGroupTakesItsRightsAlong() {
    TestDb db;
    TLib::ExecSql("INSERT INTO GroupUser (GroupUserId, GroupName) VALUES (7, 'temp')");
    // The new key is derived from the form's own, for example FormId 5 gives 100005, so keys stay
    // distinct as long as the form ids are.
    TLib::ExecSql("INSERT INTO SecurityForm (SecurityFormId, FormId, GroupUserId, Security) "
                  "SELECT 100000 + FormId, FormId, 7, 1 FROM Form WHERE Form = 1");
    TLib::ExecSql("INSERT INTO SecurityAction (SecurityActionId, ActionId, GroupUserId, Security) "
                  "SELECT 100000 + ActionId, ActionId, 7, 1 FROM Action WHERE Action = 1");
    // Guards the checks after the delete: had the SELECT copied no actions, a later count of 0
    // would prove nothing.
    QVERIFY(TLib::ScalarQuery("SELECT COUNT(*) FROM SecurityAction WHERE GroupUserId = 7").toInt() > 0);
    TLib::DeleteRecord("GroupUser", "GroupUserId", 7);
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM SecurityForm WHERE GroupUserId = 7").toInt(), 0);
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM SecurityAction WHERE GroupUserId = 7").toInt(), 0);
    // A new group that gets the same number through NewMaxKey starts without rights.
    QCOMPARE(TLib::NewMaxKey("GroupUserId", "GroupUser"), 2);
  }

  void uniqueNamesAreEnforced() {
    TestDb db;
    // The name is copied from user 1, so it collides whatever that user is called. Without a user
    // 1 the SELECT would yield no row, nothing would throw and the check would fail.
    QVERIFY_THROWS_EXCEPTION(ZvError, TLib::ExecSql("INSERT INTO Users (UserId, UserName, GroupUserId, Name, Family) "
                                                    "SELECT 2, UserName, 1, 'n', 'f' FROM Users WHERE UserId = 1"));
    QVERIFY_THROWS_EXCEPTION(ZvError, TLib::ExecSql("INSERT INTO Setting (SettingName) VALUES ('TaxValue')"));
  }

  void identifiersIgnoreCase() {
    TestDb db;
    // SQLite matches table and column names without regard to case, but compares text values
    // exactly by default, so 'CompanyLogo' keeps its spelling in both statements.
    TLib::ExecSql("UPDATE SETTING SET BINARYVALUE = ? WHERE SettingName = 'CompanyLogo'", {QByteArray("xy")});
    QCOMPARE(TLib::ScalarQuery("SELECT Binaryvalue FROM Setting WHERE SettingName = 'CompanyLogo'").toByteArray(),
             QByteArray("xy"));
  }

  void listsUseTheirIndexes_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("index");
    QTest::newRow("next invoice number")
        << "SELECT MAX(FactorNo) FROM Factor WHERE FactorPrintTypeId = 1 AND FactorTypeId = 1" << "IX_Factor_Type_No";
    QTest::newRow("invoice list tab, newest first")
        << "SELECT * FROM Factor WHERE FactorTypeId = 1 ORDER BY FactorId DESC" << "IX_Factor_Type_Id";
    QTest::newRow("lines of an invoice") << "SELECT * FROM FactorDetails WHERE FactorId = 5 ORDER BY Row"
                                         << "IX_FactorDetails_Factor";
    QTest::newRow("options of goods") << "SELECT * FROM KalaOption WHERE KalaId = 5" << "IX_KalaOption_Kala";
    QTest::newRow("goods of a group") << "SELECT * FROM Kala WHERE KalaGroupId = 5" << "IX_Kala_Group";
    QTest::newRow("cities of a province") << "SELECT * FROM City WHERE OstanId = 5 ORDER BY CityName"
                                          << "IX_City_Ostan";
    QTest::newRow("invoices of a customer") << "SELECT * FROM Factor WHERE PersonId = 5" << "IX_Factor_Person";
    QTest::newRow("setting by name") << "SELECT SettingValue FROM Setting WHERE SettingName = 'x'"
                                     << "UX_Setting_Name";
  }

  void listsUseTheirIndexes() {
    QFETCH(QString, query);
    QFETCH(QString, index);
    TestDb db;
    QSqlQuery plan(SQLConn());
    // EXPLAIN QUERY PLAN describes the query without running it, so the ids in the table rows need
    // not exist.
    QVERIFY(plan.exec("EXPLAIN QUERY PLAN " + query));
    QString details;
    // Column 3 holds the readable plan step, which names the index used; the columns before it are
    // only numbers.
    while (plan.next())
      details += plan.value(3).toString() + '\n';
    QVERIFY2(details.contains(index), qPrintable(details));
  }

  void openingRefusesWhatIsNotADatabase() {
    QTemporaryDir dir;
    const QString missing = dir.filePath("DB/Pelarin.db");
    QVERIFY_THROWS_EXCEPTION(ZvError, TConnectionForm::open(missing));
    QVERIFY(!QFile::exists(missing)); // never created by opening

    const QString text = dir.filePath("notes.db");
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // SQLite reads the header only when a statement first needs the file, so open has to touch the
    // content to notice that these bytes are no database.
    file.write(QByteArray(4096, 'x'));
    file.close();
    QVERIFY_THROWS_EXCEPTION(ZvError, TConnectionForm::open(text));
    // A refused opening must not leave a half-open connection behind for later calls to use.
    QVERIFY(!TConnectionForm::isOpen());
    TConnectionForm::destroy();
  }

  void transactionRollsBackUnlessCommitted() {
    TestDb db;
    try {
      // Group 99 does not exist, so the second insert throws and commit is skipped. Leaving the
      // block destroys the transaction, which takes the first, valid insert back too.
      Transaction transaction;
      TLib::ExecSql("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (1, 'a')");
      TLib::ExecSql("INSERT INTO Kala (KalaId, KalaGroupId, KalaName) VALUES (1, 99, 'orphan')");
      transaction.commit();
    } catch (const ZvError &) {
    }
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM KalaGroup").toInt(), 0);
    {
      Transaction transaction;
      TLib::ExecSql("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (1, 'a')");
      transaction.commit();
    }
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM KalaGroup").toInt(), 1);
  }

  // A second station on the same file cannot read the largest key while a
  // transaction that allocates one is open: it has to wait for the commit.
  void transactionHoldsTheWriteLockFromItsStart() {
    TestDb db;
    const QString name = QStringLiteral("second station");
    {
      // The inner block ends the lives of other and second before removeDatabase is called; Qt
      // warns about a connection that is still in use when it is removed.
      QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
      other.setDatabaseName(db.databasePath());
      // Both connections run in this one thread, so waiting for the lock could never succeed; 0
      // makes the second one fail at once.
      other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
      QVERIFY(other.open());
      QSqlQuery second(other);
      {
        Transaction transaction;
        const qint64 key = TLib::NewMaxKey("KalaGroupId", "KalaGroup");
        // Only a read has happened so far. A transaction begun without the write lock would let
        // this BEGIN IMMEDIATE through, and both stations could then allocate the same key.
        QVERIFY(!second.exec("BEGIN IMMEDIATE")); // locked before anything was written
        TLib::ExecSql("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (?, 'a')", {key});
        transaction.commit();
      }
      QVERIFY(second.exec("BEGIN IMMEDIATE"));
      // The table was empty, so the first station took key 1; after its commit the second station
      // sees that row and gets 2.
      QVERIFY(second.exec("SELECT MAX(KalaGroupId) + 1 FROM KalaGroup") && second.next());
      QCOMPARE(second.value(0).toLongLong(), 2);
      QVERIFY(second.exec("ROLLBACK"));
      other.close();
    }
    QSqlDatabase::removeDatabase(name);
  }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"

// Database upgrade by the updater: cutting scripts at GO lines, choosing and
// ordering the pending scripts, and running them all or nothing.
#include "common/connection.h"
#include "core/testdb.h"
#include "core/updatedb_fixture.h"
#include "updater/core/dbupgrade.h"

#include <QDir>
#include <QSqlQuery>
#include <QtTest>

namespace {

// A missing row and an empty value are told apart: the marker <missing> stands for the first. The
// tests of bad versions compare with the same marker.
QString dbVersionText() {
  QSqlQuery query(SQLConn());
  query.exec(QStringLiteral("SELECT SettingValue FROM Setting WHERE SettingName = 'DBVersion'"));
  return query.next() ? query.value(0).toString() : QStringLiteral("<missing>");
}

// Binds the value as text, so invalid versions such as 3a can be stored too. It only updates an
// existing row. A QVERIFY that fails here records the failure but returns from this helper only,
// not from the test.
void setDbVersion(const QString &value) {
  QSqlQuery query(SQLConn());
  query.prepare(QStringLiteral("UPDATE Setting SET SettingValue = ? WHERE SettingName = 'DBVersion'"));
  query.addBindValue(value);
  QVERIFY(query.exec());
}

// A failing query also gives false, so a check that a table is absent is only as good as the open
// connection behind it.
bool hasTable(const QString &name) {
  QSqlQuery query(SQLConn());
  query.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"));
  query.addBindValue(name);
  return query.exec() && query.next() && query.value(0).toInt() == 1;
}

// Returns the first column only. SQL that fails gives <error>, so a missing table cannot pass for
// an empty one.
QStringList rows(const QString &sql) {
  QStringList out;
  QSqlQuery query(SQLConn());
  if (!query.exec(sql))
    return {QStringLiteral("<error>")};
  while (query.next())
    out << query.value(0).toString();
  return out;
}

// A new write transaction can start: the upgrade left none open.
bool noTransactionLeftOpen() {
  // SQLite refuses BEGIN inside an open transaction, so this fails if the upgrade left one on the
  // connection. IMMEDIATE takes the write lock at once, which also reveals a lock held elsewhere.
  // The ROLLBACK then ends the probe's own transaction.
  QSqlQuery query(SQLConn());
  if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
    return false;
  return query.exec(QStringLiteral("ROLLBACK"));
}

// The program version given to nearly all upgrades here. A script whose own version is later than
// this has to wait.
const QString kProgram = QStringLiteral("4.9.0.0");

// The shipped scripts of db/upgrade in name order, numbered by their names.
QList<QPair<int, QString>> shippedScripts() {
  // The number comes from the first four characters of the name, so a name starting with 0005
  // gives 5. With leading zeros, name order equals number order, and callers rely on the last
  // entry having the highest number.
  QList<QPair<int, QString>> out;
  const QDir dir(sourcePath(QStringLiteral("db/upgrade")));
  for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::ReadOnly))
      out.append({name.left(4).toInt(), QString::fromUtf8(file.readAll())});
  }
  return out;
}

// Ordered by column position, so a comparison notices added, lost and rearranged columns. A table
// that does not exist gives an empty list.
QStringList columnsOf(const QString &table) {
  return rows(QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid").arg(table));
}

} // namespace

// Two databases take part: TestDb provides the one behind SQLConn() that is upgraded,
// UpdateDbFixture the one that holds the scripts. TestDb is created first because the helpers
// above work on its connection. addScript takes the stored row's key, the script number, the
// program version the script belongs to, and the text.
class TstUpdaterUpgrade : public QObject {
  Q_OBJECT

private slots:
  // A separator is a line holding nothing but an upper-case GO and blanks, outside literals,
  // quoted names and comments. Each row tries one side of that rule.
  void splitsOnlyAtGoLines_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("batches");

    QTest::newRow("LF") << "CREATE TABLE a(x);\nGO\nINSERT INTO a VALUES (1);\n"
                        << QStringList{"CREATE TABLE a(x);", "INSERT INTO a VALUES (1);"};
    // Blanks around GO and the carriage return do not matter, and a GO at the very end adds no
    // empty batch.
    QTest::newRow("CRLF, blanks around GO")
        << "CREATE TABLE a(x);\r\n  GO \r\nINSERT INTO a VALUES (1);\r\nGO\r\n"
        << QStringList{"CREATE TABLE a(x);", "INSERT INTO a VALUES (1);"};
    QTest::newRow("statements on lines of one batch stay together")
        << "CREATE TABLE a(x);\r\nINSERT INTO a VALUES (1);\r\n"
        << QStringList{"CREATE TABLE a(x);\r\nINSERT INTO a VALUES (1);"};
    QTest::newRow("inside a word") << "SELECT CATEGORY, GOODS FROM GO_TABLE;\nGO"
                                   << QStringList{"SELECT CATEGORY, GOODS FROM GO_TABLE;"};
    QTest::newRow("GO line inside a literal") << "INSERT INTO a VALUES ('x\nGO\ny');\nGO\nSELECT 1;"
                                              << QStringList{"INSERT INTO a VALUES ('x\nGO\ny');", "SELECT 1;"};
    // Two quotes in a row are one quote inside the literal. A splitter that took them for its end
    // would see the GO line as a separator and cut the statement in two.
    QTest::newRow("doubled quote in a literal")
        << "INSERT INTO a VALUES ('it''s\nGO\n');\nGO\nSELECT 1;"
        << QStringList{"INSERT INTO a VALUES ('it''s\nGO\n');", "SELECT 1;"};
    QTest::newRow("GO line inside a quoted name") << "CREATE TABLE \"a\nGO\nb\"(x);"
                                                  << QStringList{"CREATE TABLE \"a\nGO\nb\"(x);"};
    // Here GO follows the comment sign on its line, so both GOs belong to comments and the whole
    // text stays one batch, the last comment included.
    QTest::newRow("line comment") << "SELECT 1; -- GO\nSELECT 2;\n-- GO\n"
                                  << QStringList{"SELECT 1; -- GO\nSELECT 2;\n-- GO"};
    QTest::newRow("block comment") << "SELECT 1; /* end\nGO\n*/ SELECT 2;"
                                   << QStringList{"SELECT 1; /* end\nGO\n*/ SELECT 2;"};
    QTest::newRow("GO after a statement on its line is no separator")
        << "SELECT 1; GO\nSELECT 2;" << QStringList{"SELECT 1; GO\nSELECT 2;"};
    QTest::newRow("lower case is no separator") << "SELECT 1;\ngo\nSELECT 2;"
                                                << QStringList{"SELECT 1;\ngo\nSELECT 2;"};
    // Blank batches at the start, in the middle and at the end all vanish, so no empty statement
    // is sent to the database.
    QTest::newRow("empty batches dropped") << "GO\n\nGO\r\nSELECT 1;\nGO\n  \nGO" << QStringList{"SELECT 1;"};
  }

  void splitsOnlyAtGoLines() {
    QFETCH(QString, script);
    QFETCH(QStringList, batches);
    // Only the white space around a batch is left out of the comparison. Line breaks inside it are
    // compared exactly, because they may belong to a literal.
    QStringList got = DbUpgrade::SplitBatches(script);
    for (QString &batch : got)
      batch = batch.trimmed();
    QCOMPARE(got, batches);
  }

  // Three runs on one database: a failing one, one after the script is mended, and one with
  // nothing left to do.
  void failingScriptLeavesSchemaAndVersion() {
    TestDb db;
    UpdateDbFixture update(db.folder());
    // With version 3 stored, script 2 counts as done and must never run, while 4 and 5 are
    // pending. Old2 is checked after both of the first two runs.
    setDbVersion(QStringLiteral("3"));
    update.addScript(1, 2, QStringLiteral("1.0.0.0"), QStringLiteral("CREATE TABLE Old2(x);"));
    update.addScript(2, 4, QStringLiteral("4.0.0.0"),
                     QStringLiteral("CREATE TABLE New4(x);\r\nGO\r\nINSERT INTO New4 VALUES (4);\r\n"));
    // The first batch works and the second names a missing table, so the rollback has to cover a
    // half-done script as well as the finished script 4 before it.
    update.addScript(3, 5, QStringLiteral("4.9.0.0"),
                     QStringLiteral("CREATE TABLE New5(x);\nGO\nINSERT INTO Missing VALUES (1);\n"));

    DbUpgrade::Result failed = DbUpgrade::RunUpgrade(update.path(), kProgram);
    QVERIFY(!failed.ok);
    QVERIFY2(failed.errorText.contains(QLatin1String("Missing")), qPrintable(failed.errorText));
    QCOMPARE(failed.log.value(0), QStringLiteral("اتصال به جدول بروزرسانی پایگاه داده با موفقیت برقرار شد"));
    // The error of script 5 follows directly on the connection line. Script 4 ran too, but no
    // success is logged for it, since its work was undone.
    QCOMPARE(failed.log.value(1), QStringLiteral("خطا در اجرای اسکریپت ارتقای پایگاه داده شماره اسکریپت :5"));
    QCOMPARE(dbVersionText(), QStringLiteral("3"));
    QVERIFY(!hasTable(QStringLiteral("New4")));
    QVERIFY(!hasTable(QStringLiteral("New5")));
    QVERIFY(!hasTable(QStringLiteral("Old2")));
    QVERIFY(noTransactionLeftOpen());

    // Replaces the text of the row with key 3, which is script number 5. It reads the table of
    // script 4 and stores 4 + 1, so the single value 5 below proves that script 4 ran again, and
    // before this one.
    update.setScript(3, QStringLiteral("CREATE TABLE New5(x);\nGO\nINSERT INTO New5 SELECT x + 1 FROM New4;\n"));
    DbUpgrade::Result fixed = DbUpgrade::RunUpgrade(update.path(), kProgram);
    QVERIFY2(fixed.ok, qPrintable(fixed.errorText));
    QCOMPARE(fixed.dbVersion, 5.0);
    QCOMPARE(dbVersionText(), QStringLiteral("5")); // a whole number, no decimals
    QCOMPARE(rows(QStringLiteral("SELECT x FROM New5")), QStringList{"5"});
    QVERIFY(!hasTable(QStringLiteral("Old2")));
    const QString connected = QStringLiteral("اتصال به جدول بروزرسانی پایگاه داده با موفقیت برقرار شد");
    QCOMPARE(fixed.log, (QStringList{connected, QStringLiteral("اسکریپت ارتقای پایگاه داده با موفقیت انجام شد شماره اسکریپت :4"),
                                      QStringLiteral("اسکریپت ارتقای پایگاه داده با موفقیت انجام شد شماره اسکریپت :5")}));

    // Nothing pending now: nothing runs and the two up-to-date lines are logged.
    DbUpgrade::Result again = DbUpgrade::RunUpgrade(update.path(), kProgram);
    QVERIFY(again.ok);
    QCOMPARE(again.log, (QStringList{connected, QStringLiteral("پایگاه داده کاملا بروز است و نیازی به بروزرسانی ندارد"),
                                      QStringLiteral("نسخه پایگاه داده : 5")}));
    // Still one row: a repeated run of script 5 would have failed or added a second.
    QCOMPARE(rows(QStringLiteral("SELECT x FROM New5")), QStringList{"5"});
  }

  // A new installation starts from the current schema with DBVersion 0, so
  // every shipped script must also run on a database that already has its changes.
  void shippedScriptsRunOnTheCurrentSchema() {
    TestDb db;
    UpdateDbFixture update(db.folder());
    const auto scripts = shippedScripts();
    QVERIFY(!scripts.isEmpty());
    for (const auto &script : scripts)
      update.addScript(script.first, script.first, QStringLiteral("1.0.0.0"), script.second);
    // The current schema already has the columns the scripts bring, so the list must be the same
    // afterwards, in the same order.
    const QStringList factorColumns = columnsOf(QStringLiteral("Factor"));
    const DbUpgrade::Result result = DbUpgrade::RunUpgrade(update.path(), kProgram);
    QVERIFY2(result.ok, qPrintable(result.errorText));
    // The highest number reached must be the last script's, which holds because shippedScripts
    // returns them in ascending order.
    QCOMPARE(result.dbVersion, double(scripts.last().first));
    QCOMPARE(columnsOf(QStringLiteral("Factor")), factorColumns);
  }

  // The portable forms: a column added only when missing, a VARCHAR widened
  // (nothing for SQLite to do), and a widening of a column that does not exist refused.
  void portableAlterStatements() {
    // The first script must pass and the second be refused, so the column list is the same after
    // both.
    TestDb db;
    UpdateDbFixture update(db.folder());
    QSqlQuery(SQLConn()).exec(QStringLiteral("CREATE TABLE T (a VARCHAR(2))"));
    // The second ALTER leaves out the word COLUMN, is in lower case and names a column that
    // exists, so it must be skipped. Column b gets its default 7, and the inserted row reads as x
    // and 7 together: x7.
    update.addScript(1, 1, QStringLiteral("1.0.0.0"),
                     QStringLiteral("-- note\nALTER TABLE T ADD COLUMN IF NOT EXISTS b INTEGER DEFAULT 7;\n"
                                    "alter table T add if not exists a VARCHAR(9);\n"
                                    "ALTER TABLE T ALTER COLUMN a TYPE VARCHAR(14);\nINSERT INTO T (a) VALUES ('x');\n"));
    DbUpgrade::Result result = DbUpgrade::RunUpgrade(update.path(), kProgram);
    QVERIFY2(result.ok, qPrintable(result.errorText));
    QCOMPARE(columnsOf(QStringLiteral("T")), (QStringList{"a", "b"}));
    QCOMPARE(rows(QStringLiteral("SELECT a || b FROM T")), QStringList{"x7"});

    // The first batch adds column c and succeeds, the second fails on column z. Column c must be
    // gone afterwards, and the error must name the table and the column as T.z.
    update.addScript(2, 2, QStringLiteral("1.0.0.0"),
                     QStringLiteral("ALTER TABLE T ADD COLUMN IF NOT EXISTS c INTEGER;\nGO\n"
                                    "ALTER TABLE T ALTER COLUMN z TYPE VARCHAR(14);\n"));
    result = DbUpgrade::RunUpgrade(update.path(), kProgram);
    QVERIFY(!result.ok);
    QVERIFY2(result.errorText.contains(QLatin1String("T.z")), qPrintable(result.errorText));
    QCOMPARE(columnsOf(QStringLiteral("T")), (QStringList{"a", "b"})); // rolled back whole
  }

  // The tax system's script on a database of before it: the columns, the
  // counter table and the settings appear, and the stored rows keep their values.
  void taxScriptOnAnOlderDatabase() {
    // Turns the current schema back into an older one by dropping what the script brings. The
    // index goes first, because SQLite does not drop a column that an index uses.
    TestDb db;
    QSqlQuery q(SQLConn());
    for (const char *sql : {"DROP INDEX UX_Factor_TaxId", "ALTER TABLE Factor DROP COLUMN TaxId",
                            "ALTER TABLE Factor DROP COLUMN TaxSerial", "ALTER TABLE Factor DROP COLUMN TaxIndatim",
                            "ALTER TABLE FactorDetails DROP COLUMN TaxRate", "ALTER TABLE KalaOption DROP COLUMN TaxRate",
                            "ALTER TABLE Person DROP COLUMN BuyerType", "DROP TABLE TaxSerial",
                            "DELETE FROM Setting WHERE SettingName IN ('TaxMemoryId', 'TaxBranchCode', 'TaxServer')",
                            "INSERT INTO Person (PersonId, PersonFullName, CodeEghtesadi) VALUES (1, 'x', '12345678901234')"})
      QVERIFY2(q.exec(QString::fromLatin1(sql)), sql);
    UpdateDbFixture update(db.folder());
    // Only script 5 is added. The gap before it is no obstacle, since pending means a number above
    // the stored version.
    for (const auto &script : shippedScripts())
      if (script.first == 5)
        update.addScript(5, 5, QStringLiteral("1.0.0.0"), script.second);
    const DbUpgrade::Result result = DbUpgrade::RunUpgrade(update.path(), kProgram);
    QVERIFY2(result.ok, qPrintable(result.errorText));
    QVERIFY(columnsOf(QStringLiteral("Factor")).contains(QStringLiteral("TaxIndatim")));
    QVERIFY(columnsOf(QStringLiteral("Person")).contains(QStringLiteral("BuyerType")));
    QVERIFY(hasTable(QStringLiteral("TaxSerial")));
    // TaxBranchCode and TaxMemoryId were deleted above and must be back. TaxValue was there all
    // along. TaxServer was deleted as well and is not expected, so the script must not create it.
    QCOMPARE(rows(QStringLiteral("SELECT SettingName FROM Setting WHERE SettingName LIKE 'Tax%' ORDER BY 1")),
             (QStringList{"TaxBranchCode", "TaxMemoryId", "TaxValue"}));
    // The fourteen digits must come back unchanged as text.
    QCOMPARE(rows(QStringLiteral("SELECT CodeEghtesadi FROM Person")), QStringList{"12345678901234"});
  }

  void runsByNumberNotStoredOrder() {
    // The numbers run 4, 5, 9, 10 with a gap, and the missing numbers do not stop the upgrade.
    TestDb db;
    UpdateDbFixture update(db.folder());
    // Stored 5 then 4; 5 needs the table 4 makes. Numbers 10 and 9 tell a
    // number order from a text order.
    update.addScript(1, 5, kProgram, QStringLiteral("INSERT INTO T4 VALUES ('five');"));
    update.addScript(2, 4, kProgram, QStringLiteral("CREATE TABLE T4(x);"));
    // In text order 10 would come before 4, and this insert would fail because the table did not
    // exist yet.
    update.addScript(3, 10, kProgram, QStringLiteral("INSERT INTO T4 VALUES ('ten');"));
    update.addScript(4, 9, kProgram, QStringLiteral("INSERT INTO T4 VALUES ('nine');"));
    DbUpgrade::Result result = DbUpgrade::RunUpgrade(update.path(), kProgram);
    QVERIFY2(result.ok, qPrintable(result.errorText));
    // Rowids follow the order of insertion, so the list shows the order in which the scripts ran.
    QCOMPARE(rows(QStringLiteral("SELECT x FROM T4 ORDER BY rowid")), (QStringList{"five", "nine", "ten"}));
    QCOMPARE(dbVersionText(), QStringLiteral("10"));
  }

  // The upgrade stops at the first script that is too new for the program, even if later ones
  // would fit. Otherwise the stored number would pass script 2 and it would never run.
  void laterProgramVersionWaits() {
    TestDb db;
    UpdateDbFixture update(db.folder());
    update.addScript(1, 1, QStringLiteral("4.9.0.0"), QStringLiteral("CREATE TABLE One(x);"));
    // As text 4.10.0.0 sorts before 4.9.0.0; as a version it is later.
    update.addScript(2, 2, QStringLiteral("4.10.0.0"), QStringLiteral("CREATE TABLE Two(x);"));
    // Script 3 would fit the program but must not overtake script 2.
    update.addScript(3, 3, QStringLiteral("4.0.0.0"), QStringLiteral("CREATE TABLE Three(x);"));
    // Waiting is no error: the result is ok and the version stays at 1, the last script that ran.
    DbUpgrade::Result result = DbUpgrade::RunUpgrade(update.path(), kProgram);
    QVERIFY2(result.ok, qPrintable(result.errorText));
    QCOMPARE(dbVersionText(), QStringLiteral("1"));
    QVERIFY(hasTable(QStringLiteral("One")));
    QVERIFY(!hasTable(QStringLiteral("Two")));
    QVERIFY(!hasTable(QStringLiteral("Three")));

    // With the later program both waiting scripts run, 2 and then 3, and the version becomes 3.
    DbUpgrade::Result later = DbUpgrade::RunUpgrade(update.path(), QStringLiteral("4.10.0.0"));
    QVERIFY2(later.ok, qPrintable(later.errorText));
    QCOMPARE(dbVersionText(), QStringLiteral("3"));
  }

  void goInLiteralReachesTheDatabase() {
    TestDb db;
    UpdateDbFixture update(db.folder());
    // Only the first GO and the last one separate. The second batch holds two inserts, so a batch
    // of several statements must run completely, including the one after a comment.
    update.addScript(1, 1, kProgram,
                     QStringLiteral("CREATE TABLE Note(t TEXT);\r\nGO\r\n"
                                    "INSERT INTO Note VALUES ('GOLD\r\nGO\r\nend'); -- GO\r\n"
                                    "INSERT INTO Note VALUES ('دو');\r\nGO"));
    DbUpgrade::Result result = DbUpgrade::RunUpgrade(update.path(), kProgram);
    QVERIFY2(result.ok, qPrintable(result.errorText));
    // The carriage returns inside the literal must be stored as written, and the text outside
    // ASCII must survive.
    QCOMPARE(rows(QStringLiteral("SELECT t FROM Note ORDER BY rowid")),
             (QStringList{QStringLiteral("GOLD\r\nGO\r\nend"), QStringLiteral("دو")}));
  }

  // The first rows are statements that would begin or end a transaction, or that do not fit inside
  // one, so they are refused by name. The last two fail in the database itself.
  void refusedOrBrokenScriptsRollBackEverything_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("error");
    QTest::newRow("BEGIN") << "BEGIN;" << "BEGIN";
    // Comments before the statement and lower case must not hide the keyword.
    QTest::newRow("COMMIT after a comment") << "/* done */ -- now\n commit;" << "COMMIT";
    QTest::newRow("END") << "END TRANSACTION;" << "END";
    QTest::newRow("ROLLBACK") << "ROLLBACK;" << "ROLLBACK";
    QTest::newRow("SAVEPOINT") << "SAVEPOINT s;" << "SAVEPOINT";
    QTest::newRow("VACUUM") << "VACUUM;" << "VACUUM";
    QTest::newRow("VACUUM INTO") << "VACUUM INTO '/tmp/pelarin-copy.db';" << "VACUUM";
    QTest::newRow("ATTACH") << "ATTACH DATABASE ':memory:' AS other;" << "ATTACH";
    // The row refers to parent 9, which does not exist. Each statement is valid by itself, so only
    // a check of the foreign keys finds the problem.
    QTest::newRow("broken reference") << "CREATE TABLE P(id INTEGER PRIMARY KEY);\n"
                                         "CREATE TABLE C(p INTEGER REFERENCES P(id));\n"
                                         "INSERT INTO C VALUES (9);"
                                      << "Foreign key";
    QTest::newRow("syntax error") << "CREATE TABLEX;" << "syntax";
  }

  // Script 4 is sound and script 5 creates a table before its bad batch, so both a finished script
  // and a started one have to be undone.
  void refusedOrBrokenScriptsRollBackEverything() {
    QFETCH(QString, script);
    QFETCH(QString, error);
    TestDb db;
    UpdateDbFixture update(db.folder());
    setDbVersion(QStringLiteral("3"));
    update.addScript(1, 4, kProgram, QStringLiteral("CREATE TABLE Before(x);"));
    update.addScript(2, 5, kProgram, QStringLiteral("CREATE TABLE Same(x);\nGO\n") + script);
    DbUpgrade::Result result = DbUpgrade::RunUpgrade(update.path(), kProgram);
    QVERIFY(!result.ok);
    QVERIFY2(result.errorText.contains(error, Qt::CaseInsensitive), qPrintable(result.errorText));
    // A failed run reports the version that is really stored, not the last number it reached.
    QCOMPARE(result.dbVersion, 3.0);
    QCOMPARE(dbVersionText(), QStringLiteral("3"));
    QVERIFY(!hasTable(QStringLiteral("Before")));
    QVERIFY(!hasTable(QStringLiteral("Same")));
    // VACUUM INTO writes a separate file that no rollback would remove, so the statement must be
    // refused before it runs.
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/pelarin-copy.db")));
    QVERIFY(noTransactionLeftOpen());
  }

  // Four rows spoil the stored version, the last one the version of a script. The comma row makes
  // sure 3,5 is not read as a number.
  void badVersionsFailBeforeAnythingRuns_data() {
    QTest::addColumn<QString>("dbVersion"); // "<missing>": no row
    QTest::addColumn<QString>("appVer");
    QTest::newRow("DBVersion not a number") << "3a" << "1.0.0.0";
    QTest::newRow("DBVersion with a comma") << "3,5" << "1.0.0.0";
    QTest::newRow("DBVersion negative") << "-1" << "1.0.0.0";
    QTest::newRow("no DBVersion row") << "<missing>" << "1.0.0.0";
    QTest::newRow("AppVer not a version") << "0" << "4.9.x";
  }

  void badVersionsFailBeforeAnythingRuns() {
    QFETCH(QString, dbVersion);
    QFETCH(QString, appVer);
    TestDb db;
    UpdateDbFixture update(db.folder());
    if (dbVersion == QLatin1String("<missing>"))
      QVERIFY(QSqlQuery(SQLConn()).exec(QStringLiteral("DELETE FROM Setting WHERE SettingName = 'DBVersion'")));
    else
      setDbVersion(dbVersion);
    // Number 9 is above every stored version used here, so nothing but the bad value can keep the
    // script from running.
    update.addScript(1, 9, appVer, QStringLiteral("CREATE TABLE Nine(x);"));
    DbUpgrade::Result result = DbUpgrade::RunUpgrade(update.path(), kProgram);
    QVERIFY(!result.ok);
    QVERIFY(!result.errorText.isEmpty());
    QVERIFY(!hasTable(QStringLiteral("Nine")));
    // The stored text stays exactly as it was, without being normalised. For the row without an
    // entry both sides are the marker <missing>.
    QCOMPARE(dbVersionText(), dbVersion);
    QVERIFY(noTransactionLeftOpen());
  }

  // No UpdateDbFixture is made here, so the path given to the upgrade leads to no file.
  void emptyVersionCountsAsZeroAndMissingUpdateDbFails() {
    TestDb db;
    setDbVersion(QString());
    QCOMPARE(DbUpgrade::ReadDbVersion(), 0.0);
    DbUpgrade::Result result = DbUpgrade::RunUpgrade(db.folder() + QStringLiteral("/Update/DB.sqlite"), kProgram);
    QVERIFY(!result.ok);
    QCOMPARE(result.log.value(0), QStringLiteral("اتصال به جدول بروزرسانی پایگاه داده برقرار نشد"));
    // SQLite creates a missing file when it opens a database for writing, so the absence has to be
    // noticed before that.
    QVERIFY(!QFile::exists(db.folder() + QStringLiteral("/Update/DB.sqlite"))); // never created
  }
};

// Needs no display, but the Qt SQL drivers need the application object this macro creates.
QTEST_GUILESS_MAIN(TstUpdaterUpgrade)
#include "tst_updater_upgrade.moc"

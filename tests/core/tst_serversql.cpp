// The server's form of the program's statements and scripts, and the
// connection file.
#include "common/connectionsettings.h"
#include "common/serversql.h"
#include "common/zverror.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks how SQL written for SQLite is turned into PostgreSQL's, and how the connection file and
// server URIs are read and written, without opening a database. Single statements go from a table
// of pairs through ServerSql::statement, and whole scripts through ServerSql::script, which gives
// back a list of statements. Text that has no server form, a bad connection file or a bad URI must
// end in a ZvError. The slots share no state and can run in any order; the connection test keeps
// its file in a temporary directory.
class TestServerSql : public QObject {
  Q_OBJECT

private slots:
  void statements_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("server");
    // Only a ? outside quotes takes a number, so the last one becomes $2 and not $3.
    QTest::newRow("values numbered, quoted ? kept") << "SELECT a FROM t WHERE b = ? AND c = '?' AND d = ?"
                                                   << "SELECT a FROM t WHERE b = $1 AND c = '?' AND d = $2";
    QTest::newRow("IFNULL") << "SELECT IFNULL(Pay, 0) FROM Factor" << "SELECT COALESCE(Pay, 0) FROM Factor";
    // Without a following parenthesis the word is a column, so it must not become COALESCE.
    QTest::newRow("a column named like a function") << "SELECT ifnull FROM t" << "SELECT ifnull FROM t";
    // One statement, two rewrites: the temp schema is pg_temp on the server, and OR IGNORE leaves
    // the head to become a clause at the very end, after VALUES.
    QTest::newRow("INSERT OR IGNORE") << "INSERT OR IGNORE INTO temp.T (Id) VALUES (?)"
                                      << "INSERT INTO pg_temp.T (Id) VALUES ($1) ON CONFLICT DO NOTHING";
    // SQLite's LIKE ignores the case of Latin letters by default and PostgreSQL's does not; ILIKE
    // keeps the matches the same.
    QTest::newRow("LIKE of Latin letters in any case")
        << "SELECT 1 FROM Person WHERE Email LIKE ? ESCAPE '\\'" << "SELECT 1 FROM Person WHERE Email ILIKE $1 ESCAPE '\\'";
    // PostgreSQL takes no ON after CROSS JOIN, so CROSS is dropped just where an ON follows.
    QTest::newRow("CROSS JOIN … ON") << "SELECT 1 FROM Kala CROSS JOIN KalaOption ON KalaOption.KalaId = Kala.KalaId"
                                    << "SELECT 1 FROM Kala JOIN KalaOption ON KalaOption.KalaId = Kala.KalaId";
    QTest::newRow("CROSS JOIN without ON stays") << "SELECT 1 FROM a CROSS JOIN b" << "SELECT 1 FROM a CROSS JOIN b";
    // SQLite sorts NULL as the smallest value, PostgreSQL as the largest. Each term therefore gets
    // its own NULLS clause, and LIMIT ends the list of terms.
    QTest::newRow("NULL first ascending, last descending, per term")
        << "SELECT a FROM t ORDER BY a, b DESC, c LIMIT 5"
        << "SELECT a FROM t ORDER BY a NULLS FIRST, b DESC NULLS LAST, c NULLS FIRST LIMIT 5";
    QTest::newRow("Persian order by its key")
        << "SELECT a FROM t ORDER BY t.Name COLLATE PERSIAN DESC, Id"
        << "SELECT a FROM t ORDER BY pelarin_persian_key(t.Name) DESC NULLS LAST, Id NULLS FIRST";
    // The closing parenthesis ends the term list too; NULLS FIRST has to land before it.
    QTest::newRow("ORDER BY inside a subquery")
        << "SELECT x FROM (SELECT x FROM t ORDER BY x) AS s" << "SELECT x FROM (SELECT x FROM t ORDER BY x NULLS FIRST) AS s";
    QTest::newRow("char(n)") << "UPDATE P SET M = REPLACE(M, char(1776), '0')" << "UPDATE P SET M = REPLACE(M, chr(1776), '0')";
    QTest::newRow("json_each of a bound list") << "SELECT 1 FROM o WHERE Id IN (SELECT value FROM json_each(?))"
                                               << "SELECT 1 FROM o WHERE Id IN (SELECT value FROM pelarin_json_each($1))";
    // The quoted IFNULL( and the ? in the comment both stay. The comment ends at the line break,
    // after which the scan goes on.
    QTest::newRow("comment and text untouched") << "SELECT 'IFNULL(' -- IFNULL(?\n FROM t"
                                                << "SELECT 'IFNULL(' -- IFNULL(?\n FROM t";
  }
  void statements() {
    QFETCH(QString, file);
    QFETCH(QString, server);
    QCOMPARE(ServerSql::statement(file).text, server);
  }

  // PostgreSQL folds unquoted names to lower case, so a result column arrives as factorno. The map
  // leads from the folded name back to the spelling in the statement; a qualified column is keyed
  // without its table.
  void columnNamesComeBackAsWritten() {
    const ServerSql::Statement s = ServerSql::statement("SELECT FactorNo, Person.PersonFullName FROM Factor");
    QCOMPARE(s.names.value("factorno"), QStringLiteral("FactorNo"));
    QCOMPARE(s.names.value("personfullname"), QStringLiteral("PersonFullName"));
  }

  void scripts() {
    const QStringList out = ServerSql::script(QStringLiteral(
        "-- a table\nCREATE TABLE T (\n  TId INTEGER PRIMARY KEY NOT NULL,\n  Flag BOOLEAN,\n  Pic BLOB,\n"
        "  Name VARCHAR(50),\n  -- paid, in full\n  Paid BOOLEAN,\n  Amount BIGINT, UNIQUE (Name)\n);\n"
        "CREATE VIRTUAL TABLE TS USING fts5(Name, content = 'T', tokenize = 'trigram');\n"
        "CREATE TRIGGER TR_TS AFTER INSERT ON T BEGIN\n  INSERT INTO TS (rowid, Name) VALUES (new.TId, new.Name);\nEND;\n"
        "GO\nINSERT INTO TS (TS) VALUES ('rebuild');\nPRAGMA foreign_keys = ON;\n"
        "ALTER TABLE T ADD COLUMN Paid BOOLEAN NOT NULL DEFAULT 0;\n"
        "INSERT INTO T (Name) VALUES ('a;b');"));
    // An IF NOT EXISTS already written is not doubled, and types are mapped in ALTER COLUMN as
    // well.
    QCOMPARE(ServerSql::script("ALTER TABLE F ADD COLUMN IF NOT EXISTS Sent BOOLEAN;\n"
                               "ALTER TABLE F ALTER COLUMN Code TYPE VARCHAR(14);"),
             (QStringList{"ALTER TABLE F ADD COLUMN IF NOT EXISTS Sent SMALLINT CHECK (Sent IN (0, 1))",
                          "ALTER TABLE F ALTER COLUMN Code TYPE VARCHAR(14) COLLATE \"C\""}));
    QCOMPARE(out.size(), 4);
    QVERIFY2(out[0].contains("TId BIGINT PRIMARY KEY NOT NULL"), qPrintable(out[0]));
    QVERIFY2(out[0].contains("Flag SMALLINT CHECK (Flag IN (0, 1))"), qPrintable(out[0]));
    // COLLATE "C" compares by bytes, as SQLite does by default.
    QVERIFY2(out[0].contains("Pic BYTEA") && out[0].contains("Name VARCHAR(50) COLLATE \"C\""), qPrintable(out[0]));
    QVERIFY2(out[0].contains("UNIQUE (Name)"), qPrintable(out[0]));
    // The comment before this column holds a comma; taking it for a separator would spoil the
    // definition of Paid.
    QVERIFY2(out[0].contains("Paid SMALLINT CHECK (Paid IN (0, 1))"), qPrintable(out[0]));
    QVERIFY2(out[1].contains("TK_T BEFORE INSERT ON T") && out[1].contains("NEW.TId IS NULL"), qPrintable(out[1]));
    // The flag stays a number because PostgreSQL accepts no DEFAULT 0 on a real boolean column.
    QCOMPARE(out[2],
             QStringLiteral("ALTER TABLE T ADD COLUMN IF NOT EXISTS Paid SMALLINT CHECK (Paid IN (0, 1)) NOT NULL DEFAULT 0"));
    // The semicolon inside the quotes does not end the statement.
    QCOMPARE(out[3], QStringLiteral("INSERT INTO T (Name) VALUES ('a;b')"));
  }

  void scriptsWithoutAServerFormAreRefused() {
    for (const char *sql : {"CREATE TRIGGER X AFTER INSERT ON T BEGIN UPDATE T SET a = 1; END;",
                            "INSERT OR REPLACE INTO T (a) VALUES (1);"})
      QVERIFY_THROWS_EXCEPTION(ZvError, ServerSql::script(QString::fromLatin1(sql)));
  }

  void connectionFile() {
    QTemporaryDir dir;
    // No file: the program's own database file, as always.
    QCOMPARE(int(ConnectionFile::read(dir.path()).engine), int(DbEngine::SQLite));
    QDir(dir.path()).mkpath("DB");
    // WriteOnly empties the file first, so each call replaces the whole text. The file closes when
    // the lambda returns, before the next read.
    const auto write = [&](const QByteArray &text) {
      QFile f(ConnectionFile::path(dir.path()));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(text);
    };
    // Port and SSL mode are left out on purpose: the checks below expect 5432 and prefer.
    write("[Database]\nEngine=PostgreSQL\nHost=10.0.0.5\nDatabase=shop\nUser=counter1\n");
    const ConnectionSettings s = ConnectionFile::read(dir.path());
    QCOMPARE(int(s.engine), int(DbEngine::PostgreSQL));
    QCOMPARE(s.server.port, 5432);
    QCOMPARE(s.server.sslMode, QStringLiteral("prefer"));
    QCOMPARE(s.server.uri(), QStringLiteral("postgresql://counter1@10.0.0.5:5432/shop"));
    // One fault to each text: an unknown engine, a port above 65535, and no database name.
    for (const QByteArray &bad : {QByteArray("[Database]\nEngine=Oracle\n"),
                                  QByteArray("[Database]\nEngine=PostgreSQL\nDatabase=shop\nPort=99999\n"),
                                  QByteArray("[Database]\nEngine=PostgreSQL\nHost=h\n")}) {
      write(bad);
      QVERIFY_THROWS_EXCEPTION(ZvError, ConnectionFile::read(dir.path()));
    }
    // Written back without a password, read back the same.
    ConnectionSettings written = s;
    written.server.password = "secret";
    written.server.sslMode = "require";
    ConnectionFile::write(dir.path(), written);
    QFile f(ConnectionFile::path(dir.path()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!f.readAll().contains("secret"));
    QCOMPARE(ConnectionFile::read(dir.path()).server.sslMode, QStringLiteral("require"));
  }

  void uris() {
    const ServerAddress a = ParseServerUri("postgresql://shop@127.0.0.1:5433/books?sslmode=disable");
    QCOMPARE(a.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(a.port, 5433);
    QCOMPARE(a.database, QStringLiteral("books"));
    QCOMPARE(a.sslMode, QStringLiteral("disable"));
    // A socket directory cannot stand in the host part of a URI, so it comes as the host
    // parameter, percent-encoded: %20 is read as a blank.
    const ServerAddress socket = ParseServerUri("postgresql://t@/books?host=/tmp/pg%20x&port=5432");
    QCOMPARE(socket.host, QStringLiteral("/tmp/pg x"));
    // uri() must encode the path again, or the blank and the slashes would not survive the second
    // parse.
    QCOMPARE(ParseServerUri(socket.uri()).host, socket.host);
    QVERIFY_THROWS_EXCEPTION(ZvError, ParseServerUri("postgresql://shop@host:5432/"));
    QVERIFY_THROWS_EXCEPTION(ZvError, ParseServerUri("postgresql://[::1"));
  }
};

QTEST_GUILESS_MAIN(TestServerSql)
#include "tst_serversql.moc"

// Moving a shop to a server with pelarin-admin: server-init only into an
// empty database, server-import of a whole file checked table by table and
// all or nothing, the user's file never changed; a station's program older
// than the server database refuses it.
#include "common/connection.h"
#include "common/records.h"
#include "common/settings.h"
#include "common/serverdatabase.h"
#include "common/serverdump.h"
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
#include <memory>
#include <thread>

namespace {

// Outcome of one finished child process. The tests compare code with 0 or 1, so the -1 kept for a
// crash matches neither expected result.
struct Run {
  int code = -1;
  QString out, err;
};

// Starts the program directly, without a shell, and blocks until it ends. Each argument reaches
// the program as it stands, so paths with spaces need no quoting.
Run run(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  // Waits up to two minutes; Qt's own default is 30 seconds, which a whole import or restore on a
  // slow machine could exceed.
  p.waitForFinished(120000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

// Looks beside the test executable, so the result does not depend on the directory the test is
// started from.
QString binary(const char *name) {
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QString::fromLatin1(name));
}

// Hashes the file's whole content. Equal digests before and after a run show that no byte changed;
// times and permissions are not covered.
QByteArray digest(const QString &path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Counts on the connection open at the moment, which may be a shop's file or the server. The table
// name is put into the text because SQL cannot bind a name as a parameter.
qint64 count(const QString &table) {
  return TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
}

} // namespace

// Most tests run pelarin-admin as a separate process, check its exit code and message, then open
// the database again to see what it did. The test's own connection is usually closed first,
// because a restore is refused while another one exists. Only the rows of
// hostileSnapshotsAreRefused share m_shop and m_dump; the other server tests make their own
// TestDb.
class TestServerAdmin : public QObject {
  Q_OBJECT
  std::unique_ptr<TestDb> m_shop;
  // The Pelarin.sql of one real backup of m_shop. It stays unchanged: each row alters a copy.
  QByteArray m_dump;

private slots:
  void initOnlyIntoAnEmptyDatabase() {
    SKIP_ON_SERVER_ONLY();
    TestDb db; // a shop database already
    TConnectionForm::close();
    // Exit code 1 alone could come from a failed connection, so the message is checked as well:
    // the refusal must be about the content.
    const Run refused = run(binary("pelarin-admin"), {"server-init", db.target()});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains("not empty"), qPrintable(refused.err));

    // A database cannot be created from inside itself, so the link goes to the existing test
    // database, and only the copied address names the new one.
    ServerAddress maintenance = ParseServerUri(qEnvironmentVariable("PELARIN_TEST_SERVER"));
    ServerAddress fresh = maintenance;
    // The process id keeps parallel runs apart: process 4242 uses pelarin_init_4242. Lower-case
    // letters, digits and underscores need no quoting in CREATE DATABASE.
    fresh.database = QStringLiteral("pelarin_init_%1").arg(QCoreApplication::applicationPid());
    ServerDatabase::Link link(maintenance);
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, so this link must have none
    // open here. The same holds for the DROP DATABASE below.
    link.exec(QStringLiteral("CREATE DATABASE %1").arg(fresh.database));
    const Run made = run(binary("pelarin-admin"), {"server-init", fresh.uri()});
    QCOMPARE(made.code, 0);
    TConnectionForm::openServer(fresh);
    QCOMPARE(TLib::ScalarQuery("SELECT UserName FROM Users WHERE UserId = 1").toString(), QStringLiteral("admin"));
    QVERIFY(count("Setting") > 10);
    TConnectionForm::destroy();
    // Without FORCE, PostgreSQL refuses to drop a database that still has sessions; the option
    // ends those left over after the test's own connection is gone.
    link.exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(fresh.database));
  }

  // The file's figures are recorded before the import and compared with the server's after it. The
  // file is then changed so that it must be refused, and the same figures must still be found on
  // the server.
  void importIsWholeOrNothing() {
    SKIP_ON_SERVER_ONLY();
    TestDb db;
    TConnectionForm::close();
    // A shop's file with invoices, payments and cheques made by the stress tool.
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("Shop.db");
    QVERIFY(QFile::copy(emptyDatabasePath(), file));
    // QFile::copy takes over the source's permissions, so a copy of a read-only database could not
    // be filled without this.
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
    // These figures are read from the file itself, independently of what the tool reports. The sum
    // of TotalPrice would show altered amounts that equal row counts hide.
    const qint64 invoices = count("Factor"), lines = count("FactorDetails"), options = count("KalaOption");
    const qint64 total = TLib::ScalarQuery("SELECT SUM(TotalPrice) FROM Factor").toLongLong();
    TConnectionForm::close();
    // Guards against comparing two nearly empty databases, and makes sure that the two invoices
    // changed further down exist.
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
    // The two lowest FactorIds end up with the same type, print type and number (1, 2, 777). The
    // file accepts this; the server does not.
    TLib::ExecSql("UPDATE Factor SET FactorTypeId = 1, FactorPrintTypeId = 2, FactorNo = 777 "
                  "WHERE FactorId IN (SELECT FactorId FROM Factor ORDER BY FactorId LIMIT 2)");
    // Makes the file's option count differ from the server's, so options replaced before the
    // import failed would show in the last comparison. Options used by invoice lines stay, so no
    // line loses its option. The IS NOT NULL is needed: with one NULL in the list, NOT IN is never
    // true and nothing would be deleted.
    TLib::ExecSql("DELETE FROM KalaOption WHERE KalaOptionId NOT IN (SELECT KalaOptionId FROM FactorDetails "
                  "WHERE KalaOptionId IS NOT NULL) AND KalaOptionId NOT IN (SELECT KalaOptionId FROM KalaOption "
                  "ORDER BY KalaOptionId LIMIT 6)");
    TConnectionForm::close();
    // The file was changed on purpose, so its earlier digest no longer applies; the refused import
    // is measured against this one.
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
    // The tool gets just the shop's folder here, not a database address as with server-import, so
    // it has to find the server from what the folder holds.
    const Run backup = run(binary("pelarin-admin"), {"--folder", db.folder(), "backup"});
    QVERIFY2(backup.code == 0, qPrintable(backup.err));
    const QStringList archives = QDir(db.folder() + "/BackUp").entryList({"DatabaseBackup_*.zip"});
    QCOMPARE(archives.size(), 1);
    const QByteArray dump = zipEntry(db.folder() + "/BackUp/" + archives.first(), "Pelarin.sql");
    // pg_dump writes this line last, so finding it shows that the snapshot was not cut short. The
    // table name below is lower case because PostgreSQL folds unquoted names: Factor becomes
    // factor.
    QVERIFY(dump.contains("PostgreSQL database dump complete"));
    QVERIFY(dump.contains("CREATE TABLE pelarin.factor"));
    QVERIFY(dump.contains(QStringLiteral("فروشگاه نمونه").toUtf8()));
    const QString archive = db.folder() + "/BackUp/" + archives.first();
    QCOMPARE(run(binary("pelarin-admin"), {"verify", archive}).code, 0);

    // Restored in place of the schema, the old one kept; refused while a station is connected.
    db.open();
    // The people are counted before they are deleted. Afterwards the live data differs from the
    // archive in both a row count and a setting, so a restore that did nothing cannot pass.
    const qint64 people = count("Person");
    TLib::ExecSql("DELETE FROM Person");
    TLib::ExecSql("UPDATE Setting SET SettingValue = 'دیگر' WHERE SettingName = 'cFullName'");
    // The connection opened above plays the connected station. Closing it before this line would
    // let the restore through.
    const Run busy = run(binary("pelarin-admin"), {"--folder", db.folder(), "restore", archive});
    QCOMPARE(busy.code, 1);
    QVERIFY2(busy.err.contains("other connections"), qPrintable(busy.err));
    TConnectionForm::close();
    const Run restored = run(binary("pelarin-admin"), {"--folder", db.folder(), "restore", archive});
    QVERIFY2(restored.code == 0, qPrintable(restored.err));
    db.open();
    QCOMPARE(count("Person"), people);
    QCOMPARE(TLib::ReadSetting("cFullName"), QStringLiteral("فروشگاه نمونه"));
    // The replaced schema stays under a new name with this prefix. The count must still be 1 at
    // the end of the test, which shows that the refused restores left no further copy.
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM pg_namespace WHERE nspname LIKE 'pelarin_before_restore_%'").toInt(), 1);
    TConnectionForm::close();

    // A dump cut short, or a hostile name beside it: refused, nothing changed.
    const QString cut = db.folder() + "/cut.zip";
    QVERIFY(writeZip(cut, {{"Pelarin.sql", dump.left(dump.size() / 2)}}));
    QCOMPARE(run(binary("pelarin-admin"), {"verify", cut}).code, 1);
    const QString hostile = db.folder() + "/hostile.zip";
    // The first entry is the valid snapshot, yet the whole archive must be refused because the
    // second one's name leads out of the folder.
    QVERIFY(writeZip(hostile, {{"Pelarin.sql", dump}, {"../Pelarin.sql", dump}}));
    QCOMPARE(run(binary("pelarin-admin"), {"--folder", db.folder(), "restore", hostile}).code, 1);
    // A client command inside the snapshot is never run on the station: refused before anything runs.
    const QString marker = db.folder() + "/ran";
    QByteArray commanded = dump;
    // Inserting between the two line breaks gives the command a line of its own: in "a\n\nb" the
    // position found is 1, so the text goes in at 2, after the first break. The marker file would
    // exist only if the command had run.
    commanded.insert(commanded.indexOf("\n\n") + 1, "\\! touch " + marker.toUtf8() + "\n"); // before any guard line
    const QString withCommand = db.folder() + "/command.zip";
    QVERIFY(writeZip(withCommand, {{"Pelarin.sql", commanded}}));
    QCOMPARE(run(binary("pelarin-admin"), {"verify", withCommand}).code, 1);
    const Run commandRefused = run(binary("pelarin-admin"), {"--folder", db.folder(), "restore", withCommand});
    QCOMPARE(commandRefused.code, 1);
    QVERIFY2(commandRefused.err.contains("a client command"), qPrintable(commandRefused.err));
    QVERIFY(!QFileInfo::exists(marker));
    db.open();
    QCOMPARE(count("Person"), people);
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM pg_namespace WHERE nspname LIKE 'pelarin_before_restore_%'").toInt(), 1);
  }

  // A crafted snapshot runs nothing of its own: a statement no backup of ours
  // holds is refused before anything runs, and a schema that is not the
  // program's is refused before its rows go in or before the switch, rolled
  // back. Each time the server is as it was: the live data, its objects, the
  // other schemas, the role's and the database's settings, the grants.
  // How a snapshot is read into statements: quotes, bodies, comments and rows
  // are never taken for statements, and nothing slips past between them.
  void snapshotStatements_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("refused"); // empty: read as ours
    // A body opened with $body$ ends only at the same tag, so the semicolon, the inner $$x$$ and
    // the line starting with a backslash all belong to it.
    QTest::newRow("body with ; $1 and a line like a command")
        << QByteArray("CREATE FUNCTION pelarin.f(a text) RETURNS text LANGUAGE plpgsql AS $body$\nBEGIN\n"
                      "\\! not a command inside a body\n  RETURN $1 || ';' || $$x$$;\nEND\n$body$;\n")
        << QString();
    // In an E'' text a backslash keeps the next quote inside, and in a plain text a doubled quote
    // does. A reader that missed either would take the rest for a comment or a DO statement.
    QTest::newRow("quoted texts and names")
        << QByteArray("COMMENT ON COLUMN pelarin.t.\"row\" IS E'it\\'s; -- no comment';\n"
                      "COMMENT ON TABLE pelarin.t IS 'a ''b''; DO $$';\n")
        << QString();
    // Lines after COPY ... FROM stdin are data up to the line with \. alone, whatever they look
    // like.
    QTest::newRow("rows that look like statements")
        << QByteArray("COPY pelarin.t (a) FROM stdin;\nDROP SCHEMA public;\n\\.\n") << QString();
    QTest::newRow("statement after a comment") << QByteArray("CREATE TABLE pelarin.t (x bigint); /* c */ DO $$ BEGIN END $$;\n")
                                               << "of this program: DO $$";
    QTest::newRow("second statement on a line")
        << QByteArray("SELECT pg_catalog.setval('pelarin.s', 1, true); DROP SCHEMA public CASCADE;\n")
        << "of this program: DROP SCHEMA";
    QTest::newRow("client command") << QByteArray("CREATE TABLE pelarin.t (x bigint);\n\\! id\n") << "a client command";
    QTest::newRow("no end") << QByteArray("CREATE TABLE pelarin.t (x bigint)\n") << "a statement without its end";
    // $b$ does not close $a$, so the DO statement is swallowed by the open body and the reason is
    // the missing end, not the DO.
    QTest::newRow("quote left open")
        << QByteArray("CREATE FUNCTION pelarin.f() RETURNS void LANGUAGE sql AS $a$ SELECT 1 $b$;\nDO $$ $$;\n")
        << "a statement without its end";
    // With this setting off, a backslash in a plain '...' text escapes the next character. The
    // server would then split the same bytes into other statements than the reader did.
    QTest::newRow("other reading of quotes") << QByteArray("SET standard_conforming_strings = off;\n")
                                             << "another reading of quoted texts";
    // SELECT is not refused as such: the calls of set_config and setval in the other snapshots
    // pass. What counts is the function called.
    QTest::newRow("query of its own") << QByteArray("SELECT pg_catalog.pg_read_file('/etc/passwd');\n")
                                      << "a query of its own";
    QTest::newRow("rows cut short") << QByteArray("COPY pelarin.t (a) FROM stdin;\n1\n") << "ends inside its rows";
  }
  void snapshotStatements() {
    QFETCH(QByteArray, text);
    QFETCH(QString, refused);
    QTemporaryDir dir;
    QFile file(dir.filePath("Pelarin.sql"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("--\n-- PostgreSQL database dump\n--\n\\restrict abc\nSET statement_timeout = 0;\n"
               "SELECT pg_catalog.set_config('search_path', '', false);\nCREATE SCHEMA pelarin;\n" +
               text + "\\unrestrict abc\n");
    file.close();
    const QString reason = ServerDump::FirstRefused(file.fileName());
    // Accepted texts need a branch of their own: every string contains the empty string, so
    // contains(refused) would pass whatever the reason was.
    if (refused.isEmpty())
      QVERIFY2(reason.isEmpty(), qPrintable(reason));
    else
      QVERIFY2(reason.contains(refused), qPrintable(reason));
  }

  void hostileSnapshotsAreRefused_data() {
    QTest::addColumn<QByteArray>("anchor"); // a text of the real snapshot, replaced by
    QTest::addColumn<QByteArray>("crafted");
    QTest::addColumn<QString>("reason");
    // The first "\nCOPY " marks where the definitions end and the rows begin; the other anchor is
    // the dump's closing comment. They decide whether a crafted statement comes before or after
    // the data.
    const QByteArray definitionsEnd = "\nCOPY ", end = "\n--\n-- PostgreSQL database dump complete";
    // Puts the statement on its own line and repeats the anchor after it, so the rest of the
    // snapshot stays complete and the added statement is the only difference.
    const auto before = [](const QByteArray &anchor, const QByteArray &statement) {
      return "\n" + statement + "\n" + anchor;
    };
    // Two kinds of refusal: a statement whose form no backup contains, and a statement of a usual
    // form that leaves an object the program's schema does not have.
    const QString statement = "not part of a backup of this program";
    const QString schema = "not part of the program's schema";
    QTest::newRow("extra trigger")
        << end
        << before(end, "CREATE TRIGGER tr_extra AFTER INSERT ON pelarin.factor FOR EACH ROW "
                       "EXECUTE FUNCTION pelarin.pelarin_notify_change();")
        << "trigger factor.tr_extra, which is " + schema;
    QTest::newRow("function of its own")
        << definitionsEnd
        << before(definitionsEnd, "CREATE FUNCTION pelarin.own() RETURNS trigger LANGUAGE plpgsql AS $_$BEGIN RETURN NEW; END$_$;")
        << "function own(), which is " + schema;
    // Name and signature stay the same and one line is added, so only a comparison of the
    // function's body can tell it from the program's own.
    const QByteArray body = "  PERFORM pg_notify('pelarin_changes', TG_TABLE_NAME);";
    QTest::newRow("changed function body")
        << body << body + "\n  EXECUTE 'ALTER ROLE ' || current_user || ' SET work_mem = 64';"
        << "function pelarin_notify_change(), which is " + schema;
    QTest::newRow("default of its own")
        << definitionsEnd
        << before(definitionsEnd, "ALTER TABLE ONLY pelarin.person ALTER COLUMN address SET DEFAULT "
                                  "pg_catalog.current_setting('is_superuser');")
        << "column person.address, which is " + schema;
    QTest::newRow("object in public") << definitionsEnd
                                      << before(definitionsEnd, "CREATE TABLE public.planted (x bigint);")
                                      << statement + ": CREATE TABLE public.planted";
    QTest::newRow("quoted schema name")
        << end << before(end, "CREATE INDEX ix_planted ON \"public\".factor USING btree (factorid);") << statement;
    // "public" in quotes names the same schema as public without them, so the check must not
    // depend on how the name is written.
    QTest::newRow("ALTER ROLE") << end << before(end, "ALTER ROLE CURRENT_USER SET search_path = public;")
                                << statement + ": ALTER ROLE";
    QTest::newRow("ALTER DATABASE") << end << before(end, "ALTER DATABASE CURRENT SET search_path = public;")
                                    << statement + ": ALTER DATABASE";
    QTest::newRow("DO block") << end << before(end, "DO $$BEGIN CREATE TABLE public.planted (x bigint); END$$;")
                              << statement + ": DO";
    QTest::newRow("GRANT") << end << before(end, "GRANT ALL ON ALL TABLES IN SCHEMA pelarin TO PUBLIC;")
                           << statement + ": GRANT";
    // The snapshot's opening has SET lines that are accepted, so the refusal must depend on which
    // setting is changed.
    QTest::newRow("session role") << definitionsEnd << before(definitionsEnd, "SET role = pelarin_admin;")
                                  << statement + ": SET role";
    // Adding a CHECK to a filled table evaluates its expression for the existing rows, so it would
    // run during the restore itself.
    QTest::newRow("check after the rows")
        << end << before(end, "ALTER TABLE ONLY pelarin.factor ADD CONSTRAINT planted CHECK (pg_catalog.pg_sleep(0) IS NULL);")
        << "a definition after the rows";
  }
  void hostileSnapshotsAreRefused() {
    SKIP_ON_SERVER_ONLY();
    QFETCH(QByteArray, anchor);
    QFETCH(QByteArray, crafted);
    QFETCH(QString, reason);
    // Built by the first row that gets here. The backup must be made before the people are
    // deleted; otherwise the archive and the live data would agree and a restore would go
    // unnoticed.
    if (!m_shop) { // one shop and one real backup for every row
      m_shop = std::make_unique<TestDb>();
      InvoiceFixture::fillShop();
      TConnectionForm::close();
      QCOMPARE(run(binary("pelarin-admin"), {"--folder", m_shop->folder(), "backup"}).code, 0);
      const QStringList archives = QDir(m_shop->folder() + "/BackUp").entryList({"DatabaseBackup_*.zip"});
      QCOMPARE(archives.size(), 1);
      m_dump = zipEntry(m_shop->folder() + "/BackUp/" + archives.first(), "Pelarin.sql");
      m_shop->open();
      TLib::ExecSql("DELETE FROM Person"); // the live data differs from the archive's
      TConnectionForm::close();
    }
    QByteArray dump = m_dump;
    const qsizetype at = dump.indexOf(anchor);
    // Without the anchor the snapshot would stay as it was and the row would test nothing, so a
    // changed dump format fails here instead.
    QVERIFY(at > 0);
    // Replaces by position, so only the first match changes; replacing by text would put the
    // statement before the COPY of every table.
    dump.replace(at, anchor.size(), crafted);
    const QString archive = m_shop->folder() + "/crafted.zip";
    QVERIFY(writeZip(archive, {{"Pelarin.sql", dump}}));

    // What a restore could change on the server, read the same way before and
    // after (on a connection of its own, closed while the restore runs).
    const auto server = [&] {
      ServerDatabase::Link link(ParseServerUri(m_shop->target()));
      // Gives one row with seven columns. A schema set aside by a restore would show up in the
      // first, a changed function body in the third through its hash, and the last one, index 6,
      // is the number of people.
      return link.rows(QStringLiteral(
          "SELECT (SELECT string_agg(nspname || ':' || COALESCE(nspacl::text, ''), ',' ORDER BY nspname) FROM pg_namespace), "
          "(SELECT string_agg(c.relname || ':' || c.relkind::text || ':' || COALESCE(c.relacl::text, ''), ',' ORDER BY c.oid) "
          " FROM pg_class c WHERE c.relnamespace IN ('pelarin'::regnamespace, 'public'::regnamespace)), "
          "(SELECT string_agg(p.proname || ':' || md5(p.prosrc), ',' ORDER BY p.oid) FROM pg_proc p "
          " WHERE p.pronamespace IN ('pelarin'::regnamespace, 'public'::regnamespace)), "
          "(SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
          " WHERE c.relnamespace = 'pelarin'::regnamespace), "
          "(SELECT string_agg(array_to_string(setconfig, ';'), ',') FROM pg_db_role_setting), "
          "(SELECT datacl::text FROM pg_database WHERE datname = current_database()), "
          "(SELECT count(*) FROM pelarin.person)"));
    };
    const QList<QStringList> before = server();
    const Run refused = run(binary("pelarin-admin"), {"--folder", m_shop->folder(), "restore", archive});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains(reason) && refused.err.contains("left as it was"), qPrintable(refused.err));
    QCOMPARE(server(), before);
    // Shows that the live table really was empty before the attempt, so the equality above means
    // that the archive's people did not come in.
    QCOMPARE(before.value(0).value(6), QStringLiteral("0"));
  }

  // QtTest calls this slot by its name after the last test, wherever it stands in the class.
  void cleanupTestCase() { m_shop.reset(); }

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
    // Dump and restore are called in this process, not through pelarin-admin, because the test
    // needs the progress callback to connect at an exact moment.
    QVERIFY2(ServerDatabase::Dump(address, dumpFile, &error), qPrintable(error));
    TLib::ExecSql("DELETE FROM Person");
    TConnectionForm::close();

    // The station connects when the load has ended, inside the switch's transaction, and stays.
    std::unique_ptr<ServerDatabase::Link> station;
    const auto connectMidway = [&](qint64 done, qint64 total) {
      // The callback may report the end more than once; the check on station keeps it to a single
      // connection, which lives on after the callback returns.
      if (done == total && !station)
        station = std::make_unique<ServerDatabase::Link>(address);
    };
    const ServerDatabase::SwitchResult result =
        ServerDatabase::RestoreDump(address, dumpFile, "pelarin_before_restore_x", &error, connectMidway);
    // The second connection has to go before the next restore, which would otherwise be refused as
    // well.
    station.reset();
    QCOMPARE(int(result), int(ServerDatabase::SwitchResult::InUse));
    QVERIFY2(error.contains("during the restore"), qPrintable(error));
    db.open();
    // The table is still empty, as after the DELETE, although the snapshot holds people: the
    // loaded rows were rolled back. The query below shows the same for the renamed schema.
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
    // Version 0 is also what the shipped empty database holds, so the upgrade starts from the very
    // first script.
    TLib::ExecSql("UPDATE Setting SET SettingValue = '0' WHERE SettingName = 'DBVersion'");
    const QString scripts = QDir(QCoreApplication::applicationDirPath()).filePath("Update/DB.sqlite");
    const DbUpgrade::Result first = DbUpgrade::RunUpgrade(scripts, QStringLiteral("99.0.0.0"));
    QVERIFY2(first.ok, qPrintable(first.errorText));
    // The version reached, the one stored and the one the program knows must agree. A new script
    // that raises the version therefore needs knownDbVersion() raised with it.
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

    // A backup of the upgraded shop restores: its schema is the program's at that DBVersion.
    const ServerAddress address = TConnectionForm::serverAddress();
    const QString dumpFile = db.folder() + "/upgraded.sql";
    QString error;
    QVERIFY2(ServerDatabase::Dump(address, dumpFile, &error), qPrintable(error));
    TConnectionForm::close();
    // The connection is closed by now, since RestoreDump refuses a database in use. No callback is
    // passed, as progress does not matter here.
    QVERIFY2(ServerDatabase::RestoreDump(address, dumpFile, "pelarin_before_restore_u", &error) ==
                 ServerDatabase::SwitchResult::Done,
             qPrintable(error));
  }

  void olderProgramRefusesANewerDatabase() {
    SKIP_ON_SERVER_ONLY();
    TestDb db;
    // One above the highest version this program knows: if that is 40, the database claims 41.
    TLib::ExecSql("UPDATE Setting SET SettingValue = ? WHERE SettingName = 'DBVersion'",
                  {QString::number(TConnectionForm::knownDbVersion() + 1)});
    TConnectionForm::close();
    try {
      db.open();
      // QFAIL returns from the test, so the last check is reached only after a ZvError.
      QFAIL("opened");
    } catch (const ZvError &e) {
      QVERIFY2(e.message().contains(QStringLiteral("به‌روز")), qPrintable(e.message()));
    }
    // A refused open must not leave a connection behind, or later calls could still work on the
    // newer database.
    QVERIFY(!TConnectionForm::isOpen());
  }
};

// Runs with a QCoreApplication and no GUI, so no display is needed, and applicationDirPath() works
// in the helpers above.
QTEST_GUILESS_MAIN(TestServerAdmin)
#include "tst_serveradmin.moc"

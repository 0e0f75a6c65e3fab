/*
 * Gives each test a temporary program folder with a copy of the empty SQLite database and, when
 * the environment selects PostgreSQL, a server database cloned from a template. The constructor
 * prepares both and may connect through open(); the destructor closes the connection before it
 * drops the server database. The connection itself is held by TConnectionForm, not by the object,
 * which is why transactionOpen() can be static.
 */
#include "testdb.h"

#include "common/connection.h"
#include "common/records.h"
#include "common/serverdatabase.h"
#include "common/zverror.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

QString emptyDatabasePath() { return QStringLiteral(PELARIN_EMPTY_DB_PATH); }

QString sourcePath(const QString &relative) { return QDir(QStringLiteral(PELARIN_SOURCE_DIR)).filePath(relative); }

namespace {

// The engine entries of ctest (NAME_server) set PELARIN_TEST_ENGINE; the
// server they use is PELARIN_TEST_SERVER, a URI whose user may create
// databases, beside which the shop database PELARIN_TEST_TEMPLATE (made by
// server-init) is the template of each test's own database.
bool onServer() { return qEnvironmentVariable("PELARIN_TEST_ENGINE") == QLatin1String("PostgreSQL"); }

// Runs while statics are initialized, before main(), so a server run without a server address ends
// before any test starts.
const bool s_checked = [] {
  if (onServer() && qEnvironmentVariableIsEmpty("PELARIN_TEST_SERVER")) {
    std::fprintf(stderr, "PELARIN_TEST_SERVER is not set: no server to run on\n");
    std::exit(77); // skipped
  }
  return true;
}();

QAtomicInt s_next{0};

} // namespace

bool TestDb::serverEngine() { return onServer(); }

// On the server anything but idle counts as open, including a transaction that has failed and
// awaits its rollback. SQLite leaves autocommit mode while a transaction is open. Without a
// connection the answer is false.
bool TestDb::transactionOpen() {
  if (pg_conn *server = TConnectionForm::serverHandle())
    return PQtransactionStatus(server) != PQTRANS_IDLE;
  return TConnectionForm::nativeHandle() && !sqlite3_get_autocommit(TConnectionForm::nativeHandle());
}

TestDb::TestDb(bool openConnection) {
  if (!m_dir.isValid())
    throw std::runtime_error("no temporary folder");
  QDir(m_dir.path()).mkpath(QStringLiteral("DB"));
  if (!QFile::copy(emptyDatabasePath(), databasePath()))
    throw std::runtime_error("cannot copy the empty database");
  // QFile::copy also copies the permissions, so a read-only source would otherwise give a database
  // that cannot be written.
  QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
  if (onServer()) {
    m_server = ParseServerUri(qEnvironmentVariable("PELARIN_TEST_SERVER"));
    const QString templateName = qEnvironmentVariable("PELARIN_TEST_TEMPLATE", QStringLiteral("pelarin_template"));
    // Process id plus counter keeps names apart between parallel test processes and within one:
    // process 4321 gets pelarin_t4321_0, then pelarin_t4321_1.
    m_server.database = QStringLiteral("pelarin_t%1_%2").arg(QCoreApplication::applicationPid()).arg(s_next.fetchAndAddOrdered(1));
    ServerAddress maintenance = ParseServerUri(qEnvironmentVariable("PELARIN_TEST_SERVER"));
    ServerDatabase::Link link(maintenance);
    // Process ids are reused, so a run that ended early may have left a database of this name.
    link.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_server.database));
    // PostgreSQL refuses to clone a template while other sessions are connected to it.
    link.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_server.database, templateName));
    // The program folder names its server, as a station's does.
    ConnectionSettings settings;
    settings.engine = DbEngine::PostgreSQL;
    settings.server = m_server;
    ConnectionFile::write(m_dir.path(), settings);
  }
  if (openConnection)
    open();
}

void TestDb::open() {
  if (onServer())
    TConnectionForm::openServer(m_server);
  else
    TConnectionForm::open(databasePath());
}

TestDb::~TestDb() {
  TConnectionForm::destroy();
  // The name is empty on SQLite, where the temporary folder is all there is to remove.
  if (!m_server.database.isEmpty()) {
    try {
      ServerDatabase::Link link(ParseServerUri(qEnvironmentVariable("PELARIN_TEST_SERVER")));
      // FORCE ends sessions still connected, which would otherwise block the drop. A ZvError is
      // swallowed below, since an exception leaving a destructor would end the process.
      link.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_server.database));
    } catch (const ZvError &) {
    }
  }
}

QString TestDb::databasePath() const { return QDir(m_dir.path()).filePath(QStringLiteral("DB/Pelarin.db")); }

QString TestDb::target() const {
  return m_server.database.isEmpty() ? databasePath() : m_server.uri();
}

// All arguments go into the SQL unescaped, so message must not contain a single quote or, for
// PostgreSQL's RAISE, a percent sign. PostgreSQL needs a separate function, named after the
// trigger; SQLite holds the failure in the trigger body.
void AddFailingTrigger(const QString &name, const QString &event, const QString &table, const QString &when,
                       const QString &message) {
  if (TestDb::serverEngine()) {
    TLib::ExecSql(QStringLiteral("CREATE FUNCTION %1_fails() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$BEGIN RAISE EXCEPTION '%2'; END$$")
                      .arg(name, message));
    TLib::ExecSql(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 EXECUTE FUNCTION %1_fails()")
                      .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(when)));
  } else {
    TLib::ExecSql(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT RAISE(ABORT, '%5'); END")
                      .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN ") + when, message));
  }
}

void DropFailingTrigger(const QString &name, const QString &table) {
  if (TestDb::serverEngine()) {
    // The trigger goes first because it depends on the function, which PostgreSQL would otherwise
    // refuse to drop.
    TLib::ExecSql(QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
    TLib::ExecSql(QStringLiteral("DROP FUNCTION %1_fails()").arg(name));
  } else {
    TLib::ExecSql(QStringLiteral("DROP TRIGGER %1").arg(name));
  }
}

/*
 * Holds one listening connection to the server and turns its notifications into the changed()
 * signal. start() connects, sends LISTEN and lets a socket notifier call poll() when bytes arrive;
 * poll() leaves out what this program's own serverHandle() connection sent. A failed start and a
 * lost server both end in stop(), which leaves the pointers null, so start() can be called again.
 */
#include "common/serverchanges.h"

#include "common/connection.h"

#include <QSocketNotifier>

#include <libpq-fe.h>

const char *const ServerChanges::kChannel = "pelarin_changes";

namespace {
// The server gives table names in lower case; the program's names come back.
QString programName(const QString &table) {
  static const QStringList names{QStringLiteral("Factor"), QStringLiteral("Person"), QStringLiteral("KalaOption")};
  for (const QString &n : names)
    if (n.compare(table, Qt::CaseInsensitive) == 0)
      return n;
  return table;
}
} // namespace

ServerChanges *ServerChanges::instance() {
  static ServerChanges *changes = new ServerChanges;
  return changes;
}

bool ServerChanges::start(const ServerAddress &address) {
  stop();
  m_connection = PQconnectdb(address.conninfo().toUtf8().constData());
  if (PQstatus(m_connection) != CONNECTION_OK) {
    stop();
    return false;
  }
  PGresult *r = PQexec(m_connection, QByteArray("LISTEN ").append(kChannel).constData());
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  PQclear(r);
  if (!ok) {
    stop();
    return false;
  }
  m_notifier = new QSocketNotifier(PQsocket(m_connection), QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &ServerChanges::poll);
  return true;
}

void ServerChanges::stop() {
  // The notifier watches the connection's socket, so it goes before PQfinish closes that socket.
  delete m_notifier;
  m_notifier = nullptr;
  if (m_connection)
    PQfinish(m_connection);
  m_connection = nullptr;
}

void ServerChanges::poll() {
  if (!m_connection)
    return;
  if (!PQconsumeInput(m_connection)) {
    // The server went away: lists simply stop following until the next start.
    stop();
    return;
  }
  // This station's own saves are announced too; its windows refresh themselves.
  pg_conn *own = TConnectionForm::serverHandle();
  // No backend has PID 0, so without a connection of our own nothing is filtered out.
  const int ownPid = own ? PQbackendPID(own) : 0;
  QStringList tables;
  while (PGnotify *n = PQnotifies(m_connection)) {
    const QString table = programName(QString::fromUtf8(n->extra));
    // Several notifications of one table in a batch give a single signal.
    if (n->be_pid != ownPid && !tables.contains(table))
      tables << table;
    PQfreemem(n);
  }
  for (const QString &t : std::as_const(tables))
    emit changed(t);
}

// Other stations' changes, as the server announces them: the saving
// transaction of any station names the table it changed (db/server: invoices,
// customers, goods options) on one channel when it commits. One listening
// connection per program, beside SQLConn; nothing on the file.
#pragma once

#include "common/connectionsettings.h"

#include <QObject>
#include <QString>

class QSocketNotifier;
struct pg_conn;

class ServerChanges : public QObject {
  Q_OBJECT
public:
  // The program's listener; started by start(), stopped by stop().
  static ServerChanges *instance();
  // Listens on the server of address (a second connection of its own).
  // False, with the listener stopped, when the server cannot be reached.
  bool start(const ServerAddress &address);
  void stop();
  bool listening() const { return m_connection != nullptr; }
  // Reads what has arrived (the socket's notifier does it by itself in an event loop).
  void poll();

  static const char *const kChannel;

signals:
  // A table another station changed ("Factor", "Person", "KalaOption").
  void changed(const QString &table);

private:
  ServerChanges() = default;
  pg_conn *m_connection = nullptr;
  QSocketNotifier *m_notifier = nullptr;
};

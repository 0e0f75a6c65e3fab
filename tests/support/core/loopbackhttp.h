// A small HTTP server on 127.0.0.1 for the tests of the version check. It
// answers every request with the given status and body, with bytes that are no
// HTTP at all, or not at all. Runs on the test's thread: the synchronous request
// under test waits in a local event loop, which also serves this server.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

class LoopbackHttp : public QObject {
  Q_OBJECT
public:
  enum class Mode { Reply, Garbage, Silent };

  explicit LoopbackHttp(Mode mode, int status = 200, QByteArray body = QByteArray());
  // http://127.0.0.1:<port>
  QUrl baseUrl() const;
  // Request lines received ("GET /path HTTP/1.1").
  QStringList requests() const { return m_requests; }

private:
  void onConnection();
  void onReadable(QTcpSocket *socket);

  QTcpServer m_server;
  Mode m_mode;
  int m_status;
  QByteArray m_body;
  QStringList m_requests;
  QList<QTcpSocket *> m_open;
};

// A small HTTP server on 127.0.0.1 for the tests of the version check. It
// answers every request with the given status and body, with bytes that are no
// HTTP at all, or not at all. Runs on the test's thread: the synchronous request
// under test waits in a local event loop, which also serves this server.
#pragma once

#include <QByteArray>
#include <QHash>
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
  // Answers for given paths; a path without one gets 404. With no route set,
  // every request gets the constructor's answer. A truncated route states the
  // whole body's length but sends only its first `sent` bytes, then closes.
  void setRoute(const QString &path, int status, const QByteArray &body, qsizetype sent = -1);
  void clearRoutes() { m_routes.clear(); }
  // An answer 200 whose body never ends (zero bytes, sent as fast as the client
  // takes them, until it closes), with a Content-Length of 1 TiB or none.
  void setEndlessRoute(const QString &path, bool statesLength);
  // Body bytes sent on endless routes so far.
  qint64 endlessBytesSent() const { return m_endlessSent; }
  // Request lines received ("GET /path HTTP/1.1").
  QStringList requests() const { return m_requests; }

private:
  void onConnection();
  void onReadable(QTcpSocket *socket);

  QTcpServer m_server;
  Mode m_mode;
  int m_status;
  QByteArray m_body;
  struct Route {
    int status = 200;
    QByteArray body;
    qsizetype sent = -1;
    int endless = 0; // 1: with a stated length, 2: without
  };
  void sendEndless(QTcpSocket *socket);
  qint64 m_endlessSent = 0;
  QHash<QString, Route> m_routes;
  QStringList m_requests;
  QList<QTcpSocket *> m_open;
};

/*
 * Plays an HTTP server on the loopback address that can answer properly, cut a body short, stream
 * without end, send garbage or stay silent. Each connection is read until its request head is
 * complete; the mode and the routes then decide the answer. It works through signals, so the
 * thread that owns it must keep its event loop running.
 */
#include "loopbackhttp.h"

#include <QTcpSocket>

LoopbackHttp::LoopbackHttp(Mode mode, int status, QByteArray body)
    : m_mode(mode), m_status(status), m_body(std::move(body)) {
  // No port is given, so the system picks a free one; baseUrl() reads it back.
  m_server.listen(QHostAddress::LocalHost);
  connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttp::onConnection);
}

// A negative sent means the whole body. With a body of 1000 bytes and sent 400, the answer states
// Content-Length 1000 but closes after 400. Setting the same path again replaces the route.
void LoopbackHttp::setRoute(const QString &path, int status, const QByteArray &body, qsizetype sent) {
  m_routes.insert(path, Route{status, body, sent});
}

void LoopbackHttp::setEndlessRoute(const QString &path, bool statesLength) {
  Route route;
  // 1 states a huge Content-Length, 2 states none; 0 marks an ordinary route.
  route.endless = statesLength ? 1 : 2;
  m_routes.insert(path, route);
}

void LoopbackHttp::sendEndless(QTcpSocket *socket) {
  static const QByteArray chunk(256 * 1024, '\0');
  // At most about 1 MiB (4 x 256 KiB) is queued at a time, so a slow reader does not fill memory.
  // bytesWritten calls this again to refill, until the client disconnects.
  while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size()) {
    socket->write(chunk);
    m_endlessSent += chunk.size();
  }
}

QUrl LoopbackHttp::baseUrl() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void LoopbackHttp::onConnection() {
  while (QTcpSocket *socket = m_server.nextPendingConnection()) {
    socket->setParent(this);
    m_open << socket;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
  }
}

void LoopbackHttp::onReadable(QTcpSocket *socket) {
  // peek() leaves the bytes in the buffer, so a head that arrives in pieces is seen whole at a
  // later readyRead.
  const QByteArray head = socket->peek(socket->bytesAvailable());
  if (!head.contains("\r\n\r\n"))
    return;
  socket->readAll();
  // Recorded before the mode is looked at, so silent and garbage answers count as requests too.
  m_requests << QString::fromLatin1(head.left(head.indexOf("\r\n")));
  switch (m_mode) {
  case Mode::Silent:
    return; // keeps the connection open and never answers
  case Mode::Garbage:
    socket->write(QByteArray("\x01\x02\xff garbage, not an answer\r\n\r\n\x00\x7f", 38));
    break;
  case Mode::Reply:
    // Once any route is set, the constructor's status and body are no longer used and an unknown
    // path gets 404. "GET /a HTTP/1.1" yields the path "/a".
    if (!m_routes.isEmpty()) {
      const QString path = m_requests.last().section(QLatin1Char(' '), 1, 1);
      const Route route = m_routes.value(path, Route{404, QByteArray("not found"), -1, 0});
      if (route.endless) {
        socket->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n") +
                      (route.endless == 1 ? QByteArray("Content-Length: 1099511627776\r\n") : QByteArray()) +
                      "Connection: close\r\n\r\n");
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { sendEndless(socket); });
        sendEndless(socket);
        // Returns past the disconnect below, which would end the stream.
        return;
      }
      socket->write(QByteArray("HTTP/1.1 ") + QByteArray::number(route.status) + " Status\r\n" +
                    "Content-Type: application/octet-stream\r\nContent-Length: " +
                    QByteArray::number(route.body.size()) + "\r\nConnection: close\r\n\r\n" +
                    (route.sent < 0 ? route.body : route.body.left(route.sent)));
      break;
    }
    socket->write(QByteArray("HTTP/1.1 ") + QByteArray::number(m_status) + " Status\r\n" +
                  "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(m_body.size()) +
                  "\r\nConnection: close\r\n\r\n" + m_body);
    break;
  }
  socket->flush();
  // Closes only after the queued bytes are written, so the answer is not lost.
  socket->disconnectFromHost();
}

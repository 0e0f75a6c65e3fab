/*
 * Accepts connections on a port the system picks, waits for a complete request head, looks its
 * path up among the served answers and writes the reply by hand. Each connection carries one
 * request and is then closed, except for a silent answer.
 */
#include "loopbackfiles.h"

#include <QTcpSocket>

LoopbackFiles::LoopbackFiles() {
  m_server.listen(QHostAddress::LocalHost);
  connect(&m_server, &QTcpServer::newConnection, this, &LoopbackFiles::onConnection);
}

QUrl LoopbackFiles::url(const QString &path) const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void LoopbackFiles::onConnection() {
  while (QTcpSocket *socket = m_server.nextPendingConnection()) {
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
  }
}

void LoopbackFiles::onReadable(QTcpSocket *socket) {
  // Peeking leaves a partial head in the socket, so the next readyRead sees it again from its
  // first byte.
  const QByteArray head = socket->peek(socket->bytesAvailable());
  if (!head.contains("\r\n\r\n"))
    return;
  socket->readAll();
  ++m_requestCount;
  const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
  const QString path = QString::fromLatin1(requestLine.value(1));
  Answer answer;
  if (m_answers.contains(path))
    answer = m_answers.value(path);
  else
    answer.status = 404;
  if (answer.kind == Kind::Silent)
    return; // keeps the connection open and never answers
  QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
  reply += "Content-Type: application/octet-stream\r\n";
  // Stating twice the size makes the close come early: 10 bytes are sent where 20 are announced.
  // An empty body would still look whole, since 0 doubled is 0.
  if (answer.kind == Kind::CutShort)
    reply += "Content-Length: " + QByteArray::number(answer.body.size() * 2) + "\r\n";
  else if (answer.kind == Kind::Whole)
    reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
  reply += "Connection: close\r\n\r\n" + answer.body;
  socket->write(reply);
  socket->flush();
  socket->disconnectFromHost();
}

#include "moc_loopbackfiles.cpp"

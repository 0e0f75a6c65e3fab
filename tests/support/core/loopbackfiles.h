// A small HTTP server on 127.0.0.1 serving files by path, for the updater's
// downloads: each path answers with its status and body, or with a body cut
// short of its Content-Length, no Content-Length at all, or no answer.
// Runs on the test's thread; the synchronous download serves it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

class LoopbackFiles : public QObject {
  Q_OBJECT
public:
  enum class Kind { Whole, CutShort, NoLength, Silent };
  struct Answer {
    int status = 200;
    QByteArray body;
    Kind kind = Kind::Whole;
  };

  LoopbackFiles();
  void serve(const QString &path, const Answer &answer) { m_answers.insert(path, answer); }
  // http://127.0.0.1:<port><path>
  QUrl url(const QString &path) const;
  int requestCount() const { return m_requestCount; }

private:
  void onConnection();
  void onReadable(QTcpSocket *socket);

  QTcpServer m_server;
  QHash<QString, Answer> m_answers;
  int m_requestCount = 0;
};

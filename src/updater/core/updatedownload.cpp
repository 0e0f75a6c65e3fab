/*
 * Turns an asynchronous network reply into a blocking call: a local event loop runs until the
 * reply has finished, while its signals hand each chunk to a QSaveFile. Size checks and the
 * overall deadline end the transfer early through abortWith, and failure holds the first cause.
 * After the loop the remaining bytes are written and the outcome is tested step by step, each test
 * running only while failure is empty. Commit is the last step and gives the file its final name.
 */
#include "updater/core/updatedownload.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

namespace UpdateDownload {

namespace {
const qint64 kReadBufferBytes = 256 * 1024;
} // namespace

Result Fetch(const QUrl &url, const QString &targetPath, const Options &options) {
  Result result;
  if (QFile::exists(targetPath) && !QFile::remove(targetPath)) {
    result.errorText = QStringLiteral("Cannot remove the old %1").arg(targetPath);
    return result;
  }
  QSaveFile file(targetPath); // discards its temporary file unless committed
  if (!file.open(QIODevice::WriteOnly)) {
    result.errorText = file.errorString();
    return result;
  }

  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(options.idleTimeoutMs);
  QNetworkReply *reply = manager.get(request);
  // The network side stops reading while this much waits here: the answer goes to
  // the disk as it comes, and the memory holds no more than this whatever its length.
  reply->setReadBufferSize(kReadBufferBytes);

  QString failure;
  qint64 received = 0;
  // abort() makes the reply emit finished, which quits the loop, and leaves a cancelled error;
  // keeping the first text preserves the real cause over later ones.
  auto abortWith = [&](const QString &text) {
    if (failure.isEmpty())
      failure = text;
    reply->abort();
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
    // Without a Content-Length header this reads 0 and passes; the running count in readyRead then
    // holds the cap.
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (announced > options.maxBytes)
      abortWith(QStringLiteral("The answer is larger than %1 bytes").arg(options.maxBytes));
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
    const QByteArray chunk = reply->readAll();
    received += chunk.size();
    if (received > options.maxBytes)
      abortWith(QStringLiteral("The answer is larger than %1 bytes").arg(options.maxBytes));
    else if (file.write(chunk) != chunk.size())
      abortWith(file.errorString());
  });

  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { abortWith(QStringLiteral("The download timed out")); });
  deadline.start(options.totalTimeoutMs);
  // A reply that has already finished emits no further signal to quit the loop, so it must not be
  // entered then.
  if (!reply->isFinished())
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  deadline.stop();

  // What arrived with the end of the answer.
  if (failure.isEmpty() && reply->bytesAvailable() > 0) {
    const QByteArray chunk = reply->readAll();
    received += chunk.size();
    if (received > options.maxBytes)
      failure = QStringLiteral("The answer is larger than %1 bytes").arg(options.maxBytes);
    else if (file.write(chunk) != chunk.size())
      failure = file.errorString();
  }
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
  // The idle limit set on the request also ends the reply as cancelled, but without a text from
  // abortWith; testing this before the general error names it a time-out.
  if (failure.isEmpty() && reply->error() == QNetworkReply::OperationCanceledError)
    failure = QStringLiteral("The download timed out");
  if (failure.isEmpty() && reply->error() != QNetworkReply::NoError)
    failure = reply->errorString();
  if (failure.isEmpty() && result.status != 200)
    failure = QStringLiteral("The server answered with status %1").arg(result.status);
  // With 1000 bytes announced and 600 received, the download fails here; an answer without the
  // header skips this test.
  if (failure.isEmpty() && announced.isValid() && announced.toLongLong() != received)
    failure = QStringLiteral("The answer was cut off after %1 of %2 bytes").arg(received).arg(announced.toLongLong());
  reply->deleteLater();

  if (failure.isEmpty() && !file.commit())
    failure = file.errorString();
  if (!failure.isEmpty()) {
    file.cancelWriting();
    result.errorText = failure;
    return result;
  }
  result.ok = true;
  result.bytes = received;
  return result;
}

} // namespace UpdateDownload

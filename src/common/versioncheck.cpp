/*
 * Downloads a small text file from the configured server and compares the version in it with
 * CurrentVersion. CheckForNewerVersion blocks until the answer or the time-out, while StartCheck
 * returns at once and reports through a callback. Both use the same helpers to build the request,
 * limit the answer's size, read it and compare it, and both leave results in the shared
 * InternetAvailable and LatestVersion.
 */
#include "common/versioncheck.h"

#include "common/appvalues.h"
#include "common/settings.h"
#include "common/versioncompare.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace VersionCheck {

QUrl VersionFileUrl() {
  QString server = TLib::GetSetting(QLatin1String(kServerSetting)).trimmed();
  if (server.isEmpty())
    server = QLatin1String(kDefaultServer);
  while (server.endsWith(u'/'))
    server.chop(1);
  return QUrl(server + QLatin1String(kVersionFilePath));
}

int TimeoutMs() {
  bool ok = false;
  const int value = TLib::GetSetting(QLatin1String(kTimeoutSetting)).trimmed().toInt(&ok);
  // Empty, non-numeric, overflowing, zero and negative settings all give the default.
  return ok && value > 0 ? value : kDefaultTimeoutMs;
}

namespace {
// LatestVersion from a 200 answer; true when it is newer than CurrentVersion.
bool compareAnswer(const Answer &answer) {
  if (!answer.answered || answer.status != 200 || answer.tooLarge)
    return false;
  // Reached only with a 200 answer of allowed size, so other outcomes leave the earlier
  // LatestVersion in place.
  LatestVersion = VersionFileText(answer.body);
  bool ok = false;
  const bool newer = IsNewerVersion(LatestVersion, CurrentVersion, &ok);
  return ok && newer;
}

QNetworkRequest versionRequest(const QUrl &url, int timeoutMs) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(timeoutMs);
  return request;
}

// The reply holds at most a little more than a version file; a larger answer
// (stated or arriving) is aborted and marked, so nothing more is read.
void boundReply(QNetworkReply *reply, bool *tooLarge) {
  // One byte above the limit, because a buffer of exactly the limit could never show the check
  // below an excess.
  reply->setReadBufferSize(kMaxVersionFileBytes + 1);
  auto check = [reply, tooLarge] {
    const qint64 stated = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (!*tooLarge && (stated > kMaxVersionFileBytes || reply->bytesAvailable() > kMaxVersionFileBytes)) {
      *tooLarge = true;
      // abort() emits finished at once, and StartCheck's handler then reads and frees the flag, so
      // it is set before this call and not touched after.
      reply->abort();
    }
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
  QObject::connect(reply, &QNetworkReply::readyRead, reply, check);
}

// What a finished (or aborted) reply says.
Answer answerOf(QNetworkReply *reply, bool tooLarge) {
  Answer answer;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Tested first because an abort for size also ends in OperationCanceledError, which otherwise
  // means a time-out and counts as no answer. An HTTP error such as 404 is still an answer, with
  // its status.
  if (tooLarge && status.isValid()) {
    answer.answered = true;
    answer.status = status.toInt();
    answer.tooLarge = true;
  } else if (status.isValid() && reply->error() != QNetworkReply::OperationCanceledError) {
    answer.answered = true;
    answer.status = status.toInt();
    answer.body = reply->read(kMaxVersionFileBytes);
  }
  return answer;
}
} // namespace

Answer Fetch(const QUrl &url, int timeoutMs) {
  Answer answer;
  if (!url.isValid())
    return answer;
  QNetworkAccessManager manager;
  QNetworkReply *reply = manager.get(versionRequest(url, timeoutMs));
  bool tooLarge = false;
  boundReply(reply, &tooLarge);

  if (WaitForReply(reply, timeoutMs))
    answer = answerOf(reply, tooLarge);
  // Deleted while tooLarge still exists, since the handlers from boundReply hold its address.
  delete reply;
  return answer;
}

bool WaitForReply(QNetworkReply *reply, int timeoutMs) {
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  deadline.start(timeoutMs);
  // A reply already finished would not emit finished again, and the loop would run until the
  // deadline. Clicks and keys are held back while waiting, so the user cannot start something else
  // in the middle.
  if (!reply->isFinished())
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (reply->isFinished())
    return true;
  reply->abort();
  return false;
}

bool IsOnline() {
  auto *info = QNetworkInformation::instance();
  if (!info && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
    return true;
  info = QNetworkInformation::instance();
  if (!info)
    return true;
  const auto reachability = info->reachability();
  // Unknown or merely local reachability counts as online; the request itself then decides.
  return reachability != QNetworkInformation::Reachability::Disconnected;
}

QString VersionFileText(const QByteArray &body) {
  QString text = QString::fromUtf8(body);
  // Editors save the file with a final line break, some with a byte-order mark.
  if (text.startsWith(QChar(0xFEFF)))
    text.remove(0, 1);
  return text.trimmed();
}

bool FetchAndCompare(const QUrl &url, int timeoutMs) { return compareAnswer(Fetch(url, timeoutMs)); }

bool IsConfigured() {
  QString server = TLib::GetSetting(QLatin1String(kServerSetting)).trimmed();
  // Stripped as in VersionFileUrl, so the default server typed with a trailing slash still counts
  // as not configured.
  while (server.endsWith(u'/'))
    server.chop(1);
  return !server.isEmpty() && server != QLatin1String(kDefaultServer);
}

bool CheckForNewerVersion() {
  if (!IsConfigured())
    return false;
  InternetAvailable = IsOnline();
  return InternetAvailable && FetchAndCompare(VersionFileUrl(), TimeoutMs());
}

// False means done is never called. After true it is called once when the reply ends, with false
// on failure, unless receiver is destroyed first, which takes the manager and its reply along.
bool StartCheck(QObject *receiver, std::function<void(bool newer)> done) {
  if (!IsConfigured())
    return false;
  InternetAvailable = IsOnline();
  const QUrl url = VersionFileUrl();
  if (!InternetAvailable || !url.isValid())
    return false;
  const int timeoutMs = TimeoutMs();
  auto *manager = new QNetworkAccessManager(receiver);
  QNetworkReply *reply = manager->get(versionRequest(url, timeoutMs));
  // A request still running after the time-out counts as no answer.
  QTimer::singleShot(timeoutMs, reply, &QNetworkReply::abort);
  // On the heap because the reply outlives this function.
  auto *tooLarge = new bool(false);
  boundReply(reply, tooLarge);
  QObject::connect(reply, &QNetworkReply::finished, manager, [reply, manager, tooLarge, done = std::move(done)] {
    const Answer answer = answerOf(reply, *tooLarge);
    delete tooLarge;
    reply->deleteLater();
    manager->deleteLater();
    done(compareAnswer(answer));
  });
  return true;
}

} // namespace VersionCheck

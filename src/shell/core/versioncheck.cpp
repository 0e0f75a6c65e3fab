/*
 * Finds out whether a newer program version is published. CheckForNewerVersion is the whole path:
 * an online test, the address and time limit from the settings, a fetch that waits for its answer,
 * and a comparison with CurrentVersion, which must be filled before. InternetAvailable and
 * LatestVersion keep what was learned. A failed fetch or unreadable version gives false, just as
 * an up-to-date program does.
 */
#include "shell/core/versioncheck.h"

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
  // All trailing slashes go, so "host", "host/" and "host//" give the same address.
  while (server.endsWith(u'/'))
    server.chop(1);
  return QUrl(server + QLatin1String(kVersionFilePath));
}

int TimeoutMs() {
  bool ok = false;
  const int value = TLib::GetSetting(QLatin1String(kTimeoutSetting)).trimmed().toInt(&ok);
  // Text, zero, a negative number or one too large for int gives the default.
  return ok && value > 0 ? value : kDefaultTimeoutMs;
}

Answer Fetch(const QUrl &url, int timeoutMs) {
  Answer answer;
  if (!url.isValid())
    return answer;
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(timeoutMs);
  QNetworkReply *reply = manager.get(request);

  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  deadline.start(timeoutMs);
  // A reply that is already finished sends no second signal, so the loop would wait out the whole
  // deadline.
  if (!reply->isFinished())
    loop.exec(QEventLoop::ExcludeUserInputEvents);

  if (reply->isFinished()) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Only an HTTP answer carries a status; a 404 counts as answered, a refused connection does
    // not.
    if (status.isValid()) {
      answer.answered = true;
      answer.status = status.toInt();
      answer.body = reply->readAll();
    }
  } else {
    reply->abort();
  }
  delete reply;
  return answer;
}

bool IsOnline() {
  auto *info = QNetworkInformation::instance();
  // Without a backend the state is unknown and counts as online, so the request itself decides.
  if (!info && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
    return true;
  info = QNetworkInformation::instance();
  if (!info)
    return true;
  const auto reachability = info->reachability();
  return reachability != QNetworkInformation::Reachability::Disconnected;
}

QString VersionFileText(const QByteArray &body) {
  QString text = QString::fromUtf8(body);
  // Editors save the file with a final line break, some with a byte-order mark.
  if (text.startsWith(QChar(0xFEFF)))
    text.remove(0, 1);
  return text.trimmed();
}

bool FetchAndCompare(const QUrl &url, int timeoutMs) {
  const Answer answer = Fetch(url, timeoutMs);
  // LatestVersion keeps its old value here.
  if (!answer.answered || answer.status != 200)
    return false;
  LatestVersion = VersionFileText(answer.body);
  bool ok = false;
  const bool newer = IsNewerVersion(LatestVersion, CurrentVersion, &ok);
  return ok && newer;
}

bool CheckForNewerVersion() {
  InternetAvailable = IsOnline();
  return InternetAvailable && FetchAndCompare(VersionFileUrl(), TimeoutMs());
}

} // namespace VersionCheck

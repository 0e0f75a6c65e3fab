#include "taxpayers/core/taxapi.h"

#include "common/clock.h"
#include "common/versioncheck.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QUrlQuery>

namespace Taxpayers {

bool ServerAddressAllowed(const QUrl &base) {
  if (!base.isValid())
    return false;
  if (base.scheme() == QLatin1String("https"))
    return true;
  return base.scheme() == QLatin1String("http") && (base.host() == QLatin1String("localhost") ||
                                                     QHostAddress(base.host()).isLoopback());
}

HttpAnswer QtTaxTransport::exchange(const QByteArray &method, const QUrl &url, const QByteArray &bearer,
                                    const QByteArray &body) {
  HttpAnswer answer;
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setTransferTimeout(m_timeoutMs);
  request.setRawHeader("Accept", "*/*");
  if (!bearer.isEmpty())
    request.setRawHeader("Authorization", "Bearer " + bearer);
  QNetworkReply *reply = nullptr;
  if (method == "POST") {
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    reply = manager.post(request, body);
  } else {
    reply = manager.get(request);
  }
  if (VersionCheck::WaitForReply(reply, m_timeoutMs)) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 100 are the connection's (refused, closed halfway, timed out):
    // whatever came is not a whole answer. From 100 on the server did answer.
    const QNetworkReply::NetworkError error = reply->error();
    answer.answered = status.isValid() && (error == QNetworkReply::NoError || int(error) >= 100);
    answer.status = status.toInt();
    answer.body = reply->readAll();
  }
  delete reply;
  return answer;
}

int Pacing::pauseBefore(int retry) const {
  qint64 ms = firstPauseMs;
  for (int i = 1; i < retry && ms < maxPauseMs; ++i)
    ms *= 2;
  return int(std::min<qint64>(ms, maxPauseMs));
}

void Pacing::pause(int retry) const {
  const int ms = pauseBefore(retry);
  if (sleep)
    sleep(ms);
  else
    QThread::msleep(ulong(ms));
}

TaxApiClient::TaxApiClient(QUrl base, QString memoryId, const Signer &signer, TaxTransport &transport, Pacing pacing)
    : m_base(std::move(base)), m_memoryId(std::move(memoryId)), m_signer(signer), m_transport(transport),
      m_pacing(std::move(pacing)) {
  if (!m_base.path().endsWith(QLatin1Char('/')))
    m_base.setPath(m_base.path() + QLatin1Char('/'));
}

std::optional<QByteArray> TaxApiClient::call(const QByteArray &method, const QString &path,
                                             const QList<QPair<QString, QString>> &query, const QByteArray &body,
                                             QString *why) {
  // A question may be asked again; an invoice is never sent twice from here.
  const int tries = method == "GET" ? std::max(1, m_pacing.tries) : 1;
  for (int attempt = 1;; ++attempt) {
    auto answer = once(method, path, query, body, why);
    if (answer || !m_passing || attempt >= tries)
      return answer;
    m_pacing.pause(attempt);
  }
}

std::optional<QByteArray> TaxApiClient::once(const QByteArray &method, const QString &path,
                                             const QList<QPair<QString, QString>> &query, const QByteArray &body,
                                             QString *why) {
  m_passing = false;
  QByteArray bearer;
  if (path != QLatin1String("nonce")) {
    const auto t = token(why);
    if (!t)
      return std::nullopt;
    bearer = *t;
  }
  QUrl url = m_base.resolved(QUrl(path));
  QUrlQuery q;
  for (const auto &[k, v] : query)
    q.addQueryItem(k, v);
  url.setQuery(q);
  const HttpAnswer a = m_transport.exchange(method, url, bearer, body);
  if (!a.answered) {
    m_passing = true;
    if (why)
      *why = QStringLiteral("no answer from %1").arg(url.toString(QUrl::RemoveQuery));
    return std::nullopt;
  }
  if (a.status != 200) {
    // 401 passes too: when a connection closes before the answer the network
    // layer sends the request again by itself, with the same one-use token,
    // which the server then refuses; a fresh token may well be taken.
    m_passing = a.status >= 500 || a.status == 429 || a.status == 401;
    if (why)
      *why = QStringLiteral("%1 answered %2").arg(path).arg(a.status);
    return std::nullopt;
  }
  return a.body;
}

std::optional<QByteArray> TaxApiClient::token(QString *why) {
  const auto body = once("GET", QStringLiteral("nonce"), {{QStringLiteral("timeToLive"), QStringLiteral("20")}}, {}, why);
  if (!body)
    return std::nullopt;
  const QString nonce = QJsonDocument::fromJson(*body).object().value(QStringLiteral("nonce")).toString();
  if (nonce.isEmpty()) {
    if (why)
      *why = QStringLiteral("the nonce answer holds no nonce");
    return std::nullopt;
  }
  QJsonObject claims;
  claims.insert(QStringLiteral("nonce"), nonce);
  claims.insert(QStringLiteral("clientId"), m_memoryId);
  return m_signer.sign(QJsonDocument(claims).toJson(QJsonDocument::Compact), Clock::now());
}

std::optional<TaxApiClient::ServerKey> TaxApiClient::serverKey(QString *why) {
  const auto body = call("GET", QStringLiteral("server-information"), {}, {}, why);
  if (!body)
    return std::nullopt;
  const QJsonArray keys = QJsonDocument::fromJson(*body).object().value(QStringLiteral("publicKeys")).toArray();
  if (keys.isEmpty()) {
    if (why)
      *why = QStringLiteral("server-information holds no public key");
    return std::nullopt;
  }
  const QJsonObject first = keys.first().toObject();
  return ServerKey{first.value(QStringLiteral("id")).toString(),
                   QByteArray::fromBase64(first.value(QStringLiteral("key")).toString().toLatin1())};
}

std::optional<QVector<Registered>> TaxApiClient::send(const QVector<QPair<QString, QByteArray>> &invoices,
                                                      const ServerKey &key, QString *why) {
  QJsonArray items;
  for (const auto &[trace, packet] : invoices) {
    const QByteArray jwe = EncryptJwe(m_signer.sign(packet, Clock::now()), key.der, key.id);
    if (jwe.isEmpty()) {
      if (why)
        *why = QStringLiteral("the server's public key cannot be used");
      return std::nullopt;
    }
    QJsonObject header;
    header.insert(QStringLiteral("requestTraceId"), trace);
    header.insert(QStringLiteral("fiscalId"), m_memoryId);
    QJsonObject item;
    item.insert(QStringLiteral("payload"), QString::fromLatin1(jwe));
    item.insert(QStringLiteral("header"), header);
    items.append(item);
  }
  const auto body = call("POST", QStringLiteral("invoice"), {}, QJsonDocument(items).toJson(QJsonDocument::Compact), why);
  if (!body)
    return std::nullopt;
  const QJsonValue result = QJsonDocument::fromJson(*body).object().value(QStringLiteral("result"));
  if (!result.isArray()) {
    // Not the answer's shape: as good as none, the invoices may or may not be registered.
    m_passing = true;
    if (why)
      *why = QStringLiteral("invoice answered without a result list");
    return std::nullopt;
  }
  QVector<Registered> out;
  for (const QJsonValue &v : result.toArray()) {
    const QJsonObject o = v.toObject();
    Registered r;
    r.uid = o.value(QStringLiteral("uid")).toString();
    r.referenceNumber = o.value(QStringLiteral("referenceNumber")).toString();
    const QJsonObject error = o.value(QStringLiteral("error")).toObject();
    if (!error.isEmpty()) {
      r.errorCode = error.value(QStringLiteral("code")).toString();
      r.error = r.errorCode + QLatin1Char(' ') + error.value(QStringLiteral("message")).toString();
    }
    out.append(r);
  }
  return out;
}

namespace {
QString isoTime(const QDateTime &t) { return t.toUTC().toString(Qt::ISODateWithMs); }
} // namespace

std::optional<QVector<Inquiry>> TaxApiClient::inquiry(const QString &path, const QList<QPair<QString, QString>> &query,
                                                      QString *why) {
  const auto body = call("GET", path, query, {}, why);
  if (!body)
    return std::nullopt;
  QVector<Inquiry> out;
  for (const QJsonValue &v : QJsonDocument::fromJson(*body).array()) {
    const QJsonObject o = v.toObject();
    Inquiry i;
    i.uid = o.value(QStringLiteral("uid")).toString();
    i.referenceNumber = o.value(QStringLiteral("referenceNumber")).toString();
    i.status = o.value(QStringLiteral("status")).toString();
    const QJsonObject data = o.value(QStringLiteral("data")).toObject();
    const QJsonArray errors = data.value(QStringLiteral("error")).toArray();
    i.errors = QJsonDocument(errors).toJson(QJsonDocument::Compact);
    i.warnings = QJsonDocument(data.value(QStringLiteral("warning")).toArray()).toJson(QJsonDocument::Compact);
    if (!errors.isEmpty())
      i.firstError = errors.first().toObject().value(QStringLiteral("code")).toString() + QLatin1Char(' ') +
                     errors.first().toObject().value(QStringLiteral("message")).toString();
    i.confirmation = o.value(QStringLiteral("sign")).toString();
    out.append(i);
  }
  return out;
}

std::optional<QVector<Inquiry>> TaxApiClient::inquiryByReference(const QStringList &referenceNumbers,
                                                                 const QDateTime &start, const QDateTime &end,
                                                                 QString *why) {
  QList<QPair<QString, QString>> query;
  for (const QString &r : referenceNumbers)
    query.append({QStringLiteral("referenceIds"), r});
  query.append({QStringLiteral("start"), isoTime(start)});
  query.append({QStringLiteral("end"), isoTime(end)});
  return inquiry(QStringLiteral("inquiry-by-reference-id"), query, why);
}

std::optional<QVector<Inquiry>> TaxApiClient::inquiryByUid(const QStringList &uids, const QDateTime &start,
                                                           const QDateTime &end, QString *why) {
  QList<QPair<QString, QString>> query;
  for (const QString &u : uids)
    query.append({QStringLiteral("uidList"), u});
  query.append({QStringLiteral("fiscalId"), m_memoryId});
  query.append({QStringLiteral("start"), isoTime(start)});
  query.append({QStringLiteral("end"), isoTime(end)});
  return inquiry(QStringLiteral("inquiry-by-uid"), query, why);
}

} // namespace Taxpayers

// The tax system's API (version 2) behind one interface: every request but
// the nonce's takes a fresh nonce and a one-use token signed with the
// taxpayer's key; invoices go signed and encrypted to the server's key.
// The HTTP exchange itself is a seam (TaxTransport) so the tests can point it
// at a loopback server; the program uses QtTaxTransport.
#pragma once

#include "taxpayers/core/taxcrypto.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <functional>
#include <optional>

namespace Taxpayers {

// The production address of the published guide (the Setting row TaxServer overrides it).
inline const QString kDefaultServer = QStringLiteral("https://tp.tax.gov.ir/requestsmanager/api/v2/");

// https, or plain http to a loopback address only.
bool ServerAddressAllowed(const QUrl &base);

struct HttpAnswer {
  bool answered = false; // a whole answer arrived in time (a connection closed halfway is none)
  int status = 0;
  QByteArray body;
};

class TaxTransport {
public:
  virtual ~TaxTransport() = default;
  // method "GET" or "POST"; bearer empty for none; body JSON for a POST.
  virtual HttpAnswer exchange(const QByteArray &method, const QUrl &url, const QByteArray &bearer,
                              const QByteArray &body) = 0;
};

// QNetworkAccessManager, waited on with a local event loop and a time-out.
class QtTaxTransport : public TaxTransport {
public:
  explicit QtTaxTransport(int timeoutMs = 30000) : m_timeoutMs(timeoutMs) {}
  HttpAnswer exchange(const QByteArray &method, const QUrl &url, const QByteArray &bearer,
                      const QByteArray &body) override;

private:
  int m_timeoutMs;
};

// How a request that got no answer, or a passing refusal (5xx, 429, 401), is tried
// again within one run: after a pause that starts at firstPauseMs and doubles
// each time up to maxPauseMs, at most tries times in all. The pause is a seam
// so the tests do not wait.
struct Pacing {
  int tries = 5;
  int firstPauseMs = 1000;
  int maxPauseMs = 30000;
  std::function<void(int ms)> sleep; // empty: the thread sleeps
  // The pause before the given retry (1 = the second try).
  int pauseBefore(int retry) const;
  void pause(int retry) const;
};

struct Registered {
  QString uid; // the requestTraceId
  QString referenceNumber;
  QString error;     // the server refused this one: "code message"
  QString errorCode; // its code alone (kWrongKey for a key id it no longer has)
};

struct Inquiry {
  QString uid, referenceNumber;
  QString status;   // SUCCESS, FAILED, IN_PROGRESS, NOT_FOUND
  QByteArray errors, warnings; // JSON arrays of {code, message}
  QString firstError;          // "code message" of the first error
  QString confirmation;        // the server's signed confirmation on SUCCESS
};

class TaxApiClient {
public:
  TaxApiClient(QUrl base, QString memoryId, const Signer &signer, TaxTransport &transport, Pacing pacing = {});

  // The server's error code for an invoice encrypted to a key it no longer has.
  static inline const QString kWrongKey = QStringLiteral("wrong-key");

  // None with the reason (English, for the command's log) when the server did not answer as expected.
  struct ServerKey {
    QString id;
    QByteArray der;
  };
  std::optional<ServerKey> serverKey(QString *why);
  // Up to 1000 invoices: (requestTraceId, packet JSON); each signed and encrypted here.
  // Tried once only: whether the server registered them when no answer came
  // is for the caller to find out (inquiryByUid) before it sends them again.
  // The questions (GET) are tried again as pacing says.
  std::optional<QVector<Registered>> send(const QVector<QPair<QString, QByteArray>> &invoices, const ServerKey &key,
                                          QString *why);
  std::optional<QVector<Inquiry>> inquiryByReference(const QStringList &referenceNumbers, const QDateTime &start,
                                                     const QDateTime &end, QString *why);
  std::optional<QVector<Inquiry>> inquiryByUid(const QStringList &uids, const QDateTime &start, const QDateTime &end,
                                               QString *why);

  // The last failure may pass: no answer, a 5xx / 429, or a 401 (a token spent).
  bool lastFailurePasses() const { return m_passing; }
  const Pacing &pacing() const { return m_pacing; }

private:
  std::optional<QByteArray> token(QString *why);
  std::optional<QByteArray> once(const QByteArray &method, const QString &path, const QList<QPair<QString, QString>> &query,
                                 const QByteArray &body, QString *why);
  std::optional<QByteArray> call(const QByteArray &method, const QString &path, const QList<QPair<QString, QString>> &query,
                                 const QByteArray &body, QString *why);
  std::optional<QVector<Inquiry>> inquiry(const QString &path, const QList<QPair<QString, QString>> &query, QString *why);

  QUrl m_base;
  QString m_memoryId;
  const Signer &m_signer;
  TaxTransport &m_transport;
  Pacing m_pacing;
  bool m_passing = false;
};

} // namespace Taxpayers

#include "taxpayers/core/taxsender.h"

#include "common/clock.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/settings.h"
#include "taxpayers/core/taxkeys.h"
#include "taxpayers/core/taxpacket.h"
#include "taxpayers/core/taxqueue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace Taxpayers {

namespace {

constexpr qint64 kMinute = 60000;

void answered(const QueueEntry &e, const Inquiry &i, qint64 now) {
  QString status = i.status;
  if (status == QLatin1String("NOT_FOUND"))
    status = Status::Queued; // the server has nothing of it: it goes again, with the same requestTraceId
  TLib::ExecSql(QStringLiteral("UPDATE TaxQueue SET Status = ?, Errors = ?, Warnings = ?, Confirmation = ?, "
                               "AnsweredAt = ?, ReferenceNumber = COALESCE(?, ReferenceNumber) WHERE TaxQueueId = ?"),
                {status, QString::fromUtf8(i.errors), QString::fromUtf8(i.warnings),
                 i.confirmation.isEmpty() ? QVariant() : QVariant(i.confirmation), now,
                 i.referenceNumber.isEmpty() ? QVariant() : QVariant(i.referenceNumber), e.TaxQueueId});
}

QVector<QueueEntry> withStatus(const QString &status) {
  QVector<QueueEntry> out;
  for (const QueueEntry &e : RecentEntries(3650, Clock::now().toMSecsSinceEpoch()))
    if (e.Status == status)
      out.append(e);
  return out;
}

void failLocally(qint64 taxQueueId, const QStringList &problems) {
  QJsonArray errors;
  for (const QString &p : problems)
    errors.append(QJsonObject{{QStringLiteral("code"), QStringLiteral("local")}, {QStringLiteral("message"), p}});
  TLib::ExecSql(QStringLiteral("UPDATE TaxQueue SET Status = ?, Errors = ? WHERE TaxQueueId = ?"),
                {Status::Failed, QString::fromUtf8(QJsonDocument(errors).toJson(QJsonDocument::Compact)), taxQueueId});
}

enum class Turn { Go, Wait, RefusedReference };

// A correction, cancellation or return goes only once what it refers to is
// accepted, and only while no other entry referring to that is awaiting an
// answer: one open reference at a time.
Turn turnOf(const QueueEntry &e) {
  if (e.IrTaxId.isEmpty())
    return Turn::Go;
  const QString status =
      TLib::ScalarQuery(QStringLiteral("SELECT Status FROM TaxQueue WHERE TaxId = ?"), {e.IrTaxId}).toString();
  if (status == Status::Failed)
    return Turn::RefusedReference;
  if (status != Status::Success)
    return Turn::Wait;
  const qint64 open = TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM TaxQueue WHERE IrTaxId = ? AND "
                                                       "TaxQueueId <> ? AND (Status = ? OR (Status = ? AND "
                                                       "SentAt IS NOT NULL))"),
                                        {e.IrTaxId, e.TaxQueueId, Status::InProgress, Status::Queued})
                          .toLongLong();
  return open > 0 ? Turn::Wait : Turn::Go;
}

} // namespace

bool SendRun::anyFailed() const {
  for (const QueueLine &l : lines)
    if (l.status == Status::Failed)
      return true;
  return false;
}

SendRun RunQueue(const QString &programFolder, TaxTransport &transport, bool send) {
  SendRun run;
  const QString memory = TLib::ReadSetting(SettingName::MemoryId).trimmed().toUpper();
  QString server = TLib::ReadSetting(QStringLiteral("TaxServer")).trimmed();
  if (server.isEmpty())
    server = kDefaultServer;
  const QUrl base(server);
  auto signer = LoadSigner(programFolder, QByteArray(), &run.why);
  if (!ServerAddressAllowed(base))
    run.why = QStringLiteral("the server address must be https (plain http only to this computer): %1").arg(server);
  else if (signer) {
    TaxApiClient client(base, memory, *signer, transport);
    const QDateTime now = Clock::now();
    auto window = [](const QueueEntry &e, qint64 nowMs) {
      const qint64 from = (e.SentAt ? e.SentAt : e.QueuedAt) - 10 * kMinute;
      return std::make_pair(QDateTime::fromMSecsSinceEpoch(from, QTimeZone::utc()),
                            QDateTime::fromMSecsSinceEpoch(nowMs + 10 * kMinute, QTimeZone::utc()));
    };
    run.reached = true;
    // 1. What is in progress: asked by reference number.
    for (const QueueEntry &e : withStatus(Status::InProgress)) {
      const auto [start, end] = window(e, now.toMSecsSinceEpoch());
      const auto answer = client.inquiryByReference({e.ReferenceNumber}, start, end, &run.why);
      if (!answer) {
        run.reached = false;
        break;
      }
      for (const Inquiry &i : *answer)
        answered(e, i, Clock::now().toMSecsSinceEpoch());
    }
    // 2. Sent before but no answer kept: looked up by its requestTraceId first.
    if (run.reached && send) {
      for (const QueueEntry &e : withStatus(Status::Queued)) {
        if (e.SentAt == 0)
          continue;
        const auto [start, end] = window(e, now.toMSecsSinceEpoch());
        const auto answer = client.inquiryByUid({e.RequestTraceId}, start, end, &run.why);
        if (!answer) {
          run.reached = false;
          break;
        }
        for (const Inquiry &i : *answer)
          if (i.status != QLatin1String("NOT_FOUND"))
            answered(e, i, Clock::now().toMSecsSinceEpoch());
      }
    }
    // 3. What waits: its packet built now, the attempt written before the request.
    if (run.reached && send) {
      const auto key = client.serverKey(&run.why);
      if (!key)
        run.reached = false;
      for (const QueueEntry &e : key ? withStatus(Status::Queued) : QVector<QueueEntry>()) {
        const Turn turn = turnOf(e);
        if (turn == Turn::Wait)
          continue;
        if (turn == Turn::RefusedReference) {
          failLocally(e.TaxQueueId, {QStringLiteral("فاکتوری که به آن برمی‌گردد (شماره مالیاتی %1) در سامانه رد شده است")
                                         .arg(e.IrTaxId)});
          continue;
        }
        const PacketResult packet = EntryPacket(e.FactorId, e.Ins, e.IrTaxId, e.TaxQueueId);
        if (!packet.ok()) {
          failLocally(e.TaxQueueId, packet.problems);
          continue;
        }
        TLib::ExecSql(QStringLiteral("UPDATE TaxQueue SET SentAt = ?, Attempts = Attempts + 1 WHERE TaxQueueId = ?"),
                      {Clock::now().toMSecsSinceEpoch(), e.TaxQueueId});
        const auto registered = client.send({{e.RequestTraceId, PacketJson(packet.packet)}}, *key, &run.why);
        if (!registered) {
          run.reached = false;
          break; // stays QUEUED with its attempt: the next run asks by requestTraceId first
        }
        for (const Registered &r : *registered) {
          if (!r.error.isEmpty())
            TLib::ExecSql(QStringLiteral("UPDATE TaxQueue SET Status = ?, Errors = ?, AnsweredAt = ? WHERE TaxQueueId = ?"),
                          {Status::Failed,
                           QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("code"), r.error.section(' ', 0, 0)},
                                                                                 {QStringLiteral("message"), r.error.section(' ', 1)}}})
                                                 .toJson(QJsonDocument::Compact)),
                           Clock::now().toMSecsSinceEpoch(), e.TaxQueueId});
          else
            TLib::ExecSql(QStringLiteral("UPDATE TaxQueue SET Status = ?, ReferenceNumber = ? WHERE TaxQueueId = ?"),
                          {Status::InProgress, r.referenceNumber, e.TaxQueueId});
        }
      }
    }
  }
  for (const QueueEntry &e : RecentEntries(30, Clock::now().toMSecsSinceEpoch())) {
    QueueLine line{e.TaxId, e.Status, QString()};
    if (e.Status == Status::Failed) {
      const QJsonObject first = QJsonDocument::fromJson(e.Errors.toUtf8()).array().at(0).toObject();
      line.firstError = (first.value(QStringLiteral("code")).toString() + QLatin1Char(' ') +
                         first.value(QStringLiteral("message")).toString())
                            .trimmed();
    }
    run.lines.append(line);
  }
  return run;
}

} // namespace Taxpayers

/*
 * Carries one run over the send queue and writes the outcomes back to TaxQueue. RunQueue first
 * asks about entries in progress, then looks up those whose answer was lost, then builds and sends
 * what waits; without send only the first step runs. Each step reads the entries anew, so it sees
 * what the one before it wrote. When the server cannot be reached the run stops contacting it, and
 * the stored times and statuses let a later run go on from there. The lines of recent entries are
 * collected in either case.
 */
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

// SentAt is not cleared for NOT_FOUND, so the entry still counts as one that may have been sent.
// COALESCE keeps the known reference number when the answer brings none.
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

// The errors get the {code, message} shape that RunQueue reads for its lines, so a local problem
// shows the same way as a server's. SentAt stays as it was.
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
  // A reference with no row gives an empty status and so waits.
  const QString status =
      TLib::ScalarQuery(QStringLiteral("SELECT Status FROM TaxQueue WHERE TaxId = ?"), {e.IrTaxId}).toString();
  if (status == Status::Failed)
    return Turn::RefusedReference;
  if (status != Status::Success)
    return Turn::Wait;
  // Entries never sent are not counted, else two waiting entries with the same reference would
  // hold each other back for good. With one of them IN_PROGRESS the count is 1 and the other
  // waits.
  const qint64 open = TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM TaxQueue WHERE IrTaxId = ? AND "
                                                       "TaxQueueId <> ? AND (Status = ? OR (Status = ? AND "
                                                       "SentAt IS NOT NULL))"),
                                        {e.IrTaxId, e.TaxQueueId, Status::InProgress, Status::Queued})
                          .toLongLong();
  return open > 0 ? Turn::Wait : Turn::Go;
}

} // namespace

bool SendRun::anyFailed() const {
  // Covers the entries RunQueue lists, so a failure from an earlier run within its 30 days counts
  // too.
  for (const QueueLine &l : lines)
    if (l.status == Status::Failed)
      return true;
  return false;
}

namespace {

std::pair<QDateTime, QDateTime> window(const QueueEntry &e, qint64 nowMs) {
  // Sent at 12:00 and asked at 12:30, an entry is looked for from 11:50 to 12:40. One never sent
  // starts from its queueing time.
  const qint64 from = (e.SentAt ? e.SentAt : e.QueuedAt) - 10 * kMinute;
  return {QDateTime::fromMSecsSinceEpoch(from, QTimeZone::utc()),
          QDateTime::fromMSecsSinceEpoch(nowMs + 10 * kMinute, QTimeZone::utc())};
}

QString errorList(const QString &code, const QString &message) {
  return QString::fromUtf8(
      QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}})
          .toJson(QJsonDocument::Compact));
}

// One waiting invoice to the server. False when the server could not be
// reached in the end (the run stops; the entry keeps its attempt, so the next
// run asks by requestTraceId first).
bool sendOne(TaxApiClient &client, const QueueEntry &e, const QByteArray &packet, TaxApiClient::ServerKey &key,
             QString *why) {
  // askFirst guards against registering an invoice twice after an unanswered try; keyRenewed
  // allows one renewal of the key, so a server that keeps refusing it cannot make this loop
  // forever.
  bool askFirst = false, keyRenewed = false;
  for (int attempt = 1;; ++attempt) {
    if (askFirst) {
      // The last try got no answer: the server may have registered it all the same.
      const auto [start, end] = window(e, Clock::now().toMSecsSinceEpoch());
      // e is the copy read before the first try, so the window's start does not move with the
      // SentAt written below.
      const auto found = client.inquiryByUid({e.RequestTraceId}, start, end, why);
      if (!found)
        return false;
      for (const Inquiry &i : *found)
        if (i.status != QLatin1String("NOT_FOUND")) {
          answered(e, i, Clock::now().toMSecsSinceEpoch());
          return true;
        }
    }
    // Written before the request: if the program stops before an answer is stored, the time
    // remains and the next run looks the entry up first instead of simply sending it again.
    TLib::ExecSql(QStringLiteral("UPDATE TaxQueue SET SentAt = ?, Attempts = Attempts + 1 WHERE TaxQueueId = ?"),
                  {Clock::now().toMSecsSinceEpoch(), e.TaxQueueId});
    const auto registered = client.send({{e.RequestTraceId, packet}}, key, why);
    if (!registered) {
      // With 3 tries, failures of the first and second pause and go round, and the third returns
      // false. A resend for a new key uses up a try as well.
      if (!client.lastFailurePasses() || attempt >= client.pacing().tries)
        return false;
      client.pacing().pause(attempt);
      askFirst = true;
      continue;
    }
    askFirst = false;
    bool again = false;
    for (const Registered &r : *registered) {
      if (r.errorCode == TaxApiClient::kWrongKey && !keyRenewed) {
        // The server's keys changed since they were read: read them again and send once more.
        const auto renewed = client.serverKey(why);
        if (!renewed)
          return false;
        // key is the caller's, so the entries sent after this one use the new key too.
        key = *renewed;
        keyRenewed = again = true;
      } else if (!r.error.isEmpty()) {
        // The first word of the error is dropped, the code being stored apart: "E1 bad date"
        // leaves "bad date".
        TLib::ExecSql(QStringLiteral("UPDATE TaxQueue SET Status = ?, Errors = ?, AnsweredAt = ? WHERE TaxQueueId = ?"),
                      {Status::Failed, errorList(r.errorCode, r.error.section(QLatin1Char(' '), 1)),
                       Clock::now().toMSecsSinceEpoch(), e.TaxQueueId});
      } else {
        TLib::ExecSql(QStringLiteral("UPDATE TaxQueue SET Status = ?, ReferenceNumber = ? WHERE TaxQueueId = ?"),
                      {Status::InProgress, r.referenceNumber, e.TaxQueueId});
      }
    }
    if (!again)
      return true;
  }
}

} // namespace

SendRun RunQueue(const QString &programFolder, TaxTransport &transport, bool send, const QByteArray &password,
                 const Pacing &pacing) {
  SendRun run;
  const QString memory = TLib::ReadSetting(SettingName::MemoryId).trimmed().toUpper();
  QString server = TLib::ReadSetting(QStringLiteral("TaxServer")).trimmed();
  if (server.isEmpty())
    server = kDefaultServer;
  const QUrl base(server);
  KeyResult keyResult;
  auto signer = LoadSigner(programFolder, password, &run.why, &keyResult);
  run.keyProblem = keyResult.problem;
  // Tested after LoadSigner, so this reason replaces one about the key. With either problem no
  // client is made and only the stored lines are given.
  if (!ServerAddressAllowed(base))
    run.why = QStringLiteral("the server address must be https (plain http only to this computer): %1").arg(server);
  else if (signer) {
    TaxApiClient client(base, memory, *signer, transport, pacing);
    const QDateTime now = Clock::now();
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
        // NOT_FOUND changes nothing: the entry stays QUEUED and step 3 sends it again under the
        // same requestTraceId.
        for (const Inquiry &i : *answer)
          if (i.status != QLatin1String("NOT_FOUND"))
            answered(e, i, Clock::now().toMSecsSinceEpoch());
      }
    }
    // 3. What waits: its packet built now, each attempt written before its request.
    if (run.reached && send) {
      auto key = client.serverKey(&run.why);
      if (!key)
        run.reached = false;
      for (const QueueEntry &e : key ? withStatus(Status::Queued) : QVector<QueueEntry>()) {
        // Read from the database for each entry: if a correction and a return referring to it both
        // wait, the correction becomes IN_PROGRESS once registered and the return stays for a
        // later run, after the correction is accepted.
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
        if (!sendOne(client, e, PacketJson(packet.packet), *key, &run.why)) {
          run.reached = false;
          break;
        }
      }
    }
  }
  for (const QueueEntry &e : RecentEntries(30, Clock::now().toMSecsSinceEpoch())) {
    QueueLine line{e.TaxId, e.Status, QString()};
    if (e.Status == Status::Failed) {
      // Empty or malformed errors parse to an empty object, and trimmed() then leaves an empty
      // text instead of a lone space.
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

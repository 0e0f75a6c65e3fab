/*
 * Decides which TaxQueue rows a saved, returned or cancelled sale needs, and reads them back as
 * entries. A sale and its returns form one chain, whose newest entry and newest accepted entry
 * decide whether a save adds an original, a correction or nothing. Functions named Locked open no
 * transaction and work inside the caller's, while Enqueue opens one around QueueLocked. Rows are
 * made here as QUEUED and deleted only while unsent.
 */
#include "taxpayers/core/taxqueue.h"

#include "common/clock.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/settings.h"
#include "invoices/core/invoice_line.h"
#include "taxpayers/core/taxid.h"
#include "taxpayers/core/taxpacket.h"
#include "taxpayers/core/taxserial.h"

#include <QSqlQuery>
#include <QUuid>

namespace Taxpayers {

namespace {

// entryFrom reads these by position, so a column added or moved here must be moved there too.
const QString kColumns = QStringLiteral("TaxQueueId, FactorId, TaxId, Ins, RequestTraceId, ReferenceNumber, Status, "
                                        "Errors, Warnings, QueuedAt, SentAt, AnsweredAt, IrTaxId");

// A NULL time reads as 0 and a NULL text as empty, which is how a never sent entry comes to have
// SentAt 0.
QueueEntry entryFrom(const QSqlQuery &q) {
  QueueEntry e;
  e.TaxQueueId = q.value(0).toLongLong();
  e.FactorId = q.value(1).toLongLong();
  e.TaxId = q.value(2).toString();
  e.Ins = q.value(3).toInt();
  e.RequestTraceId = q.value(4).toString();
  e.ReferenceNumber = q.value(5).toString();
  e.Status = q.value(6).toString();
  e.Errors = q.value(7).toString();
  e.Warnings = q.value(8).toString();
  e.QueuedAt = q.value(9).toLongLong();
  e.SentAt = q.value(10).toLongLong();
  e.AnsweredAt = q.value(11).toLongLong();
  e.IrTaxId = q.value(12).toString();
  return e;
}

bool taxSystemSetUp() { return IsMemoryIdValid(TLib::ReadSetting(SettingName::MemoryId).trimmed().toUpper()); }

// Awaiting the system's answer: sent, or sent and its answer lost.
bool awaitingAnswer(const QueueEntry &e) {
  // The sender writes SentAt before each request and leaves the status QUEUED until an answer
  // comes, so QUEUED with a time means the server may already have it.
  return e.Status == Status::InProgress || (e.Status == Status::Queued && e.SentAt != 0);
}

// SentAt is left NULL, the mark ForgetUnsentLocked deletes by. The trace ID is made once here, so
// a repeated send can be recognised as the same entry.
void insertEntry(qint64 factorId, const QString &taxId, int ins, const QString &irTaxId) {
  const qint64 id = TLib::NewMaxKey(QStringLiteral("TaxQueueId"), QStringLiteral("TaxQueue"));
  TLib::ExecSql(QStringLiteral("INSERT INTO TaxQueue (TaxQueueId, FactorId, TaxId, Ins, RequestTraceId, Status, "
                               "QueuedAt, Attempts, IrTaxId) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                {id, factorId, taxId, ins, QUuid::createUuid().toString(QUuid::WithoutBraces), Status::Queued,
                 Clock::now().toMSecsSinceEpoch(), irTaxId.isEmpty() ? QVariant() : QVariant(irTaxId)});
}

// A referring entry of its own, with a new tax ID taken on factorId.
bool referringEntry(qint64 factorId, int ins, const QString &irTaxId, QString *problem) {
  const auto taken = TakeNewTaxIdLocked(factorId, problem);
  if (!taken)
    return false;
  insertEntry(factorId, taken->taxId, ins, irTaxId);
  return true;
}

} // namespace

// With no chain the sale gets an original; with its own unsent entry last nothing is added, as the
// packet is built only at sending. Example: A is accepted, a save adds correction B referring to
// A; a second save before B is sent finds B last and adds nothing.
bool QueueLocked(qint64 factorId, QString *problem) {
  if (!taxSystemSetUp())
    return true;
  QSqlQuery h = TLib::PrepareAndRun(QStringLiteral("SELECT FactorTypeId, FactorPrintTypeId FROM Factor WHERE FactorId = ?"),
                                    {factorId});
  const bool officialSale =
      h.next() && h.value(0).toInt() == Invoices::Sale && h.value(1).toInt() == Invoices::Official;
  h.finish();
  if (!officialSale) {
    ForgetUnsentLocked(factorId);
    return true;
  }
  const QVector<QueueEntry> chain = ChainEntries(factorId);
  if (chain.isEmpty()) {
    const auto assigned = AssignTaxIdLocked(factorId, problem);
    if (!assigned)
      return false;
    insertEntry(factorId, assigned->taxId, Ins::Original, QString());
    return true;
  }
  // The sale's own entry not accepted yet carries what was written; an
  // accepted one (or a rejected return after it) gets a correction.
  const QueueEntry &latest = chain.last();
  if (latest.Status != Status::Success && latest.FactorId == factorId)
    return true;
  const auto accepted = AcceptedOf(factorId);
  if (!accepted)
    return true;
  return referringEntry(factorId, Ins::Correction, accepted->TaxId, problem);
}

qint64 ChainSale(qint64 factorId) {
  const QVariant of = TLib::ScalarQuery(QStringLiteral("SELECT ReturnOf FROM Factor WHERE FactorId = ?"), {factorId});
  return of.isValid() && !of.isNull() ? of.toLongLong() : factorId;
}

QVector<QueueEntry> ChainEntries(qint64 saleId) {
  QVector<QueueEntry> out;
  QSqlQuery q = TLib::PrepareAndRun(
      QStringLiteral("SELECT ") + kColumns +
          QStringLiteral(" FROM TaxQueue WHERE FactorId = ? OR FactorId IN (SELECT FactorId FROM Factor WHERE "
                         "ReturnOf = ?) ORDER BY TaxQueueId"),
      {saleId, saleId});
  while (q.next())
    out.append(entryFrom(q));
  return out;
}

std::optional<QueueEntry> AcceptedOf(qint64 saleId) {
  const QVector<QueueEntry> chain = ChainEntries(saleId);
  // Original accepted, correction accepted, return rejected: the walk skips the return and gives
  // the correction.
  for (auto it = chain.crbegin(); it != chain.crend(); ++it)
    if (it->Status == Status::Success && it->Ins != Ins::Cancellation)
      return *it;
  return std::nullopt;
}

std::optional<QString> ChangeBlockedLocked(qint64 saleId) {
  if (TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Factor WHERE FactorId = ? AND Cancelled = 1"), {saleId})
          .toLongLong() > 0)
    return QStringLiteral("این فاکتور ابطال شده است و تغییر نمی‌کند.");
  // The sale's own entry that was never sent passes both tests, since it will carry the new data.
  // A return's blocks, because its packet is worked out from the sale's lines.
  for (const QueueEntry &e : ChainEntries(saleId)) {
    if (awaitingAnswer(e))
      return QStringLiteral("این فاکتور (شماره مالیاتی %1) به سامانه مودیان فرستاده شده و پاسخ آن هنوز نرسیده "
                            "است؛ پس از رسیدن پاسخ دوباره امتحان کنید.")
          .arg(e.TaxId);
    if (e.FactorId != saleId && e.Status == Status::Queued)
      return QStringLiteral("برگشت از فروش این فاکتور هنوز به سامانه مودیان فرستاده نشده است؛ پس از پذیرش آن "
                            "دوباره امتحان کنید.");
  }
  return std::nullopt;
}

bool CancelLocked(qint64 saleId, QString *problem) {
  // Goes first, so that an unsent correction of an accepted original is dropped and the
  // cancellation refers to the original. Entries of returns are under their own FactorId and stay.
  ForgetUnsentLocked(saleId);
  const auto accepted = AcceptedOf(saleId);
  if (!accepted)
    return true;
  return referringEntry(saleId, Ins::Cancellation, accepted->TaxId, problem);
}

bool QueueReturnLocked(qint64 returnId, qint64 saleId, QString *problem) {
  if (!taxSystemSetUp())
    return true;
  const QVector<QueueEntry> chain = ChainEntries(saleId);
  // The status is not looked at: with an accepted original and a waiting correction the return
  // refers to the correction, and turnOf holds it back until that is accepted.
  for (auto it = chain.crbegin(); it != chain.crend(); ++it)
    if (it->Ins != Ins::Cancellation)
      return referringEntry(returnId, Ins::Return, it->TaxId, problem);
  return true; // the sale is not on the queue: neither is its return
}

bool Enqueue(qint64 factorId, QString *problem) {
  Transaction tx;
  QSqlQuery h = TLib::PrepareAndRun(QStringLiteral("SELECT FactorTypeId, FactorPrintTypeId FROM Factor WHERE FactorId = ?"),
                                    {factorId});
  if (!h.next()) {
    if (problem)
      *problem = QStringLiteral("فاکتوری با این شماره وجود ندارد");
    return false;
  }
  // QueueLocked returns true without queueing for such an invoice or a missing memory ID, so these
  // cases are tested here first to give the user a reason.
  if (h.value(0).toInt() != Invoices::Sale || h.value(1).toInt() != Invoices::Official) {
    if (problem)
      *problem = QStringLiteral("این فاکتور فروش رسمی نیست");
    return false;
  }
  h.finish();
  // QueueLocked does not look at Cancelled, so without this test a cancelled sale could get a new
  // entry.
  if (TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Factor WHERE FactorId = ? AND Cancelled = 1"), {factorId})
          .toLongLong() > 0) {
    if (problem)
      *problem = QStringLiteral("این فاکتور ابطال شده است");
    return false;
  }
  if (!IsMemoryIdValid(TLib::ReadSetting(SettingName::MemoryId).trimmed().toUpper())) {
    if (problem)
      *problem = QStringLiteral("شناسه یکتای حافظه مالیاتی در تنظیمات وارد نشده است");
    return false;
  }
  if (!QueueLocked(factorId, problem))
    return false;
  tx.commit();
  return true;
}

void ForgetUnsentLocked(qint64 factorId) {
  // Both conditions are needed: an entry whose answer was lost is QUEUED too, but has a SentAt and
  // must stay.
  TLib::ExecSql(QStringLiteral("DELETE FROM TaxQueue WHERE FactorId = ? AND Status = ? AND SentAt IS NULL"),
                {factorId, Status::Queued});
}

QVector<QueueEntry> RecentEntries(int days, qint64 nowMs) {
  QVector<QueueEntry> out;
  // The days are widened to qint64 before the product because 25 days in ms, 2160000000, already
  // exceed a 32-bit int.
  QSqlQuery q = TLib::PrepareAndRun(QStringLiteral("SELECT ") + kColumns +
                                        QStringLiteral(" FROM TaxQueue WHERE QueuedAt >= ? ORDER BY TaxQueueId"),
                                    {nowMs - qint64(days) * 86400000});
  while (q.next())
    out.append(entryFrom(q));
  return out;
}

std::optional<QueueEntry> EntryOf(qint64 factorId) {
  QSqlQuery q = TLib::PrepareAndRun(QStringLiteral("SELECT ") + kColumns +
                                        QStringLiteral(" FROM TaxQueue WHERE FactorId = ? ORDER BY TaxQueueId DESC"),
                                    {factorId});
  if (!q.next())
    return std::nullopt;
  return entryFrom(q);
}

} // namespace Taxpayers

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

const QString kColumns = QStringLiteral("TaxQueueId, FactorId, TaxId, Ins, RequestTraceId, ReferenceNumber, Status, "
                                        "Errors, Warnings, QueuedAt, SentAt, AnsweredAt");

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
  return e;
}

} // namespace

bool QueueLocked(qint64 factorId, QString *problem) {
  if (!IsMemoryIdValid(TLib::ReadSetting(SettingName::MemoryId).trimmed().toUpper()))
    return true; // the tax system is not set up
  QSqlQuery h = TLib::PrepareAndRun(QStringLiteral("SELECT FactorTypeId, FactorPrintTypeId FROM Factor WHERE FactorId = ?"),
                                    {factorId});
  const bool officialSale =
      h.next() && h.value(0).toInt() == Invoices::Sale && h.value(1).toInt() == Invoices::Official;
  h.finish();
  if (!officialSale) {
    ForgetUnsentLocked(factorId);
    return true;
  }
  if (TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM TaxQueue WHERE FactorId = ?"), {factorId}).toLongLong() > 0)
    return true;
  const auto assigned = AssignTaxIdLocked(factorId, problem);
  if (!assigned)
    return false;
  const qint64 id = TLib::NewMaxKey(QStringLiteral("TaxQueueId"), QStringLiteral("TaxQueue"));
  TLib::ExecSql(QStringLiteral("INSERT INTO TaxQueue (TaxQueueId, FactorId, TaxId, Ins, RequestTraceId, Status, "
                               "QueuedAt, Attempts) VALUES (?, ?, ?, 1, ?, ?, ?, 0)"),
                {id, factorId, assigned->taxId, QUuid::createUuid().toString(QUuid::WithoutBraces), Status::Queued,
                 Clock::now().toMSecsSinceEpoch()});
  return true;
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
  if (h.value(0).toInt() != Invoices::Sale || h.value(1).toInt() != Invoices::Official) {
    if (problem)
      *problem = QStringLiteral("این فاکتور فروش رسمی نیست");
    return false;
  }
  h.finish();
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
  TLib::ExecSql(QStringLiteral("DELETE FROM TaxQueue WHERE FactorId = ? AND Status = ? AND SentAt IS NULL"),
                {factorId, Status::Queued});
}

QVector<QueueEntry> RecentEntries(int days, qint64 nowMs) {
  QVector<QueueEntry> out;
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

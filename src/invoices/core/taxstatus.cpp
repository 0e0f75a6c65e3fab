/*
 * Works out where an invoice stands with the tax system from its latest TaxQueue row and, where
 * there is none, from the invoice itself. The answer comes in two forms that have to be kept in
 * step: SQL fragments for list queries, and ReadTaxStanding for a single invoice with its
 * messages. The filter and the state expression refer to the TaxQueue table that TaxQueueJoin
 * brings in, so a query needs the join to use either. ReadTaxCounts totals the open work, and
 * RequeueRejected puts a rejected invoice back on the queue.
 */
#include "invoices/core/taxstatus.h"

#include "common/bidi.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/records.h"
#include "invoices/core/invoice_line.h"
#include "taxpayers/core/taxqueue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QUuid>

namespace Invoices {

namespace {

namespace St = Taxpayers::Status;

// The statuses are the program's own constants, written into the text as
// literals; nothing the user typed is among them.
QString literal(const QString &status) { return QLatin1Char('\'') + status + QLatin1Char('\''); }

// The queue rows of the states that live on the queue, by the index on Status:
// a filter on one of them reads those rows, not every invoice's.
QString queuedWith(const QStringList &statuses) {
  QStringList quoted;
  for (const QString &s : statuses)
    quoted << literal(s);
  return QStringLiteral("Factor.FactorId IN (SELECT StateQueue.FactorId FROM TaxQueue StateQueue WHERE StateQueue.Status IN (") +
         quoted.join(QStringLiteral(", ")) + QStringLiteral("))");
}

QString statusOf(TaxState state) {
  switch (state) {
  case TaxState::Queued: return St::Queued;
  case TaxState::InProgress: return St::InProgress;
  case TaxState::Accepted:
  case TaxState::Warnings: return St::Success;
  case TaxState::Rejected: return St::Failed;
  default: return QString();
  }
}

// The latest queue row of an invoice: the join's condition and the counts'.
QString latestOf(const QString &factorId) {
  // factorId is a column expression of the outer query, not a value. The highest TaxQueueId counts
  // as the latest, and the LastQueue alias keeps the inner table apart from the outer one.
  return QStringLiteral("(SELECT MAX(LastQueue.TaxQueueId) FROM TaxQueue LastQueue WHERE LastQueue.FactorId = ") +
         factorId + QLatin1Char(')');
}

} // namespace

QString TaxStateText(TaxState state) {
  switch (state) {
  case TaxState::NotSent: return QStringLiteral("ارسال نشده");
  case TaxState::Queued: return QStringLiteral("در صف ارسال");
  case TaxState::InProgress: return QStringLiteral("ارسال شده، در انتظار پاسخ");
  case TaxState::Accepted: return QStringLiteral("پذیرفته شده");
  case TaxState::Rejected: return QStringLiteral("رد شده");
  case TaxState::Warnings: return QStringLiteral("پذیرفته با هشدار");
  case TaxState::Cancelled: return QStringLiteral("ابطال شده");
  case TaxState::None: break;
  }
  return QString();
}

QString TaxQueueJoin() {
  // Joining on one id keeps an invoice with several queue rows to a single result row. The outer
  // join keeps those never queued, with NULL columns that the state expression tests for.
  return QStringLiteral(" LEFT OUTER JOIN TaxQueue ON TaxQueue.TaxQueueId = ") + latestOf(QStringLiteral("Factor.FactorId"));
}

// Gives the TaxState number, and the first matching WHEN wins. Cancellation comes first but needs
// no queue row or a successful cancellation, so a cancellation still queued shows as 2. Warnings
// must precede plain success: with status Success, '[{"code":1}]' gives 6, while '[]' or NULL
// gives 4. The multi-argument arg() fills every %6 at once and leaves '%{%' alone, as it is no
// place marker.
QString TaxStateExpression() {
  // A warning list holds at least one {code, message} object.
  return QStringLiteral("(CASE WHEN Factor.Cancelled = 1 AND (TaxQueue.TaxQueueId IS NULL OR "
                        "(TaxQueue.Ins = 3 AND TaxQueue.Status = %6)) THEN 7 "
                        "WHEN TaxQueue.TaxQueueId IS NULL THEN "
                        "(CASE WHEN Factor.FactorTypeId = %1 AND Factor.FactorPrintTypeId = %2 THEN 1 ELSE 0 END) "
                        "WHEN TaxQueue.Status = %3 THEN 2 WHEN TaxQueue.Status = %4 THEN 3 "
                        "WHEN TaxQueue.Status = %5 THEN 5 "
                        "WHEN TaxQueue.Status = %6 AND TaxQueue.Warnings LIKE '%{%' THEN 6 "
                        "WHEN TaxQueue.Status = %6 THEN 4 ELSE 0 END)")
      .arg(QString::number(Sale), QString::number(Official), literal(St::Queued), literal(St::InProgress),
           literal(St::Failed), literal(St::Success));
}

QString TaxFilterCondition(int filter) {
  if (filter == int(TaxFilter::Attention))
    return queuedWith({St::Queued, St::InProgress, St::Failed}) + QStringLiteral(" AND ") + TaxStateExpression() +
           QStringLiteral(" IN (2, 3, 5)");
  if (filter == int(TaxState::NotSent))
    return QStringLiteral("TaxQueue.TaxQueueId IS NULL AND Factor.FactorTypeId = %1 AND Factor.FactorPrintTypeId = %2")
        .arg(Sale)
        .arg(Official);
  if (filter == int(TaxState::Cancelled))
    return QStringLiteral("Factor.Cancelled = 1 AND ") + TaxStateExpression() + QStringLiteral(" = 7");
  // Returns an empty string, meaning no condition, for a value that names no filter; callers must
  // not put AND before it unchecked.
  if (filter < int(TaxState::Queued) || filter > int(TaxState::Warnings))
    return QString();
  // The subquery only narrows the search, as it matches older rows too. An invoice with row 5
  // Failed and row 9 Success passes it for Rejected, but its state is 4, so the second test drops
  // it. That test also separates Accepted from Warnings, which share one status.
  return queuedWith({statusOf(TaxState(filter))}) + QStringLiteral(" AND ") + TaxStateExpression() +
         QStringLiteral(" = ") + QString::number(filter);
}

QString TaxCounts::text() const {
  if (!any())
    return QString();
  QStringList parts;
  if (waiting > 0)
    parts << QStringLiteral("%1 در انتظار").arg(waiting);
  if (rejected > 0)
    parts << QStringLiteral("%1 رد شده").arg(rejected);
  return QStringLiteral("سامانه مودیان: ") + parts.join(QStringLiteral("، "));
}

TaxCounts ReadTaxCounts() {
  // Only the latest row of an existing invoice counts: Failed followed by Queued adds 1 to waiting
  // and 0 to rejected. The values bind by position, the two for the sums before the three for the
  // list. With no rows the sums are NULL, which reads as 0.
  QSqlQuery q = TLib::PrepareAndRun(
      QStringLiteral("SELECT SUM(CASE WHEN Counted.Status = ? THEN 0 ELSE 1 END), "
                     "SUM(CASE WHEN Counted.Status = ? THEN 1 ELSE 0 END) "
                     "FROM TaxQueue Counted INNER JOIN Factor ON Factor.FactorId = Counted.FactorId "
                     "WHERE Counted.Status IN (?, ?, ?) AND Counted.TaxQueueId = ") +
          latestOf(QStringLiteral("Counted.FactorId")),
      {St::Failed, St::Failed, St::Queued, St::InProgress, St::Failed});
  TaxCounts counts;
  if (q.next()) {
    counts.waiting = q.value(0).toLongLong();
    counts.rejected = q.value(1).toLongLong();
  }
  return counts;
}

QStringList TaxMessageLines(const QString &json) {
  const QString trimmed = json.trimmed();
  if (trimmed.isEmpty())
    return {};
  const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8());
  // Text that is not a JSON array is shown whole as one line, so a plain error message is not
  // lost.
  if (!doc.isArray())
    return {trimmed};
  QStringList lines;
  for (const QJsonValue &v : doc.array()) {
    const QJsonObject o = v.toObject();
    // Going through QVariant accepts a code stored as a number as well as one stored as a string.
    const QString code = o.value(QStringLiteral("code")).toVariant().toString();
    const QString message = o.value(QStringLiteral("message")).toString().trimmed();
    if (code.isEmpty() && message.isEmpty())
      continue;
    // The message first: a line that begins with the Latin code would read left to right.
    const QString shownCode = QStringLiteral("کد ") + TLib::IsolateLtr(code);
    lines << (code.isEmpty() ? message : message.isEmpty() ? shownCode : message + QStringLiteral(" (") + shownCode + QLatin1Char(')'));
  }
  return lines;
}

TaxStanding ReadTaxStanding(qint64 factorId) {
  TaxStanding s;
  // A queue entry decides before the invoice's own cancelled flag is looked at. Without an entry,
  // a cancelled invoice is Cancelled, an official sale is NotSent, and anything else, a missing
  // invoice included, keeps the default state.
  if (const auto entry = Taxpayers::EntryOf(factorId)) {
    s.taxId = entry->TaxId;
    s.referenceNumber = entry->ReferenceNumber;
    s.errors = TaxMessageLines(entry->Errors);
    s.warnings = TaxMessageLines(entry->Warnings);
    if (entry->Status == St::Queued)
      s.state = TaxState::Queued;
    else if (entry->Status == St::InProgress)
      s.state = TaxState::InProgress;
    else if (entry->Status == St::Failed)
      s.state = TaxState::Rejected;
    else if (entry->Status == St::Success)
      s.state = entry->Ins == Taxpayers::Ins::Cancellation ? TaxState::Cancelled
                : s.warnings.isEmpty()                      ? TaxState::Accepted
                                                            : TaxState::Warnings;
    return s;
  }
  if (TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Factor WHERE FactorId = ? AND Cancelled = 1"), {factorId})
          .toLongLong() > 0) {
    s.state = TaxState::Cancelled;
    return s;
  }
  QSqlQuery h = TLib::PrepareAndRun(QStringLiteral("SELECT FactorTypeId, FactorPrintTypeId FROM Factor WHERE FactorId = ?"),
                                    {factorId});
  if (h.next() && h.value(0).toInt() == Sale && h.value(1).toInt() == Official)
    s.state = TaxState::NotSent;
  return s;
}

bool RequeueRejected(qint64 factorId, QString *problem) {
  // The checks and the update share one transaction; the early returns leave before anything is
  // written. problem may be null.
  Transaction tx;
  const auto entry = Taxpayers::EntryOf(factorId);
  if (!entry || entry->Status != St::Failed) {
    if (problem)
      *problem = QStringLiteral("این فاکتور رد نشده است که دوباره ارسال شود");
    return false;
  }
  if (TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Factor WHERE FactorId = ?"), {factorId}).toLongLong() == 0) {
    if (problem)
      *problem = QStringLiteral("فاکتوری با این شماره وجود ندارد");
    return false;
  }
  // Reuses the same row, so it stays the latest, and clears all traces of the last attempt under a
  // new trace id. Repeating the status in WHERE leaves the row alone if it is no longer Failed.
  TLib::ExecSql(QStringLiteral("UPDATE TaxQueue SET Status = ?, RequestTraceId = ?, ReferenceNumber = NULL, "
                               "Errors = NULL, Warnings = NULL, Confirmation = NULL, SentAt = NULL, "
                               "AnsweredAt = NULL, Attempts = 0, QueuedAt = ? WHERE TaxQueueId = ? AND Status = ?"),
                {St::Queued, QUuid::createUuid().toString(QUuid::WithoutBraces), Clock::now().toMSecsSinceEpoch(),
                 entry->TaxQueueId, St::Failed});
  tx.commit();
  return true;
}

} // namespace Invoices

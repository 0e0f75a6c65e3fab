// Where an invoice stands with the tax system, as the invoice list, the
// preview and the main window's indicator show it: worked out from the latest
// send-queue row of the invoice (an official sale without one is "not sent").
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace Invoices {

enum class TaxState {
  None = 0,         // not an official sale and never queued: nothing to show
  NotSent = 1,      // an official sale with no queue row (saved before the tax system was set up)
  Queued = 2,       // waiting to be sent, or to be sent again
  InProgress = 3,   // sent; the server is deciding
  Accepted = 4,
  Rejected = 5,
  Warnings = 6,     // accepted with warnings
  Cancelled = 7,    // a cancelled sale: its cancellation accepted, or never registered
};

// The list's filter choices beyond the single states.
enum class TaxFilter {
  Any = 0,
  // 1..7: one TaxState each
  Attention = 100, // waiting (queued or in progress) or rejected: what the main window counts
};

QString TaxStateText(TaxState state); // "" for None

// The state of every listed row, for a statement that has Factor and the
// latest queue row joined as TaxQueue (see TaxQueueJoin): an expression with
// no bound values.
QString TaxStateExpression();
// LEFT OUTER JOIN of the latest queue row of Factor's invoice, as TaxQueue.
QString TaxQueueJoin();
// The condition a filter adds (empty for Any); no bound values.
QString TaxFilterCondition(int filter);

struct TaxCounts {
  qint64 waiting = 0;  // queued or in progress
  qint64 rejected = 0;
  bool any() const { return waiting > 0 || rejected > 0; }
  // "سامانه مودیان: ۳ در انتظار، ۱ رد شده"; empty when there is nothing.
  QString text() const;
};
// The invoices still in the list whose latest queue row waits or was rejected.
TaxCounts ReadTaxCounts();

struct TaxStanding {
  TaxState state = TaxState::None;
  QString taxId;
  QString referenceNumber;
  QStringList errors;   // "message (کد code)", the server's Persian messages
  QStringList warnings;
};
TaxStanding ReadTaxStanding(qint64 factorId);

// The server's list of {code, message} as lines "message (کد code)", the code
// kept left to right; a text that
// is not such a list gives itself, trimmed, as one line (nothing when empty).
QStringList TaxMessageLines(const QString &json);

// A rejected invoice, corrected since, goes back on the queue: its latest row
// waits again under a fresh requestTraceId (the rejected request is never
// reused), its answer cleared; the tax ID stays, as the server never
// registered it. False, with the reason in Persian, when the latest row is
// not a rejected one.
bool RequeueRejected(qint64 factorId, QString *problem);

} // namespace Invoices

// The send queue of the tax system, in the database: one row per version of
// an invoice to register (its tax ID, taken with its serial when the row is
// made, and a requestTraceId that never changes for that row), with the
// server's answer as it comes: reference number, status, errors, warnings,
// confirmation and the times of sending and answer.
//
// Statuses: QUEUED (not sent, or to be sent again), IN_PROGRESS (sent, the
// server is deciding), SUCCESS, FAILED.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace Taxpayers {

namespace Status {
inline const QString Queued = QStringLiteral("QUEUED");
inline const QString InProgress = QStringLiteral("IN_PROGRESS");
inline const QString Success = QStringLiteral("SUCCESS");
inline const QString Failed = QStringLiteral("FAILED");
} // namespace Status

struct QueueEntry {
  qint64 TaxQueueId = 0;
  qint64 FactorId = 0;
  QString TaxId;
  int Ins = 1; // 1 original, 2 correction, 3 cancellation, 4 return
  QString IrTaxId; // what a correction, cancellation or return refers to
  QString RequestTraceId;
  QString ReferenceNumber;
  QString Status;
  QString Errors;   // JSON list of {code, message}
  QString Warnings; // JSON list of {code, message}
  qint64 QueuedAt = 0, SentAt = 0, AnsweredAt = 0; // Unix ms; 0 = not yet
};

namespace Ins {
enum : int { Original = 1, Correction = 2, Cancellation = 3, Return = 4 };
}

// Inside the caller's write transaction (the save's): an official sale of a
// business with a memory ID gets its tax ID and a queue row unless it has one
// already; an entry not sent yet of an invoice that is no longer an official
// sale leaves the queue (its tax ID stays taken). Nothing happens while the
// tax system is not set up. False with the reason when the invoice cannot
// have a tax ID (its date).
//
// A sale the system has accepted is never changed silently: once its chain's
// latest entry is accepted (or is a rejected return), the save makes a
// correction, an entry of its own with a new tax ID referring to the latest
// accepted one. An entry of the sale not sent yet (or rejected) is sent with
// what the save wrote, as before.
bool QueueLocked(qint64 factorId, QString *problem);

// A sale's chain: its own entries and those of its returns, oldest first.
// The sale of an invoice's chain is the invoice itself, or the sale a return is of.
qint64 ChainSale(qint64 factorId);
QVector<QueueEntry> ChainEntries(qint64 saleId);
// The latest accepted entry of the chain that can be referred to (not a cancellation).
std::optional<QueueEntry> AcceptedOf(qint64 saleId);

// Inside the save's or delete's transaction, before anything is written: why
// the sale cannot be changed now (cancelled; the system's answer to an entry
// of its chain still awaited; a return of it not sent yet), or none.
std::optional<QString> ChangeBlockedLocked(qint64 saleId);

// Inside the caller's transaction, for a sale that is cancelled (deleted
// after the system accepted it, or everything came back): its entries not
// sent yet leave the queue and, when the system accepted it, a cancellation
// with a new tax ID refers to the latest accepted entry. False with the reason
// when no tax ID can be taken.
bool CancelLocked(qint64 saleId, QString *problem);

// Inside the caller's transaction: a return (kind 4) of a sale that is on the
// queue gets its tax ID and a return entry referring to the chain's latest
// entry that is not a cancellation; it is sent once that one is accepted.
bool QueueReturnLocked(qint64 returnId, qint64 saleId, QString *problem);

// The same in a transaction of its own, for invoices saved before the tax
// system was set up (the command "enqueue" and the preview's "ارسال به سامانه").
bool Enqueue(qint64 factorId, QString *problem);

// Inside the caller's transaction: the entries of a deleted invoice that were
// never sent leave the queue; sent ones stay as the record of what the system has.
void ForgetUnsentLocked(qint64 factorId);

// The entries of the last days (QueuedAt), oldest first.
QVector<QueueEntry> RecentEntries(int days, qint64 nowMs);
std::optional<QueueEntry> EntryOf(qint64 factorId); // its latest

} // namespace Taxpayers

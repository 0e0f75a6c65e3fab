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
  int Ins = 1; // 1 original
  QString RequestTraceId;
  QString ReferenceNumber;
  QString Status;
  QString Errors;   // JSON list of {code, message}
  QString Warnings; // JSON list of {code, message}
  qint64 QueuedAt = 0, SentAt = 0, AnsweredAt = 0; // Unix ms; 0 = not yet
};

// Inside the caller's write transaction (the save's): an official sale of a
// business with a memory ID gets its tax ID and a queue row unless it has one
// already; an entry not sent yet of an invoice that is no longer an official
// sale leaves the queue (its tax ID stays taken). Nothing happens while the
// tax system is not set up. False with the reason when the invoice cannot
// have a tax ID (its date).
bool QueueLocked(qint64 factorId, QString *problem);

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

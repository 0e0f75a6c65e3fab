// Serials of a memory ID and the tax ID an invoice keeps. A serial is taken
// in the write transaction that stores the tax ID and its issue instant on the
// invoice, from a counter row per memory ID that only ever rises: two stations
// or a killed process can never give two invoices one serial, and a serial once
// taken is never given again (also when its invoice is deleted).
#pragma once

#include <QString>
#include <optional>

namespace Taxpayers {

// The serial the next taking gives for the memory ID (1 for a memory ID never used).
qint64 NextSerial(const QString &memoryId);

struct AssignedTaxId {
  QString taxId;
  qint64 serial = 0;
  qint64 indatim = 0; // Unix ms of the issue instant
};

// The invoice's tax ID, taken now when it has none (an invoice keeps the one
// it has). The caller holds the write transaction (Transaction, BEGIN
// IMMEDIATE) that also writes whatever else belongs with it. None with the
// Persian reason when the invoice cannot have one (not an official sale,
// memory ID not set, a malformed date, serials used up); nothing is written then.
std::optional<AssignedTaxId> AssignTaxIdLocked(qint64 factorId, QString *problem);

// A new tax ID for an invoice that already had one (a correction, a
// cancellation or a return is an invoice of its own for the tax system),
// issued now: it must come after what it refers to. The caller holds the write
// transaction; nothing is written when it fails.
std::optional<AssignedTaxId> TakeNewTaxIdLocked(qint64 factorId, QString *problem);

// The same in a transaction of its own.
std::optional<AssignedTaxId> AssignTaxId(qint64 factorId, QString *problem);

} // namespace Taxpayers

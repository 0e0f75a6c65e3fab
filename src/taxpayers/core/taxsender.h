// Sending the queue: what is in progress is asked about first, an entry whose
// answer was lost is looked up by its requestTraceId before anything is sent
// again, then what waits is sent. Each step is written before the next, so a
// kill at any instant resumes where it was and no invoice is registered twice.
// Within a run a request that got no answer (or a passing refusal) is tried
// again after growing pauses with the same requestTraceId, an invoice only
// after the server was asked whether it has it; an invoice refused for a key
// the server no longer has goes once more to the key it gives now.
#pragma once

#include "taxpayers/core/taxapi.h"

#include <QString>
#include <QVector>

namespace Taxpayers {

struct QueueLine {
  QString taxId;
  QString status;
  QString firstError; // FAILED only
  QString text() const { return firstError.isEmpty() ? taxId + QLatin1Char(' ') + status : taxId + QLatin1Char(' ') + status + QLatin1Char(' ') + firstError; }
};

struct SendRun {
  bool reached = false; // the server answered at all
  QString why;          // what went wrong with the server, for the log
  KeyProblem keyProblem = KeyProblem::None; // the stored key could not be used (no run then)
  QVector<QueueLine> lines; // every entry of the last 30 days, oldest first
  bool anyFailed() const;
};

// send = true: also sends what waits (the command "send"); false: only asks
// (the command "status"). The key and certificate come from the private
// folder; password opens a protected key.
SendRun RunQueue(const QString &programFolder, TaxTransport &transport, bool send,
                 const QByteArray &password = QByteArray(), const Pacing &pacing = Pacing());

} // namespace Taxpayers

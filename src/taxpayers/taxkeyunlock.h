// The password of the taxpayer's key when it is kept under one: asked for once
// per program run (through the password box seam), held in this process's
// memory only, never written anywhere. A wrong one is said so and asked
// again; a cancel gives up, and the program's own tries (the background
// sending) then stop asking until the user asks for a sending himself.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QWidget;

namespace TaxKeyUnlock {

enum class Ask {
  Never,       // only what is known already
  UnlessRefused, // the program's own tries: not again after a cancel in this run,
                 // and not over another window waiting for an answer (a later try asks)
  Always,      // the user asked for something that needs the key
};

// What opens the stored key: empty when it needs no password, the password
// when it is kept under one; none when no key is stored or none could be had.
std::optional<QByteArray> Password(QWidget *parent, const QString &programFolder, Ask ask);

// The settings page took a key under this password: it is known for the run.
void Remember(const QByteArray &password);
// Forgets the password and any cancel (the key was replaced; tests).
void Forget();

} // namespace TaxKeyUnlock

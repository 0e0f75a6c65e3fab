/*
 * Finds the password that opens the stored key, trying the remembered one before asking. Password
 * reads the stored key anew on each call, and every candidate is proved by really loading the
 * signer. The remembered password and the cancel live in one RunState, which Remember and Forget
 * replace whole.
 */
#include "taxpayers/taxkeyunlock.h"

#include "taxpayers/core/taxkeys.h"
#include "windowservices/seams.h"

#include <QApplication>

namespace TaxKeyUnlock {

namespace {

// known tells a remembered password from the empty default, and refused records a cancel.
struct RunState {
  QByteArray password;
  bool known = false;
  bool refused = false;
};

RunState &state() {
  static RunState s;
  return s;
}

bool opens(const QString &programFolder, const QByteArray &password, Taxpayers::KeyResult *result) {
  return Taxpayers::LoadSigner(programFolder, password, nullptr, result) != nullptr;
}

} // namespace

std::optional<QByteArray> Password(QWidget *parent, const QString &programFolder, Ask ask) {
  const Taxpayers::StoredKey stored = Taxpayers::ReadStoredKey(programFolder);
  if (!stored.stored)
    return std::nullopt;
  if (!stored.protectedByPassword)
    return QByteArray();
  RunState &s = state();
  Taxpayers::KeyResult result;
  // The remembered password is tried again, since the stored key may have changed meanwhile; if it
  // no longer opens the key, the code below decides whether to ask.
  if (s.known && opens(programFolder, s.password, &result))
    return s.password;
  if (ask == Ask::Never || (ask == Ask::UnlessRefused && (s.refused || QApplication::activeModalWidget())))
    return std::nullopt;
  const QString title = QStringLiteral("گذرواژه کلید سامانه مودیان");
  QString label = QStringLiteral("کلید خصوصی سامانه مودیان با گذرواژه محافظت شده است. گذرواژه آن را وارد کنید؛ "
                                 "تا بسته شدن برنامه فقط در حافظه نگه داشته می‌شود:");
  for (;;) {
    const std::optional<QString> typed = Seams::askPassword(parent, title, label);
    if (!typed) {
      s.refused = true;
      return std::nullopt;
    }
    const QByteArray password = typed->toUtf8();
    if (opens(programFolder, password, &result)) {
      // Success also clears an earlier cancel, so background tries may ask again later.
      s = {password, true, false};
      return password;
    }
    if (result.problem != Taxpayers::KeyProblem::WrongPassword && result.problem != Taxpayers::KeyProblem::NeedsPassword)
      return std::nullopt; // the key itself cannot be used: a password does not help
    label = QStringLiteral("گذرواژه نادرست است. دوباره وارد کنید یا انصراف دهید:");
  }
}

void Remember(const QByteArray &password) { state() = {password, true, false}; }

void Forget() { state() = {}; }

} // namespace TaxKeyUnlock

// The value combos of the customer windows: a key chosen from a list, and the
// yes/no choices (sex, official invoices) whose items carry "True" / "False".
#pragma once

#include "controls/checkedcontrols.h"

#include <QString>
#include <optional>

namespace PersonCombos {

inline const QString True = QStringLiteral("True");
inline const QString False = QStringLiteral("False");

// The chosen item's key; none when nothing (or an item without a key) is chosen.
inline std::optional<qint64> chosenId(const ZvCombo *box) {
  bool ok = false;
  const qint64 key = box->value().toLongLong(&ok);
  return ok ? std::optional<qint64>(key) : std::nullopt;
}

inline std::optional<bool> chosenBool(const ZvCombo *box) {
  if (box->value() == True)
    return true;
  if (box->value() == False)
    return false;
  return std::nullopt;
}

inline void selectBool(ZvCombo *box, const std::optional<bool> &value) {
  if (value)
    box->setValue(*value ? True : False);
  else
    box->setCurrentIndex(-1);
}

} // namespace PersonCombos

/*
 * Asks whether an invoice's cheques go with its payments, and only after the store has reported
 * that there are such cheques.
 */
#include "money/chequefate.h"

#include "windowservices/editorparts.h"
#include "windowservices/messagedialog.h"

namespace MoneyWindows {

Money::ChequeFate AskChequeFate(qint64 factorId) {
  bool cheques = false;
  if (!EditorParts::storeOrRecord([&] { cheques = Money::HasChequePayments(factorId); }) || !cheques)
    return Money::ChequeFate::Delete;
  // Message is true for Yes, so No is the answer that keeps the cheques, as returned to the
  // drawer.
  return TLib::Message(QStringLiteral("بخشی از پرداخت این فاکتور با چک است. چک‌ها هم حذف شوند؟\n"
                                      "(خیر: چک‌ها نگه داشته و «برگشت به صاحب چک» ثبت می‌شوند.)"),
                       ZvMsgType::Warning, ZvMsgButton::YesNo)
             ? Money::ChequeFate::Delete
             : Money::ChequeFate::Return;
}

} // namespace MoneyWindows

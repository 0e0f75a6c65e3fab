/*
 * Gives an invoice its tax ID from the seller's memory ID, an instant and the next serial, and
 * stores it on the Factor row. AssignTaxId opens a Transaction and calls AssignTaxIdLocked, which
 * hands back a stored tax ID or checks the invoice and goes on to takeLocked; TakeNewTaxIdLocked
 * goes there directly with the present instant. The TaxSerial counter and the Factor row have to
 * change in one transaction, so a caller of the Locked functions must hold it and commit both
 * together.
 */
#include "taxpayers/core/taxserial.h"

#include "common/clock.h"
#include "common/connection.h"
#include "common/records.h"
#include "invoices/core/invoice_line.h"
#include "taxpayers/core/taxid.h"
#include "taxpayers/core/taxpacket.h"

#include <QSqlQuery>

namespace Taxpayers {

namespace {

// Takes the next serial and stores the tax ID it makes with the instant on the invoice.
std::optional<AssignedTaxId> takeLocked(qint64 factorId, qint64 instant, QString *problem) {
  auto refuse = [problem](const QString &text) -> std::optional<AssignedTaxId> {
    if (problem)
      *problem = text;
    return std::nullopt;
  };
  const Seller seller = LoadSeller();
  if (!IsMemoryIdValid(seller.memoryId))
    return refuse(QStringLiteral("شناسه یکتای حافظه مالیاتی در تنظیمات درست نیست"));
  // The counter row is written first: from here the file is locked for
  // writing on every engine, so nobody reads the same last serial meanwhile.
  const qint64 serial = NextSerial(seller.memoryId);
  if (serial > kMaxSerial)
    return refuse(QStringLiteral("سریال‌های این حافظه مالیاتی به پایان رسیده است"));
  // With 7 stored, serial is 8 and the UPDATE matches while the row still says 7. A memory ID
  // without a row gets serial 1, the UPDATE matches nothing and the INSERT creates the row with 1.
  if (TLib::ExecSql(QStringLiteral("UPDATE TaxSerial SET LastSerial = ? WHERE MemoryId = ? AND LastSerial = ?"),
                    {serial, seller.memoryId, serial - 1}) == 0)
    TLib::ExecSql(QStringLiteral("INSERT INTO TaxSerial (MemoryId, LastSerial) VALUES (?, ?)"),
                  {seller.memoryId, serial});
  const QString taxId = MakeTaxId(seller.memoryId, instant, serial).value_or(QString());
  if (taxId.isEmpty())
    return refuse(QStringLiteral("تاریخ فاکتور درست نیست"));
  TLib::UpdateOne(QStringLiteral("UPDATE Factor SET TaxId = ?, TaxSerial = ?, TaxIndatim = ? WHERE FactorId = ?"),
                  {taxId, serial, instant, factorId});
  return AssignedTaxId{taxId, serial, instant};
}

} // namespace

qint64 NextSerial(const QString &memoryId) {
  const QVariant last =
      TLib::ScalarQuery(QStringLiteral("SELECT LastSerial FROM TaxSerial WHERE MemoryId = ?"), {memoryId});
  return last.isValid() && !last.isNull() ? last.toLongLong() + 1 : 1;
}

std::optional<AssignedTaxId> AssignTaxIdLocked(qint64 factorId, QString *problem) {
  auto refuse = [problem](const QString &text) -> std::optional<AssignedTaxId> {
    if (problem)
      *problem = text;
    return std::nullopt;
  };
  QSqlQuery h = TLib::PrepareAndRun(QStringLiteral("SELECT FactorTypeId, FactorPrintTypeId, FactorDate, TaxId, "
                                                   "TaxSerial, TaxIndatim FROM Factor WHERE FactorId = ?"),
                                    {factorId});
  if (!h.next())
    return refuse(QStringLiteral("فاکتوری با این شماره وجود ندارد"));
  // This comes before the sale check, so an invoice that already has a tax ID keeps it whatever
  // its type is now.
  if (!h.value(3).isNull() && !h.value(3).toString().isEmpty())
    return AssignedTaxId{h.value(3).toString(), h.value(4).toLongLong(), h.value(5).toLongLong()};
  if (h.value(0).toInt() != Invoices::Sale || h.value(1).toInt() != Invoices::Official)
    return refuse(QStringLiteral("این فاکتور فروش رسمی نیست"));
  const auto instant = IssueInstantMs(h.value(2).toString(), Clock::now());
  if (!instant)
    return refuse(QStringLiteral("تاریخ فاکتور درست نیست"));
  // The SELECT is closed before takeLocked writes to the same table; its values are already copied
  // out.
  h.finish();
  return takeLocked(factorId, *instant, problem);
}

std::optional<AssignedTaxId> TakeNewTaxIdLocked(qint64 factorId, QString *problem) {
  return takeLocked(factorId, Clock::now().toMSecsSinceEpoch(), problem);
}

std::optional<AssignedTaxId> AssignTaxId(qint64 factorId, QString *problem) {
  Transaction tx;
  auto assigned = AssignTaxIdLocked(factorId, problem);
  // A refusal leaves without a commit, so a counter raised before the refusal is not kept.
  if (assigned)
    tx.commit();
  return assigned;
}

} // namespace Taxpayers

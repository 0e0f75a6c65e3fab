/*
 * Runs a counter sale on one in-memory invoice, from scanned codes to a saved invoice with its
 * payments. A sale begins with reset, which puts a new sale invoice in m_invoice; scans and
 * quantity changes then go through enter, which hands them to Invoices::EnterLine. finish checks
 * the tender against the total, saves the invoice and resets for the next customer. Refusals come
 * back as a message in the result.
 */
#include "counter/core/quicksale.h"

#include "catalogue/core/optionlookup.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/settings.h"
#include "money/core/moneytext.h"

namespace Counter {

namespace {
const QString kWalkInName = QStringLiteral("مشتری گذری");
const QString kWalkInSetting = QStringLiteral("WalkInPersonId");
} // namespace

// Reuses the stored id only while that person still exists; otherwise it inserts a new person and
// stores the new id, so a call can write to the database.
qint64 WalkInPersonId() {
  const qint64 stored = TLib::ReadSetting(kWalkInSetting).toLongLong();
  if (stored > 0 && TLib::CheckExistValue(QStringLiteral("PersonId"), QStringLiteral("Person"), stored))
    return stored;
  // The new person and the setting that points to it belong to one transaction, so the key, the
  // insert and the update stay together.
  Transaction tx;
  const qint64 id = TLib::NewMaxKey(QStringLiteral("PersonId"), QStringLiteral("Person"));
  TLib::ExecSql(QStringLiteral("INSERT INTO Person (PersonId, PersonGroupId, PersonFullName, Active) VALUES (?, 1, ?, 1)"),
                {id, kWalkInName});
  TLib::ExecSql(QStringLiteral("UPDATE Setting SET SettingValue = ? WHERE SettingName = ?"),
                {QString::number(id), kWalkInSetting});
  tx.commit();
  return id;
}

bool QuickSaleOfficial() { return TLib::ReadSetting(QStringLiteral("QuickSaleOfficial")).trimmed() == QLatin1String("1"); }

TenderCheck CheckTender(qint64 total, const Tender &t) {
  TenderCheck r;
  if (t.cash < 0 || t.card < 0) {
    r.message = QStringLiteral("مبلغ دریافتی نمی‌تواند منفی باشد.");
    return r;
  }
  // Change is paid out of cash only, so the card may not exceed the total. This also keeps
  // cashKept from going below zero.
  if (t.card > total) {
    r.message = QStringLiteral("مبلغ کارت از جمع فاکتور بیشتر است.");
    return r;
  }
  qint64 sum = 0;
  if (__builtin_add_overflow(t.cash, t.card, &sum) || sum < total) {
    r.message = QStringLiteral("مبلغ دریافتی کمتر از جمع فاکتور است؛ %1 ریال دیگر مانده است.")
                    .arg(Money::GroupedAmount(total - t.card - t.cash));
    return r;
  }
  r.ok = true;
  // With a total of 500000, card 200000 and cash 400000, the sale keeps 300000 in cash and gives
  // 100000 back.
  r.cashKept = total - t.card;
  r.change = t.cash - r.cashKept;
  return r;
}

QuickSale::QuickSale() = default;

void QuickSale::reset(qint64 personId) {
  // An id of zero or less selects the walk-in customer.
  m_invoice = Invoices::NewInvoice(Invoices::Sale, personId > 0 ? personId : WalkInPersonId());
  Invoices::SetOfficial(m_invoice, QuickSaleOfficial(), nullptr);
  m_invoice.header.NaghdPay = true;
}

bool QuickSale::setCustomer(qint64 personId) {
  const auto person = Invoices::LoadInvoicePerson(personId);
  if (!person)
    return false;
  m_invoice.header.PersonId = person->PersonId;
  m_invoice.header.PersonFullName = person->PersonFullName;
  return true;
}

qint64 QuickSale::total() const {
  const auto totals = Invoices::ComputeTotals(m_invoice.lines);
  return totals ? totals->TotalPrice : 0;
}

ScanResult QuickSale::enter(int index, qint64 optionId, const QString &name, qint64 price, qint64 quantity) {
  Invoices::LineEntry e;
  e.kalaOptionId = optionId;
  e.kalaOptionName = name;
  e.quantity = QString::number(quantity);
  e.price = QString::number(price);
  // An index of -1 adds a line. For an existing line the details and discount are copied into the
  // entry, since a rescan or new quantity supplies neither.
  if (index >= 0) {
    e.details = m_invoice.lines.at(index).Details;
    e.discount = QString::number(m_invoice.lines.at(index).Takhfif);
  }
  const Invoices::LineResult r = Invoices::EnterLine(m_invoice, e, index);
  ScanResult out;
  out.ok = r.ok;
  out.message = r.message;
  out.index = r.index;
  return out;
}

ScanResult QuickSale::scan(const QString &code) {
  const std::optional<TLib::OptionMatch> found = TLib::FindOptionByCode(code);
  if (!found) {
    ScanResult r;
    r.message = QStringLiteral("کالایی با کد «%1» پیدا نشد.").arg(TLib::NormalizeOptionCode(code));
    return r;
  }
  for (int i = 0; i < m_invoice.lines.size(); ++i) {
    const Invoices::InvoiceLine &line = m_invoice.lines.at(i);
    // A repeated scan raises the quantity of the existing line, say from 2 to 3, and keeps that
    // line's price rather than the one just looked up.
    if (line.KalaOptionId == found->KalaOptionId)
      return enter(i, line.KalaOptionId, line.KalaOptionName, line.Price, line.Number + 1);
  }
  const QString name = (found->KalaName + QLatin1Char(' ') + found->KalaOptionName).trimmed();
  return enter(-1, found->KalaOptionId, name, found->Price, 1);
}

ScanResult QuickSale::setLastQuantity(const QString &quantity) {
  if (m_invoice.lines.isEmpty()) {
    ScanResult r;
    r.message = QStringLiteral("ابتدا کالایی را وارد کنید.");
    return r;
  }
  const int last = int(m_invoice.lines.size()) - 1;
  const Invoices::ParsedAmount q = Invoices::ParseAmount(quantity);
  if (q.status != Invoices::ParsedAmount::Ok || q.value <= 0) {
    ScanResult r;
    r.message = Invoices::Msg::QuantityNotPositive;
    return r;
  }
  const Invoices::InvoiceLine &line = m_invoice.lines.at(last);
  // The quantity replaces the old one: 5 entered on a line of 2 gives 5, not 7.
  return enter(last, line.KalaOptionId, line.KalaOptionName, line.Price, q.value);
}

bool QuickSale::removeLine(int index) {
  if (index < 0 || index >= m_invoice.lines.size())
    return false;
  Invoices::RemoveLine(m_invoice, index);
  return true;
}

FinishResult QuickSale::finish(const Tender &tender) {
  FinishResult out;
  if (m_invoice.lines.isEmpty()) {
    out.message = Invoices::Msg::NoLines;
    return out;
  }
  const TenderCheck check = CheckTender(total(), tender);
  if (!check.ok) {
    out.message = check.message;
    return out;
  }
  m_invoice.header.FactorDate = Invoices::Today();
  QVector<Invoices::PaymentOnSave> payments;
  // Parts of zero are left out, and cash is recorded as the amount kept, not the amount handed
  // over.
  if (tender.card > 0)
    payments.append({Money::Card, tender.card});
  if (check.cashKept > 0)
    payments.append({Money::Cash, check.cashKept});
  const Invoices::SaveResult saved = Invoices::SaveInvoice(m_invoice, payments);
  // A failed save returns before the reset, so the lines remain for another try.
  if (!saved.saved) {
    out.message = saved.message;
    return out;
  }
  out.saved = true;
  out.message = saved.message;
  // The id and number must be copied before reset replaces m_invoice.
  out.FactorId = m_invoice.header.FactorId;
  out.FactorNo = m_invoice.header.FactorNo;
  out.change = check.change;
  reset(0);
  return out;
}

} // namespace Counter

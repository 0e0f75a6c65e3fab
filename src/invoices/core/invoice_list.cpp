/*
 * Turns a ListFilter into one SELECT with its bound values, and sums listed amounts by kind.
 * BuildListStatement starts from the fixed column text, binds the display texts it needs, then
 * appends one AND condition for each filter in use. Placeholders are positional, so params must
 * grow in the order the question marks appear in the SQL. KindSums works separately, on amounts
 * handed to it one at a time.
 */
#include "invoices/core/invoice_list.h"

#include "common/bidi.h"
#include "common/invoicekinds.h"
#include "common/textchecks.h"
#include "invoices/core/taxstatus.h"
#include "money/core/payments.h"

#include <QRegularExpression>
#include <QStringList>

namespace Invoices {

const QString kBadFiscalYear = QStringLiteral("سال مالی باید چهار رقم باشد.");

namespace {

// The two texts are worked out by the statement: a list of every invoice then
// holds them as a few repeated texts, with no work per row in the program.
const QString kColumns = QStringLiteral(
    "SELECT Factor.FactorNo, Factor.FactorDate, Factor.PersonId, Factor.PersonFullName, "
    "Factor.FactorPrintTypeId, FactorPrintType.FactorPrintTypeName, Factor.NaghdPay, Factor.SumPrice, "
    "Factor.SumTakhfif, Factor.SumTax, Factor.TotalPrice, Factor.FactorId, Factor.Pay, Factor.FactorTypeId, "
    "CASE WHEN %4 THEN 0 ELSE 1 END AS Cancelled, "
    "CASE WHEN IFNULL(Factor.NaghdPay, 0) <> 0 THEN ? ELSE ? END AS NaghdPayStr, "
    "CASE WHEN IFNULL(Factor.Pay, 0) <> 0 THEN ? ELSE ? END AS PayStr, FactorType.FactorTypeName, "
    "%1 AS TaxState, CASE %1 %2 ELSE '' END AS TaxStateName "
    "FROM Factor LEFT OUTER JOIN FactorPrintType ON Factor.FactorPrintTypeId = FactorPrintType.FactorPrintTypeId "
    "LEFT OUTER JOIN FactorType ON Factor.FactorTypeId = FactorType.FactorTypeId%3 "
    "WHERE (Factor.FactorId IS NOT NULL)");

// The tax system's states with their texts, bound in this order.
constexpr TaxState kShownStates[] = {TaxState::NotSent,  TaxState::Queued,   TaxState::InProgress,
                                     TaxState::Accepted, TaxState::Rejected, TaxState::Warnings,
                                     TaxState::Cancelled};

// The state expression goes in twice, as the TaxState column and as the subject of the CASE that
// names it; a state outside kShownStates gets an empty name. The four-argument arg() fills all
// places in one pass, so a percent sign inside an inserted piece is not taken for a place marker.
QString columns() {
  QString whens;
  for (TaxState state : kShownStates)
    whens += QStringLiteral("WHEN %1 THEN ? ").arg(int(state));
  // Cancelled: the row counts in no sum (a cancelled sale, or a return of one).
  return kColumns.arg(TaxStateExpression(), whens.trimmed(), TaxQueueJoin(),
                      InvoiceKinds::CountsSql(QStringLiteral("Factor")));
}

// Any other value, such as 0 for no choice, adds no condition.
bool validPrintType(int type) { return type == 1 || type == 2; }

} // namespace

ListStatement BuildListStatement(const ListFilter &filter) {
  ListStatement s;
  // The year is checked before any SQL is built, so a refusal leaves sql and params empty. Only
  // 0-9 pass; a year in Persian digits is refused.
  QString year = filter.fiscalYear.trimmed();
  if (!year.isEmpty() && !QRegularExpression(QStringLiteral("^[0-9]{4}$")).match(year).hasMatch()) {
    s.error = kBadFiscalYear;
    return s;
  }
  QString sql = columns();
  // These fill the THEN and ELSE of the two payment columns, so the true text comes first in each
  // pair.
  s.params << NaghdPayText(true) << NaghdPayText(false) << PayText(true) << PayText(false);
  // The same array in the same order as in columns(), which keeps each text on its own WHEN.
  for (TaxState state : kShownStates)
    s.params << TaxStateText(state);
  // Appends a condition together with its value, so the two cannot drift apart. The WHERE already
  // holds a condition, so each one can begin with AND.
  auto add = [&](const char *condition, const QVariant &value) {
    sql += QLatin1String(" AND (") + QLatin1String(condition) + QLatin1Char(')');
    s.params << value;
  };
  if (validPrintType(filter.printTypeChoice))
    add("Factor.FactorPrintTypeId = ?", filter.printTypeChoice);
  // With 0 there is no condition and every kind is listed, sale returns (4) included.
  if (filter.factorTypeId >= 1 && filter.factorTypeId <= 3)
    add("Factor.FactorTypeId = ?", filter.factorTypeId);
  // Dates are compared as text, which follows the calendar because yyyy/mm/dd is zero-padded. Both
  // bounds are inclusive, and a row with a null date fails either one.
  if (!filter.fromDate.trimmed().isEmpty())
    add("Factor.FactorDate >= ?", filter.fromDate.trimmed());
  if (!filter.toDate.trimmed().isEmpty())
    add("Factor.FactorDate <= ?", filter.toDate.trimmed());
  // Joined by AND to the radio group's condition: official in one and unofficial in the other
  // lists nothing.
  if (validPrintType(filter.printTypeId))
    add("Factor.FactorPrintTypeId = ?", filter.printTypeId);
  if (filter.personId != 0)
    add("Factor.PersonId = ?", filter.personId);
  if (!year.isEmpty()) {
    // Every date of the year begins with "yyyy/"; '0' is the character after
    // '/', so "yyyy0" bounds them from above (also for 9999).
    add("Factor.FactorDate >= ?", year + QLatin1Char('/'));
    add("Factor.FactorDate < ?", year + QLatin1Char('0'));
  }
  // Goes in as SQL text with nothing added to params, so it must hold no placeholder of its own.
  if (const QString tax = TaxFilterCondition(filter.taxFilter); !tax.isEmpty())
    sql += QLatin1String(" AND (") + tax + QLatin1Char(')');
  // A null Pay counts as unpaid and a null Cancelled as not cancelled. Together with the pro-forma
  // tab (3) this lists nothing.
  if (filter.unpaidOnly)
    sql += QLatin1String(" AND (Factor.FactorTypeId IN (1, 2)) AND (IFNULL(Factor.Pay, 0) = 0) AND (IFNULL(Factor.Cancelled, 0) = 0)");
  sql += QLatin1String(" ORDER BY Factor.FactorId DESC");
  s.sql = sql;
  return s;
}

// A kind outside 1 to 4 is left out of all sums.
void KindSums::add(int factorTypeId, qint64 amount) {
  switch (factorTypeId) {
  case 1: sale += amount; break;
  case 2: purchase += amount; break;
  case 3: proForma += amount; break;
  case 4: saleReturn += amount; break;
  default: break;
  }
}

// The minus is taken off before grouping and put back inside the left-to-right isolate, so it
// stays with its digits in the Persian text. Sales of 1000, returns of 200 and purchases of 300
// show 500 as sales less purchases; pro-formas stay out of that figure.
QString KindSums::text() const {
  const auto money = [](qint64 value) {
    const QString digits = TLib::GroupThousands(QString::number(value < 0 ? -value : value), QStringLiteral(","));
    return TLib::IsolateLtr(value < 0 ? QStringLiteral("-") + digits : digits);
  };
  const QString gap = QStringLiteral("    ");
  const QString returns = saleReturn != 0 ? QStringLiteral("برگشت از فروش: ") + money(saleReturn) + gap : QString();
  return QStringLiteral("فروش: ") + money(sale) + gap + returns + QStringLiteral("خرید: ") + money(purchase) + gap +
         QStringLiteral("فروش منهای خرید: ") + money(sale - saleReturn - purchase) + gap +
         QStringLiteral("پیش‌فاکتور: ") + money(proForma);
}

QString NaghdPayText(bool naghdPay) { return naghdPay ? QStringLiteral("نقدی") : QStringLiteral("غیر نقدی"); }
QString PayText(bool pay) { return pay ? QStringLiteral("پرداخت شده") : QStringLiteral("پرداخت نشده"); }

} // namespace Invoices

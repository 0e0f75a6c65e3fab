/*
 * Seeds a small shop through direct SQL, stores invoices through the program's own EnterLine and
 * SaveInvoice, and then checks that the database still adds up. A test seeds first, takes
 * stockSnapshot() as its baseline, stores or changes invoices, and hands that baseline to
 * consistencyProblems(). The checks recompute header sums, payment states and stock from the
 * stored rows and return one text for each disagreement. The functions share no C++ state;
 * everything passes through the open database.
 */
#include "invoice_fixture.h"

#include "common/records.h"
#include "invoices/core/invoice_store.h"

#include <QMap>
#include <QSqlQuery>

namespace InvoiceFixture {

qint64 storeInvoice(int kind, qint64 personId, qint64 option, const QString &quantity, const QString &price) {
  // The line carries the price and quantity texts passed in, not the option's seeded price, and
  // the same name whichever option is used. A test can therefore sell Pen at a price other than
  // 33333.
  Invoices::Invoice invoice = Invoices::NewInvoice(kind, personId);
  Invoices::LineEntry e;
  e.kalaOptionId = option;
  e.kalaOptionName = QStringLiteral("كالا");
  e.quantity = quantity;
  e.price = price;
  // The || keeps a refused line from ever being saved. qFatal ends the whole test program, so
  // callers need not check the returned id.
  if (!Invoices::EnterLine(invoice, e).ok || !Invoices::SaveInvoice(invoice).saved)
    qFatal("invoice refused");
  return invoice.header.FactorId;
}

// Rows go in parent first: groups, then Kala, then the options that point at them. The ids are
// written out because the enums in the header name the same numbers; change both together. The
// names use the Arabic letters ك and ي, so a plain comparison with text typed with ک and ی does
// not match.
void fillShop() {
  TLib::ExecSql("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (1, 'لوازم التحرير'), (2, 'خدمات')");
  TLib::ExecSql("INSERT INTO Kala (KalaId, KalaGroupId, KalaName) VALUES (1, 1, 'خودكار'), (2, 1, 'كتاب'), "
                "(3, 1, 'چراغ مطالعه'), (4, 2, 'تعمير'), (5, 2, 'ارسال'), (6, 1, 'كابل')");
  // KalaOrKhadamat is 1 for goods and 0 for services. Number is NULL for both services and for
  // option 3, which gives tests a good without a stock figure beside goods that have one.
  TLib::ExecSql("INSERT INTO KalaOption (KalaOptionId, KalaOptionName, KalaId, KalaOptionCode, Price, Number, "
                "KalaOrKhadamat, VahedId, Active) VALUES "
                "(1, 'آبي', 1, 'P-1', 33333, 10, 1, 1627, 1), "
                "(2, 'جلد سخت', 2, 'B-2', 250000, 5, 1, 1627, 1), "
                "(3, 'سفيد', 3, 'L-3', 1200000, NULL, 1, 1627, 1), "
                "(4, 'در محل', 4, 'S-4', 500000, NULL, 0, 1627, 1), "
                "(5, 'پيك', 5, 'S-5', 90000, NULL, 0, 1627, 1), "
                "(6, 'يك متري', 6, 'C-6-LONGCODE-X', 12500, 1000, 1, 1627, 1)");
  TLib::ExecSql("INSERT INTO Person (PersonId, PersonGroupId, PersonFullName, Address, CodePosti, Mobile, "
                "NationalCode, CodeEghtesadi, SabtNo, Active, RasmiOrNot) VALUES "
                "(1, 1, 'علي رضايي', 'تهران، خيابان آزادي', '1234567890', '09121234567', '0012345679', "
                "'411111111111', '', 1, 1), "
                "(2, 1, 'مريم كريمي', 'اصفهان', '', '09131234567', '', '', '', 1, 0), "
                "(3, 2, 'شركت نمونه', 'شيراز', '', '', '10100123456', '14001234567890', '12345', 1, NULL), "
                "(4, 2, 'فروشگاه بي شناسه', 'تبريز', '', '', '', '', '', 1, NULL)");
}

void fillManyOptions(int count) {
  // OR IGNORE leaves the group and the Kala row alone when they are already there. Id 9 and the
  // option ids from 100 keep clear of the rows of fillShop().
  TLib::ExecSql("INSERT OR IGNORE INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (9, 'انبار')");
  TLib::ExecSql("INSERT OR IGNORE INTO Kala (KalaId, KalaGroupId, KalaName) VALUES (9, 9, 'قطعه')");
  for (int i = 0; i < count; ++i) {
    const qint64 id = 100 + i;
    // Every third option is a service with NULL stock: i = 2, 5, 8 give ids 102, 105, 108.
    const bool service = i % 3 == 2;
    // Price and stock are computed from i, so each run seeds the same figures. For i = 1 the price
    // is 1000 + 37 = 1037, and the stock is 500 + 7919 % 1000 = 1419.
    TLib::ExecSql("INSERT INTO KalaOption (KalaOptionId, KalaOptionName, KalaId, KalaOptionCode, Price, Number, "
                  "KalaOrKhadamat, VahedId, Active) VALUES (?, ?, 9, ?, ?, ?, ?, 1627, 1)",
                  {id, QStringLiteral("مدل %1").arg(i), QStringLiteral("Q-%1").arg(i), qint64(1000 + 37 * i),
                   service ? QVariant() : QVariant(qint64(500 + (i * 7919) % 1000)), service ? 0 : 1});
  }
}

QHash<qint64, qint64> stockSnapshot() {
  QHash<qint64, qint64> result;
  QSqlQuery q = TLib::PrepareAndRun("SELECT KalaOptionId, IFNULL(Number, 0) FROM KalaOption");
  while (q.next())
    result.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
  return result;
}

qint64 stockOf(qint64 kalaOptionId) {
  const QVariant v = TLib::ScalarQuery("SELECT Number FROM KalaOption WHERE KalaOptionId = ?", {kalaOptionId});
  return v.isNull() ? -999999 : v.toLongLong();
}

// startStock has to be taken after seeding and before the first invoice that counts. An option
// missing from it is taken to have started at 0, so one seeded later with stock is reported.
QStringList consistencyProblems(const QHash<qint64, qint64> &startStock) {
  QStringList problems;
  // The LEFT JOIN keeps headers that have no lines; their sums become 0 through IFNULL, and COUNT
  // of the line id gives 0 where COUNT(*) would give 1. The header's SumPrice is compared with the
  // lines after discount and before tax: a line of 100000 with discount 10000 and tax 9000 totals
  // 99000 and adds 90000.
  QSqlQuery h = TLib::PrepareAndRun(
      "SELECT f.FactorId, f.SumPrice, f.SumTakhfif, f.SumTax, f.TotalPrice, f.RowNumber, "
      "IFNULL(SUM(d.TotalPrice - d.Tax), 0), IFNULL(SUM(d.Takhfif), 0), IFNULL(SUM(d.Tax), 0), "
      "IFNULL(SUM(d.TotalPrice), 0), COUNT(d.FactorDetailsId) "
      "FROM Factor f LEFT JOIN FactorDetails d ON d.FactorId = f.FactorId GROUP BY f.FactorId");
  while (h.next()) {
    // Columns 1 to 5 are the header's figures and 6 to 10 the line sums in the same order, so both
    // halves of the SELECT must be changed together. The column number in the message counts from
    // 0: 0 is SumPrice, 4 is RowNumber.
    for (int i = 0; i < 5; ++i)
      if (h.value(1 + i).toLongLong() != h.value(6 + i).toLongLong()) {
        problems << QStringLiteral("invoice %1: header column %2 is %3, lines give %4")
                        .arg(h.value(0).toLongLong())
                        .arg(i)
                        .arg(h.value(1 + i).toLongLong())
                        .arg(h.value(6 + i).toLongLong());
      }
  }
  QSqlQuery bad = TLib::PrepareAndRun(
      "SELECT FactorDetailsId FROM FactorDetails WHERE SumPrice <> Price * Number "
      "OR TotalPrice <> SumPrice - Takhfif + Tax OR FactorId NOT IN (SELECT FactorId FROM Factor)");
  while (bad.next())
    problems << QStringLiteral("line %1 is inconsistent or orphaned").arg(bad.value(0).toLongLong());

  // Payments: never above the total. A sale is paid exactly when its total
  // less its returns, less its payments, plus what was paid back on the
  // returns is not above 0, PayDate then its last payment's or return's date
  // (its own when neither). A return is "paid" while its sale is not paid
  // beyond that, PayDate its last refund's date or its own. Never on a
  // pro-forma. A cheque payment has its cheque of the same amount.
  struct Dues {
    // For a return, paid is the money given back to the customer. returned and refunded are filled
    // only on the sale, from the returns that point at it.
    qint64 total = 0, paid = 0, returned = 0, refunded = 0;
    int kind = 0, payments = 0;
    bool pay = false;
    qint64 returnOf = 0;
    QString payDate, date, lastPayment, lastReturn;
  };
  QMap<qint64, Dues> invoices;
  {
    QSqlQuery f = TLib::PrepareAndRun("SELECT FactorId, IFNULL(TotalPrice, 0), IFNULL(Pay, 0), PayDate, FactorTypeId, "
                                      "FactorDate, IFNULL(ReturnOf, 0) FROM Factor");
    while (f.next()) {
      Dues &m = invoices[f.value(0).toLongLong()];
      m.total = f.value(1).toLongLong();
      m.pay = f.value(2).toLongLong() != 0;
      m.payDate = f.value(3).toString();
      m.kind = f.value(4).toInt();
      m.date = f.value(5).toString();
      m.returnOf = f.value(6).toLongLong();
    }
    QSqlQuery p = TLib::PrepareAndRun("SELECT FactorId, Amount, PayDate FROM FactorPayment");
    while (p.next()) {
      // A payment whose invoice does not exist creates an entry with total 0 here, so its amount
      // is reported below as paid above the total.
      Dues &m = invoices[p.value(0).toLongLong()];
      m.paid += p.value(1).toLongLong();
      ++m.payments;
      // Dates are compared as text, which finds the latest only while they are stored year first
      // with fixed width. A null string sorts before any date.
      m.lastPayment = qMax(m.lastPayment, p.value(2).toString());
    }
  }
  // This needs its own pass after all payments are read, since a return's paid amount must be
  // complete before it is added to its sale. The contains() test keeps operator[] from inserting
  // an entry for a sale that is not there.
  for (auto it = invoices.cbegin(); it != invoices.cend(); ++it)
    if (it->kind == 4 && invoices.contains(it->returnOf)) {
      Dues &sale = invoices[it->returnOf];
      sale.returned += it->total;
      sale.refunded += it->paid;
      sale.lastReturn = qMax(sale.lastReturn, it->date);
    }
  for (auto it = invoices.cbegin(); it != invoices.cend(); ++it) {
    const qint64 id = it.key();
    const Dues &m = *it;
    const bool proForma = m.kind == 3;
    if (m.paid > m.total)
      problems << QStringLiteral("invoice %1: paid %2 above its total %3").arg(id).arg(m.paid).arg(m.total);
    if (proForma && (m.pay || m.payments > 0))
      problems << QStringLiteral("pro-forma %1 has payments or is marked paid").arg(id);
    if (proForma)
      continue;
    bool pay = false;
    QString lastDate;
    if (m.kind == 4) {
      const Dues sale = invoices.value(m.returnOf);
      // With a sale of 100 paid in full and a return of 30, 100 - 30 - 100 + 0 = -30, so the
      // return is still unpaid. Once 30 is refunded the result is 0 and it counts as paid.
      pay = sale.total - sale.returned - sale.paid + sale.refunded >= 0;
      lastDate = m.payments > 0 ? m.lastPayment : m.date;
    } else {
      // A sale of 100 with 30 returned is settled by payments of 70: 100 - 30 - 70 + 0 = 0.
      const qint64 left = m.total - m.returned - m.paid + m.refunded;
      pay = left <= 0;
      lastDate = qMax(m.lastPayment, m.lastReturn);
      if (lastDate.isEmpty())
        lastDate = m.date;
    }
    if (m.pay != pay)
      problems << QStringLiteral("invoice %1: Pay %2 but paid %3 of %4").arg(id).arg(m.pay).arg(m.paid).arg(m.total);
    // PayDate is compared only on invoices marked paid; on an unpaid one its value is not looked
    // at.
    if (m.pay && m.payDate != lastDate)
      problems << QStringLiteral("invoice %1: PayDate %2, last payment %3").arg(id).arg(m.payDate, lastDate);
  }
  // The first condition catches both directions: PayKind 4 without a cheque, and a cheque on
  // another kind. The LEFT JOIN also finds a ChequeId that leads to no row.
  QSqlQuery cheques = TLib::PrepareAndRun(
      "SELECT p.FactorPaymentId FROM FactorPayment p LEFT JOIN Cheque c ON c.ChequeId = p.ChequeId "
      "WHERE (p.PayKind = 4) <> (p.ChequeId IS NOT NULL) OR (p.ChequeId IS NOT NULL AND "
      "(c.ChequeId IS NULL OR c.Amount <> p.Amount))");
  while (cheques.next())
    problems << QStringLiteral("payment %1: cheque missing or of another amount").arg(cheques.value(0).toLongLong());

  QHash<qint64, qint64> expected = startStock;
  // Only goods move stock: kind 1 takes out, kinds 2 and 4 put back, others count 0. Cancelled
  // invoices are left out, and so are returns of a cancelled sale. Pen at 10 with 3 sold and 1
  // returned must stand at 10 - 3 + 1 = 8.
  QSqlQuery moves = TLib::PrepareAndRun(
      "SELECT d.KalaOptionId, SUM(CASE f.FactorTypeId WHEN 1 THEN -d.Number WHEN 2 THEN d.Number "
      "WHEN 4 THEN d.Number ELSE 0 END) "
      "FROM FactorDetails d JOIN Factor f ON f.FactorId = d.FactorId "
      "JOIN KalaOption o ON o.KalaOptionId = d.KalaOptionId WHERE o.KalaOrKhadamat = 1 "
      "AND IFNULL(f.Cancelled, 0) = 0 AND (f.ReturnOf IS NULL OR f.ReturnOf NOT IN "
      "(SELECT FactorId FROM Factor WHERE Cancelled = 1)) GROUP BY d.KalaOptionId");
  while (moves.next())
    expected[moves.value(0).toLongLong()] += moves.value(1).toLongLong();
  const QHash<qint64, qint64> now = stockSnapshot();
  // The loop goes over the options that exist now, so one deleted since the start is not compared.
  for (auto it = now.cbegin(); it != now.cend(); ++it)
    if (expected.value(it.key()) != it.value())
      problems << QStringLiteral("option %1: stock %2, expected %3").arg(it.key()).arg(it.value()).arg(expected.value(it.key()));
  return problems;
}

} // namespace InvoiceFixture

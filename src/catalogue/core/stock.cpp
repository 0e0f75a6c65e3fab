/*
 * Reads the stock figures of goods options and lays them out as report tables. LowStock and
 * ReadStockCard query the database; LowStockTable and StockCardTable only format what those
 * return, so rows can be used without a report. The stock card has no stored history of balances:
 * it takes the present stock, works back through the invoice lines to a starting figure, then runs
 * forward again.
 */
#include "catalogue/core/stock.h"

#include "common/fastquery.h"
#include "common/invoicekinds.h"
#include "common/textchecks.h"

namespace Catalogue {

namespace {
// The sign is taken off before grouping and put back after, so the separators are placed among
// digits only.
QString grouped(qint64 v) {
  const QString digits = TLib::GroupThousands(QString::number(v < 0 ? -v : v), QStringLiteral(","));
  return v < 0 ? QStringLiteral("-") + digits : digits;
}
// kala and option are column numbers in q. Trimming removes the joining space when either name is
// missing.
QString optionName(const TLib::FastQuery &q, int kala, int option) {
  const QString a = q.isNull(kala) ? QString() : q.text(kala);
  const QString b = q.isNull(option) ? QString() : q.text(option);
  return (a + QLatin1Char(' ') + b).trimmed();
}
} // namespace

QVector<LowStockRow> LowStock() {
  // Both subqueries below share this tail, so the price and the supplier come from the same latest
  // purchase (type 2). The invoice key decides between purchases of one date.
  const QString lastPurchase = QStringLiteral(
      "FROM FactorDetails d JOIN Factor f ON f.FactorId = d.FactorId WHERE d.KalaOptionId = o.KalaOptionId "
      "AND f.FactorTypeId = 2 ORDER BY f.FactorDate DESC, f.FactorId DESC LIMIT 1");
  // Lists goods at or below their minimum, and goods with negative stock even when no minimum is
  // set. The sort puts the largest shortfall first: stock 3 with minimum 5 ranks as -2, after
  // stock -4 without a minimum, which ranks as -4.
  TLib::FastQuery q(QStringLiteral("SELECT o.KalaOptionId, k.KalaName, o.KalaOptionName, o.KalaOptionCode, "
                                   "COALESCE(o.Number, 0), o.MinNumber, (SELECT d.Price ") +
                    lastPurchase + QStringLiteral("), (SELECT f.PersonFullName ") + lastPurchase +
                    QStringLiteral(") FROM KalaOption o LEFT JOIN Kala k ON k.KalaId = o.KalaId "
                                   "WHERE o.KalaOrKhadamat = 1 AND ((o.MinNumber IS NOT NULL AND "
                                   "COALESCE(o.Number, 0) <= o.MinNumber) OR o.Number < 0) "
                                   "ORDER BY COALESCE(o.Number, 0) - COALESCE(o.MinNumber, 0), o.KalaOptionId"));
  QVector<LowStockRow> out;
  while (q.next()) {
    LowStockRow r;
    r.KalaOptionId = q.intValue(0);
    r.name = optionName(q, 1, 2);
    r.KalaOptionCode = q.isNull(3) ? QString() : q.text(3);
    r.stock = q.intValue(4);
    if (!q.isNull(5))
      r.MinNumber = q.intValue(5);
    if (!q.isNull(6))
      r.lastPrice = q.intValue(6);
    r.lastSupplier = q.isNull(7) ? QString() : q.text(7);
    out.append(r);
  }
  return out;
}

Report::TableReport LowStockTable(const QVector<LowStockRow> &rows) {
  Report::TableReport t;
  t.title = QStringLiteral("کالاهای رو به اتمام");
  t.headers = QStringList{QStringLiteral("کالا"), QStringLiteral("کد"), QStringLiteral("موجودی"),
                          QStringLiteral("حداقل"), QStringLiteral("آخرین قیمت خرید"), QStringLiteral("آخرین فروشنده")};
  // Column numbers count from 0 in the order of the headers; the same holds in StockCardTable.
  t.numberColumns = {1, 2, 3, 4};
  for (const LowStockRow &r : rows)
    t.rows.append({r.name, r.KalaOptionCode, grouped(r.stock), r.MinNumber ? grouped(*r.MinNumber) : QString(),
                   r.lastPrice ? grouped(*r.lastPrice) : QString(), r.lastSupplier});
  return t;
}

std::optional<StockCard> ReadStockCard(qint64 kalaOptionId) {
  StockCard card;
  qint64 now = 0;
  {
    TLib::FastQuery o(QStringLiteral("SELECT k.KalaName, o.KalaOptionName, COALESCE(o.Number, 0), o.KalaOrKhadamat "
                                     "FROM KalaOption o LEFT JOIN Kala k ON k.KalaId = o.KalaId WHERE o.KalaOptionId = ?"),
                      {kalaOptionId});
    // Stock cards exist for goods only: an unknown option and one whose flag is not 1 both give
    // none.
    if (!o.next() || o.intValue(3) != 1)
      return std::nullopt;
    card.KalaOptionId = kalaOptionId;
    card.name = optionName(o, 0, 1);
    now = o.intValue(2);
  }
  // Only sales (1), purchases (2) and sale returns (4) are read, narrowed further by CountsSql.
  // The order matters, since the balances below are added up row by row.
  TLib::FastQuery q(
      QStringLiteral(
          "SELECT f.FactorDate, f.FactorTypeId, f.FactorNo, f.PersonFullName, f.FactorId, d.Number "
          "FROM FactorDetails d JOIN Factor f ON f.FactorId = d.FactorId "
          "WHERE d.KalaOptionId = ? AND f.FactorTypeId IN (1, 2, 4) AND ") +
          InvoiceKinds::CountsSql(QStringLiteral("f")) +
          QStringLiteral(" ORDER BY f.FactorDate, f.FactorId, d.Row"),
      {kalaOptionId});
  qint64 moved = 0;
  while (q.next()) {
    StockCardRow r;
    r.date = q.text(0);
    // Only a sale takes stock out; a purchase and a sale return bring it in.
    const bool sale = q.intValue(1) == 1;
    const QString kind = sale                 ? QStringLiteral("فروش ش ")
                         : q.intValue(1) == 2 ? QStringLiteral("خرید ش ")
                                              : QStringLiteral("برگشت از فروش ش ");
    r.text = kind + QString::number(q.intValue(2)) +
             (q.isNull(3) || q.text(3).isEmpty() ? QString() : QStringLiteral(" — ") + q.text(3));
    r.FactorId = q.intValue(4);
    (sale ? r.out : r.in) = q.intValue(5);
    moved += r.in - r.out;
    card.rows.append(r);
  }
  // Example: with 7 in stock now, 10 bought and then 4 sold, moved is 6 and the start is 1. The
  // rows then show 11 and 7, and the last balance always equals the present stock. Stock that no
  // listed invoice explains ends up in the start figure.
  card.start = now - moved;
  qint64 stock = card.start;
  for (StockCardRow &r : card.rows) {
    stock += r.in - r.out;
    r.stock = stock;
  }
  return card;
}

Report::TableReport StockCardTable(const StockCard &card) {
  Report::TableReport t;
  t.title = QStringLiteral("کارت کالا: ") + card.name;
  t.notes << QStringLiteral("موجودی پیش از نخستین فاکتور: ") + grouped(card.start);
  t.headers = QStringList{QStringLiteral("تاریخ"), QStringLiteral("شرح"), QStringLiteral("وارده"),
                          QStringLiteral("صادره"), QStringLiteral("موجودی")};
  t.numberColumns = {0, 2, 3, 4};
  // A zero in or out is left blank so that each row shows its one movement; the balance is printed
  // even when it is 0.
  for (const StockCardRow &r : card.rows)
    t.rows.append({r.date, r.text, r.in ? grouped(r.in) : QString(), r.out ? grouped(r.out) : QString(), grouped(r.stock)});
  return t;
}

} // namespace Catalogue

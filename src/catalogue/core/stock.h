// Stock of goods options: the options running out (at or below their minimum,
// or below zero) and the stock card of one option, every sale and purchase
// line that moved it with the running stock.
#pragma once

#include "report/core/tablereport.h"

#include <QString>
#include <QVector>
#include <optional>

namespace Catalogue {

struct LowStockRow {
  qint64 KalaOptionId = 0;
  QString name; // goods and option names
  QString KalaOptionCode;
  qint64 stock = 0;                  // NULL as 0
  std::optional<qint64> MinNumber;   // none: listed for a stock below zero
  std::optional<qint64> lastPrice;   // of the last purchase, when there was one
  QString lastSupplier;
};
// The goods at or below their minimum and those below zero, the emptiest first.
QVector<LowStockRow> LowStock();
Report::TableReport LowStockTable(const QVector<LowStockRow> &rows);

struct StockCardRow {
  QString date;
  QString text; // "فروش ش 12 — name"
  qint64 FactorId = 0;
  qint64 in = 0;
  qint64 out = 0;
  qint64 stock = 0; // after this line
};
struct StockCard {
  qint64 KalaOptionId = 0;
  QString name;
  qint64 start = 0; // before the first stored line: today's stock less every move
  QVector<StockCardRow> rows;
};
// None for an unknown option or a service.
std::optional<StockCard> ReadStockCard(qint64 kalaOptionId);
Report::TableReport StockCardTable(const StockCard &card);

} // namespace Catalogue

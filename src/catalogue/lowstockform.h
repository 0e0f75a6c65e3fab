// The goods running out (docked): at or below their minimum stock, or below
// zero, with the last purchase price and supplier; printable, as PDF and
// exportable; a row's stock card opens from it.
#pragma once

#include "catalogue/core/stock.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class ZvGrid;

class TLowStockForm : public QWidget {
  Q_OBJECT
public:
  explicit TLowStockForm(QWidget *parent = nullptr);

  ZvGrid *grid() const { return m_grid; }

public slots:
  void load();
  void stockCard(); // aStockCard

private:
  QVector<Catalogue::LowStockRow> m_rows;
  QLabel *m_info = nullptr;
  ZvGrid *m_grid = nullptr;
};

// The stock card of StockCardOptionId (modal): every sale and purchase line
// with the running stock; printable and as PDF.
class TStockCardForm : public QDialog {
  Q_OBJECT
public:
  explicit TStockCardForm(QWidget *parent = nullptr);
  ZvGrid *grid() const { return m_grid; }

private:
  std::optional<Catalogue::StockCard> m_card;
  ZvGrid *m_grid = nullptr;
};

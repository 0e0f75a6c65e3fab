// The debtors (docked): customers who owe for sales, oldest unpaid invoice
// first with the days outstanding, filtered by customer group, city and the
// least amount owed; printable, as PDF and exportable; the customer's file
// opens from a row.
#pragma once

#include "money/core/balances.h"

#include <QWidget>

class QLabel;
class ZvCombo;
class ZvEdit;
class ZvGrid;

class TDebtorsForm : public QWidget {
  Q_OBJECT
public:
  explicit TDebtorsForm(QWidget *parent = nullptr);

  ZvGrid *grid() const { return m_grid; }
  Report::TableReport table() const;

public slots:
  void load();
  void showDoc(); // aShowDoc

private:
  QVector<Money::Debtor> m_rows;
  QLabel *m_info = nullptr;
  ZvCombo *m_group = nullptr;
  ZvCombo *m_city = nullptr;
  ZvEdit *m_minimum = nullptr;
  ZvGrid *m_grid = nullptr;
};

// The return window ("برگشت از فروش"): the lines of a sale with what was sold,
// what came back before and how much comes back now, per line never more than
// is left. Its save makes the return (or, when everything comes back, the
// cancellation) through the store; the window says which.
#pragma once

#include "invoices/core/invoice_store.h"

#include <QDialog>

class QAction;
class QLabel;
class QSpinBox;
class QTableWidget;

class TSaleReturnForm : public QDialog {
  Q_OBJECT
public:
  explicit TSaleReturnForm(qint64 saleId, QWidget *parent = nullptr);

  QTableWidget *table() const { return m_table; }
  QSpinBox *quantityAt(int row) const;
  // What the save did; Refused until it succeeds.
  const Invoices::ReturnResult &result() const { return m_result; }
  bool opened() const { return m_opened; }

public slots:
  void save(); // aSave
  void allBack(); // aAllBack: every line at what is left

private:
  qint64 m_saleId = 0;
  bool m_opened = false;
  QVector<Invoices::ReturnableLine> m_lines;
  Invoices::ReturnResult m_result;
  QLabel *m_info = nullptr;
  QTableWidget *m_table = nullptr;
  QAction *m_save = nullptr;
};

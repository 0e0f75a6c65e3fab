// The return window ("برگشت از فروش"): the lines of a sale with what was sold,
// what came back before and how much comes back now, per line never more than
// is left. Its save makes the return (or, when everything comes back, the
// cancellation) through the store; the window says which. When the customer
// had paid beyond what the sale asks after the return, it asks whether that
// was paid back now and by which kind, and records the refund.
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
  qint64 refunded() const { return m_refunded; } // paid back at this save

public slots:
  void save(); // aSave
  void allBack(); // aAllBack: every line at what is left

private:
  void askRefund();

  qint64 m_saleId = 0;
  qint64 m_refunded = 0;
  bool m_opened = false;
  QVector<Invoices::ReturnableLine> m_lines;
  Invoices::ReturnResult m_result;
  QLabel *m_info = nullptr;
  QTableWidget *m_table = nullptr;
  QAction *m_save = nullptr;
};

namespace Invoices {
// Asks whether `amount`, paid beyond what a sale asks after its returns, went
// back to the customer now and by which kind, and records the answer as a
// refund of return `returnId`. "Not now" says the credit stays with the
// customer. Returns what was paid back (0: not now, or refused with a message).
qint64 AskRefund(QWidget *parent, qint64 returnId, qint64 amount);
} // namespace Invoices

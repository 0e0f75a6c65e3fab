// The counter's quick sale (docked): one code box that a barcode scanner types
// into (code + Enter adds the option, again adds one more; "*" and a number
// sets the last line's quantity; Delete in the empty box or the list removes
// the selected line), the total large and in words, and the payment: F12 cash
// (the total preset, change shown), F11 card, or both; Enter in a payment box
// saves the sale, prints its receipt and readies the window for the next customer.
#pragma once

#include "counter/core/quicksale.h"

#include <QWidget>

class QAction;
class QLabel;
class ZvEdit;
class ZvGrid;

class TQuickSaleForm : public QWidget {
  Q_OBJECT
public:
  explicit TQuickSaleForm(QWidget *parent = nullptr);

  const Counter::QuickSale &sale() const { return m_sale; }
  qint64 lastFactorId() const { return m_lastFactorId; }

public slots:
  void enterCode();   // Enter in the code box
  void payCash();     // aPayCash (F12)
  void payCard();     // aPayCard (F11)
  void save();        // aSave: saves, prints the receipt, starts the next sale
  void deleteLine();  // aDeleteLine (Delete)
  void chooseCustomer(); // aPersonChoose
  void newSale();     // aNewSale

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void showSale(int current = -1);
  void showChange();
  void message(const QString &text, bool error);
  // The single place a finished sale's receipt is printed.
  void printReceipt(qint64 factorId);

  Counter::QuickSale m_sale;
  qint64 m_lastFactorId = 0;
  QLabel *m_info = nullptr;
  QLabel *m_customer = nullptr;
  ZvEdit *m_code = nullptr;
  ZvGrid *m_grid = nullptr;
  QLabel *m_total = nullptr;
  QLabel *m_words = nullptr;
  ZvEdit *m_cash = nullptr;
  ZvEdit *m_card = nullptr;
  QLabel *m_change = nullptr;
  QAction *m_save = nullptr;
  QAction *m_payCash = nullptr;
  QAction *m_payCard = nullptr;
  QAction *m_deleteLine = nullptr;
  QAction *m_chooseCustomer = nullptr;
  QAction *m_newSale = nullptr;
  QAction *m_return = nullptr;
};

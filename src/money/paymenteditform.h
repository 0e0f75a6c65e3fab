// "ثبت دریافت / پرداخت": one payment of an invoice (PaymentFactorId) of any
// kind, a cheque's particulars when it is a cheque. The amount starts at what
// remains; the core refuses more.
#pragma once

#include <QDialog>

class QAction;
class QGroupBox;
class QLabel;
class ShamsiDateEdit;
class ZvCombo;
class ZvEdit;

class TPaymentEditForm : public QDialog {
  Q_OBJECT
public:
  explicit TPaymentEditForm(QWidget *parent = nullptr);

  bool saved() const { return m_saved; }

public slots:
  void save(); // aSave

private:
  void kindChanged();

  qint64 m_factorId = 0;
  bool m_saved = false;
  QLabel *m_info = nullptr;
  QLabel *m_remaining = nullptr;
  ZvCombo *m_kind = nullptr;
  ZvEdit *m_amount = nullptr;
  ShamsiDateEdit *m_date = nullptr;
  ZvEdit *m_cmnt = nullptr;
  QGroupBox *m_chequeBox = nullptr;
  ZvEdit *m_chequeNo = nullptr;
  ZvEdit *m_bank = nullptr;
  ZvEdit *m_branch = nullptr;
  ShamsiDateEdit *m_due = nullptr;
  QAction *m_save = nullptr;
  QAction *m_return = nullptr;
};

// The invoice preview: one stored invoice, read-only, with the actions on a
// finished invoice (pay, convert a pro-forma, edit, delete, print, save as PDF,
// the customer's file). Driven by PreviewFactorId. Every action works on the
// previewed invoice's id and reads the invoice again afterwards; when it is
// gone (deleted here or elsewhere) the window closes rather than show stale
// amounts.
#pragma once

#include "invoices/core/invoice_model.h"

#include <QDialog>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QToolButton;
class TTaxCheckPanel;
class TTaxStatusPanel;
class ZvCombo;
class ZvEdit;
class ZvGrid;

class TFactorPreviewForm : public QDialog {
  Q_OBJECT
public:
  explicit TFactorPreviewForm(QWidget *parent = nullptr);

  qint64 factorId() const { return m_factorId; }
  const Invoices::Invoice &invoice() const { return m_invoice; }
  ZvGrid *grid() const { return m_grid; }

  // The file name offered when saving as PDF: the kind and the number.
  QString pdfFileName() const;

public slots:
  void pay();        // aFactorPay
  void payPart();    // aPaymentNew
  void deletePayment(); // aPaymentDelete
  void exchange();   // aExchange
  void edit();       // aFactorEdit
  void remove();     // aFactorDelete
  void print();      // aPrint
  void printEdit();  // aPrintEdit
  void savePdf();    // aSavePdf
  void personDoc();  // aPersonDoc
  void taxSend();    // aTaxSend: an official sale not on the tax system's queue goes on it
  void taxResend();  // aTaxResend: a rejected one, corrected, goes again
  void saleReturn(); // aSaleReturn: what came back of a sale, in the return window
  void refund();     // aRefund: a return's credit left with the customer is paid back now

private:
  void buildControls();
  // Reads header and lines again and sets the actions; false (and the window
  // closes) when the invoice no longer exists.
  bool reload();
  void showInvoice();
  void setActions();
  void message(const QString &text, bool error);
  // Runs a queueing of the core, then reads the invoice again and says how it went.
  void putOnTaxQueue(const std::function<bool(QString *why)> &put, const QString &done);

  qint64 m_factorId = 0;
  Invoices::Invoice m_invoice;

  QLabel *m_info = nullptr;
  ZvEdit *m_number = nullptr;
  ZvCombo *m_kind = nullptr;
  ZvEdit *m_date = nullptr;
  ZvEdit *m_person = nullptr;
  QCheckBox *m_official = nullptr;
  ZvGrid *m_grid = nullptr;
  QToolButton *m_printButton = nullptr;
  TTaxCheckPanel *m_taxCheck = nullptr;
  TTaxStatusPanel *m_taxStatus = nullptr;

  QAction *m_personDoc = nullptr;
  QAction *m_exchange = nullptr;
  QAction *m_saleReturn = nullptr;
  QAction *m_refund = nullptr;
  QAction *m_pay = nullptr;
  QAction *m_payPart = nullptr;
  QAction *m_payDelete = nullptr;
  ZvGrid *m_payments = nullptr;
  QLabel *m_paid = nullptr;
  QAction *m_edit = nullptr;
  QAction *m_delete = nullptr;
  QAction *m_print = nullptr;
  QAction *m_savePdf = nullptr;
  QAction *m_printEdit = nullptr;
  QAction *m_taxSend = nullptr;
  QAction *m_taxResend = nullptr;
  QAction *m_return = nullptr;
};

namespace Invoices {
// After the editor closes: when a save asked for it (LastSavedFactorId), the
// preview of the saved invoice, modally; LastSavedFactorId is reset.
void ShowSavedFactorPreview();
} // namespace Invoices

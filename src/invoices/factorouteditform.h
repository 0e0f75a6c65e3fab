// The invoice editor: one sale, purchase or pro-forma invoice, official or
// not. The header and the lines are edited in memory; the save writes header,
// lines and stock in one transaction (Invoices::SaveInvoice), so leaving
// without saving leaves the stored invoice and the stock as they were.
// Driven by EditFactorId, IsNewFactor, PresetPersonId, DefaultFactorTypeId and
// OpenPreviewAfterSave; hands back EditFactorId and LastSavedFactorId.
#pragma once

#include "invoices/core/invoice_model.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class ShamsiDateEdit;
class ZvCombo;
class ZvEdit;
class ZvGrid;

class TFactorOutEditForm : public QDialog {
  Q_OBJECT
public:
  explicit TFactorOutEditForm(QWidget *parent = nullptr);
  ~TFactorOutEditForm() override;

  const Invoices::Invoice &invoice() const { return m_invoice; }
  ZvGrid *grid() const { return m_grid; }
  // The line loaded into the entry panel for rewriting; -1 while adding.
  int editedLine() const { return m_editIndex; }

public slots:
  void save();            // aSave
  void back();            // aReturn
  void saveRecord();      // aSaveRecord
  void kalaSearch();      // aKalaSearch
  void personSearch();    // aPersonSearch
  void deleteLine();      // aDelete
  void moveUp();          // aUp
  void moveDown();        // aDown
  void detailsEdit();     // aDetailsEdit

  void reject() override; // Esc and closing the window are aReturn

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  void buildControls();
  void bindKeys();
  void openInvoice();
  // Another station changed invoices: says so at once when it was this one.
  void warnIfChangedElsewhere();
  void showHeader();
  void showLines(int current);
  void clearEntry();
  void lineTaken(int index);
  void setEntryEnabled(bool enabled);
  void kindChosen();
  void officialToggled(bool checked);
  void numberEdited(const QString &text);
  void numberLeft();
  void showNumber();
  void readHeader();
  void showStock();
  void goodsEntered(); // Enter in the goods box: a code or barcode adds its line, else the search
  void message(const QString &text, bool error);
  void moveLine(int delta);
  void offerCancellation(const QString &refusal);
  bool hasUnsavedChanges() const;

  Invoices::Invoice m_invoice;
  Invoices::Invoice m_opened; // as opened or last saved, to tell unsaved changes
  int m_editIndex = -1;
  bool m_closing = false;

  QLabel *m_info = nullptr;
  ZvEdit *m_person = nullptr;
  ZvCombo *m_kind = nullptr;
  QCheckBox *m_official = nullptr;
  ZvEdit *m_number = nullptr;
  ShamsiDateEdit *m_date = nullptr;
  QWidget *m_entry = nullptr;
  ZvEdit *m_kalaName = nullptr;
  ZvEdit *m_details = nullptr;
  ZvEdit *m_quantity = nullptr;
  ZvEdit *m_stock = nullptr;
  ZvEdit *m_price = nullptr;
  ZvEdit *m_discount = nullptr;
  ZvCombo *m_discountUnit = nullptr;
  QPushButton *m_saveRecordButton = nullptr;
  ZvGrid *m_grid = nullptr;
  ZvEdit *m_cmnt = nullptr;
  QCheckBox *m_cash = nullptr;

  QAction *m_save = nullptr;
  QAction *m_return = nullptr;
  QAction *m_saveRecord = nullptr;
  QAction *m_kalaSearch = nullptr;
  QAction *m_personSearch = nullptr;
  QAction *m_delete = nullptr;
  QAction *m_up = nullptr;
  QAction *m_down = nullptr;
  QAction *m_detailsEdit = nullptr;
};

// The customer file: one customer at a time, chosen by number (DocPersonId),
// with its particulars (edited and saved here) and its invoices (viewed,
// entered, edited, deleted). Docked from the main menu; opened modally from the
// customer list and the customer report, which come back to their rows.
// Unsaved particulars are never dropped silently: leaving them asks first.
#pragma once

#include "money/core/balances.h"

#include "customers/core/customer_store.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class PersonFields;
class QAction;
class QFrame;
class QLabel;
class QTabWidget;
class ZvCombo;
class ZvEdit;
class ZvGrid;
class ZvMemo;

class TPersonDocForm : public QWidget {
  Q_OBJECT
public:
  explicit TPersonDocForm(QWidget *parent = nullptr);

  // The resting and per-line heights of an invoice's detail panel.
  static constexpr int DetailRestingHeight = 120;
  static constexpr int DetailLineHeight = 30;

  ZvEdit *numberBox() const { return m_number; }
  ZvGrid *invoiceGrid() const { return m_invoices; }
  ZvGrid *statementGrid() const { return m_statement; }
  QTabWidget *pages() const { return m_pages; }
  QFrame *header() const { return m_header; }
  QColor headerColour() const;
  bool hasCustomer() const { return m_person.has_value(); }
  bool hasUnsavedChanges() const { return m_dirty; }
  int errorCounter() const;
  PersonFields *fields() const { return m_fields; }

  // The header's colours: active, inactive, no such customer.
  static QColor activeColour() { return QColor(153, 227, 140); }
  static QColor inactiveColour() { return QColor(255, 85, 115); }
  static QColor missingColour() { return QColor(255, 51, 51); }

public slots:
  // Shows DocPersonId again (after every command and on every page change).
  void load();
  // Moves to another customer: by one, to the smallest or largest number.
  void step(int delta);
  void showSmallest();
  void showLargest();
  void search();        // "?"
  bool save();          // "ویرایش"
  void toggleState();   // Ctrl+Del
  void viewInvoice();   // aFactorPreview
  void newInvoice();    // aFactorNew
  void editInvoice();   // aFactorEdit
  void deleteInvoice(); // aFactorDelete
  void back();          // aReturn

private:
  // Another station changed invoices or customers: read again, unless
  // particulars are being typed; then only said when this customer changed.
  void followOtherStations();
  void buildDetailsPage(QWidget *page);
  void buildInvoicesPage(QWidget *page);
  void buildStatementPage(QWidget *page);
  void showStatement(bool shown);
  Report::TableReport statementTable() const;
  void showNumber(qint64 id);
  void numberTyped(const QString &text);
  void pageChosen(int index);
  // True when there is nothing unsaved or the user lets it go.
  bool confirmDiscard();
  void paintHeader(const QColor &colour);
  void fillDetails();
  void clearDetails();
  void markDirty();
  void runAfter(const std::function<void()> &command);

  std::optional<Customers::PersonFile> m_person;
  QFrame *m_header;
  ZvEdit *m_number;
  QLabel *m_name;
  QLabel *m_unpaid;
  QLabel *m_kindSums = nullptr; // under the invoices: sums per kind
  QLabel *m_info;
  QTabWidget *m_pages;

  PersonFields *m_fields = nullptr;

  ZvGrid *m_invoices;
  ZvGrid *m_statement = nullptr;
  QVector<Money::StatementRow> m_statementRows;
  QAction *m_save;
  QAction *m_toggle;
  QAction *m_view;
  QAction *m_new;
  QAction *m_edit;
  QAction *m_delete;

  bool m_dirty = false;
  bool m_loading = false;       // fields are filled by the program, not typed
  bool m_settingNumber = false; // the number box is written by the program
  int m_shownPage = 0;
};

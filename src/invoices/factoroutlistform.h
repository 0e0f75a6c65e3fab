// The invoice list, docked in the main window: one tab for every kind and one
// for all, the filters (dates, print type, customer, fiscal year, unpaid
// only), the lines of an invoice in a panel under its row, ticked rows with
// their count and sum, and the way to a new invoice and to an invoice's
// preview. Only the open tab's grid holds rows; a tab change reads them anew.
#pragma once

#include "invoices/core/invoice_list.h"

#include <QElapsedTimer>
#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class ShamsiDateEdit;
class ZvCombo;
class ZvEdit;
class ZvGrid;

class TFactorOutListForm : public QWidget {
  Q_OBJECT
public:
  explicit TFactorOutListForm(QWidget *parent = nullptr);

  // The grid of the open tab and the label under it.
  ZvGrid *grid() const;
  QLabel *selectionLabel() const;
  QTabWidget *tabs() const { return m_tabs; }
  qint64 personFilter() const { return m_personId; }
  // The filter as the controls give it (the open tab's kind included).
  Invoices::ListFilter currentFilter() const;

public slots:
  void filter();          // aFilter; also on a tab change, a radio click and Enter
  // After a window opened over the list closed (paid, converted, new): the open
  // tab again, on the same invoice; skipped when the list was just read.
  void refreshShown();
  void newFactor();       // aNew
  void preview();         // aPreview
  void personSearch();    // aPersonSearch
  void clearPerson();     // double click on the customer box
  // The customer filter as the search leaves it; applied by the next filter().
  void setPersonFilter(qint64 personId, const QString &name);
  void selectAll();       // aSelectAll
  void unselectAll();     // aUnSelectAll
  void returnToMenu();    // aReturn
  // The invoices waiting for the tax system or rejected by it, every date and
  // customer: what the main window's indicator counts.
  void showTaxAttention();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  // Shown (docked or not), the list takes the focus, so its keys work before any click.
  void showEvent(QShowEvent *event) override;

private:
  ZvGrid *makeGrid(const char *name, bool everyKind);
  void showSelection(int count, qint64 sum);
  // Reads the list again and stands on that invoice when it is listed.
  void filterAndLocate(qint64 factorId);
  void message(const QString &text, bool error);
  // Another station changed invoices or customers: the list is read again,
  // standing on the same invoice, unless rows are ticked; then it says it is
  // out of date until the next filter.
  void followOtherStations();

  QTabWidget *m_tabs = nullptr;
  QVector<ZvGrid *> m_grids;
  QVector<QLabel *> m_selection;
  QLabel *m_info = nullptr;
  QLabel *m_kindSums = nullptr; // under "همه"
  QElapsedTimer m_sinceFilter;  // since the open tab was last read
  ShamsiDateEdit *m_from = nullptr;
  ShamsiDateEdit *m_to = nullptr;
  ZvCombo *m_printType = nullptr;
  ZvEdit *m_person = nullptr;
  ZvEdit *m_year = nullptr;
  QCheckBox *m_unpaid = nullptr;
  ZvCombo *m_taxState = nullptr;
  QRadioButton *m_radioAll = nullptr;
  QRadioButton *m_radioOfficial = nullptr;
  QRadioButton *m_radioUnofficial = nullptr;
  qint64 m_personId = 0;

  QAction *m_filter = nullptr;
  QAction *m_new = nullptr;
  QAction *m_preview = nullptr;
  QAction *m_personSearch = nullptr;
  QAction *m_selectAll = nullptr;
  QAction *m_unselectAll = nullptr;
  QAction *m_return = nullptr;
};

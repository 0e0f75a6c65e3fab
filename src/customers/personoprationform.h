// The customer report, docked in the main window: customers found by their
// particulars, their place and what they bought (goods group, goods, option,
// in a range of invoice dates), ticked, and then printed as a customer list,
// exported to a workbook or switched between active and inactive. Every group
// command runs the list again afterwards.
#pragma once

#include "customers/core/customer_report.h"

#include <QWidget>

class QAction;
class QLabel;
class ShamsiDateEdit;
class ZvCombo;
class ZvEdit;
class ZvGrid;

class TPersonOprationForm : public QWidget {
  Q_OBJECT
public:
  explicit TPersonOprationForm(QWidget *parent = nullptr);

  ZvGrid *grid() const { return m_grid; }
  // The filter as the boxes hold it now.
  Customers::ReportFilter currentFilter() const;
  // What the last export came to.
  const Customers::ExportResult &lastExport() const { return m_lastExport; }

public slots:
  void filterData();   // aFilterData
  void showDoc();      // aShowDoc
  void selectAll();    // aSelectAll
  void deselectAll();  // aDeselectAll
  void printReport();  // aPrintReport
  void exportExcel();  // aExportExcel
  void switchState();  // aStateChange
  void reportEdit();   // aReportEdit
  void returnToMenu(); // aReturn

private:
  void showCount();
  void followOtherStations();
  void fillKalas();
  void fillOptions();
  void fillCitiesOfProvince();

  ZvEdit *m_name;
  ZvEdit *m_nationalCode;
  ZvEdit *m_sabtNo;
  ZvEdit *m_codeEghtesadi;
  ZvEdit *m_codePosti;
  ZvEdit *m_mobile;
  ZvEdit *m_phone;
  ZvEdit *m_email;
  ZvEdit *m_address;
  ZvCombo *m_kind;
  ZvCombo *m_factorKind;
  ZvCombo *m_ostan;
  ZvCombo *m_city;
  ZvCombo *m_kalaGroup;
  ZvCombo *m_kala;
  ZvCombo *m_kalaOption;
  ShamsiDateEdit *m_from;
  ShamsiDateEdit *m_to;
  ZvGrid *m_grid;
  QLabel *m_count;
  QLabel *m_info;
  Customers::ExportResult m_lastExport;
};

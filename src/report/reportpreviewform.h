// The print preview: one laid-out report shown page by page, with zoom, page
// navigation, printing and saving as PDF. It paints the same primitives the
// printer and the PDF receive.
#pragma once

#include "report/core/reportlayout.h"

#include <QDialog>

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;

class TReportPageView;

class TReportPreviewForm : public QDialog {
  Q_OBJECT
public:
  explicit TReportPreviewForm(Report::LaidReport report, QWidget *parent = nullptr);

  int currentPage() const { return m_page; }
  int pageCount() const { return m_report.pageCount(); }
  double zoom() const { return m_zoom; }
  void setPage(int page);
  void setZoom(double zoom);
  // Saves the whole report into that file; false with the reason shown in the label.
  bool savePdf(const QString &path);
  // Prints every page on the printer with the template's paper.
  static bool printReport(const Report::LaidReport &report, QPrinter *printer);
  const Report::LaidReport &report() const { return m_report; }

private:
  Report::LaidReport m_report;
  int m_page = 0;
  double m_zoom = 1.0;
  TReportPageView *m_view = nullptr;
  QScrollArea *m_scroll = nullptr;
  QLabel *m_pageLabel = nullptr;
  QLabel *m_infoLabel = nullptr;
  QAction *m_first = nullptr, *m_prior = nullptr, *m_next = nullptr, *m_last = nullptr;
  void refresh();
  void print();
  void askAndSavePdf();
  void fitWidth();
};

// The print preview: one laid-out report shown page by page, with zoom, page
// navigation, printing and saving as PDF. It paints the same primitives the
// printer and the PDF receive.
#pragma once

#include "report/core/reportlayout.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace TLib {
class StepProgress;
}

class QAction;
class QComboBox;
class QTimer;
class QLabel;
class QPrinter;
class QScrollArea;

class TReportPageView;

class TReportPreviewForm : public QDialog {
  Q_OBJECT
public:
  explicit TReportPreviewForm(Report::LaidReport report, QWidget *parent = nullptr);
  // A document laid out page by page: the first page shows at once, the pages
  // are counted while the window is open. problem: a template that cannot be
  // printed; it is shown, and printing and PDF are off.
  explicit TReportPreviewForm(Report::ReportDocument document, QWidget *parent = nullptr,
                              const QString &problem = QString());

  // Other printed forms of the same data, chosen in the window's "قالب چاپ :" box;
  // make gives the document (and its problem) of a choice.
  using Variant = std::function<Report::ReportDocument(int index, QString *problem)>;
  void setVariants(const QStringList &captions, int current, Variant make);
  // The name the PDF is offered under (without it: the document's title).
  void setPdfFileName(const QString &name) { m_pdfName = name; }
  QString pdfFileName() const;
  QString problem() const { return m_problem; }

  int currentPage() const { return m_page; }
  // Pages counted so far (all of them once counted() is true).
  int pageCount() const { return m_document.countedPages(); }
  bool counted() const { return m_document.counted(); }
  double zoom() const { return m_zoom; }
  void setPage(int page);
  void setZoom(double zoom);
  // Saves the whole report into that file; false with the reason shown in the label.
  bool savePdf(const QString &path);
  // Prints every page on the printer with the template's paper (a roll at the
  // length its content needs), laying out one page at a time.
  // step as for Report::writePdf: called between pages; false stops the job.
  static bool printReport(Report::ReportDocument &document, QPrinter *printer,
                          const std::function<bool(qint64 done, qint64 total)> &step = {});
  // The page shown now.
  const Report::LaidReport &report() const { return m_report; }
  Report::ReportDocument &document() { return m_document; }

private:
  Report::ReportDocument m_document;
  Report::LaidReport m_report; // the page shown
  QString m_problem;
  QString m_pdfName;
  Variant m_makeVariant;
  QComboBox *m_variants = nullptr;
  QTimer *m_counter = nullptr;
  // A print or PDF job: its progress (and cancel), the page counter paused meanwhile.
  std::function<bool(qint64, qint64)> pageSteps(const QString &text);
  void endPageSteps();
  std::shared_ptr<TLib::StepProgress> m_steps;
  QAction *m_print = nullptr, *m_savePdf = nullptr;
  int m_page = 0;
  double m_zoom = 1.0;
  TReportPageView *m_view = nullptr;
  QScrollArea *m_scroll = nullptr;
  QLabel *m_pageLabel = nullptr;
  QLabel *m_infoLabel = nullptr;
  QAction *m_first = nullptr, *m_prior = nullptr, *m_next = nullptr, *m_last = nullptr;
  void refresh();
  void setDocument(Report::ReportDocument document, const QString &problem);
  void print();
  void askAndSavePdf();
  void fitWidth();
};

/*
 * Shows a report document page by page in a dialog, with zoom, a choice of templates, printing and
 * saving as PDF. The form keeps the whole document in m_document but only the current page in
 * m_report, which the page widget paints through a pointer. Page moves, zoom changes and a new
 * document all end in refresh(), which updates the label, the buttons and the page widget. A timer
 * counts pages in slices between events; printing and PDF writing stop it through pageSteps(), and
 * endPageSteps() starts it again if pages are still uncounted.
 */
#include "report/reportpreviewform.h"

#include "windowservices/backgroundwork.h"

#include "report/core/reportpaint.h"
#include "windowservices/dialogservices.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QComboBox>
#include <QTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

// The page at the preview's zoom: 1.0 is the paper's size on a 96 dpi screen.
class TReportPageView : public QWidget {
public:
  // Keeps only the pointer: the report must outlive this widget, and its owner may replace the
  // contents in place as long as show() follows.
  explicit TReportPageView(const Report::LaidReport *report, QWidget *parent) : QWidget(parent), m_report(report) {
    setObjectName(QStringLiteral("PageView"));
  }
  void show(int page, double zoom) {
    m_page = page;
    m_zoom = zoom;
    // Pixels per layout unit: an A4 width of 210 mm at zoom 1 gives 210 * 96 / 25.4, which rounds
    // to 794 pixels.
    const double scale = zoom * 96.0 / (25.4 * Report::kUnitsPerMm);
    // A report with no page size still gets a widget of one pixel.
    setFixedSize(qMax(1, qRound(m_report->pageSize.width() * scale)), qMax(1, qRound(m_report->pageSize.height() * scale)));
    update();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // With no such page, only the white sheet and its border are drawn.
    if (m_page < m_report->pageCount())
      Report::paintPageInto(painter, *m_report, m_page, QRectF(rect()));
    painter.setPen(QColor(160, 160, 160));
    // An outline drawn with a one pixel pen reaches one pixel past its rectangle on the right and
    // bottom, so it is pulled in to stay visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }

private:
  const Report::LaidReport *m_report;
  int m_page = 0;
  double m_zoom = 1;
};

TReportPreviewForm::TReportPreviewForm(Report::LaidReport report, QWidget *parent)
    : TReportPreviewForm(Report::ReportDocument(std::move(report)), parent) {}

// setDocument() comes last because it uses the label, timer, page widget and actions created
// before it.
TReportPreviewForm::TReportPreviewForm(Report::ReportDocument document, QWidget *parent, const QString &problem)
    : QDialog(parent) {
  setObjectName(QStringLiteral("TReportPreviewForm"));
  setWindowTitle(QStringLiteral("پیش‌نمایش چاپ"));
  setLayoutDirection(Qt::RightToLeft);
  resize(1100, 760);

  auto *bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("PreviewToolBar"));
  auto action = [&](const char *name, const QString &text, const QKeySequence &key, auto slot) {
    auto *a = bar->addAction(text);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty())
      a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  m_print = action("aPrint", QStringLiteral("چاپ"), QKeySequence::Print, [this] { print(); });
  m_savePdf = action("aSavePdf", QStringLiteral("ذخیره PDF"), QKeySequence::Save, [this] { askAndSavePdf(); });
  m_variants = new QComboBox(this);
  m_variants->setObjectName(QStringLiteral("VariantCombo"));
  m_variants->setToolTip(QStringLiteral("قالب چاپ"));
  m_variants->hide();
  // The name goes on the toolbar's action for the combo, which is how setVariants() finds it
  // again.
  bar->addWidget(m_variants)->setObjectName(QStringLiteral("VariantAction"));
  bar->addSeparator();
  m_first = action("aFirstPage", QStringLiteral("صفحه اول"), QKeySequence(Qt::Key_Home), [this] { setPage(0); });
  m_prior = action("aPriorPage", QStringLiteral("قبلی"), QKeySequence(Qt::Key_PageUp), [this] { setPage(m_page - 1); });
  m_pageLabel = new QLabel(this);
  m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
  m_pageLabel->setMinimumWidth(90);
  m_pageLabel->setAlignment(Qt::AlignCenter);
  bar->addWidget(m_pageLabel);
  m_next = action("aNextPage", QStringLiteral("بعدی"), QKeySequence(Qt::Key_PageDown), [this] { setPage(m_page + 1); });
  m_last = action("aLastPage", QStringLiteral("صفحه آخر"), QKeySequence(Qt::Key_End),
                  [this] {
    // Called for its effect: the document finishes counting, so the next line goes to the real
    // last page and not to the last one counted so far.
    m_document.pageCount();
    setPage(pageCount() - 1);
  });
  bar->addSeparator();
  action("aZoomIn", QStringLiteral("بزرگ‌نمایی"), QKeySequence::ZoomIn, [this] { setZoom(m_zoom * 1.25); });
  action("aZoomOut", QStringLiteral("کوچک‌نمایی"), QKeySequence::ZoomOut, [this] { setZoom(m_zoom / 1.25); });
  action("aZoomWidth", QStringLiteral("عرض صفحه"), QKeySequence(), [this] { fitWidth(); });
  bar->addSeparator();
  action("aClose", QStringLiteral("بازگشت"), QKeySequence(Qt::Key_Escape), [this] { close(); });

  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("PageScroll"));
  m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_scroll->setBackgroundRole(QPalette::Dark);
  m_view = new TReportPageView(&m_report, m_scroll);
  m_scroll->setWidget(m_view);

  m_infoLabel = new QLabel(this);
  m_infoLabel->setObjectName(QStringLiteral("InfoLabel"));
  m_infoLabel->hide();

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(bar);
  layout->addWidget(m_scroll, 1);
  layout->addWidget(m_infoLabel);

  // Pages are counted a little at a time while the window stays responsive.
  m_counter = new QTimer(this);
  m_counter->setInterval(0);
  connect(m_counter, &QTimer::timeout, this, [this] {
    if (m_document.countPages(40)) {
      m_counter->stop();
      m_report = m_document.pages(m_page); // the page count is known now
    }
    refresh();
  });
  // Builds the chosen variant and shows it from its first page, at the zoom already set. Nothing
  // happens while setVariants() has the maker cleared, or when the combo has no current entry.
  connect(m_variants, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!m_makeVariant || index < 0)
      return;
    QString problem;
    Report::ReportDocument next = m_makeVariant(index, &problem);
    setDocument(std::move(next), problem);
  });
  setDocument(std::move(document), problem);
}

// Replaces the document and goes back to the first page. The caller's problem text takes
// precedence over the document's own error, which is read both before and after the first page is
// laid out. A remaining problem stays under the page and disables printing and saving.
void TReportPreviewForm::setDocument(Report::ReportDocument document, const QString &problem) {
  m_document = std::move(document);
  m_problem = problem;
  if (m_problem.isEmpty())
    m_problem = m_document.error();
  m_page = 0;
  m_report = m_document.pages(0);
  if (m_problem.isEmpty())
    m_problem = m_document.error(); // refused while laying out the first page
  if (!m_problem.isEmpty()) {
    m_infoLabel->setText(m_problem);
    m_infoLabel->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold;"));
    m_infoLabel->setWordWrap(true);
    m_infoLabel->show();
  } else {
    m_infoLabel->hide();
  }
  if (m_document.counted())
    m_counter->stop();
  else
    m_counter->start();
  refresh();
}

// Fills the combo without building a document: the maker is cleared and signals are blocked
// meanwhile. So current has to be the variant already on show. With fewer than two captions there
// is nothing to choose and the combo is hidden.
void TReportPreviewForm::setVariants(const QStringList &captions, int current, Variant make) {
  m_makeVariant = nullptr;
  {
    const QSignalBlocker block(m_variants);
    m_variants->clear();
    m_variants->addItems(captions);
    m_variants->setCurrentIndex(current);
  }
  m_makeVariant = std::move(make);
  m_variants->setVisible(captions.size() > 1);
  // A widget placed in a toolbar is shown or hidden through its action, so the action has to be
  // switched as well.
  const auto actions = findChildren<QAction *>(QStringLiteral("VariantAction"));
  for (QAction *a : actions)
    a->setVisible(captions.size() > 1);
}

QString TReportPreviewForm::pdfFileName() const {
  if (!m_pdfName.isEmpty())
    return m_pdfName;
  return (m_document.title().isEmpty() ? QStringLiteral("report") : m_document.title()) + QStringLiteral(".pdf");
}

// Accepts any number and clamps it. If page 7 is asked for while 5 are counted, counting goes on;
// should the document end at 6 pages, the index becomes 5. An empty document stays at 0.
void TReportPreviewForm::setPage(int page) {
  if (page >= pageCount() && !counted())
    m_document.pages(page); // counts up to it
  m_page = qBound(0, page, qMax(0, pageCount() - 1));
  m_report = m_document.pages(m_page);
  refresh();
  m_scroll->verticalScrollBar()->setValue(0);
}

void TReportPreviewForm::setZoom(double zoom) {
  m_zoom = qBound(0.25, zoom, 4.0);
  refresh();
}

void TReportPreviewForm::fitWidth() {
  if (m_report.pageSize.isEmpty())
    return;
  const double pageWidthAtOne = m_report.pageSize.width() * 96.0 / (25.4 * Report::kUnitsPerMm);
  // The 16 pixels stay free beside the page. A 1016 pixel viewport and an A4 page give 1000 /
  // 793.7, a zoom of about 1.26, which setZoom() still limits to 0.25 to 4.
  setZoom((m_scroll->viewport()->width() - 16) / pageWidthAtOne);
}

void TReportPreviewForm::refresh() {
  const int count = pageCount();
  // The ellipsis marks a total that is still growing.
  const QString total = counted() ? QString::number(count) : QString::number(count) + QStringLiteral("…");
  m_pageLabel->setText(count == 0 ? QStringLiteral("بدون صفحه")
                                  : QStringLiteral("صفحه %1 از %2").arg(m_page + 1).arg(total));
  m_first->setEnabled(m_page > 0);
  m_prior->setEnabled(m_page > 0);
  m_next->setEnabled(m_page + 1 < count);
  // Stays enabled during counting even on the last page known so far, since more may follow.
  m_last->setEnabled(m_page + 1 < count || !counted());
  const bool printable = count > 0 && m_problem.isEmpty();
  m_print->setEnabled(printable);
  m_savePdf->setEnabled(printable);
  // Index 0 because m_report holds just the current page, whatever its number in the document.
  m_view->show(0, m_zoom);
}

// Opens the progress display and returns the callback that drives it; a false result from the
// callback cancels the job. Each call needs a later endPageSteps(), or the display stays and
// background counting does not resume.
std::function<bool(qint64, qint64)> TReportPreviewForm::pageSteps(const QString &text) {
  // The window's own counting waits while the job counts and lays out; the
  // dialog is modal, so nothing else reaches the document meanwhile.
  m_counter->stop();
  m_steps = std::make_shared<TLib::StepProgress>(this, text, true);
  return [this, steps = m_steps](qint64 done, qint64 total) { return steps->step(done, total); };
}

// Drops the form's hold on the progress display. A cancelled job may leave pages uncounted, so the
// timer takes over from there.
void TReportPreviewForm::endPageSteps() {
  m_steps.reset();
  if (!m_document.counted())
    m_counter->start();
  refresh();
}

// Counts all pages, then prints them one at a time, laying out each sheet as it is needed. Returns
// false for an empty or failed document, a cancelled step or a printer that can't start. Without a
// step callback it runs through with no chance to cancel.
bool TReportPreviewForm::printReport(Report::ReportDocument &document, QPrinter *printer,
                                     const std::function<bool(qint64 done, qint64 total)> &step) {
  if (step)
    while (!document.countPages(50))
      if (!step(document.countedPages(), 0))
        return false;
  const int pages = document.pageCount();
  if (pages == 0 || !document.error().isEmpty())
    return false;
  // The template's paper, edge to edge: the layout already holds the margins, and
  // preview and print break pages alike.
  const Report::LaidReport first = document.pages(0);
  printer->setFullPage(true);
  // Set before the painter begins, and taken from the first page for the whole job.
  printer->setPageLayout(Report::pageLayoutOf(first));
  printer->setDocName(document.title());
  QPainter painter;
  if (!painter.begin(printer))
    return false;
  const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
  for (int i = 0; i < pages; ++i) {
    if (step && !step(i, pages)) {
      printer->abort();
      return false;
    }
    // Beginning the painter already opened the first sheet; a new page there would put out a blank
    // one.
    if (i > 0)
      printer->newPage();
    const Report::LaidReport sheet = i == 0 ? first : document.pages(i);
    Report::paintPageInto(painter, sheet, 0, QRectF(QPointF(0, 0), paper.size()));
  }
  return painter.end();
}

void TReportPreviewForm::print() {
  if (pageCount() == 0 || !m_problem.isEmpty())
    return;
  QPrinter printer(QPrinter::HighResolution);
  // Set before the dialog opens, so it starts from the report's paper.
  printer.setPageLayout(Report::pageLayoutOf(m_report));
  if (Seams::testMode())
    return; // no printer dialog in tests; printReport is tested on its own
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted)
    return;
  const bool printed = printReport(m_document, &printer, pageSteps(QStringLiteral("در حال چاپ…")));
  endPageSteps();
  if (printed)
    TLib::InformationLabel_2(m_infoLabel, QStringLiteral("گزارش به چاپگر فرستاده شد"), 2000, TLib::SuccessColor());
  else
    TLib::InformationLabel_2(m_infoLabel, QStringLiteral("چاپ انجام نشد"), 3000, TLib::FailureColor());
}

void TReportPreviewForm::askAndSavePdf() {
  if (pageCount() == 0 || !m_problem.isEmpty())
    return;
  const QString path =
      Seams::getSaveFileName(this, QStringLiteral("ذخیره PDF"), pdfFileName(), QStringLiteral("PDF (*.pdf)"));
  if (path.isEmpty())
    return;
  savePdf(path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".pdf"));
}

bool TReportPreviewForm::savePdf(const QString &path) {
  QString error;
  // With a problem present the writer is skipped and no progress display opens; the endPageSteps()
  // below is harmless then.
  const bool written =
      m_problem.isEmpty() && Report::writePdf(m_document, path, &error, pageSteps(QStringLiteral("در حال ساختن PDF…")));
  endPageSteps();
  if (!written) {
    TLib::InformationLabel_2(m_infoLabel, QStringLiteral("فایل PDF ذخیره نشد: ") + error, 3000, TLib::FailureColor());
    return false;
  }
  TLib::InformationLabel_2(m_infoLabel, QStringLiteral("فایل PDF ذخیره شد"), 2000, TLib::SuccessColor());
  return true;
}

// The report windows offscreen: the print preview, the designer (load, move,
// save, reload; a failed save keeps the old file), the report title dialog and
// the invoice print action. With PELARIN_SCREENSHOT_DIR set, screenshots of the
// preview and the designer are written there.
#include "common/appvalues.h"
#include "common/programfolder.h"
#include "core/reportfixture.h"
#include "gui/modaldriver.h"
#include "invoices/core/invoiceprint_data.h"
#include "invoices/core/invoiceprint_job.h"
#include "invoices/core/invoiceprint_layouts.h"
#include "report/core/reportvalues.h"
#include "report/core/reportcaptions.h"
#include "report/core/reportxml.h"
#include "report/invoiceprinting.h"
#include "report/reportdesignerform.h"
#include "report/reportoptionform.h"
#include "report/reportpreviewform.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTimer>
#include <QFileInfo>
#include <QtTest>

using namespace Report;

namespace {

// The result of save() is ignored, so an unwritable folder fails no test. A relative folder is
// resolved inside the temporary work folder, because initTestCase() changes the current directory.
void screenshot(QWidget *window, const char *name) {
  const QString dir = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR");
  if (dir.isEmpty())
    return;
  window->grab().save(QDir(dir).filePath(QLatin1String(name)));
}

// Ends the program when the name is missing, so callers use the pointer without a check.
template <class T> T *child(QWidget *w, const char *name) {
  T *c = w->findChild<T *>(QLatin1String(name));
  if (!c)
    qFatal("no child %s", name);
  return c;
}

// QAction::trigger() does nothing on a disabled action and reports nothing, so callers check the
// effect afterwards.
void trigger(QWidget *w, const char *action) { child<QAction>(w, action)->trigger(); }

// The designer keeps the object's name in data(0) of its canvas item. The pointer is good only
// until the canvas is rebuilt, which happens after an edit, so look the item up again then.
QGraphicsItem *canvasItem(TReportDesignerForm &designer, const QString &name) {
  for (QGraphicsItem *i : designer.view()->scene()->items())
    if (i->data(0).toString() == name)
      return i;
  return nullptr;
}

// The name is read from the user role and not from the shown text, since the list shows captions:
// PishFactor appears under its Persian title with a mark for being hidden.
QTreeWidgetItem *treeItem(QTreeWidget *tree, const QString &name) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toString() == name)
      return *it;
  return nullptr;
}

// The shipped official sale template written to a file of that name.
QString saleTemplateFile(const QString &folder, const QString &name) {
  // The content is the same template whatever the file is called. Tests that save pass a name of
  // their own, so one test's changes do not reach another through the shared folder.
  const QString path = QDir(folder).filePath(name);
  QString error;
  if (!saveTemplateFile(path, InvoicePrint::DefaultLayout(QStringLiteral("FactorPrintRasmi.fr3")), &error))
    qFatal("cannot write %s", qPrintable(path));
  return path;
}

// A mouse drag on the canvas from the item's centre by that many millimetres.
void dragOnCanvas(QGraphicsView *view, QGraphicsItem *item, const QPointF &byMm) {
  // Both ends are worked out before the press, because the item's own mapping shifts as soon as it
  // moves. The distance is added in item coordinates, so the zoom is accounted for: at 3 pixels
  // per millimetre, -10 mm becomes 30 pixels to the left.
  const QPoint start = view->mapFromScene(item->mapToScene(item->boundingRect().center()));
  const QPoint end = view->mapFromScene(item->mapToScene(item->boundingRect().center() + byMm));
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
  // The pointer travels in five parts as a hand would: for 30 pixels left it stops at -6, -12,
  // -18, -24 and -30, the last being the place of the release.
  for (int step = 1; step <= 5; ++step)
    QTest::mouseMove(view->viewport(), start + (end - start) * step / 5);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, end);
}

// A file that cannot be opened gives an empty array, so the checks for "%PDF" fail without a
// separate existence test.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The tests share process-wide state: the program folder, the report title and footer, today's
// date and the Seams queues. A test that sets the program folder clears it in its last line, so
// the next one starts without it.
class TestReportWindows : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QVERIFY(m_work.isValid());
    // Relative paths now fall inside the temporary folder and leave the folder the test was
    // started from alone.
    QDir::setCurrent(m_work.path());
    QApplication::setLayoutDirection(Qt::RightToLeft);
    Seams::setTestMode(true);
    // A fixed date keeps the invoices and printed pages independent of the day the test runs.
    TodayDate = QStringLiteral("1403/05/20");
  }
  // QTest calls this before each test function, so messages left by one test are not counted in
  // the next; failedSaveKeepsOldFile() relies on exact counts.
  void init() { Seams::clear(); }

  // A long PDF is made step by step behind a progress dialog; its cancel stops
  // the job and leaves no file, and the preview stays usable.
  void longPdfWithProgressAndCancel() {
    ReportFixture f;
    f.fillSettings();
    // 1500 lines keep the PDF job running long enough for the timer below to find the progress
    // dialog.
    const auto p = InvoicePrint::PrepareInvoicePrintById(f.addInvoice(1, 1, 1500), f.folder(), TodayDate);
    TReportPreviewForm preview(Report::ReportDocument(p.tpl, p.data));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    const QString pdf = QDir(m_work.path()).filePath(QStringLiteral("long.pdf"));
    bool dialogSeen = false;
    // savePdf() does not return until the job ends, so the cancel has to come from a timer that
    // fires while the job lets events through.
    QTimer cancel;
    cancel.setInterval(20);
    connect(&cancel, &QTimer::timeout, this, [&] {
      QWidget *modal = QApplication::activeModalWidget();
      // The first ticks may come before the dialog is up; they return, and the next one 20 ms
      // later looks again.
      if (!modal || modal->objectName() != QLatin1String("ProgressDialog"))
        return;
      dialogSeen = true;
      if (auto *button = modal->findChild<QPushButton *>(QStringLiteral("CancelButton")))
        button->click();
    });
    cancel.start();
    QVERIFY(!preview.savePdf(pdf));
    // The timer has to stop here, or it would cancel the second savePdf() below as well.
    cancel.stop();
    QVERIFY(dialogSeen);
    QVERIFY(!QFileInfo::exists(pdf));
    // The pattern also catches a partly written file left beside the target under a longer name
    // beginning with "long".
    QVERIFY(QDir(m_work.path()).entryList({QStringLiteral("long*")}, QDir::Files).isEmpty());
    QVERIFY(preview.savePdf(pdf));
    QVERIFY(readAll(pdf).startsWith("%PDF"));
  }

  void previewPagesZoomAndPdf() {
    ReportFixture f;
    f.fillSettings();
    // 60 lines are enough for the three pages or more that the page steps below need: a first, a
    // middle and a last one.
    const auto p = InvoicePrint::PrepareInvoicePrintById(f.addInvoice(1, 1, 60), f.folder(), TodayDate);
    TReportPreviewForm preview(layoutReport(p.tpl, p.data));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    const int pages = preview.pageCount();
    QVERIFY(pages >= 3);
    auto *label = child<QLabel>(&preview, "PageLabel");
    QCOMPARE(label->text(), QStringLiteral("صفحه 1 از %1").arg(pages));
    QVERIFY(!child<QAction>(&preview, "aPriorPage")->isEnabled());
    trigger(&preview, "aNextPage");
    // currentPage() counts from 0 while the label counts from 1, so page index 1 is the second
    // page.
    QCOMPARE(preview.currentPage(), 1);
    trigger(&preview, "aLastPage");
    // arg() replaces both %1 marks with the same number, so for three pages the label must read 3
    // of 3.
    QCOMPARE(label->text(), QStringLiteral("صفحه %1 از %1").arg(pages));
    QVERIFY(!child<QAction>(&preview, "aNextPage")->isEnabled());
    trigger(&preview, "aFirstPage");
    QCOMPARE(preview.currentPage(), 0);

    auto *view = child<QWidget>(&preview, "PageView");
    const int width = view->width();
    trigger(&preview, "aZoomIn");
    QVERIFY(view->width() > width);
    trigger(&preview, "aZoomOut");
    // Zooming in and out again must land on exactly the old width, so the two steps have to be
    // inverses without rounding drift.
    QCOMPARE(view->width(), width);

    // The name is given without a suffix to see that the save adds ".pdf". The queued name stands
    // in for the user's answer in the file dialog.
    const QString pdf = QDir(m_work.path()).filePath(QStringLiteral("saved"));
    Seams::queueFileName(pdf);
    trigger(&preview, "aSavePdf");
    QVERIFY(readAll(pdf + QStringLiteral(".pdf")).startsWith("%PDF"));

    // Printing paints the same pages on the printer's paper.
    QPrinter printer(QPrinter::HighResolution);
    // Writing to a PDF file lets the printing path run on a machine without a printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir(m_work.path()).filePath(QStringLiteral("printed.pdf")));
    QVERIFY(TReportPreviewForm::printReport(preview.document(), &printer));
    // A new QPrinter starts in portrait and nothing here changes it, so the landscape page must
    // come from printReport() following the report.
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
    QVERIFY(readAll(printer.outputFileName()).startsWith("%PDF"));
  }

  void printActionShowsPreview() {
    ReportFixture f;
    f.fillSettings();
    ProgramFolder::setPath(f.folder());
    const qint64 id = f.addInvoice(1, 1, 8);
    const ReportDataset header = InvoicePrint::ReadHeader(id);
    const ReportDataset lines = InvoicePrint::ReadLines(id);
    QString seenLabel;
    ModalDriver driver;
    // The handler is registered before aPrint(), which returns only after the preview has been
    // closed; what it sees is therefore kept in seenLabel and compared afterwards.
    driver.then([&](QWidget *modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("TReportPreviewForm"));
      modal->resize(1200, 860);
      child<QAction>(modal, "aZoomWidth")->trigger();
      QApplication::processEvents();
      seenLabel = child<QLabel>(modal, "PageLabel")->text();
      screenshot(modal, "report-preview.png");
      modal->close();
    });
    InvoicePrinting::aPrint(header, lines);
    QCOMPARE(driver.seenCount(), 1);
    QCOMPARE(seenLabel, QStringLiteral("صفحه 1 از 1"));

    // An official sale and a pro-forma of the hard kind, as the guide shows them.
    for (const auto &shot : {qMakePair(1, "invoice-print-official.png"), qMakePair(3, "invoice-print-proforma.png")}) {
      const qint64 hard = f.addHardInvoice(shot.first, 1);
      // A driver of its own for each shot makes seenCount() start from zero each time.
      ModalDriver look;
      look.then([&](QWidget *modal) {
        modal->resize(1300, 900);
        child<QAction>(modal, "aZoomWidth")->trigger();
        QApplication::processEvents();
        screenshot(modal, shot.second);
        modal->close();
      });
      InvoicePrinting::aPrint(InvoicePrint::ReadHeader(hard), InvoicePrint::ReadLines(hard));
      QCOMPARE(look.seenCount(), 1);
    }

    // No line: nothing is shown.
    ModalDriver none(500);
    // The header is a real one and the dataset has the right fields but no rows, so the missing
    // lines alone keep the preview away.
    InvoicePrinting::aPrint(header, ReportDataset(InvoicePrint::kLinesDataset, lines.fields()));
    QCOMPARE(none.seenCount(), 0);
    ProgramFolder::setPath(QString());
  }

  void designerMovesSavesAndReloads() {
    const QString path = saleTemplateFile(m_work.path(), QStringLiteral("FactorPrintRasmi.fr3"));
    TReportDesignerForm designer(path, ReportTemplate(), InvoicePrinting::InvoiceDesignerFields());
    designer.resize(1280, 820);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    QVERIFY(!designer.openedDefault());
    // Positions are read from the template and not from the canvas, since the template is what
    // gets saved.
    const double x0 = designer.currentTemplate().findObject(QStringLiteral("Picture1"))->x;

    // Drag the logo 10 mm to the left with the mouse.
    designer.selectObject(QStringLiteral("Picture1"));
    QGraphicsView *view = designer.view();
    QGraphicsItem *item = nullptr;
    for (QGraphicsItem *i : view->scene()->items())
      if (i->data(0).toString() == QLatin1String("Picture1"))
        item = i;
    QVERIFY(item);
    // The drag is made of mouse events on the viewport, so the logo has to lie in view; the events
    // are processed so that the scrolling is done before positions are taken.
    view->centerOn(item);
    QApplication::processEvents();
    screenshot(&designer, "report-designer.png");
    dragOnCanvas(view, item, QPointF(-10, 0));
    // The move may be stored a little after the button is released, so this waits for it instead
    // of checking once.
    QTRY_VERIFY(designer.isModified());
    const double x1 = designer.currentTemplate().findObject(QStringLiteral("Picture1"))->x;
    // The mouse moves in whole pixels, so the distance can miss 10 mm by a fraction; half a
    // millimetre is allowed.
    QVERIFY2(qAbs(x1 - (x0 - 10)) <= 0.5, qPrintable(QStringLiteral("%1 -> %2").arg(x0).arg(x1)));

    // Properties: resize it, then undo the resize.
    designer.selectObject(QStringLiteral("Memo1"));
    child<QDoubleSpinBox>(&designer, "WEdit")->setValue(120);
    // A value typed in the box reaches the template only through the apply button.
    child<QPushButton>(&designer, "ApplyPropertiesButton")->click();
    QCOMPARE(designer.currentTemplate().findObject(QStringLiteral("Memo1"))->w, 120.0);
    trigger(&designer, "aUndo");
    // 133 is the width Memo1 has in the template file. The undo takes back the resize alone; the
    // earlier drag is still there and is checked after the reload.
    QCOMPARE(designer.currentTemplate().findObject(QStringLiteral("Memo1"))->w, 133.0);

    // Add and delete named objects.
    trigger(&designer, "aAddText");
    // The new object becomes the selected one, which is what lets aDelete below remove it and not
    // Memo1.
    const QString added = designer.selectedObject();
    QVERIFY(added.startsWith(QStringLiteral("Memo")) && designer.currentTemplate().findObject(added));
    trigger(&designer, "aDelete");
    QVERIFY(!designer.currentTemplate().findObject(added));

    trigger(&designer, "aSave");
    QVERIFY(!designer.isModified());
    ReportTemplate reloaded;
    QCOMPARE(loadTemplateFile(path, &reloaded), LoadResult::Loaded);
    // Comparing the whole template shows that writing and reading the file loses nothing, not just
    // that the moved logo survived.
    QVERIFY(reloaded == designer.currentTemplate());
    QCOMPARE(reloaded.findObject(QStringLiteral("Picture1"))->x, x1);
  }

  // The object list reaches every object, the hidden pro-forma title lying
  // exactly under the sale title included; bands carry their Persian names.
  void designerObjectList() {
    const QString path = saleTemplateFile(m_work.path(), QStringLiteral("ListedRasmi.fr3"));
    TReportDesignerForm designer(path, ReportTemplate(), InvoicePrinting::InvoiceDesignerFields());
    auto *tree = child<QTreeWidget>(&designer, "ObjectTree");
    QStringList bands;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      bands << tree->topLevelItem(i)->text(0);
    QCOMPARE(bands.first(), QStringLiteral("سرصفحه"));
    QVERIFY(bands.contains(QStringLiteral("ردیف‌ها")) && bands.contains(QStringLiteral("پاصفحه")));
    QTreeWidgetItem *hidden = treeItem(tree, QStringLiteral("PishFactor"));
    QVERIFY(hidden);
    QCOMPARE(hidden->text(0), QStringLiteral("پیش فاکتور (پنهان)"));
    QVERIFY(treeItem(tree, QStringLiteral("Memo1")));
    int objects = 0;
    for (const Band &band : designer.currentTemplate().bands)
      objects += band.objects.size();
    // Top-level rows stand for bands and their children for objects. With both totals equal to the
    // template's, the list neither drops nor repeats an entry.
    QCOMPARE(tree->topLevelItemCount(), designer.currentTemplate().bands.size());
    int listed = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      listed += tree->topLevelItem(i)->childCount();
    QCOMPARE(listed, objects);
    // Picking it in the list selects it, on the canvas too, and its properties show.
    tree->clearSelection();
    // setSelected(true) adds to a selection, so the list was cleared first; otherwise two objects
    // could be selected at once.
    hidden->setSelected(true);
    QCOMPARE(designer.selectedObject(), QStringLiteral("PishFactor"));
    QVERIFY(canvasItem(designer, QStringLiteral("PishFactor"))->isSelected());
    QVERIFY(!canvasItem(designer, QStringLiteral("Memo1"))->isSelected());
    QCOMPARE(child<QLineEdit>(&designer, "NameEdit")->text(), QStringLiteral("PishFactor"));
    // Fields are offered, and shown on the canvas, by their Persian names.
    auto *fields = child<QListWidget>(&designer, "FieldList");
    QVERIFY(!fields->findItems(QStringLiteral("شماره فاکتور"), Qt::MatchExactly).isEmpty());
    // The bracketed field expression becomes its caption between « and », and the text around it
    // stays as it was.
    QCOMPARE(captionedText(QStringLiteral("شماره : [frxDBDataset2.\"FactorNo\"]")), QStringLiteral("شماره : «شماره فاکتور»"));
    // Font family, colour and vertical alignment are properties like the others.
    designer.selectObject(QStringLiteral("Memo1"));
    child<QLineEdit>(&designer, "ColorEdit")->setText(QStringLiteral("#aa0000"));
    auto *valign = child<QComboBox>(&designer, "VAlignCombo");
    // The entry is found by its stored value, so the order of the choices in the box may change
    // without breaking this.
    valign->setCurrentIndex(valign->findData(int(VAlign::Bottom)));
    child<QPushButton>(&designer, "ApplyPropertiesButton")->click();
    const ReportObject *memo = designer.currentTemplate().findObject(QStringLiteral("Memo1"));
    QCOMPARE(memo->color, QColor(0xaa, 0, 0));
    QCOMPARE(memo->vAlign, VAlign::Bottom);
    QVERIFY(!memo->fontFamily.isEmpty());
  }

  // Several selected objects dragged with the mouse are all stored, and one undo
  // takes the whole drag back. The designer opens with the page's width in view.
  void designerMultiDragOneUndo() {
    const QString path = saleTemplateFile(m_work.path(), QStringLiteral("DraggedRasmi.fr3"));
    TReportDesignerForm designer(path, ReportTemplate(), InvoicePrinting::InvoiceDesignerFields());
    designer.resize(1280, 820);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    QGraphicsView *view = designer.view();
    // The page may be fitted to the window only after it is shown, hence the wait. One scene unit
    // of slack covers the rounding to whole pixels.
    QTRY_VERIFY(view->mapToScene(view->viewport()->rect()).boundingRect().width() >=
                view->scene()->sceneRect().width() - 1);
    QVERIFY(view->mapToScene(view->viewport()->rect()).boundingRect().left() <= view->scene()->sceneRect().left() + 1);
    screenshot(&designer, "report-designer.png");

    // This is a copy, not a reference, so it keeps the old state while the designer's own template
    // changes.
    const ReportTemplate before = designer.currentTemplate();
    designer.selectObjects({QStringLiteral("Picture1"), QStringLiteral("Memo1")});
    QCOMPARE(designer.selectedObjects().size(), 2);
    QGraphicsItem *logo = canvasItem(designer, QStringLiteral("Picture1"));
    QVERIFY(logo && logo->isSelected() && canvasItem(designer, QStringLiteral("Memo1"))->isSelected());
    // Only the logo is grabbed; Memo1 has to follow because it is selected too. The sideways and
    // downward parts differ so that mixed-up axes would show.
    dragOnCanvas(view, logo, QPointF(-10, 2));
    QTRY_VERIFY(designer.isModified());
    for (const char *name : {"Picture1", "Memo1"}) {
      const ReportObject *was = before.findObject(QLatin1String(name));
      const ReportObject *now = designer.currentTemplate().findObject(QLatin1String(name));
      QVERIFY2(qAbs(now->x - (was->x - 10)) <= 0.5 && qAbs(now->y - (was->y + 2)) <= 0.5, name);
    }
    QApplication::processEvents(); // the canvas is rebuilt: both stay where they were dropped
    QCOMPARE(designer.selectedObjects().size(), 2);
    trigger(&designer, "aUndo");
    // One undo must restore the entire template. If each object had been stored as its own step,
    // one of them would still be displaced here.
    QVERIFY(designer.currentTemplate() == before);
  }

  // A template that cannot be read is said so in the preview, and printing and
  // PDF are off; the print option offers the receipt and the half sheet.
  void previewOfABrokenTemplateAndTheChoices() {
    ReportFixture f;
    f.fillSettings();
    ProgramFolder::setPath(f.folder());
    // The second argument, 2, gives an invoice that prints through FactorPrintGheyrRasmi.fr3, the
    // file spoiled further down; the third is the number of lines.
    const qint64 id = f.addInvoice(1, 2, 3);
    const ReportDataset header = InvoicePrint::ReadHeader(id);
    const ReportDataset lines = InvoicePrint::ReadLines(id);
    QStringList choices;
    int receiptWidth = 0;
    QString problem;
    bool printOn = true, pdfOn = true;
    {
      ModalDriver driver;
      driver.then([&](QWidget *modal) {
        auto *combo = child<QComboBox>(modal, "VariantCombo");
        for (int i = 0; i < combo->count(); ++i)
          choices << combo->itemText(i);
        // The last choice is the 80 mm receipt. The page width is read right after the switch, so
        // the report must be laid out again at once.
        combo->setCurrentIndex(combo->count() - 1);
        receiptWidth = static_cast<TReportPreviewForm *>(modal)->report().pageSize.width();
        modal->resize(700, 900);
        QApplication::processEvents();
        screenshot(modal, "invoice-print-receipt.png");
        modal->close();
      });
      InvoicePrinting::aPrint(header, lines);
      QCOMPARE(driver.seenCount(), 1);
    }
    QCOMPARE(choices, (QStringList{QStringLiteral("فاکتور (A4)"), QStringLiteral("فاکتور نیم‌برگ (A5)"),
                                   QStringLiteral("رسید ۸۰ میلی‌متری")}));
    // The page size is kept in report units, so the 80 mm are converted before the comparison.
    QCOMPARE(receiptWidth, toUnits(80));

    QFile broken(QDir(f.reportsFolder()).filePath(QStringLiteral("FactorPrintGheyrRasmi.fr3")));
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text breaks off in the middle of a tag, so the file exists but cannot be parsed. That is
    // a different case from a missing file, for which a default may be used.
    broken.write("<PelarinReport version=\"1\"><Page width=\"x\"");
    broken.close();
    {
      ModalDriver driver;
      driver.then([&](QWidget *modal) {
        auto *label = child<QLabel>(modal, "InfoLabel");
        // A label that has text but is hidden tells the user nothing, so it counts as no message.
        problem = label->isVisible() ? label->text() : QString();
        printOn = child<QAction>(modal, "aPrint")->isEnabled();
        pdfOn = child<QAction>(modal, "aSavePdf")->isEnabled();
        modal->close();
      });
      InvoicePrinting::aPrint(header, lines);
      QCOMPARE(driver.seenCount(), 1);
    }
    QVERIFY2(problem.contains(QStringLiteral("قالب چاپ این فاکتور خراب است")), qPrintable(problem));
    QVERIFY(!printOn);
    QVERIFY(!pdfOn);
    ProgramFolder::setPath(QString());
  }

  // The receipt API a counter window uses: straight to a printer or a PDF file,
  // 80 mm wide and as long as its lines.
  void receiptToPrinterAndPdf() {
    ReportFixture f;
    f.fillSettings();
    ProgramFolder::setPath(f.folder());
    const qint64 shortOne = f.addInvoice(1, 2, 2);
    const qint64 longOne = f.addInvoice(1, 2, 12);
    QString message;
    const QString shortPdf = QDir(m_work.path()).filePath(QStringLiteral("receipt-short.pdf"));
    const QString longPdf = QDir(m_work.path()).filePath(QStringLiteral("receipt-long.pdf"));
    QVERIFY2(InvoicePrinting::SaveInvoicePdf(shortOne, shortPdf, &message), qPrintable(message));
    QVERIFY2(InvoicePrinting::SaveInvoicePdf(longOne, longPdf, &message), qPrintable(message));
    // Reads the page size straight from the PDF's text. "/MediaBox [" is 11 characters long, and
    // the four numbers after it are left, bottom, width and height, so items 2 and 3 are taken, in
    // points.
    auto mediaBox = [](const QByteArray &pdf) {
      const int at = pdf.indexOf("/MediaBox [");
      const QList<QByteArray> v = pdf.mid(at + 11, pdf.indexOf(']', at) - at - 11).split(' ');
      return QSizeF(v.value(2).toDouble(), v.value(3).toDouble());
    };
    const QSizeF a = mediaBox(readAll(shortPdf)), b = mediaBox(readAll(longPdf));
    // 80 mm are 80 / 25.4 * 72, about 226.8 points.
    QVERIFY2(qAbs(a.width() - 80 / 25.4 * 72) < 0.5, qPrintable(QString::number(a.width())));
    // The long receipt has 12 lines against 2, so it must be taller by more than 50 mm, about
    // 141.7 points.
    QVERIFY(b.height() > a.height() + 10 * 5 / 25.4 * 72); // ten more lines of at least 5 mm
    // The space after "Page" keeps the "/Pages" node out of the count. One page shows that the
    // paper grows with the lines instead of breaking.
    QCOMPARE(readAll(longPdf).count("/Type /Page "), 1);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir(m_work.path()).filePath(QStringLiteral("receipt-printed.pdf")));
    QVERIFY2(InvoicePrinting::PrintInvoiceTo(longOne, &printer, &message), qPrintable(message));
    QVERIFY(qAbs(printer.pageLayout().pageSize().size(QPageSize::Millimeter).width() - 80) < 0.5);
    // The printer's paper must be as long as the PDF made from the same invoice; the points are
    // turned back into millimetres to compare them.
    QVERIFY(qAbs(printer.pageLayout().pageSize().size(QPageSize::Millimeter).height() - b.height() * 25.4 / 72) < 1);
    QVERIFY(!InvoicePrinting::SaveInvoicePdf(f.addInvoice(2, 2, 1), longPdf, &message)); // a purchase has none
    QCOMPARE(message, QStringLiteral("قالب چاپ این نوع فاکتور پیدا نشد."));
    ProgramFolder::setPath(QString());
  }

  // From the designer, the invoice it was opened for is previewed through the
  // template as it is on the canvas, before it is saved.
  void designerPreviewsTheRealInvoice() {
    ReportFixture f;
    f.fillSettings(false);
    ProgramFolder::setPath(f.folder());
    const qint64 id = f.addInvoice(3, 2, 2);
    QStringList seen;
    ModalDriver driver(8000);
    // Two handlers are queued because two windows open, one inside the other: the second runs
    // while the first is still waiting in its aPreview trigger.
    driver.then([&](QWidget *designer) {
      auto *form = static_cast<TReportDesignerForm *>(designer);
      form->selectObject(QStringLiteral("PishFactor"));
      child<QPlainTextEdit>(designer, "TextEdit")->setPlainText(QStringLiteral("پیش فاکتور آزمایشی"));
      // Applying changes only the template held by the designer. Nothing is saved, so the new
      // title can reach the preview only from there.
      child<QPushButton>(designer, "ApplyPropertiesButton")->click();
      QVERIFY(child<QAction>(designer, "aPreview")->isEnabled());
      trigger(designer, "aPreview"); // the preview opens over the designer
      // The answer is queued before close(), since the question is asked while the window closes.
      Seams::queueMessageAnswer(false); // do not save the change
      designer->close();
    });
    driver.then([&](QWidget *preview) {
      seen = static_cast<TReportPreviewForm *>(preview)->report().pageTexts(0);
      preview->close();
    });
    // Kind 3 and the second argument 2 match the invoice added above, so the designer opens the
    // template that this invoice prints with.
    InvoicePrinting::aPrintEdit(3, 2, nullptr, InvoicePrint::InvoiceLayout::Standard, id);
    QCOMPARE(driver.seenCount(), 2);
    QVERIFY2(seen.join(u'|').contains(QStringLiteral("پیش فاکتور آزمایشی")), qPrintable(seen.join(u'|').left(300)));
    QVERIFY(seen.join(u'|').contains(QStringLiteral("شرکت بازرگانی آرمان تجارت")));
    ProgramFolder::setPath(QString());
  }

  void designerOpensDefaultForMissingFile() {
    // This class makes no Files/Reports folder under m_work, so the save below succeeds only if
    // the folders are made on the way.
    const QString path = QDir(m_work.path()).filePath(QStringLiteral("Files/Reports/PersonOps.fr3"));
    TReportDesignerForm designer(path, InvoicePrint::DefaultLayout(QStringLiteral("PersonOps.fr3")), {});
    QVERIFY(designer.openedDefault());
    QVERIFY(designer.save());
    ReportTemplate saved;
    QCOMPARE(loadTemplateFile(path, &saved), LoadResult::Loaded);
    QVERIFY(saved == InvoicePrint::DefaultLayout(QStringLiteral("PersonOps.fr3")));
  }

  void failedSaveKeepsOldFile() {
    // A name at the file-name limit: the file exists, but no temporary file can be
    // made beside it, so the save fails before anything is replaced.
    const QString path = QDir(m_work.path()).filePath(QString(251, u'a') + QStringLiteral(".fr3"));
    QString error;
    // 251 letters and ".fr3" make 255 characters, the longest file name that common file systems
    // accept, so any longer name beside it is refused.
    QVERIFY(saveTemplateFile(path, InvoicePrint::DefaultLayout(QStringLiteral("FactorPrintGheyrRasmi.fr3")), &error));
    const QByteArray before = readAll(path);
    // readAll() gives an empty array for an unreadable file, so without this check the later
    // comparisons could hold between two failed reads.
    QVERIFY(!before.isEmpty());
    TReportDesignerForm designer(path, ReportTemplate(), {});
    designer.selectObject(QStringLiteral("Memo1"));
    child<QDoubleSpinBox>(&designer, "XEdit")->setValue(3);
    child<QPushButton>(&designer, "ApplyPropertiesButton")->click();
    QVERIFY(!designer.save());
    // The change must still count as unsaved, or closing the window would drop it without asking.
    QVERIFY(designer.isModified());
    QCOMPARE(Seams::shownTexts().size(), 1);
    QVERIFY(Seams::shownTexts().first().contains(QStringLiteral("ذخیره نشد")));
    QCOMPARE(readAll(path), before);
    // Closing with the changes asks; "Yes" tries again, fails again and keeps the window.
    Seams::clear();
    designer.show();
    Seams::queueMessageAnswer(true);
    QVERIFY(!designer.close());
    // Two texts are expected: the question about saving, and the message that the save failed
    // again.
    QCOMPARE(Seams::shownTexts().size(), 2);
    QCOMPARE(readAll(path), before);
    // "No" gives up the change, which is the way out while the file cannot be written.
    Seams::queueMessageAnswer(false);
    QVERIFY(designer.close());
  }

  void reportOptionDialog() {
    // The dialog takes its starting texts from these two globals and hands the result back through
    // them, so they are set before it is built.
    ReportTitle = QStringLiteral("لیست مشتریان");
    ReportFooter.clear();
    {
      TReportOptionForm form;
      QCOMPARE(child<QLineEdit>(&form, "TitleEdit")->text(), QStringLiteral("لیست مشتریان"));
      child<QLineEdit>(&form, "FooterEdit")->setText(QStringLiteral("پانوشت"));
      child<QPushButton>(&form, "PrintButton")->click();
      QCOMPARE(form.result(), int(QDialog::Accepted));
    }
    QCOMPARE(ReportTitle, QStringLiteral("لیست مشتریان"));
    QCOMPARE(ReportFooter, QStringLiteral("پانوشت"));
    {
      TReportOptionForm form;
      child<QPushButton>(&form, "ReturnButton")->click();
    }
    // Leaving by the return button empties both texts, the title the dialog opened with included.
    QVERIFY(ReportTitle.isEmpty());
    QVERIFY(ReportFooter.isEmpty());
  }

private:
  // The folder and its contents are deleted with the test object. All tests write into it, so a
  // file name used twice would carry one test's result into another.
  QTemporaryDir m_work;
};

QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"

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
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

using namespace Report;

namespace {

void screenshot(QWidget *window, const char *name) {
  const QString dir = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR");
  if (dir.isEmpty())
    return;
  window->grab().save(QDir(dir).filePath(QLatin1String(name)));
}

template <class T> T *child(QWidget *w, const char *name) {
  T *c = w->findChild<T *>(QLatin1String(name));
  if (!c)
    qFatal("no child %s", name);
  return c;
}

void trigger(QWidget *w, const char *action) { child<QAction>(w, action)->trigger(); }

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestReportWindows : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QVERIFY(m_work.isValid());
    QDir::setCurrent(m_work.path());
    QApplication::setLayoutDirection(Qt::RightToLeft);
    Seams::setTestMode(true);
    TodayDate = QStringLiteral("1403/05/20");
  }
  void init() { Seams::clear(); }

  void previewPagesZoomAndPdf() {
    ReportFixture f;
    f.fillSettings();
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
    QCOMPARE(preview.currentPage(), 1);
    trigger(&preview, "aLastPage");
    QCOMPARE(label->text(), QStringLiteral("صفحه %1 از %1").arg(pages));
    QVERIFY(!child<QAction>(&preview, "aNextPage")->isEnabled());
    trigger(&preview, "aFirstPage");
    QCOMPARE(preview.currentPage(), 0);

    auto *view = child<QWidget>(&preview, "PageView");
    const int width = view->width();
    trigger(&preview, "aZoomIn");
    QVERIFY(view->width() > width);
    trigger(&preview, "aZoomOut");
    QCOMPARE(view->width(), width);

    const QString pdf = QDir(m_work.path()).filePath(QStringLiteral("saved"));
    Seams::queueFileName(pdf);
    trigger(&preview, "aSavePdf");
    QVERIFY(readAll(pdf + QStringLiteral(".pdf")).startsWith("%PDF"));

    // Printing paints the same pages on the printer's paper.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir(m_work.path()).filePath(QStringLiteral("printed.pdf")));
    QVERIFY(TReportPreviewForm::printReport(preview.document(), &printer));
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

    // No line: nothing is shown.
    ModalDriver none(500);
    InvoicePrinting::aPrint(header, ReportDataset(InvoicePrint::kLinesDataset, lines.fields()));
    QCOMPARE(none.seenCount(), 0);
    ProgramFolder::setPath(QString());
  }

  void designerMovesSavesAndReloads() {
    const QString path = QDir(m_work.path()).filePath(QStringLiteral("FactorPrintRasmi.fr3"));
    QString error;
    QVERIFY(saveTemplateFile(path, InvoicePrint::DefaultLayout(QStringLiteral("FactorPrintRasmi.fr3")), &error));
    TReportDesignerForm designer(path, ReportTemplate(), InvoicePrinting::InvoiceDesignerFields());
    designer.resize(1280, 820);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    QVERIFY(!designer.openedDefault());
    const double x0 = designer.currentTemplate().findObject(QStringLiteral("Picture1"))->x;

    // Drag the logo 10 mm to the left with the mouse.
    designer.selectObject(QStringLiteral("Picture1"));
    QGraphicsView *view = designer.view();
    QGraphicsItem *item = nullptr;
    for (QGraphicsItem *i : view->scene()->items())
      if (i->data(0).toString() == QLatin1String("Picture1"))
        item = i;
    QVERIFY(item);
    view->centerOn(item);
    QApplication::processEvents();
    screenshot(&designer, "report-designer.png");
    const QPoint start = view->mapFromScene(item->mapToScene(item->boundingRect().center()));
    const QPoint end = view->mapFromScene(item->mapToScene(item->boundingRect().center() + QPointF(-10, 0)));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
    for (int step = 1; step <= 5; ++step)
      QTest::mouseMove(view->viewport(), start + (end - start) * step / 5);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, end);
    QTRY_VERIFY(designer.isModified());
    const double x1 = designer.currentTemplate().findObject(QStringLiteral("Picture1"))->x;
    QVERIFY2(qAbs(x1 - (x0 - 10)) <= 0.5, qPrintable(QStringLiteral("%1 -> %2").arg(x0).arg(x1)));

    // Properties: resize it, then undo the resize.
    designer.selectObject(QStringLiteral("Memo1"));
    child<QDoubleSpinBox>(&designer, "WEdit")->setValue(120);
    child<QPushButton>(&designer, "ApplyPropertiesButton")->click();
    QCOMPARE(designer.currentTemplate().findObject(QStringLiteral("Memo1"))->w, 120.0);
    trigger(&designer, "aUndo");
    QCOMPARE(designer.currentTemplate().findObject(QStringLiteral("Memo1"))->w, 133.0);

    // Add and delete named objects.
    trigger(&designer, "aAddText");
    const QString added = designer.selectedObject();
    QVERIFY(added.startsWith(QStringLiteral("Memo")) && designer.currentTemplate().findObject(added));
    trigger(&designer, "aDelete");
    QVERIFY(!designer.currentTemplate().findObject(added));

    trigger(&designer, "aSave");
    QVERIFY(!designer.isModified());
    ReportTemplate reloaded;
    QCOMPARE(loadTemplateFile(path, &reloaded), LoadResult::Loaded);
    QVERIFY(reloaded == designer.currentTemplate());
    QCOMPARE(reloaded.findObject(QStringLiteral("Picture1"))->x, x1);
  }

  void designerOpensDefaultForMissingFile() {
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
    QVERIFY(saveTemplateFile(path, InvoicePrint::DefaultLayout(QStringLiteral("FactorPrintGheyrRasmi.fr3")), &error));
    const QByteArray before = readAll(path);
    QVERIFY(!before.isEmpty());
    TReportDesignerForm designer(path, ReportTemplate(), {});
    designer.selectObject(QStringLiteral("Memo1"));
    child<QDoubleSpinBox>(&designer, "XEdit")->setValue(3);
    child<QPushButton>(&designer, "ApplyPropertiesButton")->click();
    QVERIFY(!designer.save());
    QVERIFY(designer.isModified());
    QCOMPARE(Seams::shownTexts().size(), 1);
    QVERIFY(Seams::shownTexts().first().contains(QStringLiteral("ذخیره نشد")));
    QCOMPARE(readAll(path), before);
    // Closing with the changes asks; "Yes" tries again, fails again and keeps the window.
    Seams::clear();
    designer.show();
    Seams::queueMessageAnswer(true);
    QVERIFY(!designer.close());
    QCOMPARE(Seams::shownTexts().size(), 2);
    QCOMPARE(readAll(path), before);
    Seams::queueMessageAnswer(false);
    QVERIFY(designer.close());
  }

  void reportOptionDialog() {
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
    QVERIFY(ReportTitle.isEmpty());
    QVERIFY(ReportFooter.isEmpty());
  }

private:
  QTemporaryDir m_work;
};

QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"

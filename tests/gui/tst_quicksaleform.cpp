// The quick sale window driven by the keyboard as a scanner types: five lines
// by barcode and Enter, "*" for a quantity, Delete, a mixed payment with
// change, Enter saves and the receipt is written as a PDF; the window is then
// ready for the next customer. Each scan's time on 10,000 options is printed.
// With PELARIN_SCREENSHOT_DIR set, a 1024x768 screenshot is written there.
#include "common/appvalues.h"
#include "common/programfolder.h"
#include "common/records.h"
#include "common/textchecks.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "core/invoice_fixture.h"
#include "core/reportfixture.h"
#include "counter/core/countervalues.h"
#include "counter/quicksaleform.h"
#include "money/core/moneytext.h"
#include "gui/catalogue_fixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QtTest>

using namespace CatalogueTest;
using namespace InvoiceFixture;

class TestQuickSaleForm : public CatalogueWindowTest {
  Q_OBJECT

  static void type(QWidget *box, const QString &text) {
    for (QChar c : text)
      QTest::keyClick(box, c.toLatin1());
  }

private slots:
  void fiveLinesMixedPaymentReceipt() {
    ReportFixture fixture;
    ProgramFolder::setPath(fixture.folder());
    TodayDate = QStringLiteral("1404/05/10");
    fillShop();
    fillManyOptions(10000);
    for (qint64 id : {Pen, Book, Cable, Repair, Delivery})
      TLib::ExecSql("UPDATE KalaOption SET BarCode = ? WHERE KalaOptionId = ?", {QStringLiteral("62600%1").arg(id), id});
    const QString pdf = fixture.folder() + QStringLiteral("/receipt.pdf");
    ReceiptPdfPath = pdf;

    auto *form = new TQuickSaleForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->resize(1024, 768);
    showActive(form, "quick sale");
    auto *code = child<ZvEdit>(form, "CodeEdit");
    QTRY_VERIFY(code->hasFocus());

    QElapsedTimer clock;
    qint64 slowest = 0;
    for (qint64 id : {Pen, Book, Cable, Repair, Delivery, Pen}) {
      type(code, QStringLiteral("62600%1").arg(id));
      clock.start();
      QTest::keyClick(code, Qt::Key_Return);
      slowest = std::max(slowest, clock.nsecsElapsed() / 1000);
    }
    qInfo("slowest scan to its shown line on 10,000 options: %lld us", static_cast<long long>(slowest));
    const auto &lines = form->sale().invoice().lines;
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0).Number, qint64(2)); // the second Pen
    type(code, QStringLiteral("*3"));
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(lines.at(4).Number, qint64(3));
    type(code, QStringLiteral("000"));
    QTest::keyClick(code, Qt::Key_Return);
    QVERIFY(child<QLabel>(form, "InfoLabel")->text().contains(QStringLiteral("000")));
    QCOMPARE(code->text(), QString());
    QTest::keyClick(code, Qt::Key_Delete); // the empty box: the current line goes
    QCOMPARE(lines.size(), 4);
    type(code, QStringLiteral("626005"));
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(lines.size(), 5);

    const qint64 total = form->sale().total();
    QVERIFY(child<QLabel>(form, "TotalLabel")->text().contains(Money::GroupedAmount(total)));
    QVERIFY(child<QLabel>(form, "WordsLabel")->text().endsWith(QStringLiteral("ریال")));

    // Mixed: F11 puts the whole total on the card, which is cut to 100,000; F12
    // presets the rest in cash, 50,000 more is handed over; Enter saves.
    QTest::keyClick(code, Qt::Key_F11);
    auto *card = child<ZvEdit>(form, "CardEdit");
    QTRY_VERIFY(card->hasFocus());
    QCOMPARE(TLib::PriceToString(card->text()).toLongLong(), total);
    card->setText(QStringLiteral("100000"));
    QTest::keyClick(card, Qt::Key_F12);
    auto *cash = child<ZvEdit>(form, "CashEdit");
    QTRY_VERIFY(cash->hasFocus());
    QCOMPARE(TLib::PriceToString(cash->text()).toLongLong(), total - 100000);
    cash->setText(QString::number(total - 100000 + 50000));
    QVERIFY(child<QLabel>(form, "ChangeLabel")->text().contains(QStringLiteral("50,000")));

    const QByteArray dir = qgetenv("PELARIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      form->setFont(QFont(QStringLiteral("Vazirmatn"), 9));
      QApplication::processEvents();
      form->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/quick-sale-1024.png"));
    }

    QTest::keyClick(cash, Qt::Key_Return);
    const qint64 id = form->lastFactorId();
    QVERIFY(id > 0);
    QCOMPARE(TLib::ScalarQuery("SELECT Pay FROM Factor WHERE FactorId = ?", {id}).toInt(), 1);
    QCOMPARE(TLib::ScalarQuery("SELECT GROUP_CONCAT(PayKind || ':' || Amount) FROM "
                               "(SELECT * FROM FactorPayment WHERE FactorId = ? ORDER BY PayKind)",
                               {id})
                 .toString(),
             QStringLiteral("1:%1,2:100000").arg(total - 100000));
    QVERIFY(QFile::exists(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (text.waitForFinished(10000) && text.exitCode() == 0)
      QVERIFY(QString::fromUtf8(text.readAllStandardOutput())
                  .normalized(QString::NormalizationForm_KC)
                  .contains(QStringLiteral("مشتری گذری")));

    // Ready for the next customer.
    QVERIFY(form->sale().empty());
    QVERIFY(cash->text().isEmpty() && card->text().isEmpty());
    QTRY_VERIFY(code->hasFocus());
    QVERIFY(child<QLabel>(form, "InfoLabel")->text().contains(QStringLiteral("ثبت شد")));
    QVERIFY(consistencyProblems({}).filter("invoice").isEmpty());
    ReceiptPdfPath.clear();
    form->close();
  }
};

QTEST_MAIN(TestQuickSaleForm)
#include "tst_quicksaleform.moc"

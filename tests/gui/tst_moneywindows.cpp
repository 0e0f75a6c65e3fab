// The day's report, debtors, low-stock and stock-card windows on a small shop:
// what they show, their PDF, and their commands refused for a group without
// rights and allowed for the administrators. With PELARIN_SCREENSHOT_DIR set,
// 1024x768 screenshots are written there.
#include "catalogue/core/cataloguevalues.h"
#include "catalogue/lowstockform.h"
#include "common/appvalues.h"
#include "common/records.h"
#include "controls/checkedcontrols.h"
#include "controls/shamsidateedit.h"
#include "controls/zvgrid.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "counter/quicksaleform.h"
#include "gui/catalogue_fixture.h"
#include "gui/modaldriver.h"
#include "invoices/core/invoice_store.h"
#include "money/chequelistform.h"
#include "money/core/payments.h"
#include "money/dayreportform.h"
#include "money/debtorsform.h"
#include "money/paymenteditform.h"
#include "windowservices/rights.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace CatalogueTest;
using namespace InvoiceFixture;

namespace {
// Stores an invoice of one line at a fixed price of 10000 a unit, so a quantity of "4" makes
// 40000, and returns its FactorId, read from the header only after SaveInvoice has run. It serves
// purchases as well as sales; kind decides which. A line or invoice that is refused ends the whole
// program through qFatal, so callers use the id without checking it.
qint64 sale(int kind, qint64 person, const QString &date, qint64 option, const QString &quantity, bool cash) {
  Invoices::Invoice inv = Invoices::NewInvoice(kind, person);
  Invoices::SetOfficial(inv, false, nullptr);
  inv.header.FactorDate = date;
  inv.header.NaghdPay = cash;
  Invoices::LineEntry e;
  e.kalaOptionId = option;
  e.kalaOptionName = QStringLiteral("كالا");
  e.quantity = quantity;
  e.price = QStringLiteral("10000");
  if (!Invoices::EnterLine(inv, e).ok || !Invoices::SaveInvoice(inv).saved)
    qFatal("invoice not saved");
  return inv.header.FactorId;
}

// Does nothing unless the directory variable is set. The font change is followed by processEvents
// so that pending layout and paint events are handled before the window is grabbed.
void screenshot(QWidget *w, const char *name) {
  const QString dir = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR");
  if (dir.isEmpty())
    return;
  w->setFont(QFont(QStringLiteral("Vazirmatn"), 9));
  QApplication::processEvents();
  w->grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
}

bool on(QWidget *w, const char *action) { return child<QAction>(w, action)->isEnabled(); }
} // namespace

// Each test opens its own TestDb and fills the shop again, so invoices and groups stored by one
// test do not count in the other. The first follows one set of invoices through four windows, so
// its expected figures depend on each other: changing a quantity, date or payment in the setup
// shifts several of them.
class TestMoneyWindows : public CatalogueWindowTest {
  Q_OBJECT

private slots:
  void reportsOfASmallShop() {
    TestDb db;
    // Fixed because the results depend on it: the day report opens on this date, and the debtors'
    // days are counted up to it.
    TodayDate = QStringLiteral("1404/05/10");
    fillShop();
    // The minimum equals the stock the pens end with, so the low-stock list is tested at the
    // boundary, where stock and minimum are the same.
    TLib::ExecSql("UPDATE KalaOption SET MinNumber = 9 WHERE KalaOptionId = ?", {Pen});
    sale(Invoices::Purchase, CompanyWithId, "1404/05/01", Pen, "5", true);
    sale(Invoices::Sale, UnofficialPerson, "1404/05/03", Pen, "4", false);
    const qint64 cashSale = sale(Invoices::Sale, UnofficialPerson, "1404/05/10", Pen, "3", true);
    sale(Invoices::Sale, OfficialPerson, "1404/05/10", Cable, "2", false);
    // One pen of the cash sale comes back and its 10,000 goes back in cash.
    const Invoices::ReturnResult back =
        Invoices::MakeReturn(cashSale, {{Invoices::LoadInvoice(cashSale)->lines.at(0).FactorDetailsId, 1}});
    // One pen at 10000 from a sale that was paid in cash, so the whole price can be handed back.
    QCOMPARE(back.refundable, qint64(10000));
    // The refund is recorded on the return's own invoice, not on the sale it came from.
    QVERIFY(Money::RecordRefund(back.FactorId, Money::Cash).ok);

    auto *day = new TDayReportForm;
    day->setAttribute(Qt::WA_DeleteOnClose);
    day->resize(1024, 768);
    showActive(day, "day report");
    // Two sales fall on 05/10: three pens for cash (30000) and two cables on credit (20000). The
    // sale of 05/03 and the purchase of 05/01 lie outside the day.
    QCOMPARE(day->report().salesCount, 2);
    QCOMPARE(day->report().received[Money::Cash], qint64(30000));
    QCOMPARE(day->report().returnsCount, 1);
    // Finds a row by its title, so the checks do not depend on the order of the rows. A title that
    // is absent gives "missing", which shows up in the failure message instead of an empty text.
    const auto amountOf = [day](const QString &title) {
      for (int row = 0; row < day->grid()->rowCount(); ++row)
        if (day->grid()->displayText(row, "Title") == title)
          return day->grid()->displayText(row, "Amount");
      return QStringLiteral("missing");
    };
    QCOMPARE(amountOf(QStringLiteral("جمع برگشت از فروش")), QStringLiteral("10,000"));
    // Net sales: 30000 + 20000 sold, less the 10000 returned.
    QCOMPARE(amountOf(QStringLiteral("فروش خالص")), QStringLiteral("40,000"));
    QCOMPARE(amountOf(QStringLiteral("پس دادن نقد بابت برگشت")), QStringLiteral("10,000"));
    // Cash received less cash handed back: 30000 - 10000. The credit sale adds nothing here.
    QCOMPARE(day->grid()->displayText(day->grid()->rowCount() - 1, "Amount"), QStringLiteral("20,000")); // in the till
    screenshot(day, "day-report-return-1024.png");
    QTemporaryDir dir;
    Seams::clear();
    // The file name is queued before the command is triggered, to answer its request for one. It
    // has no extension; the check below expects the command to add ".pdf".
    Seams::queueFileName(dir.filePath(QStringLiteral("day")));
    child<QAction>(day, "aSavePdf")->trigger();
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("day.pdf"))).size() > 0);
    child<ShamsiDateEdit>(day, "DayEdit")->setText(QStringLiteral("1404/05/03"));
    child<QAction>(day, "aShow")->trigger();
    // The four pens of 05/03, sold on credit at 10000 each.
    QCOMPARE(day->report().onCredit, qint64(40000));
    screenshot(day, "day-report-1024.png");
    day->close();

    auto *debtors = new TDebtorsForm;
    debtors->setAttribute(Qt::WA_DeleteOnClose);
    debtors->resize(1024, 768);
    showActive(debtors, "debtors");
    // Only the two credit sales leave a debt: 40000 since 05/03 and 20000 since 05/10. The first
    // is 7 days old today.
    QCOMPARE(debtors->grid()->rowCount(), 2);
    QCOMPARE(debtors->grid()->value(0, "PersonId").toLongLong(), qint64(UnofficialPerson)); // oldest unpaid first
    QCOMPARE(debtors->grid()->value(0, "Days").toInt(), 7);
    child<ZvEdit>(debtors, "MinimumEdit")->setText(QStringLiteral("30000"));
    child<QAction>(debtors, "aShow")->trigger();
    // A minimum of 30000 keeps the debt of 40000 and drops the one of 20000.
    QCOMPARE(debtors->grid()->rowCount(), 1);
    screenshot(debtors, "debtors-1024.png");
    debtors->close();

    auto *low = new TLowStockForm;
    low->setAttribute(Qt::WA_DeleteOnClose);
    low->resize(1024, 768);
    showActive(low, "low stock");
    QCOMPARE(low->grid()->rowCount(), 1); // Pen: 10 + 5 - 4 - 3 + 1 back = 9, at its minimum
    QCOMPARE(low->grid()->value(0, "Stock").toLongLong(), qint64(9));
    screenshot(low, "low-stock-1024.png");
    {
      // Enter on the row opens its stock card.
      ModalDriver driver;
      // The closing step is set up before the key press, because the stock card is opened from
      // within that key press and has to be closed there.
      driver.then(ModalDriver::closeWindow());
      low->grid()->view()->setFocus();
      QTest::keyClick(low->grid()->view(), Qt::Key_Return);
      QCOMPARE(driver.seenNames(), QStringList{QStringLiteral("StockCardForm")});
    }
    low->close();

    // The option is passed through this global, so it must be set before the form is constructed.
    StockCardOptionId = Pen;
    auto *card = new TStockCardForm;
    card->setAttribute(Qt::WA_DeleteOnClose);
    showActive(card, "stock card");
    // Purchase, two sales and the return, which take the stock from 10 through 15, 11 and 8 to 9.
    // The start label checked below holds the opening 10.
    QCOMPARE(card->grid()->rowCount(), 4); // the return's row last
    QCOMPARE(card->grid()->value(3, "Stock").toLongLong(), qint64(9));
    QVERIFY(child<QLabel>(card, "StartLabel")->text().endsWith(QStringLiteral("10")));
    screenshot(card, "stock-card.png");
    card->close();
  }

  // A group without rights rows has every secured command of the new windows
  // refused; the administrators have every one.
  void rightsOfTheNewWindows() {
    TestDb db;
    TodayDate = QStringLiteral("1404/05/10");
    fillShop();
    // Only the group itself is inserted, with no rights rows for it, which is the case under test.
    TLib::ExecSql("INSERT INTO GroupUser (GroupUserId, GroupName) VALUES (7, 'صندوق')");
    // A function for each window rather than a window, so that every group gets a fresh one and no
    // enabled state is carried over from the group before. A new secured command has to be added
    // to its list here to be checked.
    const struct {
      std::function<QWidget *()> make;
      QStringList secured;
    } windows[] = {
        {[] { return new TQuickSaleForm; }, {"aSave", "aDeleteLine", "aPersonChoose", "aReturn"}},
        {[] { return new TChequeListForm; }, {"aDeposit", "aClear", "aBounce", "aReturnDrawer", "aEndorse", "aExportExcel"}},
        {[] { return new TDayReportForm; }, {"aPrint", "aPrint80", "aExportExcel", "aSavePdf"}},
        {[] { return new TDebtorsForm; }, {"aPrint", "aExportExcel", "aSavePdf"}},
        {[] { return new TLowStockForm; }, {"aStockCard", "aPrint", "aExportExcel"}},
        {[] { return new TPaymentEditForm; }, {"aSave"}},
    };
    // Refused by its keys too: Delete keeps the line, Enter in the cash box stores nothing.
    {
      // This local variable hides the helper function of the same name until the end of the block.
      auto *sale = new TQuickSaleForm;
      sale->setAttribute(Qt::WA_DeleteOnClose);
      TLib::SecureForm(sale, QStringLiteral("7"));
      showActive(sale, "quick sale");
      auto *code = child<ZvEdit>(sale, "CodeEdit");
      code->setText(QStringLiteral("P-1"));
      QTest::keyClick(code, Qt::Key_Return);
      // Entering a code is not refused, so there is a line for Delete to act on.
      QCOMPARE(sale->sale().invoice().lines.size(), 1);
      QTest::keyClick(code, Qt::Key_Delete);
      QCOMPARE(sale->sale().invoice().lines.size(), 1);
      auto *cash = child<ZvEdit>(sale, "CashEdit");
      cash->setText(QStringLiteral("1000000"));
      QTest::keyClick(cash, Qt::Key_Return);
      // Counts the whole table, which works because no invoice has been stored earlier in this
      // test.
      QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM Factor").toInt(), 0);
      sale->close();
    }
    for (const auto &w : windows) {
      for (const char *group : {"7", "1"}) {
        std::unique_ptr<QWidget> window(w.make());
        // For the administrators the window itself must be allowed. For group 7 either answer
        // passes, since this test is about the commands inside it.
        QVERIFY(TLib::SecureFormShow(window.get(), QString::fromLatin1(group)) || QByteArray(group) == "7");
        TLib::SecureForm(window.get(), QString::fromLatin1(group));
        // Each command's enabled state must equal "the group is 1", so one check covers both the
        // refusal for 7 and the permission for 1. The message names the window, command and group
        // that failed.
        for (const QString &a : w.secured)
          QVERIFY2(on(window.get(), a.toLatin1().constData()) == (QByteArray(group) == "1"),
                   qPrintable(window->objectName() + '.' + a + " for group " + group));
      }
    }
  }
};

QTEST_MAIN(TestMoneyWindows)
#include "tst_moneywindows.moc"

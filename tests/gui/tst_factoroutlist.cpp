// The invoice list offscreen: what it shows at start, the tabs by F1-F3 while
// the grid has the focus, each filter, Insert on the purchase tab landing on
// the new invoice, ticks and their sum, the detail panel and the preview from
// the list. With PELARIN_SCREENSHOT_DIR set, a screenshot of the list with
// ticks and an open detail panel is written there.
#include "common/appvalues.h"
#include "common/bidi.h"
#include "common/records.h"
#include "common/settings.h"
#include "controls/checkedcontrols.h"
#include "controls/shamsicalendar.h"
#include "controls/shamsidateedit.h"
#include "controls/zvgrid.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "customers/personsearchform.h"
#include "gui/catalogue_fixture.h"
#include "gui/modaldriver.h"
#include "invoices/core/invoice_store.h"
#include "invoices/core/invoicevalues.h"
#include "invoices/factoroutlistform.h"
#include "invoices/factorouteditform.h"
#include "invoices/factorpreviewform.h"
#include "invoices/invoicelinesgrid.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace CatalogueTest;
using namespace InvoiceFixture;
using namespace Invoices;

namespace {

const QString kNoSelection = QStringLiteral("انتخاب شده : 0 , جمع مبلغ : 0");

// An invoice of the kind through the editor's core, then dated and priced as asked.
qint64 addInvoice(int kind, const char *date, qint64 total, qint64 person = 0, int lines = 1,
                  bool official = false) {
  Invoice invoice = NewInvoice(kind, person);
  if (!SetOfficial(invoice, official, nullptr))
    qFatal("official flag refused");
  for (int i = 0; i < lines; ++i) {
    LineEntry e;
    e.kalaOptionId = Repair; // a service: no stock in the way
    e.kalaOptionName = QStringLiteral("تعمير");
    e.quantity = QStringLiteral("1");
    e.price = QString::number(total / lines);
    if (!EnterLine(invoice, e).ok)
      qFatal("line refused");
  }
  invoice.header.FactorDate = QString::fromLatin1(date);
  if (!SaveInvoice(invoice).saved)
    qFatal("not saved");
  TLib::ExecSql("UPDATE Factor SET TotalPrice = ? WHERE FactorId = ?", {total, invoice.header.FactorId});
  return invoice.header.FactorId;
}

QList<qint64> listed(ZvGrid *grid) {
  QList<qint64> ids;
  for (int row = 0; row < grid->rowCount(); ++row)
    ids << grid->value(row, QStringLiteral("FactorId")).toLongLong();
  return ids;
}

QAction *action(QWidget *w, const char *name) { return child<QAction>(w, name); }

// With PELARIN_SCREENSHOT_DIR set: every invoice listed, written there at two widths as NAME-WIDTH.png.
void screenshots(TFactorOutListForm *list, const char *name) {
  const QByteArray dir = qgetenv("PELARIN_SCREENSHOT_DIR");
  if (dir.isEmpty())
    return;
  QFontDatabase::addApplicationFont(sourcePath(QStringLiteral("resources/fonts/Vazirmatn-Regular.ttf")));
  list->setFont(QFont(QStringLiteral("Vazirmatn"), 9));
  child<ZvCombo>(list, "TaxStateCombo")->setCurrentIndex(0);
  action(list, "aFilter")->trigger();
  for (const QSize size : {QSize(1366, 700), QSize(1024, 700)}) {
    list->resize(size);
    QApplication::processEvents();
    QVERIFY(list->grab().save(QString::fromLocal8Bit(dir) +
                              QStringLiteral("/%1-%2.png").arg(QLatin1String(name)).arg(size.width())));
  }
}

} // namespace

class TestFactorOutList : public CatalogueWindowTest {
  Q_OBJECT

  std::unique_ptr<TestDb> m_db;
  // 1 sale 1403, 2 purchase 1403 (customer 2), 3 pro-forma, 4 sale 1404 official (customer 2, paid),
  // 5 sale dated after today.
  qint64 m_ids[5] = {};

  TFactorOutListForm *openList() {
    prepare();
    auto *list = new TFactorOutListForm;
    list->resize(1280, 720);
    showActive(list, "invoice list");
    return list;
  }

  // A fresh shop and its invoices; the database lives until the next test's.
  void prepare() {
    m_db.reset();
    m_db = std::make_unique<TestDb>();
    TodayDate = QStringLiteral("1404/05/10");
    fillShop();
    m_ids[0] = addInvoice(Sale, "1403/02/01", 1000, 1, 4);
    m_ids[1] = addInvoice(Purchase, "1403/07/15", 2500, 2);
    m_ids[2] = addInvoice(ProForma, "1404/01/20", 10000);
    m_ids[3] = addInvoice(Sale, "1404/03/14", 40000, 2, 1, true);
    SetPaid(m_ids[3], true);
    m_ids[4] = addInvoice(Sale, "1404/06/01", 7000);
  }

private slots:
  void opensWithEveryKindUpToTodayNewestFirst() {
    TFactorOutListForm *list = openList();
    QCOMPARE(list->tabs()->currentIndex(), 0);
    QCOMPARE(child<ShamsiDateEdit>(list, "ToDateEdit")->text(), QStringLiteral("1404/05/10"));
    QVERIFY(child<ShamsiDateEdit>(list, "FromDateEdit")->text().isEmpty());
    QCOMPARE(listed(list->grid()), (QList<qint64>{m_ids[3], m_ids[2], m_ids[1], m_ids[0]}));
    QCOMPARE(QApplication::focusWidget(), list->grid()->view());
    QCOMPARE(list->grid()->displayText(0, "PayStr"), QStringLiteral("پرداخت شده"));
    QCOMPARE(list->grid()->displayText(0, "FactorPrintTypeName"), QStringLiteral("رسمي")); // as stored
    // Every kind together: the kind in a column, no footer adding sales and purchases, sums per kind below.
    QCOMPARE(list->grid()->displayText(0, "FactorTypeName"), QStringLiteral("فروش"));
    QCOMPARE(list->grid()->displayText(2, "FactorTypeName"), QStringLiteral("خريد"));
    QCOMPARE(list->grid()->footerText("TotalPrice"), QString());
    QCOMPARE(TLib::WithoutDirectionMarks(child<QLabel>(list, "KindSumsLabel")->text()),
             QStringLiteral("فروش: 41,000    خرید: 2,500    فروش منهای خرید: 38,500    پیش‌فاکتور: 10,000"));
    QTest::keyClick(list->grid()->view(), Qt::Key_F1);
    QCOMPARE(list->grid()->footerText("TotalPrice"), QStringLiteral("41,000")); // one kind: summed
    QCOMPARE(list->selectionLabel()->text(), kNoSelection);
  }

  // Docked in a page whose focus is elsewhere, the list's keys work at once;
  // a double-click on a row opens its preview.
  void keysAsSoonAsShownAndDoubleClick() {
    prepare();
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *elsewhere = new QLineEdit(&page);
    layout->addWidget(elsewhere);
    page.resize(1280, 760);
    showActive(&page, "page");
    elsewhere->setFocus();
    QCOMPARE(QApplication::focusWidget(), elsewhere);
    auto *list = new TFactorOutListForm(&page);
    layout->addWidget(list);
    list->show();
    QTRY_VERIFY(list->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QCOMPARE(list->tabs()->currentIndex(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QCOMPARE(list->tabs()->currentIndex(), 1);

    ModalDriver driver;
    qint64 previewed = 0;
    driver.then([&previewed](QWidget *modal) {
      previewed = PreviewFactorId;
      modal->close();
    });
    ZvGrid *grid = list->grid();
    doubleClickRow(grid, 0, 3);
    QVERIFY(driver.idle());
    QCOMPARE(previewed, grid->value(0, QStringLiteral("FactorId")).toLongLong());
  }

  // Esc in an open calendar closes it; Esc in the list goes home.
  void escapeClosesTheCalendarThenGoesHome() {
    TFactorOutListForm *list = openList();
    HomeRecorder host;
    auto *from = child<ShamsiDateEdit>(list, "FromDateEdit");
    from->setFocus();
    QTest::keyClick(from, Qt::Key_F4);
    QWidget *calendar = from->popup();
    QVERIFY(calendar->isVisible());
    QTest::keyClick(calendar, Qt::Key_Escape);
    QVERIFY(!calendar->isVisible());
    QCOMPARE(host.homePages, 0);
    QTest::keyClick(list->grid()->view(), Qt::Key_Escape);
    QCOMPARE(host.homePages, 1);
  }

  void tabsByKeysWhileTheGridHasTheFocus() {
    TFactorOutListForm *list = openList();
    const struct {
      Qt::Key key;
      int tab;
      QList<qint64> ids;
    } cases[] = {{Qt::Key_F2, 2, {m_ids[1]}},
                 {Qt::Key_F3, 3, {m_ids[2]}},
                 {Qt::Key_F1, 1, {m_ids[3], m_ids[0]}}};
    for (const auto &c : cases) {
      list->grid()->view()->setFocus();
      QTest::keyClick(list->grid()->view(), c.key);
      QCOMPARE(list->tabs()->currentIndex(), c.tab);
      QCOMPARE(listed(list->grid()), c.ids);
      // Only the open tab holds rows.
      QCOMPARE(child<ZvGrid>(list, "GridAll")->recordCount(), 0);
    }
  }

  void eachFilter() {
    TFactorOutListForm *list = openList();
    auto rerun = [list](QWidget *from) { QTest::keyClick(from, Qt::Key_Return); };
    auto *year = child<ZvEdit>(list, "FiscalYearEdit");
    auto *from = child<ShamsiDateEdit>(list, "FromDateEdit");
    auto *to = child<ShamsiDateEdit>(list, "ToDateEdit");
    auto *printType = child<ZvCombo>(list, "PrintTypeCombo");
    auto *unpaid = child<QCheckBox>(list, "UnpaidOnlyCheck");

    // The radio group and the print-type box apply together.
    child<QRadioButton>(list, "OfficialRadio")->click();
    QCOMPARE(listed(list->grid()), (QList<qint64>{m_ids[3]}));
    printType->setValue(QStringLiteral("2"));
    rerun(list->grid()->view());
    QVERIFY(listed(list->grid()).isEmpty());
    child<QRadioButton>(list, "AllRadio")->click();
    QCOMPARE(listed(list->grid()), (QList<qint64>{m_ids[2], m_ids[1], m_ids[0]}));
    printType->setCurrentIndex(-1);

    // The year: the dates of that year, Enter in its box runs the filter.
    year->setFocus();
    typeText(year, QStringLiteral("1403"));
    rerun(year);
    QCOMPARE(listed(list->grid()), (QList<qint64>{m_ids[1], m_ids[0]}));
    year->setText(QStringLiteral("140"));
    rerun(year);
    QCOMPARE(child<QLabel>(list, "InfoLabel")->text(), kBadFiscalYear);
    year->clear();

    // Dates; an empty end date lists the invoice dated after today too.
    from->setText(QStringLiteral("1404/01/01"));
    to->setText(QString());
    rerun(from);
    QCOMPARE(listed(list->grid()), (QList<qint64>{m_ids[4], m_ids[3], m_ids[2]}));
    from->setText(QString());
    to->setText(QStringLiteral("1404/05/10"));

    // Unpaid only: sales and purchases not paid.
    unpaid->setChecked(true);
    rerun(unpaid);
    QCOMPARE(listed(list->grid()), (QList<qint64>{m_ids[1], m_ids[0]}));
    unpaid->setChecked(false);
    rerun(unpaid);

    // The customer: chosen in the search, applied by the next filter, cleared by a double click.
    ModalDriver driver;
    driver.then([](QWidget *modal) {
      auto *search = qobject_cast<TPersonSearchForm *>(modal);
      QVERIFY(search);
      QVERIFY(search->grid()->locate(QStringLiteral("PersonId"), 2));
      search->select();
    });
    action(list, "aPersonSearch")->trigger();
    QVERIFY(driver.idle());
    QCOMPARE(list->personFilter(), qint64(2));
    QCOMPARE(child<ZvEdit>(list, "PersonEdit")->text(), QStringLiteral("مريم كريمي"));
    QCOMPARE(listed(list->grid()).size(), 4); // not applied yet
    action(list, "aFilter")->trigger();
    QCOMPARE(listed(list->grid()), (QList<qint64>{m_ids[3], m_ids[1]}));
    QTest::mouseDClick(child<ZvEdit>(list, "PersonEdit"), Qt::LeftButton);
    QCOMPARE(list->personFilter(), qint64(0));
    QVERIFY(child<ZvEdit>(list, "PersonEdit")->text().isEmpty());
    action(list, "aFilter")->trigger();
    QCOMPARE(listed(list->grid()).size(), 4);
  }

  // The tax system's column and filter: an official sale saved before the
  // memory ID is "not sent", those saved after it wait on the queue, and the
  // answers the sender writes show as they come.
  void taxStateColumnAndFilter() {
    TFactorOutListForm *list = openList();
    QVERIFY(TLib::WriteSetting("TaxMemoryId", "DEF5GH"));
    const qint64 queued = addInvoice(Sale, "1404/05/01", 5000, 1, 1, true);
    const qint64 rejected = addInvoice(Sale, "1404/05/02", 6000, 1, 1, true);
    TLib::ExecSql("UPDATE TaxQueue SET Status = 'FAILED', SentAt = 1 WHERE FactorId = ?", {rejected});
    auto *combo = child<ZvCombo>(list, "TaxStateCombo");
    ZvGrid *grid = list->grid();
    action(list, "aFilter")->trigger();
    auto shown = [&](qint64 id) {
      return grid->locate("FactorId", id) ? grid->displayText(grid->currentRow(), "TaxStateName") : QStringLiteral("?");
    };
    QCOMPARE(shown(m_ids[3]), QStringLiteral("ارسال نشده"));
    QCOMPARE(shown(queued), QStringLiteral("در صف ارسال"));
    QCOMPARE(shown(rejected), QStringLiteral("رد شده"));
    QCOMPARE(shown(m_ids[0]), QString()); // unofficial
    QCOMPARE(grid->columns().last().title, QStringLiteral("وضعیت سامانه مودیان"));

    const QList<std::pair<QString, QList<qint64>>> cases{
        {QStringLiteral("ارسال نشده"), {m_ids[3]}},
        {QStringLiteral("در صف ارسال"), {queued}},
        {QStringLiteral("رد شده"), {rejected}},
        {QStringLiteral("پذیرفته شده"), {}},
        {QStringLiteral("در انتظار یا رد شده"), {rejected, queued}},
        {QStringLiteral("همه"), {rejected, queued, m_ids[3], m_ids[2], m_ids[1], m_ids[0]}},
    };
    for (const auto &[text, expected] : cases) {
      combo->setCurrentIndex(combo->findText(text));
      QTest::keyClick(combo, Qt::Key_Return);
      QCOMPARE(listed(list->grid()), expected);
    }

    // From the main window's indicator: every date and customer, on "همه".
    child<ShamsiDateEdit>(list, "FromDateEdit")->setText(QStringLiteral("1404/05/02"));
    list->tabs()->setCurrentIndex(2);
    list->showTaxAttention();
    QCOMPARE(list->tabs()->currentIndex(), 0);
    QVERIFY(child<ShamsiDateEdit>(list, "FromDateEdit")->text().isEmpty());
    QCOMPARE(listed(list->grid()), (QList<qint64>{rejected, queued}));

    screenshots(list, "invoice-list-taxstate");
  }

  // A cancelled sale stays listed as cancelled and out of the kind sums; a
  // return is an invoice of its own kind. With PELARIN_SCREENSHOT_DIR set, the
  // list is written there at two widths.
  void cancelledSaleAndReturnListed() {
    TFactorOutListForm *list = openList();
    QVERIFY(TLib::WriteSetting("TaxMemoryId", "DEF5GH"));
    const qint64 cancelled = addInvoice(Sale, "1404/05/03", 8000, 1, 1, true);
    const qint64 sold = addInvoice(Sale, "1404/05/04", 9000, 1, 2, true);
    TLib::ExecSql("UPDATE TaxQueue SET Status = 'SUCCESS', SentAt = 1");
    QCOMPARE(RemoveInvoice(cancelled).outcome, RemoveResult::Cancelled);
    TLib::ExecSql("UPDATE TaxQueue SET Status = 'SUCCESS', SentAt = 1 WHERE Ins = 3");
    const ReturnResult back = MakeReturn(sold, {{LoadInvoice(sold)->lines.at(0).FactorDetailsId, 1}});
    QCOMPARE(back.outcome, ReturnResult::Returned);
    ZvGrid *grid = list->grid();
    action(list, "aFilter")->trigger();
    auto shown = [&grid](qint64 id, const char *column) {
      return grid->locate("FactorId", id) ? grid->displayText(grid->currentRow(), column) : QStringLiteral("?");
    };
    QCOMPARE(shown(cancelled, "TaxStateName"), QStringLiteral("ابطال شده"));
    QCOMPARE(shown(back.FactorId, "TaxStateName"), QStringLiteral("در صف ارسال"));
    QCOMPARE(shown(back.FactorId, "FactorTypeName"), QStringLiteral("برگشت از فروش"));
    // The cancelled row is struck through in every column, so it shows even where
    // the state column is scrolled out of sight; the others are drawn as usual.
    auto struck = [&grid](qint64 id) {
      if (!grid->locate("FactorId", id))
        return false;
      const QModelIndex at = grid->view()->currentIndex();
      return grid->model()->data(at.siblingAtColumn(grid->model()->columnCount() - 1), Qt::FontRole)
          .value<QFont>()
          .strikeOut();
    };
    QVERIFY(struck(cancelled));
    QVERIFY(!struck(sold));
    QVERIFY(!struck(back.FactorId));
    const qint64 counted =
        TLib::ScalarQuery("SELECT SUM(TotalPrice) FROM Factor WHERE FactorTypeId = 1 AND IFNULL(Cancelled, 0) = 0 "
                          "AND FactorDate <= '1404/05/10'")
            .toLongLong();
    QCOMPARE(InvoiceLinesGrid::KindSumsOf(grid).sale, counted);
    list->tabs()->setCurrentIndex(1); // the sales: listed, but not in the footer's sum
    QVERIFY(listed(list->grid()).contains(cancelled));
    QCOMPARE(counted, qint64(1000 + 40000 + 9000));
    QCOMPARE(list->grid()->footerText("TotalPrice"), QStringLiteral("50,000"));
    list->tabs()->setCurrentIndex(0);
    grid = list->grid();
    auto *combo = child<ZvCombo>(list, "TaxStateCombo");
    combo->setCurrentIndex(combo->findText(QStringLiteral("ابطال شده")));
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(listed(grid), QList<qint64>{cancelled});

    screenshots(list, "invoice-list-cancelled-return");
  }

  void insertOnThePurchaseTabLandsOnTheNewInvoice() {
    TFactorOutListForm *list = openList();
    QTest::keyClick(list->grid()->view(), Qt::Key_F2);
    qint64 previewed = 0;
    ModalDriver driver;
    driver.then([](QWidget *modal) {
      auto *editor = qobject_cast<TFactorOutEditForm *>(modal);
      QVERIFY(editor);
      QCOMPARE(editor->invoice().header.FactorTypeId, int(Purchase));
      // Enter in the date opens the line entry; a line as the goods search would leave it; the save.
      QTest::keyClick(editor->findChild<QWidget *>("FactorDateEdit"), Qt::Key_Return);
      CurrentKalaOptionId = Cable;
      editor->findChild<ZvEdit *>("KalaNameEdit")->setText(QStringLiteral("كابل"));
      editor->findChild<ZvEdit *>("QuantityEdit")->setText(QStringLiteral("3"));
      editor->findChild<ZvEdit *>("PriceEdit")->setText(QStringLiteral("12500"));
      editor->saveRecord();
      editor->save();
    });
    driver.then([&previewed](QWidget *modal) {
      auto *preview = qobject_cast<TFactorPreviewForm *>(modal);
      QVERIFY(preview);
      previewed = preview->factorId();
      preview->close();
    });
    QTest::keyClick(list->grid()->view(), Qt::Key_Insert);
    QVERIFY(driver.idle());
    const qint64 id = TLib::ScalarQuery("SELECT MAX(FactorId) FROM Factor").toLongLong();
    QCOMPARE(previewed, id);
    QCOMPARE(list->tabs()->currentIndex(), 2);
    QCOMPARE(list->grid()->currentValue("FactorId").toLongLong(), id);
    QCOMPARE(stockOf(Cable), qint64(1003));
  }

  void ticksTheirSumAndTheDetailPanel() {
    TFactorOutListForm *list = openList();
    ZvGrid *grid = list->grid();
    for (qint64 id : {m_ids[0], m_ids[1], m_ids[2]}) {
      QVERIFY(grid->locate("FactorId", id));
      grid->setTicked(grid->currentRow(), true);
    }
    // Under "همه" the ticked sale, purchase and pro-forma are summed per kind, never together.
    QCOMPARE(TLib::WithoutDirectionMarks(list->selectionLabel()->text()),
             QStringLiteral("انتخاب شده : 3 ، فروش: 1,000    خرید: 2,500    فروش منهای خرید: -1,500    پیش‌فاکتور: 10,000"));
    action(list, "aUnSelectAll")->trigger();
    QCOMPARE(list->selectionLabel()->text(), kNoSelection);
    action(list, "aSelectAll")->trigger();
    QCOMPARE(TLib::WithoutDirectionMarks(list->selectionLabel()->text()),
             QStringLiteral("انتخاب شده : 4 ، فروش: 41,000    خرید: 2,500    فروش منهای خرید: 38,500    پیش‌فاکتور: 10,000"));

    // Four lines: the panel opens 120 + 4 x 30 high, with the invoice's lines.
    QVERIFY(grid->locate("FactorId", m_ids[0]));
    QVERIFY(grid->openDetailPanel(grid->currentRow()));
    QCOMPARE(grid->detailPanelHeight(), 240);
    QCOMPARE(grid->detailGrid()->rowCount(), 4);
    QCOMPARE(grid->detailGrid()->footerText("Row"), QStringLiteral("4"));
    grid->detailGrid()->clickTitle("Row");
    grid->detailGrid()->clickTitle("Row");
    QCOMPARE(grid->detailGrid()->sortMarker(), QStringLiteral("Row:D")); // the lines sort; the editor's never do
    QCOMPARE(grid->detailGrid()->value(0, "Row").toInt(), 4);
    action(list, "aUnSelectAll")->trigger();
    for (qint64 id : {m_ids[0], m_ids[2]}) {
      QVERIFY(grid->locate("FactorId", id));
      grid->setTicked(grid->currentRow(), true);
    }
    QVERIFY(grid->locate("FactorId", m_ids[0]));
    QVERIFY(grid->openDetailPanel(grid->currentRow()));

    const QByteArray dir = qgetenv("PELARIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      QFontDatabase::addApplicationFont(sourcePath(QStringLiteral("resources/fonts/Vazirmatn-Regular.ttf")));
      QFont font(QStringLiteral("Vazirmatn"), 9);
      list->setFont(font);
      list->resize(1280, 720);
      QApplication::processEvents();
      QVERIFY(list->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/invoice-list.png")));
      list->resize(1024, 700);
      QApplication::processEvents();
      QVERIFY(list->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/invoice-list-1024.png")));
    }
  }

  void previewFromTheList() {
    TFactorOutListForm *list = openList();
    ModalDriver driver;
    driver.then([this](QWidget *modal) {
      auto *preview = qobject_cast<TFactorPreviewForm *>(modal);
      QVERIFY(preview);
      QCOMPARE(preview->factorId(), m_ids[2]);
      QVERIFY(DeleteInvoice(m_ids[2])); // gone meanwhile: the list follows when the preview closes
      preview->close();
    });
    QVERIFY(list->grid()->locate("FactorId", m_ids[2]));
    action(list, "aPreview")->trigger();
    QVERIFY(driver.idle());
    QCOMPARE(listed(list->grid()), (QList<qint64>{m_ids[3], m_ids[1], m_ids[0]}));

    // Nothing to preview in an empty list.
    child<ZvEdit>(list, "FiscalYearEdit")->setText(QStringLiteral("1300"));
    action(list, "aFilter")->trigger();
    QCOMPARE(list->grid()->rowCount(), 0);
    Seams::clear();
    action(list, "aPreview")->trigger();
    QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("هیچ موردی انتخاب نشده است.")});
  }
};

QTEST_MAIN(TestFactorOutList)
#include "tst_factoroutlist.moc"

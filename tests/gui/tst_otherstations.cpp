// Windows that follow what another station stored. The invoice list and the
// customer report read their rows again when an invoice or customer changes
// elsewhere: a burst of announcements is one read, a hidden window reads when
// it is shown again, none reads while a dialog is open over it, and rows the
// user ticked in the report stay (it says it is out of date). The customer
// file reads again unless particulars are being typed (then it warns). The
// invoice preview reads its invoice again and closes when it is gone; the
// debtors and the day's report read again on the same row; the home page
// reads its figures again. The server's announcement is given to the windows
// as ServerChanges gives it; the change itself is written on the shop's
// database beforehand.
#include "common/appvalues.h"
#include "common/serverchanges.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "customers/core/customer_store.h"
#include "customers/core/customervalues.h"
#include "customers/persondocform.h"
#include "customers/personoprationform.h"
#include "gui/catalogue_fixture.h"
#include "gui/modaldriver.h"
#include "gui/person_fixture.h"
#include "gui/shell_fixture.h"
#include "invoices/core/invoice_store.h"
#include "invoices/core/invoicevalues.h"
#include "invoices/factoroutlistform.h"
#include "invoices/factorpreviewform.h"
#include "money/dayreportform.h"
#include "money/debtorsform.h"
#include "security/core/securityvalues.h"
#include "shell/mainform.h"
#include "shell/mainmenuform.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QtTest>

using namespace CatalogueTest;
using namespace PersonTest;

namespace {

// A sale of one line stored as another station stores it.
void sell(qint64 personId, qint64 option) {
  InvoiceFixture::storeInvoice(Invoices::Sale, personId, option, "1", "1000");
}

void announce(const char *table) {
  emit ServerChanges::instance()->changed(QString::fromLatin1(table));
}

} // namespace

class TestOtherStations : public CatalogueWindowTest {
  Q_OBJECT

private slots:
  void customerReportFollows() {
    TestDb db;
    InvoiceFixture::fillShop();
    sell(3, InvoiceFixture::Repair);
    QPointer<TPersonOprationForm> form = new TPersonOprationForm;
    showActive(form, "customer report");
    ZvGrid *grid = form->grid();
    // Who bought a service: customer 3.
    choose(child<ZvCombo>(form, "KalaGroupCombo"), QStringLiteral("خدمات"));
    child<QAction>(form, "aFilterData")->trigger();
    QCOMPARE(columnOf(grid, "PersonId"), QVariantList{3});

    // Customer 1 buys one elsewhere; the filter box typed meanwhile is not applied by itself.
    type(child<ZvEdit>(form, "FullNameFilterEdit"), QStringLiteral("ناموجود"));
    sell(1, InvoiceFixture::Repair);
    announce("KalaOption"); // not what the report shows
    QTest::qWait(400);
    QCOMPARE(columnOf(grid, "PersonId"), QVariantList{3});
    announce("Factor");
    QTRY_COMPARE(columnOf(grid, "PersonId"), (QVariantList{1, 3}));
    QCOMPARE(child<QLabel>(form, "CountLabel")->text(), QStringLiteral("تعداد : 2"));

    // Ticked rows stay as they are; the report says it is out of date.
    grid->setTicked(0, true);
    sell(2, InvoiceFixture::Repair);
    announce("Factor");
    QTRY_VERIFY(child<QLabel>(form, "CountLabel")->text().contains(QStringLiteral("به‌روز نیست")));
    QCOMPARE(columnOf(grid, "PersonId"), (QVariantList{1, 3}));
    QCOMPARE(grid->tickedCount(), 1);

    // Hidden, it reads the report again when it is shown.
    grid->untickAll();
    form->hide();
    announce("Person");
    QTest::qWait(400);
    QCOMPARE(columnOf(grid, "PersonId"), (QVariantList{1, 3}));
    form->show();
    QTRY_COMPARE(columnOf(grid, "PersonId"), (QVariantList{1, 2, 3}));
    delete form;
  }

  // The customer file reads the customer again, unless particulars are being
  // typed: then it only says that this customer changed elsewhere.
  void customerFileFollows() {
    TestDb db;
    InvoiceFixture::fillShop();
    DocPersonId = 1;
    QPointer<TPersonDocForm> file = new TPersonDocForm;
    showActive(file, "customer file");
    ZvEdit *name = child<ZvEdit>(file, "PersonFullNameEdit");
    const auto renameElsewhere = [](const QString &newName) {
      Customers::PersonChanges c;
      c.texts = Customers::LoadPersonFile(1)->record;
      c.texts.PersonFullName = newName;
      QCOMPARE(Customers::UpdatePerson(1, c), Customers::UpdateOutcome::Stored);
    };
    renameElsewhere(QStringLiteral("نام از ایستگاه دیگر"));
    announce("Person");
    QTRY_COMPARE(name->text(), QStringLiteral("نام از ایستگاه دیگر"));

    name->clear();
    type(name, QStringLiteral("تایپ شده"));
    const QString typed = name->text();
    renameElsewhere(QStringLiteral("نام دوم"));
    announce("Person");
    QTRY_COMPARE(child<QLabel>(file, "InfoLabel")->text(), Customers::kChangedWhileOpen);
    QCOMPARE(name->text(), typed);
    delete file;
  }

  // The lists take a burst of announcements as one read, and a hidden list reads on its next show.
  void invoiceListFollows() {
    TestDb db;
    InvoiceFixture::fillShop();
    QPointer<TFactorOutListForm> list = new TFactorOutListForm;
    showActive(list, "invoice list");
    const int before = list->grid()->rowCount();
    sell(1, InvoiceFixture::Pen);
    announce("Factor");
    sell(2, InvoiceFixture::Repair);
    announce("Person");
    QTRY_COMPARE(list->grid()->rowCount(), before + 2);
    list->hide();
    sell(3, InvoiceFixture::Repair);
    announce("Factor");
    QTest::qWait(400);
    QCOMPARE(list->grid()->rowCount(), before + 2);
    list->show();
    QTRY_COMPARE(list->grid()->rowCount(), before + 3);
    // Not while a dialog is open over it: the rows it was opened on stay until it is answered.
    {
      QDialog question;
      question.setModal(true);
      question.show();
      sell(4, InvoiceFixture::Repair);
      announce("Factor");
      QTest::qWait(400);
      QCOMPARE(list->grid()->rowCount(), before + 3);
    }
    QTRY_COMPARE(list->grid()->rowCount(), before + 4);
    delete list;
  }

  // The preview of an invoice paid and then deleted elsewhere: read again, then closed.
  void previewFollows() {
    TestDb db;
    InvoiceFixture::fillShop();
    const qint64 id = InvoiceFixture::storeInvoice(Invoices::Sale, 1, InvoiceFixture::Repair, "1", "1000");
    PreviewFactorId = id;
    QPointer<TFactorPreviewForm> preview = new TFactorPreviewForm;
    preview->setAttribute(Qt::WA_DeleteOnClose);
    showActive(preview, "invoice preview");
    QVERIFY(!preview->invoice().header.Pay);
    QVERIFY(Invoices::SetPaid(id, true));
    announce("Factor");
    QTRY_VERIFY(preview->invoice().header.Pay);
    QVERIFY(Invoices::DeleteInvoice(id));
    announce("Factor");
    QTRY_VERIFY(preview.isNull());
  }

  // The debtors and the day's report read again, standing on the same debtor.
  void moneyWindowsFollow() {
    TestDb db;
    InvoiceFixture::fillShop();
    TodayDate = QStringLiteral("1404/05/10");
    const qint64 first = InvoiceFixture::storeInvoice(Invoices::Sale, InvoiceFixture::OfficialPerson,
                                                      InvoiceFixture::Repair, "1", "1000");
    sell(InvoiceFixture::UnofficialPerson, InvoiceFixture::Repair);
    QPointer<TDebtorsForm> debtors = new TDebtorsForm;
    showActive(debtors, "debtors");
    QPointer<TDayReportForm> day = new TDayReportForm;
    day->show();
    QCOMPARE(debtors->grid()->rowCount(), 2);
    QCOMPARE(day->report().salesCount, 2);
    QVERIFY(debtors->grid()->locate(QStringLiteral("PersonId"), InvoiceFixture::UnofficialPerson));
    const auto debtorIds = [&debtors] {
      QList<qint64> ids;
      for (const QVariant &id : columnOf(debtors->grid(), "PersonId"))
        ids << id.toLongLong();
      std::sort(ids.begin(), ids.end());
      return ids;
    };
    // The first customer pays elsewhere, and a third sale is made there.
    QVERIFY(Invoices::SetPaid(first, true));
    sell(InvoiceFixture::CompanyWithId, InvoiceFixture::Repair);
    announce("Factor");
    QTRY_COMPARE(day->report().salesCount, 3);
    // The payer gone, the new one in.
    QTRY_COMPARE(debtorIds(),
                 (QList<qint64>{InvoiceFixture::UnofficialPerson, InvoiceFixture::CompanyWithId}));
    QCOMPARE(debtors->grid()->currentValue(QStringLiteral("PersonId")).toLongLong(),
             qint64(InvoiceFixture::UnofficialPerson));
    delete debtors;
    delete day;
  }

  void homePageFollows() {
    ShellTestSettings settings;
    QVERIFY(settings.install());
    TestDb db;
    InvoiceFixture::fillShop();
    TodayDate = Invoices::Today();
    // The main window with a user who may open the day report: the home page shows its figures.
    MainForm = new TMainForm;
    CurrentUserId = 1;
    child<QAction>(MainForm, "aDayReport")->setEnabled(true);
    QPointer<TMainMenuForm> home = new TMainMenuForm;
    home->show();
    QCOMPARE(home->figures().salesCount, 0);
    sell(1, InvoiceFixture::Pen);
    sell(2, InvoiceFixture::Repair);
    announce("Factor");
    QTRY_COMPARE(home->figures().salesCount, 2);
    QVERIFY(child<QWidget>(home, "SalesTile"));
    delete home;
    CurrentUserId = 0;
    destroyMainForm();
  }
};

QTEST_MAIN(TestOtherStations)
#include "tst_otherstations.moc"

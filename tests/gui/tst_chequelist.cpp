// The cheques window: filters (Enter in them shows), the ticked total kept by
// Enter and a double-click in the list, state changes asked and recorded with
// the date box's date (No changes nothing), a bounce taking the payment off its
// invoice, a refused change reported, Esc going home. With
// PELARIN_SCREENSHOT_DIR set, a 1024x768 screenshot is written there.
#include "common/appvalues.h"
#include "common/records.h"
#include "controls/checkedcontrols.h"
#include "controls/shamsidateedit.h"
#include "controls/zvgrid.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "gui/catalogue_fixture.h"
#include "invoices/core/invoice_store.h"
#include "money/chequelistform.h"
#include "money/core/cheques.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QLabel>
#include <QTableView>
#include <QtTest>

using namespace CatalogueTest;
using namespace InvoiceFixture;
using namespace Money;

namespace {
qint64 paidByCheque(int kind, qint64 person, qint64 amount, const QString &due) {
  Invoices::Invoice inv = Invoices::NewInvoice(kind, person);
  Invoices::LineEntry e;
  e.kalaOptionId = Repair;
  e.kalaOptionName = QStringLiteral("تعمير");
  e.quantity = QStringLiteral("1");
  e.price = QString::number(amount);
  if (!Invoices::EnterLine(inv, e).ok || !Invoices::SaveInvoice(inv).saved)
    qFatal("invoice not saved");
  PaymentEntry p;
  p.FactorId = inv.header.FactorId;
  p.Amount = amount;
  p.PayKind = ByCheque;
  p.cheque = ChequeEntry{QStringLiteral("%1").arg(amount), QStringLiteral("ملت"), QString(), due, QString()};
  if (!RecordPayment(p).ok)
    qFatal("cheque refused");
  return inv.header.FactorId;
}
} // namespace

class TestChequeList : public CatalogueWindowTest {
  Q_OBJECT

private slots:
  void filtersAndStateChanges() {
    TestDb db;
    TodayDate = QStringLiteral("1404/05/10");
    fillShop();
    const qint64 a = paidByCheque(Invoices::Sale, UnofficialPerson, 100000, QStringLiteral("1404/05/12"));
    paidByCheque(Invoices::Sale, UnofficialPerson, 200000, QStringLiteral("1404/05/30"));
    paidByCheque(Invoices::Purchase, UnofficialPerson, 300000, QStringLiteral("1404/05/15"));

    auto *form = new TChequeListForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->resize(1024, 768);
    showActive(form, "cheques");
    ZvGrid *grid = form->grid();
    QCOMPARE(grid->rowCount(), 3);
    auto *direction = child<ZvCombo>(form, "DirectionCombo");
    direction->setValue(QString::number(Received));
    auto *dueTo = child<ShamsiDateEdit>(form, "DueToEdit");
    dueTo->setText(QStringLiteral("1404/05/20"));
    QTest::keyClick(dueTo, Qt::Key_Return);
    QCOMPARE(grid->rowCount(), 1);
    dueTo->clear();
    direction->setValue(QStringLiteral("0"));
    QTest::keyClick(direction, Qt::Key_Return);
    QCOMPARE(grid->rowCount(), 3);

    grid->setTicked(0, true);
    grid->setTicked(1, true);
    // A cheque has no command to open: Enter and a double-click in the list keep the ticks.
    Seams::clear();
    QTest::keyClick(grid->view(), Qt::Key_Return);
    doubleClickRow(grid, 0);
    QCOMPARE(grid->tickedCount(), 2);
    QVERIFY(Seams::shown().isEmpty());
    QVERIFY(child<QLabel>(form, "TickedLabel")->text().contains(QStringLiteral("400,000")));

    child<ShamsiDateEdit>(form, "ChangeDateEdit")->setText(QStringLiteral("1404/05/11"));
    Seams::clear();
    Seams::queueMessageAnswer(false);
    child<QAction>(form, "aDeposit")->trigger();
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM Cheque WHERE ChequeState = 2").toInt(), 0);
    Seams::queueMessageAnswer(true);
    child<QAction>(form, "aDeposit")->trigger();
    // The received one and the issued one were ticked (due order): the issued one cannot be deposited.
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM ChequeStateChange WHERE ChequeState = 2 "
                               "AND ChangeDate = '1404/05/11'").toInt(), 1);
    QVERIFY(Seams::shownTexts().last().contains(QStringLiteral("نمی‌توان")));

    // The first cheque (invoice a) bounces: the invoice is unpaid again.
    grid->setCurrentRow(0);
    Seams::clear();
    Seams::queueMessageAnswer(true);
    child<QAction>(form, "aBounce")->trigger();
    QCOMPARE(TLib::ScalarQuery("SELECT Pay FROM Factor WHERE FactorId = ?", {a}).toInt(), 0);
    QCOMPARE(grid->displayText(0, "StateName"), ChequeStateName(Bounced));

    const QByteArray dir = qgetenv("PELARIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      form->setFont(QFont(QStringLiteral("Vazirmatn"), 9));
      QApplication::processEvents();
      form->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/cheques-1024.png"));
    }
    HomeRecorder host;
    QTest::keyClick(grid->view(), Qt::Key_Escape);
    QCOMPARE(host.homePages, 1);
    form->close();
  }
};

QTEST_MAIN(TestChequeList)
#include "tst_chequelist.moc"

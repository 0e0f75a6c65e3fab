// The invoice preview offscreen: the actions by kind, pay and unpay, convert
// (refused for short stock, then done), edit (the preview follows the editor),
// delete (a paid invoice asks twice), save as PDF (the file name offered and
// the number in the PDF's text), the customer file through the shell's opener
// (the preview reads the invoice again, or closes when it is gone), and the
// preview of a saved invoice. With PELARIN_SCREENSHOT_DIR set, a screenshot of
// the preview is written there.
#include "report/core/reportlayout.h"
#include "common/appvalues.h"
#include "common/bidi.h"
#include "common/programfolder.h"
#include "common/records.h"
#include "common/settings.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "core/invoice_fixture.h"
#include "core/reportfixture.h"
#include "gui/catalogue_fixture.h"
#include "gui/modaldriver.h"
#include "invoices/core/invoice_store.h"
#include "invoices/core/invoicevalues.h"
#include "invoices/factorouteditform.h"
#include "invoices/factorpreviewform.h"
#include "invoices/salereturnform.h"
#include "controls/shamsidateedit.h"
#include "money/core/moneytext.h"
#include "money/core/payments.h"
#include "core/taxtestkeys.h"
#include "taxpayers/core/taxkeys.h"
#include "taxpayers/taxbackgroundsend.h"
#include "taxpayers/taxkeyunlock.h"
#include "windowservices/rights.h"
#include "windowservices/seams.h"
#include "windowservices/windowopeners.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QDir>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QtTest>

using namespace CatalogueTest;
using namespace InvoiceFixture;
using namespace Invoices;

namespace {

// Builds an invoice the way the editor does: each line passes through EnterLine as typed text,
// then SaveInvoice stores it. Every line costs 125000 a unit, so {Pen, "2"} comes to 250000. The
// customer is number 1 unless given. A refused line or save aborts the whole run, since every
// later check would rest on a broken set-up.
qint64 addInvoice(int kind, std::initializer_list<std::pair<qint64, const char *>> lines, qint64 person = 1) {
  Invoice invoice = NewInvoice(kind, person);
  for (const auto &[option, quantity] : lines) {
    LineEntry e;
    e.kalaOptionId = option;
    e.kalaOptionName = QStringLiteral("كالا %1").arg(option);
    e.details = QStringLiteral("شرح كالا %1").arg(option);
    e.quantity = QString::fromLatin1(quantity);
    e.price = QStringLiteral("125000");
    if (!EnterLine(invoice, e).ok)
      qFatal("line refused");
  }
  if (!SaveInvoice(invoice).saved)
    qFatal("not saved");
  return invoice.header.FactorId;
}

// Reads one column straight from the table, so the checks see what was stored and not what the
// window shows. A column name cannot be bound, so it is spliced into the text while the id is
// bound. The result is invalid when the row is gone, which the delete test relies on, and null
// when the column is.
QVariant field(qint64 id, const char *column) {
  return TLib::ScalarQuery(QStringLiteral("SELECT %1 FROM Factor WHERE FactorId = ?").arg(QLatin1String(column)), {id});
}

} // namespace

class TestFactorPreview : public CatalogueWindowTest {
  Q_OBJECT

  std::unique_ptr<ReportFixture> m_fixture;

  // The form's constructor takes no id: it travels in the global PreviewFactorId, which has to be
  // set before the form is built. With WA_DeleteOnClose a closed preview is destroyed, and the
  // tests see that as a QPointer turning null.
  TFactorPreviewForm *open(qint64 id) {
    PreviewFactorId = id;
    auto *preview = new TFactorPreviewForm;
    preview->setAttribute(Qt::WA_DeleteOnClose);
    showActive(preview, "invoice preview");
    return preview;
  }
  static QAction *action(QWidget *w, const char *name) { return child<QAction>(w, name); }

  // A key and certificate made here, stored as the settings page stores them (no password).
  void storeTestKey(const QByteArray &password = QByteArray()) {
    const TaxTestKeys::Pair pair = TaxTestKeys::Make(password);
    QFile key(m_fixture->folder() + "/k.pem"), cert(m_fixture->folder() + "/c.pem");
    QVERIFY(key.open(QIODevice::WriteOnly) && key.write(pair.keyPem) > 0);
    QVERIFY(cert.open(QIODevice::WriteOnly) && cert.write(pair.certPem) > 0);
    key.close();
    cert.close();
    QCOMPARE(Taxpayers::StoreKeyAndCertificate(key.fileName(), cert.fileName(), m_fixture->folder(), password),
             QString());
  }

  // A fresh database in a program folder with the templates; no customer file opener.
  void prepare() {
    // The opener is shared by the whole process, and the one set in customerFileThroughTheOpener
    // captures that test's locals by reference. It has to go before another test opens a preview.
    TLib::SetWindowOpener(TLib::CrossWindow::PersonDoc, {});
    // Drops the old fixture first; plain assignment would build the new one while the old was
    // still alive.
    m_fixture.reset();
    m_fixture = std::make_unique<ReportFixture>();
    ProgramFolder::setPath(m_fixture->folder());
    // A fixed today: payAndUnpay expects this very date in PayDate.
    TodayDate = QStringLiteral("1404/05/10");
    fillShop();
  }

private slots:
  // An official sale shows what it lacks for the tax system, then "ready";
  // other invoices show no such panel.
  void taxCheckPanel() {
    prepare();
    TLib::ExecSql("UPDATE Person SET CodeEghtesadi = '' WHERE PersonId = 1");
    const qint64 id = addInvoice(Sale, {{Pen, "1"}, {Repair, "1"}});
    TFactorPreviewForm *preview = open(id);
    QVERIFY(child<QWidget>(preview, "TaxCheckPanel")->isVisible());
    QCOMPARE(child<QLabel>(preview, "TaxCheckText")->text().split('\n'),
             (QStringList{"• شناسه یکتای حافظه مالیاتی در تنظیمات وارد نشده است",
                          "• کد اقتصادی فروشنده در تنظیمات وارد نشده است", "• ردیف ۱: شناسه کالا ندارد",
                          "• ردیف ۲: شناسه کالا ندارد"}));
    const QByteArray dir = qgetenv("PELARIN_SCREENSHOT_DIR");
    if (!dir.isEmpty())
      preview->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/invoice-preview-taxcheck.png"));
    preview->close();

    QVERIFY(TLib::WriteSetting("TaxMemoryId", "DEF5GH"));
    QVERIFY(TLib::WriteSetting("cCodeEghtesadi", "10100302746"));
    TLib::ExecSql("UPDATE KalaOption SET TaxCode = '271000013861' || KalaOptionId");
    preview = open(id);
    QCOMPARE(child<QLabel>(preview, "TaxCheckTitle")->text(), QStringLiteral("سامانه مودیان: آماده ارسال"));
    preview->close();

    preview = open(addInvoice(Sale, {{Pen, "1"}}, 2)); // unofficial
    QVERIFY(!child<QWidget>(preview, "TaxCheckPanel")->isVisible());
    preview->close();
  }

  // An official sale saved before the tax system was set up is not on the
  // queue; "ارسال به سامانه" puts it there once the memory ID is set. A
  // rejection shows the server's messages and "ارسال دوباره"; an acceptance
  // with warnings shows them, and the readiness check has no more to say.
  void taxStandingAndCommands() {
    prepare();
    const qint64 id = addInvoice(Sale, {{Pen, "1"}});
    TFactorPreviewForm *preview = open(id);
    auto state = [&] { return child<QLabel>(preview, "TaxStateLabel")->text(); };
    auto messages = [&] { return TLib::WithoutDirectionMarks(child<QLabel>(preview, "TaxMessagesLabel")->text()); };
    QVERIFY(child<QWidget>(preview, "TaxStatusPanel")->isVisible());
    QVERIFY(state().contains(QStringLiteral("ارسال نشده")));
    QVERIFY(action(preview, "aTaxSend")->isVisible());
    QVERIFY(!action(preview, "aTaxResend")->isVisible());

    action(preview, "aTaxSend")->trigger(); // no memory ID yet: said, nothing queued
    QVERIFY(child<QLabel>(preview, "InfoLabel")->text().contains(QStringLiteral("شناسه یکتای حافظه مالیاتی")));
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM TaxQueue").toInt(), 0);

    QVERIFY(TLib::WriteSetting("TaxMemoryId", "DEF5GH"));
    action(preview, "aTaxSend")->trigger();
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM TaxQueue WHERE FactorId = ? AND Status = 'QUEUED'", {id}).toInt(), 1);
    QVERIFY(state().contains(QStringLiteral("در صف ارسال")));
    QVERIFY(state().contains(field(id, "TaxId").toString()));
    QVERIFY(!action(preview, "aTaxSend")->isVisible());
    preview->close();

    const QString trace = TLib::ScalarQuery("SELECT RequestTraceId FROM TaxQueue WHERE FactorId = ?", {id}).toString();
    TLib::ExecSql("UPDATE TaxQueue SET Status = 'FAILED', SentAt = 1, ReferenceNumber = 'a1b2', Errors = ? WHERE FactorId = ?",
                  {QStringLiteral(R"([{"code":"0130","message":"شناسه کالا معتبر نیست"}])"), id});
    preview = open(id);
    QVERIFY(state().contains(QStringLiteral("رد شده")));
    QVERIFY(state().contains(QStringLiteral("a1b2")));
    QCOMPARE(messages(), QStringLiteral("خطاهای سامانه:\n• شناسه کالا معتبر نیست (کد 0130)"));
    QVERIFY(child<QWidget>(preview, "TaxCheckPanel")->isVisible());
    QVERIFY(action(preview, "aTaxResend")->isVisible());
    QVERIFY(child<QPushButton>(preview, "TaxResendButton")->isVisible());
    const QByteArray dir = qgetenv("PELARIN_SCREENSHOT_DIR");
    if (!dir.isEmpty())
      preview->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/invoice-preview-taxstatus-rejected.png"));
    Seams::queueMessageAnswer(false);
    action(preview, "aTaxResend")->trigger();
    QCOMPARE(TLib::ScalarQuery("SELECT Status FROM TaxQueue WHERE FactorId = ?", {id}).toString(), QStringLiteral("FAILED"));
    Seams::queueMessageAnswer(true);
    action(preview, "aTaxResend")->trigger();
    QCOMPARE(TLib::ScalarQuery("SELECT Status FROM TaxQueue WHERE FactorId = ?", {id}).toString(), QStringLiteral("QUEUED"));
    QVERIFY(TLib::ScalarQuery("SELECT RequestTraceId FROM TaxQueue WHERE FactorId = ?", {id}).toString() != trace);
    QVERIFY(state().contains(QStringLiteral("در صف ارسال")));
    QVERIFY(messages().isEmpty());
    QVERIFY(!action(preview, "aTaxResend")->isVisible());
    preview->close();

    TLib::ExecSql("UPDATE TaxQueue SET Status = 'SUCCESS', Errors = '[]', Warnings = ? WHERE FactorId = ?",
                  {QStringLiteral(R"([{"code":"w7","message":"نوع خریدار با کد اقتصادی همخوانی ندارد"}])"), id});
    preview = open(id);
    QVERIFY(state().contains(QStringLiteral("پذیرفته با هشدار")));
    QCOMPARE(messages(), QStringLiteral("هشدارهای سامانه:\n• نوع خریدار با کد اقتصادی همخوانی ندارد (کد w7)"));
    QVERIFY(!child<QWidget>(preview, "TaxCheckPanel")->isVisible());
    QVERIFY(!action(preview, "aTaxSend")->isVisible());
    QVERIFY(!action(preview, "aTaxResend")->isVisible());
    preview->close();

    preview = open(addInvoice(Sale, {{Pen, "1"}}, 2)); // unofficial: nothing about the tax system
    QVERIFY(!child<QWidget>(preview, "TaxStatusPanel")->isVisible());
    QVERIFY(!action(preview, "aTaxSend")->isVisible());
    preview->close();
  }

  // Once on the queue the invoice is sent by a process of its own, while the
  // window goes on: only with a key that opens without a password, one run at
  // a time, and the windows are told when it ends.
  void sendingRunsInTheBackground() {
    prepare();
    QVERIFY(TLib::WriteSetting("TaxMemoryId", "DEF5GH"));
    TaxBackgroundSend *sender = TaxBackgroundSend::instance();
    const QString marker = m_fixture->folder() + QStringLiteral("/ran");
    sender->setCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.3; echo \"$0 $1\" > ") + marker,
                                                    QStringLiteral("taxpayers"), QStringLiteral("send")});
    QVERIFY(!sender->start()); // no key yet
    storeTestKey();

    TLib::ExecSql("DELETE FROM TaxQueue");
    const qint64 id = addInvoice(Sale, {{Pen, "1"}});
    TLib::ExecSql("DELETE FROM TaxQueue WHERE FactorId = ?", {id}); // as if saved before the set-up
    TFactorPreviewForm *preview = open(id);
    QSignalSpy ended(sender, &TaxBackgroundSend::finished);
    action(preview, "aTaxSend")->trigger();
    QVERIFY(sender->running()); // the command returned while the run goes on
    QVERIFY(!sender->start());  // one at a time
    QVERIFY(!sender->startIfDue(TaxBackgroundSend::kRetryMs));
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.first().first().toInt(), 0);
    QFile ran(marker);
    QVERIFY(ran.open(QIODevice::ReadOnly));
    QCOMPARE(ran.readAll().trimmed(), QByteArray("taxpayers send"));
    QVERIFY(!sender->startIfDue(TaxBackgroundSend::kRetryMs)); // just ran
    preview->close();
  }

  // A key under a password: its password is asked for once in the run (again
  // after a wrong one) and goes to the background run through a pipe, never an
  // argument or a file; after a cancel the program's own tries do not ask
  // again, a sending the user asks for does.
  void backgroundRunWithAProtectedKey() {
    prepare();
    TaxKeyUnlock::Forget();
    storeTestKey("s3cret");
    TaxBackgroundSend *sender = TaxBackgroundSend::instance();
    const QString marker = m_fixture->folder() + QStringLiteral("/ran");
    sender->setCommand(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QStringLiteral("read p; echo \"$0 $1 $2 [$p]\" > ") + marker,
                        QStringLiteral("taxpayers"), QStringLiteral("send")});
    QSignalSpy ended(sender, &TaxBackgroundSend::finished);
    auto passwordBoxes = [] {
      int n = 0;
      for (const Seams::Shown &shown : Seams::shown())
        n += shown.kind == Seams::Shown::Password;
      return n;
    };

    {
      QDialog busy; // the user is answering another window: not asked over it
      busy.setModal(true);
      busy.show();
      QVERIFY(QApplication::activeModalWidget());
      QVERIFY(!sender->start());
      QCOMPARE(passwordBoxes(), 0);
    }
    QVERIFY(!sender->start()); // asked, and cancelled
    QCOMPARE(passwordBoxes(), 1);
    QVERIFY(!sender->start()); // the program's own try: not asked again
    QCOMPARE(passwordBoxes(), 1);
    Seams::queuePassword(QStringLiteral("wrong"));
    Seams::queuePassword(QStringLiteral("s3cret"));
    QVERIFY(sender->start(true)); // the user asked
    QCOMPARE(passwordBoxes(), 3);
    QVERIFY(ended.wait(5000));
    QFile ran(marker);
    QVERIFY(ran.open(QIODevice::ReadOnly));
    QCOMPARE(ran.readAll().trimmed(), QByteArray("taxpayers send --password-stdin [s3cret]"));
    ran.close();
    QVERIFY(sender->start()); // known for the rest of the run
    QCOMPARE(passwordBoxes(), 3);
    QVERIFY(ended.wait(5000));
    TaxKeyUnlock::Forget();
    Seams::clear();
  }

  // The program's own command against the loopback stand-in of the tax
  // system, while the window keeps its database open: the invoice is sent and
  // the open preview shows the answer when the run ends.
  void sendsThroughTheProgramsCommand() {
    prepare();
    QTemporaryDir serverDir;
    QProcess server;
    server.start("python3", {sourcePath("tests/support/taxserver/taxserver.py"), serverDir.filePath("port"), serverDir.path()});
    QVERIFY(waitUntil([&] { return QFileInfo::exists(serverDir.filePath("port")); }, 20000));
    QFile portFile(serverDir.filePath("port"));
    QVERIFY(waitUntil([&] { return portFile.size() > 0; }));
    QVERIFY(portFile.open(QIODevice::ReadOnly));
    const QString base = QStringLiteral("http://127.0.0.1:%1/requestsmanager/api/v2/").arg(QString::fromLatin1(portFile.readAll()));
    QVERIFY(TLib::WriteSetting("TaxServer", base));
    QVERIFY(TLib::WriteSetting("cCodeEghtesadi", "10100302746"));
    TLib::ExecSql("UPDATE KalaOption SET TaxCode = '27100001386' || KalaOptionId || KalaOptionId");
    TLib::ExecSql("UPDATE Person SET CodeEghtesadi = '' WHERE PersonId = 1"); // the fixture's has 12 digits
    storeTestKey();
    const qint64 id = addInvoice(Sale, {{Pen, "1"}}); // saved before the memory ID: not on the queue
    QVERIFY(TLib::WriteSetting("TaxMemoryId", "DEF5GH"));
    TaxBackgroundSend *sender = TaxBackgroundSend::instance();
    sender->setCommand(QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath("pelarin-admin"),
                       {"taxpayers", "send", "--folder", m_fixture->folder()});
    TFactorPreviewForm *preview = open(id);
    QSignalSpy ended(sender, &TaxBackgroundSend::finished);
    action(preview, "aTaxSend")->trigger();
    QVERIFY(ended.wait(60000));
    QVERIFY(TLib::ScalarQuery("SELECT SentAt FROM TaxQueue WHERE FactorId = ?", {id}).toLongLong() > 0);
    QVERIFY(!TLib::ScalarQuery("SELECT ReferenceNumber FROM TaxQueue WHERE FactorId = ?", {id}).toString().isEmpty());
    const QString shown = child<QLabel>(preview, "TaxStateLabel")->text();
    QVERIFY2(shown.contains(QStringLiteral("ارسال شده، در انتظار پاسخ")) || shown.contains(QStringLiteral("پذیرفته شده")),
             qPrintable(shown));
    preview->close();
    server.kill();
    server.waitForFinished(5000);
  }

  // The administrators have both commands from the shipped rights; a group
  // without them finds them off, and triggering them changes nothing.
  void taxCommandsFollowTheRights() {
    prepare();
    const qint64 notSent = addInvoice(Sale, {{Pen, "1"}});
    QVERIFY(TLib::WriteSetting("TaxMemoryId", "DEF5GH"));
    const qint64 rejected = addInvoice(Sale, {{Book, "1"}});
    TLib::ExecSql("UPDATE TaxQueue SET Status = 'FAILED', SentAt = 1 WHERE FactorId = ?", {rejected});
    for (const auto &[id, name] : {std::pair{notSent, "aTaxSend"}, std::pair{rejected, "aTaxResend"}}) {
      TFactorPreviewForm *preview = open(id);
      QVERIFY(TLib::SecureForm(preview, QStringLiteral("1")));
      QVERIFY2(action(preview, name)->isEnabled(), name);
      preview->close();
      preview = open(id);
      QVERIFY(TLib::SecureForm(preview, QStringLiteral("0")));
      QVERIFY(action(preview, name)->isVisible());
      QVERIFY2(!action(preview, name)->isEnabled(), name);
      Seams::queueMessageAnswer(true);
      action(preview, name)->trigger();
      preview->close();
    }
    Seams::clear();
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM TaxQueue WHERE FactorId = ?", {notSent}).toInt(), 0);
    QCOMPARE(TLib::ScalarQuery("SELECT Status FROM TaxQueue WHERE FactorId = ?", {rejected}).toString(),
             QStringLiteral("FAILED"));
  }

  void payAndUnpay() {
    prepare();
    const qint64 id = addInvoice(Sale, {{Pen, "2"}});
    TFactorPreviewForm *preview = open(id);
    QVERIFY(action(preview, "aFactorPay")->isVisible());
    QVERIFY(!action(preview, "aExchange")->isVisible());
    QCOMPARE(action(preview, "aFactorPay")->text(), QStringLiteral("پرداخت فاکتور"));
    QCOMPARE(child<QPushButton>(preview, "FactorPayButton")->text(), QStringLiteral("پرداخت فاکتور"));

    // The answer is queued before the trigger, because the question is asked and answered inside
    // it. Here it is no, so Pay must stay 0.
    Seams::queueMessageAnswer(false);
    action(preview, "aFactorPay")->trigger();
    QCOMPARE(field(id, "Pay").toInt(), 0);

    // Empties the record of shown messages; otherwise the question refused above would come first
    // in the list compared below.
    Seams::clear();
    Seams::queueMessageAnswer(true);
    action(preview, "aFactorPay")->trigger();
    // The extra parentheses keep the macro from splitting the list at its comma.
    QCOMPARE(Seams::shownTexts(), (QStringList{QStringLiteral("از پرداخت فاکتور اطمینان دارید؟"),
                                               QStringLiteral("فاکتور پرداخت شد.")}));
    QCOMPARE(field(id, "Pay").toInt(), 1);
    QCOMPARE(field(id, "PayDate").toString(), QStringLiteral("1404/05/10"));
    QCOMPARE(action(preview, "aFactorPay")->text(), QStringLiteral("تغییر وضعیت"));

    Seams::clear();
    Seams::queueMessageAnswer(true);
    action(preview, "aFactorPay")->trigger();
    // Index 0 holds the question, index 1 the outcome.
    QCOMPARE(Seams::shownTexts().value(1), QStringLiteral("تغییر وضعیت فاکتور انجام شد."));
    QCOMPARE(field(id, "Pay").toInt(), 0);
    QVERIFY(field(id, "PayDate").isNull());
    QCOMPARE(action(preview, "aFactorPay")->text(), QStringLiteral("پرداخت فاکتور"));

    // Gone meanwhile: failure, not success, and the window closes.
    QPointer<TFactorPreviewForm> guard(preview);
    QVERIFY(DeleteInvoice(id));
    Seams::clear();
    Seams::queueMessageAnswer(true);
    action(preview, "aFactorPay")->trigger();
    QCOMPARE(Seams::shownTexts().value(1), QStringLiteral("این فاکتور دیگر وجود ندارد."));
    // A closed window is deleted later, from the event loop, so the check waits for it.
    QVERIFY(waitUntil([&] { return guard.isNull(); }));
  }

  // A part payment by cheque through "ثبت دریافت / پرداخت", an over-payment
  // refused in the window, then the rest; back to unpaid keeps the cheque
  // returned to its drawer when the user says so.
  void partPaymentsAndTheirCheques() {
    prepare();
    const qint64 id = addInvoice(Sale, {{Pen, "2"}}); // 275,000 with its tax
    TFactorPreviewForm *preview = open(id);
    QVERIFY(action(preview, "aPaymentNew")->isVisible());
    auto fill = [](const QString &kind, const QString &amount, bool cheque) {
      return [=](QWidget *modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("PaymentEditForm"));
        auto *combo = modal->findChild<ZvCombo *>("PayKindCombo");
        combo->setCurrentIndex(combo->findText(kind));
        modal->findChild<ZvEdit *>("AmountEdit")->setText(amount);
        if (cheque) {
          modal->findChild<ZvEdit *>("ChequeNoEdit")->setText(QStringLiteral("778899"));
          modal->findChild<ShamsiDateEdit *>("DueDateEdit")->setText(QStringLiteral("1404/06/01"));
          if (const QString dir = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
            modal->setFont(QFont(QStringLiteral("Vazirmatn"), 9));
            QApplication::processEvents();
            modal->grab().save(dir + QStringLiteral("/payment-cheque.png"));
          }
        }
        modal->findChild<QAction *>("aSave")->trigger();
      };
    };
    {
      ModalDriver driver;
      driver.then(fill(QStringLiteral("چک"), QStringLiteral("300,000"), true)); // above the remainder: refused, stays open
      driver.then(ModalDriver::leaveOpen());
      Seams::clear();
      QTimer::singleShot(800, [] {
        if (QWidget *m = QApplication::activeModalWidget())
          if (m->objectName() == QLatin1String("PaymentEditForm"))
            m->findChild<ZvEdit *>("AmountEdit")->setText(QStringLiteral("100,000")),
                m->findChild<QAction *>("aSave")->trigger();
      });
      action(preview, "aPaymentNew")->trigger();
      QVERIFY2(Seams::shownTexts().value(0).contains(QStringLiteral("275,000")), qPrintable(Seams::shownTexts().join("|")));
    }
    QCOMPARE(TLib::ScalarQuery("SELECT SUM(Amount) FROM FactorPayment WHERE FactorId = ? AND PayKind = 4", {id}).toInt(),
             100000);
    QCOMPARE(field(id, "Pay").toInt(), 0);
    QVERIFY(child<QLabel>(preview, "PaidLabel")->text().contains(QStringLiteral("175,000")));
    {
      ModalDriver driver;
      driver.then(fill(QStringLiteral("کارت"), QStringLiteral("175,000"), false));
      action(preview, "aPaymentNew")->trigger();
    }
    QCOMPARE(field(id, "Pay").toInt(), 1);
    QVERIFY(!action(preview, "aPaymentNew")->isVisible());

    Seams::clear();
    Seams::queueMessageAnswer(true);  // change the state?
    Seams::queueMessageAnswer(false); // delete the cheques? no: returned
    action(preview, "aFactorPay")->trigger();
    QCOMPARE(field(id, "Pay").toInt(), 0);
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM FactorPayment").toInt(), 0);
    QCOMPARE(TLib::ScalarQuery("SELECT ChequeState FROM Cheque").toInt(), int(Money::ReturnedToDrawer));
    preview->close();
  }

  // One payment of the list goes, after the question; No keeps it.
  void deleteOnePayment() {
    prepare();
    const qint64 id = addInvoice(Sale, {{Pen, "2"}});
    for (auto [kind, amount] : {std::pair{Money::Cash, 1000}, std::pair{Money::Card, 2000}}) {
      Money::PaymentEntry e;
      e.FactorId = id;
      e.PayKind = kind;
      e.Amount = amount;
      QVERIFY(Money::RecordPayment(e).ok);
    }
    TFactorPreviewForm *preview = open(id);
    ZvGrid *payments = child<ZvGrid>(preview, "PaymentsGrid");
    QCOMPARE(payments->rowCount(), 2);
    payments->setCurrentRow(1);
    Seams::clear();
    Seams::queueMessageAnswer(false);
    action(preview, "aPaymentDelete")->trigger();
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM FactorPayment").toInt(), 2);
    Seams::queueMessageAnswer(true);
    action(preview, "aPaymentDelete")->trigger();
    QCOMPARE(TLib::ScalarQuery("SELECT SUM(Amount) FROM FactorPayment WHERE FactorId = ?", {id}).toInt(), 1000);
    QCOMPARE(payments->rowCount(), 1);
    QVERIFY(child<QLabel>(preview, "PaidLabel")->text().startsWith(QStringLiteral("پرداخت شده: 1,000")));
    preview->close();
  }

  void convertRefusedThenDone() {
    prepare();
    const qint64 id = addInvoice(ProForma, {{Book, "5"}, {Repair, "1"}}, 2);
    TFactorPreviewForm *preview = open(id);
    QVERIFY(action(preview, "aExchange")->isVisible());
    QVERIFY(!action(preview, "aFactorPay")->isVisible());
    QCOMPARE(child<ZvCombo>(preview, "FactorTypeCombo")->currentText(), QStringLiteral("پیش فاکتور"));

    // Three in stock against the five on the invoice: the conversion must be refused.
    TLib::ExecSql("UPDATE KalaOption SET Number = 3 WHERE KalaOptionId = ?", {qint64(Book)});
    Seams::queueMessageAnswer(true);
    action(preview, "aExchange")->trigger();
    // One answer but two texts: the question, then the refusal. The refusal must leave both the
    // kind and the stock as they were.
    QCOMPARE(Seams::shownTexts().size(), 2);
    QVERIFY(Seams::shownTexts().at(1).endsWith(QStringLiteral(" موجودی: 3\r\nموجودی محصول کم است")));
    QCOMPARE(field(id, "FactorTypeId").toInt(), int(ProForma));
    QCOMPARE(stockOf(Book), qint64(3));

    // Exactly enough: 5 - 5 leaves 0, so the limit itself is allowed.
    TLib::ExecSql("UPDATE KalaOption SET Number = 5 WHERE KalaOptionId = ?", {qint64(Book)});
    // Read before the conversion, which takes this number; asked afterwards, it would give the one
    // that follows.
    const qint64 next = NextFactorNo(Sale, Unofficial);
    Seams::clear();
    Seams::queueMessageAnswer(true);
    action(preview, "aExchange")->trigger();
    QCOMPARE(Seams::shownTexts().value(1),
             QStringLiteral("ش فاکتور : %1\r\nبا موفقیت به فاکتور تبدیل شد").arg(next));
    QCOMPARE(stockOf(Book), qint64(0));
    QCOMPARE(field(id, "FactorNo").toLongLong(), next);
    QCOMPARE(child<ZvCombo>(preview, "FactorTypeCombo")->currentText(), QStringLiteral("فروش"));
    QCOMPARE(child<ZvEdit>(preview, "FactorNoEdit")->text(), QString::number(next));
    QVERIFY(!action(preview, "aExchange")->isVisible());
    QVERIFY(action(preview, "aFactorPay")->isVisible());
    QCOMPARE(action(preview, "aFactorPay")->text(), QStringLiteral("پرداخت فاکتور"));
  }

  void editShowsTheEditorsSave() {
    prepare();
    const qint64 id = addInvoice(Sale, {{Pen, "2"}});
    TFactorPreviewForm *preview = open(id);
    ModalDriver driver;
    // The step is registered before the trigger, as it runs while the editor is open. A failing
    // QVERIFY in here leaves only the lambda, not the test.
    driver.then([id](QWidget *modal) {
      auto *editor = qobject_cast<TFactorOutEditForm *>(modal);
      QVERIFY(editor);
      QCOMPARE(editor->invoice().header.FactorId, id);
      QVERIFY(!OpenPreviewAfterSave && !IsNewFactor);
      editor->findChild<ZvEdit *>("PersonFullNameEdit")->setText(QStringLiteral("مشتري تازه"));
      editor->save();
    });
    action(preview, "aFactorEdit")->trigger();
    QVERIFY(driver.idle());
    QCOMPARE(child<ZvEdit>(preview, "PersonFullNameEdit")->text(), QStringLiteral("مشتري تازه"));
    // An edit begun in the preview must leave no id behind, or ShowSavedFactorPreview would have
    // an invoice to show.
    QCOMPARE(LastSavedFactorId, qint64(0));
  }

  void deleteGivesStockBackAndAsksTwiceWhenPaid() {
    prepare();
    const qint64 id = addInvoice(Sale, {{Pen, "4"}});
    // The shop starts with 10 pens; selling 4 leaves 6, and the delete below brings back 10.
    QCOMPARE(stockOf(Pen), qint64(6));
    QVERIFY(SetPaid(id, true));
    QPointer<TFactorPreviewForm> preview = open(id);
    // Yes to the first question and no to the second: the paid invoice must survive.
    Seams::queueMessageAnswer(true);
    Seams::queueMessageAnswer(false); // the second question
    action(preview, "aFactorDelete")->trigger();
    QCOMPARE(Seams::shownTexts().size(), 2);
    QVERIFY(field(id, "FactorId").isValid());
    Seams::queueMessageAnswer(true);
    Seams::queueMessageAnswer(true);
    action(preview, "aFactorDelete")->trigger();
    QVERIFY(!field(id, "FactorId").isValid());
    QCOMPARE(stockOf(Pen), qint64(10));
    QVERIFY(waitUntil([&] { return preview.isNull(); }));
  }

  void savePdfWithTheKindAndNumber() {
    prepare();
    const qint64 id = addInvoice(Sale, {{Pen, "2"}, {Repair, "1"}});
    const qint64 number = 98765; // found in the text only as the number
    TLib::ExecSql("UPDATE Factor SET FactorNo = ? WHERE FactorId = ?", {number, id});
    TFactorPreviewForm *preview = open(id);
    QCOMPARE(preview->pdfFileName(), QStringLiteral("فروش %1.pdf").arg(number));
    const QString pdf = QDir(m_fixture->folder()).filePath(QStringLiteral("out"));
    Seams::queueFileName(pdf);
    action(preview, "aSavePdf")->trigger();
    QCOMPARE(Seams::shown().last().kind, Seams::Shown::SaveFile);
    QCOMPARE(Seams::shown().last().text, preview->pdfFileName());
    QVERIFY(QFile::exists(pdf + QStringLiteral(".pdf")));
    QCOMPARE(child<QLabel>(preview, "InfoLabel")->text(), QStringLiteral("فایل PDF فاکتور ذخیره شد."));

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
      QSKIP("poppler-utils is not installed");
    QProcess p;
    p.start(pdftotext, {pdf + QStringLiteral(".pdf"), QStringLiteral("-")});
    QVERIFY(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Printed (and so extracted) in Persian digits.
    QVERIFY2(text.contains(Report::printedForm(QString::number(number), Report::DigitStyle::Persian)),
             qPrintable(text.left(800)));
  }

  // The customer file is reached through the shell's opener; without one the
  // command stays off. What it did to the invoice shows when it returns.
  void customerFileThroughTheOpener() {
    prepare();
    const qint64 id = addInvoice(Sale, {{Pen, "2"}});
    TFactorPreviewForm *alone = open(id);
    QVERIFY(!action(alone, "aPersonDoc")->isEnabled());
    alone->close();
    QApplication::processEvents();

    qint64 opened = 0;
    // Stands in for the customer file: it changes the stored invoice behind the preview's back, so
    // the new name and the quantity 9 can show only if the preview reads again.
    TLib::SetWindowOpener(TLib::CrossWindow::PersonDoc, [&](int personId) {
      opened = personId;
      TLib::ExecSql("UPDATE Factor SET TotalPrice = 1, PersonFullName = 'تغيير' WHERE FactorId = ?", {id});
      TLib::ExecSql("UPDATE FactorDetails SET Number = 9 WHERE FactorId = ?", {id});
    });
    QPointer<TFactorPreviewForm> preview = open(id);
    QVERIFY(action(preview, "aPersonDoc")->isEnabled());
    QVERIFY(action(preview, "aPersonDoc")->isVisible());
    action(preview, "aPersonDoc")->trigger();
    QCOMPARE(opened, qint64(1));
    QCOMPARE(child<ZvEdit>(preview, "PersonFullNameEdit")->text(), QStringLiteral("تغيير"));
    QCOMPARE(preview->grid()->value(0, "Number").toInt(), 9);

    // This time the invoice is gone when the opener returns, so the preview has to close itself.
    TLib::SetWindowOpener(TLib::CrossWindow::PersonDoc, [&](int) { DeleteInvoice(id); });
    action(preview, "aPersonDoc")->trigger();
    QVERIFY(waitUntil([&] { return preview.isNull(); }));

    // A customer file already on the screen hides the command.
    auto *file = new QWidget; // closed by the test's cleanup
    // The object name is what marks it as the customer file; a plain widget will do.
    file->setObjectName(QStringLiteral("PersonDocForm"));
    file->show();
    // Needs a new invoice, as the opener above deleted the first.
    TFactorPreviewForm *second = open(addInvoice(Purchase, {{Pen, "1"}}));
    QVERIFY(!action(second, "aPersonDoc")->isVisible());
  }

  // Sales the tax system accepted: the editor refuses a change a correction
  // cannot carry and offers a cancellation with a new invoice; the delete
  // cancels; the return window takes back part of a sale. With
  // PELARIN_SCREENSHOT_DIR set, the return window is written there, named by
  // the screen's width.
  void acceptedSaleCorrectedCancelledReturned() {
    prepare();
    QVERIFY(TLib::WriteSetting("TaxMemoryId", "DEF5GH"));
    QVERIFY(TLib::WriteSetting("cCodeEghtesadi", "10100302746"));
    TLib::ExecSql("UPDATE KalaOption SET TaxCode = '271000013861' || KalaOptionId");
    auto accepted = [](qint64 id) {
      TLib::ExecSql("UPDATE TaxQueue SET Status = 'SUCCESS', SentAt = 1 WHERE FactorId = ?", {id});
      return id;
    };
    const qint64 edited = accepted(addInvoice(Sale, {{Pen, "2"}}));
    const qint64 deleted = accepted(addInvoice(Sale, {{Pen, "1"}}));
    const qint64 returned = accepted(addInvoice(Sale, {{Pen, "3"}, {Cable, "4"}}));
    QCOMPARE(stockOf(Pen), qint64(4));

    // Made unofficial in the editor: refused, naming it; No keeps everything,
    // Yes cancels the sale and leaves the editor on a new invoice.
    QPointer<TFactorPreviewForm> preview = open(edited);
    ModalDriver driver;
    driver.then([](QWidget *modal) {
      auto *editor = qobject_cast<TFactorOutEditForm *>(modal);
      QVERIFY(editor);
      editor->findChild<QCheckBox *>("OfficialCheck")->setChecked(false);
      Seams::queueMessageAnswer(false);
      editor->save();
      QVERIFY(Seams::shownTexts().last().contains(QStringLiteral("نوع فاکتور")));
      QVERIFY(!editor->invoice().isNew());
      Seams::queueMessageAnswer(true);
      editor->save();
      QVERIFY(editor->invoice().isNew());
      editor->save(); // the new invoice, as typed
    });
    action(preview, "aFactorEdit")->trigger();
    QVERIFY(driver.idle());
    QCOMPARE(field(edited, "Cancelled").toInt(), 1);
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM Factor WHERE FactorPrintTypeId = 2 AND FactorTypeId = 1").toInt(), 1);
    QVERIFY(waitUntil([&] { return !preview.isNull() && !action(preview, "aFactorEdit")->isVisible(); }));
    QVERIFY(!action(preview, "aSaleReturn")->isVisible() && !action(preview, "aFactorDelete")->isVisible());
    preview->close();

    // The delete: asked, then cancelled; the window stays, showing it.
    preview = open(deleted);
    Seams::clear();
    Seams::queueMessageAnswer(true);
    action(preview, "aFactorDelete")->trigger();
    QVERIFY(Seams::shownTexts().first().contains(QStringLiteral("ابطال")));
    QCOMPARE(field(deleted, "Cancelled").toInt(), 1);
    QVERIFY(!preview.isNull());
    QVERIFY(child<QLabel>(preview, "TaxStateLabel")->text().contains(QStringLiteral("در صف ارسال")));
    preview->close();

    // The return window: at most what is left per line.
    preview = open(returned);
    driver.then([](QWidget *modal) {
      auto *form = qobject_cast<TSaleReturnForm *>(modal);
      QVERIFY(form);
      QCOMPARE(form->table()->rowCount(), 2);
      QCOMPARE(form->quantityAt(0)->maximum(), 3);
      QCOMPARE(form->quantityAt(1)->maximum(), 4);
      form->quantityAt(0)->setValue(1);
      form->quantityAt(1)->setValue(2);
      const QByteArray dir = qgetenv("PELARIN_SCREENSHOT_DIR");
      if (!dir.isEmpty()) {
        form->setFont(QFont(QStringLiteral("Vazirmatn"), 9));
        QApplication::processEvents();
        form->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/sale-return-window-%1.png")
                                                             .arg(QGuiApplication::primaryScreen()->size().width()));
      }
      Seams::queueMessageAnswer(true);
      form->save();
    });
    action(preview, "aSaleReturn")->trigger();
    QVERIFY(driver.idle());
    const qint64 back = TLib::ScalarQuery("SELECT FactorId FROM Factor WHERE ReturnOf = ?", {returned}).toLongLong();
    QVERIFY(back > 0);
    QCOMPARE(field(back, "FactorTypeId").toInt(), 4);
    // Cancelled: the first (its two taken again by the new invoice) and the second; one returned.
    QCOMPARE(stockOf(Pen), qint64(4 + 2 - 2 + 1 + 1));
    QVERIFY(!preview.isNull());
    // The rest comes back: the window says it is a cancellation instead.
    driver.then([](QWidget *modal) {
      auto *form = qobject_cast<TSaleReturnForm *>(modal);
      QVERIFY(form);
      QCOMPARE(form->quantityAt(0)->maximum(), 2);
      form->allBack();
      Seams::clear();
      Seams::queueMessageAnswer(true);
      form->save();
      QVERIFY(Seams::shownTexts().first().contains(QStringLiteral("ابطال")));
    });
    TLib::ExecSql("UPDATE TaxQueue SET Status = 'SUCCESS', SentAt = 1 WHERE FactorId = ?", {back});
    action(preview, "aSaleReturn")->trigger();
    QVERIFY(driver.idle());
    QCOMPARE(field(returned, "Cancelled").toInt(), 1);
    QCOMPARE(stockOf(Pen), qint64(10 - 2));
    QCOMPARE(consistencyProblems({{Pen, 10}, {Book, 5}, {Cable, 1000}}), QStringList());
  }

  // After the return the sale asks less than was paid: the window asks
  // whether the difference went back now and by which kind, and records it.
  void returnAsksAboutRefund() {
    prepare();
    struct Case {
      const char *name;
      qint64 paid;
      int answer; // queued option; -1 none
      std::optional<int> refundKind;
      qint64 refunded;
    };
    const Case cases[] = {
        {"paid in full, card", 375000, 1, Money::Card, 125000},
        {"paid in full, not now", 375000, 3, std::nullopt, 0},
        {"paid 300,000, part back in cash", 300000, 0, Money::Cash, 50000},
        {"unpaid: no question", 0, -1, std::nullopt, 0},
    };
    for (const Case &c : cases) {
      const qint64 sale = addInvoice(Sale, {{Cable, "3"}}, UnofficialPerson); // 375,000
      if (c.paid > 0) {
        Money::PaymentEntry p;
        p.FactorId = sale;
        p.Amount = c.paid;
        QVERIFY(Money::RecordPayment(p).ok);
      }
      auto *form = new TSaleReturnForm(sale); // closes itself when saved
      form->show();
      form->quantityAt(0)->setValue(1);
      Seams::clear();
      Seams::queueMessageAnswer(true);
      if (c.answer >= 0)
        Seams::queueOptionAnswer(c.answer);
      form->save();
      QCOMPARE(form->result().outcome, ReturnResult::Returned);
      const qint64 back = form->result().FactorId;
      QCOMPARE(form->refunded(), c.refunded);
      const bool asked = c.paid > 250000;
      const auto questions = std::count_if(Seams::shown().cbegin(), Seams::shown().cend(),
                                           [](const Seams::Shown &s) { return s.kind == Seams::Shown::Option; });
      QVERIFY2(questions == (asked ? 1 : 0), c.name);
      if (asked) {
        const Seams::Shown &q = *std::find_if(Seams::shown().cbegin(), Seams::shown().cend(),
                                              [](const Seams::Shown &s) { return s.kind == Seams::Shown::Option; });
        QVERIFY2(q.text.contains(Money::GroupedAmount(c.paid - 250000)), qPrintable(q.text));
        QCOMPARE(q.options, (QStringList{"پس داده شد: نقد", "پس داده شد: کارت", "پس داده شد: حواله بانکی",
                                         "پس داده نشد"}));
      }
      const QVector<Money::Payment> refunds = Money::Payments(back);
      QCOMPARE(refunds.size(), c.refundKind ? 1 : 0);
      if (c.refundKind) {
        QCOMPARE(refunds.at(0).PayKind, *c.refundKind);
        QCOMPARE(refunds.at(0).Amount, c.refunded);
      }
      if (asked && !c.refundKind) {
        QVERIFY2(Seams::shownTexts().last().contains(QStringLiteral("بستانکار مشتری")), c.name);
        QPointer<TFactorPreviewForm> preview = open(sale); // the sale shows what is owed to him
        QVERIFY(child<QLabel>(preview, "PaidLabel")->text().endsWith(QStringLiteral("بستانکار مشتری: 125,000 ریال")));
        preview->close();
      }
      // Left on the sale: 250,000 less what was paid, plus what went back.
      QCOMPARE(Money::ReadPaidState(sale).remaining(), 250000 - c.paid + c.refunded);
    }
    QCOMPARE(consistencyProblems({{Pen, 10}, {Book, 5}, {Cable, 1000}}), QStringList());
  }

  // A credit left with the customer at the return is paid back later from the
  // return's preview: the command shows only while something is refundable,
  // a refused right holds, "not now" keeps the credit, and an answer records it.
  void refundLaterFromThePreview() {
    prepare();
    // A sale of 375,000 with one of its three lines' units back; `paid` paid before, nothing refunded then.
    auto returnOf = [this](qint64 paid) {
      const qint64 sale = addInvoice(Sale, {{Cable, "3"}}, UnofficialPerson);
      if (paid > 0) {
        Money::PaymentEntry p;
        p.FactorId = sale;
        p.Amount = paid;
        if (!Money::RecordPayment(p).ok)
          qFatal("payment refused");
      }
      auto *form = new TSaleReturnForm(sale);
      form->show();
      form->quantityAt(0)->setValue(1);
      Seams::clear();
      Seams::queueMessageAnswer(true);
      Seams::queueOptionAnswer(3); // not now
      form->save();
      return form->result().FactorId;
    };
    const qint64 credited = returnOf(375000), unpaid = returnOf(0);
    QCOMPARE(Money::Refundable(credited), qint64(125000));

    for (qint64 id : {unpaid, qint64(field(credited, "ReturnOf").toLongLong())}) {
      TFactorPreviewForm *preview = open(id); // nothing to pay back, or a sale
      QVERIFY(!action(preview, "aRefund")->isVisible());
      preview->close();
    }

    TFactorPreviewForm *preview = open(credited);
    QVERIFY(TLib::SecureForm(preview, QStringLiteral("0")));
    QVERIFY(action(preview, "aRefund")->isVisible() && !action(preview, "aRefund")->isEnabled());
    Seams::clear();
    Seams::queueOptionAnswer(0);
    action(preview, "aRefund")->trigger();
    QVERIFY(Seams::shown().isEmpty());
    preview->close();

    preview = open(credited);
    QVERIFY(TLib::SecureForm(preview, QStringLiteral("1")));
    QCOMPARE(child<QPushButton>(preview, "RefundButton")->text(), QStringLiteral("پس دادن به مشتری"));
    Seams::clear();
    Seams::queueOptionAnswer(3); // not now: the credit stays
    action(preview, "aRefund")->trigger();
    QVERIFY(Seams::shown().first().text.contains(QStringLiteral("125,000")));
    QCOMPARE(Seams::shownTexts().last(), QStringLiteral("125,000 ریال بستانکار مشتری ماند."));
    QVERIFY(Money::Payments(credited).isEmpty());
    QVERIFY(action(preview, "aRefund")->isVisible());

    Seams::clear();
    Seams::queueOptionAnswer(2); // by transfer
    action(preview, "aRefund")->trigger();
    const QVector<Money::Payment> refunds = Money::Payments(credited);
    QCOMPARE(refunds.size(), 1);
    QCOMPARE(refunds.at(0).PayKind, int(Money::Transfer));
    QCOMPARE(refunds.at(0).Amount, qint64(125000));
    QCOMPARE(child<QLabel>(preview, "PaidLabel")->text(), QStringLiteral("پس داده شده به مشتری: 125,000 ریال"));
    QVERIFY(!action(preview, "aRefund")->isVisible());
    QCOMPARE(Money::ReadPaidState(field(credited, "ReturnOf").toLongLong()).remaining(), qint64(0));
    preview->close();
    QCOMPARE(consistencyProblems({{Pen, 10}, {Book, 5}, {Cable, 1000}}), QStringList());
  }

  void savedInvoicePreviewAndScreenshot() {
    prepare();
    const qint64 id = addInvoice(Sale, {{Pen, "2"}, {Book, "1"}, {Repair, "1"}});
    LastSavedFactorId = id;
    ModalDriver driver;
    driver.then([id](QWidget *modal) {
      auto *preview = qobject_cast<TFactorPreviewForm *>(modal);
      QVERIFY(preview);
      QCOMPARE(preview->factorId(), id);
      QCOMPARE(preview->grid()->rowCount(), 3);
      // Quantity times price gives 4 x 125000 = 500,000; the footer's total is 50,000 above that.
      QCOMPARE(preview->grid()->footerText("TotalPrice"), QStringLiteral("550,000"));
      QVERIFY(preview->findChild<QCheckBox *>("OfficialCheck")->isChecked());
      const QByteArray dir = qgetenv("PELARIN_SCREENSHOT_DIR");
      if (!dir.isEmpty()) {
        preview->setFont(QFont(QStringLiteral("Vazirmatn"), 9));
        QApplication::processEvents();
        preview->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/invoice-preview.png"));
      }
      preview->close();
    });
    ShowSavedFactorPreview();
    QVERIFY(driver.idle());
    QCOMPARE(LastSavedFactorId, qint64(0));
    // The first call set the id back to 0, so this one opens no window and the driver's count
    // stays at 1.
    ShowSavedFactorPreview(); // nothing saved: nothing shown
    QCOMPARE(driver.seenCount(), 1);
  }
};

// Supplies main() with a QApplication and runs the private slots in the order they are declared.
QTEST_MAIN(TestFactorPreview)
#include "tst_factorpreview.moc"

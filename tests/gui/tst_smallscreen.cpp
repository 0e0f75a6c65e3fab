// Every window on a 1024 x 768 screen: the main window with each window docked
// in it and every dialog can be made that small (no minimum size above the
// screen), and the shown size of a dialog is kept inside the screen. With
// PELARIN_SCREENSHOT_DIR set, each window is pictured at 1024 x 768 and at
// 1366 x 768.
#include "catalogue/kalaeditform.h"
#include "catalogue/kalagroupform.h"
#include "catalogue/kalalistform.h"
#include "catalogue/kalaoptioneditform.h"
#include "common/appvalues.h"
#include "common/programfolder.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "counter/quicksaleform.h"
#include "customers/persondocform.h"
#include "customers/personeditform.h"
#include "customers/personlistform.h"
#include "customers/personoprationform.h"
#include "customers/personsearchform.h"
#include "customers/core/customervalues.h"
#include "catalogue/core/cataloguevalues.h"
#include "gui/modaldriver.h"
#include "gui/shell_fixture.h"
#include "invoices/core/invoice_store.h"
#include "invoices/core/invoicevalues.h"
#include "invoices/factorouteditform.h"
#include "invoices/factoroutlistform.h"
#include "invoices/factorpreviewform.h"
#include "invoices/kalasearchform.h"
#include "maintenance/aboutform.h"
#include "maintenance/aboutsoftwareform.h"
#include "maintenance/backuprestoreform.h"
#include "maintenance/guideform.h"
#include "maintenance/settingform.h"
#include "catalogue/lowstockform.h"
#include "money/chequelistform.h"
#include "money/dayreportform.h"
#include "money/debtorsform.h"
#include "money/paymenteditform.h"
#include "report/reportoptionform.h"
#include "security/core/securityvalues.h"
#include "security/groupusereditform.h"
#include "security/groupuserform.h"
#include "security/loginform.h"
#include "security/passwordform.h"
#include "security/permissionform.h"
#include "security/securitymenuform.h"
#include "security/usereditform.h"
#include "security/userform.h"
#include "shell/core/startupsteps.h"
#include "shell/mainform.h"
#include "shell/mainmenuform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QScreen>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Builds the docked windows and dialogs one after another, works out how small each can become,
// and gathers those that need more than 1024 x 768 into one message, so a single run names them
// together. initTestCase() opens one database for both tests and fills it with shop data, a saved
// invoice and a current user for the forms to work on. Docked windows are measured through the
// main window around them, dialogs by themselves. If a picture folder is set, shoot() also saves
// what was built.
const QSize kSmall(1024, 768);
const QSize kWide(1366, 768);

// One row of a test table. The name goes into messages and picture file names; make runs when the
// row's turn comes, so the window is built with the globals as they are then, and the caller takes
// charge of it.
struct Window {
  const char *name;
  std::function<QWidget *()> make;
  // Left out, this is a default QSize of -1 x -1, which isValid() reports as unset.
  QSize wide = {}; // the size it takes on a wider screen, when larger than on 1024 x 768
};

// What a window can be made as small as.
QSize smallest(QWidget *w) {
  QSize s = w->minimumSize();
  // A layout imposes its minimum on the widget unless its constraint is SetNoConstraint; without
  // such a layout the widget's own hint counts. expandedTo() takes the larger value for each side
  // separately: 900 x 300 and 700 x 500 give 900 x 500.
  if (w->layout() && w->layout()->sizeConstraint() != QLayout::SetNoConstraint)
    s = s.expandedTo(w->layout()->totalMinimumSize());
  else
    s = s.expandedTo(w->minimumSizeHint());
  return s;
}

QString tooLarge(const QString &name, QSize size) {
  return QStringLiteral("%1 needs %2 x %3").arg(name).arg(size.width()).arg(size.height());
}

} // namespace

// The database, the invoice and the current user are made once and shared by both tests, so a test
// that changes them affects the one after it.
class TstSmallScreen : public QObject {
  Q_OBJECT

  ShellTestSettings m_settings;
  std::unique_ptr<TestDb> m_db;
  // Empty means that no pictures are wanted.
  QString m_shots;
  qint64 m_invoice = 0;

  // Does nothing without a picture folder. The files are named like small-home-1024.png; the width
  // is enough to tell the two screens apart, as both are 768 high.
  void shoot(QWidget *w, const char *name, QSize screen) {
    if (m_shots.isEmpty())
      return;
    // Lets a resize just made reach the layout before the window is grabbed.
    QApplication::processEvents();
    const QString file = QStringLiteral("small-%1-%2.png").arg(QLatin1String(name)).arg(screen.width());
    QVERIFY(w->grab().save(QDir(m_shots).filePath(file)));
  }

private slots:
  void initTestCase() {
    QVERIFY(m_settings.install());
    Seams::setTestMode(true);
    m_shots = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR");
    // The font is changed for picture runs only. Minimum sizes follow the font, so they can differ
    // between a run with pictures and one without.
    if (!m_shots.isEmpty()) {
      Startup::InstallScreenFonts(QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath(QStringLiteral("Tools/Font")));
      QApplication::setFont(QFont(QStringLiteral("Vazirmatn"), 9));
    }
    m_db = std::make_unique<TestDb>();
    ProgramFolder::setPath(m_db->folder());
    // A fixed day, so what the forms take from TodayDate does not change with the day of the run.
    TodayDate = QStringLiteral("1404/05/10");
    InvoiceFixture::fillShop();
    using namespace Invoices;
    // One line, 1 x 500000, gives the preview an invoice to show. A failed QVERIFY returns early,
    // so the id is not taken from an invoice that could not be saved.
    Invoice invoice = NewInvoice(Sale, InvoiceFixture::OfficialPerson);
    LineEntry e;
    e.kalaOptionId = InvoiceFixture::Repair;
    e.kalaOptionName = QStringLiteral("تعمير");
    e.quantity = QStringLiteral("1");
    e.price = QStringLiteral("500000");
    QVERIFY(EnterLine(invoice, e).ok);
    QVERIFY(SaveInvoice(invoice).saved);
    m_invoice = invoice.header.FactorId;
    // Stands in for a sign-in: the forms find user 1 of group 1 without the login window being
    // used.
    CurrentUserId = 1;
    CurrentGroupId = QStringLiteral("1");
    CurrentUserFullName = QStringLiteral("مدیر سیستم");
  }

  void cleanupTestCase() {
    destroyMainForm();
    m_db.reset();
    ProgramFolder::setPath(QString());
  }

  // The main window, at its smallest, with each window docked in its page.
  void dockedWindowsFit() {
    MainForm = new TMainForm;
    MainForm->resize(kSmall);
    MainForm->show();
    // The main window docks a first window of its own after show(). Waiting for it keeps it from
    // arriving on top of the first one under test.
    QVERIFY(waitUntil([] { return DockedWindow != nullptr; }));
    const Window docked[] = {
        {"login", [] { return new TLoginForm; }},
        {"home", [] { return new TMainMenuForm; }},
        {"customers", [] { return new TPersonListForm; }},
        {"customer-report", [] { return new TPersonOprationForm; }},
        {"invoice-list", [] { return new TFactorOutListForm; }},
        {"quick-sale", [] { return new TQuickSaleForm; }},
        {"cheques", [] { return new TChequeListForm; }},
        {"day-report", [] { return new TDayReportForm; }},
        {"debtors", [] { return new TDebtorsForm; }},
        {"low-stock", [] { return new TLowStockForm; }},
        {"catalogue", [] { return new TKalaListForm; }},
        {"security-menu", [] { return new TSecurityMenuForm; }},
        {"users", [] { return new TUserForm; }},
        {"user-groups", [] { return new TGroupUserForm; }},
        {"permissions", [] { return new TPermissionForm; }},
        {"backup", [] { return new TBackUpRestoreForm; }},
    };
    QStringList problems;
    for (const Window &w : docked) {
      TLib::show(w.make());
      QApplication::processEvents();
      QVERIFY2(DockedWindow, w.name);
      // Measures the main window, not the docked one, so that the menu and panels around the page
      // count towards the size.
      const QSize need = smallest(MainForm);
      if (need.width() > kSmall.width() || need.height() > kSmall.height())
        problems << tooLarge(QString::fromLatin1(w.name), need);
      for (const QSize screen : {kSmall, kWide}) {
        MainForm->resize(screen);
        shoot(MainForm, w.name, screen);
      }
      // Back to the small screen, so the next window is docked at that size and not at the wide
      // one.
      MainForm->resize(kSmall);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
  }

  // Every dialog can be as small as the screen, and is shown inside it.
  void dialogsFit() {
    // The forms take their subject from these globals, so they are set before anything is built.
    // Zero ids and the IsNew flags stand for blank records, while the preview, the customer file
    // and the stock card get existing ones.
    EditFactorId = 0;
    IsNewFactor = true;
    DefaultFactorTypeId = 1;
    PreviewFactorId = m_invoice;
    DocPersonId = InvoiceFixture::OfficialPerson;
    IsNewKalaOption = true;
    StockCardOptionId = InvoiceFixture::Pen;
    IsNewKala = true;
    IsNewKalaGroup = true;
    EditUserId = 0;
    EditGroupId = 0;
    const Window dialogs[] = {
        {"invoice-editor", [] { return new TFactorOutEditForm; }, {1100, 660}},
        {"invoice-preview", [] { return new TFactorPreviewForm; }, {1100, 560}},
        {"goods-search", [] { return new TKalaSearchForm; }},
        {"customer-search", [] { return new TPersonSearchForm; }},
        {"customer-editor", [] { return new TPersonEditForm; }},
        {"customer-file", [] { return new TPersonDocForm; }, {1100, 640}},
        {"option-editor", [] { return new TKalaOptionEditForm; }},
        {"goods-editor", [] { return new TKalaEditForm; }},
        {"group-editor", [] { return new TKalaGroupForm; }},
        {"settings", [] { return new TSettingForm; }},
        {"password", [] { return new TPasswordForm; }},
        {"user-editor", [] { return new TUserEditForm; }},
        {"group-user-editor", [] { return new TGroupUserEditForm; }},
        {"payment", [] { return new TPaymentEditForm; }},
        {"stock-card", [] { return new TStockCardForm; }},
        {"report-title", [] { return new TReportOptionForm; }},
        {"guide", [this] {
           // The folder is switched just while the guide's constructor runs. The test folder has
           // to be back before the next dialog is built.
           ProgramFolder::setPath(QStringLiteral(PELARIN_PROGRAM_DIR)); // where the guide is shipped
           auto *guide = new TGuideForm;
           ProgramFolder::setPath(m_db->folder());
           return guide;
         }},
        {"about", [] { return new TAboutForm; }},
        {"about-software", [] { return new TAboutSoftwareForm; }},
        {"message", [] {
           auto *box = new TAMessageDlgForm;
           // The text is set before the box is measured, because its size depends on it; the long
           // path makes for a wide message.
           box->setMessage(QStringLiteral("پشتيبان‌گيري با موفقيت انجام شد !!!\n/home/shop/Pelarin/BackUp/"
                                          "DatabaseBackup_Zerovan_Pelarin_1404_05_10_093000.zip"),
                           ZvMsgType::Information, ZvMsgButton::Ok);
           return box;
         }},
    };
    QStringList problems;
    for (const Window &w : dialogs) {
      // Deletes the dialog at the end of each turn, on every way out of the loop body, so one
      // dialog never stands over the next.
      std::unique_ptr<QWidget> window(w.make());
      window->show();
      QApplication::processEvents();
      const QSize need = smallest(window.get());
      // Two different failures: a window that cannot be made small enough, and one that could but
      // opens too large. One that needs 900 x 700 and opens at 1200 x 700 is reported by the
      // second branch.
      if (need.width() > kSmall.width() || need.height() > kSmall.height())
        problems << tooLarge(QString::fromLatin1(w.name), need);
      else if (window->width() > kSmall.width() || window->height() > kSmall.height())
        problems << QStringLiteral("%1 opens at %2 x %3").arg(QLatin1String(w.name)).arg(window->width()).arg(window->height());
      // The offscreen screen is smaller than 1024 x 768: the picture shows the window as it opens there.
      if (!m_shots.isEmpty()) {
        // Grows the window to its minimum and then caps it at the screen. Opened at 800 x 600 with
        // a need of 900 x 500, it is pictured at 900 x 600.
        window->resize(window->size().expandedTo(need).boundedTo(kSmall));
        shoot(window.get(), w.name, kSmall);
        // The invoice editor, for example, goes to 1100 x 660 here; a window with no wide size
        // keeps the one it has.
        window->resize(w.wide.isValid() ? w.wide : window->size());
        shoot(window.get(), w.name, kWide);
      }
      window->close();
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
  }
};

QTEST_MAIN(TstSmallScreen)
#include "tst_smallscreen.moc"

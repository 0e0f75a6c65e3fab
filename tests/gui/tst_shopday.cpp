// A day at the shop, from the first start of a fresh installation to the
// restore of the day's backup, through the main window as the user drives it:
// sign-in and a new password, the settings, a limited user group, the
// catalogue, two customers, a purchase, an official sale, a pro-forma turned
// into a sale, a backup, the limited user's day, the exit backup and the
// restore. After every step the database must hold together: each invoice's
// header agrees with its lines and each option's stock is its opening stock
// moved by the stored invoices.
#include "common/appvalues.h"
#include "common/bidi.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/passworddigest.h"
#include "common/pictures.h"
#include "common/programfolder.h"
#include "common/records.h"
#include "common/settings.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "core/ziptestfiles.h"
#include "customers/personsearchform.h"
#include "gui/catalogue_fixture.h"
#include "gui/modaldriver.h"
#include "gui/person_fixture.h"
#include "gui/security_fixture.h"
#include "gui/shell_fixture.h"
#include "gui/shopday_files.h"
#include "invoices/core/invoice_store.h"
#include "invoices/factorouteditform.h"
#include "invoices/factoroutlistform.h"
#include "invoices/factorpreviewform.h"
#include "customers/persondocform.h"
#include "customers/personoprationform.h"
#include "invoices/kalasearchform.h"
#include "maintenance/core/backup.h"
#include "security/core/permissions_store.h"
#include "security/core/securityvalues.h"
#include "windowservices/messagedialog.h"
#include "security/loginform.h"
#include "security/passwordform.h"
#include "security/permissionform.h"
#include "shell/mainform.h"
#include "shell/pelarinapplication.h"
#include "shell/splashform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using namespace CatalogueTest;
using PermissionsStore::NodeKind;
using PermissionTest::enterOn;
using PersonTest::choose;
using PersonTest::type;

namespace {

// Set at the first sign-in and used again by both sign-ins of restoreTheBackup. The second of
// those follows the restore and still works with this password, because the backup is taken after
// the password was changed.
const QString kAdminPassword = QStringLiteral("فروشگاه-1403");
const QString kClerkPassword = QStringLiteral("clerk-7");
// The apostrophe goes through the settings window, the database and back. A value pasted unescaped
// into SQL text would break on it, so the checks of this name also cover the quoting.
const QString kCompany = QStringLiteral("فروشگاه نمونه O'Neil");
// The expected texts here and below mix Arabic and Persian forms of yeh and kaf. QCOMPARE compares
// code points, so a text retyped with the other form looks the same and fails.
const QString kRefusedWindow = QStringLiteral("دسترسي به اين فرم بسته شده است");
// The backup window shows this text followed by a line break and the archive's path, while the
// backup on closing shows it alone. The two steps compare accordingly.
const QString kBackupDone = QStringLiteral("پشتيبان‌گيري با موفقيت انجام شد !!!");
const QString kRestored = QStringLiteral("عملیات برگرداندن پشتیبان با موفقیت به پایان رسید.");

// Main-window commands behind rights.
const char *const kSecured[] = {"aPersonList", "aPersonDoc", "aPersonNew", "aPersonOperation", "aFactorOutList",
                                "aFactorNew",  "aKalaList",  "Users",      "BackUp",           "aSetting"};

// Gives an empty string when nothing is docked, so it can be polled while the program starts.
// limitedUsersTurn relies on the empty result after a refused window.
QString docked() {
  return DockedWindow ? DockedWindow->objectName() : QString();
}

QAction *mainCommand(const char *name) {
  return child<QAction>(MainForm, name);
}

// The user's command in the window (the docked one or the main window); it must be enabled.
void trigger(QWidget *window, const char *name) {
  // QVERIFY2 returns from this helper only: with a disabled command the caller runs on, and the
  // day stops when aDayAtTheShop looks at currentTestFailed after the step.
  QAction *command = child<QAction>(window, name);
  QVERIFY2(command->isEnabled(), name);
  // A command that opens a modal window returns here only after that window has closed. Its
  // ModalDriver must therefore be set up before trigger is called.
  command->trigger();
  // Windows released with deleteLater are destroyed now instead of at some later turn of the event
  // loop, so the next lookup does not meet a window that is already on its way out.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Clears the box and types the text into it key by key.
void retype(QWidget *box, const QString &text) {
  // The cast gives null for anything but a QLineEdit and is used unchecked, so only line edits may
  // be passed. Backspace after selectAll empties the box even when the new text is empty, and the
  // box receives real key events throughout.
  auto *edit = qobject_cast<QLineEdit *>(box);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  typeText(edit, text);
}

void ctrlEnter(QWidget *w) {
  QTest::keyClick(w, Qt::Key_Return, Qt::ControlModifier);
}

// With PELARIN_SCREENSHOT_DIR set, a picture of the window as the user sees it at that moment.
void shot(QWidget *window, const char *fileName) {
  // Without the variable no picture is taken and nothing can fail here. With it the folder must
  // already exist, since saving a pixmap does not create folders, and a failed save fails the
  // test.
  const QString folder = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR");
  if (folder.isEmpty())
    return;
  QApplication::processEvents();
  QVERIFY(window->grab().save(QDir(folder).filePath(QLatin1String(fileName))));
}

// A null or non-numeric result becomes 0, which the steps read as "no such row". The SQL goes
// through fromLatin1, so Persian text has to come in as a bound parameter and never inside the
// statement.
qint64 scalar(const char *sql, const QVariantList &params = {}) {
  return TLib::ScalarQuery(QString::fromLatin1(sql), params).toLongLong();
}

// File names only, sorted by name and without the folder. closeWithTheExitBackup finds the new
// archive by taking the names from before the closing out of the names after it.
QStringList archives(const QString &folder) {
  return QDir(Backup::backupFolder(folder)).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
}

// ---- Rights

qint64 formId(const char *formName) {
  return scalar("SELECT FormId FROM Form WHERE FormName = ?", {QString::fromLatin1(formName)});
}
// The window's name is part of the lookup because a command name need not be unique: aNew, for
// one, exists in the group, user and customer lists.
qint64 actionId(const char *formName, const char *actionName) {
  return scalar("SELECT a.ActionId FROM Action a JOIN Form f ON f.FormId = a.FormId "
                "WHERE f.FormName = ? AND a.ActionName = ?",
                {QString::fromLatin1(formName), QString::fromLatin1(actionName)});
}

// ---- Invoice editor

// Picks the option in the goods search the editor opens.
ModalDriver::Action pickOption(qint64 option) {
  // The key is captured by value because the action runs later, from inside the search's own event
  // loop. If another window turns up, its object name becomes the failure message.
  return [option](QWidget *modal) {
    auto *search = qobject_cast<TKalaSearchForm *>(modal);
    QVERIFY2(search, qPrintable(modal->objectName()));
    // locate moves the grid's current row and select takes that row. If the option is not listed
    // the check stops here, so a wrong row is never chosen.
    QVERIFY(search->grid()->locate(QStringLiteral("KalaOptionId"), option));
    search->select();
  };
}

// Works like pickOption, on the customer search. It serves both the invoice editor and the
// customer filter of the invoice list.
ModalDriver::Action pickPerson(qint64 person) {
  return [person](QWidget *modal) {
    auto *search = qobject_cast<TPersonSearchForm *>(modal);
    QVERIFY2(search, qPrintable(modal->objectName()));
    QVERIFY(search->grid()->locate(QStringLiteral("PersonId"), person));
    search->select();
  };
}

// Quantity and discount are kept as text because they are typed key by key. The defaults allow
// {option, "20"} for a plain line, while {option, "3", "10", true} means three pieces at 10
// percent off.
struct Line {
  Line(qint64 option, const QString &quantity, const QString &discount = QString(), bool percent = false)
      : option(option), quantity(quantity), discount(discount), percent(percent) {}
  qint64 option;
  QString quantity;
  QString discount; // empty: none
  bool percent;
};

// Ctrl+F in the goods box, the option picked in the search, quantity and
// discount typed, Ctrl+Enter.
void enterLine(TFactorOutEditForm *form, const Line &line) {
  // The driver has to be waiting before Ctrl+F, since the key click returns only once the search
  // has closed. idle() afterwards confirms that its action was used up.
  ModalDriver search;
  search.then(pickOption(line.option));
  QTest::keyClick(child<ZvEdit>(form, "KalaNameEdit"), Qt::Key_F, Qt::ControlModifier);
  QVERIFY(search.idle());
  // The offscreen platform does not give the activation back when the search closes.
  QApplication::setActiveWindow(form);
  // Counted after the search has closed and before the entry, so the check at the end proves that
  // exactly one row was added. On a refusal the editor's own InfoLabel text becomes the failure
  // message.
  const int before = form->grid()->rowCount();
  retype(child<ZvEdit>(form, "QuantityEdit"), line.quantity);
  if (!line.discount.isEmpty())
    retype(child<ZvEdit>(form, "DiscountEdit"), line.discount);
  // The unit is set for each line, also one without a discount, so it does not depend on the line
  // before. In officialSale the pens set "2" for percent and the repair after them sets "1" again.
  child<ZvCombo>(form, "DiscountUnitCombo")->setValue(line.percent ? QStringLiteral("2") : QStringLiteral("1"));
  ctrlEnter(child<ZvEdit>(form, "QuantityEdit"));
  QVERIFY2(form->grid()->rowCount() == before + 1, qPrintable(child<QLabel>(form, "InfoLabel")->text()));
}

using PreviewAction = std::function<void(TFactorPreviewForm *)>;

// The steps fill this by position in braces, so the order of the fields is part of its use.
// Inserting or moving a field changes the meaning of those calls, and some of them might still
// compile.
struct InvoiceInput {
  QString kind;         // the kind combo's text
  qint64 person = 0;    // chosen in the customer search; 0: the name typed
  QString typedName;    // when no customer is chosen
  QList<Line> lines;
  PreviewAction preview; // what the user does in the preview that follows the save; none: closes it
  const char *screenshot = nullptr; // the filled editor's picture
};

// The invoice command of the main window: the editor filled as the user does
// and saved with Ctrl+S, then the preview of the saved invoice. Returns the
// new invoice's key (0 when not saved or not previewed).
qint64 newInvoice(const InvoiceInput &input) {
  // IFNULL turns the null MAX of an empty table into 0. For the day's first invoice that makes
  // before 0, and a larger key afterwards proves that a row was stored.
  const qint64 before = scalar("SELECT IFNULL(MAX(FactorId), 0) FROM Factor");
  bool shown = false;
  qint64 previewed = 0;
  // The driver's actions capture this function's locals by reference. That holds because trigger
  // below returns only after the editor and the preview have closed, while those locals still
  // exist.
  ModalDriver driver(30000);
  // The searches the editor opens come and go before it; the preview comes after it.
  driver.onSeen = [&](QWidget *modal) {
    // onSeen is called for the other modal windows too, so anything that is not the preview is
    // passed over here. The editor itself is handled by the queued action further down.
    auto *preview = qobject_cast<TFactorPreviewForm *>(modal);
    if (!preview)
      return;
    // Put off to the preview's own event loop, so its commands run in a window that is fully open.
    // With preview as the context object the call is dropped if the window is destroyed first, and
    // the pointer is captured by value because it is local to onSeen.
    QTimer::singleShot(0, preview, [&, preview] {
      previewed = preview->factorId();
      if (input.preview)
        input.preview(preview);
      // The caller's action may have closed the preview already. Otherwise it is closed here,
      // because the invoice command does not return while the preview is open.
      if (preview->isVisible())
        preview->close();
    });
  };
  driver.then([&](QWidget *modal) {
    auto *form = qobject_cast<TFactorOutEditForm *>(modal);
    QVERIFY2(form, qPrintable(modal->objectName()));
    // Tells an editor that never opened from one that refused to save. The first case ends in a 0
    // further down before the table is looked at.
    shown = true;
    QApplication::setActiveWindow(form);
    auto *person = child<ZvEdit>(form, "PersonFullNameEdit");
    if (input.person) {
      // An inner driver for the customer search, which opens and closes while the editor's action
      // is still running. Enter in the empty name box opens it, and idle() shows that the customer
      // was picked.
      ModalDriver search;
      search.then(pickPerson(input.person));
      person->setFocus();
      QTest::keyClick(person, Qt::Key_Return);
      QVERIFY(search.idle());
      QApplication::setActiveWindow(form);
    } else {
      type(person, input.typedName);
    }
    choose(child<ZvCombo>(form, "FactorTypeCombo"), input.kind);
    // Enter in the date opens the entry panel at the goods.
    QTest::keyClick(child<QWidget>(form, "FactorDateEdit"), Qt::Key_Return);
    // Key strokes sent to a disabled panel would simply be lost. Stopping here gives the real
    // reason instead of a later failure about a row that was not added.
    QVERIFY(child<QWidget>(form, "EntryPanel")->isEnabled());
    for (const Line &line : input.lines) {
      enterLine(form, line);
      // A failed check inside enterLine leaves only enterLine. Without this test the remaining
      // lines would be typed into an editor that is already in a wrong state.
      if (QTest::currentTestFailed())
        return;
    }
    if (input.screenshot)
      shot(form, input.screenshot);
    // The key click runs the whole save. A successful save hides the editor, so one still visible
    // afterwards has refused, and it is rejected to let the modal loop end.
    QTest::keyClick(child<ZvEdit>(form, "CmntEdit"), Qt::Key_S, Qt::ControlModifier);
    if (form->isVisible()) // refused: the test fails on the missing invoice
      form->reject();
  });
  trigger(MainForm, "aFactorNew");
  if (!shown || driver.timedOut())
    return 0;
  const qint64 id = scalar("SELECT IFNULL(MAX(FactorId), 0) FROM Factor");
  // The largest key has not grown, so no invoice was stored. The caller's QVERIFY on the returned
  // 0 then fails the step.
  if (id <= before)
    return 0;
  // QCOMPARE expands to a plain return on failure, which does not compile in a function returning
  // a value. The lambda gives it a void body, and the line below still returns 0 on a mismatch.
  [&] { QCOMPARE(previewed, id); }();
  return previewed == id ? id : 0;
}

// Watches every window the day shows: each command the permission editor lists
// for a securable window must be a command of that window, or its right would
// never reach it.
class RightsWiring : public QObject {
public:
  // Reads the securable windows and their command names (the database is open).
  void load() {
    m_commands.clear();
    // The LEFT JOIN, with the Action condition inside it and not in the WHERE, keeps windows that
    // have no commands. They come back once with a null command name.
    QSqlQuery q = TLib::PrepareAndRun("SELECT f.FormName, a.ActionName FROM Form f "
                                      "LEFT JOIN Action a ON a.FormId = f.FormId AND a.Action = 1 "
                                      "WHERE f.Form = 1 AND f.FormName IS NOT NULL");
    while (q.next()) {
      // The lookup creates the entry even when the command is null. A window without commands
      // therefore still counts as known and is reported by checked().
      QStringList &names = m_commands[q.value(0).toString()];
      if (!q.value(1).isNull())
        names << q.value(1).toString();
    }
  }
  QStringList problems() const { return m_problems; }
  // Windows in the order they were first shown. filesAtTheEnd compares this list with the windows
  // the day is expected to open, so a window that was not shown cannot pass as correct.
  QStringList checked() const { return m_checked; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // Installed on the application object, the filter sees the events of all objects in the main
    // thread, so the cheap type tests come first. The commands must already be children of the
    // window when its Show event arrives.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      const QString name = watched->objectName();
      // Each window name is examined at its first Show only. Later showings, or a second instance
      // with the same name, add nothing to the lists.
      if (m_commands.contains(name) && !m_checked.contains(name)) {
        m_checked << name;
        for (const QString &command : m_commands.value(name))
          if (!watched->findChild<QAction *>(command))
            m_problems << name + QLatin1Char('.') + command;
      }
    }
    // The event is only observed. Returning true would swallow it and the window would not receive
    // its Show event.
    return false;
  }

private:
  QHash<QString, QStringList> m_commands;
  QStringList m_checked;
  QStringList m_problems;
};

// A picture for the logo: the shop's name on a coloured band.
QByteArray logoPng() {
  // settings() calls this twice, once for the file that is loaded and once to compare with the
  // stored bytes, so it must give the same bytes each time. The size 240 by 120 is checked there
  // as well.
  QImage logo(240, 120, QImage::Format_RGB32);
  logo.fill(QColor(20, 90, 160));
  QPainter painter(&logo);
  painter.setPen(Qt::white);
  painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("فروشگاه نمونه"));
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  logo.save(&buffer, "PNG");
  return bytes;
}

} // namespace

// The day is one test slot that runs its steps in a fixed order in one process. Each step leaves
// keys, stock and archive names in the members for the steps after it, so no step can run alone.
// Checks inside a step return from that step only, and the loop in aDayAtTheShop decides whether
// the day goes on.
class TstShopDay : public QObject {
  Q_OBJECT

  ShellTestSettings m_settings;
  // firstStart makes the temporary installation the current folder, and cleanupTestCase uses this
  // path to go back.
  QString m_startFolder;
  QTemporaryDir m_program; // the installation
  QTemporaryDir m_work;    // files the user picks
  // The program's clock for the whole day. The steps move it from 8:30 to 9:00 for the purchase,
  // 9:45 official sale, 10:05 pro-forma, 10:15 list, 11:15 backup, 11:30 clerk, 13:00 closing,
  // 23:00 restore and 23:05 last start. All of it stays on one date, which the expected invoice
  // dates rely on.
  QDateTime m_now;

  // Stock by option key, taken at the end of catalogue() before the first invoice. It must not be
  // taken again later, or the stored invoices would be counted twice in the consistency check.
  QHash<qint64, qint64> m_openingStock;
  qint64 m_clerkGroup = 0;
  qint64 m_clerk = 0;
  qint64 m_pen = 0, m_book = 0, m_repair = 0; // options
  qint64 m_natural = 0, m_company = 0;         // customers
  qint64 m_purchase = 0, m_sale = 0, m_proForma = 0, m_clerkSale = 0;
  QString m_backupArchive;
  QString m_exitArchive;
  // The invoices as read right after the manual backup. The same list is expected from the archive
  // at once and from the database after the restore.
  QStringList m_invoicesAtBackup;
  RightsWiring m_wiring;
  // Closes a window left modal past its time, so a missed box fails the day instead of hanging it.
  std::unique_ptr<ModalDriver> m_safetyNet;

  // The clock moves on between the steps, so every archive gets its own name.
  void later(int minutes) { m_now = m_now.addSecs(60 * minutes); }

  // ---- Program start and sign-in

  // The program started as main() starts it: the splash's steps, then the main window shown.
  void start() {
    // A real start begins in a new process, but here the globals outlive the main window. The old
    // window, the signed-in user, the group and the recorded messages are cleared by hand so that
    // nothing carries over.
    destroyMainForm();
    CurrentUserId = 0;
    CurrentGroupId.clear();
    Seams::clear();
    QVERIFY(Startup::Run());
    QVERIFY(MainForm);
    MainForm->show();
    // The sign-in window is not expected to be docked as soon as the main window is shown, so the
    // event loop runs until it is. signIn needs it there.
    QVERIFY(waitUntil([] { return docked() == QLatin1String("LoginForm"); }));
  }

  // Types the user name and the password into the sign-in window; Enter, Enter.
  void signIn(const QString &userName, const QString &password) {
    // On the first sign-in the window asking for a new password opens within the last Enter below.
    // The caller must have its driver ready before calling this.
    auto *login = qobject_cast<TLoginForm *>(DockedWindow);
    QVERIFY(login);
    login->userNameEdit()->setFocus();
    typeText(login->userNameEdit(), userName);
    QTest::keyClick(login->userNameEdit(), Qt::Key_Return);
    typeText(login->passwordEdit(), password);
    QTest::keyClick(login->passwordEdit(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(docked(), QStringLiteral("MainMenuForm"));
  }

  // Back, and back again from a window of a menu, to the home page.
  void backHome() {
    // DockedWindow is read anew on each round because trigger replaces it. Two rounds are the
    // limit, so a window that does not lead home ends in the comparison below and not in an
    // endless loop.
    for (int i = 0; i < 2 && DockedWindow && docked() != QLatin1String("MainMenuForm"); ++i)
      trigger(DockedWindow, "aReturn");
    QCOMPARE(docked(), QStringLiteral("MainMenuForm"));
  }

  // ---- The database after every step

  void checkDatabase() {
    // Checked first and also with the database closed: a window that had to be closed by the time
    // limit spoils the step whatever the tables say. The names seen help to find it.
    QVERIFY2(!m_safetyNet->timedOut(), qPrintable(QStringLiteral("a modal window was left open: ") +
                                                   m_safetyNet->seenNames().join(QLatin1Char(' '))));
    // After closeWithTheExitBackup the program has closed its database, so there is nothing to
    // read. That step therefore opens the file itself and calls this check before closing it
    // again.
    if (!TConnectionForm::isOpen())
      return;
    QVERIFY2(m_wiring.problems().isEmpty(),
             qPrintable(QStringLiteral("rights name no command: ") + m_wiring.problems().join(QLatin1Char(' '))));
    // Opening stock and invoices must give the present stock. For the pens after the clerk's sale
    // that is 10 + 20 - 3 - 2 = 25; for the notebooks 5 + 10 - 4 = 11.
    const QStringList problems = InvoiceFixture::consistencyProblems(m_openingStock);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QCOMPARE(ShopDay::integrity(), QStringLiteral("ok"));
  }

  // ---- The steps

  void firstStart() {
    // The program folder is copied and made current before start(), because the first start
    // changes the folder it runs in. The temporary directory takes those changes.
    QVERIFY(ShopDay::copyProgramFolder(m_program.path()));
    ProgramFolder::setPath(m_program.path());
    QDir::setCurrent(m_program.path());
    start();
    // Loading needs the open database, so it follows start(). The main window's first Show has
    // then gone by unseen; it is recorded at a later one, at the latest when restoreTheBackup
    // starts the program again.
    m_wiring.load();
    qApp->installEventFilter(&m_wiring);
    const QDir folder(m_program.path());
    // The first start has to leave working folders and no templates: DB with its database and no
    // EmptyDB, Files with its reports and no DefaultFiles.
    QVERIFY(folder.exists(QStringLiteral("DB/Pelarin.db")) && !folder.exists(QStringLiteral("EmptyDB")));
    QVERIFY(folder.exists(QStringLiteral("Files/Reports")) && !folder.exists(QStringLiteral("DefaultFiles")));
    QVERIFY(Seams::shownTexts().isEmpty()); // the fonts were found
    QCOMPARE(TodayDate, QStringLiteral("1403/02/11"));
    QCOMPARE(scalar("SELECT COUNT(*) FROM Factor"), qint64(0));
    // Before anyone signs in, each command behind a right is disabled. The same loop with the
    // opposite expectation follows the administrator's sign-in.
    for (const char *name : kSecured)
      QVERIFY2(!mainCommand(name)->isEnabled(), name);
  }

  // The first sign-in asks for a new password before anything else.
  void adminSignsInAndChangesThePassword() {
    const QString shipped = TLib::ScalarQuery("SELECT Password FROM Users WHERE UserId = 1").toString();
    QVERIFY(PasswordDigest::isDigest(shipped)); // made by this installation's first start
    ModalDriver driver;
    // Queued before signIn because the password window is modal and opens during it. The queued
    // action is the only thing that can fill it in while signIn is waiting.
    driver.then([](QWidget *modal) {
      auto *form = qobject_cast<TPasswordForm *>(modal);
      QVERIFY(form);
      QVERIFY(!form->oldPasswordEdit()->isEnabled()); // the password just typed
      retype(form->newPasswordEdit(), kAdminPassword);
      retype(form->repeatPasswordEdit(), kAdminPassword);
      QTest::keyClick(form->repeatPasswordEdit(), Qt::Key_Return);
      // If the new password was refused, the window is rejected so that signIn can return. The
      // user, message and digest checks below then show the failure.
      if (form->isVisible())
        form->reject();
    });
    signIn(QStringLiteral("admin"), QStringLiteral("admin"));
    QVERIFY(!driver.timedOut());
    QCOMPARE(CurrentUserId, qint64(1));
    for (const char *name : kSecured)
      QVERIFY2(mainCommand(name)->isEnabled(), name);
    QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("!!!كلمه عبور جديد ذخيره شد")});
    // Both directions are needed: the new password must fit the stored digest and the shipped one
    // must no longer fit.
    const QString stored = TLib::ScalarQuery("SELECT Password FROM Users WHERE UserId = 1").toString();
    QVERIFY(PasswordDigest::verify(kAdminPassword, stored));
    QVERIFY(!PasswordDigest::verify(QStringLiteral("admin"), stored));
  }

  void settings() {
    const QString logoFile = m_work.filePath(QStringLiteral("logo.png"));
    {
      // The inner block closes the file at its end, so all bytes are on disk before the settings
      // window loads the picture.
      QFile file(logoFile);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(logoPng());
    }
    Seams::clear();
    ModalDriver driver(20000);
    driver.then([&](QWidget *modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("SettingForm"));
      retype(child<ZvEdit>(modal, "cFullNameEdit"), kCompany);
      child<QPushButton>(modal, "SaveButton")->click();
      auto *pages = child<QTabWidget>(modal, "PageControl");
      pages->setCurrentIndex(1);
      // The file dialog is answered from a queue, so the name has to be in place before the button
      // is clicked.
      Seams::queueFileName(logoFile);
      child<QPushButton>(modal, "LogoLoadButton")->click();
      pages->setCurrentIndex(2);
      // This 10 percent gives the taxes checked later, for example 9,000 on 90,000 and 50,000 on
      // 500,000 in officialSale.
      retype(child<ZvEdit>(modal, "TaxValueEdit"), QStringLiteral("10"));
      child<QPushButton>(modal, "TaxSaveButton")->click();
      child<QCheckBox>(modal, "ShowGetBackupDialogCheck")->setChecked(true);
      child<QPushButton>(modal, "BackupAskSaveButton")->click();
      child<QPushButton>(modal, "ReturnButton")->click();
    });
    // Emptied first, so the size check at the end can only pass if saving the logo has filled the
    // image again in the running program.
    CompanyLogoImage = QImage();
    trigger(MainForm, "aSetting");
    QVERIFY(!driver.timedOut());
    QCOMPARE(driver.seenNames(), QStringList{QStringLiteral("SettingForm")});
    const QString saved = QStringLiteral("اطلاعات ذخیره شد");
    // One message for each save, in the order of the clicks: name, picture, tax, backup question.
    // A missing or an extra message fails the comparison.
    QCOMPARE(Seams::shownTexts(),
             (QStringList{saved, QStringLiteral("تصویر ذخيره شد."), saved, saved}));
    QCOMPARE(TLib::ReadSetting(QStringLiteral("cFullName")), kCompany);
    QCOMPARE(TLib::ReadSetting(QStringLiteral("TaxValue")), QStringLiteral("10"));
    // This setting brings up the backup question that closeWithTheExitBackup answers.
    QCOMPARE(TLib::ReadSetting(QStringLiteral("ShowGetBackupDialog")), QStringLiteral("1"));
    QCOMPARE(TLib::LoadPicBytes("Setting", "BINARYVALUE", "SettingName", "CompanyLogo"), logoPng());
    QCOMPARE(CompanyLogoImage.size(), QSize(240, 120)); // for the printed invoices from now on
  }

  // A group "فروش" that may list customers, add customers and make invoices,
  // but not delete customers, open the catalogue, or reach users, backup and
  // settings; and its user.
  void limitedGroupAndUser() {
    // The emptied message list is checked again after the permission editor, so a message from the
    // group window or from the rights would be noticed there.
    Seams::clear();
    trigger(MainForm, "Users");
    QCOMPARE(docked(), QStringLiteral("SecurityMenuForm"));
    trigger(DockedWindow, "aGroupUserList");
    QCOMPARE(docked(), QStringLiteral("GroupUserForm"));
    ModalDriver groupDriver;
    groupDriver.then([](QWidget *modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("GroupUserEditForm"));
      auto *code = child<ZvEdit>(modal, "CodeEdit");
      code->setFocus();
      QTest::keyClick(code, Qt::Key_Insert); // the next free number
      type(child<ZvEdit>(modal, "GroupNameEdit"), QStringLiteral("فروش"));
      QTest::keyClick(child<ZvEdit>(modal, "GroupNameEdit"), Qt::Key_S, Qt::ControlModifier);
    });
    trigger(DockedWindow, "aNew");
    QVERIFY(!groupDriver.timedOut());
    m_clerkGroup = scalar("SELECT GroupUserId FROM GroupUser WHERE GroupName = ?", {QStringLiteral("فروش")});
    // Group 1 holds the administrators, so the first group added gets key 2.
    QCOMPARE(m_clerkGroup, qint64(2));
    backHome();

    // The rights, in the permission editor.
    trigger(MainForm, "Users");
    trigger(DockedWindow, "aPermission");
    auto *editor = qobject_cast<TPermissionForm *>(DockedWindow);
    QVERIFY(editor);
    // Moving to the group's row must also load its rights into the tree. shownGroup confirms this
    // before the first Enter, since otherwise another group's rights would be changed.
    QVERIFY(editor->groupGrid()->locate(QStringLiteral("GroupUserId"), m_clerkGroup));
    QCOMPARE(editor->shownGroup(), m_clerkGroup);
    shot(MainForm, "shopday-permissions.png");
    QTreeWidget *tree = editor->tree();
    for (const char *command : {"aPersonList", "aPersonNew", "aFactorNew", "aKalaList"})
      enterOn(tree, NodeKind::Action, actionId("MainForm", command)); // no row: refused -> allowed
    enterOn(tree, NodeKind::Form, formId("KalaListForm")); // no row: allowed -> refused
    const qint64 personList = formId("PersonListForm");
    // Enter turns a right over. A window without a row counts as allowed and its commands as
    // refused, so two presses do not cancel out: the second one leaves the window and each of its
    // commands explicitly allowed.
    enterOn(tree, NodeKind::Form, personList); // refused, every command with it
    enterOn(tree, NodeKind::Form, personList); // allowed again, every command with it
    // Has to come after the two presses on the window, which set all of its commands at once and
    // would overwrite this single refusal.
    enterOn(tree, NodeKind::Action, actionId("PersonListForm", "aDelete"));
    // The invoice editor with every command; of the preview only printing.
    const qint64 invoiceEditor = formId("FactorOutEditForm");
    // The same double press as for the customer list: refused with its commands, then allowed with
    // its commands.
    enterOn(tree, NodeKind::Form, invoiceEditor);
    enterOn(tree, NodeKind::Form, invoiceEditor);
    enterOn(tree, NodeKind::Action, actionId("FactorPreviewForm", "aPrint")); // no row: refused -> allowed
    QVERIFY(Seams::shownTexts().isEmpty());
    auto right = [this](const char *sql, qint64 id) {
      return TLib::ScalarQuery(QString::fromLatin1(sql), {id, m_clerkGroup});
    };
    for (const char *command : {"aPersonList", "aPersonNew", "aFactorNew", "aKalaList"})
      QCOMPARE(right("SELECT Security FROM SecurityAction WHERE ActionId = ? AND GroupUserId = ?",
                     actionId("MainForm", command))
                   .toInt(),
               1);
    // The command aKalaList is allowed but the window it opens is refused. limitedUsersTurn uses
    // this pair to show that the window's own right is checked as well.
    QCOMPARE(right("SELECT Security FROM SecurityForm WHERE FormId = ? AND GroupUserId = ?", formId("KalaListForm"))
                 .toInt(),
             0);
    QCOMPARE(right("SELECT Security FROM SecurityAction WHERE ActionId = ? AND GroupUserId = ?",
                   actionId("PersonListForm", "aDelete"))
                 .toInt(),
             0);
    // The administrators keep everything.
    QCOMPARE(scalar("SELECT COUNT(*) FROM SecurityAction WHERE GroupUserId = 1 AND Security = 0"), qint64(0));
    backHome();

    // The user, in the user list.
    trigger(MainForm, "Users");
    trigger(DockedWindow, "aUserList");
    QCOMPARE(docked(), QStringLiteral("UserForm"));
    ModalDriver userDriver;
    userDriver.then([](QWidget *modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("UserEditForm"));
      auto *code = child<ZvEdit>(modal, "CodeEdit");
      code->setFocus();
      QTest::keyClick(code, Qt::Key_Insert);
      type(child<ZvEdit>(modal, "NameEdit"), QStringLiteral("سارا"));
      type(child<ZvEdit>(modal, "FamilyEdit"), QStringLiteral("احمدی")); // Persian yeh, stored Arabic
      type(child<ZvEdit>(modal, "UserNameEdit"), QStringLiteral("sara"));
      type(child<ZvEdit>(modal, "PasswordEdit"), kClerkPassword);
      choose(child<ZvCombo>(modal, "GroupCombo"), QStringLiteral("فروش"));
      // Saving asks a question about the picture. The answer is queued before the click because
      // the question comes up inside it.
      Seams::queueMessageAnswer(false); // no picture
      child<QPushButton>(modal, "SaveButton")->click();
      // A refused save leaves the window open. It is closed here so the modal loop ends, and the
      // missing user row then fails the checks below.
      if (modal->isVisible())
        child<QPushButton>(modal, "ReturnButton")->click();
    });
    trigger(DockedWindow, "aNew");
    QVERIFY(!userDriver.timedOut());
    m_clerk = scalar("SELECT UserId FROM Users WHERE UserName = 'sara'");
    // Key 1 is the administrator and 0 would mean that no row was found, so a new user must be
    // above 1.
    QVERIFY(m_clerk > 1);
    QCOMPARE(scalar("SELECT GroupUserId FROM Users WHERE UserId = ?", {m_clerk}), m_clerkGroup);
    QCOMPARE(TLib::ScalarQuery("SELECT Family FROM Users WHERE UserId = ?", {m_clerk}).toString(),
             QStringLiteral("احمدي"));
    QVERIFY(PasswordDigest::verify(kClerkPassword,
                                   TLib::ScalarQuery("SELECT Password FROM Users WHERE UserId = ?", {m_clerk})
                                       .toString()));
    backHome();
  }

  // Two groups; pens and notebooks with stock, and a repair service.
  void catalogue() {
    trigger(MainForm, "aKalaList");
    QCOMPARE(docked(), QStringLiteral("KalaListForm"));
    QWidget *list = DockedWindow;
    ZvGrid *groups = child<ZvGrid>(list, "KalaGroupGrid");
    ZvGrid *goods = child<ZvGrid>(list, "KalaGrid");
    ZvGrid *options = child<ZvGrid>(list, "KalaOptionGrid");
    // Insert on a grid opens the entry window for that grid, and the key click returns after it
    // has closed. The count of 1 also catches a second window, such as an unexpected question.
    auto insertOn = [](ZvGrid *grid, ModalDriver::Action fill) {
      ModalDriver driver;
      driver.then(std::move(fill));
      grid->view()->setFocus();
      QTest::keyClick(grid->view(), Qt::Key_Insert);
      QVERIFY(!driver.timedOut());
      QCOMPARE(driver.seenCount(), 1);
    };
    auto newGroup = [&](const QString &name) {
      insertOn(groups, [name](QWidget *modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("KalaGroupForm"));
        type(child<ZvEdit>(modal, "KalaGroupNameEdit"), name);
        QTest::keyClick(child<ZvEdit>(modal, "KalaGroupNameEdit"), Qt::Key_Return);
      });
    };
    auto newGoods = [&](const QString &name) {
      insertOn(goods, [name](QWidget *modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("KalaEditForm"));
        type(child<ZvEdit>(modal, "KalaNameEdit"), name);
        child<QPushButton>(modal, "SaveButton")->click();
      });
    };
    // The option of the goods selected in the list; an empty stock: a service.
    auto newOption = [&](const QString &name, const QString &price, const QString &stock) {
      insertOn(options, [=](QWidget *modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("KalaOptionEditForm"));
        type(child<ZvEdit>(modal, "KalaOptionNameEdit"), name);
        // The kind is chosen before the price, and for a service no stock is typed at all. Its
        // Number is then null in the database, shown as "-" in the check below.
        if (stock.isEmpty())
          choose(child<ZvCombo>(modal, "KalaOrKhadamatCombo"), QStringLiteral("خدمات"));
        type(child<ZvEdit>(modal, "PriceEdit"), price);
        if (!stock.isEmpty())
          type(child<ZvEdit>(modal, "NumberEdit"), stock);
        child<QPushButton>(modal, "SaveButton")->click();
      });
      // Relies on the grid standing on the new option after the insert. The names read back at the
      // end of the step would show a key taken from another row.
      return options->currentValue(QStringLiteral("KalaOptionId")).toLongLong();
    };

    newGroup(QStringLiteral("لوازم التحرير"));
    newGroup(QStringLiteral("خدمات"));
    QCOMPARE(groups->rowCount(), 2);
    // locate only moves the row. groupClick is then called by name, as a click on the group would
    // do, so that the next goods go into this group; the group names compared at the end prove it.
    QVERIFY(groups->locate(QStringLiteral("KalaGroupName"), QStringLiteral("لوازم التحرير")));
    QMetaObject::invokeMethod(list, "groupClick");
    newGoods(QStringLiteral("خودكار"));
    m_pen = newOption(QStringLiteral("آبي"), QStringLiteral("33333"), QStringLiteral("10"));
    newGoods(QStringLiteral("دفتر"));
    m_book = newOption(QStringLiteral("صد برگ"), QStringLiteral("250 "), QStringLiteral("5")); // blank: thousands
    QVERIFY(groups->locate(QStringLiteral("KalaGroupName"), QStringLiteral("خدمات")));
    QMetaObject::invokeMethod(list, "groupClick");
    newGoods(QStringLiteral("تعمير"));
    m_repair = newOption(QStringLiteral("در محل"), QStringLiteral("500 "), QString());
    backHome();

    QCOMPARE(scalar("SELECT COUNT(*) FROM KalaGroup"), qint64(2));
    QCOMPARE(scalar("SELECT COUNT(*) FROM Kala"), qint64(3));
    QVERIFY(m_pen && m_book && m_repair);
    auto option = [](qint64 id) {
      // In SQL a null operand makes the whole || chain null. IFNULL on Number keeps the text
      // readable for the service, which has no stock.
      return TLib::ScalarQuery("SELECT k.KalaName || '|' || o.KalaOptionName || '|' || o.Price || '|' || "
                               "IFNULL(o.Number, '-') || '|' || o.KalaOrKhadamat || '|' || g.KalaGroupName "
                               "FROM KalaOption o JOIN Kala k ON k.KalaId = o.KalaId "
                               "JOIN KalaGroup g ON g.KalaGroupId = k.KalaGroupId WHERE o.KalaOptionId = ?",
                               {id})
          .toString();
    };
    QCOMPARE(option(m_pen), QStringLiteral("خودكار|آبي|33333|10|1|لوازم التحرير"));
    QCOMPARE(option(m_book), QStringLiteral("دفتر|صد برگ|250000|5|1|لوازم التحرير"));
    QCOMPARE(option(m_repair), QStringLiteral("تعمير|در محل|500000|-|0|خدمات"));
    // Taken here because goods now exist and no invoice does: pens 10, notebooks 5. checkDatabase
    // measures the stored invoices against this from now on.
    m_openingStock = InvoiceFixture::stockSnapshot();
  }

  // A natural person (an official customer) and a legal entity.
  void customers() {
    // The new key goes out through a pointer because the checks inside need a function returning
    // void. fill only fills the boxes; saving and closing are the same for both customers and are
    // done here.
    auto newPerson = [](const std::function<void(QWidget *)> &fill, qint64 *id) {
      Seams::clear();
      ModalDriver driver;
      driver.then([fill](QWidget *modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("PersonEditForm"));
        fill(modal);
        child<QPushButton>(modal, "SaveButton")->click();
        if (modal->isVisible())
          modal->close();
      });
      trigger(MainForm, "aPersonNew");
      QVERIFY(!driver.timedOut());
      // Exactly one message, the one with the new customer's number, is accepted. A warning shown
      // in addition would fail the step.
      QCOMPARE(Seams::shownTexts().size(), 1);
      QVERIFY2(Seams::shownTexts().value(0).startsWith(QStringLiteral("مشتری جدید با شماره ")),
               qPrintable(Seams::shownTexts().value(0)));
      *id = scalar("SELECT MAX(PersonId) FROM Person");
    };
    newPerson([](QWidget *modal) {
      type(child<ZvEdit>(modal, "PersonFullNameEdit"), QStringLiteral("علی رضایی")); // Persian yeh
      type(child<ZvEdit>(modal, "NationalCodeEdit"), QStringLiteral("0012345679"));
      type(child<ZvEdit>(modal, "MobileEdit"), QStringLiteral("09121234567"));
      type(child<ZvEdit>(modal, "AddressEdit"), QStringLiteral("تهران، خيابان آزادي"));
      choose(child<ZvCombo>(modal, "RasmiOrNotCombo"), QStringLiteral("رسمی"));
    }, &m_natural);
    newPerson([](QWidget *modal) {
      choose(child<ZvCombo>(modal, "PersonGroupCombo"), QStringLiteral("حقوقی"));
      type(child<ZvEdit>(modal, "PersonFullNameEdit"), QStringLiteral("شركت نمونه"));
      type(child<ZvEdit>(modal, "NationalCodeEdit"), QStringLiteral("10380284790"));
      type(child<ZvEdit>(modal, "SabtNoEdit"), QStringLiteral("12345"));
      type(child<ZvEdit>(modal, "CodeEghtesadiEdit"), QStringLiteral("14001234567890"));
    }, &m_company);
    QCOMPARE(scalar("SELECT COUNT(*) FROM Person"), qint64(2));
    auto person = [](qint64 id) {
      return TLib::ScalarQuery("SELECT PersonFullName || '|' || PersonGroupId || '|' || NationalCode || '|' || "
                               "IFNULL(RasmiOrNot, '-') || '|' || Active FROM Person WHERE PersonId = ?",
                               {id})
          .toString();
    };
    // The name was typed with Persian yeh and is stored with Arabic yeh. The invoice and the
    // customer file later show this stored form.
    QCOMPARE(person(m_natural), QStringLiteral("علي رضايي|1|0012345679|1|1"));
    QCOMPARE(person(m_company), QStringLiteral("شركت نمونه|2|10380284790|-|1"));
  }

  // Twenty pens and ten notebooks bought.
  void purchase() {
    later(30);
    m_purchase = newInvoice({QStringLiteral("خرید"), 0, QStringLiteral("پخش مركزي"),
                             {{m_pen, QStringLiteral("20")}, {m_book, QStringLiteral("10")}},
                             {}});
    QVERIFY(m_purchase);
    // Read in order: kind 2, print type 2, number 1, the day's date and two lines. The seller was
    // typed and not picked, and the invoice gets print type 2, where the official customer's sale
    // gets 1.
    QCOMPARE(TLib::ScalarQuery("SELECT FactorTypeId || '|' || FactorPrintTypeId || '|' || FactorNo || '|' || "
                               "FactorDate || '|' || RowNumber FROM Factor WHERE FactorId = ?",
                               {m_purchase})
                 .toString(),
             QStringLiteral("2|2|1|1403/02/11|2"));
    // A purchase adds to the stock: 10 + 20 = 30 pens and 5 + 10 = 15 notebooks.
    QCOMPARE(InvoiceFixture::stockOf(m_pen), qint64(30));
    QCOMPARE(InvoiceFixture::stockOf(m_book), qint64(15));
  }

  // Three pens at 10 % off and a repair, to the official customer: 10 % tax on both lines.
  void officialSale() {
    later(45);
    m_sale = newInvoice({QStringLiteral("فروش"), m_natural, QString(),
                         {{m_pen, QStringLiteral("3"), QStringLiteral("10"), true}, {m_repair, QStringLiteral("1")}},
                         {}, "shopday-invoice-editor.png"});
    // SumPrice is stored after the discount: 90,000 + 500,000 = 590,000. Adding SumTax 59,000
    // gives TotalPrice 649,000, so SumTakhfif must not be subtracted a second time. Ten percent of
    // 99,999 is 9,999.9 and is stored as 9,999.
    QVERIFY(m_sale);
    // 3 x 33,333 = 99,999, less 9,999 = 90,000, tax 9,000; 500,000, tax 50,000.
    QCOMPARE(TLib::ScalarQuery("SELECT FactorTypeId || '|' || FactorPrintTypeId || '|' || FactorNo || '|' || "
                               "PersonId || '|' || PersonFullName || '|' || SumPrice || '|' || SumTakhfif || '|' "
                               "|| SumTax || '|' || TotalPrice FROM Factor WHERE FactorId = ?",
                               {m_sale})
                 .toString(),
             QStringLiteral("1|1|1|%1|علي رضايي|590000|9999|59000|649000").arg(m_natural));
    // The inner query sorts by Row so that the lines are joined in the order of the invoice. Each
    // reads option x quantity - discount + tax, so the pens give x3-9999+9000.
    QCOMPARE(TLib::ScalarQuery("SELECT group_concat(KalaOptionId || 'x' || Number || '-' || Takhfif || '+' || Tax, "
                               "' ') FROM (SELECT * FROM FactorDetails WHERE FactorId = ? ORDER BY Row)",
                               {m_sale})
                 .toString(),
             QStringLiteral("%1x3-9999+9000 %2x1-0+50000").arg(m_pen).arg(m_repair));
    // Three of the 30 pens are sold. The repair is a service and has no stock to move.
    QCOMPARE(InvoiceFixture::stockOf(m_pen), qint64(27));
  }

  // Four notebooks offered to the company: no stock moves until, in the
  // preview that follows the save, it becomes a sale.
  void proFormaBecomesASale() {
    later(20);
    // These values exist only while the preview is open, before and just after the conversion. The
    // preview action fills them and they are compared after newInvoice has returned.
    QString kindBefore;
    qint64 bookBefore = -1;
    QStringList told;
    m_proForma = newInvoice({QStringLiteral("پیش فاکتور"), m_company, QString(), {{m_book, QStringLiteral("4")}},
                             [&](TFactorPreviewForm *preview) {
                               kindBefore = TLib::ScalarQuery("SELECT FactorTypeId || '|' || FactorPrintTypeId || "
                                                              "'|' || FactorNo FROM Factor WHERE FactorId = ?",
                                                              {preview->factorId()})
                                                .toString();
                               bookBefore = InvoiceFixture::stockOf(m_book);
                               QVERIFY(child<QAction>(preview, "aExchange")->isVisible());
                               // Cleared right before the conversion, so that told holds only its
                               // question and its result. The answer is queued after the clearing
                               // and before the command that asks.
                               Seams::clear();
                               Seams::queueMessageAnswer(true);
                               child<QAction>(preview, "aExchange")->trigger();
                               told = Seams::shownTexts();
                               QVERIFY(!child<QAction>(preview, "aExchange")->isVisible());
                             }});
    QVERIFY(m_proForma);
    QCOMPARE(kindBefore, QStringLiteral("3|1|1")); // a legal entity with a national id: official
    QCOMPARE(bookBefore, qint64(15));
    QCOMPARE(told, (QStringList{QStringLiteral("پیش فاکتور به فاکتور تبدیل شود؟"),
                                QStringLiteral("ش فاکتور : 2\r\nبا موفقیت به فاکتور تبدیل شد")}));
    // The kind changes from 3 to 1 and the number from 1 to 2, as the official sale already holds
    // number 1 among the sales. The total is 4 x 250,000 = 1,000,000 plus 100,000 tax.
    QCOMPARE(TLib::ScalarQuery("SELECT FactorTypeId || '|' || FactorPrintTypeId || '|' || FactorNo || '|' || "
                               "FactorDate || '|' || TotalPrice FROM Factor WHERE FactorId = ?",
                               {m_proForma})
                 .toString(),
             QStringLiteral("1|1|2|1403/02/11|1100000")); // after the official sale
    QCOMPARE(InvoiceFixture::stockOf(m_book), qint64(11));
    // Converted once only.
    QVERIFY(!Invoices::ConvertProForma(m_proForma).converted);
    QCOMPARE(InvoiceFixture::stockOf(m_book), qint64(11));
  }

  // The invoices of 1403 for the official customer, ticks and their sum; the
  // sale's preview: paid, saved as PDF.
  void invoiceListAndPreview() {
    later(10);
    trigger(MainForm, "aFactorOutList");
    auto *list = qobject_cast<TFactorOutListForm *>(DockedWindow);
    QVERIFY(list);
    // The keys are sorted, so the comparisons do not depend on the order of the grid. Keys grow as
    // invoices are saved, so purchase, sale, pro-forma is the ascending order.
    auto listed = [list] {
      QList<qint64> ids;
      for (int row = 0; row < list->grid()->rowCount(); ++row)
        ids << list->grid()->value(row, QStringLiteral("FactorId")).toLongLong();
      std::sort(ids.begin(), ids.end());
      return ids;
    };
    QCOMPARE(listed(), (QList<qint64>{m_purchase, m_sale, m_proForma}));
    auto *year = child<ZvEdit>(list, "FiscalYearEdit");
    // A year without invoices must empty the list, and going back to 1403 must bring all three
    // back. This shows that the year box really filters.
    type(year, QStringLiteral("1402"));
    QTest::keyClick(year, Qt::Key_Return);
    QVERIFY(listed().isEmpty());
    retype(year, QStringLiteral("1403"));
    QTest::keyClick(year, Qt::Key_Return);
    QCOMPARE(listed(), (QList<qint64>{m_purchase, m_sale, m_proForma}));
    {
      ModalDriver search;
      search.then(pickPerson(m_natural));
      trigger(list, "aPersonSearch");
      QVERIFY(search.idle());
    }
    trigger(list, "aFilter");
    QCOMPARE(listed(), QList<qint64>{m_sale});
    // A double click in the customer box drops the chosen customer, but the list changes only with
    // the next aFilter.
    QTest::mouseDClick(child<ZvEdit>(list, "PersonEdit"), Qt::LeftButton);
    trigger(list, "aFilter");
    QCOMPARE(listed(), (QList<qint64>{m_purchase, m_sale, m_proForma}));
    // The two sales ticked: 649,000 + 1,100,000.
    for (qint64 id : {m_sale, m_proForma}) {
      QVERIFY(list->grid()->locate(QStringLiteral("FactorId"), id));
      list->grid()->setTicked(list->grid()->currentRow(), true);
    }
    // Direction marks are removed because they are invisible and would break the comparison. The
    // converted pro-forma counts under sales, so the pro-forma sum is 0.
    QCOMPARE(TLib::WithoutDirectionMarks(list->selectionLabel()->text()),
             QStringLiteral("انتخاب شده : 2 ، فروش: 1,749,000    خرید: 0    فروش منهای خرید: 1,749,000    پیش‌فاکتور: 0"));
    shot(MainForm, "shopday-invoice-list.png");

    // Given without an extension, which the program adds itself: the file is looked for as
    // sale.pdf further down.
    const QString pdf = m_work.filePath(QStringLiteral("sale"));
    QStringList told;
    ModalDriver driver(20000);
    driver.then([&](QWidget *modal) {
      auto *preview = qobject_cast<TFactorPreviewForm *>(modal);
      QVERIFY(preview);
      QCOMPARE(preview->factorId(), m_sale);
      Seams::clear();
      // The answer is for the payment question and the file name for the PDF dialog. Each is
      // queued directly before the command that uses it.
      Seams::queueMessageAnswer(true);
      trigger(preview, "aFactorPay");
      Seams::queueFileName(pdf);
      trigger(preview, "aSavePdf");
      told = Seams::shownTexts();
      shot(preview, "shopday-invoice-preview.png");
      preview->close();
    });
    // aPreview opens the invoice of the current row, so the sale is located first. The driver is
    // already waiting at this point.
    QVERIFY(list->grid()->locate(QStringLiteral("FactorId"), m_sale));
    trigger(list, "aPreview");
    QVERIFY(!driver.timedOut());
    QCOMPARE(told.value(0), QStringLiteral("از پرداخت فاکتور اطمینان دارید؟"));
    QCOMPARE(TLib::ScalarQuery("SELECT Pay || '|' || PayDate FROM Factor WHERE FactorId = ?", {m_sale}).toString(),
             QStringLiteral("1|1403/02/11"));
    QFile file(pdf + QStringLiteral(".pdf"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(told.join(QLatin1Char('\n'))));
    QVERIFY(file.read(5) == "%PDF-");
    QVERIFY(file.size() > 1000);
    // The list must show the payment after the preview closes, without the filter being run again
    // by the test.
    QVERIFY(list->grid()->locate(QStringLiteral("FactorId"), m_sale));
    QCOMPARE(list->grid()->currentValue(QStringLiteral("PayStr")).toString(), QStringLiteral("پرداخت شده"));
    backHome();
  }

  // The official customer's file with his invoice; the report of the
  // customers who bought notebooks, exported.
  void customerFileAndReport() {
    QString name;
    QVariantList invoices;
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
      auto *file = qobject_cast<TPersonDocForm *>(modal);
      QVERIFY2(file, qPrintable(modal->objectName()));
      file->numberBox()->setFocus();
      file->numberBox()->selectAll();
      // The number typed is the customer's key. The name appears from the typing alone, while the
      // invoices are read only after F2.
      typeText(file->numberBox(), QString::number(m_natural));
      name = child<QLabel>(file, "PersonNameLabel")->text();
      QTest::keyClick(file->numberBox(), Qt::Key_F2);
      invoices = columnOf(file->invoiceGrid(), "FactorId");
      shot(file, "shopday-customer-file.png");
      trigger(file, "aReturn");
    });
    trigger(MainForm, "aPersonDoc");
    QVERIFY(!driver.timedOut());
    QCOMPARE(driver.seenNames(), QStringList{QStringLiteral("PersonDocForm")});
    QCOMPARE(name, QStringLiteral("علي رضايي"));
    // Only the official sale carries this customer. The purchase has a typed name and the
    // pro-forma belongs to the company.
    QCOMPARE(invoices, QVariantList{m_sale});

    trigger(MainForm, "aPersonOperation");
    auto *report = qobject_cast<TPersonOprationForm *>(DockedWindow);
    QVERIFY(report);
    QCOMPARE(columnOf(report->grid(), "PersonId"), (QVariantList{m_natural, m_company}));
    choose(child<ZvCombo>(report, "KalaGroupCombo"), QStringLiteral("لوازم التحرير"));
    choose(child<ZvCombo>(report, "KalaCombo"), QStringLiteral("دفتر"));
    trigger(report, "aFilterData");
    // The company is listed through its converted pro-forma. The official customer bought pens and
    // a repair, and the purchase of notebooks names no customer.
    QCOMPARE(columnOf(report->grid(), "PersonId"), QVariantList{m_company});
    trigger(report, "aSelectAll");
    const QString workbook = m_work.filePath(QStringLiteral("customers"));
    Seams::clear();
    Seams::queueFileName(workbook);
    trigger(report, "aExportExcel");
    QCOMPARE(report->lastExport().outcome, Customers::ExportResult::Written);
    QCOMPARE(report->lastExport().fileName, workbook + QStringLiteral(".xlsx"));
    const QByteArray bytes = fileBytes(workbook + QStringLiteral(".xlsx"));
    // An xlsx workbook is a ZIP archive, and those begin with the letters PK.
    QVERIFY(bytes.startsWith("PK"));
    backHome();
  }

  void backup() {
    later(60);
    trigger(MainForm, "BackUp");
    QCOMPARE(docked(), QStringLiteral("BackUpRestoreForm"));
    Seams::clear();
    child<QPushButton>(DockedWindow, "BackupButton")->click();
    shot(MainForm, "shopday-backup.png");
    // The expected name is worked out from the same clock the program reads. The clock must
    // therefore not move between the click and this line.
    m_backupArchive = QDir(Backup::backupFolder(m_program.path()))
                          .filePath(Backup::archiveFileName(Backup::stampAt(m_now)));
    QCOMPARE(Seams::shownTexts(), QStringList{kBackupDone + QLatin1Char('\n') + TLib::IsolateLtr(QDir::toNativeSeparators(m_backupArchive))});
    QCOMPARE(archives(m_program.path()), QStringList{QFileInfo(m_backupArchive).fileName()});
    m_invoicesAtBackup = ShopDay::invoices();
    QCOMPARE(m_invoicesAtBackup.size(), 3);
    // Reads the invoices out of the archive itself, which proves that the backup holds the day's
    // data and not merely that a file was written.
    QCOMPARE(ShopDay::invoicesInArchive(m_backupArchive), m_invoicesAtBackup);
    backHome();
  }

  // The clerk signs in: the commands the group has no right to are disabled,
  // the catalogue is refused, the customer list has no delete; she sells.
  void limitedUsersTurn() {
    later(15);
    trigger(MainForm, "aSignOut");
    QCOMPARE(docked(), QStringLiteral("LoginForm"));
    QCOMPARE(CurrentUserId, qint64(0));
    for (const char *name : kSecured)
      QVERIFY2(!mainCommand(name)->isEnabled(), name);
    signIn(QStringLiteral("sara"), kClerkPassword);
    QCOMPARE(CurrentUserId, m_clerk);
    QCOMPARE(child<QLabel>(MainForm, "UserLable")->text(), QStringLiteral("سارا احمدي"));
    const QStringList allowed{"aPersonList", "aPersonNew", "aFactorNew", "aKalaList"};
    // Compared for equality, so a command that is enabled without a right fails as much as one
    // that is disabled despite its right.
    for (const char *name : kSecured)
      QVERIFY2(mainCommand(name)->isEnabled() == allowed.contains(QLatin1String(name)), name);
    QVERIFY(mainCommand("aChangePassword")->isEnabled() && mainCommand("aSignOut")->isEnabled());

    // The catalogue's command is allowed but its window is not.
    Seams::clear();
    trigger(MainForm, "aKalaList");
    QCOMPARE(Seams::shownTexts(), QStringList{kRefusedWindow});
    // The refused window must not be left docked, and no other takes its place. The next command
    // is therefore triggered from the main window.
    QVERIFY(docked().isEmpty());

    trigger(MainForm, "aPersonList");
    QCOMPARE(docked(), QStringLiteral("PersonListForm"));
    QVERIFY(!child<QAction>(DockedWindow, "aDelete")->isEnabled());
    QVERIFY(child<QAction>(DockedWindow, "aNew")->isEnabled());
    QCOMPARE(child<ZvGrid>(DockedWindow, "PersonGrid")->rowCount(), 2);
    backHome();

    // In the preview she may print; what the editor shows refused (no right row) is refused.
    bool previewChecked = false;
    // A failed check returns from this lambda before previewChecked is set. The flag therefore
    // proves that the preview opened and that the checks ran to the end.
    auto clerkPreview = [&](TFactorPreviewForm *preview) {
      QVERIFY(child<QAction>(preview, "aPrint")->isEnabled());
      for (const char *name : {"aFactorDelete", "aFactorEdit", "aFactorPay", "aExchange"})
        QVERIFY2(!child<QAction>(preview, name)->isEnabled(), name);
      previewChecked = true;
    };
    m_clerkSale = newInvoice(
        {QStringLiteral("فروش"), 0, QStringLiteral("مشتري گذري"), {{m_pen, QStringLiteral("2")}}, clerkPreview});
    QVERIFY(previewChecked);
    QVERIFY(m_clerkSale);
    // The sale is the third invoice of kind 1 but has number 1: the two earlier ones have print
    // type 1, this one has 2, and the two are numbered apart. Two pens at 33,333 give 66,666 with
    // no tax added.
    QCOMPARE(TLib::ScalarQuery("SELECT FactorTypeId || '|' || FactorPrintTypeId || '|' || FactorNo || '|' || "
                               "IFNULL(PersonId, '-') || '|' || TotalPrice FROM Factor WHERE FactorId = ?",
                               {m_clerkSale})
                 .toString(),
             QStringLiteral("1|2|1|-|66666"));
    QCOMPARE(InvoiceFixture::stockOf(m_pen), qint64(25));
  }

  // The window closed with the backup question answered Yes.
  void closeWithTheExitBackup() {
    later(90);
    const QString folder = m_program.path();
    const QStringList before = archives(folder);
    Seams::clear();
    Seams::queueMessageChoice(int(ZvAnswer::Yes));
    // close() returns true only if the window accepted the closing. The question and the backup
    // both happen inside this call, so their results can be read right after it.
    QVERIFY(MainForm->close());
    QVERIFY(!MainForm->isVisible());
    QVERIFY(!TConnectionForm::isOpen());
    QCOMPARE(Seams::shownTexts().last(), kBackupDone);
    // The new archive is found by difference, which also proves that closing wrote exactly one
    // file and left the earlier archive in place.
    QStringList added = archives(folder);
    for (const QString &name : before)
      added.removeAll(name);
    QCOMPARE(added.size(), 1);
    m_exitArchive = QDir(Backup::backupFolder(folder)).filePath(added.first());
    // The program has closed its database, so the test opens the file itself to check what was
    // left on disk. It is closed again before the next start, which opens its own connection.
    TConnectionForm::open(QDir(folder).filePath(QStringLiteral("DB/Pelarin.db")));
    checkDatabase();
    const QStringList atClose = ShopDay::invoices();
    TConnectionForm::close();
    // The three invoices of the morning and the clerk's sale.
    QCOMPARE(atClose.size(), 4);
    QCOMPARE(ShopDay::invoicesInArchive(m_exitArchive), atClose);
    destroyMainForm();
  }

  // Next start: the administrator restores the morning's backup; the program
  // ends; started again it shows the invoices as they were at that backup.
  void restoreTheBackup() {
    later(600);
    start();
    signIn(QStringLiteral("admin"), kAdminPassword);
    // The name saved in the settings shows from this start on.
    QCOMPARE(CompanyName, kCompany);
    QCOMPARE(child<QLabel>(DockedWindow, "CompanyLabel")->text(), kCompany);
    QVERIFY(!child<QLabel>(DockedWindow, "LogoImage")->pixmap().isNull());
    shot(MainForm, "shopday-home.png");
    // Before the restore the clerk's sale is still there. Without this the comparison after the
    // restore could pass although nothing had been put back.
    QCOMPARE(ShopDay::invoices().size(), 4);

    trigger(MainForm, "BackUp");
    QCOMPARE(docked(), QStringLiteral("BackUpRestoreForm"));
    Seams::clear();
    // The restore takes its answers in this order: a yes, the archive to read, and another yes.
    // All are queued beforehand because the single click below runs through the whole restore.
    Seams::queueMessageAnswer(true);
    Seams::queueFileName(m_backupArchive);
    Seams::queueMessageAnswer(true); // the archive's date
    child<QPushButton>(DockedWindow, "RestoreButton")->click();
    QVERIFY2(Seams::shownTexts().last().startsWith(kRestored + QLatin1Char('\n')),
             qPrintable(Seams::shownTexts().join(QLatin1Char('\n'))));
    // The program ends by itself after a restore, but only once the event loop has run, so the
    // main window is waited for.
    QVERIFY(waitUntil([] { return !MainForm->isVisible(); }));
    // The setting for the question is still on, yet this closing must not ask it.
    QVERIFY(!Seams::shownTexts().contains(QStringLiteral("آیا مایلید هنگام بستن نرم‌افزار از اطلاعات پشتیبان‌گیری شود؟")));
    destroyMainForm();
    AskBackupOnExit = true; // a new process

    later(5);
    start();
    signIn(QStringLiteral("admin"), kAdminPassword);
    QCOMPARE(ShopDay::invoices(), m_invoicesAtBackup);
    // 27 and not 25: the clerk's two pens were sold after the backup, so the restore gives them
    // back.
    QCOMPARE(InvoiceFixture::stockOf(m_pen), qint64(27));
    QCOMPARE(InvoiceFixture::stockOf(m_book), qint64(11));
  }

  // The folder at the end of the day: the three archives, the database sound.
  void filesAtTheEnd() {
    // The wiring of the rights was looked at in every kind of window of the day.
    const QStringList checked = m_wiring.checked();
    // Only windows listed as securable in the database can appear in checked, so the sign-in
    // window is not named here. A new securable window has to be opened by some step before it is
    // added to this list.
    for (const char *window : {"MainForm", "SecurityMenuForm", "GroupUserForm", "GroupUserEditForm", "PermissionForm",
                               "UserForm", "UserEditForm", "SettingForm", "KalaListForm",
                               "KalaGroupForm", "KalaEditForm", "KalaOptionEditForm", "PersonEditForm",
                               "PersonListForm", "PersonSearchForm", "FactorOutEditForm", "KalaSearchForm",
                               "BackUpRestoreForm", "FactorOutListForm", "FactorPreviewForm", "PersonDocForm",
                               "PersonOprationForm"})
      QVERIFY2(checked.contains(QLatin1String(window)), window);
    const QStringList names = archives(m_program.path());
    // The manual backup, the backup on closing and the copy made before the restore.
    QCOMPARE(names.size(), 3);
    QVERIFY(names.contains(QFileInfo(m_backupArchive).fileName()));
    QVERIFY(names.contains(QFileInfo(m_exitArchive).fileName()));
    QCOMPARE(names.filter(QStringLiteral("_BeforeRestore.zip")).size(), 1);
    // The safety copy taken before the restore holds the clerk's sale too.
    const QString safety =
        QDir(Backup::backupFolder(m_program.path())).filePath(names.filter(QStringLiteral("_BeforeRestore")).first());
    // No invoice was made between the closing and the restore, so both archives must hold the same
    // four.
    QCOMPARE(ShopDay::invoicesInArchive(safety), ShopDay::invoicesInArchive(m_exitArchive));
    // Nothing recorded in the error log all day; no working folder left behind.
    QVERIFY(!QFileInfo::exists(QDir(m_program.path()).filePath(QStringLiteral("Error.log"))));
    QCOMPARE(QDir(Backup::backupFolder(m_program.path())).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    // An exact list, hidden entries included and sorted by name. A file or folder that the program
    // newly creates at its top level has to be added here.
    QCOMPARE(QDir(m_program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
             (QStringList{"BackUp", "DB", "Files", "Setting.ini", "Tools"}));
    // No journal or half-placed file beside the database.
    QCOMPARE(QDir(QDir(m_program.path()).filePath(QStringLiteral("DB"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Pelarin.db")});
    QCOMPARE(ShopDay::integrity(), QStringLiteral("ok"));
  }

private slots:
  void initTestCase() {
    Startup::PrepareApplication(); // as main() does
    QVERIFY(m_settings.install());
    // Messages and file dialogs are answered from the queues from here on, so this must come
    // before the first step shows one.
    Seams::setTestMode(true);
    // With a factor of 0 the splash's pauses take no time.
    InitializeThread::setPauseFactor(0);
    m_startFolder = QDir::currentPath();
    m_now = QDateTime(QDate(2024, 4, 30), QTime(8, 30, 0)); // 1403/02/11
    // The source reads m_now at each call, so later() takes effect at once. It captures this
    // object and is therefore removed in cleanupTestCase.
    Clock::setSource([this] { return m_now; });
    // Created before the first step and kept for the whole day, since checkDatabase uses it
    // without testing for null.
    m_safetyNet = std::make_unique<ModalDriver>(20000);
  }

  void cleanupTestCase() {
    // Taken down in reverse: the net and the event filter first, then the windows, then the
    // connection they use. The current folder is set back last, because some systems cannot delete
    // the temporary installation while it is the current folder.
    m_safetyNet.reset();
    qApp->removeEventFilter(&m_wiring);
    destroyMainForm();
    TConnectionForm::destroy();
    Clock::setSource({});
    ProgramFolder::setPath(QString());
    QDir::setCurrent(m_startFolder);
  }

  void aDayAtTheShop() {
    using Step = void (TstShopDay::*)();
    // The order is binding: each step uses what the earlier ones left in the members and in the
    // database. The names only serve the message about where the day stopped.
    const QList<QPair<const char *, Step>> steps{
        {"first start", &TstShopDay::firstStart},
        {"admin signs in and changes the password", &TstShopDay::adminSignsInAndChangesThePassword},
        {"settings", &TstShopDay::settings},
        {"limited group and user", &TstShopDay::limitedGroupAndUser},
        {"catalogue", &TstShopDay::catalogue},
        {"customers", &TstShopDay::customers},
        {"purchase", &TstShopDay::purchase},
        {"official sale", &TstShopDay::officialSale},
        {"pro-forma becomes a sale", &TstShopDay::proFormaBecomesASale},
        {"invoice list and preview", &TstShopDay::invoiceListAndPreview},
        {"customer file and report", &TstShopDay::customerFileAndReport},
        {"backup", &TstShopDay::backup},
        {"limited user's turn", &TstShopDay::limitedUsersTurn},
        {"close with the exit backup", &TstShopDay::closeWithTheExitBackup},
        {"restore the backup", &TstShopDay::restoreTheBackup},
        {"files at the end", &TstShopDay::filesAtTheEnd},
    };
    for (const auto &[name, step] : steps) {
      (this->*step)();
      // After a failed step the database is not checked, so the first failure stays the one
      // reported. The second test below also catches a failure from checkDatabase itself.
      if (!QTest::currentTestFailed())
        checkDatabase();
      if (QTest::currentTestFailed()) {
        qWarning("the day stopped at the step \"%s\"", name);
        // The later steps need the keys and windows of this one. Going on would only add failures
        // that hide the cause.
        return;
      }
    }
  }
};

// Supplies main() with a QApplication for the widgets. The moc file is included below because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstShopDay)
#include "tst_shopday.moc"

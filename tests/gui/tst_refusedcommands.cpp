// A clerk of a group that the permission editor gave only the customer file's
// save tries every command his group is refused, in every window, by every
// path: keys, double-clicks, buttons, after moving to another record and after
// a save. Nothing in the database changes, no window opens and no question is
// asked; the refused commands stay disabled.
#include "common/passworddigest.h"
#include "common/records.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "core/invoice_fixture.h"
#include "catalogue/kalalistform.h"
#include "customers/core/customervalues.h"
#include "customers/persondocform.h"
#include "customers/personlistform.h"
#include "customers/personoprationform.h"
#include "invoices/core/invoicevalues.h"
#include "invoices/factorouteditform.h"
#include "invoices/factoroutlistform.h"
#include "gui/modaldriver.h"
#include "gui/security_fixture.h"
#include "invoices/core/invoice_store.h"
#include "money/chequelistform.h"
#include "security/core/securityvalues.h"
#include "security/groupuserform.h"
#include "security/userform.h"
#include "shell/mainform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>
#include <functional>

namespace {

using Step = std::function<void(QWidget *window)>;
using Opener = std::function<QWidget *()>;

// Callers use the result without a null check, because a wrong or renamed control name ends the
// whole program through qFatal. A misspelt name can therefore not pass for a command that did
// nothing.
template <class T> T *child(QWidget *window, const char *name) {
  T *w = window->findChild<T *>(QString::fromLatin1(name));
  if (!w)
    qFatal("no control %s in %s", name, qPrintable(window->objectName()));
  return w;
}

// Every row of the tables a refused command could touch, as text.
QString snapshot() {
  // Two snapshots are compared as plain text, so equal data must give equal text. Each row becomes
  // one line such as "Users:2|clerk|...", with the table name in front.
  QString all;
  for (const char *table : {"Users", "GroupUser", "KalaGroup", "Kala", "KalaOption", "Person", "Factor",
                            "FactorDetails", "SecurityForm", "SecurityAction"}) {
    // Sorting by the first column fixes the row order; without it the same rows could come back in
    // another order and look like a change.
    QSqlQuery query = TLib::PrepareAndRun(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table)));
    while (query.next()) {
      QStringList row;
      for (int i = 0; i < query.record().count(); ++i)
        row << query.value(i).toString();
      // A NULL and an empty string both turn into empty text here, so a change from one to the
      // other does not show in the snapshot.
      all += QLatin1String(table) + QLatin1Char(':') + row.join(QLatin1Char('|')) + QLatin1Char('\n');
    }
  }
  return all;
}

// Nothing is built until the opener is called. That matters because the data function runs before
// the clerk signs in, while the window has to be made under his rights.
Opener openDocked(std::function<QWidget *()> make) {
  return [make] {
    TLib::show(make());
    // Windows waiting on deleteLater() are destroyed here at once, without a return to the event
    // loop, so no earlier window is left when the steps begin.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The window handed back is whatever is docked after the show, and the test later compares
    // DockedWindow with it to see that it was not replaced.
    return DockedWindow;
  };
}

ZvGrid *grid(QWidget *window, const char *name) { return child<ZvGrid>(window, name); }

// The user double-clicks a cell of the row (a cell of data, not the expander).
Step doubleClick(const char *gridName, int row = 0) {
  // The grid is looked up when the step runs, not when the row is described, so the step works on
  // the window it is given. The same holds for the steps below.
  return [gridName, row](QWidget *window) {
    QTableView *view = grid(window, gridName)->view();
    const QModelIndex index = view->model()->index(row, view->model()->columnCount() - 1);
    // Inside a step QVERIFY returns from the lambda alone: the failure is recorded, but the steps
    // after it still run.
    QVERIFY(index.isValid());
    // A cell outside the visible part has a rectangle outside the viewport, where the mouse would
    // miss it, so the view is scrolled before the rectangle is read.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    // The events follow the order of a real double-click, so the row has already had its plain
    // click when the double-click arrives.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  };
}

// The user clicks a cell of the row.
Step click(const char *gridName, int row) {
  // Unlike doubleClick() this does not scroll, so the row has to be in view already. Rows count
  // from 0: row 1 is the second one, and the index check fails if the grid holds just one.
  return [gridName, row](QWidget *window) {
    QTableView *view = grid(window, gridName)->view();
    const QModelIndex index = view->model()->index(row, view->model()->columnCount() - 1);
    QVERIFY(index.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
  };
}

// The user presses the key in the grid (it has the focus).
Step keyIn(const char *gridName, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  return [gridName, key, modifiers](QWidget *window) {
    QTableView *view = grid(window, gridName)->view();
    // The focus is set first because shortcuts bound to a widget react only while that widget, or
    // a child of it, has the focus.
    view->setFocus();
    QTest::keyClick(view, Qt::Key(key), modifiers);
  };
}

// The user presses the key in the named control (it has the focus).
Step keyOn(const char *name, int key) {
  return [name, key](QWidget *window) {
    QWidget *control = child<QWidget>(window, name);
    control->setFocus();
    QTest::keyClick(control, Qt::Key(key));
  };
}

Step clickButton(const char *name) {
  // The click is sent as mouse events at the button's centre, so a disabled button swallows it as
  // it would a user's click.
  return [name](QWidget *window) { QTest::mouseClick(child<QPushButton>(window, name), Qt::LeftButton); };
}

// Joins several steps into one, run in the given order on the same window.
Step steps(std::initializer_list<Step> list) {
  // The array behind an initializer_list dies with the calling expression, while the returned step
  // runs much later. The steps are therefore copied into a vector that the lambda owns.
  const std::vector<Step> all(list);
  return [all](QWidget *window) {
    for (const Step &step : all)
      step(window);
  };
}

// A callable that does nothing is needed for rows without preparation, since calling an empty
// std::function throws std::bad_function_call.
Step nothing() {
  return [](QWidget *) {};
}

// The customer file's number box: a key, or typed digits.
Step numberKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  return [key, modifiers](QWidget *window) {
    // The cast is not checked, so this step and the three after it belong only in rows opened with
    // the customer file; on another window the pointer would be null.
    auto *file = qobject_cast<TPersonDocForm *>(window);
    file->numberBox()->setFocus();
    QTest::keyClick(file->numberBox(), Qt::Key(key), modifiers);
  };
}
Step typeNumber(const QString &digits) {
  return [digits](QWidget *window) {
    auto *file = qobject_cast<TPersonDocForm *>(window);
    file->numberBox()->setFocus();
    // The old number is selected so that the digits replace it: with 1 in the box, typing 2 gives
    // 2 and not 12.
    file->numberBox()->selectAll();
    typeText(file->numberBox(), digits);
  };
}
Step invoicesPage() {
  // Page 1 has to be in front before the steps that use FactorGrid and the invoice buttons, as the
  // mouse cannot reach controls on a hidden page.
  return [](QWidget *window) { qobject_cast<TPersonDocForm *>(window)->pages()->setCurrentIndex(1); };
}
Step detailsPage() {
  return [](QWidget *window) { qobject_cast<TPersonDocForm *>(window)->pages()->setCurrentIndex(0); };
}

// A sale of two pens for customer 1.
void saleForTheFirstCustomer() {
  // The invoice lists and the editor need at least one stored invoice to act on; otherwise a
  // double-click would find no row and a refused delete would have nothing to spare.
  Invoices::Invoice invoice = Invoices::NewInvoice(1, InvoiceFixture::OfficialPerson);
  Invoices::LineEntry line;
  line.kalaOptionId = InvoiceFixture::Pen;
  line.kalaOptionName = QStringLiteral("آبي");
  line.quantity = QStringLiteral("2");
  line.price = QStringLiteral("33333");
  // The line has to be accepted into the invoice before the save. QVERIFY leaves just this helper,
  // so signInAsClerk() goes on even after a failure here.
  QVERIFY(Invoices::EnterLine(invoice, line).ok);
  QVERIFY(Invoices::SaveInvoice(invoice).saved);
}

// These are the object names of the actions, looked up with child<QAction>() after the attempt, so
// a renamed action has to be renamed here as well.
const QStringList kListCommands{"aNew", "aEdit", "aDelete"};
const QStringList kKalaCommands{"aKalaGroupNew", "aKalaGroupEdit", "aKalaGroupDelete",  "aKalaNew",
                                "aKalaEdit",     "aKalaDelete",    "aKalaOptionNew",    "aKalaOptionEdit",
                                "aKalaOptionDelete"};
// aSave is left out because it is the one right the clerk's group holds.
const QStringList kFileCommands{"aStateChange", "aFactorPreview", "aFactorNew", "aFactorEdit", "aFactorDelete"};

} // namespace

// QTest keeps the column values in QVariant, so both std::function types must be known to the
// meta-type system for addColumn() and QFETCH. The macro specialises a template and so stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Opener)

class TstRefusedCommands : public SecurityWindowTest {
  Q_OBJECT

  // The clerk's group: no right rows but the customer file's save, so every
  // other secured command of the windows is refused, and every window opens.
  void signInAsClerk() {
    // The goods come first because the sale uses Pen, and the sale is stored before the user
    // changes, so it does not depend on the clerk's rights.
    InvoiceFixture::fillShop();
    saleForTheFirstCustomer();
    TLib::ExecSql("INSERT INTO GroupUser (GroupUserId, GroupName) VALUES (2, 'فروش')");
    // The right is found by form and action name, not by a fixed ActionId. If no action matches,
    // the SELECT inserts no row and raises no error, and the clerk would simply lack the save.
    TLib::ExecSql("INSERT INTO SecurityAction (ActionId, GroupUserId, Security) SELECT a.ActionId, 2, 1 "
                  "FROM Action a JOIN Form f ON f.FormId = a.FormId "
                  "WHERE f.FormName = 'PersonDocForm' AND a.ActionName = 'aSave'");
    // The table takes the digest of the password, while signIn() below is given the plain text
    // "pw".
    TLib::ExecSql("INSERT INTO Users (UserId, UserName, Password, GroupUserId, Name, Family) "
                  "VALUES (2, 'clerk', ?, 2, 'سارا', 'احمدي')",
                  {PasswordDigest::make(QStringLiteral("pw"))});
    trigger(MainForm, "aSignOut");
    signIn(QStringLiteral("clerk"), QStringLiteral("pw"));
    // Confirms that the session changed hands; under the first user's rights the refusals would
    // prove nothing.
    QCOMPARE(CurrentUserId, qint64(2));
  }

private slots:
  void clerkTriesEveryRefusedCommand_data() {
    QTest::addColumn<Opener>("open");
    QTest::addColumn<Step>("before"); // what the clerk may do first (not judged)
    QTest::addColumn<Step>("attempt");
    QTest::addColumn<QStringList>("refused");

    // The values are streamed in the order of the addColumn() calls above: opener, preparation,
    // attempt, refused names.
    auto row = [](const char *name, Opener open, Step before, Step attempt, QStringList refused) {
      QTest::newRow(name) << open << before << attempt << refused;
    };
    const Opener users = openDocked([] { return new TUserForm; });
    const Opener groups = openDocked([] { return new TGroupUserForm; });
    const Opener goods = openDocked([] { return new TKalaListForm; });
    const Opener file = openDocked([] {
      // The customer is chosen inside the opener, right before the form is made, so each file row
      // starts at customer 1 whatever an earlier row moved to.
      DocPersonId = 1;
      return new TPersonDocForm;
    });

    // Users: the editor never opens, so no group and no password is picked there.
    row("users: double-click", users, nothing(), doubleClick("UserGrid"), kListCommands);
    row("users: Enter", users, nothing(), keyIn("UserGrid", Qt::Key_Return), kListCommands);
    row("users: Insert", users, nothing(), keyIn("UserGrid", Qt::Key_Insert), kListCommands);
    row("users: Delete", users, nothing(), keyIn("UserGrid", Qt::Key_Delete), kListCommands);
    // Several attempts may share a row because the snapshot is compared after the last of them, so
    // a change made by any one still shows.
    row("users: buttons", users, nothing(),
        steps({clickButton("NewButton"), clickButton("EditButton"), clickButton("DeleteButton")}), kListCommands);
    // Groups: no rename.
    row("groups: double-click", groups, nothing(), doubleClick("GroupUserGrid"), kListCommands);
    row("groups: Enter", groups, nothing(), keyIn("GroupUserGrid", Qt::Key_Return), kListCommands);
    row("groups: Insert and Delete", groups, nothing(),
        steps({keyIn("GroupUserGrid", Qt::Key_Insert), keyIn("GroupUserGrid", Qt::Key_Delete)}), kListCommands);
    // Goods: each grid's keys and double-click, and the buttons.
    for (const char *name : {"KalaGroupGrid", "KalaGrid", "KalaOptionGrid"}) {
      // The grid's name keeps the row names distinct, as in "goods: KalaGrid Delete".
      const QByteArray prefix = QByteArray("goods: ") + name + ' ';
      row(prefix + "Delete", goods, nothing(), keyIn(name, Qt::Key_Delete), kKalaCommands);
      row(prefix + "Insert", goods, nothing(), keyIn(name, Qt::Key_Insert), kKalaCommands);
      row(prefix + "Enter", goods, nothing(), keyIn(name, Qt::Key_Return), kKalaCommands);
      row(prefix + "double-click", goods, nothing(), doubleClick(name), kKalaCommands);
    }
    // Moving to another group is preparation. The attempt then shows whether the move brought a
    // refused command back to life.
    row("goods: Delete after a click on another group", goods, click("KalaGroupGrid", 1),
        keyIn("KalaGrid", Qt::Key_Delete), kKalaCommands);
    row("goods: Enter after a click on other goods", goods, click("KalaGrid", 1), keyIn("KalaOptionGrid", Qt::Key_Return),
        kKalaCommands);
    row("goods: buttons", goods, nothing(),
        steps({clickButton("KalaDeleteButton"), clickButton("KalaNewButton"), clickButton("KalaEditButton"),
               clickButton("KalaGroupDeleteButton"), clickButton("KalaOptionDeleteButton")}),
        kKalaCommands);
    // The customer list and the invoice list.
    const Opener customers = openDocked([] { return new TPersonListForm; });
    const Opener invoices = openDocked([] { return new TFactorOutListForm; });
    const QStringList customerCommands{"aShowDoc", "aNew", "aDelete"};
    row("customers: Insert", customers, nothing(), keyIn("PersonGrid", Qt::Key_Insert), customerCommands);
    row("customers: buttons", customers, nothing(),
        steps({clickButton("ShowDocButton"), clickButton("NewButton"), clickButton("DeleteButton")}),
        customerCommands);
    row("invoices: Insert and double-click", invoices, nothing(),
        steps({keyIn("GridAll", Qt::Key_Insert), doubleClick("GridAll")}), {"aNew", "aPreview"});
    row("invoices: buttons", invoices, nothing(), steps({clickButton("NewButton"), clickButton("PreviewButton")}),
        {"aNew", "aPreview"});
    row("customers: Enter, Delete and double-click in the list", customers, nothing(),
        steps({keyIn("PersonGrid", Qt::Key_Return), keyIn("PersonGrid", Qt::Key_Delete), doubleClick("PersonGrid")}),
        customerCommands);
    row("customers: Insert in a filter box", customers, nothing(), keyOn("NameFilterEdit", Qt::Key_Insert),
        customerCommands);
    // Esc counts as an attempt since aReturn is refused too; a window that left on Esc would fail
    // the DockedWindow comparison.
    row("invoices: Insert in a filter box, Esc", invoices, nothing(),
        steps({keyOn("FiscalYearEdit", Qt::Key_Insert), keyIn("GridAll", Qt::Key_Escape)}), {"aNew", "aReturn"});
    // F1 brings the sales tab to the front first, so that GridSale is visible to the mouse.
    row("invoices: double-click on the sales tab", invoices, keyIn("GridAll", Qt::Key_F1), doubleClick("GridSale"),
        {"aPreview"});
    // The customer report and the cheques list.
    const Opener report = openDocked([] { return new TPersonOprationForm; });
    const Opener cheques = openDocked([] { return new TChequeListForm; });
    const QStringList reportCommands{"aShowDoc",     "aPrintReport", "aExportExcel",
                                     "aStateChange", "aReportEdit",  "aReturn"};
    row("customer report: double-click and Esc", report, nothing(),
        steps({doubleClick("PersonGrid"), keyIn("PersonGrid", Qt::Key_Escape), keyOn("FromDateEdit", Qt::Key_Escape)}),
        reportCommands);
    row("customer report: buttons", report, nothing(),
        steps({clickButton("ShowDocButton"), clickButton("ReportEditButton")}), reportCommands);
    // Esc is tried from an edit box as well as from the grid, because a key can take a different
    // path from each.
    row("cheques: Esc and buttons", cheques, nothing(),
        steps({clickButton("DepositButton"), clickButton("ClearButton"), clickButton("BounceButton"),
               clickButton("ReturnDrawerButton"), clickButton("EndorseButton"), clickButton("ExportExcelButton"),
               keyOn("DueToEdit", Qt::Key_Escape), keyIn("ChequeGrid", Qt::Key_Escape)}),
        {"aDeposit", "aClear", "aBounce", "aReturnDrawer", "aEndorse", "aExportExcel", "aReturn"});
    // The customer file: whatever moves to another customer, the refused commands stay refused.
    const Step fileCommands =
        steps({numberKey(Qt::Key_Delete, Qt::ControlModifier), clickButton("StateChangeButton"), invoicesPage(),
               doubleClick("FactorGrid"), clickButton("FactorDeleteButton"), clickButton("FactorEditButton"),
               clickButton("FactorNewButton"), clickButton("FactorPreviewButton")});
    row("file: as opened", file, nothing(), fileCommands, kFileCommands);
    row("file: after the right arrow and back", file, steps({numberKey(Qt::Key_Right), numberKey(Qt::Key_Left)}),
        fileCommands, kFileCommands);
    // The typing ends on customer 1 again, who owns the stored sale, so the double-click in
    // FactorGrid has a row to hit.
    row("file: after a typed number", file, steps({typeNumber("2"), typeNumber("1")}), fileCommands,
        kFileCommands);
    row("file: after Home and End", file, steps({numberKey(Qt::Key_Home), numberKey(Qt::Key_End)}), fileCommands,
        kFileCommands);
    // The permitted save stands in the preparation column, so whatever it writes falls before the
    // snapshot.
    row("file: after a save", file, clickButton("SaveButton"), fileCommands, kFileCommands);
    row("file: after the pages changed", file, steps({invoicesPage(), detailsPage()}), fileCommands,
        kFileCommands);
  }

  void clerkTriesEveryRefusedCommand() {
    QFETCH(Opener, open);
    QFETCH(Step, before);
    QFETCH(Step, attempt);
    QFETCH(QStringList, refused);

    signInAsClerk();

    QWidget *window = open();
    QVERIFY(window);
    before(window);
    QCoreApplication::processEvents();
    // Taken after the preparation and before the attempt, so that only the attempt is judged.
    // Seams is cleared at the same point to drop messages from the sign-in and the preparation.
    const QString stored = snapshot();
    Seams::clear();
    ModalDriver driver(1000);
    // A window that opened all the same is hidden at once, whatever it would ask first.
    for (int i = 0; i < 8; ++i)
      driver.then([](QWidget *modal) {
        // Hiding a dialog ends its modal loop, so the step that opened it returns and the test
        // fails on seenCount() instead of hanging. Eight handlers match the longest attempts,
        // which have eight steps.
        modal->hide();
        modal->deleteLater();
      });

    attempt(window);
    // Windows and deletions that were only posted take effect here, before the checks look for
    // them.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY2(driver.seenCount() == 0, qPrintable(QStringLiteral("opened: ") + driver.seenNames().join(' ')));
    QVERIFY2(Seams::shown().isEmpty(), qPrintable(Seams::shownTexts().join('\n')));
    QCOMPARE(snapshot(), stored);
    // This comparison precedes the look at the actions: if the window was closed or replaced, the
    // test stops here and does not reach into a destroyed one.
    QCOMPARE(DockedWindow, window);
    for (const QString &name : refused)
      QVERIFY2(!child<QAction>(window, qPrintable(name))->isEnabled(), qPrintable(name));
  }

  // In the invoice editor: a click on a line, Ctrl+Delete and Ctrl+S do nothing
  // when the line's edit, the delete and the save are refused.
  void clerkInTheInvoiceEditor() {
    signInAsClerk();
    const QString stored = snapshot();
    Seams::clear();
    // The globals are set before the form is built. The highest FactorId is the sale that
    // signInAsClerk() has just stored.
    EditFactorId = TLib::ScalarQuery("SELECT MAX(FactorId) FROM Factor").toLongLong();
    IsNewFactor = false;
    OpenPreviewAfterSave = false;
    // Checks inside the handler leave just the lambda, so this flag is set at its end; it stays
    // false if the editor never opened or a check stopped the handler halfway.
    bool tried = false;
    ModalDriver driver(4000);
    driver.then([&tried](QWidget *modal) {
      auto *editor = qobject_cast<TFactorOutEditForm *>(modal);
      QVERIFY(editor);
      for (const char *name : {"aSave", "aSaveRecord", "aDetailsEdit", "aDelete", "aUp", "aDown"})
        QVERIFY2(!child<QAction>(editor, name)->isEnabled(), name);
      const int lines = editor->invoice().lines.size();
      const int edited = editor->editedLine();
      // Without a line, Ctrl+Delete would have nothing to remove and the unchanged count would
      // prove nothing.
      QVERIFY(lines > 0);
      click("DetailsGrid", 0)(editor);
      QCOMPARE(editor->editedLine(), edited);
      keyIn("DetailsGrid", Qt::Key_Delete, Qt::ControlModifier)(editor);
      keyIn("DetailsGrid", Qt::Key_S, Qt::ControlModifier)(editor);
      QCOMPARE(editor->invoice().lines.size(), lines);
      tried = true;
      editor->hide();
    });
    // Blocks until the handler hides the editor, which is why the driver is prepared first.
    TLib::ShowDialog(new TFactorOutEditForm);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(tried);
    QCOMPARE(driver.seenNames(), QStringList{QStringLiteral("FactorOutEditForm")});
    QVERIFY2(Seams::shown().isEmpty(), qPrintable(Seams::shownTexts().join('\n')));
    QCOMPARE(snapshot(), stored);
  }

  // His own password he may always change, though his group has no right row for it.
  void clerkChangesHisOwnPassword() {
    signInAsClerk();
    ModalDriver driver(4000);
    driver.then([](QWidget *modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("PasswordForm"));
      QVERIFY(child<QAction>(modal, "aSave")->isEnabled());
      for (const auto &[box, text] : {std::pair{"OldPasswordEdit", "pw"}, std::pair{"NewPasswordEdit", "n3w"},
                                      std::pair{"RepeatPasswordEdit", "n3w"}})
        typeText(child<QLineEdit>(modal, box), QString::fromLatin1(text));
      QTest::mouseClick(child<QPushButton>(modal, "SaveButton"), Qt::LeftButton);
      // If the save was turned down the dialog is still open; hiding it ends the modal loop and
      // lets the checks below report the failure.
      if (modal->isVisible())
        modal->hide();
    });
    trigger(MainForm, "aChangePassword");
    QVERIFY(!driver.timedOut());
    QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("!!!كلمه عبور جديد ذخيره شد")});
    // The column holds a digest, so the new password is checked with verify() and not by comparing
    // text.
    QVERIFY(PasswordDigest::verify(QStringLiteral("n3w"),
                                   TLib::ScalarQuery("SELECT Password FROM Users WHERE UserId = 2").toString()));
  }
};

QTEST_MAIN(TstRefusedCommands)
#include "tst_refusedcommands.moc"

// Sign-in through the docked sign-in window, sign-out with its texts and the
// menu as group 0's rights leave it, and the password window.
#include "common/passworddigest.h"
#include "common/records.h"
#include "core/testdb.h"
#include "gui/modaldriver.h"
#include "gui/shell_fixture.h"
#include "security/core/securityvalues.h"
#include "security/loginform.h"
#include "security/passwordform.h"
#include "common/programfolder.h"
#include "windowservices/dialogservices.h"
#include "shell/mainform.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

namespace {
// Drives the main window through its docked sign-in window, its sign-out action and the password
// dialog, then checks the user globals, labels, menu actions and the Users table. Before each test
// row, init() builds a new database and main window and waits for LoginForm to dock, so a test
// body can cast DockedWindow at once; cleanup() takes both down. A modal dialog blocks the call
// that opens it, so a ModalDriver has to be set up before that call. Seams collects the box texts
// that the tests compare. The array names menu actions that follow the current group's rights.
const char *const kSecured[] = {"aPersonList",    "aPersonDoc", "aPersonNew", "aPersonOperation",
                                "aFactorOutList", "aFactorNew", "aKalaList",  "Users",
                                "BackUp",         "aSetting"};

// Gives an empty string while nothing is docked, so waitUntil() can poll it before the first
// window has arrived.
QString docked() {
  return DockedWindow ? DockedWindow->objectName() : QString();
}

// findChild() returns null for a name no child carries, and callers use the result directly: the
// name has to match an objectName in the main window.
QAction *action(const char *name) {
  return MainForm->findChild<QAction *>(QLatin1String(name));
}
QString labelText(const char *name) {
  return MainForm->findChild<QLabel *>(QLatin1String(name))->text();
}

// Reads the column from the table itself, so a test sees what was really written, digest or clear
// text.
QString storedPassword(qint64 userId) {
  return TLib::ScalarQuery(QStringLiteral("SELECT Password FROM Users WHERE UserId = ?"), {userId})
      .toString();
}
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name, and init() and cleanup() run around each row, not just once per slot.
class TstSignInWindow : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QVERIFY(m_settings.install());
    Seams::setTestMode(true);
  }

  void init() {
    // A new database per row: signIn() inserts UserId 5 each time, and other tests change the
    // administrator's password.
    m_db = std::make_unique<TestDb>();
    // The administrator chose his own password long ago (his first sign-in is tried below).
    TLib::ExecSql(QStringLiteral("DELETE FROM PasswordRenewal"));
    ProgramFolder::setPath(m_db->folder());
    // These globals outlive the main window, so a user signed in by the previous row would
    // otherwise still count as signed in here.
    CurrentUserId = 0;
    CurrentGroupId.clear();
    Seams::clear();
    MainForm = new TMainForm;
    MainForm->show();
    // The sign-in window may dock after show() has returned. If it never does, the failed check in
    // init() keeps the test body from running.
    QVERIFY(waitUntil([] { return docked() == QLatin1String("LoginForm"); }));
  }

  // The window goes before the database, so nothing in it can reach for a database that has
  // already been closed.
  void cleanup() {
    destroyMainForm();
    m_db.reset();
    ProgramFolder::setPath(QString());
  }

  void signIn_data() {
    QTest::addColumn<QString>("storedPassword"); // "digest:" + password, or a clear legacy value
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<bool>("signedIn");

    // Yeh is U+064A here and U+06CC below, kaf is U+0643 here and keheh U+06A9 below. They look
    // alike but are different characters, so the last row holds only if both spellings count as
    // the same password.
    const QString arabic = QString(QChar(0x064A)) + QChar(0x0643);  // stored forms
    const QString persian = QString(QChar(0x06CC)) + QChar(0x06A9); // as typed on a Persian keyboard
    QTest::newRow("right password") << "digest:رمز1"
                                    << "kasra"
                                    << "رمز1" << true;
    QTest::newRow("wrong password") << "digest:رمز1"
                                    << "kasra"
                                    << "رمز2" << false;
    QTest::newRow("unknown user") << "digest:رمز1"
                                  << "kasr"
                                  << "رمز1" << false;
    // Pasted into SQL text, this name would make the condition 'kasra' OR ''='', which is true for
    // any user. The row expects it to be read as a plain name that matches nobody.
    QTest::newRow("quotes in the user name") << "digest:رمز1"
                                             << "kasra' OR ''='"
                                             << "رمز1" << false;
    QTest::newRow("legacy clear password") << "p'w"
                                           << "kasra"
                                           << "p'w" << true;
    QTest::newRow("Persian yeh and keheh typed") << "digest:" + arabic << "kasra" << persian << true;
  }

  void signIn() {
    QFETCH(QString, storedPassword);
    QFETCH(QString, typedName);
    QFETCH(QString, typedPassword);
    QFETCH(bool, signedIn);
    // The prefix is 7 characters long, so "digest:رمز1" becomes the digest of "رمز1", while "p'w"
    // is stored as it stands. The result is kept because a refused sign-in must leave exactly this
    // value in the table.
    const QString stored = storedPassword.startsWith(QLatin1String("digest:"))
                               ? PasswordDigest::make(storedPassword.mid(7))
                               : storedPassword;
    // Group 1 brings the group label and the enabled menu checked at the end, and Name and Family
    // make up the full name shown in the labels.
    TLib::ExecSql(QStringLiteral("INSERT INTO Users (UserId, UserName, Password, GroupUserId, Name, Family) "
                                 "VALUES (5, 'kasra', ?, 1, 'کسري', 'نوري')"),
                  {stored});

    auto *login = qobject_cast<TLoginForm *>(DockedWindow);
    QVERIFY(login);
    QCOMPARE(login->messageLabel()->text(),
             QStringLiteral("برای ورود به برنامه از نام كاربری و رمز عبور معتبر استفاده كنيد ."));
    typeText(login->userNameEdit(), typedName);
    typeText(login->passwordEdit(), typedPassword);
    // Triggers the action instead of calling signIn(), so the connection between the two is tested
    // as well.
    login->findChild<QAction *>(QStringLiteral("aLogin"))->trigger();
    // A window closed with deleteLater() stays until its DeferredDelete event is delivered, and no
    // event loop is running here to do that. After a successful sign-in the login pointer must not
    // be used any more; the branch below may use it because the window is still docked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    if (!signedIn) {
      QCOMPARE(docked(), QStringLiteral("LoginForm"));
      QCOMPARE(login->messageLabel()->text(),
               QStringLiteral("نام كاربري يا كلمه عبور درست وارد نشده است !!!"));
      // QWidget::focusWidget() remembers the focus child even when the window is not the active
      // one, so the check does not depend on window activation.
      QCOMPARE(login->focusWidget(), login->userNameEdit());
      QCOMPARE(CurrentUserId, qint64(0));
      // The QFETCH variable storedPassword hides the helper function of that name, hence the
      // leading colons.
      QCOMPARE(::storedPassword(5), stored);
      QVERIFY(!action("aSignOut")->isEnabled());
      return;
    }
    QCOMPARE(docked(), QStringLiteral("MainMenuForm"));
    QCOMPARE(MainForm->page()->tabText(0), QStringLiteral("صفحه اصلي"));
    QCOMPARE(CurrentUserId, qint64(5));
    QCOMPARE(labelText("UserLable"), QStringLiteral("کسري نوري"));
    QCOMPARE(labelText("UserPane"), QStringLiteral("کاربر فعال : کسري نوري"));
    QCOMPARE(labelText("Label3"), QStringLiteral("مدير سيستم"));
    QVERIFY(action("aSignOut")->isEnabled() && action("aChangePassword")->isEnabled());
    for (const char *name : kSecured)
      QVERIFY2(action(name)->isEnabled(), name);
    // A clear password is replaced by its digest at the first sign-in.
    QVERIFY(PasswordDigest::isDigest(::storedPassword(5)));
  }

  // Enter in the user name goes to the password; Enter there signs in.
  void enterMovesToThePasswordAndSignsIn() {
    auto *login = qobject_cast<TLoginForm *>(DockedWindow);
    QVERIFY(login);
    login->userNameEdit()->setFocus();
    typeText(login->userNameEdit(), QStringLiteral("admin"));
    QTest::keyClick(login->userNameEdit(), Qt::Key_Return);
    QCOMPARE(MainForm->focusWidget(), login->passwordEdit());
    // The first Enter may only move the focus; it must not try to sign in with an empty password.
    QCOMPARE(CurrentUserId, qint64(0));
    typeText(login->passwordEdit(), QStringLiteral("admin"));
    QTest::keyClick(login->passwordEdit(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(CurrentUserId, qint64(1));
    QCOMPARE(docked(), QStringLiteral("MainMenuForm"));
  }

  // The shipped administrator's first sign-in asks for a new password before
  // anything else: without one he is not signed in; with one he is, and the
  // initial password no longer signs in.
  void firstSignInRenewsThePassword() {
    // init() has emptied this table. The row puts user 1, the administrator, back in the state
    // before his first sign-in.
    TLib::ExecSql(QStringLiteral("INSERT INTO PasswordRenewal (UserId) VALUES (1)"));
    auto *login = qobject_cast<TLoginForm *>(DockedWindow);
    // Usable twice because a refused sign-in leaves the same login window docked. The result is
    // taken before the deferred deletes run, since a successful sign-in gives up the window.
    auto signInAs = [login](const QString &password) {
      login->userNameEdit()->setText(QStringLiteral("admin"));
      login->passwordEdit()->setText(password);
      const bool signedIn = login->signIn();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return signedIn;
    };
    ModalDriver cancel(4000);
    // A failed QVERIFY in here returns from the lambda alone, but the test is still marked as
    // failed.
    cancel.onSeen = [](QWidget *modal) {
      auto *form = qobject_cast<TPasswordForm *>(modal);
      QVERIFY(form);
      QVERIFY(form->findChild<QLabel *>(QStringLiteral("RenewalLabel"))->isVisible());
      QVERIFY(!form->oldPasswordEdit()->isEnabled());
    };
    cancel.then(ModalDriver::clickButton(QStringLiteral("ReturnButton")));
    // The password is right; the sign-in fails solely because the renewal dialog was left without
    // a new one.
    QVERIFY(!signInAs(QStringLiteral("admin")));
    QVERIFY(!cancel.timedOut());
    QCOMPARE(docked(), QStringLiteral("LoginForm"));
    QCOMPARE(CurrentUserId, qint64(0));
    QVERIFY(!action("aSignOut")->isEnabled());
    for (const char *name : kSecured)
      QVERIFY2(!action(name)->isEnabled(), name);
    QCOMPARE(login->messageLabel()->text(), QStringLiteral("برای ورود به برنامه باید کلمه عبور تازه‌ای برگزینید."));

    // Forgets the texts of the first attempt, so that the whole list can be compared after the
    // second.
    Seams::clear();
    ModalDriver renew(4000);
    renew.then([](QWidget *modal) {
      auto *form = qobject_cast<TPasswordForm *>(modal);
      QVERIFY(form);
      for (QLineEdit *box : {form->newPasswordEdit(), form->repeatPasswordEdit()})
        typeText(box, QStringLiteral("s3cret"));
      QTest::keyClick(form->repeatPasswordEdit(), Qt::Key_Return);
      // A form that is still open has refused the new password. Rejecting it ends the modal call,
      // and the checks below then fail instead of the test hanging.
      if (form->isVisible())
        form->reject();
    });
    QVERIFY(signInAs(QStringLiteral("admin")));
    QVERIFY(!renew.timedOut());
    QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("!!!كلمه عبور جديد ذخيره شد")});
    QCOMPARE(docked(), QStringLiteral("MainMenuForm"));
    QCOMPARE(CurrentUserId, qint64(1));
    QVERIFY(PasswordDigest::verify(QStringLiteral("s3cret"), storedPassword(1)));
    QVERIFY(!PasswordDigest::verify(QStringLiteral("admin"), storedPassword(1)));
  }

  // Signs in as the administrator and out again through the menu action, then checks that the
  // globals, labels, picture, menu and Login rows are back to those of nobody. Group 0's right is
  // stored first, so it is there when sign-out works out the menu again.
  void signOutTextsAndGroupZeroMenu() {
    // Group 0 (nobody signed in) is granted the catalogue list, and only that.
    TLib::ExecSql(
        QStringLiteral("INSERT INTO SecurityAction (ActionId, GroupUserId, Security) "
                       "SELECT ActionId, 0, 1 FROM Action WHERE FormId = 1 AND ActionName = 'aKalaList'"));
    // One valid row for user 1 and one for user 9. Signing out user 1 must turn 1:1 into 1:0 and
    // leave 2:1 alone; the final comparison also shows that no row was added.
    TLib::ExecSql(QStringLiteral("INSERT INTO Login (LoginID, UserID, Valid) VALUES (1, 1, 1), (2, 9, 1)"));
    auto *login = qobject_cast<TLoginForm *>(DockedWindow);
    typeText(login->userNameEdit(), QStringLiteral("admin"));
    typeText(login->passwordEdit(), QStringLiteral("admin"));
    // init() has emptied PasswordRenewal, so no dialog opens and the direct call returns by
    // itself.
    QVERIFY(login->signIn());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(docked(), QStringLiteral("MainMenuForm"));

    action("aSignOut")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(docked(), QStringLiteral("LoginForm"));
    QCOMPARE(CurrentUserId, qint64(0));
    QVERIFY(CurrentGroupId.isEmpty() && CurrentUserFullName.isEmpty());
    QCOMPARE(labelText("UserLable"), QStringLiteral("كاربري وارد نشده است"));
    QCOMPARE(labelText("UserPane"), QStringLiteral("كاربری وارد نشده است"));
    QCOMPARE(labelText("Label3"), QStringLiteral("نامشخص"));
    QCOMPARE(MainForm->findChild<QLabel *>(QStringLiteral("UserImage"))->pixmap().size(), QSize(150, 200));
    QVERIFY(!action("aSignOut")->isEnabled() && !action("aChangePassword")->isEnabled());
    // The right-hand side is true for aKalaList alone, so this demands one enabled action and all
    // the others disabled.
    for (const char *name : kSecured)
      QVERIFY2(action(name)->isEnabled() == (qstrcmp(name, "aKalaList") == 0), name);
    QCOMPARE(TLib::ScalarQuery(QStringLiteral("SELECT group_concat(LoginID || ':' || Valid) FROM Login"))
                 .toString(),
             QStringLiteral("1:0,2:1"));
  }

  void changePassword_data() {
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("changed");
    QTest::newRow("saved") << "admin"
                           << "تازه"
                           << "تازه"
                           << "!!!كلمه عبور جديد ذخيره شد" << true;
    // Differs from the real password in the case of one letter, so the old password has to be
    // compared case-sensitively.
    QTest::newRow("wrong old password") << "Admin"
                                        << "x"
                                        << "x"
                                        << "!!!كلمه عبور وارد شده صحيح نمي‌باشد" << false;
    // The old password is right here, so the message has to be about the repeat.
    QTest::newRow("repeat differs") << "admin"
                                    << "x"
                                    << "y"
                                    << "!!!كلمه عبور جديد با تكرارش مطابقت ندارد" << false;
  }

  void changePassword() {
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, repeat);
    QFETCH(QString, message);
    QFETCH(bool, changed);

    auto *login = qobject_cast<TLoginForm *>(DockedWindow);
    typeText(login->userNameEdit(), QStringLiteral("admin"));
    typeText(login->passwordEdit(), QStringLiteral("admin"));
    QVERIFY(login->signIn());
    // Read after the sign-in, because signing in may itself replace a clear password by its
    // digest, which would look like a change made by the dialog.
    const QString before = storedPassword(1);
    Seams::clear();

    // Set by the driver's step while trigger() below is still blocked in the dialog, which is why
    // the step can capture locals by reference.
    bool stillOpenAfterSave = false;
    ModalDriver driver(4000);
    driver.then([&](QWidget *modal) {
      auto *form = qobject_cast<TPasswordForm *>(modal);
      if (!form)
        return;
      // Enter goes from box to box without judging the half-filled form and
      // saves from the last box.
      const QList<QPair<QLineEdit *, QString>> boxes = {{form->oldPasswordEdit(), oldPassword},
                                                        {form->newPasswordEdit(), newPassword},
                                                        {form->repeatPasswordEdit(), repeat}};
      form->oldPasswordEdit()->setFocus();
      for (const auto &[box, text] : boxes) {
        // Checks that the Enter of the previous turn moved on to this box.
        QCOMPARE(form->focusWidget(), box);
        typeText(box, text);
        // Enter in the last box saves, so it is held back until all three texts are in and this
        // loop has made its checks.
        if (box != form->repeatPasswordEdit())
          QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(Seams::shownTexts().isEmpty() || box == form->repeatPasswordEdit());
      }
      QTest::keyClick(form->repeatPasswordEdit(), Qt::Key_Return);
      // A successful save closes the form and a refused one leaves it open. The open form is
      // rejected so that trigger() can return.
      stillOpenAfterSave = form->isVisible();
      if (stillOpenAfterSave)
        form->reject();
    });
    action("aChangePassword")->trigger();

    QVERIFY(!driver.timedOut());
    QCOMPARE(driver.seenNames(), QStringList{QStringLiteral("PasswordForm")});
    QCOMPARE(Seams::shownTexts(), QStringList{message});
    QCOMPARE(stillOpenAfterSave, !changed);
    QCOMPARE(PasswordUserId, qint64(1));
    const QString after = storedPassword(1);
    // The table holds a digest, so a new password can be verified but not compared as text. A
    // refused change must leave the old value untouched.
    if (changed)
      QVERIFY(PasswordDigest::verify(newPassword, after));
    else
      QCOMPARE(after, before);
  }

private:
  ShellTestSettings m_settings;
  std::unique_ptr<TestDb> m_db;
};

QTEST_MAIN(TstSignInWindow)
#include "tst_signin.moc"

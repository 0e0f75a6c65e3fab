// The users windows from the main window's users command: the menu, the user
// list with its group filter, a new user stored with his picture, an edit that
// keeps the password, the signed-in user's own edit reaching the main window,
// deletes (and the refused one of the signed-in user), and the group list and
// editor, with the administrators' group kept from other users.
#include "common/passworddigest.h"
#include "common/pictures.h"
#include "common/records.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "core/pictures_encode.h"
#include "core/testdb.h"
#include "gui/modaldriver.h"
#include "gui/security_fixture.h"
#include "security/core/securityvalues.h"
#include "security/core/users_store.h"
#include "security/groupuserform.h"
#include "security/userform.h"
#include "shell/mainform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// Looks the control up by object name and type through the whole tree below the window. A missing
// name or a wrong type ends the whole program, so callers use the result without a null check.
template <class T> T *child(QWidget *window, const char *name) {
  T *w = window->findChild<T *>(QString::fromLatin1(name));
  if (!w)
    qFatal("no control %s in %s", name, qPrintable(window->objectName()));
  return w;
}

// One field of each row, from the top row down, so comparing the result with a list checks the
// order of the rows as well as their content.
QVariantList column(ZvGrid *grid, const char *field) {
  QVariantList values;
  for (int row = 0; row < grid->rowCount(); ++row)
    values << grid->value(row, QString::fromLatin1(field));
  return values;
}

// Clears the box before typing, so in an editor opened on an existing record the new text replaces
// the old one instead of joining it.
void fill(QWidget *modal, const char *name, const QString &text) {
  auto *box = child<QLineEdit>(modal, name);
  box->setFocus();
  box->clear();
  typeText(box, text);
}

// Chooses as a user does. Qt sends activated only for a choice made by hand, so setCurrentIndex
// alone would not reach a handler on that signal, and it is sent here. When the text is missing,
// QVERIFY2 marks the test as failed but leaves only this helper; the caller runs on.
void choose(ZvCombo *box, const QString &text) {
  const int index = box->findText(text);
  QVERIFY2(index >= 0, qPrintable(text));
  box->setCurrentIndex(index);
  emit box->activated(index);
}

QString storedPassword(qint64 userId) {
  return TLib::ScalarQuery("SELECT Password FROM Users WHERE UserId = ?", {userId}).toString();
}

// The file is closed when the QFile goes out of scope, so the bytes are on disk before a window is
// told the file's name. An existing file is overwritten.
void writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

} // namespace

// The tests count on user 1 being signed in, in the administrators' group 1, when a test starts.
// They drive the real windows through trigger, answer message boxes and file choices ahead of time
// through Seams, and fill the modal editors with a ModalDriver.
class TstUsersWindows : public SecurityWindowTest {
  Q_OBJECT

  // Users command -> menu -> user list.
  TUserForm *openUserList() {
    // DockedWindow is read again after each trigger because the command docks another window. The
    // result is null when the menu or the list did not come up, so callers check it first.
    trigger(MainForm, "Users");
    if (docked() != QLatin1String("SecurityMenuForm"))
      return nullptr;
    trigger(DockedWindow, "aUserList");
    return qobject_cast<TUserForm *>(DockedWindow);
  }

  // Adds group 2 with users 2 and 0. The tests build on these numbers: the next free user code and
  // the next free group number are both 3. The ids are fixed, so a second call on the same
  // database would break the inserts. User 0 sits in this group to show where the list hides him
  // and where it does not.
  void addSalesGroup() {
    TLib::ExecSql("INSERT INTO GroupUser (GroupUserId, GroupName, Comment) VALUES (2, 'فروش', 'فروشندگان')");
    TLib::ExecSql("INSERT INTO Users (UserId, UserName, Password, GroupUserId, Name, Family) VALUES "
                  "(2, 'sara', 'x', 2, 'سارا', 'احمدي'), (0, 'nouser', '', 2, '-', '-')");
  }

private slots:
  void menuAndUserList() {
    addSalesGroup();
    trigger(MainForm, "Users");
    QCOMPARE(docked(), QStringLiteral("SecurityMenuForm"));
    QCOMPARE(MainForm->page()->tabText(0), QStringLiteral("امور کاربران"));
    for (const char *button : {"UserListButton", "GroupUserListButton", "PermissionButton", "ReturnButton"})
      QVERIFY2(child<QPushButton>(DockedWindow, button)->isEnabled(), button);

    trigger(DockedWindow, "aUserList");
    auto *list = qobject_cast<TUserForm *>(DockedWindow);
    QVERIFY(list);
    QCOMPARE(list->windowTitle(), QStringLiteral("لیست کاربران"));
    QCOMPARE(column(list->grid(), "UserId"), (QVariantList{1, 2})); // user 0 is the program's
    QCOMPARE(child<QLabel>(list, "CountLabel")->text(), QStringLiteral("تعداد کاربران : 2"));
    QCOMPARE(list->grid()->displayText(1, "GroupName"), QStringLiteral("فروش"));
    // The grid must not even carry the password column, hidden or not.
    QVERIFY(!list->grid()->hasField("Password"));
    // The filter offers the groups but group 0; choosing one shows all of its users.
    QCOMPARE(list->groupFilter()->findText(QStringLiteral("بدون دسترسي")), -1);
    choose(list->groupFilter(), QStringLiteral("فروش"));
    // Both views have two rows, users 1 and 2 before and users 0 and 2 now, so the count text
    // stays the same and the ids are what show the filter at work.
    QCOMPARE(column(list->grid(), "UserId"), (QVariantList{0, 2}));
    QCOMPARE(child<QLabel>(list, "CountLabel")->text(), QStringLiteral("تعداد کاربران : 2"));
    choose(list->groupFilter(), QStringLiteral("همه گروه‌ها"));
    QCOMPARE(column(list->grid(), "UserId"), (QVariantList{1, 2}));
    screenshot(MainForm, QStringLiteral("security-users.png"));

    trigger(list, "aReturn");
    QCOMPARE(docked(), QStringLiteral("SecurityMenuForm"));
    // Goes through DockedWindow and not through list, since the list window has already given its
    // place to the menu.
    trigger(DockedWindow, "aReturn");
    QCOMPARE(docked(), QStringLiteral("MainMenuForm"));
  }

  // One user's life in order: created as user 3, given a picture, edited, deleted. Each part works
  // on the row the part before it left, so the parts cannot be reordered.
  void newUserWithPicture() {
    addSalesGroup();
    TUserForm *list = openUserList();
    QVERIFY(list);
    // Set before the editor opens, because a new user's group is preset from the filter. The
    // filter also stays on afterwards, which is why the list later reads 0, 2, 3 without user 1.
    choose(list->groupFilter(), QStringLiteral("فروش"));
    const QByteArray jpeg = encodedPicture("JPEG", Qt::darkCyan, QSize(150, 200));
    writeFile(workFile("face.jpg"), jpeg);
    // PNG bytes under a .jpg name, so the refusal has to come from the content and not from the
    // file's extension.
    writeFile(workFile("face-png.jpg"), encodedPicture("PNG", Qt::red));

    ModalDriver driver;
    QString preset;
    bool picturesOffBeforeSave = false;
    // The steps are registered before the trigger below, which does not return until the editor is
    // closed. A failed QVERIFY or QCOMPARE in here leaves only the lambda, so the steps after it,
    // including the click that closes the editor, are not done.
    driver.then([&](QWidget *modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("UserEditForm"));
      preset = child<ZvCombo>(modal, "GroupCombo")->currentText();
      // Pictures are stored under the user's id, and before the first save there is no row to hold
      // one. The values are kept and checked after the editor has closed.
      picturesOffBeforeSave = !child<QPushButton>(modal, "PictureLoadButton")->isEnabled() &&
                              !child<QPushButton>(modal, "PictureDeleteButton")->isEnabled();
      auto *code = child<ZvEdit>(modal, "CodeEdit");
      code->setFocus();
      // Users 0, 1 and 2 exist, so the code becomes 3, the id used in all queries below.
      QTest::keyClick(code, Qt::Key_Insert); // the next free code
      fill(modal, "NameEdit", QStringLiteral("ندا"));
      fill(modal, "FamilyEdit", QStringLiteral("كريمي"));
      fill(modal, "UserNameEdit", QStringLiteral("neda"));
      fill(modal, "PasswordEdit", QStringLiteral("s3cret"));
      QCOMPARE(child<QLineEdit>(modal, "PasswordEdit")->echoMode(), QLineEdit::Password);
      // Queued before the click, because the question is asked while the click is still being
      // handled.
      Seams::queueMessageAnswer(true); // yes, a picture
      child<QPushButton>(modal, "SaveButton")->click();
      QVERIFY(modal->isVisible()); // stays open for the picture
      // The first save has taken the password, and the box is emptied although the editor stays
      // open.
      QVERIFY(child<QLineEdit>(modal, "PasswordEdit")->text().isEmpty());

      // A file that is no JPEG is refused before anything is stored.
      Seams::queueFileName(workFile("face-png.jpg"));
      child<QPushButton>(modal, "PictureLoadButton")->click();
      QVERIFY(child<QLabel>(modal, "InfoLabel")->text().startsWith(QStringLiteral("تصویر ذخيره نشد.")));
      // User 3 is already stored at this point, so an empty result means that the refused file
      // left his picture column untouched.
      QVERIFY(TLib::LoadPicBytes("Users", "Pic", "UserId", 3).isEmpty());

      Seams::queueFileName(workFile("face.jpg"));
      child<QPushButton>(modal, "PictureLoadButton")->click();
      QCOMPARE(child<QLabel>(modal, "InfoLabel")->text(), QStringLiteral("تصویر ذخيره شد."));
      QCOMPARE(child<QLabel>(modal, "InfoLabel")->palette().color(QPalette::WindowText), QColor(0, 128, 0));
      QVERIFY(!child<QLabel>(modal, "UserImage")->pixmap().isNull());
      screenshot(modal, QStringLiteral("security-useredit.png"));
      child<QPushButton>(modal, "ReturnButton")->click();
    });
    trigger(list, "aNew");
    QVERIFY(!driver.timedOut());
    // Only the editor counts as a modal window; the picture question and the file choice were
    // answered through Seams.
    QCOMPARE(driver.seenCount(), 1);
    QCOMPARE(preset, QStringLiteral("فروش"));
    QVERIFY(picturesOffBeforeSave);
    QCOMPARE(Seams::shownTexts().value(0), QStringLiteral("آیا تصویر را می‌خواهید وارد کنید؟"));
    const QString digest = storedPassword(3);
    QVERIFY(PasswordDigest::isDigest(digest));
    // The column holds a digest, so the typed password is checked with verify and not by comparing
    // texts.
    QVERIFY(PasswordDigest::verify("s3cret", digest));
    // Byte for byte the chosen file: the picture is stored as it is, not encoded again.
    QCOMPARE(TLib::LoadPicBytes("Users", "Pic", "UserId", 3), jpeg);
    QCOMPARE(column(list->grid(), "UserId"), (QVariantList{0, 2, 3}));
    // The new row is the current one, and the edit and the delete below rely on that instead of
    // locating user 3.
    QCOMPARE(list->grid()->currentValue("UserId").toInt(), 3);

    // Edit: the password box starts empty and, left so, keeps the digest.
    ModalDriver edit;
    // Starts as a text the box would not hold, so an empty value afterwards proves that the editor
    // opened and its box was read.
    QString shownPassword = QStringLiteral("?");
    edit.then([&](QWidget *modal) {
      shownPassword = child<QLineEdit>(modal, "PasswordEdit")->text();
      QCOMPARE(child<QLineEdit>(modal, "UserNameEdit")->text(), QStringLiteral("neda"));
      QVERIFY(child<QPushButton>(modal, "PictureDeleteButton")->isEnabled());
      fill(modal, "FamilyEdit", QStringLiteral("نوري"));
      // Saving an existing user closes the editor, so no click on the return button follows.
      child<QPushButton>(modal, "SaveButton")->click();
    });
    trigger(list, "aEdit");
    QVERIFY(!edit.timedOut());
    QVERIFY(shownPassword.isEmpty());
    QCOMPARE(storedPassword(3), digest);
    QCOMPARE(list->grid()->currentValue("Family").toString(), QStringLiteral("نوري"));

    // Delete it.
    Seams::clear();
    // The clear above dropped the texts of the earlier steps, so the list compared below holds
    // just the question of this delete.
    Seams::queueMessageAnswer(true);
    trigger(list, "aDelete");
    QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("از حذف اطلاعات مطمئن هستيد ؟")});
    QVERIFY(!UsersStore::LoadUser(3));
    QCOMPARE(column(list->grid(), "UserId"), (QVariantList{0, 2}));
  }

  // Two saves refused for different reasons: first by the check of the fields, then by the user
  // name that is already taken. The number of users must be the same at the end.
  void refusedSaveWritesNothing() {
    addSalesGroup();
    TUserForm *list = openUserList();
    QVERIFY(list);
    const int users = TLib::ScalarQuery("SELECT COUNT(*) FROM Users").toInt();
    ModalDriver driver;
    QStringList infos;
    driver.then([&](QWidget *modal) {
      auto *info = child<QLabel>(modal, "InfoLabel");
      fill(modal, "CodeEdit", "0");
      fill(modal, "NameEdit", QStringLiteral("ندا"));
      fill(modal, "FamilyEdit", QStringLiteral("كريمي"));
      fill(modal, "UserNameEdit", QStringLiteral("sara")); // taken
      choose(child<ZvCombo>(modal, "GroupCombo"), QStringLiteral("فروش"));
      // The name sara is taken here already, but only the red fields are reported: the check of
      // the fields comes before the one for duplicates.
      child<QPushButton>(modal, "SaveButton")->click(); // code 0 and no password: red
      infos << info->text();
      QCOMPARE(child<ZvEdit>(modal, "CodeEdit")->frameColor(), QColor(255, 0, 0));
      QCOMPARE(child<ZvEdit>(modal, "PasswordEdit")->frameColor(), QColor(255, 0, 0));
      // Code 9 is free and a password is now given, so the user name is the only thing left to
      // refuse.
      fill(modal, "CodeEdit", "9");
      fill(modal, "PasswordEdit", "pw");
      Seams::clear();
      child<QPushButton>(modal, "SaveButton")->click(); // the duplicate name refuses the save
      // Appends all texts shown since the clear. The comparison below expects two entries in
      // total, so one message box too many would fail it.
      infos << Seams::shownTexts();
      QVERIFY(modal->isVisible());
      child<QPushButton>(modal, "ReturnButton")->click();
    });
    trigger(list, "aNew");
    QVERIFY(!driver.timedOut());
    QCOMPARE(infos, (QStringList{QStringLiteral("مواردی که با رنگ قرمز مشخص شده را اصلاح کنید. (کد، کلمه عبور)"),
                                 QStringLiteral("نام کاربری وارد شده تکراری است.")}));
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM Users").toInt(), users);
  }

  // User 1 edits himself. The main window must show the new name and picture at once, without a
  // new sign-in: the new first name is joined with the stored family name.
  void ownRecordReachesTheMainWindow() {
    TUserForm *list = openUserList();
    QVERIFY(list);
    const QByteArray jpeg = encodedPicture("JPEG", Qt::darkRed, QSize(150, 200));
    writeFile(workFile("me.jpg"), jpeg);
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
      fill(modal, "NameEdit", QStringLiteral("كاوه"));
      Seams::queueFileName(workFile("me.jpg"));
      child<QPushButton>(modal, "PictureLoadButton")->click();
      child<QPushButton>(modal, "SaveButton")->click();
    });
    QVERIFY(list->grid()->locate("UserId", 1));
    trigger(list, "aEdit");
    QVERIFY(!driver.timedOut());
    QCOMPARE(CurrentUserFullName, QStringLiteral("كاوه سيستم"));
    QCOMPARE(MainForm->findChild<QLabel *>("UserLable")->text(), QStringLiteral("كاوه سيستم"));
    const QImage shown = MainForm->findChild<QLabel *>("UserImage")->pixmap().toImage();
    QVERIFY(!shown.isNull());
    // Qt::darkRed has a red value of 128; the limit of 100 leaves room for what JPEG compression
    // and scaling change.
    QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)).red() > 100, true);
  }

  // A user of another group, in the editor of an administrator: neither the
  // rename nor the picture is stored, and each says why.
  void administratorsEditorRefusesAClerk() {
    addSalesGroup();
    TUserForm *list = openUserList();
    QVERIFY(list);
    writeFile(workFile("other.jpg"), encodedPicture("JPEG", Qt::darkBlue, QSize(150, 200)));
    QVERIFY(list->grid()->locate("UserId", 1));
    // The names and the picture as one text, the picture in hex so that it can be joined.
    // Comparing it before and after covers all four columns at once.
    const QString stored = TLib::ScalarQuery("SELECT UserName || Name || Family || COALESCE(hex(Pic), '') "
                                             "FROM Users WHERE UserId = 1").toString();
    // Switched only after the list was opened as user 1, so the clerk gets as far as the editor
    // and the refusal has to come when something is stored.
    CurrentUserId = 2;
    ModalDriver driver;
    QStringList shown;
    driver.then([&](QWidget *modal) {
      Seams::clear();
      Seams::queueFileName(workFile("other.jpg"));
      child<QPushButton>(modal, "PictureLoadButton")->click();
      fill(modal, "NameEdit", QStringLiteral("كاوه"));
      child<QPushButton>(modal, "SaveButton")->click();
      shown = Seams::shownTexts();
      QVERIFY(modal->isVisible());
      child<QPushButton>(modal, "ReturnButton")->click();
    });
    trigger(list, "aEdit");
    QVERIFY(!driver.timedOut());
    // The same text twice: once for the picture, once for the save.
    QCOMPARE(shown, QStringList(2, UsersStore::AdministratorsOnlyText()));
    QCOMPARE(TLib::ScalarQuery("SELECT UserName || Name || Family || COALESCE(hex(Pic), '') "
                               "FROM Users WHERE UserId = 1").toString(),
             stored);
  }

  // Three rules that each keep a user from being deleted. Each refusal comes after the user has
  // confirmed, so text 0 is the question and text 1 the reason, and an answer is queued every
  // time.
  void deleteRefusals() {
    addSalesGroup();
    TUserForm *list = openUserList();
    QVERIFY(list);
    // The signed-in user.
    QVERIFY(list->grid()->locate("UserId", 1));
    Seams::queueMessageAnswer(true);
    trigger(list, "aDelete");
    QCOMPARE(Seams::shownTexts().value(1), QStringLiteral("کاربری که اکنون وارد برنامه شده است حذف نمی‌شود."));
    QVERIFY(UsersStore::LoadUser(1));

    // An administrator, while a user of another group is signed in.
    CurrentUserId = 2;
    Seams::clear();
    Seams::queueMessageAnswer(true);
    // User 1 is still the current row, because the first delete was refused.
    trigger(list, "aDelete");
    QCOMPARE(Seams::shownTexts().value(1), UsersStore::AdministratorsOnlyText());
    QVERIFY(UsersStore::LoadUser(1));

    // The last user who can administer: the sales group was given the user
    // administration the administrators' group no longer has.
    CurrentUserId = 1;
    // The rights are copied before the administrators lose theirs below; in the other order group
    // 2 would receive the 0 as well.
    TLib::ExecSql("INSERT INTO SecurityForm (FormId, GroupUserId, Security) "
                  "SELECT FormId, 2, Security FROM SecurityForm WHERE GroupUserId = 1");
    TLib::ExecSql("INSERT INTO SecurityAction (ActionId, GroupUserId, Security) "
                  "SELECT ActionId, 2, Security FROM SecurityAction WHERE GroupUserId = 1");
    TLib::ExecSql("UPDATE SecurityForm SET Security = 0 WHERE GroupUserId = 1 AND FormId = "
                  "(SELECT FormId FROM Form WHERE FormName = 'PermissionForm')");
    // User 2 is neither signed in nor an administrator, so the first two rules do not apply.
    // Without him only user 1, whose group has lost the right, and user 0 would remain; the
    // refusal shows that user 0 does not count as someone who can administer.
    QVERIFY(list->grid()->locate("UserId", 2));
    Seams::clear();
    Seams::queueMessageAnswer(true);
    trigger(list, "aDelete");
    QCOMPARE(Seams::shownTexts().value(1), UsersStore::LockOutText());
    QCOMPARE(column(list->grid(), "UserId"), (QVariantList{1, 2}));
  }

  // A user of another group renames and deletes the administrators' group:
  // each is refused with the reason, and the group stays as stored.
  void administratorsGroupRefusesAClerk() {
    addSalesGroup();
    trigger(MainForm, "Users");
    trigger(DockedWindow, "aGroupUserList");
    auto *groups = qobject_cast<TGroupUserForm *>(DockedWindow);
    QVERIFY(groups);
    QVERIFY(groups->grid()->locate("GroupUserId", 1));
    // COALESCE is needed because in SQLite joining a null comment would make the whole text null.
    // The bar keeps the two columns apart, so that "ab" with "c" differs from "a" with "bc".
    const QString sql =
        QStringLiteral("SELECT GroupName || '|' || COALESCE(Comment, '') FROM GroupUser WHERE GroupUserId = 1");
    const QString stored = TLib::ScalarQuery(sql).toString();
    // Set after the group list is open, so the refusals below come from saving and deleting, not
    // from a closed window.
    CurrentUserId = 2;
    ModalDriver driver;
    QStringList shown;
    driver.then([&](QWidget *modal) {
      Seams::clear();
      fill(modal, "GroupNameEdit", QStringLiteral("مديران"));
      child<QPushButton>(modal, "SaveButton")->click();
      shown = Seams::shownTexts();
      QVERIFY(modal->isVisible());
      child<QPushButton>(modal, "ReturnButton")->click();
    });
    trigger(groups, "aEdit");
    QVERIFY(!driver.timedOut());
    QCOMPARE(shown, QStringList{UsersStore::AdministratorsOnlyText()});

    Seams::clear();
    Seams::queueMessageAnswer(true);
    trigger(groups, "aDelete");
    QCOMPARE(Seams::shownTexts().value(1), UsersStore::AdministratorsOnlyText());
    QCOMPARE(TLib::ScalarQuery(sql).toString(), stored);
    // The grid must show the old name too, not only the database.
    QCOMPARE(groups->grid()->currentValue("GroupName").toString(), QStringLiteral("مدير سيستم"));
  }

  void groupListAndEditor() {
    addSalesGroup();
    trigger(MainForm, "Users");
    trigger(DockedWindow, "aGroupUserList");
    auto *groups = qobject_cast<TGroupUserForm *>(DockedWindow);
    QVERIFY(groups);
    QCOMPARE(column(groups->grid(), "GroupUserId"), (QVariantList{1, 2}));

    // New group, saved with Ctrl+S; Insert gives the next number.
    ModalDriver driver;
    // No count can be -1, so the comparison after the editor has closed also fails when the steps
    // did not run.
    int errorsOnEmptySave = -1;
    driver.then([&](QWidget *modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("GroupUserEditForm"));
      auto *code = child<ZvEdit>(modal, "CodeEdit");
      QTest::keyClick(modal, Qt::Key_S, Qt::ControlModifier); // red fields: refused silently
      // Three rows are groups 0, 1 and 2, although the list shows only 1 and 2: the empty form
      // added nothing.
      errorsOnEmptySave = TLib::ScalarQuery("SELECT COUNT(*) FROM GroupUser").toInt();
      code->setFocus();
      QTest::keyClick(code, Qt::Key_Insert);
      QCOMPARE(code->text(), QStringLiteral("3"));
      fill(modal, "GroupNameEdit", QStringLiteral("انبار"));
      // Sent to the name box, where the user would be typing, so the shortcut must work from
      // inside a field. This save succeeds and closes the editor.
      QTest::keyClick(child<QLineEdit>(modal, "GroupNameEdit"), Qt::Key_S, Qt::ControlModifier);
    });
    trigger(groups, "aNew");
    QVERIFY(!driver.timedOut());
    QCOMPARE(errorsOnEmptySave, 3);
    QCOMPARE(column(groups->grid(), "GroupUserId"), (QVariantList{1, 2, 3}));
    QCOMPARE(groups->grid()->currentValue("GroupName").toString(), QStringLiteral("انبار"));

    // A group with users is kept, with a message.
    QVERIFY(groups->grid()->locate("GroupUserId", 2));
    Seams::clear();
    Seams::queueMessageAnswer(true);
    trigger(groups, "aDelete");
    // The question and then the reason; group 2 still has users 2 and 0.
    QCOMPARE(Seams::shownTexts().size(), 2);
    QVERIFY(UsersStore::LoadGroup(2));
    // One without users goes.
    QVERIFY(groups->grid()->locate("GroupUserId", 3));
    Seams::queueMessageAnswer(true);
    trigger(groups, "aDelete");
    QVERIFY(!UsersStore::LoadGroup(3));
    QCOMPARE(column(groups->grid(), "GroupUserId"), (QVariantList{1, 2}));
  }
};

// Runs the private slots in the order they are declared. openUserList and addSalesGroup stand
// outside that section, so they are helpers and are not run as tests.
QTEST_MAIN(TstUsersWindows)
#include "tst_userswindows.moc"

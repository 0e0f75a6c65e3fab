// Users and groups as stored: every refused change leaves the tables as they
// were (the signed-in user, the last administrator, duplicates, reserved
// codes, groups in use), the allowed ones do what they say, passwords stay
// digests, and picture files are checked before they are stored.
#include "common/passworddigest.h"
#include "common/pictures.h"
#include "common/records.h"
#include "common/zverror.h"
#include "core/pictures_encode.h"
#include "core/testdb.h"
#include "security/core/permissions_store.h"
#include "security/core/securityvalues.h"
#include "security/core/users_store.h"

#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using namespace UsersStore;

namespace {
using Operation = std::function<int()>;

// Every row of the tables the operations may touch, as text.
QString snapshot() {
  // Values are compared as text, so a NULL and an empty string look the same here. Each row ends
  // with a newline and its values are split by a bar, which keeps a failed comparison readable.
  QString all;
  for (const char *sql : {"SELECT UserId, UserName, Password, GroupUserId, Name, Family, Pic FROM Users ORDER BY 1",
                          "SELECT * FROM GroupUser ORDER BY 1", "SELECT * FROM SecurityForm ORDER BY 1",
                          "SELECT * FROM SecurityAction ORDER BY 1"}) {
    QSqlQuery query = TLib::PrepareAndRun(QString::fromLatin1(sql));
    while (query.next()) {
      QStringList row;
      // The column count comes from the result itself, so the SELECT * tables need no list of
      // columns here.
      for (int i = 0; i < query.record().count(); ++i)
        row << query.value(i).toString();
      all += row.join(QLatin1Char('|')) + QLatin1Char('\n');
    }
  }
  return all;
}

// Looks a command up by its window and its name. It queries the database, so it can only be called
// while a test runs, after init(). An unknown name gives 0, because an invalid QVariant converts
// to 0.
qint64 actionId(qint64 formId, const char *name) {
  return TLib::ScalarQuery("SELECT ActionId FROM Action WHERE FormId = ? AND ActionName = ?",
                           {formId, QString::fromLatin1(name)})
      .toLongLong();
}

QString storedPassword(qint64 userId) {
  return TLib::ScalarQuery("SELECT Password FROM Users WHERE UserId = ?", {userId}).toString();
}

// Counts rows whatever their Security value, so a stored refusal counts as much as a stored
// permission. Zero means that nothing at all is recorded for the group.
int rightsRows(qint64 groupId) {
  return TLib::ScalarQuery("SELECT (SELECT COUNT(*) FROM SecurityForm WHERE GroupUserId = ?) + "
                           "(SELECT COUNT(*) FROM SecurityAction WHERE GroupUserId = ?)",
                           {groupId, groupId})
      .toInt();
}

// Name and family are fixed, and for user 2 they equal the row that init() inserts. For another
// user, saving this record changes the name as well, so tests that need a single changed field
// write the record out.
UserRecord user(qint64 id, const QString &userName, qint64 group) {
  return {id, userName, group, QStringLiteral("سارا"), QStringLiteral("احمدي")};
}

// One digest for every test: making one takes a while on purpose.
QString digest() {
  // The static is made on the first call and then reused, so the users that the tests insert
  // directly share one digest of "pw".
  static const QString value = PasswordDigest::make("pw");
  return value;
}

// Window numbers, used directly as FormId values. They have to agree with the rows in the database
// that TestDb provides.
constexpr int kMainForm = 1;
constexpr int kSecurityMenuForm = 22;
constexpr int kUserForm = 23;
constexpr int kPermissionForm = 27;
constexpr int kUsersGroupingForm = 21;
constexpr int kKalaListForm = 16;
constexpr int kKalaGroupForm = 17;
constexpr int kKalaGroupNew = 53;  // commands of the goods list
constexpr int kKalaGroupEdit = 54;
constexpr int kKalaNew = 57;
constexpr int kKalaDelete = 59;

// The clerks (group 2) may add goods groups and goods in the goods list, and
// may not open the goods groups window; a stock keepers' group 3 has no rights.
int clerkRights() {
  // Returns 0 only to fit Operation, so that the function can be passed as a row's setup as well
  // as called directly.
  TLib::ExecSql("INSERT INTO GroupUser (GroupUserId, GroupName) VALUES (3, 'انبار')");
  // A command without a row counts as refused, so these two rows are all the commands the clerks
  // hold, and group 3 holds none.
  TLib::ExecSql("INSERT INTO SecurityAction (ActionId, GroupUserId, Security) VALUES (?, 2, 1), (?, 2, 1)",
                {kKalaGroupNew, kKalaNew});
  // A window without a row counts as allowed, the reverse of commands. Group 3 therefore needs its
  // own refusal of this window, or it would hold more than the clerks and they could not put users
  // into it.
  TLib::ExecSql("INSERT INTO SecurityForm (FormId, GroupUserId, Security) VALUES (?, 2, 0), (?, 3, 0)",
                {kKalaGroupForm, kKalaGroupForm});
  return 0;
}

// The group's right on the command: 1, 0, or -1 without a row.
int actionRight(qint64 actionId, qint64 groupId) {
  // ScalarQuery gives an invalid value when no row matches. That is how a missing row (-1) is told
  // apart from a stored refusal (0), which matters because some tests check that a refusal was
  // really written.
  const QVariant v = TLib::ScalarQuery(
      "SELECT Security FROM SecurityAction WHERE ActionId = ? AND GroupUserId = ?", {actionId, groupId});
  return v.isValid() ? v.toInt() : -1;
}
} // namespace

// Lets QTest::addColumn and QFETCH carry a std::function as a column. The macro has to stand at
// global scope, after the namespace that holds the alias.
Q_DECLARE_METATYPE(Operation)

class TstUsers : public QObject {
  Q_OBJECT

private slots:
  // Qt Test calls this before each test function and again before each data row, so no row sees
  // what an earlier one wrote.
  void init() {
    // cleanup() has already released the previous database. Without that, this assignment would
    // construct the new TestDb while the old one was still alive.
    m_db = std::make_unique<TestDb>();
    // The shipped administrator is user 1 in group 1; group 2 has two users and no rights.
    TLib::ExecSql("INSERT INTO GroupUser (GroupUserId, GroupName) VALUES (2, 'فروش')");
    TLib::ExecSql("INSERT INTO Users (UserId, UserName, Password, GroupUserId, Name, Family) "
                  "VALUES (2, 'sara', ?, 2, 'سارا', 'احمدي'), (3, 'neda', ?, 2, 'ندا', 'كريمي')",
                  {digest(), digest()});
    // The stores read this global to decide what the caller may do. Tests start as the
    // administrator and change it when somebody else is to act.
    CurrentUserId = 1;
  }
  void cleanup() {
    m_db.reset();
    // The global outlives the database, so it is set back to nobody signed in.
    CurrentUserId = 0;
  }

  // Each row holds an operation and the result it must be refused with. Qt Test runs this function
  // before init(), when there is no database yet, so anything that queries or sets the current
  // user has to sit inside a lambda and run later.
  void refusedChangesWriteNothing_data() {
    QTest::addColumn<Operation>("setup"); // before the tables are read (may be empty)
    QTest::addColumn<Operation>("operation");
    // The operations return different enums, so results are cast to int to share one column.
    QTest::addColumn<int>("expected");
    using P = PermissionsStore::ToggleResult;
    // The setup comes last here so that it can be left out, but the values must be streamed in the
    // order of the addColumn calls: setup, operation, expected.
    auto row = [](const char *name, Operation op, int expected, Operation setup = {}) {
      QTest::newRow(name) << setup << op << expected;
    };

    row("delete the signed-in user", [] { return int(DeleteUser(1, 1)); }, int(DeleteUserResult::SignedIn));
    // The second argument names the signed-in user for the rule against deleting oneself. Passing
    // 2 gets past that rule, while CurrentUserId is still 1, so the last-administrator rule is the
    // one that answers.
    row("delete the last administrator", [] { return int(DeleteUser(1, 2)); }, int(DeleteUserResult::LocksOut));
    // SaveUser takes the new record, the code under which the user is stored now (0 for a new
    // user) and the password. The move would also leave no administrator, yet the answer is
    // OwnGroup.
    row("the administrator moves himself to another group",
        [] { return int(SaveUser(user(1, "admin", 2), 1, QString())); }, int(SaveUserResult::OwnGroup));
    // What a clerk (user 2, group 2) asks for, whatever window let him.
    auto asClerk = [](auto change) {
      // The change is captured by copy because the parameter is gone when the row runs. The user
      // is switched inside the operation, since init() would overwrite anything set while the rows
      // are built.
      return Operation([change] {
        CurrentUserId = 2;
        return int(change());
      });
    };
    const int adminsOnly = int(SaveUserResult::AdministratorsOnly);
    // Joining the administrators is forbidden to a clerk in any case, but for his own record the
    // own-group rule answers first.
    row("a clerk moves himself into the administrators",
        asClerk([] { return SaveUser(user(2, "sara", 1), 2, QString()); }), int(SaveUserResult::OwnGroup));
    row("a clerk moves himself to another group",
        asClerk([] { return SaveUser(user(2, "sara", 0), 2, QString()); }), int(SaveUserResult::OwnGroup));
    row("a clerk moves another clerk into the administrators",
        asClerk([] { return SaveUser(user(3, "neda", 1), 3, QString()); }), adminsOnly);
    row("a clerk moves the administrator out of his group",
        asClerk([] { return SaveUser(user(1, "admin", 2), 1, QString()); }), adminsOnly);
    row("a clerk adds an administrator", asClerk([] { return SaveUser(user(4, "root", 1), 0, "pw"); }),
        adminsOnly);
    row("a clerk sets the administrator's password",
        asClerk([] { return SaveUser(user(1, "admin", 1), 1, "mine"); }), adminsOnly);
    // No administrator is involved here: a clerk may set his own password but not that of a
    // colleague.
    row("a clerk sets another clerk's password", asClerk([] { return SaveUser(user(3, "neda", 2), 3, "mine"); }),
        adminsOnly);
    // A second administrator, so that the last-administrator rule is not what refuses.
    const Operation secondAdministrator = [] {
      // User 4 joins group 1 beside user 1, so removing or changing either one still leaves an
      // administrator.
      TLib::ExecSql("INSERT INTO Users (UserId, UserName, Password, GroupUserId, Name, Family) "
                    "VALUES (4, 'root', ?, 1, 'رضا', 'محمدي')",
                    {digest()});
      return 0;
    };
    row("a clerk deletes an administrator who is not the last", asClerk([] { return DeleteUser(4, 2); }), int(DeleteUserResult::AdministratorsOnly), secondAdministrator);
    row("a clerk renames an administrator",
        asClerk([] { return SaveUser(user(4, "boss", 1), 4, QString()); }), adminsOnly, secondAdministrator);
    // Only the first name differs from the stored row, so this shows that a change of name alone
    // is enough to be refused.
    row("a clerk changes an administrator's name",
        asClerk([] { return SaveUser({4, "root", 1, QStringLiteral("علي"), QStringLiteral("محمدي")}, 4, QString()); }),
        adminsOnly, secondAdministrator);
    // Everything but the code is as stored: 4 becomes 9, which nobody uses, so no duplicate rule
    // can be the one that refuses.
    row("a clerk moves an administrator onto a free code",
        asClerk([] { return SaveUser({9, "root", 1, QStringLiteral("رضا"), QStringLiteral("محمدي")}, 4, QString()); }),
        adminsOnly, secondAdministrator);
    row("a clerk gives an administrator a picture", asClerk([] { return StoreUserPicture(4, encodedPicture("JPEG", Qt::blue)); }), int(StorePictureResult::AdministratorsOnly), secondAdministrator);
    // An empty byte array means removing the picture. It is refused by the rule on administrators
    // whatever is stored for user 1.
    row("a clerk takes an administrator's picture away", asClerk([] { return StoreUserPicture(1, QByteArray()); }), int(StorePictureResult::AdministratorsOnly));
    row("nobody signed in deletes an administrator who is not the last", [] {
          CurrentUserId = 0;
          return int(DeleteUser(4, 0));
        }, int(DeleteUserResult::AdministratorsOnly), secondAdministrator);
    row("nobody signed in adds an administrator", [] {
          CurrentUserId = 0;
          return int(SaveUser(user(4, "root", 1), 0, "pw"));
        }, adminsOnly);
    // The administrators' group itself, and the rights a clerk hands out.
    row("a clerk renames the administrators' group",
        asClerk([] { return SaveGroup({1, QStringLiteral("مديران"), QString()}, 1); }),
        int(SaveGroupResult::AdministratorsOnly));
    // The setup moves the administrators to group 2, so group 1 is empty and HasUsers cannot be
    // the answer.
    row("a clerk deletes the administrators' group once it has no users",
        asClerk([] { return DeleteGroup(1); }), int(DeleteGroupResult::AdministratorsOnly), [] {
          TLib::ExecSql("UPDATE Users SET GroupUserId = 2 WHERE GroupUserId = 1");
          return 0;
        });
    // A user made or moved into a group that holds more than the clerk's own.
    const Operation strongerStockGroup = [] {
      // On top of the clerks' rights, group 3 gets command 54, which group 2 has no row for. That
      // one command makes it a group a clerk may not put users into.
      clerkRights();
      TLib::ExecSql("INSERT INTO SecurityAction (ActionId, GroupUserId, Security) VALUES (?, 3, 1)", {kKalaGroupEdit});
      return 0;
    };
    row("a clerk adds a user to a group with a command he lacks",
        asClerk([] { return SaveUser(user(5, "omid", 3), 0, "pw"); }), adminsOnly, strongerStockGroup);
    row("a clerk moves another clerk into a group with a command he lacks",
        asClerk([] { return SaveUser(user(3, "neda", 3), 3, QString()); }), adminsOnly, strongerStockGroup);
    // Deleting the refusals of group 3 leaves the goods groups window without a row, and so
    // allowed, while it stays refused to the clerks. The group now holds more than they do without
    // any command being added.
    row("a clerk adds a user to a group with a window refused to him",
        asClerk([] { return SaveUser(user(5, "omid", 3), 0, "pw"); }), adminsOnly, [] {
          clerkRights();
          TLib::ExecSql("DELETE FROM SecurityForm WHERE GroupUserId = 3");
          return 0;
        });
    const int rightsAdminsOnly = int(P::AdministratorsOnly);
    row("a clerk refuses a window to the administrators",
        asClerk([] { return PermissionsStore::ToggleForm(kKalaListForm, 1); }), rightsAdminsOnly);
    row("a clerk takes a command from the administrators",
        asClerk([] { return PermissionsStore::ToggleAction(actionId(kMainForm, "aKalaList"), 1); }),
        rightsAdminsOnly);
    // The clerks do hold this command, so it is not a lack of the right that refuses: a clerk may
    // not change his own group's rights, even to give something up.
    row("a clerk takes a command from his own group",
        asClerk([] { return PermissionsStore::ToggleAction(kKalaGroupNew, 2); }), rightsAdminsOnly, clerkRights);
    row("a clerk refuses a window to his own group",
        asClerk([] { return PermissionsStore::ToggleForm(kKalaListForm, 2); }), rightsAdminsOnly, clerkRights);
    // Group 3 has no row for this command, so toggling would grant it.
    row("a clerk gives another group a command he lacks",
        asClerk([] { return PermissionsStore::ToggleAction(kKalaGroupEdit, 3); }), rightsAdminsOnly, clerkRights);
    // The window is stored as refused for group 3, so toggling would allow it.
    row("a clerk gives another group a window refused to him",
        asClerk([] { return PermissionsStore::ToggleForm(kKalaGroupForm, 3); }), rightsAdminsOnly, clerkRights);
    row("nobody signed in changes the rights that apply to nobody", [] {
          CurrentUserId = 0;
          return int(PermissionsStore::ToggleAction(kKalaGroupNew, 0));
        }, rightsAdminsOnly);
    // A clerk may take rights away from another group, so the rule on administrators does not
    // apply here and the lock-out rule has to catch it.
    row("a clerk takes the last way into administration from another group",
        asClerk([] { return PermissionsStore::ToggleForm(kPermissionForm, 3); }), int(P::LocksOut), [] {
          // Only the stock keeper (group 3) administers; the administrators lost the permission editor.
          TLib::ExecSql("INSERT INTO GroupUser (GroupUserId, GroupName) VALUES (3, 'انبار')");
          TLib::ExecSql("INSERT INTO Users (UserId, UserName, Password, GroupUserId, Name, Family) "
                        "VALUES (5, 'omid', ?, 3, 'اميد', 'رضايي')",
                        {digest()});
          // The rights are copied before the administrators lose the permission editor below. The
          // other way round, group 3 would inherit the refusal and nobody could administer even
          // before the operation.
          TLib::ExecSql("INSERT INTO SecurityForm (FormId, GroupUserId, Security) "
                        "SELECT FormId, 3, Security FROM SecurityForm WHERE GroupUserId = 1");
          TLib::ExecSql("INSERT INTO SecurityAction (ActionId, GroupUserId, Security) "
                        "SELECT ActionId, 3, Security FROM SecurityAction WHERE GroupUserId = 1");
          TLib::ExecSql("UPDATE SecurityForm SET Security = 0 WHERE GroupUserId = 1 AND FormId = ?",
                        {kPermissionForm});
          return 0;
        });
    // This row and the next five each break one link of the way to administration: the main window
    // and its users command, the users menu window and its permission command, the user list and
    // the permission editor.
    row("refuse the main window's users command",
        [] { return int(PermissionsStore::ToggleAction(actionId(kMainForm, "Users"), 1)); }, int(P::LocksOut));
    row("refuse the whole main window (cascade)",
        [] { return int(PermissionsStore::ToggleForm(kMainForm, 1)); }, int(P::LocksOut));
    row("refuse the users menu window",
        [] { return int(PermissionsStore::ToggleForm(kSecurityMenuForm, 1)); }, int(P::LocksOut));
    row("refuse the user list", [] { return int(PermissionsStore::ToggleForm(kUserForm, 1)); }, int(P::LocksOut));
    row("refuse the permission editor",
        [] { return int(PermissionsStore::ToggleForm(kPermissionForm, 1)); }, int(P::LocksOut));
    row("refuse the menu's permission command",
        [] { return int(PermissionsStore::ToggleAction(actionId(kSecurityMenuForm, "aPermission"), 1)); },
        int(P::LocksOut));
    row("a grouping window node has no right",
        [] { return int(PermissionsStore::ToggleForm(kUsersGroupingForm, 1)); }, int(P::NotSecurable));
    row("a grouping command node has no right",
        [] { return int(PermissionsStore::ToggleAction(1, 1)); }, int(P::NotSecurable));
    row("delete a group that has users", [] { return int(DeleteGroup(2)); }, int(DeleteGroupResult::HasUsers));
    row("delete group 0", [] { return int(DeleteGroup(0)); }, int(DeleteGroupResult::Reserved));
    // The name "neda" is taken too, by user 3, so this also fixes the order of the checks: the
    // code is reported before the name.
    row("new user on a taken code", [] { return int(SaveUser(user(2, "neda", 2), 0, "pw")); },
        int(SaveUserResult::DuplicateCode));
    row("new user with a taken name", [] { return int(SaveUser(user(4, "sara", 2), 0, "pw")); },
        int(SaveUserResult::DuplicateName));
    row("new user with code 0", [] { return int(SaveUser(user(0, "neda", 2), 0, "pw")); },
        int(SaveUserResult::CodeNotPositive));
    row("new user with a negative code", [] { return int(SaveUser(user(-4, "neda", 2), 0, "pw")); },
        int(SaveUserResult::CodeNotPositive));
    // Code 3 and the name are both taken as well, so the missing password is reported before
    // either duplicate.
    row("new user without a password", [] { return int(SaveUser(user(3, "neda", 2), 0, QString())); },
        int(SaveUserResult::PasswordRequired));
    row("rename a user to another's name", [] { return int(SaveUser(user(2, "admin", 2), 2, QString())); },
        int(SaveUserResult::DuplicateName));
    row("move a user onto another's code", [] { return int(SaveUser(user(1, "sara", 2), 2, QString())); },
        int(SaveUserResult::DuplicateCode));
    row("move a user to code 0", [] { return int(SaveUser(user(0, "sara", 2), 2, QString())); },
        int(SaveUserResult::CodeNotPositive));
    row("new group on a taken code",
        [] { return int(SaveGroup({2, QStringLiteral("انبار"), QString()}, 0)); },
        int(SaveGroupResult::DuplicateCode));
    row("new group with code 0", [] { return int(SaveGroup({0, QStringLiteral("انبار"), QString()}, 0)); },
        int(SaveGroupResult::CodeNotPositive));
  }

  void refusedChangesWriteNothing() {
    QFETCH(Operation, setup);
    QFETCH(Operation, operation);
    QFETCH(int, expected);
    // Calling an empty std::function throws, and most rows have no setup.
    if (setup)
      setup();
    // Taken after the setup, so that its rows belong to the expected state and only what the
    // operation writes can make a difference.
    const QString before = snapshot();
    QCOMPARE(operation(), expected);
    // The result alone would not show a change that was written in part and then refused.
    QCOMPARE(snapshot(), before);
  }

  // With a second administrator the same changes go through.
  void secondAdministratorAllowsTheChanges() {
    QCOMPARE(SaveUser(user(4, "root", 1), 0, "pw"), SaveUserResult::Saved);
    // User 1 could not do this himself, because nobody may change his own group.
    CurrentUserId = 4; // the second administrator moves the first out
    QCOMPARE(SaveUser(user(1, "admin", 2), 1, QString()), SaveUserResult::Saved);
    QCOMPARE(TLib::ScalarQuery("SELECT GroupUserId FROM Users WHERE UserId = 1").toLongLong(), 2);
    // User 1 is an ordinary user by now and user 4 administers, so neither the signed-in rule nor
    // the lock-out rule applies.
    QCOMPARE(DeleteUser(1, 4), DeleteUserResult::Deleted);
    QVERIFY(!LoadUser(1));
    // Now only user 4 administers.
    QCOMPARE(DeleteUser(4, 2), DeleteUserResult::LocksOut);
  }

  // An administrator may move others into and out of his group and set their passwords.
  void administratorMovesOthersAndSetsTheirPasswords() {
    // The move and the new password go through in a single save, which is allowed because the
    // administrator is signed in.
    QCOMPARE(SaveUser(user(3, "neda", 1), 3, "n3w"), SaveUserResult::Saved);
    QCOMPARE(LoadUser(3)->GroupUserId, 1);
    QVERIFY(PasswordDigest::verify("n3w", storedPassword(3)));
    QCOMPARE(SaveUser(user(3, "neda", 2), 3, QString()), SaveUserResult::Saved);
    QCOMPARE(LoadUser(3)->GroupUserId, 2);
    // A clerk edits another clerk's name, and his own password.
    CurrentUserId = 2;
    // The group is unchanged and the password is empty, so only the name is edited, and that is
    // open to a clerk for users outside the administrators.
    QCOMPARE(SaveUser({3, "neda", 2, QStringLiteral("ندا"), QStringLiteral("نوري")}, 3, QString()),
             SaveUserResult::Saved);
    QCOMPARE(SaveUser(user(2, "sara", 2), 2, "mine"), SaveUserResult::Saved);
    QVERIFY(PasswordDigest::verify("mine", storedPassword(2)));
    // The administrator's row saved as stored changes nothing and is not refused.
    const std::optional<UserRecord> admin = LoadUser(1);
    // Still signed in as user 2, so the save passes only because the record equals the stored row
    // and no password is given.
    QCOMPARE(SaveUser(*admin, 1, QString()), SaveUserResult::Saved);
  }

  // A clerk gives another group what he has himself and takes away anything.
  void clerkGrantsWhatHeHas() {
    clerkRights();
    CurrentUserId = 2;
    using PermissionsStore::ToggleAction;
    using PermissionsStore::ToggleForm;
    using PermissionsStore::ToggleResult;
    // Group 3 has no row for command 53, which counts as refused, so the toggle grants it.
    QCOMPARE(ToggleAction(kKalaGroupNew, 3), ToggleResult::Changed);
    QCOMPARE(actionRight(kKalaGroupNew, 3), 1);

    // Refusing the goods list takes every command of it away, those he lacks too;
    // allowing it again gives back the two he has and leaves the others as stored.
    TLib::ExecSql("INSERT INTO SecurityAction (ActionId, GroupUserId, Security) VALUES (?, 3, 1)", {kKalaDelete});
    // Group 3 has no row for the goods list, so it counts as allowed and this toggle refuses it.
    QCOMPARE(ToggleForm(kKalaListForm, 3), ToggleResult::Changed);
    // Command 57 had no row for this group until now, so reading 0 instead of -1 shows that the
    // refusal writes rows for commands that had none.
    for (qint64 action : {kKalaGroupNew, kKalaNew, kKalaDelete})
      QCOMPARE(actionRight(action, 3), 0);
    // This UPDATE works because refusing the window has just written a row for command 54. It
    // leaves one command the clerk lacks allowed (54) and one refused (59), to see whether the
    // next toggle touches either.
    TLib::ExecSql("UPDATE SecurityAction SET Security = 1 WHERE ActionId = ? AND GroupUserId = 3", {kKalaGroupEdit});
    QCOMPARE(ToggleForm(kKalaListForm, 3), ToggleResult::Changed);
    QCOMPARE(TLib::ScalarQuery("SELECT Security FROM SecurityForm WHERE FormId = ? AND GroupUserId = 3",
                               {kKalaListForm})
                 .toInt(),
             1);
    QCOMPARE(actionRight(kKalaGroupNew, 3), 1);
    QCOMPARE(actionRight(kKalaNew, 3), 1);
    QCOMPARE(actionRight(kKalaGroupEdit, 3), 1); // stored allowed, kept
    QCOMPARE(actionRight(kKalaDelete, 3), 0);    // stored refused, kept

    // The administrators' group saved by him as stored changes nothing and is not refused.
    QCOMPARE(SaveGroup(*LoadGroup(1), 1), SaveGroupResult::Saved);

    // A user put into a group holding no more than his own is his to make and move.
    TLib::ExecSql("DELETE FROM SecurityAction WHERE GroupUserId = 3");
    // The commands of group 3 are gone, but its refusal of the goods groups window remains. Both
    // are needed for it to hold no more than the clerks.
    QCOMPARE(SaveUser(user(5, "omid", 3), 0, "pw"), SaveUserResult::Saved);
    QCOMPARE(SaveUser(user(3, "neda", 3), 3, QString()), SaveUserResult::Saved);
  }

  // A broken database (nobody can administer already) is not made a prisoner of the rule.
  void changesAllowedWhenNobodyCouldAdministerBefore() {
    // With the user list refused, the only group of administrators can no longer reach the
    // permission editor, so the lock-out state exists before any toggle.
    TLib::ExecSql("UPDATE SecurityForm SET Security = 0 WHERE FormId = ? AND GroupUserId = 1", {kUserForm});
    QVERIFY(!PermissionsStore::SomeoneCanAdminister());
    // The lock-out rule refuses only a change that takes administration from somebody. Nobody has
    // it here, so even refusing one more needed window is accepted.
    QCOMPARE(PermissionsStore::ToggleForm(kPermissionForm, 1), PermissionsStore::ToggleResult::Changed);
    QCOMPARE(PermissionsStore::ToggleForm(kUserForm, 1), PermissionsStore::ToggleResult::Changed);
    QVERIFY(PermissionsStore::SomeoneCanAdminister() == false); // the editor is still refused
  }

  // Each change is one SQL statement run against the administrators' rights. The rows contrast the
  // two defaults: a window without a row is allowed, a command without one is refused.
  void administrationIsReadAsRightsApply_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("canAdminister");
    QTest::newRow("shipped rights") << "" << true;
    QTest::newRow("no row for the users command")
        << "DELETE FROM SecurityAction WHERE GroupUserId = 1 AND ActionId = 12" << false;
    QTest::newRow("no row for the user list window (allowed)")
        << "DELETE FROM SecurityForm WHERE GroupUserId = 1 AND FormId = 23" << true;
    QTest::newRow("no row for the menu's commands (refused)")
        << "DELETE FROM SecurityAction WHERE GroupUserId = 1 AND ActionId IN (70, 72)" << false;
    // The group list is not on the way to the permission editor, so refusing it leaves
    // administration possible.
    QTest::newRow("group list refused does not matter")
        << "UPDATE SecurityForm SET Security = 0 WHERE GroupUserId = 1 AND FormId = 25" << true;
    QTest::newRow("user list command refused")
        << "UPDATE SecurityAction SET Security = 0 WHERE GroupUserId = 1 AND ActionId = 70" << false;
  }

  void administrationIsReadAsRightsApply() {
    QFETCH(QString, change);
    QFETCH(bool, canAdminister);
    if (!change.isEmpty())
      TLib::ExecSql(change);
    QCOMPARE(PermissionsStore::GroupCanAdminister(1), canAdminister);
    // Group 2 has no rows at all. Its windows count as allowed but its commands as refused, so it
    // can never administer in these rows.
    QVERIFY(!PermissionsStore::GroupCanAdminister(2));
  }

  void deletedGroupTakesItsRightsAlong() {
    QCOMPARE(SaveGroup({3, QStringLiteral("انبار"), QStringLiteral("انبارداري")}, 0), SaveGroupResult::Saved);
    // Window 16 has no row for the new group, so this toggle refuses it and writes refusals for
    // its commands too.
    QCOMPARE(PermissionsStore::ToggleForm(16, 3), PermissionsStore::ToggleResult::Changed);
    QCOMPARE(PermissionsStore::ToggleAction(actionId(kMainForm, "aKalaList"), 3),
             PermissionsStore::ToggleResult::Changed);
    // The two toggles alone account for one window row and one command row. More than 2 shows that
    // the window's commands were written as well, so the deletion below has all three kinds to
    // remove.
    QVERIFY(rightsRows(3) > 2);

    QCOMPARE(DeleteGroup(3), DeleteGroupResult::Deleted);
    QVERIFY(!LoadGroup(3));
    QCOMPARE(rightsRows(3), 0);

    // A new group on the freed number starts with nothing.
    QCOMPARE(SaveGroup({3, QStringLiteral("حسابداري"), QString()}, 0), SaveGroupResult::Saved);
    // Rights are keyed by the group's number, so rows left behind by the old group 3 would now
    // apply to the new one.
    QCOMPARE(rightsRows(3), 0);
    QVERIFY(!PermissionsStore::GroupCanAdminister(3));
  }

  void groupEdit() {
    QCOMPARE(SaveGroup({2, QStringLiteral("فروشندگان"), QStringLiteral("فروش")}, 2), SaveGroupResult::Saved);
    QCOMPARE(LoadGroup(2)->GroupName, QStringLiteral("فروشندگان"));
    // Its users refer to it, so it keeps its number.
    QVERIFY_THROWS_EXCEPTION(ZvError, SaveGroup({5, QStringLiteral("فروش"), QString()}, 2));
    // The failed renumbering must neither lose the old row nor leave a second one under the new
    // number.
    QVERIFY(LoadGroup(2));
    QVERIFY(!LoadGroup(5));
    // The highest number in use is 2, so the next one offered is 3.
    QCOMPARE(NextGroupId(), 3);
  }

  void passwordsAreDigestsAndKeptWhenLeftEmpty() {
    QCOMPARE(SaveUser(user(5, "mina", 2), 0, "s3cret"), SaveUserResult::Saved);
    const QString digest = storedPassword(5);
    QVERIFY(PasswordDigest::isDigest(digest));
    QVERIFY(PasswordDigest::verify("s3cret", digest));

    // Edit without a password: the digest stays as it was, the rest changes.
    QCOMPARE(SaveUser({5, "mina", 2, QStringLiteral("مينا"), QStringLiteral("كريمي")}, 5, QString()),
             SaveUserResult::Saved);
    // Compared as text rather than verified, so making a fresh digest of the same password would
    // fail too.
    QCOMPARE(storedPassword(5), digest);
    QCOMPARE(LoadUser(5)->Family, QStringLiteral("كريمي"));

    // A new password replaces it; the user's own name is no duplicate.
    QCOMPARE(SaveUser(user(5, "mina", 2), 5, "other"), SaveUserResult::Saved);
    QVERIFY(PasswordDigest::verify("other", storedPassword(5)));
    QVERIFY(!PasswordDigest::verify("s3cret", storedPassword(5)));
  }

  void codeChangeMovesTheUser() {
    QCOMPARE(SaveUser(user(7, "sara", 2), 2, QString()), SaveUserResult::Saved);
    QVERIFY(!LoadUser(2));
    QCOMPARE(LoadUser(7)->UserName, QStringLiteral("sara"));
    // The next code follows the highest one, 7, and does not fill the gap left at 2.
    QCOMPARE(NextUserId(), 8);
    // The second argument is the user to leave out of the search. With 0 nobody is left out and 7
    // is taken; with 7 the only holder is ignored, which is what lets a user be saved under his
    // own code.
    QVERIFY(UserIdTaken(7, 0));
    QVERIFY(!UserIdTaken(7, 7));
    QVERIFY(UserNameTaken("sara", 1));
    QVERIFY(!UserNameTaken("sara", 7));
  }

  void userList() {
    // Codes 0 and -1 are inserted directly, because SaveUser refuses codes that are not positive.
    TLib::ExecSql("INSERT INTO Users (UserId, UserName, Password, GroupUserId, Name, Family) "
                  "VALUES (0, 'nouser', '', 2, 'x', 'y'), (-1, 'sys', '', 2, 'x', 'y')");
    // Runs the statement with its own parameters and keeps the first column, the user's code, in
    // the order the statement returns it.
    auto ids = [](qint64 group) {
      const Statement s = UsersStatement(group);
      QSqlQuery query = TLib::PrepareAndRun(s.sql, s.params);
      QList<qint64> out;
      while (query.next())
        out << query.value(0).toLongLong();
      return out;
    };
    // Group 0 stands for all groups, and that list leaves out the codes below 1. A list for one
    // group, as in the next check, includes them.
    QCOMPARE(ids(0), (QList<qint64>{1, 2, 3}));
    QCOMPARE(ids(2), (QList<qint64>{-1, 0, 2, 3}));
    const Statement s = UsersStatement(0);
    QVERIFY(!s.sql.contains("Password"));
    QCOMPARE(UserGroups().size(), 2); // group 0 is not offered
  }

  void refreshSignedInUser() {
    // The administrator has to make this change while still signed in, since a user cannot move
    // himself to another group.
    QCOMPARE(SaveUser({2, "sara", 1, QStringLiteral("سارا"), QStringLiteral("نوري")}, 2, QString()),
             SaveUserResult::Saved);
    CurrentUserId = 2;
    // Reads the names and group of CurrentUserId from the tables into the globals, so the user has
    // to be set first.
    RefreshCurrentUser();
    QCOMPARE(CurrentUserFullName, QStringLiteral("سارا نوري"));
    QCOMPARE(CurrentGroupId, QStringLiteral("1"));
    QCOMPARE(CurrentGroupName, LoadGroup(1)->GroupName);
  }

  void pictureFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected");
    QTest::newRow("jpeg") << encodedPicture("JPEG", Qt::red, QSize(150, 200)) << int(PictureCheck::Ok);
    // pictureFiles() writes each content to a file named picture.jpg, so this row shows that the
    // content decides and not the extension.
    QTest::newRow("png named .jpg") << encodedPicture("PNG", Qt::red) << int(PictureCheck::NotAPicture);
    QTest::newRow("text") << QByteArray("not a picture at all") << int(PictureCheck::NotAPicture);
    QTest::newRow("empty") << QByteArray() << int(PictureCheck::NotAPicture);
    // The first 40 bytes keep the start of a real JPEG, so recognising the beginning of the file
    // is not enough to accept it.
    QTest::newRow("truncated jpeg") << encodedPicture("JPEG", Qt::red, QSize(150, 200)).left(40)
                                    << int(PictureCheck::NotAPicture);
    // The padding alone is as long as the limit, so the JPEG in front of it takes the file over by
    // its own length.
    QTest::newRow("over the size limit")
        << encodedPicture("JPEG", Qt::red) + QByteArray(kMaxPictureBytes, 'x') << int(PictureCheck::TooLarge);
    // One pixel too wide but only 2 high, so the file stays small and it is the side length that
    // refuses it.
    QTest::newRow("too many pixels") << encodedPicture("JPEG", Qt::red, QSize(kMaxPictureSide + 1, 2))
                                     << int(PictureCheck::TooLarge);
  }

  void pictureFiles() {
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.jpg");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes the buffered bytes to disk before ReadPictureFile opens the same path.
    file.close();
    QByteArray bytes;
    QCOMPARE(int(ReadPictureFile(path, &bytes)), expected);
    // An accepted file must come back byte for byte, without being encoded again; a refused one
    // must hand nothing to the caller.
    if (expected == int(PictureCheck::Ok))
      QCOMPARE(bytes, content);
    else
      QVERIFY(bytes.isEmpty());
    QCOMPARE(int(ReadPictureFile(dir.filePath("missing.jpg"), &bytes)), int(PictureCheck::Unreadable));
  }

  void picturesStoredOnExistingUsersOnly() {
    const QByteArray jpeg = encodedPicture("JPEG", Qt::blue);
    QCOMPARE(StoreUserPicture(2, jpeg), StorePictureResult::Stored);
    QCOMPARE(TLib::LoadPicBytes("Users", "Pic", "UserId", 2), jpeg);
    QCOMPARE(StoreUserPicture(2, QByteArray()), StorePictureResult::Stored);
    // After an empty picture is stored there is nothing to load, so storing empty bytes works as
    // removal.
    QVERIFY(!TLib::LoadPic("Users", "Pic", "UserId", 2));
    const int users = TLib::ScalarQuery("SELECT COUNT(*) FROM Users").toInt();
    // No user has code 99. The unchanged count afterwards shows that storing a picture does not
    // create a user row.
    QCOMPARE(StoreUserPicture(99, jpeg), StorePictureResult::Failed);
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM Users").toInt(), users);
  }

private:
  // Held by pointer so that init() and cleanup() can build and destroy the database around each
  // test.
  std::unique_ptr<TestDb> m_db;
};

// Runs the tests without a GUI application. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstUsers)
#include "tst_users.moc"

// Sign-in lookup, the legacy clear-password upgrade, sign-out's Login update and
// the password change, on a fresh copy of the shipped database.
#include "common/passworddigest.h"
#include "common/records.h"
#include "common/zverror.h"
#include "core/testdb.h"
#include "security/core/securityvalues.h"
#include "security/core/signin.h"

#include <QtTest>
#include <memory>

namespace {
// Reads the column itself, so tests can tell a clear value from a digest and see whether it was
// rewritten.
QString storedPassword(qint64 userId) {
  return TLib::ScalarQuery(QStringLiteral("SELECT Password FROM Users WHERE UserId = ?"), {userId})
      .toString();
}

// Stores the password exactly as given: the caller decides between a digest and a clear legacy
// value. The group must exist while foreign keys are on; the default, 1, is the administrators'
// group. The fixed name and family are what the full-name check in signIn() expects.
void addUser(qint64 id, const QString &name, const QString &password, qint64 group = 1) {
  TLib::ExecSql(QStringLiteral("INSERT INTO Users (UserId, UserName, Password, GroupUserId, Name, Family) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {id, name, password, group, QStringLiteral("علي"), QStringLiteral("رضايي")});
}
} // namespace

// Sign-in works on two kinds of state: rows in the database and the global Current… values. Each
// test starts with a new database and nobody signed in, then either signs in through SignIn or
// sets CurrentUserId directly where only the password change matters.
class TstSignIn : public QObject {
  Q_OBJECT

private slots:
  // Runs before each test and each data row. The globals outlive the database, so without the
  // clearing a user from the previous row could make a refused sign-in look accepted.
  void init() {
    m_db = std::make_unique<TestDb>();
    SignIn::ClearCurrentUser();
  }
  void cleanup() { m_db.reset(); }

  void signIn_data() {
    QTest::addColumn<QString>("storedName");
    // Digests cannot be written into the table, since each one has its own salt; the prefix tells
    // the test to make one when it runs.
    QTest::addColumn<QString>("stored"); // "digest:" + password, or a clear legacy value
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<bool>("signedIn");

    QTest::newRow("digest, right password") << "ali"
                                            << "digest:s3cret"
                                            << "ali"
                                            << "s3cret" << true;
    QTest::newRow("digest, wrong password") << "ali"
                                            << "digest:s3cret"
                                            << "ali"
                                            << "S3cret" << false;
    QTest::newRow("unknown user") << "ali"
                                  << "digest:s3cret"
                                  << "alí"
                                  << "s3cret" << false;
    // The trailing blank makes it another name: nothing is trimmed before the lookup.
    QTest::newRow("user name is exact") << "ali"
                                        << "digest:s3cret"
                                        << "ali "
                                        << "s3cret" << false;
    // Pasted into SQL text this name would match every user; passed as a value it matches none.
    QTest::newRow("quotes in the name change nothing") << "ali"
                                                       << "digest:s3cret"
                                                       << "ali' OR '1'='1"
                                                       << "s3cret" << false;
    QTest::newRow("quotes in the password change nothing") << "ali"
                                                           << "digest:s3cret"
                                                           << "ali"
                                                           << "x' OR '1'='1" << false;
    // The counterpart of the two rows above: quotes and dashes are ordinary characters and must
    // not be stripped or refused.
    QTest::newRow("a name holding quotes signs in") << "o'brien\"--"
                                                    << "digest:pw"
                                                    << "o'brien\"--"
                                                    << "pw" << true;
    QTest::newRow("legacy clear password") << "old"
                                           << "pass"
                                           << "old"
                                           << "pass" << true;
    QTest::newRow("legacy clear password, case counts") << "old"
                                                        << "pass"
                                                        << "old"
                                                        << "Pass" << false;
    // The stored password has the Arabic yeh and kaf, the typed one the Persian letters that look
    // much the same. They are different characters and are not folded for passwords.
    QTest::newRow("Arabic letters are compared as they are")
        << "fa" << QString("digest:") + QChar(0x064A) + QChar(0x0643) << "fa"
        << QString(QChar(0x06CC)) + QChar(0x06A9) << false;
  }

  void signIn() {
    QFETCH(QString, storedName);
    QFETCH(QString, stored);
    QFETCH(QString, typedName);
    QFETCH(QString, typedPassword);
    QFETCH(bool, signedIn);

    // mid(7) drops the seven characters of "digest:" and leaves the password to be digested.
    const QString value =
        stored.startsWith(QLatin1String("digest:")) ? PasswordDigest::make(stored.mid(7)) : stored;
    addUser(5, storedName, value);
    QCOMPARE(SignIn::SignIn(typedName, typedPassword), signedIn);
    if (signedIn) {
      QCOMPARE(CurrentUserId, qint64(5));
      QCOMPARE(CurrentUserName, storedName);
      // Made of Name and Family with a blank between them, as addUser stored them.
      QCOMPARE(CurrentUserFullName, QStringLiteral("علي رضايي"));
      QCOMPARE(CurrentGroupId, QStringLiteral("1"));
      // The name is read from the row of group 1 in the shipped database; addUser stores only the
      // group's number.
      QCOMPARE(CurrentGroupName, QStringLiteral("مدير سيستم"));
    } else {
      // Zero stands for nobody signed in.
      QCOMPARE(CurrentUserId, qint64(0));
      QVERIFY(CurrentUserName.isEmpty());
      // A refused sign-in never rewrites the stored password.
      QCOMPARE(storedPassword(5), value);
    }
  }

  // The clear value is replaced by a digest at the first sign-in, which then still signs in.
  void legacyPasswordIsUpgraded() {
    // The quote, the blank and the Arabic letters have to survive the change from clear text to
    // digest unaltered.
    addUser(7, QStringLiteral("old"), QStringLiteral("p'ss يك"));
    QVERIFY(SignIn::SignIn(QStringLiteral("old"), QStringLiteral("p'ss يك")));
    const QString upgraded = storedPassword(7);
    QVERIFY(PasswordDigest::isDigest(upgraded));
    QVERIFY(PasswordDigest::verify(QStringLiteral("p'ss يك"), upgraded));

    SignIn::ClearCurrentUser();
    // Were a stored digest still compared as clear text, typing it would sign in. Once upgraded,
    // the value may only be verified as a digest.
    QVERIFY(!SignIn::SignIn(QStringLiteral("old"), upgraded)); // the digest text itself is no password
    QVERIFY(SignIn::SignIn(QStringLiteral("old"), QStringLiteral("p'ss يك")));
    // A second digest would have a new salt and so another text; the same text means that the row
    // was left alone.
    QCOMPARE(storedPassword(7), upgraded); // no second rewrite
  }

  void missingGroupGivesEmptyGroupName() {
    SKIP_ON_SERVER("the server keeps its references on");
    // Group 42 does not exist, so the insert below would fail with foreign keys on. They come back
    // on straight afterwards, so the sign-in runs under the usual setting.
    TLib::ExecSql(QStringLiteral("PRAGMA foreign_keys = OFF"));
    addUser(10, QStringLiteral("lost"), PasswordDigest::make(QStringLiteral("x")), 42);
    TLib::ExecSql(QStringLiteral("PRAGMA foreign_keys = ON"));
    QVERIFY(SignIn::SignIn(QStringLiteral("lost"), QStringLiteral("x")));
    // The number comes from the user's own row and is kept; only the name, which needs the missing
    // group row, is empty. A missing row is thus no error, unlike the unreadable table in the next
    // test.
    QCOMPARE(CurrentGroupId, QStringLiteral("42"));
    QVERIFY(CurrentGroupName.isEmpty());
  }

  // The group cannot be read: the sign-in throws and leaves nobody signed in,
  // and the clear password is not rewritten either.
  void failingGroupReadSignsNobodyIn() {
    SKIP_ON_SERVER("the server keeps its references on");
    addUser(12, QStringLiteral("half"), QStringLiteral("clear"));
    // With foreign keys on, SQLite would refuse to drop a table whose rows are still referred to
    // by Users.
    TLib::ExecSql(QStringLiteral("PRAGMA foreign_keys = OFF"));
    TLib::ExecSql(QStringLiteral("DROP TABLE GroupUser"));
    TLib::ExecSql(QStringLiteral("PRAGMA foreign_keys = ON"));
    bool thrown = false;
    try {
      SignIn::SignIn(QStringLiteral("half"), QStringLiteral("clear"));
    } catch (const ZvError &) {
      thrown = true;
    }
    QVERIFY(thrown);
    QCOMPARE(CurrentUserId, qint64(0));
    // Every global is checked, because a sign-in that fills some of them before the group is read
    // would leave half a user behind.
    QVERIFY(CurrentUserName.isEmpty() && CurrentUserFirstName.isEmpty() && CurrentUserFamily.isEmpty());
    QVERIFY(CurrentUserFullName.isEmpty() && CurrentGroupId.isEmpty() && CurrentGroupName.isEmpty());
    // The password was right, so an upgrade was due. It must come after the group read or be
    // undone with it.
    QCOMPARE(storedPassword(12), QStringLiteral("clear"));
  }

  void shippedAdministratorSignsIn() {
    QVERIFY(SignIn::SignIn(QStringLiteral("admin"), QStringLiteral("admin")));
    QCOMPARE(CurrentUserId, qint64(1));
    QVERIFY(PasswordDigest::isDigest(storedPassword(1)));
  }

  void signOutInvalidatesOnlyTheUsersLogins() {
    QVERIFY(SignIn::SignIn(QStringLiteral("admin"), QStringLiteral("admin")));
    // Logins 1 and 2 belong to the signed-in user 1, and login 3 to user 2.
    TLib::ExecSql(
        QStringLiteral("INSERT INTO Login (LoginID, UserID, Valid) VALUES (1, 1, 1), (2, 1, 1), (3, 2, 1)"));
    // Takes no argument: the user whose logins are to be invalidated is the current one, so the id
    // is needed before it is cleared.
    SignIn::SignOut();
    QCOMPARE(CurrentUserId, qint64(0));
    QVERIFY(CurrentUserName.isEmpty() && CurrentUserFullName.isEmpty());
    QVERIFY(CurrentGroupId.isEmpty() && CurrentGroupName.isEmpty());
    // Puts all rows into one string of LoginID:Valid pairs, so one comparison shows both the two
    // invalidated logins and the untouched third.
    QCOMPARE(TLib::ScalarQuery(QStringLiteral("SELECT group_concat(l) FROM (SELECT LoginID || ':' || Valid AS l "
                                              "FROM Login ORDER BY LoginID) AS logins"))
                 .toString(),
             QStringLiteral("1:0,2:0,3:1"));
  }

  // The rows also fix the order of the checks: the old password is judged first, and only then the
  // new one against its repeat.
  void changePassword_data() {
    QTest::addColumn<QString>("stored"); // "digest:" + password, or clear legacy
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<int>("result");

    const int saved = int(SignIn::PasswordChange::Saved);
    const int wrongOld = int(SignIn::PasswordChange::WrongOldPassword);
    const int mismatch = int(SignIn::PasswordChange::Mismatch);
    QTest::newRow("saved") << "digest:old"
                           << "old"
                           << "new"
                           << "new" << saved;
    QTest::newRow("wrong old, new and repeat equal") << "digest:old"
                                                     << "OLD"
                                                     << "new"
                                                     << "new" << wrongOld;
    QTest::newRow("wrong old and mismatch: old decides") << "digest:old"
                                                         << "x"
                                                         << "a"
                                                         << "b" << wrongOld;
    // New and repeat differ in case only, which is enough for a mismatch.
    QTest::newRow("mismatch") << "digest:old"
                              << "old"
                              << "new"
                              << "New" << mismatch;
    // The two empty texts match each other, so only a check for emptiness can refuse them.
    QTest::newRow("empty new password is refused") << "digest:old"
                                                   << "old"
                                                   << ""
                                                   << "" << int(SignIn::PasswordChange::EmptyPassword);
    // A clear old password is accepted as it stands, and the new one is stored as a digest.
    QTest::newRow("legacy clear old password") << "old"
                                               << "old"
                                               << "new"
                                               << "new" << saved;
  }

  void changePassword() {
    QFETCH(QString, stored);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, repeat);
    QFETCH(int, result);

    const QString value =
        stored.startsWith(QLatin1String("digest:")) ? PasswordDigest::make(stored.mid(7)) : stored;
    addUser(11, QStringLiteral("pw"), value);
    // Without this the change would concern another user's password and need an administrator.
    CurrentUserId = 11; // his own password
    QCOMPARE(int(SignIn::ChangePassword(11, oldPassword, newPassword, repeat)), result);
    const QString after = storedPassword(11);
    if (result == int(SignIn::PasswordChange::Saved)) {
      QVERIFY(PasswordDigest::isDigest(after));
      QVERIFY(PasswordDigest::verify(newPassword, after));
    } else {
      // A refusal leaves the stored text exactly as it was; a clear or digested old value is not
      // rewritten on the way.
      QCOMPARE(after, value);
    }
  }

  void changePasswordOfMissingUserIsRefused() {
    // The administrator asks, so the right to change is not what fails. A user who does not exist
    // is answered like a wrong old password.
    CurrentUserId = 1;
    QCOMPARE(SignIn::ChangePassword(999, QString(), QStringLiteral("a"), QStringLiteral("a")),
             SignIn::PasswordChange::WrongOldPassword);
  }

  // Another user's password only by a member of the administrators' group, as
  // stored (the signed-in values could be stale), whatever window asks.
  void anotherUsersPasswordOnlyByAnAdministrator() {
    // The group goes in before its members, as their rows refer to it.
    TLib::ExecSql(QStringLiteral("INSERT INTO GroupUser (GroupUserId, GroupName) VALUES (2, 'فروش')"));
    addUser(11, QStringLiteral("clerk"), PasswordDigest::make(QStringLiteral("c")), 2);
    addUser(12, QStringLiteral("other"), PasswordDigest::make(QStringLiteral("o")), 2);
    const QString admin = storedPassword(1), other = storedPassword(12);
    CurrentUserId = 11;
    // Deliberately false: the stored row of user 11 says group 2. A check that believed this
    // global would let both changes below through.
    CurrentGroupId = QStringLiteral("1");
    // The old password is right and the new ones agree, so the missing right is the only reason
    // left to refuse.
    QCOMPARE(SignIn::ChangePassword(1, QStringLiteral("admin"), QStringLiteral("x"), QStringLiteral("x")),
             SignIn::PasswordChange::NotAllowed);
    QCOMPARE(SignIn::ChangePassword(12, QStringLiteral("o"), QStringLiteral("x"), QStringLiteral("x")),
             SignIn::PasswordChange::NotAllowed);
    QCOMPARE(storedPassword(1), admin);
    QCOMPARE(storedPassword(12), other);
    // His own, in a group without a single right row.
    QCOMPARE(SignIn::ChangePassword(11, QStringLiteral("c"), QStringLiteral("n"), QStringLiteral("n")),
             SignIn::PasswordChange::Saved);
    // The administrator may change it, but still gives the old password of the user concerned.
    CurrentUserId = 1;
    QCOMPARE(SignIn::ChangePassword(12, QStringLiteral("o"), QStringLiteral("x"), QStringLiteral("x")),
             SignIn::PasswordChange::Saved);
    QVERIFY(PasswordDigest::verify(QStringLiteral("x"), storedPassword(12)));
  }

  // The shipped administrator signs in with the initial password only to
  // choose a new one, which must differ; then he signs in as anyone else.
  void shippedAdministratorRenewsHisPassword() {
    QVERIFY(SignIn::SignIn(QStringLiteral("admin"), QStringLiteral("admin")));
    QVERIFY(PasswordChangeRequired);
    // The new password equals the old one, so the duty to renew would be met in name only; it is
    // refused and the flag stays set.
    QCOMPARE(SignIn::ChangePassword(1, QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("admin")),
             SignIn::PasswordChange::SameAsOld);
    QVERIFY(PasswordChangeRequired);
    QCOMPARE(SignIn::ChangePassword(1, QStringLiteral("admin"), QStringLiteral("n3w"), QStringLiteral("n3w")),
             SignIn::PasswordChange::Saved);
    // The flag falls with the saved change itself, with no new sign-in between; the next sign-in
    // must not raise it again.
    QVERIFY(!PasswordChangeRequired);
    QVERIFY(SignIn::SignIn(QStringLiteral("admin"), QStringLiteral("n3w")));
    QVERIFY(!PasswordChangeRequired);
    // No renewal may be left on record, or the administrator would be asked again.
    QCOMPARE(TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM PasswordRenewal")).toInt(), 0);
  }

  // A user whose stored password is empty signs in with an empty one only, to choose one.
  void emptyStoredPasswordSignsInOnlyToChooseOne() {
    addUser(13, QStringLiteral("blank"), QString());
    // An empty stored password does not mean that any password will do.
    QVERIFY(!SignIn::SignIn(QStringLiteral("blank"), QStringLiteral("anything")));
    QVERIFY(SignIn::SignIn(QStringLiteral("blank"), QString()));
    QVERIFY(PasswordChangeRequired);
    // The sign-in succeeded on a clear value, which would normally be upgraded. An empty one is
    // left empty.
    QVERIFY(storedPassword(13).isEmpty()); // no digest of the empty password
    // The old password is right and the new one equals it, yet the answer is EmptyPassword and not
    // SameAsOld: emptiness is judged first.
    QCOMPARE(SignIn::ChangePassword(13, QString(), QString(), QString()), SignIn::PasswordChange::EmptyPassword);
    QCOMPARE(SignIn::ChangePassword(13, QString(), QStringLiteral("p"), QStringLiteral("p")),
             SignIn::PasswordChange::Saved);
    QVERIFY(!PasswordChangeRequired);
    SignIn::ClearCurrentUser();
    // The current user is cleared above, so this really tests that the empty password stopped
    // working once another was saved.
    QVERIFY(!SignIn::SignIn(QStringLiteral("blank"), QString()));
  }

  // The first start of each installation makes its own digest (its own salt)
  // of a clear password; a second start changes nothing.
  void clearPasswordsGetTheirDigestAtStart() {
    SKIP_ON_SERVER("a server database gets its administrator's digest when it is made");
    QCOMPARE(storedPassword(1), QStringLiteral("admin")); // as shipped
    SignIn::DigestClearPasswords();
    const QString first = storedPassword(1);
    QVERIFY(PasswordDigest::isDigest(first));
    QVERIFY(PasswordDigest::verify(QStringLiteral("admin"), first));
    // The second run meets a digest and must leave it; digesting it again would lock the user out.
    SignIn::DigestClearPasswords();
    QCOMPARE(storedPassword(1), first);

    // Stands for another installation. From here on queries go to this database, although m_db is
    // still open; first keeps the text from the other one.
    TestDb second;
    SignIn::DigestClearPasswords();
    QVERIFY(PasswordDigest::verify(QStringLiteral("admin"), storedPassword(1)));
    // Both digests fit the same password, so only the salt can make the texts differ.
    QVERIFY(storedPassword(1) != first);
    // The administrator still has to choose his own password.
    QVERIFY(SignIn::SignIn(QStringLiteral("admin"), QStringLiteral("admin")));
    // Turning the clear password into a digest at start must not count as choosing a new one.
    QVERIFY(PasswordChangeRequired);
  }

private:
  // Held by pointer so that init and cleanup can make and destroy the database around each test; a
  // plain member would last for the whole run.
  std::unique_ptr<TestDb> m_db;
};

QTEST_GUILESS_MAIN(TstSignIn)
#include "tst_signincore.moc"

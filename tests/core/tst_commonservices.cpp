// Password digests, the error log and pictures kept in the database.
#include "common/appvalues.h"
#include "common/clock.h"
#include "common/errorlog.h"
#include "common/passworddigest.h"
#include "common/pictures.h"
#include "common/records.h"
#include "core/pictures_encode.h"
#include "core/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestCommonServices : public QObject {
  Q_OBJECT

private slots:
  void digestRoundTrip() {
    const QString password = QStringLiteral("رمز'\" ok");
    const QString digest = PasswordDigest::make(password);
    QVERIFY(digest.startsWith("$argon2id$"));
    QVERIFY(digest != PasswordDigest::make(password)); // a salt of its own each time
    bool upgrade = true;
    QVERIFY(PasswordDigest::verify(password, digest, &upgrade));
    QVERIFY(!upgrade);
    QVERIFY(!PasswordDigest::verify(QStringLiteral("رمز'\" oK"), digest));
    QVERIFY(!PasswordDigest::verify(QString(), digest));
  }

  void legacyClearPasswords() {
    bool upgrade = false;
    QVERIFY(PasswordDigest::verify("admin", "admin", &upgrade));
    QVERIFY(upgrade);
    QVERIFY(!PasswordDigest::verify("Admin", "admin", &upgrade));
    QVERIFY(!upgrade);
  }

  void shippedAdministratorSignsInWithItsDigest() {
    TestDb db;
    const QString stored = TLib::ScalarQuery("SELECT Password FROM Users WHERE UserName = 'admin'").toString();
    QVERIFY(PasswordDigest::isDigest(stored));
    QVERIFY(PasswordDigest::verify("admin", stored));
  }

  void errorLogLinesAreAppended() {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    TodayDate = QStringLiteral("1403/12/30");
    Clock::setSource([] { return QDateTime(QDate(2025, 3, 20), QTime(14, 5, 9)); });
    QStringList shown;
    TLib::SetErrorPresenter([&](const QString &text) { shown << text; });

    TLib::ErrorRecorder_2(ZvError("EDatabaseError", "no such table: x/y---z"));
    const QString composed = TLib::ErrorRecorder(ZvError("EDatabaseError", "UNIQUE constraint failed: Users.UserName"),
                                                 "UserEditForm", QStringLiteral("کاربر"), QStringLiteral("کد کاربری "));
    QFile log(dir.filePath("Error.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(log.readAll()),
             QStringLiteral("EDatabaseError---no such table: x/y---z/14:05:091403/12/30\r\n"
                            "EDatabaseError---UNIQUE constraint failed: Users.UserName/UserEditForm/کاربر/"
                            "14:05:091403/12/30\r\n"));
    QCOMPARE(shown, QStringList({QStringLiteral("خطا رخ داد :no such table: x/y---z"),
                                 QStringLiteral("UNIQUE constraint failed: Users.UserName")}));
    QCOMPARE(composed, QStringLiteral("کد کاربری  وارد شده تکراری است."));

    TLib::SetErrorPresenter({});
    Clock::setSource({});
    QDir::setCurrent(previous);
  }

  void unwritableLogStillShowsTheMessage() {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir().mkpath(dir.filePath("Error.log")); // a folder where the file should be
    QDir::setCurrent(dir.path());
    QStringList shown;
    TLib::SetErrorPresenter([&](const QString &text) { shown << text; });
    TLib::ErrorRecorder_2(ZvError("EConvertError", "bad number"));
    QCOMPARE(shown.size(), 1);
    TLib::SetErrorPresenter({});
    QDir::setCurrent(previous);
  }

  void composedTexts_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    QTest::newRow("duplicate") << "EDatabaseError" << "UNIQUE constraint failed: GroupUser.GroupUserId"
                               << QStringLiteral("گروه  وارد شده تکراری است.");
    QTest::newRow("refused delete") << "EDatabaseError" << "FOREIGN KEY constraint failed"
                                    << QStringLiteral("جهت حذف ابتدا باید گروه  را حذف کنید.");
    QTest::newRow("other database error") << "EDatabaseError" << "disk I/O error"
                                          << QStringLiteral("امكان ذخيره درست اطلاعات وجود ندارد.");
    QTest::newRow("anything else") << "EConvertError" << "bad" << QStringLiteral("ذخیره اطلاعات امکان پذیر نیست.");
  }

  void composedTexts() {
    QFETCH(QString, className);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(TLib::ComposeErrorText(ZvError(className, message), QStringLiteral("گروه ")), expected);
  }

  void companyLogoRowIsInsertedUpdatedAndCleared() {
    TestDb db;
    TLib::ExecSql("DELETE FROM Setting WHERE SettingName = 'CompanyLogo'");
    TLib::LoadCompanyLogo();
    QVERIFY(CompanyLogoImage.isNull());

    const QByteArray red = encodedPicture("PNG", Qt::red);
    QVERIFY(TLib::SavePic(red, "Setting", "BINARYVALUE", "SettingName", "CompanyLogo"));
    QVERIFY(TLib::SavePic(encodedPicture("PNG", Qt::blue), "Setting", "BINARYVALUE", "SettingName", "CompanyLogo"));
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM Setting WHERE SettingName = 'CompanyLogo'").toInt(), 1);
    TLib::LoadCompanyLogo();
    QCOMPARE(CompanyLogoImage.pixelColor(0, 0), QColor(Qt::blue));

    QVERIFY(TLib::SavePic(QByteArray(), "Setting", "BINARYVALUE", "SettingName", "CompanyLogo"));
    QVERIFY(!TLib::ScalarQuery("SELECT BINARYVALUE FROM Setting WHERE SettingName = 'CompanyLogo'").isNull());
    TLib::LoadCompanyLogo();
    QVERIFY(CompanyLogoImage.isNull());
  }

  void userPicturesAreJpegOnly() {
    TestDb db;
    QVERIFY(!TLib::LoadPic("Users", "Pic", "UserId", 1).has_value()); // no photograph yet
    QVERIFY(TLib::SavePic(encodedPicture("JPEG", Qt::green), "Users", "Pic", "UserId", 1));
    const auto photo = TLib::LoadPic("Users", "Pic", "UserId", 1);
    QVERIFY(photo.has_value());
    QCOMPARE(photo->size(), QSize(8, 6));
    QVERIFY(TLib::SavePic(encodedPicture("PNG", Qt::green), "Users", "Pic", "UserId", 1));
    QVERIFY_THROWS_EXCEPTION(ZvError, TLib::LoadPic("Users", "Pic", "UserId", 1));
    // A row that cannot be inserted (a user needs a name) is reported as not stored.
    QVERIFY(!TLib::SavePic(encodedPicture("JPEG", Qt::green), "Users", "Pic", "UserId", 77));
  }
};

QTEST_GUILESS_MAIN(TestCommonServices)
#include "tst_commonservices.moc"

// Password digests, the error log, pictures kept in the database and the build date.
#include "common/appvalues.h"
#include "common/calendar.h"
#include "common/clock.h"
#include "common/errorlog.h"
#include "common/passworddigest.h"
#include "common/pictures.h"
#include "common/records.h"
#include "core/pictures_encode.h"
#include "core/testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Each slot checks one service by itself. The two that record errors replace process-wide settings
// (the current folder, the error presenter and, in one, the clock) and put them back at the end,
// since all slots share one process.
class TestCommonServices : public QObject {
  Q_OBJECT

private slots:
  void digestRoundTrip() {
    const QString password = QStringLiteral("رمز'\" ok");
    const QString digest = PasswordDigest::make(password);
    QVERIFY(digest.startsWith("$argon2id$"));
    QVERIFY(digest != PasswordDigest::make(password)); // a salt of its own each time
    // Starts as true, so that the check below proves verify writes false for a current digest
    // rather than leaving the flag alone.
    bool upgrade = true;
    QVERIFY(PasswordDigest::verify(password, digest, &upgrade));
    QVERIFY(!upgrade);
    QVERIFY(!PasswordDigest::verify(QStringLiteral("رمز'\" oK"), digest));
    QVERIFY(!PasswordDigest::verify(QString(), digest));
  }

  // A stored value that is no digest is compared as plain text. A match asks for an upgrade; a
  // mismatch, here one capital letter, must also reset the flag that the first call set to true.
  void legacyClearPasswords() {
    bool upgrade = false;
    QVERIFY(PasswordDigest::verify("admin", "admin", &upgrade));
    QVERIFY(upgrade);
    QVERIFY(!PasswordDigest::verify("Admin", "admin", &upgrade));
    QVERIFY(!upgrade);
  }


  void errorLogLinesAreAppended() {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // Error.log is written to the current folder, so the test moves into a temporary one.
    QDir::setCurrent(dir.path());
    // A log line takes its date from TodayDate and its time from Clock, so both are fixed.
    TodayDate = QStringLiteral("1403/12/30");
    Clock::setSource([] { return QDateTime(QDate(2025, 3, 20), QTime(14, 5, 9)); });
    QStringList shown;
    // The presenter holds a reference to shown and must be removed before shown goes out of scope.
    TLib::SetErrorPresenter([&](const QString &text) { shown << text; });

    TLib::ErrorRecorder_2(ZvError("EDatabaseError", "no such table: x/y---z"));
    const QString composed = TLib::ErrorRecorder(ZvError("EDatabaseError", "UNIQUE constraint failed: Users.UserName"),
                                                 "UserEditForm", QStringLiteral("کاربر"), QStringLiteral("کد کاربری "));
    QFile log(dir.filePath("Error.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The second line is appended to the first. Time and date stand together without a blank, and
    // slashes or dashes inside a message are not escaped, though the same signs separate the
    // parts.
    QCOMPARE(QString::fromUtf8(log.readAll()),
             QStringLiteral("EDatabaseError---no such table: x/y---z/14:05:091403/12/30\r\n"
                            "EDatabaseError---UNIQUE constraint failed: Users.UserName/UserEditForm/کاربر/"
                            "14:05:091403/12/30\r\n"));
    // ErrorRecorder_2 puts a prefix before the message it shows; ErrorRecorder shows it bare and
    // returns the composed text.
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
    // The failed write must not keep the message from the user or raise an error of its own.
    QCOMPARE(shown.size(), 1);
    TLib::SetErrorPresenter({});
    QDir::setCurrent(previous);
  }

  void composedTexts_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    // The name in the expected text is the label composedTexts passes in, not the table or column
    // in the message.
    QTest::newRow("duplicate") << "EDatabaseError" << "UNIQUE constraint failed: GroupUser.GroupUserId"
                               << QStringLiteral("گروه  وارد شده تکراری است.");
    QTest::newRow("refused delete") << "EDatabaseError" << "FOREIGN KEY constraint failed"
                                    << QStringLiteral("جهت حذف ابتدا باید گروه  را حذف کنید.");
    QTest::newRow("other database error") << "EDatabaseError" << "disk I/O error"
                                          << QStringLiteral("امكان ذخيره درست اطلاعات وجود ندارد.");
    QTest::newRow("anything else") << "EConvertError" << "bad" << QStringLiteral("ذخیره اطلاعات امکان‌پذیر نیست.");
  }

  void composedTexts() {
    QFETCH(QString, className);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(TLib::ComposeErrorText(ZvError(className, message), QStringLiteral("گروه ")), expected);
  }

  void companyLogoRowIsInsertedUpdatedAndCleared() {
    TestDb db;
    // Without the row, the first SavePic below has to insert it and the second to update it, which
    // the count of 1 confirms.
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
    // Clearing keeps the row and stores something other than NULL; loading it then gives a null
    // image.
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
    // SavePic does not look at the format: the PNG is stored, and LoadPic is what refuses it, by
    // throwing.
    QVERIFY(TLib::SavePic(encodedPicture("PNG", Qt::green), "Users", "Pic", "UserId", 1));
    QVERIFY_THROWS_EXCEPTION(ZvError, TLib::LoadPic("Users", "Pic", "UserId", 1));
    // A row that cannot be inserted (a user needs a name) is reported as not stored.
    QVERIFY(!TLib::SavePic(encodedPicture("JPEG", Qt::green), "Users", "Pic", "UserId", 77));
  }

  // The build date is written by the build, not by the first configure: the
  // generator takes SOURCE_DATE_EPOCH (as a UTC date) or today's date, and
  // leaves the file alone when the date is unchanged, so a rebuild compiles nothing.
  void buildDateGenerator() {
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    if (cmake.isEmpty())
      QSKIP("cmake is not on the PATH");
    QTemporaryDir folder;
    const QString out = QDir(folder.path()).filePath(QStringLiteral("builddate.cpp"));
    // Runs the CMake script with the given epoch and returns the text of the file it leaves, or an
    // empty text on failure, which the contains() checks below do not accept. An empty epoch means
    // the variable is absent.
    auto generate = [&](const QByteArray &epoch) {
      QProcess run;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      // The builder's own environment may set the variable, which would then take the place of
      // today's date.
      env.remove(QStringLiteral("SOURCE_DATE_EPOCH"));
      if (!epoch.isEmpty())
        env.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QString::fromLatin1(epoch));
      run.setProcessEnvironment(env);
      // In script mode CMake wants -D definitions before -P, or the script does not see them.
      run.start(cmake, {QStringLiteral("-DOUT=") + out, QStringLiteral("-P"),
                        QStringLiteral(PELARIN_SOURCE_DIR "/cmake/BuildInfo.cmake")});
      QFile file(out);
      return run.waitForFinished(20000) && run.exitCode() == 0 && file.open(QIODevice::ReadOnly)
                 ? QString::fromUtf8(file.readAll())
                 : QString();
    };

    // 2024-03-19 23:30 UTC: the UTC date, whatever the builder's time zone.
    QVERIFY(generate("1710891000").contains(QLatin1String("\"2024/03/19\"")));
    const QDateTime written = QFileInfo(out).lastModified();
    // Longer than one second, so that a rewrite would show even on a file system that keeps times
    // in whole seconds.
    QTest::qSleep(1100);
    generate("1710891000");
    QCOMPARE(QFileInfo(out).lastModified(), written);

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    QVERIFY(generate(QByteArray()).contains(QLatin1Char('"') + today + QLatin1Char('"')));
    // The program carries the date its own build wrote, as Solar text.
    QFile built(QStringLiteral(PELARIN_PROGRAM_DIR "/../generated/builddate.cpp"));
    QVERIFY(built.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(built.readAll());
    // The first quote opens the date; the ten characters after it are yyyy/MM/dd, which is
    // converted to the Solar date the program reports.
    const qsizetype quote = source.indexOf(QLatin1Char('"'));
    QVERIFY(quote > 0);
    QCOMPARE(ProgramBuildDateText(), MiladyTextToShamsiText(source.mid(quote + 1, 10)));
  }
};

QTEST_GUILESS_MAIN(TestCommonServices)
#include "tst_commonservices.moc"

// The updater's window offscreen: its caption and pages, the sequence run once
// after the window is shown and on the button (never on a resize, never twice
// at once), the log of a good and of a refused update, and "start Pelarin".
// With PELARIN_SCREENSHOT_DIR set, screenshots of both logs are written there.
#include "core/novarel_fixture.h"
#include "core/testdb.h"
#include "updater/novarelform.h"

#include <QDir>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

void screenshot(QWidget *window, const QString &name) {
  const QString dir = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR");
  if (!dir.isEmpty())
    window->grab().save(QDir(dir).filePath(name));
}

QString memoText(TNovarelForm &form) {
  return form.findChild<QPlainTextEdit *>(QStringLiteral("UpdateMemo"))->toPlainText();
}

} // namespace

class TstNovarelForm : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    for (const char *face : {"Vazirmatn-Regular.ttf", "Vazirmatn-Bold.ttf"})
      QFontDatabase::addApplicationFont(sourcePath(QStringLiteral("resources/fonts/") + QLatin1String(face)));
    QApplication::setFont(QFont(QStringLiteral("Vazirmatn"), 10));
    QApplication::setLayoutDirection(Qt::RightToLeft);
  }

  void runsOnceWhenShownThenOnTheButton() {
    NovarelFixture f;
    f.publish();
    TNovarelForm form(f.options());
    QStringList informed;
    form.inform = [&informed](const QString &text) { informed << text; };
    form.askContinue = [](const QString &) { return false; };
    QVERIFY(form.windowTitle().startsWith(QStringLiteral("Novarel - Ver.1.0.0.1 - 14")));
    auto *pages = form.findChild<QTabWidget *>(QStringLiteral("PageControl"));
    QCOMPARE(pages->tabText(0), QStringLiteral("بروزرسانی اتوماتیک"));
    QCOMPARE(pages->tabText(1), QStringLiteral("درباره ما"));
    auto *start = form.findChild<QPushButton *>(QStringLiteral("StartPelarinButton"));
    QVERIFY(!start->isEnabled());

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE_WITH_TIMEOUT(form.runs(), 1, 10000);
    QTRY_VERIFY(!form.isRunning());
    QVERIFY2(memoText(form).contains(QStringLiteral("بروزرسانی با موفقیت انجام شد")), qPrintable(memoText(form)));
    QCOMPARE(informed, QStringList{QStringLiteral("بروزرسانی با موفقیت به اتمام رسید")});
    QVERIFY(start->isEnabled());
    screenshot(&form, QStringLiteral("novarel-updated.png"));

    // A resize never starts it again; the button does.
    form.resize(form.width() + 80, form.height() + 40);
    QTest::qWait(800);
    QCOMPARE(form.runs(), 1);
    form.findChild<QPushButton *>(QStringLiteral("UpdateButton"))->click();
    QCOMPARE(form.runs(), 2);
    QVERIFY(memoText(form).contains(QStringLiteral("نرم‌افزار شما کاملا بروز است")));

    // "Start Pelarin" starts the program of the folder and closes the updater.
    QString started;
    form.startProgram = [&started](const QString &program) {
      started = program;
      return true;
    };
    // The run's end left the focus on it: Enter is enough.
    QCOMPARE(form.focusWidget(), start);
    QTest::keyClick(start, Qt::Key_Return);
    QCOMPARE(started, QDir(f.root()).filePath(QStringLiteral("Pelarin")));
    QVERIFY(!form.isVisible());
  }

  void refusedUpdateIsLoggedAndNeverRunsTwiceAtOnce() {
    NovarelFixture f;
    const QByteArray archive = f.publish();
    QByteArray signature = NovarelFixture::sign(archive);
    signature[3] = signature[3] == 'a' ? 'b' : 'a';
    f.publishRaw(QStringLiteral("1.1.0.0"), archive, signature);
    // The backup fails (BackUp is a file), so the question comes mid-run.
    QFile blocker(QDir(f.root()).filePath(QStringLiteral("BackUp")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto files = f.installedFiles();

    TNovarelForm form(f.options());
    int nestedRuns = -1;
    form.askContinue = [&](const QString &) {
      form.runUpdate(); // a second start while running does nothing
      nestedRuns = form.runs();
      return true;
    };
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE_WITH_TIMEOUT(form.runs(), 1, 10000);
    QTRY_VERIFY(!form.isRunning());
    QCOMPARE(nestedRuns, 1);
    QVERIFY2(memoText(form).contains(QStringLiteral("امضای فایل بروزرسانی معتبر نیست")), qPrintable(memoText(form)));
    QCOMPARE(f.installedFiles(), files);
    screenshot(&form, QStringLiteral("novarel-refused.png"));
  }
};

QTEST_MAIN(TstNovarelForm)
#include "tst_novarel_form.moc"

// The main window's close: the backup question by the setting ShowGetBackupDialog,
// its three answers, the exit backup, a second close while the question is open,
// the Login rows of the signed-in user, and the update label's close.
#include "common/appvalues.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/settings.h"
#include "core/loopbackhttp.h"
#include "core/testdb.h"
#include "gui/modaldriver.h"
#include "gui/shell_fixture.h"
#include "security/core/securityvalues.h"
#include "common/programfolder.h"
#include "common/versioncheck.h"
#include "windowservices/dialogservices.h"
#include "maintenance/aboutsoftwareform.h"
#include "maintenance/guideform.h"
#include "shell/mainform.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "invoices/factoroutlistform.h"
#include "taxpayers/taxstatusindicator.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"
#include "windowservices/windowopeners.h"

#include <QCloseEvent>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>
#include <memory>

namespace {
// These three texts are compared whole and letter for letter. The question is spelled with the
// Persian yeh and the two results with the Arabic one, so unifying the letters here would break
// the matches.
const QString kQuestion = QStringLiteral("آیا مایلید هنگام بستن نرم‌افزار از اطلاعات پشتیبان‌گیری شود؟");
const QString kBackupDone = QStringLiteral("پشتيبان‌گيري با موفقيت انجام شد !!!");
const QString kBackupFailed = QStringLiteral("پشتيبان‌گيري انجام نشد !!!");

// Counts what a backup leaves on disk. When there is no BackUp folder the list is simply empty, so
// a test can expect 0 without creating it first.
QStringList archives(const QString &folder) {
  return QDir(QDir(folder).filePath(QStringLiteral("BackUp")))
      .entryList({QStringLiteral("*.zip")}, QDir::Files);
}
} // namespace

// Each test gets a fresh database folder from init() and opens the window itself with
// openMainForm(), after it has prepared settings and rows. cleanup() runs even when a check has
// failed, so the window and the globals never depend on a test reaching its last line.
class TstMainForm : public QObject {
  Q_OBJECT

private slots:
  // The settings stand in place once for the whole run. The start folder is remembered here
  // because init() moves the current directory into each test's own folder.
  void initTestCase() {
    QVERIFY(m_settings.install());
    m_startFolder = QDir::currentPath();
  }

  // The database comes first, since the program folder and the current directory are both taken
  // from it. The globals are set again because tests change them:
  // updateLabelClosesWithoutQuestion() leaves AskBackupOnExit false, and the next test's close
  // would then not ask.
  void init() {
    Seams::setTestMode(true);
    m_db = std::make_unique<TestDb>();
    ProgramFolder::setPath(m_db->folder());
    QDir::setCurrent(m_db->folder());
    // A fixed day keeps the run independent of the clock; taxIndicator() relies on its invoices,
    // dated 1404/12/01, lying after it.
    TodayDate = QStringLiteral("1403/01/01");
    AskBackupOnExit = true;
    CurrentUserId = 0;
  }

  // The window is destroyed before the database object it was opened on.
  void cleanup() {
    destroyMainForm();
    m_db.reset();
    ProgramFolder::setPath(QString());
    QDir::setCurrent(m_startFolder);
    // Some tests switch to real dialogs and may end early at a failed check, so the test mode is
    // put back here.
    Seams::setTestMode(true);
    Seams::clear();
  }

  void closeQuestion_data() {
    QTest::addColumn<QString>("setting"); // "-" = no row
    QTest::addColumn<int>("answer");      // a ZvAnswer; -1 = nothing queued (the box's escape answer)
    QTest::addColumn<bool>("removeDatabase");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("message");

    // The answers travel as int because the column must also hold -1, which is no ZvAnswer.
    const int yes = int(ZvAnswer::Yes), no = int(ZvAnswer::No), cancel = int(ZvAnswer::Cancel);
    QTest::newRow("0: closes without a question") << "0" << yes << false << false << true << "";
    QTest::newRow("1, No: closes without a backup") << "1" << no << false << true << true << "";
    QTest::newRow("no row asks") << "-" << no << false << true << true << "";
    QTest::newRow("empty value asks") << "" << no << false << true << true << "";
    QTest::newRow("Cancel keeps the program running") << "1" << cancel << false << true << false << "";
    QTest::newRow("box closed otherwise keeps it running")
        << "1" << -1 << false << true << false << "";
    QTest::newRow("Yes: backup, then close") << "1" << yes << false << true << true << kBackupDone;
    // The backup fails because the database file is gone; the user is told so, and the window
    // closes all the same.
    QTest::newRow("Yes, backup fails: still closes") << "1" << yes << true << true << true << kBackupFailed;
  }

  // One close for each row, checked from every side: the return value, the texts shown, the
  // window, the connection and the archives on disk.
  void closeQuestion() {
    QFETCH(QString, setting);
    QFETCH(int, answer);
    QFETCH(bool, removeDatabase);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QFETCH(QString, message);

    // A missing row and an empty value are two different states of the setting, so "-" deletes the
    // row while "" is written as it is. Both must lead to the question; only "0" skips it.
    if (setting == QLatin1String("-"))
      TLib::ExecSql(QStringLiteral("DELETE FROM Setting WHERE SettingName = 'ShowGetBackupDialog'"));
    else
      QVERIFY(TLib::WriteSetting(QStringLiteral("ShowGetBackupDialog"), setting));
    openMainForm();
    // The file goes only once the window is up, so opening still finds a database and the failure
    // falls on the backup.
    if (removeDatabase)
      QVERIFY(QFile::remove(m_db->databasePath()));
    if (answer >= 0)
      Seams::queueMessageChoice(answer);

    // QWidget::close() answers whether the close event was accepted, so Cancel shows up here as
    // false.
    QCOMPARE(MainForm->close(), closed);
    const QStringList texts = Seams::shownTexts();
    QCOMPARE(texts.contains(kQuestion), asked);
    QCOMPARE(MainForm->isVisible(), !closed);
    // closing() must be down again after a refused close as well as an accepted one; it is up only
    // while a close is being handled.
    QVERIFY(!MainForm->closing());
    QCOMPARE(TConnectionForm::isOpen(), !closed);
    // One archive is expected only with the success text. In the failing row the message is
    // kBackupFailed, so the count must be 0: no half-made zip may stay behind.
    QCOMPARE(archives(m_db->folder()).size(), message == kBackupDone ? 1 : 0);
    // The result has to be the last text, after the question.
    if (!message.isEmpty())
      QCOMPARE(texts.last(), message);
    else
      QVERIFY(!texts.contains(kBackupDone) && !texts.contains(kBackupFailed));
    QVERIFY(!TLib::PleasewaitForm()->isVisible());
  }

  // Cancel must leave AskBackupOnExit as it was, or the second close would go through silently.
  // The shown texts gather over both closes, hence the count of 2.
  void cancelThenCloseAsksAgain() {
    openMainForm();
    Seams::queueMessageChoice(int(ZvAnswer::Cancel));
    QVERIFY(!MainForm->close());
    QVERIFY(MainForm->isVisible() && AskBackupOnExit);
    Seams::queueMessageChoice(int(ZvAnswer::No));
    QVERIFY(MainForm->close());
    QCOMPARE(Seams::shownTexts().count(kQuestion), 2);
  }

  // While the real question box is open, another close request is refused.
  void secondCloseWhileQuestionOpenIsRefused() {
    // Test mode answers at once and never holds a box open, so this test needs the real one, with
    // a driver that acts while close() is still waiting.
    openMainForm();
    Seams::setTestMode(false);
    // Both flags start at the value that fails the test, so a hook that never ran can't pass for a
    // refusal.
    bool secondAccepted = true;
    bool closingDuringQuestion = false;
    // The driver has to exist before close() is called, because that call returns only after the
    // question is answered.
    ModalDriver driver(4000);
    driver.onSeen = [&](QWidget *) {
      closingDuringQuestion = MainForm->closing();
      QCloseEvent second;
      // sendEvent() delivers directly, so the event already carries the window's decision when it
      // returns.
      QApplication::sendEvent(MainForm, &second);
      secondAccepted = second.isAccepted();
    };
    QStringList captions;
    driver.then([&](QWidget *modal) {
      // The buttons are read as Yes, No, Cancel; the numbers in their names don't follow that
      // order. Cancel is then clicked, so the window must survive both requests.
      for (const char *name : {"bitbtn2", "bitbtn1", "bitbtn3"})
        captions << modal->findChild<QPushButton *>(name)->text();
      modal->findChild<QPushButton *>("bitbtn3")->click();
    });

    QVERIFY(!MainForm->close());
    QCOMPARE(captions, (QStringList{"بلي", "خیر", "انصراف"}));
    QVERIFY(!driver.timedOut());
    QCOMPARE(driver.seenTexts(), QStringList{kQuestion});
    QVERIFY(closingDuringQuestion);
    QVERIFY(!secondAccepted);
    QVERIFY(MainForm->isVisible());
    QVERIFY(!MainForm->closing());
    QVERIFY(TConnectionForm::isOpen());
  }

  // Users 1 and 2 both have valid logins, which shows that the update is limited to the signed-in
  // user.
  void closeInvalidatesTheSignedInUsersLogins() {
    QVERIFY(TLib::WriteSetting(QStringLiteral("ShowGetBackupDialog"), QStringLiteral("0")));
    TLib::ExecSql(
        QStringLiteral("INSERT INTO Login (LoginID, UserID, Valid) VALUES (1, 1, 1), (2, 1, 1), (3, 2, 1)"));
    openMainForm();
    CurrentUserId = 1;
    QVERIFY(MainForm->close());
    QVERIFY(!TConnectionForm::isOpen());
    // The close has shut the connection, so the table can be read only after opening it again.
    TConnectionForm::open(m_db->databasePath());
    // Each login is written as id:valid. Logins 1 and 2 belong to user 1 and drop to 0; login 3
    // belongs to user 2 and keeps its 1.
    QCOMPARE(TLib::ScalarQuery(QStringLiteral("SELECT group_concat(LoginID || ':' || Valid) FROM Login"))
                 .toString(),
             QStringLiteral("1:0,2:0,3:1"));
  }

  // Help opens the guide the program folder ships, pictures and all; the about box names it.
  void helpOpensTheShippedGuide() {
    QVERIFY(TLib::WriteSetting(QStringLiteral("ShowGetBackupDialog"), QStringLiteral("0")));
    openMainForm();
    // The window was opened on the test's folder; only the guide is looked up in the real program
    // folder.
    ProgramFolder::setPath(QStringLiteral(PELARIN_PROGRAM_DIR));
    Seams::setTestMode(false);
    ModalDriver driver(5000);
    bool loaded = false, picture = false;
    QString text;
    // The findings are copied out before reject() and checked once trigger() has returned. A
    // QVERIFY in here leaves only the lambda, not the test.
    driver.then([&](QWidget *modal) {
      auto *guide = qobject_cast<TGuideForm *>(modal);
      QVERIFY(guide);
      loaded = guide->loaded();
      text = guide->browser()->toPlainText();
      // An invalid resource gives a null variant, so this tells whether the picture is found from
      // the guide's own place.
      picture = !guide->browser()
                     ->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("screenshots/shell-home.png")))
                     .isNull();
      guide->reject();
    });
    MainForm->findChild<QAction *>(QStringLiteral("aGuide"))->trigger();
    QVERIFY(!driver.timedOut());
    QVERIFY(loaded);
    QVERIFY(text.contains(QStringLiteral("راهنمای کوتاه پلارین")));
    QVERIFY(picture);
    TAboutSoftwareForm about;
    QVERIFY(about.findChild<QLabel *>(QStringLiteral("GuideLabel"))->text().contains(QStringLiteral("guide-fa.html")));
    Seams::setTestMode(true);
    ProgramFolder::setPath(m_db->folder());
  }

  // A newer version shows the update label; its click starts the updater from the
  // program folder and closes without the backup question.
  void updateLabelClosesWithoutQuestion() {
    // Without a network the version is not asked for, so the label could not appear.
    if (!VersionCheck::IsOnline())
      QSKIP("the machine reports no network connection");
    LoopbackHttp server(LoopbackHttp::Mode::Reply, 200, QByteArray("999.0.0.0"));
    TLib::SaveSetting(QLatin1String(VersionCheck::kServerSetting), server.baseUrl().toString());
    const QString marker = QDir(m_db->folder()).filePath(QStringLiteral("updater-started"));
    {
      // A small shell script takes the updater's place and creates the marker file as proof that
      // it ran. The block closes the file before the click, since a program still open for writing
      // can't be started.
      QFile updater(QDir(m_db->folder()).filePath(QStringLiteral("Novarel")));
      QVERIFY(updater.open(QIODevice::WriteOnly));
      updater.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
      updater.setPermissions(updater.permissions() | QFile::ExeOwner);
    }
    openMainForm();
    // From here on the setting names another address, so the version awaited below must come from
    // the request made with the first one.
    TLib::SaveSetting(QLatin1String(VersionCheck::kServerSetting), QStringLiteral("http://127.0.0.1:1"));
    // The answer comes while the window is already up.
    QTRY_COMPARE(LatestVersion, QStringLiteral("999.0.0.0"));
    auto *label = MainForm->findChild<QLabel *>(QStringLiteral("UpdateLabel"));
    // The version and the label are waited for separately, as the label may follow the answer a
    // little later.
    QTRY_VERIFY(label->isVisible());

    // The click does the whole close before it returns, so the checks after it need no waiting.
    QTest::mouseClick(label, Qt::LeftButton);
    QVERIFY(!MainForm->isVisible());
    QVERIFY(!AskBackupOnExit);
    QVERIFY(!Seams::shownTexts().contains(kQuestion));
    QVERIFY(!TConnectionForm::isOpen());
    // The script runs in its own process and may finish after the window has gone, so its marker
    // gets up to 5 seconds.
    QVERIFY(waitUntil([&] { return QFile::exists(marker); }, 5000));
  }

  // F10 in a docked window opens the menu bar's first menu; Esc leaves it.
  void f10ReachesTheMenuBar() {
    openMainForm();
    MainForm->activateWindow();
    // Without an active window there is no focus widget to send the key to.
    QVERIFY(QTest::qWaitForWindowActive(MainForm));
    QWidget *typing = QApplication::focusWidget();
    // The key must start inside the docked window; sent to the menu bar it would not show that F10
    // gets there from a form.
    QVERIFY(typing && DockedWindow->isAncestorOf(typing));
    QTest::keyClick(typing, Qt::Key_F10);
    QMenuBar *bar = MainForm->mainMenu();
    QVERIFY(bar->activeAction());
    QCOMPARE(bar->activeAction()->text(), QStringLiteral("مشتریان"));
    QVERIFY(waitUntil([bar] { return bar->activeAction()->menu()->isVisible(); }));
  }

  // Dialogs and boxes take the program's font from the application, like the main window.
  void programFontEverywhere() {
    // The font is put into the program folder before the window opens, where the program finds it.
    const QString fontFile = QDir(m_db->folder()).filePath(QStringLiteral("Tools/Font/Vazirmatn-Regular.ttf"));
    QDir().mkpath(QFileInfo(fontFile).path());
    QVERIFY(QFile::copy(sourcePath(QStringLiteral("resources/fonts/Vazirmatn-Regular.ttf")), fontFile));
    openMainForm();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("پیام"), QMessageBox::Ok);
    TAMessageDlgForm message;
    QDialog dialog;
    // QFontInfo tells the family really used, not the one asked for, so a silent fallback to
    // another font fails here.
    for (QWidget *widget : {static_cast<QWidget *>(MainForm), static_cast<QWidget *>(&box),
                            static_cast<QWidget *>(message.textLabel()), static_cast<QWidget *>(&dialog)})
      QCOMPARE(QFontInfo(widget->font()).family(), QStringLiteral("Vazirmatn"));
    // The menu bar keeps a size of its own, 9 points, against 10 for a plain dialog.
    QCOMPARE(MainForm->mainMenu()->font().pointSize(), 9);
    QCOMPARE(dialog.font().pointSize(), 10);
  }

  // "لیست فاکتور‌ها" docks the invoice list; the invoice windows are offered
  // to the other subsystems through the openers, and taken back with the window.
  void invoiceCommandsAndOpeners() {
    openMainForm();
    QVERIFY(TLib::HasWindowOpener(TLib::CrossWindow::FactorPreview));
    QVERIFY(TLib::HasWindowOpener(TLib::CrossWindow::FactorNew));
    QVERIFY(TLib::HasWindowOpener(TLib::CrossWindow::PersonDoc));
    QAction *list = MainForm->findChild<QAction *>(QStringLiteral("aFactorOutList"));
    QVERIFY(list);
    list->setEnabled(true); // as the rights of a signed-in user leave it
    list->trigger();
    QVERIFY(waitUntil([] { return DockedWindow && DockedWindow->objectName() == QLatin1String("FactorOutListForm"); }));
    // cleanup() calls this once more after the test, so destroying a window that is already gone
    // must do no harm.
    destroyMainForm();
    QVERIFY(!TLib::HasWindowOpener(TLib::CrossWindow::FactorNew));
    QVERIFY(!TLib::HasWindowOpener(TLib::CrossWindow::PersonDoc));
  }

  // The indicator counts the invoices waiting for the tax system or rejected
  // by it, is hidden when there are none, follows a window's notice and its
  // timer, and a click opens the list on those invoices — only with the list's right.
  void taxIndicator() {
    openMainForm();
    auto *indicator = MainForm->findChild<TTaxStatusIndicator *>(QStringLiteral("TaxStatusIndicator"));
    QVERIFY(indicator);
    QVERIFY(!indicator->isVisible());
    QCOMPARE(indicator->timer()->interval(), TTaxStatusIndicator::kRefreshMs);
    QVERIFY(indicator->timer()->isActive());
    // Invoice 4 gets its queue row later on, so at first it counts for nothing.
    for (int id : {1, 2, 3, 4})
      TLib::ExecSql("INSERT INTO Factor (FactorId, FactorTypeId, FactorPrintTypeId, FactorDate, PersonFullName, FactorNo, "
                    "Pay, SumPrice, TotalPrice) VALUES (?, 1, 1, '1404/12/01', 'x', ?, 0, 0, 0)",
                    {id, id});
    // Adds one queue row; the row number also makes the tax id and the trace id distinct, such as
    // T2 and R2.
    auto queue = [](int row, int factor, const char *status) {
      TLib::ExecSql("INSERT INTO TaxQueue (TaxQueueId, FactorId, TaxId, Ins, RequestTraceId, Status, QueuedAt, Attempts) "
                    "VALUES (?, ?, ?, 1, ?, ?, 1, 0)",
                    {row, factor, QStringLiteral("T%1").arg(row), QStringLiteral("R%1").arg(row), QString::fromLatin1(status)});
    };
    // QUEUED counts as waiting, FAILED as rejected and SUCCESS as neither, which gives the 1 and 1
    // in the text below.
    queue(1, 1, "QUEUED");
    queue(2, 2, "FAILED");
    queue(3, 3, "SUCCESS");
    TaxQueueNotice::notify();
    QVERIFY(waitUntil([&] { return indicator->isVisible(); }));
    QCOMPARE(indicator->text(), QStringLiteral("سامانه مودیان: 1 در انتظار، 1 رد شده"));
    // IN_PROGRESS counts as waiting too, so the number goes from 1 to 2 with no notify() this
    // time.
    queue(4, 4, "IN_PROGRESS");
    // Setting the interval of a running timer restarts it, so the next refresh comes in 10 ms, not
    // after kRefreshMs.
    indicator->timer()->setInterval(10); // the sender's answers come without any window's notice
    QVERIFY(waitUntil([&] { return indicator->counts().waiting == 2; }));

    QAction *list = MainForm->findChild<QAction *>(QStringLiteral("aFactorOutList"));
    list->setEnabled(false); // refused
    // The disabled action stands for the missing right: the click must leave the same window
    // docked.
    QWidget *before = DockedWindow;
    QTest::mouseClick(indicator, Qt::LeftButton);
    QCOMPARE(DockedWindow, before);
    list->setEnabled(true);
    QTest::mouseClick(indicator, Qt::LeftButton);
    QVERIFY(waitUntil([] { return DockedWindow && DockedWindow->objectName() == QLatin1String("FactorOutListForm"); }));
    auto *form = qobject_cast<TFactorOutListForm *>(DockedWindow);
    QCOMPARE(form->findChild<ZvCombo *>(QStringLiteral("TaxStateCombo"))->currentText(),
             QStringLiteral("در انتظار یا رد شده"));
    // Invoices 1, 2 and 4 are listed and the successful 3 is left out. They are dated 1404/12/01
    // and today is 1403/01/01, so a date limit left in place would hide them.
    QCOMPARE(form->grid()->rowCount(), 3); // dated after today: the list's dates were cleared
    QCOMPARE(form->grid()->displayText(0, "TaxStateName"), QStringLiteral("ارسال شده، در انتظار پاسخ"));
    // Pictures are saved only when this variable names a folder; nothing is checked in this part.
    const QByteArray dir = qgetenv("PELARIN_SCREENSHOT_DIR");
    if (!dir.isEmpty())
      for (const QSize size : {QSize(1024, 768), QSize(1366, 768)}) {
        MainForm->showNormal();
        MainForm->setGeometry(QRect(QPoint(0, 0), size));
        // Gives the resized window time to lay itself out and paint before the grab.
        QTest::qWait(100);
        MainForm->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/tax-indicator-list-%1.png").arg(size.width()));
      }
  }

private:
  // Returns once a first form is docked, then drops what opening has recorded, so shownTexts()
  // holds only what the test causes. Answers are therefore queued after this call. A failed
  // QVERIFY in here ends only this helper, not the calling test.
  void openMainForm() {
    MainForm = new TMainForm;
    MainForm->show();
    QVERIFY(waitUntil([] { return DockedWindow != nullptr; }));
    Seams::clear();
  }

  ShellTestSettings m_settings;
  QString m_startFolder;
  // Owns the database of the running test; empty between cleanup() and the next init().
  std::unique_ptr<TestDb> m_db;
};

QTEST_MAIN(TstMainForm)
#include "tst_mainform.moc"

// The backup window docked in the main window: a backup names its archive; a
// restore refuses what is not this program's backup and leaves the database as
// it was, asks before restoring another database version, and after a good
// restore the program closes without the exit backup's question. Also the main
// window's settings command.
#include "common/appvalues.h"
#include "common/bidi.h"
#include "common/calendar.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/programfolder.h"
#include "common/records.h"
#include "common/settings.h"
#include "core/testdb.h"
#include "core/ziptestfiles.h"
#include "gui/modaldriver.h"
#include "gui/shell_fixture.h"
#include "maintenance/backuprestoreform.h"
#include "security/core/securityvalues.h"
#include "shell/mainform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QtTest>
#include <memory>

namespace {

// The texts are compared letter by letter. The first two are spelled with the Arabic yeh and the
// other two with the Persian one, so retyping them on another keyboard layout makes the
// comparisons fail.
const QString kBackupDone = QStringLiteral("پشتيبان‌گيري با موفقيت انجام شد !!!");
const QString kRestoreFailed = QStringLiteral("!!! اطلاعات بدرستي برگردانده نشده است");
const QString kRestored = QStringLiteral("عملیات برگرداندن پشتیبان با موفقیت به پایان رسید.");
// Used to show that a text is absent. If the program's wording changes, this must follow, or that
// check would pass without testing anything.
const QString kExitQuestion = QStringLiteral("آیا مایلید هنگام بستن نرم افزار از اطلاعات پشتیبان گیری شود؟");

// The program's database with its own tax rate and DBVersion, as archive bytes.
QByteArray programDatabase(const QString &tax, const QString &version = "0") {
  // The folder and the copy in it vanish on return; what the caller gets is the content already
  // read into memory by fileBytes.
  QTemporaryDir dir;
  const QString path = dir.filePath("x.db");
  QFile::copy(emptyDatabasePath(), path);
  // QFile::copy carries over the source's permissions, so a copy of a read-only file would refuse
  // the two updates below.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  {
    // The connection and its queries live in this inner block because removeDatabase needs them
    // gone first. That also closes the file before its bytes are read.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
    db.setDatabaseName(path);
    db.open();
    QSqlQuery(db).exec("UPDATE Setting SET SettingValue = '" + tax + "' WHERE SettingName = 'TaxValue'");
    QSqlQuery(db).exec("UPDATE Setting SET SettingValue = '" + version + "' WHERE SettingName = 'DBVersion'");
  }
  QSqlDatabase::removeDatabase("fixture");
  return fileBytes(path);
}

// The name must belong to an action under MainForm, which has to exist already. Enabling it
// matters because trigger() does nothing on a disabled action.
QAction *command(const char *name) {
  auto *action = MainForm->findChild<QAction *>(QString::fromLatin1(name));
  action->setEnabled(true); // nobody signed in: the rights are not what is tested here
  return action;
}

// Looks in whatever window is docked at the moment of the call, so the same helper follows a
// change of page. click() returns after the button's handlers have run, and the checks can come
// right after it.
void press(const char *button) {
  DockedWindow->findChild<QPushButton *>(QString::fromLatin1(button))->click();
}

} // namespace

class TstBackupForm : public QObject {
  Q_OBJECT

  ShellTestSettings m_settings;
  // The current directory belongs to the whole process. init moves it into a temporary folder, so
  // cleanup needs this to go back.
  QString m_startFolder;
  std::unique_ptr<TestDb> m_db;
  // Kept apart from the program's folder, so that listing it shows whether a restore left anything
  // beside the archive it was given.
  std::unique_ptr<QTemporaryDir> m_archives;

  // Waits for a first docked window before triggering the command, so that a start page arriving
  // late cannot take the backup window's place. The final clear drops what was shown during
  // opening, which lets the tests count their messages from zero.
  void openBackupWindow() {
    MainForm = new TMainForm;
    MainForm->show();
    QVERIFY(waitUntil([] { return DockedWindow != nullptr; }));
    command("BackUp")->trigger();
    QVERIFY(qobject_cast<TBackUpRestoreForm *>(DockedWindow));
    Seams::clear();
  }

private slots:
  void initTestCase() {
    QVERIFY(m_settings.install());
    m_startFolder = QDir::currentPath();
    if (qEnvironmentVariableIsSet("PELARIN_SCREENSHOT_DIR")) { // the program's font, for the picture
      const int id = QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Regular.ttf"));
      QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Bold.ttf"));
      // If the font did not load, the family list is empty and value(0) gives an empty name
      // instead of reading past the end.
      QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(id).value(0), 9));
    }
  }

  void init() {
    Seams::setTestMode(true);
    // The clock stands still at 09:05:07 on 30 April 2024, the same day as 1403/02/11 in
    // TodayDate. Archive names therefore end in 1403_02_11_090507 however long a test takes.
    Clock::setSource([] { return QDateTime(QDate(2024, 4, 30), QTime(9, 5, 7)); });
    m_db = std::make_unique<TestDb>();
    m_archives = std::make_unique<QTemporaryDir>();
    ProgramFolder::setPath(m_db->folder());
    QDir::setCurrent(m_db->folder());
    TodayDate = QStringLiteral("1403/02/11");
    // A good restore switches this global off, so it is set again here; otherwise the order of the
    // tests would decide their results.
    AskBackupOnExit = true;
    CurrentUserId = 0;
    CurrentGroupId = QStringLiteral("1"); // the window is opened by a signed-in administrator
    // An empty value stands for the BackUp folder in the program's own folder. The settings are
    // shared by all tests here, so a folder chosen in one would otherwise carry over into the
    // next.
    TLib::SaveSetting("BackupFolder", QString());
  }

  void cleanup() {
    // The windows go before the database they work on. The current directory is set back
    // afterwards because the folder it pointed to was temporary.
    destroyMainForm();
    m_db.reset();
    m_archives.reset();
    ProgramFolder::setPath(QString());
    QDir::setCurrent(m_startFolder);
    Seams::clear();
  }

  void backupNamesItsArchive() {
    openBackupWindow();
    const QString folder = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
      DockedWindow->resize(760, 520);
      QVERIFY(DockedWindow->grab().save(QDir(folder).filePath("backup.png")));
    }
    press("BackupButton");
    const QString archive =
        QDir(m_db->folder()).filePath("BackUp/DatabaseBackup_Zerovan_Pelarin_1403_02_11_090507.zip");
    QVERIFY(QFileInfo(archive).isFile());
    // Comparing the whole list also proves that nothing else was said. IsolateLtr keeps the path
    // in its own order inside the right-to-left message.
    QCOMPARE(Seams::shownTexts(), QStringList{kBackupDone + "\n" + TLib::IsolateLtr(QDir::toNativeSeparators(archive))});
    QVERIFY(!TLib::PleasewaitForm()->isVisible());
    QVERIFY(TConnectionForm::isOpen());
  }

  // The rows differ in what is wrong with the chosen file. An empty reason selects the message for
  // a file that is no zip; the others are expected under the general failure text.
  void refusedRestoreChangesNothing_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("entry"); // name of the one entry; empty: the file is no archive
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a zip") << "backup.rar" << QByteArray() << "";
    // The entry has the right file name but lies one folder down, which counts as not being there.
    QTest::newRow("database in a sub-folder") << "a.zip" << QByteArray("sub/Pelarin.db")
                                              << "فایل Pelarin.db در فایل پشتیبان انتخاب شده وجود ندارد.";
    // This name would climb out of the folder it is unpacked into, so it gets its own reason and
    // is not reported as a missing file.
    QTest::newRow("hostile name") << "a.zip" << QByteArray("../Pelarin.db")
                                  << "فایل پشتیبان معتبر نیست یا فایل‌های ناامن دارد.";
  }

  void refusedRestoreChangesNothing() {
    QFETCH(QString, file);
    QFETCH(QByteArray, entry);
    QFETCH(QString, reason);
    const QString path = m_archives->filePath(file);
    if (entry.isEmpty()) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("not an archive");
    } else {
      QVERIFY(writeZip(path, {{entry, programDatabase("42")}}));
    }
    // Taken before the window is opened, so the comparison at the end covers the opening as well
    // as the refused restore.
    const QByteArray before = fileBytes(m_db->databasePath());
    openBackupWindow();
    // The answers follow the order of the dialogs: yes to the first question, then the file for
    // the picker.
    Seams::queueMessageAnswer(true);
    Seams::queueFileName(path);
    press("RestoreButton");
    const QStringList texts = Seams::shownTexts();
    // The two texts are the first question and the refusal. The picker is recorded in shown(), at
    // index 1, but does not count among the texts.
    QCOMPARE(texts.size(), 2);
    if (reason.isEmpty())
      QCOMPARE(texts.last(), QStringLiteral("فایل انتخاب شده یک فایل پشتیبان معتبر (zip) نیست."));
    else
      QCOMPARE(texts.last(), kRestoreFailed + "\n" + reason);
    QCOMPARE(Seams::shown().at(1).text, QDir(m_db->folder()).filePath("BackUp")); // the picker's start
    QCOMPARE(Seams::shown().at(1).filter, QStringLiteral("Zip files (*.zip)"));
    QVERIFY(fileBytes(m_db->databasePath()) == before);
    QVERIFY(TConnectionForm::isOpen());
    QVERIFY(MainForm->isVisible());
    // An exact listing: neither unpacked files nor a work folder may remain next to the archive.
    QCOMPARE(QDir(m_archives->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{file});
  }

  void otherVersionIsAskedAbout() {
    const QString path = m_archives->filePath("old.zip");
    // The archive holds version 3 while the program's database has 0, so one more question comes
    // after the one about the date.
    QVERIFY(writeZip(path, {{"Pelarin.db", programDatabase("42", "3")}}));
    const QByteArray before = fileBytes(m_db->databasePath());
    openBackupWindow();
    Seams::queueMessageAnswer(true);
    Seams::queueFileName(path);
    Seams::queueMessageAnswer(true); // the archive's date
    // The No belongs to the version question. Three texts are expected: the first question, the
    // date and the version, with no failure message after the refusal.
    Seams::queueMessageAnswer(false);
    press("RestoreButton");
    const QStringList texts = Seams::shownTexts();
    QCOMPARE(texts.size(), 3);
    // The archive's entry was written just now: its date is today's.
    const QString today = TLib::ZvMiladyToShamsiStr(QDateTime::currentDateTime());
    QVERIFY2(texts.last().contains("(3)") && texts.last().contains("(0)") && texts.last().contains(today),
             qPrintable(texts.last()));
    QVERIFY(fileBytes(m_db->databasePath()) == before);
    QVERIFY(MainForm->isVisible());
    QCOMPARE(QDir(m_archives->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"old.zip"});
  }

  void goodRestoreClosesTheProgramWithoutTheQuestion() {
    const QString path = m_archives->filePath("good.zip");
    QVERIFY(writeZip(path, {{"Pelarin.db", programDatabase("42")}}));
    // On a read-only stick: nothing is written beside the archive.
    QVERIFY(QFile::setPermissions(m_archives->path(), QFile::ReadOwner | QFile::ExeOwner));
    // The folder must be writable again before it can be removed. The guard does this even when a
    // failed check leaves the function early.
    const auto writable = qScopeGuard([&] {
      QFile::setPermissions(m_archives->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    openBackupWindow();
    Seams::queueMessageAnswer(true);
    Seams::queueFileName(path);
    // Both databases have version 0, so no further answer is queued here.
    Seams::queueMessageAnswer(true); // the archive's date
    press("RestoreButton");
    QVERIFY(Seams::shownTexts().last().startsWith(kRestored + "\n"));
    QVERIFY(!AskBackupOnExit);
    // The window closes through the event loop after the button's handler, so its closing is
    // waited for and not checked at once.
    QVERIFY(waitUntil([] { return !MainForm->isVisible(); }));
    QVERIFY(!Seams::shownTexts().contains(kExitQuestion));
    // Opened again by path to read what is now on disk. The 42 was set in the archive's copy, so
    // finding it here shows that the file was really replaced.
    TConnectionForm::open(m_db->databasePath());
    QCOMPARE(TLib::ReadSetting("TaxValue"), QStringLiteral("42"));
    // The database it replaced is kept as a backup archive.
    QCOMPARE(QDir(m_db->folder() + "/BackUp").entryList({"*_BeforeRestore.zip"}).size(), 1);
    QVERIFY(!QFileInfo::exists(m_db->folder() + "/RestoreWork"));
    QCOMPARE(QDir(m_archives->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"good.zip"});
  }

  // A chosen folder (a USB stick) gets the backups and is remembered; gone, it
  // is named in the message and nothing is written; "پوشه برنامه" goes back.
  void backupToAChosenFolder() {
    QTemporaryDir stick;
    const QString chosen = QDir(stick.path()).filePath("PelarinBackups");
    QVERIFY(QDir().mkpath(chosen));
    openBackupWindow();
    auto *folder = DockedWindow->findChild<QLineEdit *>("BackupFolderEdit");
    QCOMPARE(folder->text(), QDir::toNativeSeparators(QDir(m_db->folder()).filePath("BackUp")));
    // The name queued for the picker serves for a folder as well; the check on kind below tells
    // which of the two was opened.
    Seams::queueFileName(chosen);
    DockedWindow->findChild<QAction *>("aChooseFolder")->trigger();
    QCOMPARE(Seams::shown().last().kind, Seams::Shown::Folder);
    QCOMPARE(folder->text(), QDir::toNativeSeparators(chosen));
    press("BackupButton");
    const QString name = "DatabaseBackup_Zerovan_Pelarin_1403_02_11_090507.zip";
    QVERIFY(QFileInfo(QDir(chosen).filePath(name)).isFile());
    // The chosen folder is used in place of the program's own, not in addition to it.
    QVERIFY(!QFileInfo(QDir(m_db->folder()).filePath("BackUp/" + name)).exists());
    QCOMPARE(Seams::shownTexts().last(), kBackupDone + "\n" + TLib::IsolateLtr(QDir(chosen).filePath(name)));

    // Remembered: the window opened again writes there, and a restore looks there first.
    destroyMainForm();
    openBackupWindow();
    QCOMPARE(DockedWindow->findChild<QLineEdit *>("BackupFolderEdit")->text(), QDir::toNativeSeparators(chosen));
    // Yes to the first question, but no file name is queued, which the picker takes as a cancel.
    // The picker is then the last thing shown, and its text is the folder it started in.
    Seams::queueMessageAnswer(true);
    press("RestoreButton"); // the picker is cancelled
    QCOMPARE(Seams::shown().last().text, chosen);

    // The stick taken out: told, with the folder whole, and nothing made.
    QVERIFY(QDir(chosen).removeRecursively());
    Seams::clear();
    // Called directly to see its result as well: false when the folder is gone. The folder must
    // not be created anew, since that would hide a missing stick.
    QVERIFY(!qobject_cast<TBackUpRestoreForm *>(DockedWindow)->backUp());
    QCOMPARE(Seams::shownTexts().size(), 1);
    QVERIFY(Seams::shownTexts().last().contains(TLib::IsolateLtr(QDir::toNativeSeparators(chosen))));
    QVERIFY(!QFileInfo::exists(chosen));

    DockedWindow->findChild<QAction *>("aProgramFolder")->trigger();
    // Going back is stored as an empty setting, the same state init begins with, and not as the
    // program folder's path.
    QVERIFY(TLib::GetSetting("BackupFolder").isEmpty());
    QVERIFY(qobject_cast<TBackUpRestoreForm *>(DockedWindow)->backUp());
    QVERIFY(QFileInfo(QDir(m_db->folder()).filePath("BackUp/" + name)).isFile());
  }

  // Before replacing anything, the restore asks by the archive's own date; No changes nothing.
  void restoreAsksByTheArchivesDate() {
    const QString path = m_archives->filePath("good.zip");
    QVERIFY(writeZip(path, {{"Pelarin.db", programDatabase("42")}}));
    const QByteArray before = fileBytes(m_db->databasePath());
    openBackupWindow();
    Seams::queueMessageAnswer(true);
    Seams::queueFileName(path);
    // No to the date question. It ends the restore there, so the texts stay at two and the main
    // window remains open with its exit question still switched on.
    Seams::queueMessageAnswer(false);
    press("RestoreButton");
    const QStringList texts = Seams::shownTexts();
    QCOMPARE(texts.size(), 2);
    const QString today = TLib::ZvMiladyToShamsiStr(QDateTime::currentDateTime());
    QVERIFY2(texts.last().startsWith(QStringLiteral("اطلاعات امروز با پشتیبان ") + TLib::IsolateLtr(today) +
                                     QStringLiteral(" ساعت ")),
             qPrintable(texts.last()));
    QVERIFY(texts.last().contains(TLib::IsolateLtr(QDir::toNativeSeparators(path))));
    QCOMPARE(Seams::shown().last().kind, Seams::Shown::Message);
    QVERIFY(fileBytes(m_db->databasePath()) == before);
    QVERIFY(MainForm->isVisible());
    QVERIFY(AskBackupOnExit);
  }

  void settingsCommandOpensTheSettingsWindow() {
    openBackupWindow();
    // Set up before the command because the settings window is modal: trigger() does not return
    // until the driver has clicked its button. The 5000 ms limit keeps a window that never closes
    // from hanging the test.
    ModalDriver driver(5000);
    driver.then(ModalDriver::clickButton("ReturnButton"));
    command("aSetting")->trigger();
    QCOMPARE(driver.seenNames(), QStringList{"SettingForm"});
    QVERIFY(!driver.timedOut());
    press("ReturnButton"); // the backup window's back docks the home page
    QVERIFY(!qobject_cast<TBackUpRestoreForm *>(DockedWindow));
  }
};

QTEST_MAIN(TstBackupForm)
#include "tst_backupform.moc"

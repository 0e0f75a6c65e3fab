// The windows on a shop's server database, as the stations of a shop use it:
// the invoice list follows the invoices another station saves, without a
// click; an invoice saved in the editor lands in the list and is there for
// every station; the backup window backs the server up, and restores it only
// when no other connection uses it (else nothing changes and the program goes
// on), after which the program ends as after a restore of the file; and the
// start-up asks for the server's password again after a wrong one, or ends
// quietly when the box is cancelled. Runs on a server only (the _server entry).
#include "common/appvalues.h"
#include "common/bidi.h"
#include "common/connection.h"
#include "common/programfolder.h"
#include "common/records.h"
#include "common/serverchanges.h"
#include "common/serverdatabase.h"
#include "common/settings.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "core/ziptestfiles.h"
#include "gui/modaldriver.h"
#include "gui/shell_fixture.h"
#include "invoices/core/invoicevalues.h"
#include "invoices/factoroutlistform.h"
#include "invoices/factorouteditform.h"
#include "invoices/factorpreviewform.h"
#include "maintenance/backuprestoreform.h"
#include "maintenance/core/backup.h"
#include "security/core/securityvalues.h"
#include "shell/core/startupsteps.h"
#include "common/errorlog.h"
#include "shell/mainform.h"
#include "shell/pelarinapplication.h"
#include "shell/splashform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QFontDatabase>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <optional>

using namespace InvoiceFixture;

namespace {

const QString kBackupDone = QStringLiteral("پشتيبان‌گيري با موفقيت انجام شد !!!");
const QString kRestoreFailed = QStringLiteral("!!! اطلاعات بدرستي برگردانده نشده است");
const QString kRestored = QStringLiteral("عملیات برگرداندن پشتیبان با موفقیت به پایان رسید.");
const QString kInUse = QStringLiteral("ایستگاه یا برنامهٔ دیگری به پایگاه داده روی سرور وصل است. برنامه را در ایستگاه‌های "
                                      "دیگر ببندید و دوباره تلاش کنید.\nاطلاعات روی سرور دست‌نخورده ماند.");
const QString kFileArchive = QStringLiteral("اطلاعات این برنامه روی سرور است و این فایل، پشتیبان یک فایل پایگاه داده است.");

QList<qint64> listedIds(ZvGrid *grid) {
  QList<qint64> ids;
  for (int row = 0; row < grid->rowCount(); ++row)
    ids << grid->value(row, QStringLiteral("FactorId")).toLongLong();
  std::sort(ids.begin(), ids.end());
  return ids;
}

QList<qint64> storedIds() {
  QList<qint64> ids;
  QSqlQuery q = TLib::PrepareAndRun(QStringLiteral("SELECT FactorId FROM Factor ORDER BY FactorId"));
  while (q.next())
    ids << q.value(0).toLongLong();
  return ids;
}

QString keptSchemas() {
  return TLib::ScalarQuery("SELECT string_agg(nspname, ',') FROM pg_namespace WHERE nspname LIKE 'pelarin_before_restore_%'")
      .toString();
}

int count(const char *table) { return TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

std::unique_ptr<TFactorOutListForm> openList() {
  auto list = std::make_unique<TFactorOutListForm>();
  list->show();
  QApplication::setActiveWindow(list.get());
  if (!QTest::qWaitForWindowActive(list.get()))
    qWarning("invoice list not active");
  return list;
}

void press(const char *button) { DockedWindow->findChild<QPushButton *>(QString::fromLatin1(button))->click(); }

} // namespace

class TstStationWindows : public QObject {
  Q_OBJECT

  ShellTestSettings m_settings;
  QString m_startFolder;
  QTemporaryDir m_work; // the working folder: Error.log of the windows without a program folder

private slots:
  void initTestCase() {
    QVERIFY(m_settings.install());
    m_startFolder = m_work.path();
    QDir::setCurrent(m_startFolder);
    Seams::setTestMode(true);
    TLib::InstallMessagePresenter();
    if (qEnvironmentVariableIsSet("PELARIN_SCREENSHOT_DIR")) { // the program's font, for the pictures
      const int id = QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Regular.ttf"));
      QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Bold.ttf"));
      QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(id).value(0), 9));
    }
  }

  void init() {
    Seams::clear();
    CurrentGroupId = QStringLiteral("1"); // a signed-in administrator: every command as designed
  }

  void cleanup() {
    destroyMainForm();
    TConnectionForm::destroy();
    ServerChanges::instance()->stop();
    ProgramFolder::setPath(QString());
    QDir::setCurrent(m_startFolder);
    TodayDate.clear();
  }

  // Another station (a process of its own, saving, editing and deleting its
  // invoices through the program's core) works while the list is open.
  void listFollowsAnotherStation() {
    SKIP_ON_SERVER_ONLY();
    const QString station = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../bench/invoice_stress");
    QVERIFY2(QFileInfo(station).isExecutable(), qPrintable(station + " is not built"));
    TestDb db;
    fillShop();
    QVERIFY(ServerChanges::instance()->start(TConnectionForm::serverAddress())); // as the start-up does
    const auto list = openList();
    QCOMPARE(list->grid()->rowCount(), 0);

    QProcess other;
    other.start(station, {db.target(), "1.5", "11"});
    QVERIFY(other.waitForStarted());
    // While it works the list reads again by itself; when it is done the list shows what is stored.
    QVERIFY(waitUntil([&] { return list->grid()->rowCount() > 0; }, 10000));
    QVERIFY(other.waitForFinished(30000));
    QCOMPARE(other.exitCode(), 0);
    QVERIFY(!storedIds().isEmpty());
    QVERIFY2(waitUntil([&] { return listedIds(list->grid()) == storedIds(); }, 5000),
             qPrintable(QStringLiteral("listed %1 of %2").arg(list->grid()->rowCount()).arg(storedIds().size())));
  }

  // Insert in the list, a line, the save: the new invoice is the list's current
  // row, and a second connection (another station) reads it whole.
  void editorSaveLandsInTheList() {
    SKIP_ON_SERVER_ONLY();
    TestDb db;
    fillShop();
    const auto list = openList();
    ModalDriver driver;
    driver.then([](QWidget *modal) {
      auto *editor = qobject_cast<TFactorOutEditForm *>(modal);
      QVERIFY(editor);
      QTest::keyClick(editor->findChild<QWidget *>("FactorDateEdit"), Qt::Key_Return);
      CurrentKalaOptionId = Pen;
      editor->findChild<ZvEdit *>("KalaNameEdit")->setText(QStringLiteral("خودكار"));
      editor->findChild<ZvEdit *>("QuantityEdit")->setText(QStringLiteral("3"));
      editor->findChild<ZvEdit *>("PriceEdit")->setText(QStringLiteral("33333"));
      editor->saveRecord();
      editor->save();
    });
    bool previewed = false;
    driver.then([&previewed](QWidget *modal) {
      previewed = qobject_cast<TFactorPreviewForm *>(modal) != nullptr;
      if (!previewed)
        qWarning("expected the preview, got %s: %s", qPrintable(modal->objectName()), qPrintable(Seams::shownTexts().join('|')));
      modal->close();
    });
    QTest::keyClick(list->grid()->view(), Qt::Key_Insert);
    QVERIFY(driver.idle());
    QVERIFY(previewed);
    const qint64 id = TLib::ScalarQuery("SELECT MAX(FactorId) FROM Factor").toLongLong();
    QVERIFY(id > 0);
    QCOMPARE(list->grid()->currentValue("FactorId").toLongLong(), id);
    QCOMPARE(list->grid()->rowCount(), 1);

    ServerDatabase::Link other(ParseServerUri(db.target()));
    QCOMPARE(other.scalar("SELECT count(*) FROM pelarin.FactorDetails WHERE FactorId = $1", {id}), QStringLiteral("1"));
    QCOMPARE(other.scalar("SELECT Number FROM pelarin.KalaOption WHERE KalaOptionId = $1", {qint64(Pen)}),
             QStringLiteral("7"));
    CONSISTENT((QHash<qint64, qint64>{{Pen, 10}, {Book, 5}, {Cable, 1000}}));
  }

  void backupWindowOnTheServer() {
    SKIP_ON_SERVER_ONLY();
    TestDb db;
    fillShop();
    ProgramFolder::setPath(db.folder());
    QDir::setCurrent(db.folder());
    TodayDate = QStringLiteral("1403/02/11");
    AskBackupOnExit = true;
    CurrentUserId = 0;
    CurrentGroupId = QStringLiteral("1");
    TLib::SaveSetting("BackupFolder", QString());
    TLib::ExecSql("UPDATE Setting SET SettingValue = 'فروشگاه نمونه' WHERE SettingName = 'cFullName'");
    QVERIFY(ServerChanges::instance()->start(TConnectionForm::serverAddress()));
    const qint64 people = count("Person");

    MainForm = new TMainForm;
    MainForm->show();
    QVERIFY(waitUntil([] { return DockedWindow != nullptr; }));
    auto *open = MainForm->findChild<QAction *>("BackUp");
    open->setEnabled(true);
    open->trigger();
    QVERIFY(qobject_cast<TBackUpRestoreForm *>(DockedWindow));
    QVERIFY(DockedWindow->findChild<QLabel *>("ServerLabel"));
    Seams::clear();
    if (const QString folder = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR"); !folder.isEmpty()) {
      for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
        MainForm->resize(size);
        QApplication::processEvents();
        QVERIFY(MainForm->grab().save(QDir(folder).filePath(QStringLiteral("backup-server-%1.png").arg(size.width()))));
      }
    }

    // The backup: the server's snapshot under the usual name, in the program folder's BackUp.
    press("BackupButton");
    const QStringList archives = QDir(db.folder() + "/BackUp").entryList({"DatabaseBackup_*.zip"});
    QCOMPARE(archives.size(), 1);
    const QString archive = db.folder() + "/BackUp/" + archives.first();
    QCOMPARE(Seams::shownTexts().value(0).section('\n', 0, 0), kBackupDone);
    QVERIFY(zipEntry(archive, "Pelarin.sql").contains("PostgreSQL database dump complete"));

    TLib::ExecSql("DELETE FROM Person");
    TLib::ExecSql("UPDATE Setting SET SettingValue = 'دیگر' WHERE SettingName = 'cFullName'");
    const auto restoreFrom = [](const QString &path) {
      Seams::clear();
      Seams::queueMessageAnswer(true);
      Seams::queueFileName(path);
      Seams::queueMessageAnswer(true); // the archive's date
      press("RestoreButton");
      return Seams::shownTexts();
    };
    // Refused while another station is connected, for a file's archive, a cut
    // snapshot and a hostile name: nothing changed, and this program goes on
    // with its connection and its listener.
    {
      ServerDatabase::Link otherStation(ParseServerUri(db.target()));
      QCOMPARE(restoreFrom(archive).last(), kRestoreFailed + "\n" + kInUse);
    }
    const QByteArray dump = zipEntry(archive, "Pelarin.sql");
    // A snapshot with a statement of its own is refused before anything runs;
    // one whose schema is not the program's is rolled back on the server.
    const QByteArray end = "\n--\n-- PostgreSQL database dump complete";
    const auto crafted = [&](const QByteArray &statement) {
      QByteArray text = dump;
      text.insert(text.indexOf(end), "\n" + statement + "\n");
      return text;
    };
    const auto foreign = [](const QString &object) {
      return QStringLiteral("پایگاه داده درون پشتیبان بخشی دارد که از این نرم‌افزار نیست: ") + TLib::IsolateLtr(object) +
             "\n" + QStringLiteral("اطلاعات روی سرور دست‌نخورده ماند.");
    };
    const struct {
      const char *name;
      QList<ZipItem> entries;
      QString reason;
    } refused[] = {
        {"file.zip", {{"Pelarin.db", fileBytes(emptyDatabasePath())}}, kFileArchive},
        {"cut.zip", {{"Pelarin.sql", dump.left(dump.size() / 2)}}, QStringLiteral("پایگاه داده درون پشتیبان آسیب دیده است.")},
        {"hostile.zip", {{"Pelarin.sql", dump}, {"../Pelarin.sql", dump}},
         QStringLiteral("فایل پشتیبان معتبر نیست یا فایل‌های ناامن دارد.")},
        {"grant.zip", {{"Pelarin.sql", crafted("GRANT ALL ON SCHEMA pelarin TO PUBLIC;")}},
         foreign("GRANT ALL ON SCHEMA pelarin TO PUBLIC")},
        {"trigger.zip",
         {{"Pelarin.sql", crafted("CREATE TRIGGER tr_extra AFTER INSERT ON pelarin.factor FOR EACH ROW "
                                  "EXECUTE FUNCTION pelarin.pelarin_notify_change();")}},
         foreign("trigger factor.tr_extra")},
    };
    for (const auto &bad : refused) {
      const QString path = db.folder() + "/" + bad.name;
      QVERIFY(writeZip(path, bad.entries));
      QCOMPARE(restoreFrom(path).last(), kRestoreFailed + "\n" + bad.reason);
    }
    QVERIFY(TConnectionForm::isOpen());
    QVERIFY(ServerChanges::instance()->listening());
    QCOMPARE(TLib::ReadSetting("cFullName"), QStringLiteral("دیگر"));
    QCOMPARE(count("Person"), 0);
    QVERIFY(keptSchemas().isEmpty());
    QVERIFY(MainForm->isVisible());

    // Alone on the server: restored, the old tables kept aside, and the program
    // ends without the exit backup's question.
    const QString done = restoreFrom(archive).last();
    QVERIFY(done.startsWith(kRestored + "\n"));
    QVERIFY(!AskBackupOnExit);
    QVERIFY(waitUntil([] { return !MainForm->isVisible(); }));
    db.open(); // as the next start of the program
    QCOMPARE(TLib::ReadSetting("cFullName"), QStringLiteral("فروشگاه نمونه"));
    QCOMPARE(count("Person"), people);
    QVERIFY(keptSchemas().startsWith("pelarin_before_restore_"));
    QVERIFY2(done.contains(keptSchemas()), qPrintable(done)); // where the replaced data stays
    QVERIFY(!QFileInfo::exists(db.folder() + "/RestoreWork"));
  }

  // The start-up on a server that asks for a password libpq's file does not give.
  void startupAsksForThePassword_data() {
    QTest::addColumn<QStringList>("answers"); // typed in turn; "-" cancels
    QTest::addColumn<bool>("started");
    QTest::newRow("right at once") << QStringList{"*"} << true;
    QTest::newRow("wrong, then right") << QStringList{"wrong", "", "*"} << true;
    QTest::newRow("cancelled") << QStringList{"-"} << false;
    QTest::newRow("wrong, then cancelled") << QStringList{"wrong", "-"} << false;
  }

  void startupAsksForThePassword() {
    SKIP_ON_SERVER_ONLY();
    const QString user = qEnvironmentVariable("PELARIN_TEST_PASSWORD_USER");
    const QString password = qEnvironmentVariable("PELARIN_TEST_PASSWORD");
    if (user.isEmpty() || password.isEmpty())
      QSKIP("the test server has no user that signs in with a password");
    QFETCH(QStringList, answers);
    QFETCH(bool, started);
    TestDb db(false);
    ConnectionSettings settings = ConnectionFile::read(db.folder());
    settings.server.user = user;
    ConnectionFile::write(db.folder(), settings);
    ProgramFolder::setPath(db.folder());
    QDir::setCurrent(db.folder());
    Startup::PrepareApplication();
    InitializeThread::setPauseFactor(0);
    for (const QString &answer : answers)
      Seams::queuePassword(answer == "-" ? std::nullopt : std::optional<QString>(answer == "*" ? password : answer));

    QCOMPARE(Startup::Run(), started);
    QList<Seams::Shown> asked;
    for (const Seams::Shown &s : Seams::shown())
      if (s.kind == Seams::Shown::Password)
        asked << s;
    QCOMPARE(asked.size(), answers.size());
    QCOMPARE(asked.first().title, QStringLiteral("رمز سرور پایگاه داده"));
    QCOMPARE(asked.first().text, Startup::ServerPasswordLabel(settings.server, false));
    QVERIFY(asked.first().text.contains(user) && asked.first().text.contains(settings.server.database));
    for (int i = 1; i < asked.size(); ++i)
      QCOMPARE(asked.at(i).text, Startup::ServerPasswordLabel(settings.server, true));
    QCOMPARE(TConnectionForm::isOpen(), started);
    QCOMPARE(ServerChanges::instance()->listening(), started);
    if (started) {
      QCOMPARE(TConnectionForm::serverAddress().user, user);
      // The typed password serves the run's other server work too: a backup's snapshot.
      const Backup::Result backup = Backup::MakeDatabaseBackup(db.folder());
      QVERIFY2(backup.ok(), qPrintable(backup.errorText));
    }
    // A cancel ends the start-up without the failure's box; nothing anywhere holds the password.
    for (const QString &text : Seams::shownTexts())
      QVERIFY2(!text.startsWith(QStringLiteral("راه‌اندازی برنامه انجام نشد.")), qPrintable(text));
    QFile log(ErrorLog::path());
    QVERIFY(!log.exists() || (log.open(QIODevice::ReadOnly) && !log.readAll().contains(password.toUtf8())));
    QVERIFY(!fileBytes(ConnectionFile::path(db.folder())).contains(password.toUtf8()));
  }
};

QTEST_MAIN(TstStationWindows)
#include "tst_stationwindows.moc"

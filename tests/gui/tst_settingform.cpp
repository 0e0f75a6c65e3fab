// The settings window driven through its controls: what it shows when opened,
// the kind switch, the three saves with their refusals, the logo's load and
// delete, a page that failed to load, and the main window's command.
#include "common/appvalues.h"
#include "common/pictures.h"
#include "common/records.h"
#include "common/settings.h"
#include "controls/checkedcontrols.h"
#include "core/pictures_encode.h"
#include "core/testdb.h"
#include "core/taxtestkeys.h"
#include "core/ziptestfiles.h"
#include "gui/catalogue_fixture.h"
#include "gui/modaldriver.h"
#include "maintenance/settingform.h"
#include "taxpayers/core/taxkeys.h"
#include "taxpayers/taxkeyunlock.h"
#include "windowservices/rights.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include "common/connectionsettings.h"
#include "common/programfolder.h"

#include <QAction>
#include <QSpinBox>
#include <QtTest>

using namespace CatalogueTest;

namespace {

// Compared as whole text, so it has to match the window's message letter by letter. Note the
// Persian yeh here; the logo's messages are spelled with the Arabic one and would not compare
// equal.
const QString kSaved = QStringLiteral("اطلاعات ذخیره شد");

ZvEdit *edit(QWidget *w, const char *name) {
  return child<ZvEdit>(w, name);
}
ZvCombo *combo(QWidget *w, const char *name) {
  return child<ZvCombo>(w, name);
}
void press(QWidget *w, const char *button) {
  // click() does nothing on a disabled button and reports no error, so a test has to check a
  // message or a stored value after the press.
  child<QPushButton>(w, button)->click();
}
// Reads the database, not the window, so it shows what a save really wrote. A comparison with
// QString() passes for a null and for an empty value alike.
QString stored(const char *key) {
  return TLib::ReadSetting(QString::fromLatin1(key));
}
// A plain UPDATE: a key without a row stays without one, and nothing reports it. Values meant to
// be seen when the window opens must be set before the window is made.
void set(const char *key, const QString &value) {
  TLib::ExecSql("UPDATE Setting SET SettingValue = ? WHERE SettingName = ?", {value, QString::fromLatin1(key)});
}
// Goes through the keyboard path, so what the box does to typed characters takes part in the test,
// such as def5gb becoming DEF5GB. Boxes that already hold text are cleared first.
void type(QWidget *control, const QString &text) {
  control->setFocus();
  typeText(control, text);
}

// Tehran's province and two of its cities, and a city of another province.
struct Places {
  // Zero stays when a query finds no row, since toLongLong() of an invalid value is 0.
  qint64 province = 0, otherProvince = 0, city = 0, otherCity = 0;
};
Places places() {
  Places p;
  // Takes the lowest province id that has at least two cities, so the result is the same on each
  // run over the same data.
  p.province = TLib::ScalarQuery("SELECT OstanId FROM City GROUP BY OstanId HAVING COUNT(*) > 1 ORDER BY OstanId LIMIT 1").toLongLong();
  p.city = TLib::ScalarQuery("SELECT CityId FROM City WHERE OstanId = ? ORDER BY CityName LIMIT 1", {p.province}).toLongLong();
  // Which other province comes back does not matter, only that it differs from the first; that
  // makes otherCity a city that cannot belong to province.
  p.otherProvince = TLib::ScalarQuery("SELECT OstanId FROM City WHERE OstanId <> ? LIMIT 1", {p.province}).toLongLong();
  p.otherCity = TLib::ScalarQuery("SELECT CityId FROM City WHERE OstanId = ? LIMIT 1", {p.otherProvince}).toLongLong();
  return p;
}

// Does nothing unless the environment names a folder. A failed QVERIFY in here marks the test as
// failed but returns only from this helper, so the calling test goes on.
void saveShot(QWidget *window, const char *name) {
  const QString folder = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR");
  if (!folder.isEmpty())
    QVERIFY(window->grab().save(QDir(folder).filePath(QString::fromLatin1(name))));
}

} // namespace

// Tests make their own TestDb as a local and their window with new. The database object therefore
// ends when the test function returns, and the window is deleted after that, in cleanup().
class TstSettingForm : public QObject {
  Q_OBJECT
  QTemporaryDir m_work; // Error.log goes here

private slots:
  // Starts the test with no recorded messages, because many checks compare the whole list or its
  // size. Longer tests call it again between steps for the same reason.
  void init() { Seams::clear(); }
  // Runs also when a failed check has returned early from a test, so a window left open there does
  // not reach the next test.
  void cleanup() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (!w->parentWidget())
        delete w;
  }

  void initTestCase() {
    QDir::setCurrent(m_work.path());
    Seams::setTestMode(true);
    TLib::InstallMessagePresenter();
    // Set before a window exists, so the windows are laid out right to left as they are built.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    if (qEnvironmentVariableIsSet("PELARIN_SCREENSHOT_DIR")) { // the program's font, for the picture
      // The id gives the family name. If the font file cannot be loaded there are no families, and
      // value(0) then yields an empty name instead of reading past the end of the list.
      const int id = QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Regular.ttf"));
      QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Bold.ttf"));
      QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(id).value(0), 9));
    }
  }

  // The key and certificate chosen on the tax system's page: a pair that does
  // not belong together is refused with the reason and nothing is stored; a
  // PKCS#12 bundle under a password asks for it (again after a wrong one) and
  // needs no certificate file; keeping the key without its password says what
  // it means first and uses the password already typed in this run.
  void taxpayersKeyAndCertificate() {
    TestDb db;
    QTemporaryDir files;
    const QString oldFolder = ProgramFolder::path();
    // The window looks for the stored key in the program folder, which is shared by the whole
    // process. It points to the test database's folder for this test and is put back at the end.
    ProgramFolder::setPath(db.folder());
    // A password typed earlier in the same run would be reused without asking, and the prompts
    // counted below would not appear.
    TaxKeyUnlock::Forget();
    // The file is closed when f goes out of scope, so its bytes are written before the caller uses
    // the returned path.
    auto write = [&files](const char *name, const QByteArray &bytes) {
      QFile f(files.filePath(QString::fromLatin1(name)));
      f.open(QIODevice::WriteOnly);
      f.write(bytes);
      return f.fileName();
    };
    // Two unrelated pairs: the key of other together with the certificate of pair makes the
    // mismatch that must be refused.
    const TaxTestKeys::Pair pair = TaxTestKeys::Make("s3cret"), other = TaxTestKeys::Make();
    const QString p12 = write("taxpayer.p12", TaxTestKeys::Pkcs12(pair, "s3cret", "s3cret"));
    auto *form = new TSettingForm;
    form->show();
    child<QTabWidget>(form, "PageControl")->setCurrentWidget(child<QWidget>(form, "TaxpayersPage"));
    auto *state = child<QLabel>(form, "TaxKeyState");
    QCOMPARE(state->text(), QStringLiteral("هنوز انتخاب نشده است."));
    // There is no password to take off while no key is stored, so the command starts disabled. It
    // is enabled for a protected key and disabled again once the key is kept without one.
    QVERIFY(!form->findChild<QAction *>("aTaxKeyUnprotect")->isEnabled());

    // The click runs through its dialogs before it returns, so the answers are queued beforehand,
    // in the order they are asked for: the key first, then the certificate.
    Seams::queueFileName(write("other-key.pem", other.keyPem));
    Seams::queueFileName(write("cert.pem", pair.certPem));
    press(form, "TaxKeyChooseButton");
    QCOMPARE(Seams::shownTexts().last(),
             QStringLiteral("کلید و گواهی ذخیره نشد: کلید خصوصی با گواهی جور نیست: این کلید، کلید این گواهی نیست."));
    QVERIFY(!Taxpayers::ReadStoredKey(db.folder()).stored);

    Seams::clear();
    Seams::queueFileName(p12);
    Seams::queuePassword(QStringLiteral("wrong"));
    Seams::queuePassword(QStringLiteral("s3cret"));
    press(form, "TaxKeyChooseButton");
    // The order of the dialogs is the result here. A single OpenFile shows that no certificate
    // file was asked for, and two Password entries show one repeat after the wrong password.
    QList<Seams::Shown::Kind> kinds;
    for (const Seams::Shown &shown : Seams::shown())
      kinds << shown.kind;
    QCOMPARE(kinds, (QList<Seams::Shown::Kind>{Seams::Shown::OpenFile, Seams::Shown::Password, Seams::Shown::Password,
                                               Seams::Shown::Message}));
    // Index 2 is the second password prompt, which gives the reason for asking again.
    QVERIFY(Seams::shown().at(2).text.startsWith(QStringLiteral("گذرواژه نادرست است")));
    QCOMPARE(Seams::shownTexts().last(), QStringLiteral("کلید و گواهی ذخیره شد."));
    QVERIFY2(state->text().contains(QStringLiteral("Test Taxpayer")) &&
                 state->text().endsWith(QStringLiteral("کلید با گذرواژه نگه داشته می‌شود.")),
             qPrintable(state->text()));
    QVERIFY(Taxpayers::ReadStoredKey(db.folder()).protectedByPassword);
    saveShot(form, "settings-taxpayers-key.png");

    Seams::clear();
    // The warning comes before anything is changed, so refusing it must leave the stored key
    // protected.
    Seams::queueMessageAnswer(false); // "No" keeps it as it is
    press(form, "TaxKeyUnprotectButton");
    QVERIFY(Seams::shownTexts().first().contains(QStringLiteral("هر کس بتواند آن پوشه را بخواند")));
    QVERIFY(Taxpayers::ReadStoredKey(db.folder()).protectedByPassword);
    Seams::queueMessageAnswer(true);
    press(form, "TaxKeyUnprotectButton");
    QCOMPARE(Seams::shownTexts().last(), QStringLiteral("کلید بدون گذرواژه ذخیره شد."));
    // The list was not cleared between the two presses, so this covers the refused attempt as well
    // as the accepted one.
    for (const Seams::Shown &shown : Seams::shown())
      QVERIFY(shown.kind != Seams::Shown::Password); // typed once in this run: not asked again
    // The key loads with no password given, which shows that the stored file itself was changed
    // and not just the flag and the label.
    QVERIFY(Taxpayers::LoadSigner(db.folder(), {}, nullptr));
    QVERIFY(state->text().endsWith(QStringLiteral("کلید بدون گذرواژه نگه داشته می‌شود.")));
    QVERIFY(!form->findChild<QAction *>("aTaxKeyUnprotect")->isEnabled());

    // A group without the rights finds the choice off.
    QVERIFY(TLib::SecureForm(form, QStringLiteral("0")));
    QVERIFY(!form->findChild<QAction *>("aTaxKeyChoose")->isEnabled());
    Seams::clear();
    // A disabled action ignores trigger(), so not even the file dialog opens.
    form->findChild<QAction *>("aTaxKeyChoose")->trigger();
    QVERIFY(Seams::shown().isEmpty());
    // Leaves neither the remembered password nor the changed folder to the tests that follow.
    TaxKeyUnlock::Forget();
    ProgramFolder::setPath(oldFolder);
  }

  // The tax system's page: refused values are told together and nothing is
  // stored; once a memory ID is set the particulars' economic code must fit.
  void taxpayersPage() {
    TestDb db;
    auto *form = new TSettingForm;
    form->show();
    child<QTabWidget>(form, "PageControl")->setCurrentWidget(child<QWidget>(form, "TaxpayersPage"));
    // Only the last letter is wrong: B is not among the letters the message lists. The box turns
    // the text into capitals while it is typed.
    type(edit(form, "TaxMemoryIdEdit"), "def5gb");
    QCOMPARE(edit(form, "TaxMemoryIdEdit")->text(), QStringLiteral("DEF5GB"));
    type(edit(form, "TaxBranchCodeEdit"), "12");
    press(form, "TaxpayersSaveButton");
    // The refusals come as one message with a line for each, in the order memory ID, branch code,
    // economic code. Splitting it checks the wording, the order and the count together.
    QCOMPARE(Seams::shownTexts().last().split('\n'),
             (QStringList{"شناسه یکتای حافظه مالیاتی ۶ نویسه از ۱ تا ۹ و حروف A D E F G H K M N O P R T W X Y Z است",
                          "کد شعبه ۲ رقم است",
                          "کد اقتصادی کسب‌وکار را در برگه اطلاعات فردی وارد کنید (۱۱ یا ۱۴ رقم)"}));
    QCOMPARE(stored("TaxMemoryId"), QString());

    set("cCodeEghtesadi", "10100302746");
    edit(form, "TaxMemoryIdEdit")->clear();
    // H is an allowed letter, so this ID passes. The economic code was changed only in the
    // database after the window opened, so the save has to judge the stored code, not the one in
    // the particulars' box.
    type(edit(form, "TaxMemoryIdEdit"), "def5gh");
    edit(form, "TaxBranchCodeEdit")->clear();
    type(edit(form, "TaxBranchCodeEdit"), "0001");
    press(form, "TaxpayersSaveButton");
    QCOMPARE(Seams::shownTexts().last(), kSaved);
    QCOMPARE(stored("TaxMemoryId"), QStringLiteral("DEF5GH"));
    // The branch code is kept as text; read as a number it would lose its leading zeros.
    QCOMPARE(stored("TaxBranchCode"), QStringLiteral("0001"));
    saveShot(form, "settings-taxpayers.png");

    child<QTabWidget>(form, "PageControl")->setCurrentIndex(0);
    edit(form, "cCodeEghtesadiEdit")->clear();
    // Ten digits, where 11 or 14 are needed now that a memory ID is stored. Other tests save a
    // code of 12 digits without a refusal, as no memory ID is set there.
    type(edit(form, "cCodeEghtesadiEdit"), "4111111111");
    press(form, "SaveButton");
    QCOMPARE(Seams::shownTexts().last(), QStringLiteral("کد اقتصادی کسب‌وکار ۱۰ رقم است"));
    QCOMPARE(stored("cCodeEghtesadi"), QStringLiteral("10100302746"));
  }

  // Where the station's data lives: tested against a port nobody listens on,
  // stored without the password typed for the test.
  void connectionPage() {
    TestDb db;
    ProgramFolder::setPath(db.folder());
    // Without a connection file the page starts from its default engine, SQLite, for which the
    // server's boxes and the connection test are disabled.
    QFile::remove(ConnectionFile::path(db.folder()));
    auto *form = new TSettingForm;
    form->show();
    child<QTabWidget>(form, "PageControl")->setCurrentWidget(child<QWidget>(form, "ConnectionPage"));
    QCOMPARE(combo(form, "EngineCombo")->value(), QStringLiteral("SQLite"));
    QVERIFY(!child<QLineEdit>(form, "HostEdit")->isEnabled());
    QVERIFY(!child<QPushButton>(form, "ConnectionTestButton")->isEnabled());
    combo(form, "EngineCombo")->setValue("PostgreSQL");
    child<QLineEdit>(form, "HostEdit")->setText("127.0.0.1");
    child<QSpinBox>(form, "PortEdit")->setValue(1);
    child<QLineEdit>(form, "DatabaseEdit")->setText("shop");
    // The database is filled in and only the user is empty. One message covers both fields, and
    // the refused save must not create the file.
    press(form, "ConnectionSaveButton"); // no user yet
    QCOMPARE(Seams::shownTexts().last(), QStringLiteral("نام پایگاه داده و کاربر سرور را وارد کنید."));
    QVERIFY(!QFile::exists(ConnectionFile::path(db.folder())));
    child<QLineEdit>(form, "UserEdit")->setText("counter1");
    child<QLineEdit>(form, "PasswordEdit")->setText("secret");
    press(form, "ConnectionTestButton");
    // Only the beginning is compared; what follows it is left open.
    QVERIFY(child<QLabel>(form, "ConnectionAnswer")->text().startsWith(QStringLiteral("اتصال برقرار نشد")));
    press(form, "ConnectionSaveButton");
    const ConnectionSettings s = ConnectionFile::read(db.folder());
    QCOMPARE(int(s.engine), int(DbEngine::PostgreSQL));
    // User, host, port and database come back from the file as typed, and there is no password
    // between the user and the @.
    QCOMPARE(s.server.uri(), QStringLiteral("postgresql://counter1@127.0.0.1:1/shop"));
    QFile file(ConnectionFile::path(db.folder()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Searches the raw file, so the password would be found under whatever name it had been
    // written.
    QVERIFY(!file.readAll().contains("secret"));
    ProgramFolder::setPath(QString());
  }

  // Enter goes from box to box as in every editor: the text typed after it
  // lands in the next box and nothing is saved until the page's last box.
  void enterMovesToTheNextBox() {
    TestDb db;
    auto *form = new TSettingForm;
    form->show();
    // QApplication::focusWidget() returns null unless one of the program's windows is active, so
    // the window is activated before the focus is followed.
    QApplication::setActiveWindow(form);
    ZvEdit *name = edit(form, "cFullNameEdit");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(Seams::shownTexts().isEmpty()); // no save, no message
    QWidget *next = QApplication::focusWidget();
    QVERIFY(next && next != name && child<QWidget>(form, "ParticularsPage")->isAncestorOf(next));
    // The keypad's Enter has its own key code, different from Key_Return, so it is tried
    // separately.
    QTest::keyClick(next, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(Seams::shownTexts().isEmpty());
    // The general page: Enter in the tax box, its last, saves the rate.
    child<QTabWidget>(form, "PageControl")->setCurrentWidget(child<QWidget>(form, "GeneralPage"));
    ZvEdit *tax = edit(form, "TaxValueEdit");
    tax->clear();
    type(tax, "10");
    QTest::keyClick(tax, Qt::Key_Return);
    // value(0) gives an empty text if nothing was shown, so the check fails instead of reading
    // past the end. The message is what proves the save here, because 10 is also the rate the test
    // database starts with.
    QCOMPARE(Seams::shownTexts().value(0), kSaved);
    QCOMPARE(stored("TaxValue"), QStringLiteral("10"));
  }

  void opensWithTheStoredValues() {
    TestDb db;
    const Places p = places();
    set("cFullName", "فروشگاه O'Neil");
    set("cPersonGroup", "2");
    set("cSabtNo", "12345");
    set("cOstan", QString::number(p.province));
    set("cCity", QString::number(p.city));
    set("ShowGetBackupDialog", "0");
    set("TaxValue", "9");
    set("cNationalCode", "10101234567");
    set("cCodeEghtesadi", "411111111111");
    set("cMobile", "09121234567");
    set("cPhone", "02188776655");
    set("Sheba", "270170000000100324200001");
    set("CartNo", "6037991111111111");
    set("cCodePosti", "1315715511");
    set("cAddress", "خيابان آزادي، پلاك ۱۲");
    // A QPointer because the window is deleted and replaced within the test; it becomes null by
    // itself when the window goes.
    QPointer<TSettingForm> form = new TSettingForm;
    form->show();
    QCOMPARE(edit(form, "cFullNameEdit")->text(), QStringLiteral("فروشگاه O'Neil"));
    // value() is the stored key, not the text shown. Kind 2 has a registration number, so its box
    // is enabled and the label below asks for the national identifier instead of the national
    // code.
    QCOMPARE(combo(form, "cPersonGroupCombo")->value(), QStringLiteral("2"));
    QCOMPARE(child<QLabel>(form, "NationalCodeLabel")->text(), QStringLiteral("شناسه ملی:"));
    QVERIFY(edit(form, "cSabtNoEdit")->isEnabled());
    QCOMPARE(combo(form, "cCityCombo")->value(), QString::number(p.city));
    QVERIFY(!child<QCheckBox>(form, "ShowGetBackupDialogCheck")->isChecked());
    QCOMPARE(edit(form, "TaxValueEdit")->text(), QStringLiteral("9"));
    QVERIFY(child<QLabel>(form, "LogoImage")->pixmap().isNull());
    saveShot(form, "settings-particulars.png");
    // The next window must read the changed city from the database, so this one goes first.
    delete form;

    // A stored city of another province is not selected.
    set("cCity", QString::number(p.otherCity));
    form = new TSettingForm;
    form->show();
    // The stored city does not belong to the stored province, so the box stays without a choice,
    // and no message is shown for it.
    QCOMPARE(combo(form, "cCityCombo")->value(), QString());
    QVERIFY(Seams::shownTexts().isEmpty());
  }

  // Natural person: the registration number emptied and disabled on screen and
  // stored empty; the economic code stays (a one-person shop has one too).
  void kindSwitchClearsTheRegistrationNumber() {
    TestDb db;
    const Places p = places();
    set("cPersonGroup", "2");
    set("cSabtNo", "12345");
    set("cCodeEghtesadi", "411111111111");
    set("cOstan", QString::number(p.province));
    set("cCity", QString::number(p.city));
    auto *form = new TSettingForm;
    form->show();
    ZvCombo *kind = combo(form, "cPersonGroupCombo");
    // Chosen by its visible text. findText() returns -1 for a text that is not in the list, which
    // would clear the choice, so this text has to match the box's entry.
    kind->setCurrentIndex(kind->findText("حقیقی"));
    QCOMPARE(child<QLabel>(form, "NationalCodeLabel")->text(), QStringLiteral("کد ملی:"));
    QVERIFY(edit(form, "cSabtNoEdit")->text().isEmpty() && !edit(form, "cSabtNoEdit")->isEnabled());
    QVERIFY(edit(form, "cCodeEghtesadiEdit")->text() == "411111111111" && edit(form, "cCodeEghtesadiEdit")->isEnabled());
    // Persian digits typed into a digits-only field arrive as 0-9.
    type(edit(form, "cMobileEdit"), "۰۹۱۲۱۲۳۴۵۶۷");
    press(form, "SaveButton");
    QCOMPARE(Seams::shownTexts(), QStringList{kSaved});
    // The natural person's key. The number 12345 stored before is overwritten with an empty text,
    // while the economic code and the city keep their values.
    QCOMPARE(stored("cPersonGroup"), QStringLiteral("1"));
    QCOMPARE(stored("cSabtNo"), QString());
    QCOMPARE(stored("cCodeEghtesadi"), QStringLiteral("411111111111"));
    QCOMPARE(stored("cMobile"), QStringLiteral("09121234567"));
    QCOMPARE(stored("cCity"), QString::number(p.city));
  }

  void ibanIsCheckedAndAFailedSaveChangesNothing() {
    TestDb db;
    set("cFullName", "قديم");
    auto *form = new TSettingForm;
    form->show();
    edit(form, "cFullNameEdit")->setText("جديد");
    // Only the last digit is wrong. With IR and the check digits 27 moved to the end, as the IBAN
    // check does, the number ending in 01 leaves 1 when divided by 97 and this one leaves 28.
    edit(form, "ShebaEdit")->setText("270170000000100324200002");
    press(form, "SaveButton");
    QCOMPARE(Seams::shownTexts(), QStringList{"شماره شبا معتبر نیست."});
    QCOMPARE(edit(form, "ShebaEdit")->frameColor(), QColor(255, 0, 0));
    // The name had been changed in the window too, so one refused field holds back the whole page.
    QCOMPARE(stored("cFullName"), QStringLiteral("قديم"));

    Seams::clear();
    // The same account number in groups, this time valid. The spaces are accepted in the box and
    // removed before it is stored, as the last check shows.
    edit(form, "ShebaEdit")->setText("27 0170 0000 0010 0324 2000 01");
    // RAISE(ABORT) undoes only the statement that fired the trigger. Values written earlier in the
    // same save go back only if the save rolls back its whole transaction, which the name's check
    // below relies on.
    TLib::ExecSql("CREATE TRIGGER Fail BEFORE UPDATE ON Setting WHEN NEW.SettingName = 'cMobile' "
                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    press(form, "SaveButton");
    QCOMPARE(Seams::shownTexts(), QStringList{"خطا در ذخیره اطلاعات"});
    QCOMPARE(stored("cFullName"), QStringLiteral("قديم"));

    Seams::clear();
    TLib::ExecSql("DROP TRIGGER Fail");
    // The boxes kept their contents through both failures, so the same press now succeeds with
    // nothing typed again.
    press(form, "SaveButton");
    QCOMPARE(Seams::shownTexts(), QStringList{kSaved});
    QCOMPARE(stored("cFullName"), QStringLiteral("جديد"));
    QCOMPARE(stored("Sheba"), QStringLiteral("270170000000100324200001"));
  }

  void generalPage() {
    TestDb db;
    // With no row to update, the save has to insert one. Until then the box shows unchecked.
    TLib::ExecSql("DELETE FROM Setting WHERE SettingName = 'ShowGetBackupDialog'");
    auto *form = new TSettingForm;
    form->show();
    child<QTabWidget>(form, "PageControl")->setCurrentIndex(2);
    auto *ask = child<QCheckBox>(form, "ShowGetBackupDialogCheck");
    QVERIFY(!ask->isChecked());
    press(form, "BackupAskSaveButton");
    QCOMPARE(stored("ShowGetBackupDialog"), QStringLiteral("0")); // the missing row is made
    ask->setChecked(true);
    press(form, "BackupAskSaveButton");
    QCOMPARE(stored("ShowGetBackupDialog"), QStringLiteral("1"));

    ZvEdit *tax = edit(form, "TaxValueEdit");
    // The rates every invoice line would refuse: the same parser decides.
    for (const QString &bad : {QString("abc"), QString(), QString("101"), QString("9.1234567"), QString("0.00000001")}) {
      // In turn: no number, nothing at all, above 100, seven decimals and eight decimals. A
      // refusal gives exactly one message and leaves the stored rate at 10.
      Seams::clear();
      tax->setText(bad);
      press(form, "TaxSaveButton");
      QCOMPARE(Seams::shownTexts().size(), 1);
      QVERIFY(Seams::shownTexts().first().startsWith("درصد مالیات"));
      QCOMPARE(stored("TaxValue"), QStringLiteral("10"));
    }
    Seams::clear();
    tax->clear();
    // Persian digits with a plain point. The stored text and the box afterwards both hold 9.5 in
    // the digits 0-9.
    type(tax, "۹.۵");
    press(form, "TaxSaveButton");
    QCOMPARE(Seams::shownTexts(), QStringList{kSaved});
    QCOMPARE(stored("TaxValue"), QStringLiteral("9.5"));
    QCOMPARE(tax->text(), QStringLiteral("9.5"));
    // Arabic-Indic digits with the Arabic decimal sign, as the invoices read them.
    Seams::clear();
    tax->clear();
    type(tax, "٥٫٥");
    press(form, "TaxSaveButton");
    QCOMPARE(Seams::shownTexts(), QStringList{kSaved});
    QCOMPARE(stored("TaxValue"), QStringLiteral("5.5"));
    // Puts a plain rate back for the picture; nothing is checked after this save.
    tax->setText(QStringLiteral("9.5"));
    press(form, "TaxSaveButton");
    saveShot(form, "settings-general.png");
  }

  void logoLoadDeleteAndBack() {
    TestDb db;
    QTemporaryDir dir;
    const QString png = dir.filePath("logo.png");
    const QString jpeg = dir.filePath("photo.png"); // a JPEG under a .png name
    // The size is used again below to recognise this logo after it has been read back.
    QImage logo(240, 120, QImage::Format_RGB32);
    logo.fill(QColor(20, 90, 160));
    {
      // The painter lives in its own block, so painting has ended before the image is saved.
      QPainter painter(&logo);
      painter.setPen(Qt::white);
      QFont font = painter.font();
      font.setPointSize(22);
      font.setBold(true);
      painter.setFont(font);
      painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("فروشگاه نمونه"));
    }
    QVERIFY(logo.save(png, "PNG"));
    QFile jpegFile(jpeg);
    QVERIFY(jpegFile.open(QIODevice::WriteOnly));
    jpegFile.write(encodedPicture("JPEG", Qt::red));
    jpegFile.close();

    QPointer<TSettingForm> form = new TSettingForm;
    form->show();
    child<QTabWidget>(form, "PageControl")->setCurrentIndex(1);
    Seams::queueFileName(png);
    press(form, "LogoLoadButton");
    QCOMPARE(Seams::shownTexts(), QStringList{"تصویر ذخيره شد."});
    // The file dialog is the first entry of shown(), while shownTexts() held only the message.
    QCOMPARE(Seams::shown().first().filter, QStringLiteral("PNG Image File (*.png)"));
    const QByteArray storedLogo = TLib::LoadPicBytes("Setting", "BINARYVALUE", "SettingName", "CompanyLogo");
    // Equal byte for byte: the chosen file is stored as it is, not encoded again.
    QCOMPARE(storedLogo, fileBytes(png));
    QVERIFY(!child<QLabel>(form, "LogoImage")->pixmap().isNull());
    saveShot(form, "settings-logo.png");

    // Beyond the pictures' limits: refused with the reason, the stored logo kept.
    const QString wide = dir.filePath("wide.png");
    // One pixel over the limit of 4000 in width. With a height of 2 the file stays small, so only
    // the width can be the reason.
    QImage tooWide(4001, 2, QImage::Format_RGB32);
    tooWide.fill(Qt::white);
    QVERIFY(tooWide.save(wide, "PNG"));
    const QString heavy = dir.filePath("heavy.png");
    QFile heavyFile(heavy);
    QVERIFY(heavyFile.open(QIODevice::WriteOnly));
    // A PNG reader stops at the end mark, so this still decodes as a picture of 240 by 120. Two
    // mebibytes of zeros on top of the real file put it over the size limit, and only that refuses
    // it.
    heavyFile.write(fileBytes(png) + QByteArray(2 * 1024 * 1024, '\0')); // a PNG with a big tail
    heavyFile.close();
    for (const QString &refused : {wide, heavy}) {
      Seams::clear();
      Seams::queueFileName(refused);
      press(form, "LogoLoadButton");
      QCOMPARE(Seams::shownTexts(),
               QStringList{"تصویر ذخيره نشد. تصویر بزرگ‌تر از حد مجاز است (حداکثر ۲ مگابایت و ۴۰۰۰ نقطه)."});
      QCOMPARE(TLib::LoadPicBytes("Setting", "BINARYVALUE", "SettingName", "CompanyLogo"), storedLogo);
    }

    Seams::clear();
    Seams::queueFileName(jpeg);
    press(form, "LogoLoadButton");
    // The file's content decides, not its name: the dialog's filter would let this one through.
    QCOMPARE(Seams::shownTexts(), QStringList{"تصویر ذخيره نشد. فایل انتخاب‌شده تصویر PNG نیست."});
    QCOMPARE(TLib::LoadPicBytes("Setting", "BINARYVALUE", "SettingName", "CompanyLogo"), storedLogo);

    // Emptied first, so that the size found below can only come from leaving the window.
    CompanyLogoImage = QImage();
    press(form, "ReturnButton");
    // Leaving may delete the window or only hide it; the null test comes first so that a deleted
    // one is not touched.
    QVERIFY(!form || !form->isVisible());
    QCOMPARE(CompanyLogoImage.size(), QSize(240, 120));

    form = new TSettingForm;
    form->show();
    QVERIFY(!child<QLabel>(form, "LogoImage")->pixmap().isNull());
    Seams::clear();
    press(form, "LogoDeleteButton");
    QCOMPARE(Seams::shownTexts(), QStringList{"تصویر حدف شد."});
    QVERIFY(child<QLabel>(form, "LogoImage")->pixmap().isNull());
    // Clearing the picture on screen is not enough; the stored bytes must be gone as well.
    QVERIFY(TLib::LoadPicBytes("Setting", "BINARYVALUE", "SettingName", "CompanyLogo").isEmpty());
  }

  // Values that could not be read are never saved over the stored ones.
  void pageThatFailedToLoadCannotBeSaved_data() {
    QTest::addColumn<QString>("statement");
    // The two flags say whether the save buttons of that page must still be enabled after the
    // statement has run.
    QTest::addColumn<bool>("particulars");
    QTest::addColumn<bool>("general");
    // Renaming a table makes reading it fail. The provinces are needed only by the particulars, so
    // the general page stays usable; without the settings neither page can be saved.
    QTest::newRow("no provinces") << "ALTER TABLE Ostan RENAME TO OstanGone" << false << true;
    QTest::newRow("no settings") << "ALTER TABLE Setting RENAME TO SettingGone" << false << false;
  }

  void pageThatFailedToLoadCannotBeSaved() {
    QFETCH(QString, statement);
    QFETCH(bool, particulars);
    QFETCH(bool, general);
    TestDb db;
    // Has to run before the window is made, because the values are read while it is being created.
    TLib::ExecSql(statement);
    auto *form = new TSettingForm;
    form->show();
    // One message even when both pages are affected.
    QCOMPARE(Seams::shownTexts().size(), 1);
    QVERIFY(Seams::shownTexts().first().startsWith("Error in FormCreate: "));
    QCOMPARE(child<QPushButton>(form, "SaveButton")->isEnabled(), particulars);
    QCOMPARE(child<QPushButton>(form, "TaxSaveButton")->isEnabled(), general);
    QCOMPARE(child<QPushButton>(form, "BackupAskSaveButton")->isEnabled(), general);
  }
};

// The include after it brings in the generated meta-object code, which a class with Q_OBJECT
// defined in a .cpp file needs; without it the program does not link.
QTEST_MAIN(TstSettingForm)
#include "tst_settingform.moc"

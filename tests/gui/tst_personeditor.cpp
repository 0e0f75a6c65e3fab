// The customer editor driven through its controls: a natural person and a
// legal entity entered from start to end, refused input, the duplicate
// national code, the province -> city choice and a storage error.
#include "common/records.h"
#include "controls/checkedcontrols.h"
#include "core/testdb.h"
#include "customers/core/customervalues.h"
#include "customers/personeditform.h"
#include "windowservices/fieldchecklist.h"
#include "gui/modaldriver.h"
#include "gui/person_fixture.h"
#include "windowservices/seams.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlRecord>
#include <QtTest>

using namespace CatalogueTest;
using namespace PersonTest;

namespace {

ZvEdit *edit(QWidget *window, const char *name) {
  return child<ZvEdit>(window, name);
}
ZvCombo *combo(QWidget *window, const char *name) {
  return child<ZvCombo>(window, name);
}

// NewPersonId is how the editor reports the number it stored. It is set back to 0 here, so a 0
// after a save means that nothing was stored, and a number left by an earlier test cannot be
// mistaken for a new one.
TPersonEditForm *openEditor() {
  NewPersonId = 0;
  auto *form = new TPersonEditForm;
  form->show();
  return form;
}

// Goes through the button and not a call to the form, so the button's connection is tested too.
void clickSave(QWidget *form) {
  child<QPushButton>(form, "SaveButton")->click();
}

// The query is already on its first row when it is returned, so there is no next() here. Without a
// row the result is an empty record, whose values all read as null.
QSqlRecord personRow(qint64 id) {
  auto query = TLib::RunQuery("SELECT * FROM Person WHERE PersonId = ?", {id});
  return query->isValid() ? query->record() : QSqlRecord();
}

// The first province with at least two cities, and two of its cities.
struct Place {
  // Holds two provinces and one city of the first, which is enough to choose a city and then move
  // to a province where it does not belong.
  QString province, otherProvince, city;
  qint64 cityId = 0;
};
Place aPlace() {
  // The join leaves out provinces without cities, so there is a city to choose. Sorting by
  // province and then by city gives the first city by name, which is why the city list is expected
  // to have it at the top.
  auto q = TLib::RunQuery("SELECT o.OstanName, c.CityName, c.CityId FROM Ostan o JOIN City c ON c.OstanId = o.OstanId "
                          "ORDER BY o.OstanName, c.CityName LIMIT 1");
  Place p{q->value(0).toString(), {}, q->value(1).toString(), q->value(2).toLongLong()};
  // The next province by name. It comes from a query of its own and may be one without cities.
  p.otherProvince =
      TLib::ScalarQuery("SELECT OstanName FROM Ostan WHERE OstanName > ? ORDER BY OstanName LIMIT 1", {p.province})
          .toString();
  return p;
}

} // namespace

// The number a new customer gets tells how a test began. fillPeople() leaves five customers, so
// the next is 6; tests that skip it start from an empty table and get 1. Fields are found by
// object name, so renaming a control breaks the tests when they run and not when they compile.
class TestPersonEditor : public CatalogueWindowTest {
  Q_OBJECT

private slots:
  // Fills in the form as a user would and compares the stored row column by column. The first
  // checks fix the state of a new editor: a natural person, the two legal entity codes disabled,
  // and the sex enabled but not chosen.
  void naturalPersonFromStartToEnd() {
    TestDb db;
    fillPeople();
    QPointer<TPersonEditForm> form = openEditor();
    QCOMPARE(form->objectName(), QStringLiteral("PersonEditForm"));
    QCOMPARE(child<QLabel>(form, "HeadingLabel")->text(), QStringLiteral("اطلاعات مشتریان"));
    QCOMPARE(combo(form, "PersonGroupCombo")->currentText(), QStringLiteral("حقیقی"));
    QCOMPARE(child<QLabel>(form, "NationalCodeLabel")->text(), QStringLiteral("کد ملی :"));
    QVERIFY(!edit(form, "SabtNoEdit")->isEnabled());
    QVERIFY(!edit(form, "CodeEghtesadiEdit")->isEnabled());
    QVERIFY(combo(form, "SexCombo")->isEnabled());
    QVERIFY(combo(form, "SexCombo")->value().isEmpty());

    type(edit(form, "PersonFullNameEdit"), QString::fromUtf8("\u0645\u0647\u062F\u06CC \u06A9\u0627\u0645\u06CC")); // Persian yeh, keheh
    // Enter goes on to the next box, as Tab does.
    QTest::keyClick(edit(form, "PersonFullNameEdit"), Qt::Key_Return);
    // The focus has moved on and the window is still open: Enter in a field must not act as the
    // save button.
    QCOMPARE(form->focusWidget(), combo(form, "PersonGroupCombo"));
    QVERIFY(form->isVisible());
    // Letters typed into digit fields vanish as they are typed.
    type(edit(form, "NationalCodeEdit"), QString::fromUtf8("00x1234-\u06F5\u06F6\u06F60")); // Persian 5, 6, 6
    QCOMPARE(edit(form, "NationalCodeEdit")->text(), QStringLiteral("0012345660"));
    type(edit(form, "MobileEdit"), QStringLiteral("0912a7654321"));
    QCOMPARE(edit(form, "MobileEdit")->text(), QStringLiteral("09127654321"));
    type(edit(form, "PhoneEdit"), QStringLiteral("88776655"));
    type(edit(form, "CodePostiEdit"), QStringLiteral("1234567890"));
    type(edit(form, "EmailEdit"), QStringLiteral("mahdi@mail.ir"));
    type(edit(form, "AddressEdit"), QStringLiteral("خيابان 12، پلاک 3/1"));
    choose(combo(form, "SexCombo"), QStringLiteral("مذکر"));
    choose(combo(form, "RasmiOrNotCombo"), QStringLiteral("غیر رسمی"));
    const Place place = aPlace();
    // The province has to come first, because the city list is empty until one is chosen.
    choose(combo(form, "OstanCombo"), place.province);
    choose(combo(form, "CityCombo"), place.city);
    type(child<ZvMemo>(form, "CmntMemo"), QStringLiteral("مشتري قديمي"));

    clickSave(form);
    // After a successful save the window may be hidden or already deleted. QPointer turns null in
    // the second case, so both count as closed.
    QVERIFY(!form || !form->isVisible());
    QCOMPARE(NewPersonId, qint64(6)); // the largest number plus one
    QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("مشتری جدید با شماره 6 ثبت شد.")});
    const QSqlRecord row = personRow(6);
    // Typed with Persian yeh and keheh, stored with the Arabic letters U+064A and U+0643. The
    // escapes make visible a difference that can hardly be seen in print.
    QCOMPARE(row.value("PersonFullName").toString(), QString::fromUtf8("\u0645\u0647\u062F\u064A \u0643\u0627\u0645\u064A"));
    QCOMPARE(row.value("PersonGroupId").toInt(), 1);
    QCOMPARE(row.value("NationalCode").toString(), QStringLiteral("0012345660"));
    QCOMPARE(row.value("Mobile").toString(), QStringLiteral("09127654321"));
    QCOMPARE(row.value("Phone").toString(), QStringLiteral("88776655"));
    QCOMPARE(row.value("CodePosti").toString(), QStringLiteral("1234567890"));
    QCOMPARE(row.value("Email").toString(), QStringLiteral("mahdi@mail.ir"));
    // The city's own number is stored; the province served to narrow the list.
    QCOMPARE(row.value("CityId").toLongLong(), place.cityId);
    QCOMPARE(row.value("Sex").toInt(), 1);
    QCOMPARE(row.value("RasmiOrNot").toInt(), 0);
    // No control was touched for this one: a new customer starts out active.
    QCOMPARE(row.value("Active").toInt(), 1);
    QCOMPARE(row.value("Cmnt").toString(), QStringLiteral("مشتري قديمي"));
    // Fields that do not apply to a natural person are stored as NULL and not as empty text.
    QVERIFY(row.value("SabtNo").isNull());
    QVERIFY(row.value("CodeEghtesadi").isNull());
  }

  // Switches the kind back and forth before saving, to show which entries come back and which are
  // lost, then stores a legal entity whose code fails its check digit.
  void legalEntityAndTheKindSwitch() {
    TestDb db;
    QPointer<TPersonEditForm> form = openEditor();
    ZvCombo *kind = combo(form, "PersonGroupCombo");
    ZvCombo *sex = combo(form, "SexCombo");
    // A sex is chosen first so that the switch has something to clear. It does not come back with
    // the natural person, unlike the registration number typed below.
    choose(sex, QStringLiteral("مؤنث"));
    choose(kind, QStringLiteral("حقوقی"));
    QCOMPARE(child<QLabel>(form, "NationalCodeLabel")->text(), QStringLiteral("شناسه ملی :"));
    QVERIFY(edit(form, "SabtNoEdit")->isEnabled());
    QVERIFY(edit(form, "CodeEghtesadiEdit")->isEnabled());
    QVERIFY(!sex->isEnabled());
    QVERIFY(sex->value().isEmpty());
    type(edit(form, "SabtNoEdit"), QStringLiteral("4521"));
    choose(kind, QStringLiteral("حقیقی"));
    QVERIFY(sex->isEnabled());
    QVERIFY(sex->value().isEmpty());
    QVERIFY(edit(form, "SabtNoEdit")->text().isEmpty());
    choose(kind, QStringLiteral("حقوقی")); // the code typed before comes back
    QCOMPARE(edit(form, "SabtNoEdit")->text(), QStringLiteral("4521"));
    edit(form, "SabtNoEdit")->clear();

    // A check digit that fails is shown beside the code, by the kind's rule, and does not block.
    QLabel *warning = child<QLabel>(form, "NationalCodeWarning");
    ZvEdit *code = edit(form, "NationalCodeEdit");
    // This code and the 10380284790 used next differ in their last digit, the check digit: 0 holds
    // and 1 fails.
    type(code, QStringLiteral("10380284791"));
    leave(code);
    QVERIFY(warning->isVisible());
    QCOMPARE(warning->text(), QStringLiteral("رقم کنترل شناسه ملی درست نیست."));
    code->clear();
    type(code, QStringLiteral("10380284790"));
    // Looked at before the field is left: the warning of the first code must be gone already while
    // the new one is typed. The check itself comes when the focus goes.
    QVERIFY(!warning->isVisible());
    leave(code);
    QVERIFY(!warning->isVisible());
    // The change of kind alone repeats the check, without entering the field again. The same
    // eleven digits that held for a legal entity fail by the natural person's rule.
    choose(kind, QStringLiteral("حقیقی")); // not a ten-digit natural code
    QVERIFY(warning->isVisible());
    QCOMPARE(warning->text(), QStringLiteral("رقم کنترل کد ملی درست نیست."));
    choose(kind, QStringLiteral("حقوقی"));
    code->clear();
    // The failing code is put back, so the save below shows that the warning does not stand in its
    // way.
    type(code, QStringLiteral("10380284791"));

    type(edit(form, "PersonFullNameEdit"), QStringLiteral("شركت آرين"));
    type(edit(form, "SabtNoEdit"), QStringLiteral("12345"));
    type(edit(form, "CodeEghtesadiEdit"), QStringLiteral("14001234567890"));
    choose(combo(form, "RasmiOrNotCombo"), QStringLiteral("رسمی"));
    leave(code);
    QVERIFY(warning->isVisible());
    clickSave(form); // stored all the same
    QCOMPARE(NewPersonId, qint64(1));
    const QSqlRecord row = personRow(1);
    QCOMPARE(row.value("PersonGroupId").toInt(), 2);
    QCOMPARE(row.value("NationalCode").toString(), QStringLiteral("10380284791"));
    QCOMPARE(row.value("SabtNo").toString(), QStringLiteral("12345"));
    QCOMPARE(row.value("CodeEghtesadi").toString(), QStringLiteral("14001234567890"));
    QCOMPARE(row.value("RasmiOrNot").toInt(), 1);
    // Fields left empty have to be NULL, and so does the sex chosen before the switch. The
    // column's name goes into the failure message, as the line alone would not tell which one was
    // wrong.
    for (const char *none : {"Sex", "CityId", "Mobile", "Phone", "Address", "Email", "CodePosti", "Cmnt"})
      QVERIFY2(row.value(none).isNull(), none);
  }

  // The tax system's buyer type: a foreign national's 12-digit ID under its own
  // name, stored with the type; a legal entity's economic code of another length
  // than 11 or 14 digits refused.
  void buyerTypeAndEconomicCode() {
    TestDb db;
    QPointer<TPersonEditForm> form = openEditor();
    choose(combo(form, "BuyerTypeCombo"), QStringLiteral("اتباع غیر ایرانی"));
    QCOMPARE(child<QLabel>(form, "NationalCodeLabel")->text(), QStringLiteral("کد فراگیر اتباع :"));
    ZvEdit *code = edit(form, "NationalCodeEdit");
    // One digit short of twelve, which gives the warning about the length. The "2" typed further
    // down is added to the same box and makes it 123456789012.
    type(code, QStringLiteral("12345678901"));
    leave(code);
    QCOMPARE(child<QLabel>(form, "NationalCodeWarning")->text(), QStringLiteral("کد فراگیر اتباع ۱۲ رقم است."));
    type(code, QStringLiteral("2"));
    leave(code);
    QVERIFY(!child<QLabel>(form, "NationalCodeWarning")->isVisible());
    type(edit(form, "PersonFullNameEdit"), QStringLiteral("جان اسميت"));
    saveScreenshot(form, QStringLiteral("customers-editor-buyertype.png"));
    clickSave(form);
    QCOMPARE(NewPersonId, qint64(1));
    // The type chosen by its name is stored as the number 4. The kind was left as natural person,
    // so the two are separate choices.
    QCOMPARE(personRow(1).value("BuyerType").toInt(), 4);
    QCOMPARE(personRow(1).value("NationalCode").toString(), QStringLiteral("123456789012"));

    // A second editor on the same table, so its customer gets the number 2. Opening it also sets
    // NewPersonId back to 0.
    form = openEditor();
    choose(combo(form, "PersonGroupCombo"), QStringLiteral("حقوقی"));
    type(edit(form, "PersonFullNameEdit"), QStringLiteral("شركت"));
    ZvEdit *economic = edit(form, "CodeEghtesadiEdit");
    // Twelve digits, between the accepted lengths of 11 and 14. Unlike a failing check digit in
    // the national code, this stops the save, so the field turns red. The eleven digits typed
    // afterwards go through.
    type(economic, QStringLiteral("411111111111"));
    clickSave(form);
    QVERIFY(isRed(economic));
    QCOMPARE(child<QLabel>(form, "InfoLabel")->text(), QStringLiteral("اطلاعات ورودي اشكال دارد! (کد اقتصادی)"));
    economic->clear();
    type(economic, QStringLiteral("10100123456"));
    clickSave(form);
    QCOMPARE(count("Person"), 2);
    // The buyer type was not touched in this editor, so NULL is stored and no default takes its
    // place.
    QVERIFY(personRow(2).value("BuyerType").isNull());
  }

  // No message contradicts another: the refusal goes once the form is valid,
  // and a code whose check digit fails gets the warning frame, never the green one.
  void messagesNeverContradict() {
    TestDb db;
    QPointer<TPersonEditForm> form = openEditor();
    auto *info = child<QLabel>(form, "InfoLabel");
    ZvEdit *name = edit(form, "PersonFullNameEdit");
    // Saving the empty form brings up the refusal that must later disappear.
    clickSave(form);
    QVERIFY(info->isVisible());
    QCOMPARE(info->text(), QStringLiteral("اطلاعات ورودي اشكال دارد! (نام کامل)"));
    type(name, QStringLiteral("نام"));
    leave(name);
    // No second save was made: leaving the mended field is enough to take the refusal away.
    QVERIFY(!info->isVisible());

    ZvEdit *code = edit(form, "NationalCodeEdit");
    // The first nine digits weighted 10 down to 2 give 8 + 14 + 18 + 20 + 20 + 18 + 14 = 112,
    // which leaves 2 when divided by 11. The check digit is therefore 11 - 2 = 9: the 8 here fails
    // and the 0012345679 typed later holds.
    type(code, QStringLiteral("0012345678"));
    leave(code);
    QVERIFY(child<QLabel>(form, "NationalCodeWarning")->isVisible());
    // Green would say the field is right beside a warning that says it is not, and red would say
    // that the save is blocked. The frame has a third colour for this state.
    QVERIFY(!isGreen(code) && !isRed(code));
    QCOMPARE(code->property("frameColor").value<QColor>(), TLib::WarningFrameColor());
    code->clear();
    type(code, QStringLiteral("0012345679"));
    leave(code);
    QVERIFY(isGreen(code));
    QVERIFY(!child<QLabel>(form, "NationalCodeWarning")->isVisible());
  }

  void refusedInput_data() {
    // Each row gives one field's object name, a text and whether the check accepts it. The lengths
    // lie on both sides of the rules: a mobile number passes with 11 digits or empty and fails
    // with 10, a landline passes with 7, 8 or 11 and fails with 9.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("mobile, 10 digits") << "MobileEdit" << "0912123456" << false;
    QTest::newRow("mobile, 11 digits") << "MobileEdit" << "09121234567" << true;
    QTest::newRow("mobile, empty") << "MobileEdit" << "" << true;
    QTest::newRow("landline, 9 digits") << "PhoneEdit" << "021887766" << false;
    QTest::newRow("landline, 7 digits") << "PhoneEdit" << "8877665" << true;
    QTest::newRow("landline, 8 digits") << "PhoneEdit" << "88776655" << true;
    QTest::newRow("landline, 11 digits") << "PhoneEdit" << "02188776655" << true;
    // The digits and the full stop are not what is refused here: the accepted address below has
    // digits, a slash and a Persian comma too, but no Latin letters.
    QTest::newRow("address with Latin letters") << "AddressEdit" << "Main St. 5" << false;
    QTest::newRow("address in Persian with signs") << "AddressEdit" << "کوچه 5/2، پلاک 1" << true;
  }
  void refusedInput() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    TestDb db;
    QPointer<TPersonEditForm> form = openEditor();
    ZvEdit *name = edit(form, "PersonFullNameEdit");
    ZvEdit *checked = edit(form, field.toLatin1().constData());
    type(checked, text);
    leave(checked);
    // Red and green are checked separately, so a field left without a colour would fail too. The
    // empty mobile number has to turn green like a filled one.
    QCOMPARE(isRed(checked), !valid);
    QCOMPARE(isGreen(checked), valid);

    // Save with an empty name as well: both are refused together, nothing is stored.
    auto *info = child<QLabel>(form, "InfoLabel");
    clickSave(form);
    QVERIFY(isRed(name));
    // The empty name counts as one error in each row, and a refused field adds the second.
    QCOMPARE(form->errorCounter(), valid ? 1 : 2);
    QVERIFY(info->isVisible());
    // The message names the fields to mend.
    const QString named = valid ? QStringLiteral("اطلاعات ورودي اشكال دارد! (نام کامل)")
                                : QStringLiteral("اطلاعات ورودي اشكال دارد! (نام کامل، %1)")
                                      .arg(field == QLatin1String("MobileEdit")  ? QStringLiteral("تلفن همراه")
                                           : field == QLatin1String("PhoneEdit") ? QStringLiteral("تلفن ثابت")
                                                                                 : QStringLiteral("آدرس"));
    // The name comes first and the checked field after it, joined by a Persian comma, so the order
    // of the names is part of what is tested.
    QCOMPARE(info->text(), named);
    QCOMPARE(info->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QVERIFY(form->isVisible());
    QCOMPARE(count("Person"), 0);
    QCOMPARE(NewPersonId, qint64(0));
    QVERIFY(Seams::shownTexts().isEmpty());

    // Mended, the same window stores it.
    type(name, QStringLiteral("نام"));
    // A refused text is removed and not corrected, as the three fields may be empty. Leaving the
    // field repeats its check.
    if (!valid) {
      checked->clear();
      leave(checked);
    }
    clickSave(form);
    // The window may be deleted once the customer is stored, so the counter is read only while the
    // form still exists.
    QCOMPARE(form ? form->errorCounter() : 0, 0);
    QCOMPARE(count("Person"), 1);
    QCOMPARE(NewPersonId, qint64(1));
  }

  void duplicateNationalCode() {
    TestDb db;
    fillPeople();
    QPointer<TPersonEditForm> form = openEditor();
    type(edit(form, "PersonFullNameEdit"), QStringLiteral("دوم"));
    ZvEdit *code = edit(form, "NationalCodeEdit");
    type(code, QStringLiteral("0012345679")); // customer 1's
    clickSave(form);
    auto *info = child<QLabel>(form, "InfoLabel");
    QCOMPARE(info->text(), QStringLiteral("کد ملی تکراری است!"));
    QVERIFY(form->isVisible());
    // The refused save added no row to the five from fillPeople().
    QCOMPARE(count("Person"), 5);
    QCOMPARE(NewPersonId, qint64(0));
    // Another code goes through.
    code->clear();
    type(code, QStringLiteral("0012345660"));
    clickSave(form);
    QCOMPARE(count("Person"), 6);
    // The refused try used up no number: the new one follows the largest stored number, which is
    // still 5.
    QCOMPARE(NewPersonId, qint64(6));

    // Customers without a code never clash.
    for (int i = 0; i < 2; ++i) {
      // Two customers without a code are stored one after the other. If an empty code took part in
      // the search for duplicates, the second would clash with the first.
      QPointer<TPersonEditForm> next = openEditor();
      type(edit(next, "PersonFullNameEdit"), QStringLiteral("بي کد"));
      clickSave(next);
      QVERIFY(!next || !next->isVisible());
    }
    // Five from the fixture, one with the other code and two without any: 5 + 1 + 2 = 8.
    QCOMPARE(count("Person"), 8);
  }

  void provinceChoosesTheCities() {
    TestDb db;
    QPointer<TPersonEditForm> form = openEditor();
    ZvCombo *province = combo(form, "OstanCombo");
    ZvCombo *city = combo(form, "CityCombo");
    // The provinces are there from the start, while the cities wait for a choice.
    QCOMPARE(province->count(), count("Ostan"));
    QCOMPARE(city->count(), 0);
    const Place place = aPlace();
    choose(province, place.province);
    // The combo's value is the province's number and not its name, so it can be bound straight to
    // OstanId.
    const int cities = TLib::ScalarQuery("SELECT COUNT(*) FROM City WHERE OstanId = ?", {province->value()}).toInt();
    QCOMPARE(city->count(), cities);
    QCOMPARE(city->itemText(0), place.city); // by name
    choose(city, place.city);
    // Choosing another province fills the city list anew and drops the chosen city. Otherwise the
    // customer could be stored with a city from a province that is no longer shown.
    choose(province, place.otherProvince);
    QVERIFY(city->value().isEmpty());
    QVERIFY(city->findText(place.city) < 0 || place.city.isEmpty());
    type(edit(form, "PersonFullNameEdit"), QStringLiteral("بي شهر"));
    clickSave(form);
    QVERIFY(personRow(1).value("CityId").isNull());
  }

  void storageErrorKeepsTheEditorOpen() {
    TestDb db;
    fillPeople();
    // The trigger makes SQLite refuse the insert itself, so the error takes the same path as a
    // real one. It is created after fillPeople(), whose own inserts it would refuse as well.
    TLib::ExecSql("CREATE TRIGGER FailInsert BEFORE INSERT ON Person BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    QPointer<TPersonEditForm> form = openEditor();
    type(edit(form, "PersonFullNameEdit"), QStringLiteral("تازه"));
    clickSave(form);
    QVERIFY(form && form->isVisible());
    QCOMPARE(NewPersonId, qint64(0));
    QCOMPARE(count("Person"), 5);
    const QStringList shown = Seams::shownTexts();
    // A storage error is told in a message box with the database's own text, where a refused field
    // is told in the InfoLabel.
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains("disk I/O error"), qPrintable(shown.first()));
    QCOMPARE(edit(form, "PersonFullNameEdit")->text(), QStringLiteral("تازه")); // kept for another try
    // The write lock is gone with the failed transaction: the next try can store.
    TLib::ExecSql("DROP TRIGGER FailInsert");
    // The same window saves again with the name it kept. The failed insert left no row behind, so
    // the customer gets the number 6 that the first try would have had.
    clickSave(form);
    QCOMPARE(NewPersonId, qint64(6));
  }
};

QTEST_MAIN(TestPersonEditor)
#include "tst_personeditor.moc"

// The three catalogue editors driven through their controls: new and edit
// paths, refused input, the "+" round trips, the goods/service switch, the
// price typed with blanks and a storage error.
#include "catalogue/core/catalogue_store.h"
#include "catalogue/core/cataloguevalues.h"
#include "catalogue/kalaeditform.h"
#include "catalogue/kalagroupform.h"
#include "catalogue/kalaoptioneditform.h"
#include "common/records.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "core/testdb.h"
#include "gui/catalogue_fixture.h"
#include "gui/modaldriver.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace CatalogueTest;

namespace {

// The parameter is a plain QWidget, so the same helper serves the forms a test creates and the
// modal windows handed to a ModalDriver step.
ZvEdit *edit(QWidget *window, const char *name) {
  return child<ZvEdit>(window, name);
}
ZvCombo *combo(QWidget *window, const char *name) {
  return child<ZvCombo>(window, name);
}

// Types into the control as the user does: focus, then one key event per character.
void type(QWidget *control, const QString &text) {
  // Nothing here removes the text already in the box: a test that replaces a value calls clear()
  // or selectAll() first, otherwise the new characters join the old ones.
  control->setFocus();
  typeText(control, text);
}

// The user leaves the control: its exit check runs.
void leave(QWidget *control) {
  // The event goes straight to the control and is handled before sendEvent returns, so the result
  // of the exit check can be tested on the next line. The real keyboard focus does not move.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(control, &out);
}

// The user picks an entry of a combo.
void choose(ZvCombo *box, const QString &text) {
  // findText gives -1 for a text the combo does not hold. The check stops there with the missing
  // text as its message, because setting index -1 would silently empty the choice.
  const int index = box->findText(text);
  QVERIFY2(index >= 0, qPrintable(text));
  box->setCurrentIndex(index);
  // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user.
  // It is emitted by hand so that slots connected to that signal run as well.
  emit box->activated(index);
}

// Reads the colour as a Qt property, so one helper covers edits and combos without a cast. A
// control without that property yields an invalid colour and counts as not red.
bool isRed(QWidget *control) {
  return control->property("frameColor").value<QColor>() == TLib::InvalidFrameColor();
}

// Two groups with goods: group 1 "لوازم" with goods 1 "يخچال", group 2 "ابزار"
// with goods 2 "دريل" and 3 "اره".
void fillCatalogue() {
  // The ids are written out because the tests count on them: the next group stored gets 3 and the
  // next goods 4. The names are spelled with the Arabic yeh, the letter the editors store.
  TLib::ExecSql("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (1, 'لوازم'), (2, 'ابزار')");
  TLib::ExecSql("INSERT INTO Kala (KalaId, KalaGroupId, KalaName) VALUES (1, 1, 'يخچال'), (2, 2, 'دريل'), "
                "(3, 2, 'اره')");
}

// A new goods editor, shown, with the group preselected (0: none).
TKalaEditForm *openNewGoods(qint64 presetGroup) {
  // The editor's constructor takes no arguments and reads these globals, so they must be set
  // before it runs. Callers keep the result in a QPointer, since an editor that has closed may
  // already be deleted.
  IsNewKala = true;
  PresetKalaGroupId = presetGroup;
  auto *form = new TKalaEditForm;
  form->show();
  return form;
}

// A new option editor, shown, with the goods preselected.
TKalaOptionEditForm *openNewOption(qint64 presetKala) {
  // Sets the goods but leaves PresetKalaGroupId as it is. A test that needs a certain group there,
  // for the "+" path into the goods editor, sets it before this call.
  IsNewKalaOption = true;
  PresetKalaId = presetKala;
  auto *form = new TKalaOptionEditForm;
  form->show();
  return form;
}

} // namespace

class TestKalaEditors : public CatalogueWindowTest {
  Q_OBJECT

private slots:
  // ---- Group editor

  void groupEditorRefusesAnEmptyNameThenStoresOnEnter() {
    TestDb db;
    fillCatalogue();
    IsNewKalaGroup = true;
    QPointer<TKalaGroupForm> form = new TKalaGroupForm;
    form->show();
    ZvEdit *name = edit(form, "KalaGroupNameEdit");
    // Two blanks are text to the control but not a name: the check treats them like an empty box.
    type(name, "  ");
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(isRed(name));
    QCOMPARE(form->errorCounter(), 1);
    auto *info = child<QLabel>(form, "InfoLabel");
    QVERIFY(info->isVisible());
    QCOMPARE(info->text(), QStringLiteral("اطلاعات ورودی دارای اشکال است. (نام گروه محصول)"));
    QCOMPARE(info->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // The refusal must leave no trace: still the two groups of fillCatalogue, the window open for
    // another try, and the flag telling a caller that nothing was saved.
    QCOMPARE(count("KalaGroup"), 2);
    QVERIFY(form->isVisible());
    QVERIFY(!KalaGroupSaved);

    // Persian yeh and keheh typed become the Arabic letters stored.
    name->clear();
    // Written as escapes because the two forms of each letter look alike in an editor. U+06A9 is
    // expected back as U+0643 and U+06CC as U+064A, while feh (U+0641) has one form and stays.
    type(name, QString::fromUtf8("\u06A9\u06CC\u0641")); // keheh, Persian yeh, feh
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(KalaGroupSaved);
    // Groups 1 and 2 exist, so the insert gets 3, and the editor hands that id back through the
    // same global that names the group in edit mode.
    QCOMPARE(EditKalaGroupId, qint64(3));
    QCOMPARE(Catalogue::LoadGroup(3)->KalaGroupName, QString::fromUtf8("\u0643\u064A\u0641"));
    // Saving closes the window. Whether the object is already deleted or merely hidden depends on
    // when Qt gets to it, so both are accepted.
    QVERIFY(!form || !form->isVisible());
  }

  // With IsNewKalaGroup false, save must update row 2 in place: the name changes while the count
  // stays 2 and the id stays 2. An insert by mistake would give 3 for both.
  void groupEditorEditsTheGivenGroup() {
    TestDb db;
    fillCatalogue();
    IsNewKalaGroup = false;
    EditKalaGroupId = 2;
    QPointer<TKalaGroupForm> form = new TKalaGroupForm;
    form->show();
    ZvEdit *name = edit(form, "KalaGroupNameEdit");
    QCOMPARE(name->text(), QStringLiteral("ابزار"));
    name->setText(QStringLiteral("ابزار برقي"));
    QVERIFY(form->save());
    QCOMPARE(Catalogue::LoadGroup(2)->KalaGroupName, QStringLiteral("ابزار برقي"));
    QCOMPARE(count("KalaGroup"), 2);
    QCOMPARE(EditKalaGroupId, qint64(2));
  }

  // ---- Goods editor

  void goodsEditorChecksThenStoresInTheChosenGroup() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaEditForm> form = openNewGoods(0); // no group preselected
    ZvCombo *group = combo(form, "KalaGroupCombo");
    ZvEdit *name = edit(form, "KalaNameEdit");
    QCOMPARE(group->count(), 2);
    // Without a preset the combo lists the groups but selects none. Were the first one selected by
    // itself, goods could land in a group nobody chose and the check below would find one error,
    // not two.
    QVERIFY(group->value().isEmpty());
    QVERIFY(!form->save());
    QVERIFY(isRed(name));
    QVERIFY(isRed(group));
    // Both required fields are missing, so the counter is 2 and the message names them in one go,
    // the name before the group.
    QCOMPARE(form->errorCounter(), 2);
    QCOMPARE(child<QLabel>(form, "InfoLabel")->text(),
             QStringLiteral("اطلاعات ورودی دارای اشکال است. (نام محصول، گروه محصول)"));
    QCOMPARE(count("Kala"), 3);

    type(name, QStringLiteral("پيچ گوشتي"));
    // The exit check judges the name again, which clears its red frame and takes the counter from
    // 2 to 1. The group still counts as wrong until an entry is chosen.
    leave(name);
    QVERIFY(!isRed(name));
    QCOMPARE(form->errorCounter(), 1);
    choose(group, QStringLiteral("ابزار"));
    QVERIFY(form->save());
    QVERIFY(KalaSaved);
    // A successful save reports through the globals: 4 is the id after the three goods present,
    // and the preset takes over the group just used, so the next new goods start there.
    QCOMPARE(EditKalaId, qint64(4));
    QCOMPARE(PresetKalaGroupId, qint64(2));
    QCOMPARE(Catalogue::LoadKala(4)->KalaGroupId, qint64(2));
  }

  // The preset is deliberately set to group 1 while goods 2 belong to group 2, otherwise the test
  // could not tell which of the two the editor had used.
  void goodsEditorEditsAndPresets() {
    TestDb db;
    fillCatalogue();
    IsNewKala = false;
    EditKalaId = 2;
    PresetKalaGroupId = 1;
    QPointer<TKalaEditForm> form = new TKalaEditForm;
    ZvCombo *group = combo(form, "KalaGroupCombo");
    QCOMPARE(edit(form, "KalaNameEdit")->text(), QStringLiteral("دريل"));
    // value() is the id of the chosen entry as text, not the name shown, hence "2" here and the
    // name in choose().
    QCOMPARE(group->value(), QStringLiteral("2")); // its own group, not the preset
    choose(group, QStringLiteral("لوازم"));
    QVERIFY(form->save());
    QCOMPARE(Catalogue::LoadKala(2)->KalaGroupId, qint64(1));
    // Moving goods to another group rewrites their row: still three goods, and the id is
    // unchanged.
    QCOMPARE(count("Kala"), 3);
    QCOMPARE(EditKalaId, qint64(2));
  }

  void goodsEditorPlusCreatesAGroup() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaEditForm> form = openNewGoods(1);
    ZvCombo *group = combo(form, "KalaGroupCombo");
    QCOMPARE(group->value(), QStringLiteral("1"));

    // "+", a name and Enter in the group editor: the new group is selected.
    ModalDriver driver;
    // The step has to be queued before the click. The click opens a modal window and does not
    // return until that window closes, so code after it could no longer type into the group
    // editor.
    driver.then([](QWidget *modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("KalaGroupForm"));
      ZvEdit *name = edit(modal, "KalaGroupNameEdit");
      type(name, QStringLiteral("رنگ"));
      QTest::keyClick(name, Qt::Key_Return);
    });
    child<QPushButton>(form, "KalaGroupNewButton")->click();
    QVERIFY(!driver.timedOut());
    QCOMPARE(group->count(), 3);
    QCOMPARE(group->value(), QStringLiteral("3"));
    // The group created through "+" also becomes the preset, as if goods had been saved in it.
    QCOMPARE(PresetKalaGroupId, qint64(3));

    // "+" left with return: the group chosen before stays selected.
    choose(group, QStringLiteral("ابزار"));
    driver.then(ModalDriver::clickButton("ReturnButton"));
    child<QPushButton>(form, "KalaGroupNewButton")->click();
    QVERIFY(!driver.timedOut());
    // The driver counts over its whole life: one window from the first "+" and one from this one.
    QCOMPARE(driver.seenCount(), 2);
    QCOMPARE(group->count(), 3);
    QCOMPARE(group->value(), QStringLiteral("2"));
    QCOMPARE(count("KalaGroup"), 3);
  }

  // ---- Option editor

  void newOptionOpensWithItsPresetsAndStoresThePrice() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaOptionEditForm> form = openNewOption(2);
    QCOMPARE(combo(form, "KalaCombo")->value(), QStringLiteral("2"));
    // The combo lists all three goods although group 2 has just two of them. The group combo shows
    // the group the preset goods belong to and does not narrow the list on opening.
    QCOMPARE(combo(form, "KalaCombo")->count(), 3); // every goods, by name
    QCOMPARE(combo(form, "KalaGroupCombo")->value(), QStringLiteral("2"));
    QCOMPARE(combo(form, "VahedCombo")->value(), QStringLiteral("1627"));
    QCOMPARE(combo(form, "KalaOrKhadamatCombo")->currentText(), QStringLiteral("کالا"));
    QCOMPARE(combo(form, "ActiveCombo")->currentText(), QStringLiteral("فعال"));
    QVERIFY(combo(form, "KalaGroupCombo")->isEnabled());

    // The blank is the thousands key.
    ZvEdit *price = edit(form, "PriceEdit");
    // Each blank appends three zeros and the text is regrouped: 125 becomes 125,000 after the
    // first blank and 125,000,000 after the second.
    type(price, "125  ");
    QCOMPARE(price->text(), QStringLiteral("125,000,000"));
    type(edit(form, "KalaOptionNameEdit"), QStringLiteral("سه كاره"));
    // A character that does not belong in the box is dropped and typing goes on: "3x0" leaves 30.
    // The barcode below works alike, losing "a" and "-" from "62a60-1", but its digits are not
    // grouped.
    type(edit(form, "NumberEdit"), "3x0");
    QCOMPARE(edit(form, "NumberEdit")->text(), QStringLiteral("30"));
    type(edit(form, "BarCodeEdit"), "62a60-1");
    QCOMPARE(edit(form, "BarCodeEdit")->text(), QStringLiteral("62601"));
    QVERIFY(form->save());
    QVERIFY(KalaOptionSaved);
    QCOMPARE(EditKalaOptionId, qint64(1));
    // SQLite can keep text in a number column, so the type is checked along with the value: the
    // separators shown in the box must be gone and the price stored as an integer.
    QCOMPARE(TLib::ScalarQuery("SELECT typeof(Price) || ':' || Price FROM KalaOption").toString(),
             QStringLiteral("integer:125000000"));
    // The optional fields tell a NULL column from a stored 0 or false, so comparing with
    // std::optional also proves that a value was written.
    const Catalogue::KalaOptionRecord stored = *Catalogue::LoadOption(1);
    QCOMPARE(stored.KalaId, std::optional<qint64>(2));
    QCOMPARE(stored.Number, std::optional<qint64>(30));
    QCOMPARE(stored.BarCode, QStringLiteral("62601"));
    QCOMPARE(stored.VahedId, std::optional<qint64>(1627));
    QCOMPARE(stored.KalaOrKhadamat, std::optional<bool>(true));
    QCOMPARE(stored.Active, std::optional<bool>(true));
    QVERIFY(stored.TaxCode.isEmpty());
  }

  // A Persian keyboard types ۰-۹ (or ٠-٩): price, stock and codes keep them
  // as 0-9 and store them so.
  void persianDigitsTypedAreStoredAsLatin() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaOptionEditForm> form = openNewOption(2);
    type(edit(form, "KalaOptionNameEdit"), QStringLiteral("سبز"));
    type(edit(form, "PriceEdit"), QStringLiteral("۱۲۵۰ "));
    QCOMPARE(edit(form, "PriceEdit")->text(), QStringLiteral("1,250,000"));
    // The two characters come from different digit blocks, a Persian four and an Arabic zero, so
    // one entry covers both sets. The price above also shows that the blank key works after
    // Persian digits: 1250 becomes 1,250,000.
    type(edit(form, "NumberEdit"), QStringLiteral("۴٠"));
    QCOMPARE(edit(form, "NumberEdit")->text(), QStringLiteral("40"));
    type(edit(form, "BarCodeEdit"), QStringLiteral("۶۲۶۰۱"));
    QVERIFY(form->save());
    const Catalogue::KalaOptionRecord stored = *Catalogue::LoadOption(EditKalaOptionId);
    QCOMPARE(stored.Price, qint64(1250000));
    QCOMPARE(stored.Number, std::optional<qint64>(40));
    QCOMPARE(stored.BarCode, QStringLiteral("62601"));
  }

  void serviceEmptiesAndFreesTheStock() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaOptionEditForm> form = openNewOption(1);
    ZvCombo *kind = combo(form, "KalaOrKhadamatCombo");
    ZvEdit *stock = edit(form, "NumberEdit");
    type(edit(form, "KalaOptionNameEdit"), QStringLiteral("نصب"));
    type(edit(form, "PriceEdit"), "5 ");
    // The stock gets a value first, so that the switch to a service has something to remove.
    type(stock, "7");

    choose(kind, QStringLiteral("خدمات"));
    QVERIFY(stock->text().isEmpty());
    QVERIFY(!stock->isEnabled());
    QVERIFY(!child<QLabel>(form, "NumberLabel")->isEnabled());

    // Back to goods: the stock stays empty and is required again.
    choose(kind, QStringLiteral("کالا"));
    QVERIFY(stock->isEnabled());
    QVERIFY(stock->text().isEmpty());
    QVERIFY(!form->save());
    QVERIFY(isRed(stock));
    QCOMPARE(form->errorCounter(), 1);
    QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("اطلاعات ورودی دارای اشکال است (موجودی)")});
    QCOMPARE(count("KalaOption"), 0);

    // A service is valid without stock and stores none.
    choose(kind, QStringLiteral("خدمات"));
    QVERIFY(form->save());
    const Catalogue::KalaOptionRecord stored = *Catalogue::LoadOption(EditKalaOptionId);
    // The column is NULL, not 0: zero would mean goods that have run out. The price typed before
    // the switches is kept, "5 " being 5000.
    QVERIFY(!stored.Number);
    QCOMPARE(stored.KalaOrKhadamat, std::optional<bool>(false));
    QCOMPARE(stored.Price, qint64(5000));
  }

  void changingTheGroupEmptiesTheGoodsChoice() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaOptionEditForm> form = openNewOption(1);
    ZvCombo *kala = combo(form, "KalaCombo");
    type(edit(form, "KalaOptionNameEdit"), QStringLiteral("قرمز"));
    type(edit(form, "PriceEdit"), "1000");
    type(edit(form, "NumberEdit"), "1");
    // Goods 1 belong to group 1, so they cannot stay chosen under group 2. The combo shrinks to
    // goods 2 and 3 and selects neither, which leaves the decision to the user.
    choose(combo(form, "KalaGroupCombo"), QStringLiteral("ابزار"));
    QCOMPARE(kala->count(), 2); // the goods of that group only
    QVERIFY(kala->value().isEmpty());
    QVERIFY(!form->save());
    QVERIFY(isRed(kala));
    // Name, price and stock were filled before the group changed, so the one error counted can
    // come from nothing but the emptied goods choice.
    QCOMPARE(form->errorCounter(), 1);
    QCOMPARE(count("KalaOption"), 0);
    choose(kala, QStringLiteral("اره"));
    QVERIFY(form->save());
    QCOMPARE(Catalogue::LoadOption(EditKalaOptionId)->KalaId, std::optional<qint64>(3));
  }

  void editOptionLoadsTheRecordAndLocksTheGroup() {
    TestDb db;
    fillCatalogue();
    // The row is the opposite of the defaults of a new option: a service, inactive, without stock
    // and with another unit. A default left standing by the loading code would show up in the
    // checks below.
    TLib::ExecSql(
        "INSERT INTO KalaOption (KalaOptionId, KalaOptionName, KalaId, Price, Number, KalaOrKhadamat, "
        "VahedId, Active, TaxCode, TaxRate) VALUES (4, 'تعمير', 2, 2500000, NULL, 0, 164, 0, '11', '9')");
    IsNewKalaOption = false;
    EditKalaOptionId = 4;
    PresetKalaId = 2;
    QPointer<TKalaOptionEditForm> form = new TKalaOptionEditForm;
    form->show();
    QVERIFY(!combo(form, "KalaGroupCombo")->isEnabled());
    QCOMPARE(combo(form, "KalaGroupCombo")->value(), QStringLiteral("2"));
    QCOMPARE(combo(form, "KalaCombo")->count(), 3); // all goods
    QCOMPARE(combo(form, "KalaCombo")->value(), QStringLiteral("2"));
    QCOMPARE(combo(form, "KalaOrKhadamatCombo")->currentText(), QStringLiteral("خدمات"));
    QCOMPARE(combo(form, "ActiveCombo")->currentText(), QStringLiteral("غیر فعال"));
    QCOMPARE(combo(form, "VahedCombo")->value(), QStringLiteral("164"));
    QCOMPARE(edit(form, "PriceEdit")->text(), QStringLiteral("2,500,000"));
    QCOMPARE(edit(form, "TaxCodeEdit")->text(), QStringLiteral("11"));
    QCOMPARE(edit(form, "TaxRateEdit")->text(), QStringLiteral("9"));
    // Loading a service must lock the stock just as picking the kind by hand does. No entry was
    // chosen here, so this depends on the loading code alone.
    QVERIFY(!edit(form, "NumberEdit")->isEnabled());

    ZvEdit *price = edit(form, "PriceEdit");
    // Without the selection the new characters would join the 2,500,000 already shown. With it, "3
    // " replaces the price and gives 3,000.
    price->selectAll();
    type(price, "3 ");
    // The tax system's product ID has thirteen digits, the rate is a percentage:
    // an older short code and a rate above 100 are refused and named.
    edit(form, "TaxRateEdit")->selectAll();
    // 101 is the first whole rate beyond the limit. The code "11" from the row was never touched,
    // so this also shows that save checks loaded values, not just those typed.
    type(edit(form, "TaxRateEdit"), "101");
    QVERIFY(!form->save());
    QVERIFY(Seams::shownTexts().last().contains(QStringLiteral("شناسه کالا/خدمت")));
    QVERIFY(Seams::shownTexts().last().contains(QStringLiteral("نرخ مالیات")));
    QCOMPARE(edit(form, "TaxCodeEdit")->frameColor(), TLib::InvalidFrameColor());
    edit(form, "TaxCodeEdit")->selectAll();
    type(edit(form, "TaxCodeEdit"), "2720000114542");
    edit(form, "TaxRateEdit")->selectAll();
    // A Persian zero: it has to pass as a valid rate, not as an empty box, and arrive in the
    // record as the Latin "0".
    type(edit(form, "TaxRateEdit"), "۰");
    // Leaving the boxes runs their exit checks, which turn the frames back to the valid colour
    // before the next save.
    leave(edit(form, "TaxCodeEdit"));
    leave(edit(form, "TaxRateEdit"));
    QCOMPARE(edit(form, "TaxCodeEdit")->frameColor(), TLib::ValidFrameColor());
    saveScreenshot(form, QStringLiteral("kalaoptionedit-taxpayers.png"));
    QVERIFY(form->save());
    QCOMPARE(count("KalaOption"), 1);
    const Catalogue::KalaOptionRecord stored = *Catalogue::LoadOption(4);
    QCOMPARE(stored.Price, qint64(3000));
    QCOMPARE(stored.TaxCode, QStringLiteral("2720000114542"));
    QCOMPARE(stored.TaxRate, QStringLiteral("0")); // exempt
    QCOMPARE(stored.KalaOrKhadamat, std::optional<bool>(false));
    QCOMPARE(EditKalaOptionId, qint64(4));
  }

  // Option editor "+" -> goods editor "+" -> group editor, and back.
  void plusRoundTripsThroughAllThreeEditors() {
    TestDb db;
    fillCatalogue();
    PresetKalaGroupId = 2; // the group the last goods were saved in
    QPointer<TKalaOptionEditForm> form = openNewOption(1);

    ModalDriver driver;
    QString presetShown;
    // The steps start in this order but finish in reverse: the first is still inside its click on
    // "+" while the second fills and saves the group editor. Only then does the first go on to
    // type the goods name.
    driver
        .then([&presetShown](QWidget *goods) {
          QCOMPARE(goods->objectName(), QStringLiteral("KalaEditForm"));
          // Copied out to be compared after the windows have closed. It must be read before the
          // click below, which changes the chosen group to the new one.
          presetShown = combo(goods, "KalaGroupCombo")->value();
          // Blocks until the group editor below is done.
          child<QPushButton>(goods, "KalaGroupNewButton")->click();
          type(edit(goods, "KalaNameEdit"), QStringLiteral("چكش"));
          child<QPushButton>(goods, "SaveButton")->click();
        })
        .then([](QWidget *group) {
          QCOMPARE(group->objectName(), QStringLiteral("KalaGroupForm"));
          type(edit(group, "KalaGroupNameEdit"), QStringLiteral("يراق"));
          child<QPushButton>(group, "SaveButton")->click();
        });
    child<QPushButton>(form, "KalaNewButton")->click();
    QVERIFY(!driver.timedOut());
    QCOMPARE(driver.seenNames(), (QStringList{"KalaEditForm", "KalaGroupForm"}));
    QCOMPARE(presetShown, QStringLiteral("2"));
    // The new group got id 3 and the goods were saved right after it came back, so goods 4 in
    // group 3 shows that the inner result reached the outer editor.
    QCOMPARE(Catalogue::LoadKala(4)->KalaGroupId, qint64(3));
    ZvCombo *kala = combo(form, "KalaCombo");
    QCOMPARE(kala->count(), 4);
    // The option editor opened on goods 1 of group 1. The new goods are added to its combo and
    // selected although they belong to another group.
    QCOMPARE(kala->value(), QStringLiteral("4"));
    QCOMPARE(PresetKalaGroupId, qint64(3));

    // Left with return: no goods stored, the choice stays.
    driver.then(ModalDriver::clickButton("ReturnButton"));
    child<QPushButton>(form, "KalaNewButton")->click();
    QVERIFY(!driver.timedOut());
    QCOMPARE(kala->value(), QStringLiteral("4"));
    QCOMPARE(count("Kala"), 4);
  }

  // ---- The editors' keyboard

  // Enter walks the option editor box by box in tab order, past the "+"
  // button; a half-filled form is neither stored nor reported; Enter in the
  // last box saves.
  void enterMovesToTheNextBoxAndSavesFromTheLast() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaOptionEditForm> form = openNewOption(2);
    // focusWidget() gives null unless a window of the program is active, so showing the form is
    // not enough for this test.
    showActive(form, "option editor");
    const QStringList order = {"KalaGroupCombo", "KalaCombo",    "KalaOptionNameEdit", "KalaOrKhadamatCombo",
                               "KalaOptionCodeEdit", "PriceEdit", "VahedCombo",         "NumberEdit",
                               "MinNumberEdit",  "ActiveCombo",  "BarCodeEdit",        "TaxCodeEdit",
                               "TaxRateEdit",    "DetailsEdit"};
    form->findChild<QWidget *>(order.first())->setFocus();
    // Each round presses Enter in box i-1 and expects the focus in box i. The fourteen names give
    // thirteen rounds, leaving the last box for the save after the loop.
    for (int i = 1; i < order.size(); ++i) {
      QWidget *box = QApplication::focusWidget();
      QCOMPARE(box->objectName(), order[i - 1]);
      // The three boxes a new option needs and does not preset. The others stay as they are, which
      // shows that Enter passes an empty optional box.
      if (box->objectName() == "KalaOptionNameEdit")
        typeText(box, QStringLiteral("قرمز"));
      else if (box->objectName() == "PriceEdit")
        typeText(box, "12 ");
      else if (box->objectName() == "NumberEdit")
        typeText(box, "4");
      QTest::keyClick(box, Qt::Key_Return);
      QCOMPARE(QApplication::focusWidget()->objectName(), order[i]);
      QVERIFY(Seams::shownTexts().isEmpty());
      QCOMPARE(count("KalaOption"), 0);
    }
    // The Enter of the number pad is a different key code from Return, used in the loop, and must
    // do the same. "12 " typed above is the 12000 stored.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(KalaOptionSaved);
    QCOMPARE(count("KalaOption"), 1);
    QCOMPARE(Catalogue::LoadOption(EditKalaOptionId)->Price, qint64(12000));
  }

  // Enter on a button presses that button; Ctrl+S saves from any box.
  void enterOnAButtonPressesItAndCtrlSSaves() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaEditForm> form = openNewGoods(1);
    showActive(form, "goods editor");
    auto *back = child<QPushButton>(form, "ReturnButton");
    back->setFocus();
    QTest::keyClick(back, Qt::Key_Return);
    // Return closes the editor without storing, so Enter reached the button and was not taken as
    // the form's own save command.
    QVERIFY(!form || !form->isVisible());
    QVERIFY(!KalaSaved);
    QCOMPARE(count("Kala"), 3);

    form = openNewGoods(1);
    showActive(form, "goods editor");
    ZvEdit *name = edit(form, "KalaNameEdit");
    type(name, QStringLiteral("اره برقي"));
    // The name box has not been left, so the shortcut must save the text still being typed.
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(KalaSaved);
    QCOMPARE(Catalogue::LoadKala(EditKalaId)->KalaName, QStringLiteral("اره برقي"));
  }

  // ---- A storage error in any editor

  void storageErrorKeepsTheEditorOpen_data() {
    // Qt runs the test once per row. "editor" picks the form to build, "table" the one whose
    // writes fail, and "isNew" whether save attempts an insert or an update.
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("isNew");
    QTest::newRow("new group") << "group"
                               << "KalaGroup" << true;
    QTest::newRow("edited group") << "group"
                                  << "KalaGroup" << false;
    QTest::newRow("new goods") << "goods"
                               << "Kala" << true;
    QTest::newRow("new option") << "option"
                                << "KalaOption" << true;
    QTest::newRow("edited option") << "option"
                                   << "KalaOption" << false;
  }
  void storageErrorKeepsTheEditorOpen() {
    QFETCH(QString, editor);
    QFETCH(QString, table);
    QFETCH(bool, isNew);
    TestDb db;
    fillCatalogue();
    // Gives the edited option a row to load, as fillCatalogue adds no options. It must come before
    // the triggers, which would reject this insert too.
    TLib::ExecSql(
        "INSERT INTO KalaOption (KalaOptionId, KalaOptionName, KalaId, Price, Number, KalaOrKhadamat, "
        "VahedId, Active) VALUES (1, 'قديم', 1, 10, 1, 1, 1627, 1)");
    // Ids and names joined into one text: an added row, a lost one or a changed name makes it
    // differ from the same query after the failed save.
    const QString before = TLib::ScalarQuery("SELECT group_concat(" + table + "Id) || group_concat(" + table +
                                             "Name) FROM " + table)
                               .toString();
    // Both statements are blocked, so the test need not know which one an editor uses. ABORT
    // undoes the statement and passes its text on as the error, which is looked for in the message
    // below.
    for (const char *when : {"INSERT", "UPDATE"})
      TLib::ExecSql(
          QStringLiteral(
              "CREATE TRIGGER Fail%1 BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")
              .arg(when, table));

    // For an edit this is the row to load. For a new record it is a marker: a failed insert must
    // not replace it with an id that does not exist.
    EditKalaGroupId = EditKalaId = EditKalaOptionId = 1;
    // Set to true in advance, so that finding false later proves the editor cleared its flag and
    // did not just leave it alone.
    KalaGroupSaved = KalaSaved = KalaOptionSaved = true;
    QPointer<QDialog> form;
    QString typed = QStringLiteral("تازه");
    ZvEdit *name = nullptr;
    if (editor == "group") {
      IsNewKalaGroup = isNew;
      form = new TKalaGroupForm;
      name = edit(form, "KalaGroupNameEdit");
    } else if (editor == "goods") {
      IsNewKala = isNew;
      PresetKalaGroupId = 1;
      form = new TKalaEditForm;
      name = edit(form, "KalaNameEdit");
    } else {
      IsNewKalaOption = isNew;
      PresetKalaId = 1;
      form = new TKalaOptionEditForm;
      name = edit(form, "KalaOptionNameEdit");
      // Price and stock are made valid, otherwise the editor's own checks would refuse the save
      // and the database error would never occur.
      edit(form, "PriceEdit")->setText("1000");
      edit(form, "NumberEdit")->setText("2");
    }
    form->show();
    name->clear();
    type(name, typed);
    // Called by name because the pointer is a QDialog, the common base of the three editors, which
    // has no save() of its own.
    QMetaObject::invokeMethod(form, "save");
    QVERIFY(form && form->isVisible());
    QCOMPARE(name->text(), typed);
    QCOMPARE(TLib::ScalarQuery("SELECT group_concat(" + table + "Id) || group_concat(" + table +
                               "Name) FROM " + table)
                 .toString(),
             before);
    QVERIFY(!(editor == "group" ? KalaGroupSaved : editor == "goods" ? KalaSaved : KalaOptionSaved));
    QCOMPARE(EditKalaGroupId, qint64(1));
    QCOMPARE(EditKalaId, qint64(1));
    QCOMPARE(EditKalaOptionId, qint64(1));
    const QStringList shown = Seams::shownTexts();
    // Exactly one message: the error must neither go unreported nor be shown by both the editor
    // and the general handler.
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains("disk I/O error"), qPrintable(shown[0]));
    // The option editor shows the error's own text; the others as the program-wide handler does.
    QCOMPARE(shown[0].startsWith(QStringLiteral("خطا رخ داد :")), editor != "option");
    // The editor stayed open after the failure, so nothing has closed it and the test removes it
    // itself.
    delete form;
  }
};

// Supplies main(). The .moc include after it is needed because a class with Q_OBJECT is defined in
// a .cpp file.
QTEST_MAIN(TestKalaEditors)
#include "tst_kalaeditors.moc"

// Field checks on the controls (frame colour and error counter), the typing
// formatters and the letter normalisation of typed keys.
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "gui/modaldriver.h"

#include <QInputMethodEvent>
#include <QVBoxLayout>
#include <QtTest>

// QFETCH and addColumn pass values through QVariant, so the enum must be a known meta type. The
// macro specialises a global template and therefore stands outside any namespace.
Q_DECLARE_METATYPE(ZvEditType)

namespace {
// DataEdit and PlainEdit both build a ZvEdit and differ in its data-bound flag. Memo builds a
// ZvMemo and goes through CheckMemo instead.
enum Control { DataEdit, PlainEdit, Memo };
// What checks() expects from a starting counter of 3: Green is a green frame and 3, Red is a red
// frame and 4, Same is a frame colour that was not set and 3.
enum Outcome { Green, Red, Same };
} // namespace
// These two enums live in the unnamed namespace, but their registration has to follow at global
// scope.
Q_DECLARE_METATYPE(Control)
Q_DECLARE_METATYPE(Outcome)

class TstFieldChecks : public QObject {
  Q_OBJECT
private slots:
  // Runs once before the first test, so controls built later see English grouping as the default
  // locale whatever the machine is set to.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void checks_data();
  void checks();
  void counterFollowsTheRedFrames();
  void combo();
  void numberEdit();
  void priceEditWhileTyping_data();
  void priceEditWhileTyping();
  void normalisesTypedLetters();
};

// The values streamed into a row must follow the order and the exact types of the columns declared
// here; checks() then fetches them by column name.
void TstFieldChecks::checks_data() {
  QTest::addColumn<Control>("control");
  QTest::addColumn<ZvEditType>("type");
  QTest::addColumn<bool>("required");
  QTest::addColumn<QString>("text");
  QTest::addColumn<Outcome>("outcome");
  using T = ZvEditType;

  QTest::newRow("AllText required blanks") << DataEdit << T::AllText << true << "  \t " << Red;
  QTest::newRow("AllText required text") << DataEdit << T::AllText << true << " a " << Green;
  QTest::newRow("AllText optional empty") << DataEdit << T::AllText << false << "" << Green;
  // Optional excuses an empty field, not wrong content: one Latin letter after Persian text is
  // enough for red.
  QTest::newRow("TextFarsi optional latin") << DataEdit << T::TextFarsi << false << "علی b" << Red;
  QTest::newRow("TextFarsi optional persian/digits/signs")
      << DataEdit << T::TextFarsi << false << "خیابان ۱۲/3 - ب" << Green;
  QTest::newRow("TextFarsi required empty") << DataEdit << T::TextFarsi << true << " " << Red;
  // Blanks inside the text are refused while the same blanks around it pass in the next row, so
  // the ends are not part of what is judged.
  QTest::newRow("TextEnglish inner blank") << DataEdit << T::TextEnglish << false << "a b" << Red;
  QTest::newRow("TextEnglish outer blanks") << DataEdit << T::TextEnglish << true << "  ab-1_c.d  " << Green;
  // The range is 5 to 20, handed over by checks(). 15 lies inside, while 4 and 21 miss it by one
  // on either side.
  QTest::newRow("Number required in range") << DataEdit << T::Number << true << "15" << Green;
  QTest::newRow("Number required below range") << DataEdit << T::Number << true << "4" << Red;
  QTest::newRow("Number required above range") << DataEdit << T::Number << true << "21" << Red;
  QTest::newRow("Number required not a number") << DataEdit << T::Number << true << "12a" << Red;
  // Twenty nines exceed what a 64-bit integer holds. The overflow has to end in red and not wrap
  // round to some number that is in range.
  QTest::newRow("Number required too long") << DataEdit << T::Number << true << "99999999999999999999" << Red;
  // Unlike the phone and text kinds, an optional number is not looked at: even letters give green.
  QTest::newRow("Number optional anything") << DataEdit << T::Number << false << "abc" << Green;
  // The same "4" that is red in a data-bound edit is green here, because a plain edit skips the
  // range. A required plain edit still refuses empty text.
  QTest::newRow("Number plain: no range test") << PlainEdit << T::Number << true << "4" << Green;
  QTest::newRow("Number plain required empty") << PlainEdit << T::Number << true << "" << Red;
  QTest::newRow("Tel 7") << DataEdit << T::Tel << true << "1234567" << Green;
  QTest::newRow("Tel 8") << DataEdit << T::Tel << true << "12345678" << Green;
  QTest::newRow("Tel 11") << DataEdit << T::Tel << true << "02188776655" << Green;
  // Lengths 7, 8 and 11 pass above; 9 is red although the field is optional.
  QTest::newRow("Tel 9") << DataEdit << T::Tel << false << "123456789" << Red;
  QTest::newRow("Tel optional empty") << DataEdit << T::Tel << false << "" << Green;
  QTest::newRow("Tel required empty") << DataEdit << T::Tel << true << "" << Red;
  QTest::newRow("Mobile 11") << DataEdit << T::Mobile << true << "09121234567" << Green;
  QTest::newRow("Mobile 10") << DataEdit << T::Mobile << false << "0912123456" << Red;
  QTest::newRow("Codemeli valid") << DataEdit << T::Codemeli << true << "0012345679" << Green;
  // Differs from the valid row in its last digit alone, 8 for 9, so the length of ten digits is
  // not sufficient.
  QTest::newRow("Codemeli wrong digit") << DataEdit << T::Codemeli << true << "0012345678" << Red;
  QTest::newRow("Codemeli required empty") << DataEdit << T::Codemeli << true << "" << Red;
  QTest::newRow("email valid") << DataEdit << T::email << true << "ali.r@mail.com" << Green;
  QTest::newRow("email upper case") << DataEdit << T::email << false << "Ali@mail.com" << Red;
  // Text that would be red in a data-bound edit leaves a plain one untouched: this kind is checked
  // for data-bound edits.
  QTest::newRow("email plain edit unchanged") << PlainEdit << T::email << true << "Ali" << Same;
  QTest::newRow("Date not a date") << DataEdit << T::Date << true << "1403/xx/01" << Red;
  QTest::newRow("Date optional empty") << DataEdit << T::Date << false << "" << Green;
  // Required and empty, yet neither frame nor counter moves, because this kind has no check of its
  // own.
  QTest::newRow("Sheba unchanged") << DataEdit << T::Sheba << true << "" << Same;
  QTest::newRow("TimeType valid") << DataEdit << T::TimeType << true << "09:30" << Green;
  // The text accepted for TimeType in the row above is refused here, so the two time kinds are not
  // interchangeable.
  QTest::newRow("TimeType2 optional text") << DataEdit << T::TimeType2 << false << "09:30" << Red;
  QTest::newRow("TimeType2 optional empty") << DataEdit << T::TimeType2 << false << "" << Green;
  QTest::newRow("Price required empty") << DataEdit << T::Price << true << "" << Red;
  // A line break counts as blank too, so a memo holding nothing but white space is still empty.
  QTest::newRow("memo AllText required blank") << Memo << T::AllText << true << " \n " << Red;
  QTest::newRow("memo TextFarsi latin") << Memo << T::TextFarsi << false << "abc" << Red;
  QTest::newRow("memo TextEnglish") << Memo << T::TextEnglish << true << "abc" << Green;
  QTest::newRow("memo Number unchanged") << Memo << T::Number << true << "" << Same;
}

// Builds a fresh control per row, runs one check on it and compares the frame with the returned
// counter. The check takes the counter by value or reference alike here, since its result is
// assigned back.
void TstFieldChecks::checks() {
  QFETCH(Control, control);
  QFETCH(ZvEditType, type);
  QFETCH(bool, required);
  QFETCH(QString, text);
  QFETCH(Outcome, outcome);

  // From the toolkit's own frame, with 3 red fields elsewhere in the window.
  int counter = 3;
  // Declared outside the branches because each control is destroyed at the end of its own branch,
  // before the colour is compared.
  QColor frame;
  if (control == Memo) {
    ZvMemo memo;
    memo.setPlainText(text);
    counter = TLib::CheckMemo(&memo, type, required, counter);
    frame = memo.frameColor();
  } else {
    ZvEdit edit;
    // Has to be set before the check, since the flag decides which rules apply.
    edit.setDataBound(control == DataEdit);
    edit.setText(text);
    // 5 and 20 are the number range. They are passed for each edit kind, but the expected results
    // depend on them in the Number rows alone.
    counter = TLib::CheckEdit(&edit, type, required, counter, 5, 20);
    frame = edit.frameColor();
  }
  switch (outcome) {
  case Green:
    QCOMPARE(frame, QColor(0, 128, 0));
    QCOMPARE(counter, 3);
    break;
  case Red:
    QCOMPARE(frame, QColor(255, 0, 0));
    QCOMPARE(counter, 4);
    break;
  case Same:
    // A default QColor is invalid, so this proves that the check did not paint the frame at all,
    // not even green.
    QVERIFY(!frame.isValid());
    QCOMPARE(counter, 3);
    break;
  }
}

// The frame colour serves as the memory of whether a field is already counted. The counter
// therefore moves on a change of colour, not on each check: here it runs 0, 1, 2, 1, 0.
void TstFieldChecks::counterFollowsTheRedFrames() {
  ZvEdit name, phone;
  int counter = 0;
  name.setText("   ");
  for (int i = 0; i < 3; ++i) // leaving a blank required field again and again
    counter = TLib::CheckEdit(&name, ZvEditType::AllText, true, counter);
  // Three failing checks add 1 in total, because the second and third find the frame already red.
  QCOMPARE(counter, 1);
  phone.setText("123");
  counter = TLib::CheckEdit(&phone, ZvEditType::Tel, false, counter);
  QCOMPARE(counter, 2);
  // Save re-runs every check: nothing changed, nothing moves.
  counter = TLib::CheckEdit(&name, ZvEditType::AllText, true, counter);
  counter = TLib::CheckEdit(&phone, ZvEditType::Tel, false, counter);
  QCOMPARE(counter, 2);

  name.setText("علی");
  counter = TLib::CheckEdit(&name, ZvEditType::AllText, true, counter);
  // The change from red to green takes exactly one off, 2 to 1, and the repeated check below takes
  // off nothing more.
  QCOMPARE(counter, 1);
  QCOMPARE(name.frameColor(), QColor(0, 128, 0));
  counter = TLib::CheckEdit(&name, ZvEditType::AllText, true, counter);
  QCOMPARE(counter, 1);
  phone.setText("");
  counter = TLib::CheckEdit(&phone, ZvEditType::Tel, false, counter);
  // An optional field is mended by emptying it: "" turns the red phone green and brings 1 down to
  // 0.
  QCOMPARE(counter, 0);

  // A kind without a check leaves a red frame red and the counter as it is.
  phone.setFrameColor(TLib::InvalidFrameColor());
  QCOMPARE(TLib::CheckEdit(&phone, ZvEditType::Sheba, true, 1), 1);
  QCOMPARE(phone.frameColor(), QColor(255, 0, 0));
}

void TstFieldChecks::combo() {
  ZvCombo combo;
  combo.addValueItem(QStringLiteral("حقیقی"), "1");
  combo.addValueItem(QStringLiteral("حقوقی"), "2");
  // A QComboBox selects the first item added to it, so the choice has to be cleared to get an
  // empty value.
  combo.setCurrentIndex(-1);
  QCOMPARE(combo.value(), QString());
  int counter = TLib::CheckCombo(&combo, false, 0);
  QCOMPARE(counter, 0);
  QCOMPARE(combo.frameColor(), QColor(0, 128, 0));
  counter = TLib::CheckCombo(&combo, true, counter);
  QCOMPARE(counter, 1);
  QCOMPARE(combo.frameColor(), QColor(255, 0, 0));
  // Selects by the stored value, not by the shown text or the position; the text is compared
  // afterwards.
  combo.setValue("2");
  QCOMPARE(combo.currentText(), QStringLiteral("حقوقی"));
  counter = TLib::CheckCombo(&combo, true, counter);
  QCOMPARE(counter, 0);
  // A value that no item carries clears the selection instead of keeping the former item.
  combo.setValue("9");
  QCOMPARE(combo.currentIndex(), -1);
}

void TstFieldChecks::numberEdit() {
  for (bool dataBound : {true, false}) {
    ZvEdit edit;
    edit.setDataBound(dataBound);
    // The formatter runs on each text change, as in a window, so it works while keys are still
    // arriving. With the edit as context object, the connection ends together with it.
    connect(&edit, &QLineEdit::textChanged, &edit, [&edit] { TLib::NumberEdit(&edit); });
    edit.show();
    // Persian (۳) and Arabic-Indic (٥) digits become Latin ones; letters go.
    typeText(&edit, "-1a2۳ 4٥");
    // Of the typed "-1a2۳ 4٥" the letter and the blank go. The leading minus survives in a plain
    // edit and is dropped in a data-bound one.
    QCOMPARE(edit.text(), dataBound ? QString("12345") : QString("-12345"));
    // The caret keeps its distance from the end.
    edit.setText(dataBound ? "124" : "-124");
    // One place before the end, between 2 and 4. The refused "x" must not push the caret away from
    // there.
    edit.setCursorPosition(edit.text().size() - 1);
    typeText(&edit, "x");
    QCOMPARE(edit.cursorPosition(), edit.text().size() - 1);
  }
}

void TstFieldChecks::priceEditWhileTyping_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  QTest::newRow("blank is a thousands key") << "12 "
                                            << "12,000";
  // After "1" and a blank the field holds 1,000; the 5 is appended at the end, giving 10005, shown
  // as 10,005.
  QTest::newRow("blank between digits") << "1 5"
                                        << "10,005";
  QTest::newRow("grouping") << "1250000"
                            << "1,250,000";
  QTest::newRow("letters dropped") << "7a"
                                   << "7";
  QTest::newRow("Persian digits") << "۱۲۵۰۰۰۰"
                                  << "1,250,000";
  QTest::newRow("Arabic-Indic digits and a blank") << "٧٥ "
                                                   << "75,000";
}

void TstFieldChecks::priceEditWhileTyping() {
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  ZvEdit edit;
  edit.setDataBound(false);
  connect(&edit, &QLineEdit::textChanged, &edit, [&edit] { TLib::PriceEdit(&edit); });
  edit.show();
  typeText(&edit, typed);
  QCOMPARE(edit.text(), shown);
  // Regrouping changes the length of the text, so the caret must be put back at the end. Otherwise
  // the next typed digit would land in the middle of the number.
  QCOMPARE(edit.cursorPosition(), edit.text().size());
  // Deleting every digit empties the field.
  edit.selectAll();
  // Removing the selection must leave an empty text and not a formatted zero.
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QCOMPARE(edit.text(), QString());
}

void TstFieldChecks::normalisesTypedLetters() {
  // Written as code points because the Persian and Arabic forms look nearly alike in an editor,
  // and a mix-up would make the test meaningless.
  const QString typed = QString::fromUtf8("\u06CC\u06A9 \u0628\u06CC");  // Persian yeh, keheh
  const QString stored = QString::fromUtf8("\u064A\u0643 \u0628\u064A"); // Arabic yeh, kaf

  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  auto *inner = new QWidget(&window);
  layout->addWidget(inner);
  auto *edit = new ZvEdit(inner);
  auto *memo = new ZvMemo(&window);
  layout->addWidget(memo);
  // Installed once on the window, after its children exist. The edit sits one level deeper than
  // the memo, so both a child and a grandchild are covered.
  TLib::InstallLetterNormalizer(&window);
  window.show();

  typeText(edit, typed);
  QCOMPARE(edit->text(), stored);
  typeText(memo, typed);
  QCOMPARE(memo->toPlainText(), stored);

  // Committed input-method text is normalised as well.
  edit->clear();
  // Input methods deliver whole strings without key events, so this path needs its own proof
  // beside the typed one.
  QInputMethodEvent commit;
  commit.setCommitString(typed);
  QApplication::sendEvent(edit, &commit);
  QCOMPARE(edit->text(), stored);

  // A window without the normaliser keeps what was typed.
  ZvEdit outside;
  outside.show();
  typeText(&outside, typed);
  // Shows that the letters are changed by the installed normaliser and not by ZvEdit itself.
  QCOMPARE(outside.text(), typed);
}

QTEST_MAIN(TstFieldChecks)
#include "tst_fieldchecks.moc"

/*
 * Runs the text checks and edit helpers of TLib on fixed strings and compares what they return, so
 * no window, database or file is involved. The larger checks are tables: a slot ending in _data
 * fills rows, and Qt Test then calls the slot of the same name without that ending once per row,
 * where QFETCH reads the columns. Rows share no state, so their order does not matter. For the two
 * edit helpers the caret position after the change is compared along with the text.
 */
#include "common/textchecks.h"

#include <QtTest>

using TLib::EditText;

// Qt Test runs the private slots as tests, so a helper placed among them would be run as a test
// too. A column's name and C++ type must agree with the QFETCH that reads it, otherwise the test
// aborts at run time.
class TestTextChecks : public QObject {
  Q_OBJECT

private slots:
  void counterAndDigits() {
    // White space at the ends is not counted but the inner blank is, so "a b" gives 3.
    QCOMPARE(TLib::CounterStr(QStringLiteral(" \t a b \r\n")), 3);
    QCOMPARE(TLib::CounterStr(QStringLiteral("   ")), 0);
    QCOMPARE(TLib::CounterStr(QString()), 0);
    // Only ASCII digits count; Persian and Arabic-Indic digits are dropped.
    QCOMPARE(TLib::GetNumber(QStringLiteral("a1۲3-٤4 ")), QStringLiteral("134"));
  }

  void farsiAndEnglish_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("farsi");
    QTest::addColumn<bool>("english");
    QTest::newRow("persian with signs") << QStringLiteral("خیابان ۱۲/ب، پلاک 5") << true << false;
    QTest::newRow("persian with a latin letter") << QStringLiteral("واحد A") << false << false;
    // The two checks refuse this for different reasons: CheckFarsi because of the Latin letters,
    // CheckEnglish because of the inner blank. The next row shows that blanks at the ends are
    // accepted.
    QTest::newRow("inner blank") << "a b" << false << false;
    QTest::newRow("allowed signs, outer blanks") << "  ab-1_c.d  " << false << true;
    QTest::newRow("comma and semicolon") << "A,b;9" << false << true;
    QTest::newRow("at-sign") << "a@b" << false << false;
    // Digits pass both checks. Together with the empty row this shows that they look for a
    // forbidden character and do not require a letter.
    QTest::newRow("digits only") << "2024" << true << true;
    QTest::newRow("empty") << "" << true << true;
  }
  void farsiAndEnglish() {
    QFETCH(QString, text);
    QFETCH(bool, farsi);
    QFETCH(bool, english);
    QCOMPARE(TLib::CheckFarsi(text), farsi);
    QCOMPARE(TLib::CheckEnglish(text), english);
  }

  void codemeli_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    QTest::newRow("all zeros") << "0000000000" << true;
    QTest::newRow("empty") << "" << true;
    // The checksum alone would accept this code: the weighted sum is 54, 54 mod 11 is 10 and 11 -
    // 10 = 1, the last digit. It takes a separate rule on repeated digits to refuse it, and that
    // rule must let the zeros above through. The nines are alike: 486 mod 11 is 2 and 11 - 2 = 9.
    QTest::newRow("repeated ones") << "1111111111" << false;
    QTest::newRow("repeated nines") << "9999999999" << false;
    // The first nine digits are weighted 10 down to 2: 8 + 14 + 18 + 20 + 20 + 18 + 14 = 112. The
    // remainder by 11 is 2, and the check digit is then 11 - 2 = 9. Remainders 0 and 1 are
    // themselves the check digit, as two rows below show.
    QTest::newRow("check digit 9") << "0012345679" << true;
    QTest::newRow("wrong check digit") << "0012345678" << false;
    // Eight digits are filled up on the left to 0012345679, the valid code from above.
    QTest::newRow("padded with zeros") << "12345679" << true;
    QTest::newRow("separators dropped") << "001-234567-9" << true;
    QTest::newRow("remainder 0") << "0100000010" << true; // s = 9 + 2 = 11, r = 0
    QTest::newRow("remainder 1") << "1000000011" << true; // s = 10 + 2 = 12, r = 1
    QTest::newRow("only ten digits count") << "00123456790" << true;
  }
  void codemeli() {
    QFETCH(QString, code);
    QFETCH(bool, valid);
    QCOMPARE(TLib::CheckCodemeli(code), valid);
  }

  void email_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "ali@example.com" << true;
    QTest::newRow("dot and underscore in local part") << "ali_reza.k2@mail.ir" << true;
    QTest::newRow("outer blanks") << "  ali@mail.ir " << true;
    QTest::newRow("hyphen then letters") << "a@my-shop.ir" << true;
    QTest::newRow("digit domain") << "a@163.com" << true;
    QTest::newRow("upper-case local part") << "Ali@example.com" << false;
    QTest::newRow("upper-case ending") << "ali@example.Com" << false;
    QTest::newRow("second dot in domain") << "ali@mail.co.ir" << false;
    QTest::newRow("second dot in local part") << "a.b.c@mail.ir" << false;
    QTest::newRow("underscore after local dot") << "a.b_c@mail.ir" << false;
    QTest::newRow("ends with the dot") << "ali@mail." << false;
    QTest::newRow("no dot in domain") << "ali@mail" << false;
    QTest::newRow("no at-sign") << "ali.mail.ir" << false;
    QTest::newRow("starts with underscore") << "_ali@mail.ir" << false;
    QTest::newRow("digit after hyphen's next") << "a@my-s2hop.ir" << false;
    QTest::newRow("hyphen before the dot") << "a@shop-.ir" << false;
    QTest::newRow("inner blank") << "ali @mail.ir" << false;
    QTest::newRow("empty") << "" << false;
  }
  void email() {
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(TLib::checkEmail(address), valid);
  }

  void priceToString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    QTest::newRow("grouped") << "1,250,000"
                             << "1250000";
    QTest::newRow("minus and blanks") << "  -1,000 "
                                      << "-1000";
    QTest::newRow("arabic separator") << QStringLiteral("1٬250٬000") << "1250000";
    QTest::newRow("empty") << ""
                           << "";
  }
  void priceToString() {
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QCOMPARE(TLib::PriceToString(text), plain);
  }

  void numberEdit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<bool>("allowMinus");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("resultCaret");
    // The caret moves back by the characters dropped before it: it stood at 3, behind the letter,
    // and one character went, so it ends at 2.
    QTest::newRow("letter typed mid-text") << "12a3" << 3 << false << "123" << 2;
    QTest::newRow("minus dropped when data-bound") << "-1-2" << 4 << false << "12" << 2;
    QTest::newRow("minus kept anywhere when plain") << "-1-2x" << 5 << true << "-1-2" << 4;
    QTest::newRow("persian digit dropped") << QStringLiteral("09۱2") << 3 << true << "092" << 2;
    QTest::newRow("nothing left") << "ab" << 2 << true << "" << 0;
  }
  void numberEdit() {
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(bool, allowMinus);
    QFETCH(QString, result);
    QFETCH(int, resultCaret);
    const EditText edited = TLib::NumberEditText(text, caret, allowMinus);
    QCOMPARE(edited.text, result);
    QCOMPARE(edited.caret, resultCaret);
  }

  void priceEdit_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("resultCaret");
    // A blank stands for three zeros, so "12 " is read as 12000 before it is grouped.
    QTest::newRow("blank after 12") << "en_US"
                                    << "12 " << 3 << "12,000" << 6;
    QTest::newRow("5 after 1,000") << "en_US"
                                   << "1,0005" << 6 << "10,005" << 6;
    QTest::newRow("1 blank 5") << "en_US"
                               << "1 5" << 3 << "10,005" << 6;
    // The caret keeps its distance from the end, because grouping can add separators before it.
    // Here 8 - 1 = 7 characters stand behind it, and in the new text of 9 that gives 9 - 7 = 2.
    QTest::newRow("digit at the front") << "en_US"
                                        << "7123,456" << 1 << "7,123,456" << 2;
    QTest::newRow("caret in the middle kept from the end") << "en_US"
                                                           << "19,234" << 2 << "19,234" << 2;
    QTest::newRow("separator removed") << "en_US"
                                       << "12,34" << 3 << "1,234" << 3;
    // One character stood behind the caret but the result is empty, so the distance from the end
    // would give -1. The caret is held at 0.
    QTest::newRow("every digit deleted") << "en_US"
                                         << "," << 0 << "" << 0;
    QTest::newRow("empty") << "en_US"
                           << "" << 0 << "" << 0;
    QTest::newRow("leading zeros") << "en_US"
                                   << "0012" << 4 << "12" << 2;
    // Twenty digits exceed a signed 64-bit integer and the exact range of a double, so a
    // conversion through either would change the digits.
    QTest::newRow("no precision lost") << "en_US"
                                       << "12345678901234567890" << 20 << "12,345,678,901,234,567,890" << 26;
    // The separator follows the locale while the digits stay ASCII.
    QTest::newRow("persian separator")
        << "fa_IR" << QStringLiteral("1٬2345") << 6 << QStringLiteral("12٬345") << 6;
  }
  void priceEdit() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, result);
    QFETCH(int, resultCaret);
    const EditText edited = TLib::PriceEditText(text, caret, QLocale(locale));
    QCOMPARE(edited.text, result);
    QCOMPARE(edited.caret, resultCaret);
  }

  void normalizeLetters() {
    // Persian yeh and keheh become Arabic yeh and kaf; everything else is untouched.
    const QString typed = QStringLiteral("کیک ی ك ي Ab1");
    // Spelled as code points because the Arabic and Persian forms of these letters are hard to
    // tell apart in source text.
    const QString expected = QString(QChar(0x0643)) + QChar(0x064A) + QChar(0x0643) + u' ' + QChar(0x064A) +
                             u' ' + QChar(0x0643) + u' ' + QChar(0x064A) + QStringLiteral(" Ab1");
    QCOMPARE(TLib::NormalizeLetters(typed), expected);
    QCOMPARE(TLib::NormalizeLetter(QChar(0x06CC)), QChar(0x064A));
    QCOMPARE(TLib::NormalizeLetter(QChar(0x06A9)), QChar(0x0643));
    QCOMPARE(TLib::NormalizeLetter(QChar(0x0628)), QChar(0x0628));
  }
};

QTEST_APPLESS_MAIN(TestTextChecks)
#include "tst_textchecks.moc"

/*
 * Checks the text that NumberToWords returns for strings of digits. Qt Test runs numberToWords
 * once for each row that numberToWords_data adds, while letterForms looks at code points instead
 * of whole phrases. The comparison is exact to the blank: in the table a text ending in a word
 * below a thousand keeps a trailing blank, and one ending in a scale word, or the lone zero, has
 * none.
 */
#include "common/numberwords.h"

#include <QtTest>

class TestNumberWords : public QObject {
  Q_OBJECT

private slots:
  void numberToWords_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("words");
    const QString invalid = QStringLiteral("عدد مورد نظر بسيار بزرگ است و يا معتبر نيست");

    QTest::newRow("zero") << "0" << QStringLiteral("صفر");
    // A single 0 is spelled out, but a longer run of zeros gives an empty text.
    QTest::newRow("two zeros") << "00" << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("5") << "5" << QStringLiteral("پنج ");
    QTest::newRow("20") << "20" << QStringLiteral("بيست ");
    QTest::newRow("21") << "21" << QStringLiteral("بيست و يک ");
    QTest::newRow("15") << "15" << QStringLiteral("پانزده ");
    QTest::newRow("leading zeros") << "010" << QStringLiteral("ده ");
    QTest::newRow("100") << "100" << QStringLiteral("يکصد ");
    QTest::newRow("115") << "115" << QStringLiteral("يکصد و پانزده ");
    QTest::newRow("205") << "205" << QStringLiteral("دويست و پنج ");
    QTest::newRow("1000") << "1000" << QStringLiteral("يک هزار");
    QTest::newRow("1001") << "1001" << QStringLiteral("يک هزار و يک ");
    QTest::newRow("110000") << "110000" << QStringLiteral("يکصد و ده هزار");
    QTest::newRow("1000000") << "1000000" << QStringLiteral("يک ميليون");
    QTest::newRow("1000000000") << "1000000000" << QStringLiteral("يک ميليارد");
    QTest::newRow("1000000000000") << "1000000000000" << QStringLiteral("يک تريليون");
    // Read in groups of three from the right: 1, 234 and 567, each followed by its scale word and
    // joined by the word for "and".
    QTest::newRow("1234567") << "1234567"
                             << QStringLiteral("يک ميليون و دويست و سي و چهار هزار و پانصد و شصت و هفت ");
    QTest::newRow("outer blanks") << "  42  " << QStringLiteral("چهل و دو ");
    QTest::newRow("15 digits") << "999999999999999"
                               << QStringLiteral("نهصد و نود و نه تريليون و نهصد و نود و نه ميليارد و "
                                                 "نهصد و نود و نه ميليون و نهصد و نود و نه هزار و "
                                                 "نهصد و نود و نه ");
    // The groups are 5, 000, 000 and 007; an all-zero group leaves neither a scale word nor a
    // joining word.
    QTest::newRow("inner zero groups") << "5000000007" << QStringLiteral("پنج ميليارد و هفت ");
    // One digit more than the row above with 15 nines, which is still spelled out.
    QTest::newRow("16 digits") << "1000000000000000" << invalid;
    QTest::newRow("minus") << "-5" << invalid;
    QTest::newRow("grouped") << "1,000" << invalid;
    QTest::newRow("decimal") << "12.5" << invalid;
    QTest::newRow("inner blank") << "1 000" << invalid;
    QTest::newRow("persian digits") << QStringLiteral("۱۲") << invalid;
  }
  void numberToWords() {
    QFETCH(QString, number);
    QFETCH(QString, words);
    QCOMPARE(NumberToWords(number), words);
  }

  // The printed words use Arabic yeh and keheh only, never Persian yeh or Arabic kaf.
  void letterForms() {
    // The hundreds word holds both letters, so the two positive checks also prove that the text is
    // not empty before the negative ones count.
    const QString words = NumberToWords(QStringLiteral("111111111111111"));
    QVERIFY(words.contains(QChar(0x064A)));
    QVERIFY(words.contains(QChar(0x06A9)));
    QVERIFY(!words.contains(QChar(0x06CC)));
    QVERIFY(!words.contains(QChar(0x0643)));
  }
};

QTEST_APPLESS_MAIN(TestNumberWords)
#include "tst_numberwords.moc"

// One invoice line's arithmetic: Rial and per-cent discounts, tax at the
// TaxValue rate rounded half to even, truncation, overflow and the refusals.
#include "invoices/core/invoice_line.h"

#include <QtTest>
#include <limits>

using namespace Invoices;

// Checks invoice arithmetic and the parsing of typed numbers against tables of worked cases. A
// slot ending in _data fills a table, and Qt Test then runs the slot of the same name once for
// each row, reading the columns with QFETCH. lineCases takes a tax text through ParseTaxRate into
// ComputeLine, while the other slots test rounding, rate texts and amount texts on their own. The
// discount unit is declared as a metatype here, outside any namespace, because table columns are
// stored by type.
Q_DECLARE_METATYPE(Invoices::DiscountUnit)

class TestInvoiceLine : public QObject {
  Q_OBJECT

private slots:
  void lineCases_data() {
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<qint64>("discount");
    QTest::addColumn<DiscountUnit>("unit");
    QTest::addColumn<QString>("tax"); // empty: unofficial
    // A short name that lineCases turns into the message text; empty means that the line must be
    // accepted.
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<qint64>("gross");
    QTest::addColumn<qint64>("takhfif");
    QTest::addColumn<qint64>("lineTax");
    QTest::addColumn<qint64>("total");

    const auto R = DiscountUnit::Rial;
    const auto P = DiscountUnit::Percent;
    const qint64 max = std::numeric_limits<qint64>::max();
    // 99,999 x 10 % = 9,999.9 -> 9,999; tax 9 % of 90,000.
    QTest::newRow("percent truncates, official 9") << qint64(33333) << qint64(3) << qint64(10) << P << "9" << ""
                                                   << qint64(99999) << qint64(9999) << qint64(8100) << qint64(98100);
    // Gross 99,999 less 9,999 leaves 90,000, and without tax that is already the total.
    QTest::newRow("same unofficial") << qint64(33333) << qint64(3) << qint64(10) << P << "" << ""
                                     << qint64(99999) << qint64(9999) << qint64(0) << qint64(90000);
    // A Rial discount is subtracted as it stands. The tax is taken after it: 10 % of 90,000 is
    // 9,000, not 10 % of the gross.
    QTest::newRow("Rial discount") << qint64(33333) << qint64(3) << qint64(9999) << R << "10" << ""
                                   << qint64(99999) << qint64(9999) << qint64(9000) << qint64(99000);
    // 50 x 9 / 100 is exactly 4.5, and a tie goes to the even neighbour, 4. The next row ties at
    // 13.5, where the even neighbour is 14, so rounding always down or always up would fail one of
    // the two.
    QTest::newRow("tie 4.5 -> 4") << qint64(50) << qint64(1) << qint64(0) << R << "9" << ""
                                  << qint64(50) << qint64(0) << qint64(4) << qint64(54);
    QTest::newRow("tie 13.5 -> 14") << qint64(75) << qint64(2) << qint64(0) << R << "9" << ""
                                    << qint64(150) << qint64(0) << qint64(14) << qint64(164);
    // 51 x 9 / 100 is 4.59, which is no tie and goes to the nearest whole number, 5.
    QTest::newRow("above half rounds up") << qint64(51) << qint64(1) << qint64(0) << R << "9" << ""
                                          << qint64(51) << qint64(0) << qint64(5) << qint64(56);
    // The rate is read as 95 over 10, so the tax is 30 x 95 / 1000 = 2.85, rounded to 3.
    QTest::newRow("decimal rate 9.5") << qint64(30) << qint64(1) << qint64(0) << R << "9.5" << ""
                                      << qint64(30) << qint64(0) << qint64(3) << qint64(33);
    // 300 x 5 / 1000 is 1.5, which goes to 2; the next row gives 0.5, which goes to 0. Both are
    // ties, reached through a decimal rate.
    QTest::newRow("decimal rate tie 0.5 of 300") << qint64(300) << qint64(1) << qint64(0) << R << "0.5" << ""
                                                 << qint64(300) << qint64(0) << qint64(2) << qint64(302);
    QTest::newRow("decimal rate tie 0.5 of 100") << qint64(100) << qint64(1) << qint64(0) << R << "0.5" << ""
                                                 << qint64(100) << qint64(0) << qint64(0) << qint64(100);
    QTest::newRow("rate 0") << qint64(1000) << qint64(1) << qint64(0) << R << "0" << ""
                            << qint64(1000) << qint64(0) << qint64(0) << qint64(1000);
    QTest::newRow("percent 0") << qint64(1000) << qint64(2) << qint64(0) << P << "" << ""
                               << qint64(2000) << qint64(0) << qint64(0) << qint64(2000);
    // The discount takes the whole gross, so the tax is worked out on 0. A discount equal to the
    // gross is still accepted, here and in the Rial row that follows.
    QTest::newRow("percent 100 leaves 0, no tax") << qint64(1000) << qint64(2) << qint64(100) << P << "9" << ""
                                                  << qint64(2000) << qint64(2000) << qint64(0) << qint64(0);
    QTest::newRow("Rial discount equal to gross") << qint64(1000) << qint64(2) << qint64(2000) << R << "9" << ""
                                                  << qint64(2000) << qint64(2000) << qint64(0) << qint64(0);
    // Price, discount and total all need 64 bits or come close: 5,000,000,000 less 3,000,000,000.
    // Cutting the discount to 32 bits on the way would change the result.
    QTest::newRow("Rial discount above 32 bits") << qint64(5000000000) << qint64(1) << qint64(3000000000) << R << ""
                                                 << "" << qint64(5000000000) << qint64(3000000000) << qint64(0)
                                                 << qint64(2000000000);
    QTest::newRow("price 0") << qint64(0) << qint64(4) << qint64(0) << R << "9" << ""
                             << qint64(0) << qint64(0) << qint64(0) << qint64(0);
    // With no per-cent discount and no tax nothing is multiplied beyond price x 1, so even the
    // largest 64-bit gross is accepted.
    QTest::newRow("largest gross without tax") << max << qint64(1) << qint64(0) << R << "" << ""
                                               << max << qint64(0) << qint64(0) << max;

    // Fills the amount columns of refused lines; lineCases returns before it compares them.
    const qint64 z = 0;
    // The gross is 2,000, so 2,001 is the first discount refused; 2,000 passes above.
    QTest::newRow("Rial discount above gross") << qint64(1000) << qint64(2) << qint64(2001) << R << "9"
                                               << "DiscountAboveGross" << z << z << z << z;
    QTest::newRow("percent above 100") << qint64(1000) << qint64(2) << qint64(101) << P << ""
                                       << "DiscountAbove100" << z << z << z << z;
    QTest::newRow("quantity 0") << qint64(1000) << qint64(0) << qint64(0) << R << "" << "QuantityNotPositive"
                                << z << z << z << z;
    QTest::newRow("quantity negative") << qint64(1000) << qint64(-3) << qint64(0) << R << ""
                                       << "QuantityNotPositive" << z << z << z << z;
    // 2,147,483,648 is one more than a signed 32-bit integer holds. The price of 1 keeps the gross
    // small, so only the quantity can be the reason.
    QTest::newRow("quantity above 32 bits") << qint64(1) << qint64(2147483648LL) << qint64(0) << R << ""
                                            << "QuantityTooLarge" << z << z << z << z;
    // The price is 2 to the power 62; doubled it is one more than the largest qint64.
    QTest::newRow("gross overflows") << qint64(4611686018427387904LL) << qint64(2) << qint64(0) << R << ""
                                     << "TooLarge" << z << z << z << z;
    // The gross of 9.2 x 10^18 still fits in 64 bits, but multiplying it by 10 before dividing by
    // 100 does not. The line is refused although the discount itself would fit.
    QTest::newRow("percent product overflows") << qint64(100000000000000000LL) << qint64(92) << qint64(10) << P
                                               << "" << "TooLarge" << z << z << z << z;
    // As with the discount, it is the product before the division that overflows: 2^62 x 10. The
    // tax and the total would both fit.
    QTest::newRow("tax product overflows") << qint64(4611686018427387904LL) << qint64(1) << qint64(0) << R << "10"
                                           << "TooLarge" << z << z << z << z;
  }

  void lineCases() {
    QFETCH(qint64, price);
    QFETCH(qint64, number);
    QFETCH(qint64, discount);
    QFETCH(DiscountUnit, unit);
    QFETCH(QString, tax);
    QFETCH(QString, refusal);
    QFETCH(qint64, gross);
    QFETCH(qint64, takhfif);
    QFETCH(qint64, lineTax);
    QFETCH(qint64, total);
    const bool official = !tax.isEmpty();
    const std::optional<TaxRate> rate = official ? ParseTaxRate(tax) : TaxRate{};
    // Must come before the dereference below: a mistyped rate in the table would leave the
    // optional empty. Unofficial lines pass a default TaxRate instead and never reach the parser.
    QVERIFY(rate);
    const LineCalc calc = ComputeLine(price, number, discount, unit, official, *rate);
    // Refusals are compared by their exact message. A name missing from this map gives an empty
    // text, so a typing mistake in the table does not match a real message.
    const QHash<QString, QString> messages{{"DiscountAboveGross", Msg::DiscountAboveGross},
                                           {"DiscountAbove100", Msg::DiscountAbove100},
                                           {"QuantityNotPositive", Msg::QuantityNotPositive},
                                           {"QuantityTooLarge", Msg::QuantityTooLarge},
                                           {"TooLarge", Msg::TooLarge}};
    // A refused line has no amounts to compare, so the row ends here.
    if (!refusal.isEmpty()) {
      QVERIFY(!calc.ok);
      QCOMPARE(calc.message, messages.value(refusal));
      return;
    }
    QVERIFY2(calc.ok, qPrintable(calc.message));
    QCOMPARE(calc.amounts.SumPrice, gross);
    QCOMPARE(calc.amounts.Takhfif, takhfif);
    QCOMPARE(calc.amounts.Tax, lineTax);
    QCOMPARE(calc.amounts.TotalPrice, total);
  }

  // A tax that pushes the total past 64 bits is refused, not wrapped.
  void totalOverflowRefused() {
    const qint64 max = std::numeric_limits<qint64>::max();
    const LineCalc calc = ComputeLine(max / 100, 1, 0, DiscountUnit::Rial, true, TaxRate{99, 1});
    QVERIFY(calc.ok); // (max/100) x 99 fits
    // The tax product, (max - 10) x 1, still fits. The tax is about a hundredth of max, though,
    // and only 10 is left below the limit, so it is adding the tax that overflows.
    const LineCalc over = RepriceLine({max - 10, 1, max - 10, 0, 0, max - 10}, true, TaxRate{1, 1});
    QVERIFY(!over.ok);
    QCOMPARE(over.message, Msg::TooLarge);
  }

  void halfToEven_data() {
    QTest::addColumn<qint64>("num");
    QTest::addColumn<qint64>("den");
    QTest::addColumn<qint64>("expected");
    // The three ties 0.5, 1.5 and 2.5 must give 0, 2 and 2; rounding halves up would give 1, 2 and
    // 3.
    QTest::newRow("0.5") << qint64(1) << qint64(2) << qint64(0);
    QTest::newRow("1.5") << qint64(3) << qint64(2) << qint64(2);
    QTest::newRow("2.5") << qint64(5) << qint64(2) << qint64(2);
    // Just below and just above a tie the nearest number wins, even or not: 2.49 gives 2 and 2.51
    // gives 3.
    QTest::newRow("2.49") << qint64(249) << qint64(100) << qint64(2);
    QTest::newRow("2.51") << qint64(251) << qint64(100) << qint64(3);
    QTest::newRow("exact") << qint64(900) << qint64(100) << qint64(9);
    // The remainder is 1 of 3, below half, so the result is the plain quotient. Adding half the
    // divisor to the numerator before dividing would overflow at this size.
    QTest::newRow("large odd den") << std::numeric_limits<qint64>::max() << qint64(3)
                                   << std::numeric_limits<qint64>::max() / 3;
    QTest::newRow("large tie") << std::numeric_limits<qint64>::max() << qint64(2)
                               << std::numeric_limits<qint64>::max() / 2 + 1; // 4611686018427387903.5 -> even
  }
  void halfToEven() {
    QFETCH(qint64, num);
    QFETCH(qint64, den);
    QFETCH(qint64, expected);
    QCOMPARE(DivideHalfEven(num, den), expected);
  }

  void taxRateTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("numerator");
    QTest::addColumn<qint64>("scale");
    QTest::newRow("9") << "9" << true << qint64(9) << qint64(1);
    QTest::newRow("10 with blanks") << " 10 " << true << qint64(10) << qint64(1);
    // A rate is kept as whole numbers, numerator over scale: one decimal place makes 9.5 into 95
    // over 10, so no floating point enters the tax.
    QTest::newRow("9.5") << "9.5" << true << qint64(95) << qint64(10);
    QTest::newRow("Persian 9.5") << QString::fromUtf8("۹٫۵") << true << qint64(95) << qint64(10);
    // No digit follows the point, so the scale stays 1. A point with no digit at all is refused
    // further down.
    QTest::newRow("trailing point") << "9." << true << qint64(9) << qint64(1);
    QTest::newRow("empty") << "" << false << qint64(0) << qint64(0);
    QTest::newRow("word") << "ten" << false << qint64(0) << qint64(0);
    QTest::newRow("negative") << "-9" << false << qint64(0) << qint64(0);
    QTest::newRow("two points") << "9.5.1" << false << qint64(0) << qint64(0);
    QTest::newRow("point only") << "." << false << qint64(0) << qint64(0);
    QTest::newRow("percent sign") << "9%" << false << qint64(0) << qint64(0);
  }
  void taxRateTexts() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, numerator);
    QFETCH(qint64, scale);
    const std::optional<TaxRate> rate = ParseTaxRate(text);
    QCOMPARE(rate.has_value(), valid);
    // A refused text leaves the optional empty, so its fields may be read only for valid rows.
    if (valid) {
      QCOMPARE(rate->numerator, numerator);
      QCOMPARE(rate->scale, scale);
    }
  }

  void amountTexts_data() {
    QTest::addColumn<QString>("text");
    // The status is stored as an int, which needs no metatype declaration of its own.
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("value");
    QTest::newRow("grouped") << "1,234,567" << int(ParsedAmount::Ok) << qint64(1234567);
    QTest::newRow("Persian digits, Arabic separator") << QString::fromUtf8("۱۲۳٬۴۵۶") << int(ParsedAmount::Ok)
                                                      << qint64(123456);
    // One above the 32-bit limit, to show that amounts are read as 64-bit numbers.
    QTest::newRow("above 32 bits") << "2,147,483,648" << int(ParsedAmount::Ok) << qint64(2147483648LL);
    QTest::newRow("largest") << "9223372036854775807" << int(ParsedAmount::Ok)
                             << std::numeric_limits<qint64>::max();
    // The parser accepts a sign; whether a negative number makes sense is decided later, as
    // ComputeLine does for quantities.
    QTest::newRow("minus") << "-5" << int(ParsedAmount::Ok) << qint64(-5);
    // Nothing typed is told apart from something unreadable, and blanks alone count as nothing
    // typed.
    QTest::newRow("empty") << "" << int(ParsedAmount::Empty) << qint64(0);
    QTest::newRow("blanks") << "  " << int(ParsedAmount::Empty) << qint64(0);
    QTest::newRow("letter") << "12a" << int(ParsedAmount::Invalid) << qint64(0);
    QTest::newRow("decimal") << "12.5" << int(ParsedAmount::Invalid) << qint64(0);
    // One more than the largest row above: it is refused rather than wrapped or cut to the limit.
    QTest::newRow("beyond 64 bits") << "9223372036854775808" << int(ParsedAmount::Invalid) << qint64(0);
    QTest::newRow("minus alone") << "-" << int(ParsedAmount::Invalid) << qint64(0);
  }
  void amountTexts() {
    QFETCH(QString, text);
    QFETCH(int, status);
    QFETCH(qint64, value);
    const ParsedAmount parsed = ParseAmount(text);
    QCOMPARE(int(parsed.status), status);
    // The value is compared only when parsing succeeded; the 0 in the other rows is a filler.
    if (status == ParsedAmount::Ok)
      QCOMPARE(parsed.value, value);
  }
};

QTEST_GUILESS_MAIN(TestInvoiceLine)
#include "tst_invoice_line.moc"

// The settings window's store: the tax rate's check, keys stored all or none
// (a missing row is inserted), the kind switch clearing both codes and the
// IBAN's check.
#include "common/records.h"
#include "common/settings.h"
#include "common/zverror.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "invoices/core/invoice_store.h"
#include "maintenance/core/settingsstore.h"

#include <QtTest>

namespace {

// A complete legal entity, group 2, whose values are already in their stored form, such as a Sheba
// of 24 digits without IR. The quote in the name would break SQL put together from text. Each call
// returns a new object, so a test can change one field freely.
SettingsStore::Particulars legalEntity() {
  SettingsStore::Particulars p;
  p.fullName = QStringLiteral("فروشگاه O'Neil");
  p.personGroup = QStringLiteral("2");
  p.nationalCode = QStringLiteral("10101234567");
  p.sabtNo = QStringLiteral("12345");
  p.codeEghtesadi = QStringLiteral("411111111111");
  p.mobile = QStringLiteral("09121234567");
  p.phone = QStringLiteral("02188776655");
  p.cartNo = QStringLiteral("6037-9911-1111-1111");
  p.address = QStringLiteral("تهران، خيابان آزادي");
  p.codePosti = QStringLiteral("1234567890");
  p.ostan = QStringLiteral("8");
  p.city = QStringLiteral("301");
  p.sheba = QStringLiteral("270170000000100324200001");
  return p;
}

// Reads one setting through TLib, so that what SettingsStore wrote is not checked by its own
// reader alone.
QString stored(const char *key) {
  return TLib::ReadSetting(QString::fromLatin1(key));
}

} // namespace

// Tests that touch the database open their own TestDb, so no stored setting passes from one test
// or data row to the next. The Sheba check works on text alone and needs none.
class TstSettingsStore : public QObject {
  Q_OBJECT

private slots:
  // One table for both sides: what the settings window stores, every official
  // invoice line accepts (tax on 10,000 Rials); what it refuses, the lines refuse too.
  void taxValue_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::addColumn<qint64>("tax");     // on a line of 10,000 Rials
    QTest::newRow("10") << "10" << "10" << qint64(1000);
    // The tax is the rate in percent of 10,000 Rials: 9.5 gives 10,000 × 9.5 / 100 = 950.
    QTest::newRow("9.5") << "9.5" << "9.5" << qint64(950);
    QTest::newRow("Persian nine") << "۹" << "9" << qint64(900);
    QTest::newRow("Persian 9.5") << "۹.۵" << "9.5" << qint64(950);
    QTest::newRow("Arabic-Indic digits and decimal sign") << "٥٫٥" << "5.5" << qint64(550);
    QTest::newRow("two decimals, Persian") << "۹٫۲۵" << "9.25" << qint64(925);
    QTest::newRow("0 and 100 are the bounds") << "100" << "100" << qint64(10000);
    QTest::newRow("zero") << "0" << "0" << qint64(0);
    // The stored form is normalised, not the typed text: the bare point goes.
    QTest::newRow("trailing point") << "9." << "9" << qint64(900);
    QTest::newRow("blanks around") << " 8 " << "8" << qint64(800);
    // In refused rows the tax of -1 is a filler that is never compared.
    QTest::newRow("empty") << "" << "" << qint64(-1);
    QTest::newRow("letters") << "abc" << "" << qint64(-1);
    QTest::newRow("negative") << "-1" << "" << qint64(-1);
    QTest::newRow("over 100") << "101" << "" << qint64(-1);
    QTest::newRow("100.5") << "100.5" << "" << qint64(-1);
    QTest::newRow("100.01") << "100.01" << "" << qint64(-1);
    // Two decimals are the limit: 9.25 passes above, 9.125 is refused rather than rounded.
    QTest::newRow("three decimals") << "9.125" << "" << qint64(-1);
    QTest::newRow("seven decimals") << "9.1234567" << "" << qint64(-1);
    QTest::newRow("tiny") << "0.00000001" << "" << qint64(-1);
    QTest::newRow("comma as decimal point") << "9,5" << "" << qint64(-1);
    QTest::newRow("percent sign") << "9%" << "" << qint64(-1);
  }

  void taxValue() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(qint64, tax);
    // A new database for each row: the check that a refused value leaves the rate at 10 would fail
    // if an earlier row's rate were still stored.
    TestDb db;
    InvoiceFixture::fillShop();
    // A refusal has no value, and value_or turns it into the empty string that the table uses for
    // refused.
    QCOMPARE(SettingsStore::NormalizeTax(typed).value_or(QString()), stored);
    if (stored.isEmpty()) {
      QVERIFY_THROWS_EXCEPTION(ZvError, SettingsStore::SaveTax(typed));
      // The leading :: is needed, since QFETCH has declared a local variable of the same name.
      QCOMPARE(::stored("TaxValue"), QStringLiteral("10")); // the seeded rate stays
      // Stored by other means (an older program): the invoice lines refuse it alike.
      TLib::ExecSql("UPDATE Setting SET SettingValue = ? WHERE SettingName = 'TaxValue'", {typed});
    } else {
      SettingsStore::SaveTax(typed);
      QCOMPARE(::stored("TaxValue"), stored);
    }
    Invoices::Invoice invoice = Invoices::NewInvoice(Invoices::Sale, InvoiceFixture::OfficialPerson);
    // Makes sure the line below is entered on an official invoice, the kind whose tax this table
    // describes.
    QVERIFY(invoice.header.official());
    Invoices::LineEntry line;
    line.kalaOptionId = InvoiceFixture::Repair;
    line.kalaOptionName = QStringLiteral("تعمير");
    // One piece at 10,000 makes the line's amount exactly the 10,000 Rials of the table.
    line.quantity = QStringLiteral("1");
    line.price = QStringLiteral("10,000");
    const Invoices::LineResult result = Invoices::EnterLine(invoice, line);
    if (stored.isEmpty()) {
      QVERIFY(!result.ok);
      // The message is compared as well, so a line refused for another reason, such as its price,
      // does not pass.
      QCOMPARE(result.message, Invoices::Msg::BadTaxValue);
    } else {
      QVERIFY2(result.ok, qPrintable(result.message));
      QCOMPARE(invoice.lines[0].Tax, tax);
    }
  }

  void particularsAreStoredAndAMissingRowInserted() {
    TestDb db;
    // With these rows gone, an UPDATE alone would change nothing and report no error; the values
    // read back below show that the rows were inserted.
    TLib::ExecSql("DELETE FROM Setting WHERE SettingName IN ('Sheba', 'TaxValue')");
    SettingsStore::SaveParticulars(legalEntity());
    const QMap<QString, QString> all = SettingsStore::ReadAll();
    QCOMPARE(all.value("cFullName"), QStringLiteral("فروشگاه O'Neil"));
    QCOMPARE(all.value("cSabtNo"), QStringLiteral("12345"));
    QCOMPARE(all.value("Sheba"), QStringLiteral("270170000000100324200001"));
    QCOMPARE(all.value("cCity"), QStringLiteral("301"));

    SettingsStore::SaveTax("9");
    QCOMPARE(stored("TaxValue"), QStringLiteral("9"));
    SettingsStore::SaveShowBackupDialog(false);
    QCOMPARE(stored("ShowGetBackupDialog"), QStringLiteral("0"));
    SettingsStore::SaveShowBackupDialog(true);
    QCOMPARE(stored("ShowGetBackupDialog"), QStringLiteral("1"));
  }

  // A natural person has no registration number; the economic code stays (the tax system needs it).
  void naturalPersonStoresNoRegistrationNumber() {
    TestDb db;
    // The legal entity is saved first so that there is a registration number to clear; on an empty
    // setting the check would prove nothing.
    SettingsStore::SaveParticulars(legalEntity());
    SettingsStore::Particulars person = legalEntity();
    person.personGroup = QStringLiteral("1");
    SettingsStore::SaveParticulars(person);
    QCOMPARE(stored("cPersonGroup"), QStringLiteral("1"));
    QCOMPARE(stored("cSabtNo"), QString());
    QCOMPARE(stored("cCodeEghtesadi"), QStringLiteral("411111111111"));
  }

  // The fifth key fails: not one of the thirteen keys changes.
  void failureAtTheFifthKeyChangesNothing() {
    TestDb db;
    const QMap<QString, QString> before = SettingsStore::ReadAll();
    const auto rows = SettingsStore::ParticularsRows(legalEntity());
    // The count and the position are pinned because the trigger hangs on them: four keys are
    // written before cCodeEghtesadi fails, and those four are what has to be undone.
    QCOMPARE(rows.size(), 13);
    QCOMPARE(rows.at(4).first, QStringLiteral("cCodeEghtesadi"));
    AddFailingTrigger("FailFifth", "UPDATE", "Setting", "NEW.SettingName = 'cCodeEghtesadi'", "disk full");
    QVERIFY_THROWS_EXCEPTION(ZvError, SettingsStore::SaveParticulars(legalEntity()));
    // The whole map is compared, so a change to any setting would show, not just to the
    // particulars.
    QCOMPARE(SettingsStore::ReadAll(), before);
    // The connection is usable afterwards (no transaction left open).
    DropFailingTrigger("FailFifth", "Setting");
    SettingsStore::SaveParticulars(legalEntity());
    QCOMPARE(stored("cFullName"), QStringLiteral("فروشگاه O'Neil"));
  }

  void sheba_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("stored");
    QTest::newRow("valid") << "270170000000100324200001" << true << "270170000000100324200001";
    QTest::newRow("with IR and blanks") << "IR27 0170 0000 0010 0324 2000 01" << true << "270170000000100324200001";
    QTest::newRow("Persian digits") << "۲۷۰۱۷۰۰۰۰۰۰۰۱۰۰۳۲۴۲۰۰۰۰۱" << true << "270170000000100324200001";
    // No Sheba at all is a valid answer and gives an accepted empty value, unlike a refusal, which
    // gives no value.
    QTest::newRow("none") << "" << true << "";
    // By the IBAN rule the first four characters move to the end, letters become numbers (IR is
    // 1827), and the remainder by 97 must be 1. The valid row gives 1; with a last digit of 2 it
    // is 28.
    QTest::newRow("one digit wrong") << "270170000000100324200002" << false << "";
    // The length and the set of digits are still right here; only the remainder, now 50, tells.
    QTest::newRow("two digits swapped") << "270170000000100324200010" << false << "";
    // This has 23 digits, one fewer than the 24 needed.
    QTest::newRow("too short") << "27017000000010032420000" << false << "";
    QTest::newRow("letters") << "27017000000010032420000A" << false << "";
  }

  void sheba() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, stored);
    // An optional keeps "accepted but empty" apart from "refused", which an empty string alone
    // could not.
    const std::optional<QString> normal = SettingsStore::NormalizeSheba(typed);
    QCOMPARE(normal.has_value(), accepted);
    if (accepted)
      QCOMPARE(*normal, stored);
  }
};

QTEST_GUILESS_MAIN(TstSettingsStore)
#include "tst_settings_store.moc"

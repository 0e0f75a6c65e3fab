// The settings window's store: the tax rate's check, keys stored all or none
// (a missing row is inserted), the kind switch clearing both codes and the
// IBAN's check.
#include "common/records.h"
#include "common/settings.h"
#include "common/zverror.h"
#include "core/testdb.h"
#include "maintenance/core/settingsstore.h"

#include <QtTest>

namespace {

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

QString stored(const char *key) {
  return TLib::ReadSetting(QString::fromLatin1(key));
}

} // namespace

class TstSettingsStore : public QObject {
  Q_OBJECT

private slots:
  void taxValue_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::newRow("10") << "10" << "10";
    QTest::newRow("9.5") << "9.5" << "9.5";
    QTest::newRow("Persian nine") << "۹" << "9";
    QTest::newRow("Persian 9.5") << "۹.۵" << "9.5";
    QTest::newRow("0 and 100 are the bounds") << "100" << "100";
    QTest::newRow("blanks around") << " 8 " << "8";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("letters") << "abc" << "";
    QTest::newRow("negative") << "-1" << "";
    QTest::newRow("over 100") << "101" << "";
    QTest::newRow("100.5") << "100.5" << "";
    QTest::newRow("comma as decimal point") << "9,5" << "";
    QTest::newRow("percent sign") << "9%" << "";
  }

  void taxValue() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TestDb db;
    QCOMPARE(SettingsStore::NormalizeTax(typed).value_or(QString()), stored);
    if (stored.isEmpty()) {
      QVERIFY_THROWS_EXCEPTION(ZvError, SettingsStore::SaveTax(typed));
      QCOMPARE(::stored("TaxValue"), QStringLiteral("10")); // the seeded rate stays
    } else {
      SettingsStore::SaveTax(typed);
      QCOMPARE(::stored("TaxValue"), stored);
    }
  }

  void particularsAreStoredAndAMissingRowInserted() {
    TestDb db;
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

  void naturalPersonStoresNoCodes() {
    TestDb db;
    SettingsStore::SaveParticulars(legalEntity());
    SettingsStore::Particulars person = legalEntity();
    person.personGroup = QStringLiteral("1");
    SettingsStore::SaveParticulars(person);
    QCOMPARE(stored("cPersonGroup"), QStringLiteral("1"));
    QCOMPARE(stored("cSabtNo"), QString());
    QCOMPARE(stored("cCodeEghtesadi"), QString());
  }

  // The fifth key fails: not one of the thirteen keys changes.
  void failureAtTheFifthKeyChangesNothing() {
    TestDb db;
    const QMap<QString, QString> before = SettingsStore::ReadAll();
    const auto rows = SettingsStore::ParticularsRows(legalEntity());
    QCOMPARE(rows.size(), 13);
    QCOMPARE(rows.at(4).first, QStringLiteral("cCodeEghtesadi"));
    AddFailingTrigger("FailFifth", "UPDATE", "Setting", "NEW.SettingName = 'cCodeEghtesadi'", "disk full");
    QVERIFY_THROWS_EXCEPTION(ZvError, SettingsStore::SaveParticulars(legalEntity()));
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
    QTest::newRow("none") << "" << true << "";
    QTest::newRow("one digit wrong") << "270170000000100324200002" << false << "";
    QTest::newRow("two digits swapped") << "270170000000100324200010" << false << "";
    QTest::newRow("too short") << "27017000000010032420000" << false << "";
    QTest::newRow("letters") << "27017000000010032420000A" << false << "";
  }

  void sheba() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, stored);
    const std::optional<QString> normal = SettingsStore::NormalizeSheba(typed);
    QCOMPARE(normal.has_value(), accepted);
    if (accepted)
      QCOMPARE(*normal, stored);
  }
};

QTEST_GUILESS_MAIN(TstSettingsStore)
#include "tst_settings_store.moc"

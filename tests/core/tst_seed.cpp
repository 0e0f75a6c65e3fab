// The rows the shipped empty database brings: code tables, provinces and cities,
// units, settings, user groups, and the windows and commands with the
// administrators' rights.
#include "common/connection.h"
#include "common/records.h"
#include "core/testdb.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

// Every value of the first column, in the query's order.
QStringList column(const QString &sql) {
  QSqlQuery query = TLib::PrepareAndRun(sql);
  QStringList values;
  while (query.next())
    values << (query.isNull(0) ? QStringLiteral("<NULL>") : query.value(0).toString());
  return values;
}

int count(const QString &sql) { return TLib::ScalarQuery(sql).toInt(); }

// The letters the program stores in place of typed PERSIAN YEH and KEHEH.
QString stored(QString text) {
  return text.replace(QChar(0x06CC), QChar(0x064A)).replace(QChar(0x06A9), QChar(0x0643));
}

} // namespace

class TestSeed : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDb> m_db;

private slots:
  void initTestCase() { m_db = std::make_unique<TestDb>(); }
  void cleanupTestCase() { m_db.reset(); }

  void databaseIsConsistent() {
    QCOMPARE(column("PRAGMA foreign_key_check"), QStringList());
    QCOMPARE(column("PRAGMA integrity_check"), QStringList{"ok"});
  }

  void codeTables_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("names"); // by id 1, 2, ...
    QTest::newRow("invoice kinds") << "FactorType" << QStringList{"فروش", "خرید", "پیش‌فاکتور", "برگشت از فروش"};
    QTest::newRow("print types") << "FactorPrintType" << QStringList{"رسمی", "غیر رسمی"};
    QTest::newRow("customer kinds") << "PersonGroup" << QStringList{"حقیقی", "حقوقی"};
  }

  void codeTables() {
    QFETCH(QString, table);
    QFETCH(QStringList, names);
    QCOMPARE(column(QStringLiteral("SELECT %1Id FROM %1 ORDER BY %1Id").arg(table)),
             (QStringList{"1", "2", "3", "4"}.mid(0, names.size())));
    // Stored with the letters typed text is stored with, so searches find them.
    QStringList storedNames;
    for (const QString &name : names)
      storedNames << stored(name);
    QCOMPARE(column(QStringLiteral("SELECT %1Name FROM %1 ORDER BY %1Id").arg(table)), storedNames);
  }

  void everyProvinceHasItsCapitalAndCities() {
    // OstanId order: the provinces' national statistics codes.
    const QStringList capitals{"اراک",    "رشت",      "ساری",   "تبریز",   "ارومیه", "کرمانشاه", "اهواز",
                               "شیراز",   "کرمان",    "مشهد",   "اصفهان",  "زاهدان", "سنندج",    "همدان",
                               "شهرکرد",  "خرم آباد", "ایلام",  "یاسوج",   "بوشهر",  "زنجان",    "سمنان",
                               "یزد",     "بندرعباس", "تهران",  "اردبیل",  "قم",     "قزوین",    "گرگان",
                               "بجنورد",  "بیرجند",   "کرج"};
    QCOMPARE(count("SELECT COUNT(*) FROM Ostan"), 31);
    QCOMPARE(count("SELECT MIN(OstanId) FROM Ostan"), 1);
    QCOMPARE(count("SELECT MAX(OstanId) FROM Ostan"), 31);
    for (int ostanId = 1; ostanId <= 31; ++ostanId) {
      const QString capital = stored(capitals[ostanId - 1]);
      QVERIFY2(TLib::ScalarQuery("SELECT COUNT(*) FROM City WHERE OstanId = ? AND CityName = ?", {ostanId, capital})
                       .toInt() == 1,
               qPrintable(QStringLiteral("capital %1 of province %2").arg(capital).arg(ostanId)));
    }
    QCOMPARE(column("SELECT OstanName FROM Ostan o WHERE NOT EXISTS "
                    "(SELECT 1 FROM City c WHERE c.OstanId = o.OstanId)"),
             QStringList());
    // A province's city list must not offer one name twice.
    QCOMPARE(column("SELECT CityName FROM City GROUP BY OstanId, CityName HAVING COUNT(*) > 1"), QStringList());
    QCOMPARE(column("SELECT OstanName FROM Ostan GROUP BY OstanName HAVING COUNT(*) > 1"), QStringList());
  }

  void storedNamesAreNormalised_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("width");
    QTest::newRow("invoice kinds") << "SELECT FactorTypeName FROM FactorType" << 50;
    QTest::newRow("print types") << "SELECT FactorPrintTypeName FROM FactorPrintType" << 50;
    QTest::newRow("customer kinds") << "SELECT PersonGroupName FROM PersonGroup" << 50;
    QTest::newRow("provinces") << "SELECT OstanName FROM Ostan" << 50;
    QTest::newRow("cities") << "SELECT CityName FROM City" << 50;
    QTest::newRow("units") << "SELECT VahedName FROM Vahed" << 50;
    QTest::newRow("group names") << "SELECT GroupName FROM GroupUser" << 50;
    QTest::newRow("group comments") << "SELECT Comment FROM GroupUser" << 100;
  }

  // Searches compare the typed text after normalisation, so a stored PERSIAN YEH
  // or KEHEH would never be found; a name longer than its column is never written
  // by the program and must not be shipped either.
  void storedNamesAreNormalised() {
    QFETCH(QString, query);
    QFETCH(int, width);
    const QStringList names = column(query);
    QVERIFY(!names.isEmpty());
    for (const QString &name : names) {
      QVERIFY2(name == stored(name), qPrintable(name));
      QVERIFY2(!name.isEmpty() && name == name.simplified(), qPrintable(name));
      QVERIFY2(name.size() <= width, qPrintable(name));
    }
  }

  void unitsOfMeasure() {
    QCOMPARE(TLib::ScalarQuery("SELECT VahedName FROM Vahed WHERE VahedId = 1627").toString(), stored("عدد"));
    QCOMPARE(column("SELECT VahedName FROM Vahed GROUP BY VahedName HAVING COUNT(*) > 1"), QStringList());
  }

  void everySettingHasOneRow() {
    const QStringList keys{"cFullName", "cPersonGroup", "cNationalCode", "cSabtNo",   "cCodeEghtesadi",
                           "cMobile",   "cPhone",       "CartNo",        "cAddress",  "cCodePosti",
                           "cOstan",    "cCity",        "Sheba",         "TaxValue",  "ShowGetBackupDialog",
                           "CompanyLogo", "DBVersion", "TaxMemoryId", "TaxBranchCode", "TaxServer",
                           "WalkInPersonId", "QuickSaleOfficial", "ChequeDueDays", "LowStockAtSignIn"};
    QStringList sortedKeys = keys;
    sortedKeys.sort();
    QCOMPARE(column("SELECT SettingName FROM Setting ORDER BY SettingName"), sortedKeys);
    QCOMPARE(count("SELECT COUNT(*) FROM Setting WHERE SettingId IS NULL OR BINARYVALUE IS NOT NULL"), 0);

    const QHash<QString, QString> values{{"TaxValue", "10"}, {"ShowGetBackupDialog", "1"}, {"DBVersion", "0"},
                                        {"ChequeDueDays", "7"}, {"LowStockAtSignIn", "1"}, {"QuickSaleOfficial", "0"}};
    for (const QString &key : keys)
      QCOMPARE(TLib::ScalarQuery("SELECT SettingValue FROM Setting WHERE SettingName = ?", {key}).toString(),
               values.value(key));
  }

  void groupsAndFirstUser() {
    QCOMPARE(column("SELECT GroupUserId FROM GroupUser ORDER BY GroupUserId"), (QStringList{"0", "1"}));
    QCOMPARE(count("SELECT COUNT(*) FROM Users WHERE UserId = 1 AND GroupUserId = 1"), 1);
    // Group 0 applies after a sign-out: without rows every secured main-window command is off.
    QCOMPARE(count("SELECT COUNT(*) FROM SecurityForm WHERE GroupUserId = 0"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM SecurityAction WHERE GroupUserId = 0"), 0);
  }

  void administratorsMayDoEverything() {
    QVERIFY(count("SELECT COUNT(*) FROM Form WHERE Form = 1") > 0);
    QCOMPARE(column("SELECT FormName FROM Form f WHERE Form = 1 AND NOT EXISTS (SELECT 1 FROM SecurityForm s "
                    "WHERE s.FormId = f.FormId AND s.GroupUserId = 1 AND s.Security = 1)"),
             QStringList());
    QCOMPARE(column("SELECT ActionName FROM Action a WHERE Action = 1 AND NOT EXISTS (SELECT 1 FROM SecurityAction "
                    "s WHERE s.ActionId = a.ActionId AND s.GroupUserId = 1 AND s.Security = 1)"),
             QStringList());
    // Rights exist only where the permission editor could switch them.
    QCOMPARE(count("SELECT COUNT(*) FROM SecurityForm s JOIN Form f ON f.FormId = s.FormId WHERE f.Form <> 1"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM SecurityAction s JOIN Action a ON a.ActionId = s.ActionId "
                   "WHERE a.Action <> 1"),
             0);
  }

  void windowAndCommandTreesAreWellFormed() {
    // Every command belongs to a window; a command's parent is a grouping node of the same window.
    QCOMPARE(column("SELECT ActionId FROM Action a WHERE NOT EXISTS (SELECT 1 FROM Form f WHERE f.FormId = a.FormId "
                    "AND f.FormName IS NOT NULL)"),
             QStringList());
    QCOMPARE(column("SELECT ActionId FROM Action a WHERE ParentId <> 0 AND NOT EXISTS (SELECT 1 FROM Action p "
                    "WHERE p.ActionId = a.ParentId AND p.FormId = a.FormId AND p.Action = 0)"),
             QStringList());
    QCOMPARE(column("SELECT FormId FROM Form f WHERE ParentId <> 0 AND NOT EXISTS (SELECT 1 FROM Form p "
                    "WHERE p.FormId = f.ParentId)"),
             QStringList());
    // Every window reaches the top (no cycle), and FormId 0 is the tree's root, not a row.
    QCOMPARE(count("SELECT COUNT(*) FROM Form WHERE FormId = 0"), 0);
    QCOMPARE(count("WITH RECURSIVE up(FormId, ParentId, depth) AS (SELECT FormId, ParentId, 0 FROM Form "
                   "UNION ALL SELECT up.FormId, f.ParentId, depth + 1 FROM up JOIN Form f ON f.FormId = up.ParentId "
                   "WHERE depth < 50) SELECT COUNT(*) FROM up WHERE depth = 50"),
             0);
    // Grouping nodes carry no name and have something below them; windows and
    // secured commands carry the component name the program looks them up by.
    QCOMPARE(column("SELECT FormCaption FROM Form f WHERE FormName IS NULL AND (Form <> 0 OR NOT EXISTS "
                    "(SELECT 1 FROM Form c WHERE c.ParentId = f.FormId))"),
             QStringList());
    QCOMPARE(column("SELECT ActionCaption FROM Action a WHERE Action = 0 AND (ActionName IS NOT NULL OR NOT EXISTS "
                    "(SELECT 1 FROM Action c WHERE c.ParentId = a.ActionId))"),
             QStringList());
    QCOMPARE(column("SELECT ActionId FROM Action WHERE Action = 1 AND (ActionName IS NULL OR ActionName = '')"),
             QStringList());
    // A name with "_" is taken for a second copy of a window and refused.
    QCOMPARE(column("SELECT FormName FROM Form WHERE FormName LIKE '%\\_%' ESCAPE '\\' OR FormName LIKE 'T%Form'"),
             QStringList());
    QCOMPARE(column("SELECT FormName FROM Form WHERE FormName IS NOT NULL GROUP BY FormName HAVING COUNT(*) > 1"),
             QStringList());
    QCOMPARE(column("SELECT ActionName FROM Action WHERE ActionName IS NOT NULL GROUP BY FormId, ActionName "
                    "HAVING COUNT(*) > 1"),
             QStringList());
    QCOMPARE(column("SELECT ActionCaption FROM Action GROUP BY FormId, ParentId, ActionCaption HAVING COUNT(*) > 1"),
             QStringList());
    QCOMPARE(column("SELECT ActionId FROM Action WHERE LENGTH(ActionName) > 50 OR LENGTH(ActionCaption) > 50 "
                    "OR IFNULL(ActionCaption, '') = ''"),
             QStringList());
    QCOMPARE(column("SELECT ParentId FROM Form GROUP BY ParentId, Sort HAVING COUNT(*) > 1"), QStringList());
    QCOMPARE(column("SELECT ActionId FROM Action GROUP BY FormId, ParentId, Sort HAVING COUNT(*) > 1"), QStringList());
  }

  // The main window disables each of its listed commands for a group without a
  // right, so exactly the secured menu commands are listed and nothing else.
  void mainWindowListsItsSecuredCommands() {
    QStringList expected{"aPersonList", "aPersonDoc", "aPersonNew", "aPersonOperation", "aFactorOutList",
                         "aFactorNew",  "aKalaList",  "Users",      "BackUp",           "aSetting",
                         "aQuickSale",  "aChequeList", "aDayReport", "aDebtors",        "aLowStock"};
    expected.sort();
    QCOMPARE(column("SELECT a.ActionName FROM Action a JOIN Form f ON f.FormId = a.FormId "
                    "WHERE f.FormName = 'MainForm' AND a.ActionName IS NOT NULL ORDER BY a.ActionName"),
             expected);
  }

  // Nobody may be refused the sign-in window or the home page shown after it.
  void signInAndHomePageCannotBeRefused() {
    QCOMPARE(column("SELECT FormName || ':' || Form FROM Form WHERE FormName IN ('LoginForm', 'MainMenuForm') "
                    "ORDER BY FormName"),
             (QStringList{"LoginForm:0", "MainMenuForm:0"}));
  }

  // The naming list the windows are built from must match the rows.
  void namingDocumentMatchesTheRows() {
    QFile file(sourcePath("docs/security-names.md"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    const QRegularExpression window(QStringLiteral("^## (\\w+Form) — "));
    const QRegularExpression secured(QStringLiteral("^\\|[^`|]*`(\\w+)` \\|.*\\| yes \\|$"));
    QSet<QString> documented;
    QString current;
    for (const QString &line : lines) {
      const auto w = window.match(line);
      if (w.hasMatch())
        documented << (current = w.captured(1));
      const auto a = secured.match(line);
      if (a.hasMatch())
        documented << current + '.' + a.captured(1);
    }
    const QStringList rows = column("SELECT FormName FROM Form WHERE FormName IS NOT NULL UNION ALL "
                                    "SELECT f.FormName || '.' || a.ActionName FROM Action a JOIN Form f "
                                    "ON f.FormId = a.FormId WHERE a.Action = 1");
    const QSet<QString> inDatabase(rows.begin(), rows.end());
    QCOMPARE(documented - inDatabase, QSet<QString>());
    QCOMPARE(inDatabase - documented, QSet<QString>());
  }
};

QTEST_GUILESS_MAIN(TestSeed)
#include "tst_seed.moc"

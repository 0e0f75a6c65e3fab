// The shipped upgrade scripts (Update/DB.sqlite as the build makes it): a
// database made by the older program (no customer search index, lookup names
// and captions stored the old way) comes out as the current schema and seed
// have it, and a database that is already current is left as it is.
#include "common/connection.h"
#include "core/testdb.h"
#include "updater/core/dbupgrade.h"

#include <QDir>
#include <QSqlQuery>
#include <QtTest>

namespace {

QString shippedUpdateDb() { return QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath(QStringLiteral("Update/DB.sqlite")); }

QStringList column(const QString &sql) {
  QStringList out;
  QSqlQuery query(SQLConn());
  if (!query.exec(sql))
    return {QStringLiteral("<error> ") + sql};
  while (query.next())
    out << query.value(0).toString();
  return out;
}

void exec(const QString &sql) {
  QSqlQuery query(SQLConn());
  QVERIFY2(query.exec(sql), qPrintable(sql));
}

// What must match a fresh database: the objects of the schema, the lookup
// names and the captions.
QStringList state() {
  return column(QStringLiteral("SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name")) +
         column(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name")) +
         column(QStringLiteral("SELECT FactorTypeName FROM FactorType ORDER BY 1")) +
         column(QStringLiteral("SELECT FactorPrintTypeName FROM FactorPrintType ORDER BY 1")) +
         column(QStringLiteral("SELECT PersonGroupName FROM PersonGroup ORDER BY 1")) +
         column(QStringLiteral("SELECT FormId || FormCaption || Form FROM Form ORDER BY FormId")) +
         column(QStringLiteral("SELECT name FROM pragma_table_info('Factor') UNION ALL SELECT name FROM pragma_table_info('KalaOption')")) +
         column(QStringLiteral("SELECT SettingName || '=' || SettingValue FROM Setting WHERE SettingName <> 'DBVersion' ORDER BY 1")) +
         column(QStringLiteral("SELECT ActionId || ActionCaption FROM Action ORDER BY ActionId"));
}

// The number of the last upgrade script shipped (what DBVersion reaches).
int newestScriptNumber() {
  const QStringList names = QDir(sourcePath(QStringLiteral("db/upgrade"))).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
  return names.isEmpty() ? 0 : names.last().left(4).toInt();
}

QStringList found(const QString &needle) {
  QSqlQuery query(SQLConn());
  query.prepare(QStringLiteral("SELECT rowid FROM PersonSearch WHERE PersonSearch MATCH ? ORDER BY rowid"));
  query.addBindValue(QLatin1Char('"') + needle + QLatin1Char('"'));
  QStringList out;
  if (!query.exec())
    return {QStringLiteral("<error>")};
  while (query.next())
    out << query.value(0).toString();
  return out;
}

void addCustomer(int id, const QString &name, const QString &mobile) {
  QSqlQuery query(SQLConn());
  query.prepare(QStringLiteral("INSERT INTO Person (PersonId, PersonGroupId, PersonFullName, Mobile, Active) VALUES (?, 1, ?, ?, 1)"));
  query.addBindValue(id);
  query.addBindValue(name);
  query.addBindValue(mobile);
  QVERIFY(query.exec());
}

} // namespace

class TstUpdaterFirstScript : public QObject {
  Q_OBJECT

private slots:
  void olderDatabaseBecomesCurrent() {
    QStringList fresh;
    {
      TestDb current;
      fresh = state();
    }
    TestDb db;
    addCustomer(1, QStringLiteral("علي رضايي"), QStringLiteral("09121234567"));
    // The database as the older program made it.
    for (const char *sql : {"DROP TRIGGER TR_PersonSearch_Insert", "DROP TRIGGER TR_PersonSearch_Delete",
                            "DROP TRIGGER TR_PersonSearch_Update", "DROP TABLE PersonSearch",
                            "DROP INDEX IX_Factor_Type_Id", "DROP INDEX IX_Person_City",
                            "DROP INDEX IX_FactorDetails_KalaOption", "DROP INDEX IX_KalaOption_BarCode",
                            "DROP INDEX IX_KalaOption_Code",
                            "CREATE INDEX IX_FactorDetails_KalaOption ON FactorDetails (KalaOptionId)",
                            "DROP INDEX IX_Factor_ReturnOf", "CREATE INDEX IX_Factor_ReturnOf ON Factor (ReturnOf)",
                            "DROP TABLE FactorPayment", "DROP TABLE ChequeStateChange", "DROP TABLE Cheque",
                            "ALTER TABLE Factor DROP COLUMN RowVersion", "ALTER TABLE Person DROP COLUMN RowVersion",
                            "ALTER TABLE Factor DROP COLUMN UserId", "ALTER TABLE KalaOption DROP COLUMN MinNumber",
                            "DELETE FROM Setting WHERE SettingName IN ('WalkInPersonId', 'QuickSaleOfficial', 'ChequeDueDays', 'LowStockAtSignIn')",
                            "DELETE FROM Action WHERE ActionId BETWEEN 120 AND 158", "DELETE FROM Form WHERE FormId BETWEEN 40 AND 47"})
      exec(QString::fromLatin1(sql));
    // Invoices the older program marked paid, with and without a pay date, and an unpaid one.
    exec(QStringLiteral("INSERT INTO Factor (FactorId, FactorTypeId, FactorPrintTypeId, FactorDate, FactorNo, TotalPrice, "
                        "Pay, PayDate) VALUES (7, 1, 2, '1403/01/05', 1, 50000, 1, '1403/02/01'), "
                        "(9, 2, 2, '1403/01/06', 1, 70000, 1, NULL), (11, 1, 2, '1403/01/07', 2, 9000, 0, NULL)"));
    // Typed on a Persian keyboard, with a blank before the code: stored as typed then.
    addCustomer(2, QStringLiteral("شرکت نمونه"), QStringLiteral("۰۹۳۵۱۱۱۲۲۳۳"));
    exec(QStringLiteral("UPDATE Person SET NationalCode = ' ۰۰۱۲۳۴۵۶۷۹' WHERE PersonId = 2"));
    exec(QStringLiteral("UPDATE FactorType SET FactorTypeName = CASE FactorTypeId WHEN 2 THEN 'خرید' WHEN 3 THEN 'پیش فاکتور' ELSE FactorTypeName END"));
    exec(QStringLiteral("UPDATE FactorPrintType SET FactorPrintTypeName = CASE FactorPrintTypeId WHEN 1 THEN 'رسمی' ELSE 'غیر رسمی' END"));
    exec(QStringLiteral("UPDATE PersonGroup SET PersonGroupName = CASE PersonGroupId WHEN 1 THEN 'حقیقی' ELSE 'حقوقی' END"));
    exec(QStringLiteral("UPDATE Form SET FormCaption = 'درباره نرمافزار' WHERE FormId = 33"));
    exec(QStringLiteral("UPDATE Action SET ActionCaption = 'گروههای کاربری' WHERE ActionId = 71"));
    // The password window secured by rights, as it was, and no renewal table.
    exec(QStringLiteral("DROP TABLE PasswordRenewal"));
    exec(QStringLiteral("UPDATE Form SET Form = 1 WHERE FormName = 'PasswordForm'"));
    exec(QStringLiteral("INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) "
                        "VALUES (87, 29, 'aSave', 'ذخیره', 1, 0, 1)"));
    exec(QStringLiteral("INSERT INTO SecurityAction (ActionId, GroupUserId, Security) VALUES (87, 1, 1)"));
    exec(QStringLiteral("INSERT INTO SecurityForm (FormId, GroupUserId, Security) VALUES (29, 1, 1)"));
    QVERIFY(state() != fresh);

    const DbUpgrade::Result result = DbUpgrade::RunUpgrade(shippedUpdateDb(), QStringLiteral("1.0.0.1"));
    QVERIFY2(result.ok, qPrintable(result.errorText));
    QCOMPARE(column(QStringLiteral("SELECT SettingValue FROM Setting WHERE SettingName = 'DBVersion'")),
             QStringList{QString::number(newestScriptNumber())});
    QCOMPARE(state(), fresh);
    // Digit fields as the program now stores them, so filters and the duplicate check find them.
    QCOMPARE(column(QStringLiteral("SELECT Mobile || '/' || NationalCode FROM Person WHERE PersonId = 2")),
             QStringList{"09351112233/0012345679"});
    QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM SecurityAction sa JOIN Action a ON a.ActionId = sa.ActionId "
                                   "WHERE a.FormId = 29")),
             QStringList{"0"});
    // The administrators may use every window and command the payments script brought.
    QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM Action a WHERE a.Action = 1 AND a.ActionId BETWEEN 120 AND 158 "
                                   "AND NOT EXISTS (SELECT 1 FROM SecurityAction s WHERE s.ActionId = a.ActionId "
                                   "AND s.GroupUserId = 1 AND s.Security = 1)")),
             QStringList{"0"});
    QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM SecurityForm WHERE GroupUserId = 1 AND Security = 1 "
                                   "AND FormId BETWEEN 41 AND 47")),
             QStringList{"7"});
    QCOMPARE(column(QStringLiteral("SELECT FactorId || ' ' || PayDate || ' ' || Amount || ' ' || PayKind "
                                   "FROM FactorPayment ORDER BY FactorId")),
             (QStringList{"7 1403/02/01 50000 1", "9 1403/01/06 70000 1"}));
    QCOMPARE(column(QStringLiteral("SELECT FactorId || ' ' || Pay || ' ' || IFNULL(PayDate, '-') FROM Factor ORDER BY FactorId")),
             (QStringList{"7 1 1403/02/01", "9 1 1403/01/06", "11 0 -"}));
    // Customers stored before the upgrade are found, and new ones as they come.
    QCOMPARE(found(QStringLiteral("رضاي")), QStringList{"1"});
    QCOMPARE(found(QStringLiteral("1112")), QStringList{"2"});
    addCustomer(3, QStringLiteral("رضایت بخش"), QStringLiteral("09120000000"));
    exec(QStringLiteral("UPDATE Person SET PersonFullName = 'شرکت دیگر' WHERE PersonId = 2"));
    QCOMPARE(found(QStringLiteral("نمونه")), QStringList());
    QCOMPARE(found(QStringLiteral("دیگر")), QStringList{"2"});
  }

  void currentDatabaseStaysAsItIs() {
    TestDb db;
    addCustomer(1, QStringLiteral("مریم احمدی"), QStringLiteral("09120001122"));
    const QStringList before = state();
    const DbUpgrade::Result result = DbUpgrade::RunUpgrade(shippedUpdateDb(), QStringLiteral("1.0.0.1"));
    QVERIFY2(result.ok, qPrintable(result.errorText));
    QCOMPARE(state(), before);
    QCOMPARE(found(QStringLiteral("احمد")), QStringList{"1"});
    // A program older than the script's version does not run it.
    exec(QStringLiteral("UPDATE Setting SET SettingValue = '0' WHERE SettingName = 'DBVersion'"));
    QVERIFY(DbUpgrade::PendingScripts(shippedUpdateDb(), 0, QStringLiteral("1.0.0.0")).isEmpty());
  }
};

QTEST_GUILESS_MAIN(TstUpdaterFirstScript)
#include "tst_updater_firstscript.moc"

// The native reader and the kept statements: values and errors as the Qt path
// gives them, statements prepared once, nothing held once a read is done, and
// the connection closing and opening again with statements kept.
#include "common/connection.h"
#include "common/fastquery.h"
#include "common/records.h"
#include "common/zverror.h"
#include "core/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

// The first row's values through the Qt driver.
QVariantList qtRow(const QString &sql, const QVariantList &params = {}) {
  QSqlQuery query = TLib::PrepareAndRun(sql, params);
  QVariantList row;
  if (query.next())
    for (int i = 0; i < query.record().count(); ++i)
      row << query.value(i);
  return row;
}

QVariantList fastRow(const QString &sql, const QVariantList &params = {}) {
  TLib::FastQuery query(sql, params);
  QVariantList row;
  if (query.next())
    for (int i = 0; i < query.columnCount(); ++i)
      row << query.value(i);
  return row;
}

QString qtError(const QString &sql, const QVariantList &params = {}) {
  try {
    QSqlQuery query = TLib::PrepareAndRun(sql, params);
    query.next();
  } catch (const ZvError &e) {
    return e.message();
  }
  return QStringLiteral("(no error)");
}

QString fastError(const QString &sql, const QVariantList &params = {}) {
  try {
    TLib::FastScalar(sql, params);
  } catch (const ZvError &e) {
    return e.message();
  }
  return QStringLiteral("(no error)");
}

} // namespace

class TstFastQuery : public QObject {
  Q_OBJECT

private slots:
  void valuesAndBindingsAsTheQtDriver() {
    TestDb db;
    TLib::ExecSql("CREATE TABLE Kinds (I INTEGER, R REAL, T TEXT, B BLOB, N INTEGER, NT TEXT, Big BIGINT)");
    TLib::ExecSql("INSERT INTO Kinds VALUES (?, ?, ?, ?, NULL, NULL, ?)",
                  {42, 2.5, QStringLiteral("كالاي ۱۲ A"), QByteArray("\x00\x01z", 3), qint64(1) << 40});
    const QString all = "SELECT I, R, T, B, N, NT, Big, I + 0.5, 'x' || T FROM Kinds";
    const QVariantList viaQt = qtRow(all);
    const QVariantList viaFast = fastRow(all);
    QCOMPARE(viaFast.size(), viaQt.size());
    for (int i = 0; i < viaQt.size(); ++i) {
      QCOMPARE(viaFast[i].metaType(), viaQt[i].metaType());
      QCOMPARE(viaFast[i].isNull(), viaQt[i].isNull());
      QCOMPARE(viaFast[i], viaQt[i]);
    }

    // Each kind of bound value is stored with the same type and value.
    const QVariantList values = {7,
                                 qint64(1) << 35,
                                 true,
                                 1.25,
                                 QStringLiteral("متن"),
                                 QString(),
                                 QStringLiteral(""),
                                 QByteArray("ab"),
                                 QVariant(),
                                 QVariant(QMetaType::fromType<int>()),
                                 QDateTime(QDate(2024, 3, 20), QTime(10, 5, 1, 2), Qt::UTC)};
    for (const QVariant &value : values) {
      const QString sql = "SELECT typeof(?), ?";
      QCOMPARE(fastRow(sql, {value, value}), qtRow(sql, {value, value}));
    }

    // Typed reads without a QVariant.
    TLib::FastQuery query("SELECT I, T, Big, N FROM Kinds");
    QVERIFY(query.next());
    QCOMPARE(query.intValue(0), qint64(42));
    QCOMPARE(query.text(1), QStringLiteral("كالاي ۱۲ A"));
    QCOMPARE(query.utf8(1), QStringLiteral("كالاي ۱۲ A").toUtf8());
    QCOMPARE(query.intValue(2), qint64(1) << 40);
    QVERIFY(query.isNull(3) && !query.isNull(0));
    QCOMPARE(query.columnName(2), QStringLiteral("Big"));
    QVERIFY(!query.next());
  }

  void errorsAsTheQtPath_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::newRow("missing table") << "SELECT * FROM NoSuchTable" << QVariantList{};
    QTest::newRow("syntax") << "SELEC 1" << QVariantList{};
    QTest::newRow("too few values") << "SELECT ? + ?" << QVariantList{1};
    QTest::newRow("too many values") << "SELECT 1" << QVariantList{1};
    QTest::newRow("two statements") << "SELECT 1; SELECT 2" << QVariantList{};
    QTest::newRow("constraint while stepping")
        << "INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (NULL, NULL)" << QVariantList{};
  }

  void errorsAsTheQtPath() {
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    TestDb db;
    const QString expected = qtError(sql, params);
    QVERIFY(expected != QStringLiteral("(no error)"));
    QCOMPARE(fastError(sql, params), expected);
    // A failed statement leaves the kept ones usable.
    QCOMPARE(TLib::ScalarQuery("SELECT 5").toInt(), 5);
  }

  void closedConnectionFailsAsBefore() {
    TestDb db;
    TConnectionForm::close();
    const QString expected = qtError("SELECT 1");
    QCOMPARE(fastError("SELECT 1"), expected);
    QVERIFY_THROWS_EXCEPTION(ZvError, TLib::NewMaxKey("KalaGroupId", "KalaGroup"));
  }

  void statementsAreKeptAndReused() {
    TestDb db;
    StatementCache::clear();
    QCOMPARE(TLib::NewMaxKey("KalaGroupId", "KalaGroup"), qint64(1));
    QCOMPARE(StatementCache::idleCount(), 1);
    const QString sql = "SELECT MAX(KalaGroupId) AS MaxKeyField From KalaGroup";
    const StatementCache::Taken first = StatementCache::take(sql);
    StatementCache::giveBack(first);
    const StatementCache::Taken again = StatementCache::take(sql);
    QCOMPARE(again.statement, first.statement); // prepared once
    // Taken meanwhile: the same text runs on a second statement.
    TLib::ExecSql("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (7, 'x')");
    QCOMPARE(TLib::NewMaxKey("KalaGroupId", "KalaGroup"), qint64(8));
    QCOMPARE(StatementCache::idleCount(), 1); // the insert's; the second read's statement was not kept
    // Let go while taken (the connection closes): finalized when it comes back.
    const StatementCache::Taken held = StatementCache::take(sql);
    StatementCache::clear();
    StatementCache::giveBack(held);
    StatementCache::giveBack(again);
    QCOMPARE(StatementCache::idleCount(), 0);
    QCOMPARE(TLib::NewMaxKey("KalaGroupId", "KalaGroup"), qint64(8));
    QCOMPARE(StatementCache::idleCount(), 1);

    // Inside a transaction the kept statement sees its writes; after the rollback it does not.
    {
      Transaction transaction;
      TLib::ExecSql("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (20, 'y')");
      QCOMPARE(TLib::NewMaxKey("KalaGroupId", "KalaGroup"), qint64(21));
    }
    QCOMPARE(TLib::NewMaxKey("KalaGroupId", "KalaGroup"), qint64(8));

    // A kept statement does not stand in the way of a schema change, and sees it.
    TLib::ExecSql("CREATE TABLE Scratch (A INTEGER)");
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM Scratch").toInt(), 0);
    TLib::ExecSql("DROP TABLE Scratch");
    QVERIFY(fastError("SELECT COUNT(*) FROM Scratch").contains("no such table"));

    // Closing lets them all go; the reopened connection prepares afresh.
    TConnectionForm::close();
    QCOMPARE(StatementCache::idleCount(), 0);
    QCOMPARE(TConnectionForm::nativeHandle(), nullptr);
    TConnectionForm::open(db.databasePath());
    QVERIFY(TConnectionForm::nativeHandle());
    QCOMPARE(TLib::NewMaxKey("KalaGroupId", "KalaGroup"), qint64(8));
    TConnectionForm::reconnect(0);
    QCOMPARE(TLib::NewMaxKey("KalaGroupId", "KalaGroup"), qint64(8));
  }

  // A finished read holds no lock: another connection (another station, the
  // updater) can write at once. One still being read holds it, as it must.
  void finishedReadsHoldNoLock() {
    TestDb db;
    TLib::ExecSql("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (1, 'a'), (2, 'b')");
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
    other.setDatabaseName(db.databasePath());
    other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
    QVERIFY(other.open());
    auto write = [&other](int id) {
      QSqlQuery query(other);
      return query.exec(QStringLiteral("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (%1, 'o')").arg(id));
    };
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM KalaGroup").toInt(), 2);
    QVERIFY(fastRow("SELECT KalaGroupId FROM KalaGroup ORDER BY KalaGroupId") == QVariantList{1});
    QVERIFY(write(10));
    {
      TLib::FastQuery reading("SELECT KalaGroupId FROM KalaGroup");
      QVERIFY(reading.next());
      QVERIFY(!write(11)); // the file is being read
      while (reading.next()) {
      }
      QVERIFY(write(12)); // read to the end: let go at once
    }
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other");
  }
};

QTEST_MAIN(TstFastQuery)
#include "tst_fastquery.moc"

// invoice_stress killed with SIGKILL at random instants on a shop database:
// after every kill the file must be sound (integrity and foreign keys), every
// invoice header must agree with its lines, every option's stock must be
// its starting stock moved by the stored invoices, and for every invoice the
// payments stay within its total, Pay = 1 exactly when they reach it, and
// every cheque payment has its cheque of the same amount.
#include "common/connection.h"
#include "common/records.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>
#include <random>

namespace {

QString stressProgram() {
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../bench/invoice_stress"));
}

QStringList rows(const char *sql) {
  QStringList result;
  QSqlQuery q = TLib::PrepareAndRun(QString::fromLatin1(sql));
  while (q.next()) {
    QStringList cells;
    for (int i = 0; i < q.record().count(); ++i)
      cells << q.value(i).toString();
    result << cells.join(QLatin1Char(' '));
  }
  return result;
}

} // namespace

class TestInvoiceKill : public QObject {
  Q_OBJECT

private slots:
  void killedAtRandomInstants() {
    const QString program = stressProgram();
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program + " is not built"));

    TestDb db;
    InvoiceFixture::fillShop();
    InvoiceFixture::fillManyOptions(150);
    const QHash<qint64, qint64> start = InvoiceFixture::stockSnapshot();
    TConnectionForm::close();

    // One run to its end: the tool itself must finish cleanly.
    {
      QProcess run;
      run.start(program, {db.target(), QStringLiteral("0.5"), QStringLiteral("1")});
      QVERIFY(run.waitForFinished(30000));
      QCOMPARE(run.exitStatus(), QProcess::NormalExit);
      QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
      QVERIFY(!run.readAllStandardOutput().isEmpty());
    }

    std::mt19937 random(20261215);
    int operations = 0;
    const int kills = 50;
    for (int i = 0; i < kills; ++i) {
      QProcess run;
      run.start(program, {db.target(), QStringLiteral("60"), QString::number(1000 + i)});
      QVERIFY(run.waitForStarted());
      // Past the start-up most of the time, so the kill lands in the writes.
      QThread::msleep(std::uniform_int_distribution<int>(80, 900)(random));
      run.kill(); // SIGKILL
      QVERIFY(run.waitForFinished(10000));
      QCOMPARE(run.exitStatus(), QProcess::CrashExit);
      operations += run.readAllStandardOutput().count('\n');
      QVERIFY2(run.readAllStandardError().isEmpty(), "the tool reported an error");

      db.open(); // rolls back a half-written transaction
      if (!TestDb::serverEngine()) {
        QCOMPARE(rows("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        QCOMPARE(rows("PRAGMA foreign_key_check"), QStringList());
      }
      const QStringList problems = InvoiceFixture::consistencyProblems(start);
      QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("after kill %1:\n").arg(i) + problems.join('\n')));
      TConnectionForm::close();
    }
    qInfo("%d committed operations over %d kills", operations, kills);
    QVERIFY(operations > kills); // the kills did land among writes
    // The runs did pay by every kind and move cheques on.
    db.open();
    QCOMPARE(rows("SELECT COUNT(DISTINCT PayKind) FROM FactorPayment"), QStringList{QStringLiteral("4")});
    QVERIFY(rows("SELECT COUNT(*) FROM ChequeStateChange WHERE ChequeState > 1").value(0).toInt() > 0);
    TConnectionForm::close();
  }
};

QTEST_GUILESS_MAIN(TestInvoiceKill)
#include "tst_invoice_kill.moc"

// Several stations on one server database: four invoice_stress processes
// write at once for a minute (PELARIN_STATIONS_SECONDS), one of them killed
// with SIGKILL every few seconds and replaced by a new one. Afterwards no
// invoice number repeats within a kind and print type, every header equals
// its lines and every option's stock is its start moved by the stored
// invoices; no process that was not killed reported an error. And the
// announcement of other stations' changes that open lists follow.
#include "common/connection.h"
#include "common/records.h"
#include "common/serverchanges.h"
#include "common/serverdatabase.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <memory>
#include <random>

class TestStations : public QObject {
  Q_OBJECT

private slots:
  // Another station's commit reaches this station's listener; its own saves
  // and what another station rolls back do not.
  void otherStationsChangesAreAnnounced() {
    SKIP_ON_SERVER_ONLY();
    TestDb db;
    ServerChanges *changes = ServerChanges::instance();
    QVERIFY(changes->start(ParseServerUri(db.target())));
    QStringList heard;
    const QMetaObject::Connection c =
        connect(changes, &ServerChanges::changed, this, [&](const QString &t) { heard << t; });
    ServerDatabase::Link other(ParseServerUri(db.target()));
    other.exec("SET search_path TO pelarin, public");
    other.exec("BEGIN");
    other.exec("INSERT INTO Person (PersonId, PersonFullName) VALUES (90, 'x')");
    other.exec("ROLLBACK");
    TLib::ExecSql("INSERT INTO Person (PersonId, PersonFullName) VALUES (91, 'own')");
    other.exec("INSERT INTO Factor (FactorId, FactorTypeId, FactorPrintTypeId, FactorNo) VALUES (5, 1, 2, 1)");
    QVERIFY(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 5000));
    QTest::qWait(200);
    QCOMPARE(heard, QStringList{"Factor"});
    disconnect(c);
    changes->stop();
  }

  void fourStationsWithKills() {
    SKIP_ON_SERVER_ONLY();
    const QString program =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../bench/invoice_stress"));
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program + " is not built"));
    const int seconds = qEnvironmentVariableIntValue("PELARIN_STATIONS_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("PELARIN_STATIONS_SECONDS")
                            : 60;

    TestDb db;
    InvoiceFixture::fillShop();
    InvoiceFixture::fillManyOptions(150);
    const QHash<qint64, qint64> start = InvoiceFixture::stockSnapshot();
    TConnectionForm::close();

    QElapsedTimer clock;
    clock.start();
    const qint64 total = qint64(seconds) * 1000;
    std::mt19937 random(20270102);
    int nextSeed = 1;
    int operations = 0, kills = 0;
    QStringList errors;
    std::vector<std::unique_ptr<QProcess>> stations(4);
    const auto launch = [&](std::unique_ptr<QProcess> &slot) {
      slot = std::make_unique<QProcess>();
      const double left = double(total - clock.elapsed()) / 1000.0;
      slot->start(program, {db.target(), QString::number(std::max(0.5, left), 'f', 1), QString::number(nextSeed++)});
      QVERIFY(slot->waitForStarted());
    };
    const auto collect = [&](QProcess &p, bool killed) {
      operations += p.readAllStandardOutput().count('\n');
      const QByteArray err = p.readAllStandardError();
      if (!killed && (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !err.isEmpty()))
        errors << QString::fromUtf8(err.isEmpty() ? QByteArray("exit ") + QByteArray::number(p.exitCode()) : err);
    };
    for (auto &s : stations)
      launch(s);
    while (clock.elapsed() < total - 1500) {
      QThread::msleep(std::uniform_int_distribution<int>(1500, 5000)(random));
      if (clock.elapsed() >= total - 1500)
        break;
      auto &victim = stations[std::uniform_int_distribution<int>(0, 3)(random)];
      victim->kill(); // SIGKILL, wherever it is in a save
      QVERIFY(victim->waitForFinished(10000));
      collect(*victim, true);
      ++kills;
      launch(victim);
    }
    for (auto &s : stations) {
      QVERIFY(s->waitForFinished(30000));
      collect(*s, false);
    }
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));

    db.open();
    QSqlQuery twice = TLib::PrepareAndRun(QStringLiteral(
        "SELECT FactorTypeId, FactorPrintTypeId, FactorNo, COUNT(*) FROM Factor "
        "GROUP BY FactorTypeId, FactorPrintTypeId, FactorNo HAVING COUNT(*) > 1"));
    QVERIFY2(!twice.next(), "an invoice number repeats within a kind and print type");
    const QStringList problems = InvoiceFixture::consistencyProblems(start);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    const qint64 invoices = TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Factor")).toLongLong();
    qInfo("%d committed operations by four stations in %d s, %d kills, %lld invoices stored", operations, seconds,
          kills, invoices);
    QVERIFY(kills > 0);
    QVERIFY(operations > 4 * kills);
  }
};

QTEST_GUILESS_MAIN(TestStations)
#include "tst_stations.moc"

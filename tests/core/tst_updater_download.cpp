// The updater's download against a loopback server: only a whole answer with
// status 200 within the size cap and the time-out leaves a file, and no
// failure leaves any file behind.
#include "core/loopbackfiles.h"
#include "updater/core/updatedownload.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QtTest>

// Lets the enum be stored in a QVariant, which addColumn and QFETCH need. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(LoopbackFiles::Kind)

namespace {
// The bytes depend on the size alone, so the test can build the expected content again after the
// download. A size of 28, for example, runs from a to z and ends in "ab".
QByteArray body(int size) {
  QByteArray data;
  for (int i = 0; i < size; ++i)
    data.append(char('a' + i % 26));
  return data;
}
} // namespace

class TstUpdaterDownload : public QObject {
  Q_OBJECT

private slots:
  void fetches_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<LoopbackFiles::Kind>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");

    using K = LoopbackFiles::Kind;
    QTest::newRow("whole") << 200 << K::Whole << 300000 << true << "";
    QTest::newRow("whole, no length") << 200 << K::NoLength << 300000 << true << "";
    QTest::newRow("empty") << 200 << K::Whole << 0 << true << "";
    // The cap is inclusive: 400000 bytes pass and 400001 are refused.
    QTest::newRow("at the cap") << 200 << K::Whole << 400000 << true << "";
    QTest::newRow("over the cap, announced") << 200 << K::Whole << 400001 << false << "larger";
    // With no length announced, the excess can show only while the bytes arrive.
    QTest::newRow("over the cap, not announced") << 200 << K::NoLength << 400001 << false << "larger";
    // Every string contains the empty string, so an empty error column accepts any wording. That
    // there is some text is checked separately below.
    QTest::newRow("cut short") << 200 << K::CutShort << 1000 << false << "";
    QTest::newRow("HTTP 500") << 500 << K::Whole << 1000 << false << "";
    QTest::newRow("HTTP 404") << 404 << K::Whole << 10 << false << "";
    // A 2xx status is not enough; the file is accepted with 200 alone.
    QTest::newRow("HTTP 204") << 204 << K::Whole << 0 << false << "204";
    QTest::newRow("no answer") << 200 << K::Silent << 10 << false << "timed out";
  }

  void fetches() {
    QFETCH(int, status);
    QFETCH(LoopbackFiles::Kind, kind);
    QFETCH(int, size);
    QFETCH(bool, ok);
    QFETCH(QString, error);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("pelarin.zip"));
    // An older file stands at the target beforehand. Success must replace its content, and failure
    // must leave the folder empty, so this file has to go as well.
    QFile stale(target);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("left from an earlier run");
    stale.close();

    LoopbackFiles server;
    server.serve(QStringLiteral("/app/pelarin.zip"), {status, body(size), kind});
    UpdateDownload::Options options;
    options.idleTimeoutMs = 500;
    options.totalTimeoutMs = 5000;
    options.maxBytes = 400000;
    QElapsedTimer clock;
    clock.start();
    const UpdateDownload::Result result =
        UpdateDownload::Fetch(server.url(QStringLiteral("/app/pelarin.zip")), target, options);
    // The limit lies below the total time-out of 5000 ms, so the silent server must be given up
    // through the idle time-out of 500 ms.
    QVERIFY(clock.elapsed() < 4000);
    QCOMPARE(result.ok, ok);
    QVERIFY2(result.errorText.contains(error), qPrintable(result.errorText));
    // Exactly one request also means that a failed download is not tried again.
    QCOMPARE(server.requestCount(), 1);
    if (ok) {
      QFile file(target);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QCOMPARE(file.readAll(), body(size));
      QCOMPARE(result.bytes, qint64(size));
      // Hidden files are listed too, so a partial file under a dotted name would be noticed.
      QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pelarin.zip"});
    } else {
      QVERIFY(!result.errorText.isEmpty());
      QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
  }

  void noServer() {
    QTemporaryDir dir;
    quint16 port;
    {
      // Listening for a moment yields a port number that was free. The socket closes at the end of
      // the block, so the connection below should find nobody there.
      QTcpServer closed;
      QVERIFY(closed.listen(QHostAddress::LocalHost));
      port = closed.serverPort();
    }
    const QString target = dir.filePath(QStringLiteral("pelarin.zip"));
    const UpdateDownload::Result result =
        UpdateDownload::Fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/x.zip").arg(port)), target);
    QVERIFY(!result.ok);
    // No HTTP answer arrived, so there is no status to report.
    QCOMPARE(result.status, 0);
    QVERIFY(!result.errorText.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
  }
};

QTEST_GUILESS_MAIN(TstUpdaterDownload)
#include "tst_updater_download.moc"

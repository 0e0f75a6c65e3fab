// The start-up check for a newer version against a server on the loopback:
// newer, equal, 404, garbage and no answer; the address and time-out settings.
#include "common/appvalues.h"
#include "common/settings.h"
#include "core/loopbackhttp.h"
#include "common/versioncheck.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TstVersionCheck : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QVERIFY(m_settings.isValid());
    // Points user-scope settings at the temporary directory. A new path affects only QSettings
    // objects made afterwards, so it is set before the first test saves anything.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
  }

  void init() {
    CurrentVersion = QStringLiteral("1.2.9.0");
    // FetchAndCompare leaves the version it received in this global; emptied before each row, an
    // expected empty text shows that no version was stored.
    LatestVersion.clear();
  }

  void answers_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QString>("latest");

    const int reply = int(LoopbackHttp::Mode::Reply);
    QTest::newRow("newer, numeric parts") << reply << 200 << QByteArray("1.2.10") << true << "1.2.10";
    QTest::newRow("equal") << reply << 200 << QByteArray("1.2.9.0") << false << "1.2.9.0";
    QTest::newRow("fewer parts, equal") << reply << 200 << QByteArray("1.2.9") << false << "1.2.9";
    QTest::newRow("older") << reply << 200 << QByteArray("1.1.99") << false << "1.1.99";
    QTest::newRow("404 leaves LatestVersion alone") << reply << 404 << QByteArray("1.9") << false << "";
    QTest::newRow("500") << reply << 500 << QByteArray("2.0") << false << "";
    // A 200 body is kept in LatestVersion even when it is no version; the comparison then cannot
    // read it and answers false.
    QTest::newRow("200 with an html body")
        << reply << 200 << QByteArray("<html>busy</html>") << false << "<html>busy</html>";
    // Text editors end the file with a line break; some start it with a byte-order mark.
    QTest::newRow("line break after the version") << reply << 200 << QByteArray("9.0\r\n") << true << "9.0";
    QTest::newRow("blanks and lone line feed")
        << reply << 200 << QByteArray(" \t1.2.10 \n") << true << "1.2.10";
    // The literal is split because a hex escape takes in as many hex digits as follow: without the
    // break the 1 of the version would be read as part of the last escape.
    QTest::newRow("byte-order mark") << reply << 200
                                     << QByteArray("\xEF\xBB\xBF"
                                                   "1.3\n")
                                     << true << "1.3";
    QTest::newRow("equal, with line break") << reply << 200 << QByteArray("1.2.9.0\n") << false << "1.2.9.0";
    // Blanks are trimmed at the ends only, so this one stays and makes the text unreadable as a
    // version.
    QTest::newRow("blank inside the version still fails")
        << reply << 200 << QByteArray("1. 3\n") << false << "1. 3";
    QTest::newRow("empty body") << reply << 200 << QByteArray() << false << "";
    QTest::newRow("garbage instead of HTTP")
        << int(LoopbackHttp::Mode::Garbage) << 0 << QByteArray() << false << "";
  }

  void answers() {
    QFETCH(int, mode);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, newer);
    QFETCH(QString, latest);

    LoopbackHttp server(LoopbackHttp::Mode(mode), status, body);
    const QUrl url = server.baseUrl().resolved(QUrl(QString::fromLatin1(VersionCheck::kVersionFilePath)));
    QCOMPARE(VersionCheck::FetchAndCompare(url, 3000), newer);
    QCOMPARE(LatestVersion, latest);
    // (After a broken answer the client may try once more.)
    QVERIFY(!server.requests().isEmpty());
    QCOMPARE(server.requests().first(), QStringLiteral("GET /app/Zerovan/Pelarin/version.txt HTTP/1.1"));
  }

  // A server that takes the request and never answers costs the time-out, no more.
  void noAnswerCostsOnlyTheTimeout() {
    LoopbackHttp server(LoopbackHttp::Mode::Silent);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!VersionCheck::FetchAndCompare(server.baseUrl(), 400));
    const qint64 spent = clock.elapsed();
    // The limit is 400 ms: 350 allows for a timer that fires a little early, and 2000 for a slow
    // machine while still catching a wait that ignores the limit.
    QVERIFY2(spent >= 350 && spent < 2000, qPrintable(QString::number(spent)));
    // A second attempt would double the wait, so a time-out must not lead to one.
    QCOMPARE(server.requests().size(), 1);
    QVERIFY(LatestVersion.isEmpty());
  }

  void closedPortIsNoAnswer() {
    QTcpServer probe;
    // Without a port argument the system picks a free one; closing the probe then leaves that port
    // without a listener, so there is nobody to accept the connection.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const VersionCheck::Answer answer =
        VersionCheck::Fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/v.txt").arg(port)), 2000);
    QVERIFY(!answer.answered);
  }

  void serverAndTimeoutSettings() {
    TLib::SaveSetting(QLatin1String(VersionCheck::kServerSetting), QString());
    TLib::SaveSetting(QLatin1String(VersionCheck::kTimeoutSetting), QString());
    QCOMPARE(VersionCheck::VersionFileUrl(), QUrl("https://updates.invalid/app/Zerovan/Pelarin/version.txt"));
    QCOMPARE(VersionCheck::TimeoutMs(), VersionCheck::kDefaultTimeoutMs);

    // The slash at the end must not double with the one that starts the path.
    TLib::SaveSetting(QLatin1String(VersionCheck::kServerSetting), QStringLiteral("http://127.0.0.1:8080/"));
    TLib::SaveSetting(QLatin1String(VersionCheck::kTimeoutSetting), QStringLiteral("750"));
    QCOMPARE(VersionCheck::VersionFileUrl(), QUrl("http://127.0.0.1:8080/app/Zerovan/Pelarin/version.txt"));
    QCOMPARE(VersionCheck::TimeoutMs(), 750);

    // Zero and negative numbers are as unusable as a word: each falls back to the default instead
    // of becoming a time-out.
    for (const char *bad : {"0", "-5", "soon"}) {
      TLib::SaveSetting(QLatin1String(VersionCheck::kTimeoutSetting), QLatin1String(bad));
      QCOMPARE(VersionCheck::TimeoutMs(), VersionCheck::kDefaultTimeoutMs);
    }
  }

  // The shipped default names a host that can never resolve: the check gives up fast.
  void defaultServerIsUnreachable() {
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!VersionCheck::FetchAndCompare(QUrl("https://updates.invalid/app/Zerovan/Pelarin/version.txt"),
                                           3000));
    QVERIFY(clock.elapsed() < 3500);
  }

  // With no update server configured nothing is asked of the network. Every
  // request goes through a loopback proxy that counts them; a configured
  // server's request shows up there, so the count is real.
  void noRequestWithoutAConfiguredServer_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("not set") << QString();
    QTest::newRow("the shipped placeholder") << QString::fromLatin1(VersionCheck::kDefaultServer);
    // The extra slash and the trailing blank must not make the default look like a configured
    // server.
    QTest::newRow("the placeholder with a slash") << QStringLiteral("https://updates.invalid/ ");
  }

  void noRequestWithoutAConfiguredServer() {
    QFETCH(QString, server);
    LoopbackHttp proxy(LoopbackHttp::Mode::Reply, 200, QByteArray("99.0"));
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(proxy.baseUrl().port())));
    TLib::SaveSetting(QLatin1String(VersionCheck::kServerSetting), server);
    QVERIFY(!VersionCheck::IsConfigured());
    QVERIFY(!VersionCheck::CheckForNewerVersion());
    QObject receiver;
    bool called = false;
    QVERIFY(!VersionCheck::StartCheck(&receiver, [&](bool) { called = true; }));
    // Runs the event loop for a while, so that a request or callback put off until later would
    // still be noticed.
    QTest::qWait(300);
    QCOMPARE(proxy.requests().size(), 0);
    QVERIFY(!called);
    QVERIFY(LatestVersion.isEmpty());

    // The opposite case, without which a count of 0 would prove little. The host does not resolve,
    // but an HTTP proxy receives the full address, so the client need not look it up; the proxy's
    // 99.0 then makes the check answer true.
    if (VersionCheck::IsOnline()) {
      TLib::SaveSetting(QLatin1String(VersionCheck::kServerSetting), QStringLiteral("http://pelarin-updates.invalid"));
      QVERIFY(VersionCheck::IsConfigured());
      QVERIFY(VersionCheck::CheckForNewerVersion());
      QCOMPARE(proxy.requests().size(), 1);
      QVERIFY(proxy.requests().first().contains(QLatin1String(VersionCheck::kVersionFilePath)));
    }
    // The application proxy holds for the whole process; left in place it would send later
    // requests to a proxy that is gone when this function returns.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    TLib::SaveSetting(QLatin1String(VersionCheck::kServerSetting), QString());
  }

  // The start-up check sends its request and returns at once; the answer (or
  // the time-out of a server that never answers) comes later.
  void startCheckDoesNotWait_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QString>("latest");
    QTest::newRow("newer version") << int(LoopbackHttp::Mode::Reply) << true << "1.3";
    QTest::newRow("server never answers") << int(LoopbackHttp::Mode::Silent) << false << "";
  }

  void startCheckDoesNotWait() {
    QFETCH(int, mode);
    QFETCH(bool, newer);
    QFETCH(QString, latest);
    if (!VersionCheck::IsOnline())
      QSKIP("the machine reports no network connection");
    LoopbackHttp server(LoopbackHttp::Mode(mode), 200, QByteArray("1.3\n"));
    TLib::SaveSetting(QLatin1String(VersionCheck::kServerSetting), server.baseUrl().toString());
    // The time-out is twice the 300 ms allowed for StartCheck, so waiting inside it for the silent
    // server would fail the test.
    TLib::SaveSetting(QLatin1String(VersionCheck::kTimeoutSetting), QStringLiteral("600"));
    QObject receiver;
    int calls = 0;
    bool answer = false;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(VersionCheck::StartCheck(&receiver, [&](bool isNewer) {
      ++calls;
      answer = isNewer;
    }));
    QVERIFY2(clock.elapsed() < 300, qPrintable(QString::number(clock.elapsed())));
    // The answer must come through the event loop, which first gets its turn in the next line, and
    // not from inside StartCheck.
    QCOMPARE(calls, 0);
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 3000);
    QCOMPARE(answer, newer);
    QCOMPARE(LatestVersion, latest);
    QCOMPARE(server.requests().size(), 1);
    // Settings stay in the shared directory between tests, so they are emptied again.
    TLib::SaveSetting(QLatin1String(VersionCheck::kServerSetting), QString());
    TLib::SaveSetting(QLatin1String(VersionCheck::kTimeoutSetting), QString());
  }

private:
  QTemporaryDir m_settings;
};

// A QCoreApplication is enough: the requests need an event loop but no window.
QTEST_GUILESS_MAIN(TstVersionCheck)
#include "tst_versioncheck.moc"

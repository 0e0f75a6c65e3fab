/*
 * Checks how two dotted version texts are compared: each pair in the table goes to IsNewerVersion,
 * which returns whether the first is newer and reports through its third argument whether both
 * could be read. A second test builds texts from four numbers with VersionText and feeds them to
 * the same comparison.
 */
#include "common/versioncompare.h"

#include <QtTest>

class TestVersionCompare : public QObject {
  Q_OBJECT

private slots:
  void isNewer_data() {
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<bool>("ok");
    QTest::newRow("numeric not text") << "1.2.10"
                                      << "1.2.9.0" << true << true;
    QTest::newRow("missing parts are zero") << "1.2"
                                            << "1.2.0.0" << false << true;
    QTest::newRow("missing parts on current") << "1.2.0.1"
                                              << "1.2" << true << true;
    // The second part decides, and 9 is less than 10.
    QTest::newRow("older") << "1.9"
                           << "1.10" << false << true;
    QTest::newRow("first part decides") << "2"
                                        << "1.99.99.99" << true << true;
    QTest::newRow("equal") << "1.0.0.1"
                           << "1.0.0.1" << false << true;
    QTest::newRow("leading zeros") << "01.2"
                                   << "1.1" << true << true;
    QTest::newRow("letters") << "1.2.x"
                             << "1.0" << false << false;
    // The comparison does not trim; a caller has to strip line breaks and blanks first.
    QTest::newRow("line break after the body") << "1.2.10\n"
                                               << "1.0" << false << false;
    QTest::newRow("blank") << " 1.2"
                           << "1.0" << false << false;
    QTest::newRow("empty latest") << ""
                                  << "1.0" << false << false;
    // An empty part in the middle is unreadable, unlike parts missing at the end, which count as
    // 0.
    QTest::newRow("empty part") << "1..2"
                                << "1.0" << false << false;
    QTest::newRow("garbage current") << "1.0"
                                     << "<html>" << false << false;
  }
  void isNewer() {
    QFETCH(QString, latest);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QFETCH(bool, ok);
    // Starts as the opposite of the expected value, so the check fails if IsNewerVersion never
    // writes it.
    bool readable = !ok;
    QCOMPARE(IsNewerVersion(latest, current, &readable), newer);
    QCOMPARE(readable, ok);
  }

  void versionText() {
    QCOMPARE(VersionText(1, 2, 0, 5), QStringLiteral("1.2.0.5"));
    QVERIFY(IsNewerVersion(VersionText(1, 2, 0, 10), VersionText(1, 2, 0, 9)));
  }
};

QTEST_APPLESS_MAIN(TestVersionCompare)
#include "tst_versioncompare.moc"

// Errors that no window caught: one line in Error.log, the message shown, the
// program still running; the reconnect rule of a lost connection.
#include "common/appvalues.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/zverror.h"
#include "core/testdb.h"
#include "windowservices/messagedialog.h"
#include "shell/pelarinapplication.h"
#include "windowservices/seams.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <stdexcept>

// Errors are thrown from event handlers or passed straight to TLib::HandleUncaughtError, and each
// test then compares the lines of Error.log and the messages recorded by Seams. Every test has its
// own working folder, so the log starts out absent.
class TstErrorHandler : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();

  void errorInAClickIsLoggedAndShown();
  void errorInATimerAndAForeignError();
  void logIsAppendedNeverTruncated();
  void unwritableLogStillShowsTheMessage();
  void reconnectRule_data();
  void reconnectRule();

private:
  QStringList logLines() const;
  std::unique_ptr<QTemporaryDir> m_workDir;
  QString m_savedDir;
};

void TstErrorHandler::initTestCase() {
  // Exceptions that leave an event handler are dealt with by this application class, so the tests
  // cannot run under the plain QApplication that QTEST_MAIN would create.
  QVERIFY(qobject_cast<PelarinApplication *>(qApp));
  TodayDate = QStringLiteral("1403/02/11");
  // Time and date follow each other in the log without a separator: 14:05:09 and 1403/02/11 give
  // 14:05:091403/02/11.
  Clock::setSource([] { return QDateTime(QDate(2024, 4, 30), QTime(14, 5, 9)); });
  m_savedDir = QDir::currentPath();
}

void TstErrorHandler::init() {
  m_workDir = std::make_unique<QTemporaryDir>();
  QDir::setCurrent(m_workDir->path()); // Error.log lives in the working folder
  Seams::setTestMode(true);
  Seams::clear();
}

void TstErrorHandler::cleanup() {
  // Leaves the temporary folder before the next init() replaces and removes it.
  QDir::setCurrent(m_savedDir);
  Seams::setTestMode(false);
}

// A log that cannot be opened counts as no lines. Text ending in a line break splits into one
// empty piece too many, so "a\r\n" becomes "a" and "", and the last piece is dropped.
QStringList TstErrorHandler::logLines() const {
  QFile file(QDir(m_workDir->path()).filePath("Error.log"));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  return lines;
}

void TstErrorHandler::errorInAClickIsLoggedAndShown() {
  QPushButton button("ذخیره");
  int clicks = 0;
  connect(&button, &QPushButton::clicked, [&clicks] {
    ++clicks;
    throw ZvError("EDatabaseError", "no such table: Kala/---x");
  });
  button.show();
  QVERIFY(QTest::qWaitForWindowExposed(&button));
  // The slot throws inside this call, so reaching the next line already shows that the error was
  // caught on the way out.
  QTest::mouseClick(&button, Qt::LeftButton);
  QCOMPARE(clicks, 1);
  // The message text written unchanged, even with the field separators in it.
  QCOMPARE(logLines(), QStringList{"EDatabaseError---no such table: Kala/---x/14:05:091403/02/11"});
  QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("خطا رخ داد :no such table: Kala/---x")});
  QCOMPARE(Seams::shown().at(0).icon, int(ZvMsgType::Error));
  QCOMPARE(Seams::shown().at(0).buttons, int(ZvMsgButton::Ok));

  // The program goes on: the same button works (and fails) again.
  QTest::mouseClick(&button, Qt::LeftButton);
  QCOMPARE(clicks, 2);
  QCOMPARE(logLines().size(), 2);
}

// An exception that is no ZvError is logged under its C++ type name. The flag is set before the
// throw, so the log line is waited for separately, and the second timer proves that the event loop
// still runs.
void TstErrorHandler::errorInATimerAndAForeignError() {
  bool fired = false;
  QTimer::singleShot(0, this, [&fired] {
    fired = true;
    throw std::runtime_error("disk full");
  });
  QTRY_VERIFY(fired);
  QTRY_COMPARE(logLines().size(), 1);
  QCOMPARE(logLines().at(0), QStringLiteral("std::runtime_error---disk full/14:05:091403/02/11"));
  QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("خطا رخ داد :disk full")});
  bool later = false;
  QTimer::singleShot(0, this, [&later] { later = true; });
  QTRY_VERIFY(later);
}

void TstErrorHandler::logIsAppendedNeverTruncated() {
  {
    // Closed at the end of the block, so the old line is on disk before the handler appends to the
    // same file.
    QFile file("Error.log");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("EarlierError---old/10:00:001403/01/01\r\n");
  }
  TLib::HandleUncaughtError(ZvError("EConvertError", "'x' is not a valid integer value"));
  TLib::HandleUncaughtError(ZvError("EInOutError", "I/O error 32"));
  QCOMPARE(logLines(), (QStringList{"EarlierError---old/10:00:001403/01/01",
                                    "EConvertError---'x' is not a valid integer value/14:05:091403/02/11",
                                    "EInOutError---I/O error 32/14:05:091403/02/11"}));
}

void TstErrorHandler::unwritableLogStillShowsTheMessage() {
  QVERIFY(QDir().mkdir("Error.log")); // a folder where the file should be
  TLib::HandleUncaughtError(ZvError("EDatabaseError", "database is locked"));
  QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("خطا رخ داد :database is locked")});
}

// Reconnecting needs both the class EOleException and the word "connection" in any letter case.
// The last two rows each break one of these conditions.
void TstErrorHandler::reconnectRule_data() {
  QTest::addColumn<QString>("className");
  QTest::addColumn<QString>("message");
  QTest::addColumn<bool>("reconnects");
  QTest::newRow("lost connection") << "EOleException"
                                   << "[DBNETLIB]ConnectionWrite (send())." << true;
  QTest::newRow("any letter case") << "EOleException"
                                   << "the CONNECTION was closed" << true;
  QTest::newRow("other class") << "EDatabaseError"
                               << "Connection lost" << false;
  QTest::newRow("other message") << "EOleException"
                                 << "Timeout expired" << false;
}

void TstErrorHandler::reconnectRule() {
  QFETCH(QString, className);
  QFETCH(QString, message);
  QFETCH(bool, reconnects);
  TestDb db;
  // A temporary table lives exactly as long as the connection.
  TLib::ExecSql("CREATE TEMP TABLE Marker (x INTEGER)");
  TLib::HandleUncaughtError(ZvError(className, message));
  QVERIFY(TConnectionForm::isOpen());
  // No marker row gives a count of 0, which toBool() turns into false, so markerGone is true after
  // a reconnect.
  const bool markerGone =
      !TLib::ScalarQuery("SELECT COUNT(*) FROM sqlite_temp_master WHERE name = 'Marker'").toBool();
  QCOMPARE(markerGone, reconnects);
  // A reconnect does not replace the log entry: either way the error is written once.
  QCOMPARE(logLines().size(), 1);
}

int main(int argc, char **argv) {
  // Must be set before the application object exists, because its constructor loads the platform
  // plugin. A platform chosen by the caller is kept.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  PelarinApplication app(argc, argv);
  TstErrorHandler test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_errorhandler.moc"

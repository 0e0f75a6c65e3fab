// `Novarel --unattended` as administrators run it: the log on standard output,
// exit 0 when the installation is current, non-zero when the sequence stops.
#include "core/loopbackhttp.h"
#include "core/novarel_fixture.h"
#include "core/testdb.h"
#include "common/versioncheck.h"
#include "updater/trustedkey.h"

#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QtTest>

namespace {

struct Run {
  int exitCode = -1;
  QString output;
  qint64 peakBytes = 0; // the process's peak resident memory (VmHWM)
};

qint64 peakResident(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  return 0;
}

// Runs the updater copied into the program folder; the loopback server keeps
// answering meanwhile (the wait runs the event loop).
Run runUnattended(const QString &root) {
  QProcess process;
  process.setProgram(QDir(root).filePath(QStringLiteral("Novarel")));
  process.setArguments({QStringLiteral("--unattended")});
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  Run run;
  // The peak so far, read until the process ends.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] { run.peakBytes = qMax(run.peakBytes, peakResident(process.processId())); });
  process.start();
  watch.start(5);
  loop.exec();
  watch.stop();
  if (process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit)
    run.exitCode = process.exitCode();
  else
    process.kill();
  run.output = QString::fromUtf8(process.readAllStandardOutput());
  return run;
}

} // namespace

class TstUpdaterUnattended : public QObject {
  Q_OBJECT

private slots:
  void endlessAnswersKeepMemoryBounded_data();
  void endlessAnswersKeepMemoryBounded();
  void exitCodeTellsTheOutcome_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");
    QTest::newRow("current") << QStringLiteral("1.0.0.0") << 0 << QStringLiteral("نرم‌افزار شما کاملا بروز است و نیازی به بروزرسانی ندارد");
    QTest::newRow("no server") << QString() << 3 << QStringLiteral("خطا در دسترسی به وب سرویس بروزرسانی");
    // The shipped build trusts no test key: a newer version cannot verify.
    QTest::newRow("unverifiable update") << QStringLiteral("1.1.0.0") << 1 << QStringLiteral("امضای فایل بروزرسانی معتبر نیست");
  }
  void exitCodeTellsTheOutcome() {
    QFETCH(QString, answer);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    if (!VersionCheck::IsOnline())
      QSKIP("the machine reports no network connection");
    if (exitCode == 1 && !answer.isEmpty() && !UpdateSignature::TrustedPublicKey().isEmpty())
      QSKIP("this build trusts an update key");
    NovarelFixture f;
    QVERIFY(QFile::copy(QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath(QStringLiteral("Novarel")),
                        QDir(f.root()).filePath(QStringLiteral("Novarel"))) ||
            (QFile::remove(QDir(f.root()).filePath(QStringLiteral("Novarel"))) &&
             QFile::copy(QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath(QStringLiteral("Novarel")),
                         QDir(f.root()).filePath(QStringLiteral("Novarel")))));
    if (answer.isEmpty()) {
      QFile ini(QDir(f.root()).filePath(QStringLiteral("Setting.ini")));
      QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ini.write(NovarelFixture::settingsText(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("closed port")).toUtf8());
    } else {
      f.publish(answer);
    }
    const auto files = f.installedFiles();
    const Run run = runUnattended(f.root());
    QVERIFY2(run.output.contains(line), qPrintable(run.output));
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(f.installedFiles(), files);
  }
};

// Whatever a server sends, the memory stays bounded: the version file is read to
// a few KiB, the archive goes to the disk as it comes and stops at the size cap.
void TstUpdaterUnattended::endlessAnswersKeepMemoryBounded_data() {
  QTest::addColumn<QString>("route");
  QTest::addColumn<bool>("statesLength");
  QTest::addColumn<int>("exitCode");
  QTest::newRow("version file, length stated") << QStringLiteral("/app/Zerovan/Pelarin/version.txt") << true << 3;
  QTest::newRow("version file, no length") << QStringLiteral("/app/Zerovan/Pelarin/version.txt") << false << 3;
  QTest::newRow("archive, no length") << NovarelFixture::archivePath() << false << 1;
}

void TstUpdaterUnattended::endlessAnswersKeepMemoryBounded() {
  QFETCH(QString, route);
  QFETCH(bool, statesLength);
  QFETCH(int, exitCode);
  if (!VersionCheck::IsOnline())
    QSKIP("the machine reports no network connection");
  NovarelFixture f;
  f.publish();
  f.server().setEndlessRoute(route, statesLength);
  const QString novarel = QDir(f.root()).filePath(QStringLiteral("Novarel"));
  QVERIFY(QFile::remove(novarel) && QFile::copy(QStringLiteral(PELARIN_TESTKEY_NOVAREL), novarel));
  const Run run = runUnattended(f.root());
  QCOMPARE(run.exitCode, exitCode);
  qInfo("peak memory %lld MiB, %lld MiB sent", run.peakBytes >> 20, f.server().endlessBytesSent() >> 20);
  QVERIFY(run.peakBytes > 0);
  QVERIFY2(run.peakBytes < 100ll << 20, qPrintable(QString::number(run.peakBytes)));
  QVERIFY(QDir(QDir(f.root()).filePath(QStringLiteral("Download"))).isEmpty());
}

QTEST_GUILESS_MAIN(TstUpdaterUnattended)
#include "tst_updater_unattended.moc"

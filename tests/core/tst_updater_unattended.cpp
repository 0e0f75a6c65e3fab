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
#include <QStandardPaths>
#include <QTemporaryDir>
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
Run runUnattended(const QString &root, const QString &program = QString(), const QStringList &args = {}) {
  QProcess process;
  process.setProgram(program.isEmpty() ? QDir(root).filePath(QStringLiteral("Novarel")) : program);
  process.setArguments(program.isEmpty() ? QStringList{QStringLiteral("--unattended")} : args);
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
  void freeSpaceRule_data();
  void freeSpaceRule();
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

// On a small disk of its own (a file system in memory, mounted in a namespace of
// the run): a small update installs with little room left, one larger than the
// room is refused before anything is extracted, with the numbers named.
void TstUpdaterUnattended::freeSpaceRule_data() {
  QTest::addColumn<qint64>("fileBytes");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("line");
  QTest::newRow("17 KB update, 5 MB free") << 17ll * 1024 << 0 << QStringLiteral("بروزرسانی با موفقیت انجام شد");
  QTest::newRow("6 MB update, 5 MB free") << (6ll << 20) << 1 << QStringLiteral("فضای لازم 15.0 مگابایت و فضای آزاد");
}

void TstUpdaterUnattended::freeSpaceRule() {
  QFETCH(qint64, fileBytes);
  QFETCH(int, exitCode);
  QFETCH(QString, line);
  if (!VersionCheck::IsOnline())
    QSKIP("the machine reports no network connection");
  const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
  if (unshare.isEmpty() || QProcess::execute(unshare, {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
    QSKIP("no mount namespace for a small disk here");
  NovarelFixture f;
  f.writeUpdateFile(QStringLiteral("Tools/large.bin"), QByteArray(fileBytes, '\0'));
  f.publish();
  const QString novarel = QDir(f.root()).filePath(QStringLiteral("Novarel"));
  QFile::remove(novarel);
  QFile program(novarel);
  QVERIFY(program.open(QIODevice::WriteOnly));
  program.write(NovarelFixture::shippedProgram(QStringLiteral(PELARIN_TESTKEY_NOVAREL)));
  program.close();
  QVERIFY(program.setPermissions(program.permissions() | QFile::ExeOwner));
  // The installation copied onto the small disk, whose free space is then about 5 MB.
  QTemporaryDir mountPoint;
  const QString script = QStringLiteral(
      "set -e; mount -t tmpfs -o size=16m tmpfs \"$1\"; cp -a \"$2\"/. \"$1\"/; "
      "used=$(du -sk \"$1\" | cut -f1); fill=$((16384 - used - 5120 - 512)); "
      "[ $fill -gt 0 ] && dd if=/dev/zero of=\"$1/filler\" bs=1k count=$fill status=none; "
      "cd \"$1\"; exec ./Novarel --unattended");
  const Run run = runUnattended(f.root(), unshare,
                                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                 QStringLiteral("sh"), mountPoint.path(), f.root()});
  QVERIFY2(run.output.contains(line), qPrintable(run.output));
  QCOMPARE(run.exitCode, exitCode);
}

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

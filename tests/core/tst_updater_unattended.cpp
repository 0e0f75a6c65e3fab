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
};

// Runs the updater copied into the program folder; the loopback server keeps
// answering meanwhile (the wait runs the event loop).
Run runUnattended(const QString &root) {
  QProcess process;
  process.setProgram(QDir(root).filePath(QStringLiteral("Novarel")));
  process.setArguments({QStringLiteral("--unattended")});
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  process.start();
  loop.exec();
  Run run;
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

QTEST_GUILESS_MAIN(TstUpdaterUnattended)
#include "tst_updater_unattended.moc"

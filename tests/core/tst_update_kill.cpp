// Novarel --unattended killed at each of its renames and links while it
// installs a newer build of the real programs (the built Pelarin and Novarel,
// the newer one differing in its version marker, packed and signed by the
// publishing tool): right after every kill Pelarin, Novarel and Setting.ini are
// there, each wholly the old or wholly the new file; a Pelarin started then
// reaches no database work before the stopped update is finished (the program
// files and DBVersion agree); and after the next Novarel run every program file
// is the new one, DBVersion matches, and nothing of the stopped run is left.
#include "common/versioncheck.h"
#include "core/killrun.h"
#include "core/loopbackhttp.h"
#include "core/novarel_fixture.h"
#include "core/testdb.h"
#include "core/updatedb_fixture.h"
#include "core/updatetestkey.h"
#include "core/ziptestfiles.h"
#include "updater/core/fileversion.h"
#include "updater/core/updateinstall.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

const QFile::Permissions kProgramMode =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;

bool copyTree(const QString &from, const QString &to) {
  QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  QDir().mkpath(to);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    const QString target = QDir(to).filePath(QDir(from).relativeFilePath(info.filePath()));
    if (info.isDir() ? !QDir().mkpath(target) : !(QFile::copy(info.filePath(), target) &&
                                                  QFile::setPermissions(target, info.permissions())))
      return false;
  }
  return true;
}

QString dbVersion(const QString &database) {
  QString version;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
    db.setDatabaseName(database);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (db.open()) {
      QSqlQuery query(db);
      if (query.exec(QStringLiteral("SELECT SettingValue FROM Setting WHERE SettingName = 'DBVersion'")) && query.next())
        version = query.value(0).toString();
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("probe"));
  return version;
}

// A version one higher in its last part, of the same length (the marker is patched in place).
QString nextVersion(const QString &version) {
  QStringList parts = version.split(QLatin1Char('.'));
  parts.last() = QString::number(parts.last().toInt() + 1);
  return parts.join(QLatin1Char('.'));
}

QByteArray withVersion(QByteArray program, const QString &from, const QString &to) {
  return program.replace(FileVersion::MarkerText(from), FileVersion::MarkerText(to));
}

// Names that only a stopped replacement leaves.
QStringList leftovers(const QString &root) {
  QStringList found;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString relative = QDir(root).relativeFilePath(it.next());
    for (const char *mark : {".novarel-", ".part-", ".aside-", ".incoming-", "journal"})
      if (relative.contains(QLatin1String(mark)))
        found << relative;
    if (relative.startsWith(QLatin1String("Download/")) || relative.startsWith(QLatin1String("RestoreWork")))
      found << relative;
  }
  return found;
}

} // namespace

class TstUpdateKill : public QObject {
  Q_OBJECT

  QProcessEnvironment m_env;

  // Novarel --unattended in its folder, to its end.
  int runNovarel(const QString &root, QString *output) {
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.setWorkingDirectory(root);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QDir(root).filePath(QStringLiteral("Novarel")), {QStringLiteral("--unattended")});
    const QDeadlineTimer deadline(120000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      process.waitForFinished(10);
    }
    *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

private slots:
  void killedAtEachRename() {
    const QString why = KillRun::Unavailable();
    if (!why.isEmpty())
      QSKIP(qPrintable(why));
    if (!VersionCheck::IsOnline())
      QSKIP("the machine reports no network connection");

    // Two builds: the installed programs, and the same ones with the next version in their marker.
    const QByteArray pelarin = NovarelFixture::shippedProgram(QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath(QStringLiteral("Pelarin")));
    const QByteArray novarel = NovarelFixture::shippedProgram(QStringLiteral(PELARIN_TESTKEY_NOVAREL));
    const QString installed = FileVersion::FromBytes(pelarin);
    QVERIFY2(!installed.isEmpty() && FileVersion::FromBytes(novarel) == installed, "the builds carry no version marker");
    const QString newer = nextVersion(installed);
    if (newer.size() != installed.size())
      QSKIP("the next version's text is longer than this one's");
    const QByteArray newPelarin = withVersion(pelarin, installed, newer);
    const QByteArray newNovarel = withVersion(novarel, installed, newer);

    QTemporaryDir work;
    LoopbackHttp server(LoopbackHttp::Mode::Reply);
    const QString oldSettings = NovarelFixture::settingsText(server.baseUrl().toString(), QStringLiteral("installed"));
    const QString newSettings = NovarelFixture::settingsText(server.baseUrl().toString(), QStringLiteral("new"));

    // The installation as the old build left it.
    const QString shop = work.filePath(QStringLiteral("shop"));
    QVERIFY(writeFileWithMode(QDir(shop).filePath(QStringLiteral("Pelarin")), pelarin, kProgramMode));
    QVERIFY(writeFileWithMode(QDir(shop).filePath(QStringLiteral("Novarel")), novarel, kProgramMode));
    QVERIFY(writeFileWithMode(QDir(shop).filePath(QStringLiteral("Setting.ini")), oldSettings.toUtf8()));
    QVERIFY(writeFileWithMode(QDir(shop).filePath(QStringLiteral("DB/Pelarin.db")), fileBytes(emptyDatabasePath())));
    QVERIFY(QDir().mkpath(QDir(shop).filePath(QStringLiteral("Files"))));
    { UpdateDbFixture none(shop); }
    const QString oldDbVersion = dbVersion(QDir(shop).filePath(QStringLiteral("DB/Pelarin.db")));
    QVERIFY(!oldDbVersion.isEmpty());
    const QString newDbVersion = QString::number(oldDbVersion.toInt() + 1);
    const QByteArray oldScripts = fileBytes(QDir(shop).filePath(QStringLiteral("Update/DB.sqlite")));

    // The maker's release, packed and signed by the publishing tool.
    const QString release = work.filePath(QStringLiteral("release"));
    QVERIFY(writeFileWithMode(QDir(release).filePath(QStringLiteral("Pelarin")), newPelarin, kProgramMode));
    QVERIFY(writeFileWithMode(QDir(release).filePath(QStringLiteral("Novarel")), newNovarel, kProgramMode));
    QVERIFY(writeFileWithMode(QDir(release).filePath(QStringLiteral("setting.ini")), newSettings.toUtf8()));
    {
      UpdateDbFixture scripts(release);
      scripts.addScript(1, newDbVersion.toDouble(), newer, QStringLiteral("CREATE TABLE KillTest (id INTEGER)"));
    }
    const QByteArray newScripts = fileBytes(QDir(release).filePath(QStringLiteral("Update/DB.sqlite")));
    const QString key = work.filePath(QStringLiteral("maker.key"));
    QVERIFY(writeFileWithMode(key, kUpdateTestSecretKeyHex));
    const QDir out(work.filePath(QStringLiteral("out")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    QProcess publish;
    publish.start(QStringLiteral(PELARIN_PUBLISH_TOOL),
                  {QStringLiteral("pack"), release, out.filePath(QStringLiteral("pelarin.zip")), newer, key});
    QVERIFY(publish.waitForFinished(60000));
    QVERIFY2(publish.exitCode() == 0, publish.readAllStandardError().constData());
    server.setRoute(QStringLiteral("/app/Zerovan/Pelarin/version.txt"), 200, fileBytes(out.filePath(QStringLiteral("version.txt"))));
    server.setRoute(NovarelFixture::archivePath(), 200, fileBytes(out.filePath(QStringLiteral("pelarin.zip"))));
    server.setRoute(NovarelFixture::archivePath() + QStringLiteral(".sig"), 200,
                    fileBytes(out.filePath(QStringLiteral("pelarin.zip.sig"))));

    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));

    const QList<QPair<QString, QList<QByteArray>>> programs{
        {QStringLiteral("Pelarin"), {pelarin, newPelarin}},
        {QStringLiteral("Novarel"), {novarel, newNovarel}},
        {QStringLiteral("Setting.ini"), {oldSettings.toUtf8(), newSettings.toUtf8()}},
        {QStringLiteral("Update/DB.sqlite"), {oldScripts, newScripts}}};
    // 1 when a file is the new one, 0 the old one, -1 neither.
    auto which = [&](const QString &root, const QString &name) {
      const QByteArray bytes = fileBytes(QDir(root).filePath(name));
      for (const auto &program : programs)
        if (program.first == name)
          return bytes == program.second.at(1) ? 1 : bytes == program.second.at(0) ? 0 : -1;
      return -1;
    };

    int kills = 0;
    int pelarinRuns = 0;
    int restarts = 0;
    for (const QString &call : KillRun::NameCalls()) {
      for (int n = 1;; ++n) {
        const QString root = work.filePath(QStringLiteral("run"));
        QDir(root).removeRecursively();
        QVERIFY(copyTree(shop, root));
        const QString database = QDir(root).filePath(QStringLiteral("DB/Pelarin.db"));
        const QString at = QStringLiteral("killed at %1 #%2").arg(call).arg(n);
        const KillRun::Result run = KillRun::Run(call, n, QDir(root).filePath(QStringLiteral("Novarel")),
                                                 {QStringLiteral("--unattended")}, m_env, 30000);
        QVERIFY2(run.started, qPrintable(at + ": did not end\n" + run.output));
        if (!run.killed) {
          QVERIFY2(run.exitCode == 0, qPrintable(at + QStringLiteral(": exit %1\n").arg(run.exitCode) + run.output));
          break;
        }
        ++kills;
        // Right after the kill: every program file is there, wholly old or wholly new.
        for (const auto &program : programs)
          QVERIFY2(which(root, program.first) >= 0, qPrintable(at + ": " + program.first));

        // Pelarin started now: once past its start-up's first step, the update is
        // finished (the program files and DBVersion agree), or it refuses to start.
        if (QFileInfo::exists(UpdateInstall::JournalPath(root))) {
          ++pelarinRuns;
          const int before = which(root, QStringLiteral("Pelarin"));
          QProcess started;
          started.setProcessEnvironment(m_env);
          started.setWorkingDirectory(root);
          // To a file, as a program started from the menu writes nowhere it could lose: the
          // program it may start in turn writes there too, after this one has ended.
          const QString output = work.filePath(QStringLiteral("pelarin.log"));
          started.setStandardOutputFile(output);
          started.setStandardErrorFile(output);
          started.start(QDir(root).filePath(QStringLiteral("Pelarin")), {});
          QVERIFY(started.waitForStarted(10000));
          const QDeadlineTimer deadline(60000);
          while (started.state() != QProcess::NotRunning && QFileInfo::exists(UpdateInstall::JournalPath(root)) &&
                 !deadline.hasExpired())
            started.waitForFinished(20);
          const bool finished = !QFileInfo::exists(UpdateInstall::JournalPath(root));
          const int after = which(root, QStringLiteral("Pelarin"));
          if (finished) {
            QVERIFY2(after >= 0 && dbVersion(database) == (after == 1 ? newDbVersion : oldDbVersion),
                     qPrintable(at + ": Pelarin running with DBVersion " + dbVersion(database)));
            // When it put the new program in its own place it starts that one and ends.
            if (after != before) {
              QVERIFY2((started.state() == QProcess::NotRunning || started.waitForFinished(30000)) &&
                           started.exitCode() == 0,
                       qPrintable(at + ": no restart " + fileBytes(output)));
              const QDeadlineTimer appears(30000); // a loaded machine starts a program slowly
              while (KillRun::ProcessesBelow(root).isEmpty() && !appears.hasExpired())
                QThread::msleep(20);
              QVERIFY2(!KillRun::ProcessesBelow(root).isEmpty(), qPrintable(at + ": the new program did not start"));
              ++restarts;
            }
          } else {
            // Not finished: refused, with the message.
            QVERIFY2(started.state() == QProcess::NotRunning && started.exitCode() == 3,
                     qPrintable(at + ": Pelarin ended " + fileBytes(output)));
          }
          started.kill();
          started.waitForFinished(5000);
          KillRun::KillBelow(root);
        }

        // The next Novarel run finishes the update.
        QString output;
        QVERIFY2(runNovarel(root, &output) == 0, qPrintable(at + ": the next run failed\n" + output));
        for (const auto &program : programs)
          QVERIFY2(which(root, program.first) == 1, qPrintable(at + ": " + program.first + " is not new\n" + output));
        QCOMPARE(dbVersion(database), newDbVersion);
        const QStringList left = leftovers(root);
        QVERIFY2(left.isEmpty(), qPrintable(at + ": " + left.join(", ")));
      }
    }
    QVERIFY(kills >= 10);
    qInfo("update: %d renames and links, each one killed; Pelarin started on %d half-finished updates "
          "(%d times it finished one that replaced its own file and started the new one)",
          kills, pelarinRuns, restarts);
  }
};

QTEST_GUILESS_MAIN(TstUpdateKill)
#include "tst_update_kill.moc"

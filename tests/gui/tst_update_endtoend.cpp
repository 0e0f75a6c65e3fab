// The whole update path with the real programs, each in its own process on a
// virtual display the test starts for itself, driven from outside as a user
// drives them: Pelarin, started on a fresh copy of the installed program
// folder, sees a newer version on the loopback server; a click on its update
// label starts Novarel and Pelarin ends; Novarel installs the update that the
// publishing tool signed with the test key and upgrades the database; Enter on
// its "start Pelarin" button starts the new program, whose caption shows the
// new version. A second Pelarin started while the first runs is refused.
// xdotool sends the keys and clicks and finds windows by caption; the update
// label is found on the display's frame buffer by its colour.
#include "common/connection.h"
#include "common/settings.h"
#include "common/versioncheck.h"
#include "core/killrun.h"
#include "core/loopbackhttp.h"
#include "core/novarel_fixture.h"
#include "core/testdb.h"
#include "core/updatetestkey.h"
#include "core/ziptestfiles.h"
#include "gui/modaldriver.h"
#include "gui/shopday_files.h"
#include "updater/core/fileversion.h"

#include <QDirIterator>
#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

namespace {

// How often a window or the screen is looked at again (each look runs xdotool or reads the screen).
const int kPollMs = 100;
const QString kMainCaption = QStringLiteral("Zoveve Dizoruriz Izezor - Ver.");
// The update label's text colour while it blinks.
const QRgb kUpdateLabelColour = qRgb(200, 0, 0);

QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QFile::Permissions kProgramMode =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;

// A command run to its end while the event loop goes on; its standard output,
// or a null text when it failed or did not end in time.
QByteArray runTool(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                   int timeoutMs = 15000) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(program, args);
  if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
    process.kill();
    process.waitForFinished(1000);
    return {};
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return {};
  const QByteArray out = process.readAllStandardOutput();
  return out.isNull() ? QByteArray("") : out;
}

// An X server of the test's own, with its screen mapped to a file the test reads.
class VirtualDisplay {
public:
  ~VirtualDisplay() {
    if (m_server.state() != QProcess::NotRunning) {
      m_server.terminate();
      if (!m_server.waitForFinished(5000))
        m_server.kill();
      m_server.waitForFinished(1000);
    }
  }

  bool start(const QString &xvfb, QString *error) {
    // The server ends with the test even when the test is killed.
    m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd: the server picks a free display and writes its number when ready.
    m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-fbdir"),
                          m_frameFolder.path()});
    QByteArray number;
    waitUntil(
        [&] {
          number += m_server.readAllStandardOutput();
          return number.contains('\n') || m_server.state() == QProcess::NotRunning;
        },
        15000);
    number = number.trimmed();
    if (number.isEmpty()) {
      *error =
          QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
      return false;
    }
    m_name = QLatin1Char(':') + QString::fromLatin1(number);
    return true;
  }

  QString name() const { return m_name; }

  // The screen as it is now, from the server's frame-buffer file (XWD layout:
  // a big-endian header, a colour map, then the rows of pixels).
  QImage grab() const {
    const QByteArray file = readFile(QDir(m_frameFolder.path()).filePath(QStringLiteral("Xvfb_screen0")));
    if (file.size() < 100)
      return {};
    const auto field = [&file](int index) { return qFromBigEndian<quint32>(file.constData() + 4 * index); };
    const quint32 headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7),
                  bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    const qint64 offset = qint64(headerSize) + qint64(colours) * 12;
    if (bitsPerPixel != 32 || byteOrder != 0 || offset + qint64(bytesPerLine) * height > file.size())
      return {};
    return QImage(reinterpret_cast<const uchar *>(file.constData() + offset), int(width), int(height),
                  int(bytesPerLine), QImage::Format_RGB32)
        .copy();
  }

private:
  QProcess m_server;
  QTemporaryDir m_frameFolder;
  QString m_name;
};

// Runs the statements on their own connection to the database file; the first
// column of the last one's first row ("" when it has none), invalid on an error.
QVariant onDatabase(const QString &path, std::initializer_list<const char *> statements) {
  QVariant result;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
    db.setDatabaseName(path);
    if (db.open()) {
      result = QString();
      for (const char *sql : statements) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(sql))) {
          result = QVariant();
          break;
        }
        if (query.next())
          result = query.value(0);
      }
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("probe"));
  return result;
}

// The centre of what the screen shows in the colour inside the area (text
// larger than a few pixels); a null point when there is none.
QPoint shownIn(const QImage &screen, const QRect &area, QRgb colour) {
  QRect found;
  const QRect inside = area & screen.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if ((screen.pixel(x, y) & 0xffffff) == (colour & 0xffffff))
        found |= QRect(x, y, 1, 1);
  return found.width() > 10 && found.height() > 5 ? found.center() : QPoint();
}

QString escapeRegex(const QString &text) {
  QString escaped;
  for (QChar c : text) {
    if (QStringLiteral(".[]()*+?^$|\\{}").contains(c))
      escaped += QLatin1Char('\\');
    escaped += c;
  }
  return escaped;
}

} // namespace

class TstUpdateEndToEnd : public QObject {
  Q_OBJECT

private:
  QProcessEnvironment m_env;
  VirtualDisplay *m_display = nullptr;
  QString m_xdotool;
  QString m_outputPath;

  QByteArray xdo(const QStringList &args) { return runTool(m_xdotool, args, m_env); }

  // The first visible window that matches (by caption pattern, or by process
  // with "--pid"); 0 when none.
  qulonglong window(const QString &pattern, const QString &by = QStringLiteral("--name")) {
    const QByteArray ids = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), by, pattern});
    return ids.isEmpty() ? 0 : QString::fromLatin1(ids.split('\n').value(0)).toULongLong();
  }

  qulonglong waitForWindow(const QString &pattern, int timeoutMs) {
    qulonglong id = 0;
    waitUntil([&] { return (id = window(pattern)) != 0; }, timeoutMs, kPollMs);
    return id;
  }

  QRect geometry(qulonglong id) {
    const QString text = QString::fromLatin1(
        xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(id)}));
    QHash<QString, int> values;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
  }

  // Gives the window the keyboard (there is no window manager) and presses Enter.
  bool pressEnter(qulonglong id) {
    return !xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(id)}).isNull() &&
           !xdo({QStringLiteral("key"), QStringLiteral("Return")}).isNull();
  }

  // Pelarin as the menu entry starts it: in its folder. Its output, and that of
  // the programs it starts in turn, goes to one file.
  void startPelarin(QProcess &process, const QDir &root) {
    process.setProcessEnvironment(m_env);
    process.setWorkingDirectory(root.path());
    process.setStandardOutputFile(m_outputPath, QIODevice::Append);
    process.setStandardErrorFile(m_outputPath, QIODevice::Append);
    process.start(root.filePath(QStringLiteral("Pelarin")), {});
  }

  // What the failure message adds: the programs' output and a picture of the screen.
  QString evidence() {
    const QString picture = QDir::temp().filePath(QStringLiteral("tst_update_endtoend-screen.png"));
    if (m_display)
      m_display->grab().save(picture);
    return QStringLiteral("\nscreen: %1\noutput of the programs:\n%2")
        .arg(picture, QString::fromUtf8(readFile(m_outputPath)).right(4000));
  }

private slots:
  void labelToNewCaption() {
    if (!VersionCheck::IsOnline())
      QSKIP("the machine reports no network connection");
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    QVERIFY2(!xvfb.isEmpty() && !m_xdotool.isEmpty(),
             "needs Xvfb and xdotool (the packages xvfb and xdotool; scripts/pelarin.sh installs them)");

    // The installed program folder, as installed and never started: Pelarin's
    // first start makes DB and Files of EmptyDB and DefaultFiles.
    QTemporaryDir work;
    const QDir root(work.filePath(QStringLiteral("Pelarin")));
    QVERIFY(ShopDay::copyProgramFolder(root.path()));
    const QByteArray program =
        readFile(QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath(QStringLiteral("Pelarin")));
    QVERIFY(writeFileWithMode(root.filePath(QStringLiteral("Pelarin")), program, kProgramMode));
    QVERIFY(writeFileWithMode(root.filePath(QStringLiteral("Novarel")),
                      readFile(QStringLiteral(PELARIN_TESTKEY_NOVAREL)), kProgramMode));
    const QByteArray scripts =
        readFile(QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath(QStringLiteral("Update/DB.sqlite")));
    QVERIFY(!scripts.isEmpty());
    QVERIFY(writeFileWithMode(root.filePath(QStringLiteral("Update/DB.sqlite")), scripts));
    // A database as the older program left it: no customer search index.
    QVERIFY(onDatabase(root.filePath(QStringLiteral("EmptyDB/Pelarin.db")),
                       {"DROP TRIGGER TR_PersonSearch_Insert", "DROP TRIGGER TR_PersonSearch_Delete",
                        "DROP TRIGGER TR_PersonSearch_Update", "DROP TABLE PersonSearch"})
                .isValid());

    // The maker publishes the next version: the same program with the new
    // version in its marker, packed and signed by the publishing tool.
    const QString installed = FileVersion::FromBytes(program);
    QVERIFY2(!installed.isEmpty(), "the built Pelarin carries no version marker");
    QStringList parts = installed.split(QLatin1Char('.'));
    parts.last() = QString::number(parts.last().toInt() + 1);
    const QString newer = parts.join(QLatin1Char('.'));
    if (newer.size() != installed.size())
      QSKIP("the next version's text is longer than this one's");
    QByteArray newProgram = program;
    QCOMPARE(newProgram.count(FileVersion::MarkerText(installed)), 1);
    newProgram.replace(FileVersion::MarkerText(installed), FileVersion::MarkerText(newer));
    const QDir release(work.filePath(QStringLiteral("release")));
    QVERIFY(writeFileWithMode(release.filePath(QStringLiteral("Pelarin")), newProgram, kProgramMode));
    QVERIFY(writeFileWithMode(release.filePath(QStringLiteral("Update/DB.sqlite")), scripts));
    const QString key = work.filePath(QStringLiteral("maker.key"));
    QVERIFY(writeFileWithMode(key, kUpdateTestSecretKeyHex));
    const QDir out(work.filePath(QStringLiteral("out")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    QProcess publish;
    publish.start(
        QStringLiteral(PELARIN_PUBLISH_TOOL),
        {QStringLiteral("pack"), release.path(), out.filePath(QStringLiteral("pelarin.zip")), newer, key});
    QVERIFY(publish.waitForFinished(60000));
    QVERIFY2(publish.exitCode() == 0, publish.readAllStandardError().constData());
    LoopbackHttp server(LoopbackHttp::Mode::Reply);
    server.setRoute(QStringLiteral("/app/Zerovan/Pelarin/version.txt"), 200,
                    readFile(out.filePath(QStringLiteral("version.txt"))));
    server.setRoute(NovarelFixture::archivePath(), 200,
                    readFile(out.filePath(QStringLiteral("pelarin.zip"))));
    server.setRoute(NovarelFixture::archivePath() + QStringLiteral(".sig"), 200,
                    readFile(out.filePath(QStringLiteral("pelarin.zip.sig"))));
    const QString serverUrl = server.baseUrl().toString();
    QVERIFY(writeFileWithMode(root.filePath(QStringLiteral("Setting.ini")),
                      NovarelFixture::settingsText(serverUrl, QStringLiteral("installed")).toUtf8()));

    // The user's own settings: Pelarin asks this server.
    const QString config = work.filePath(QStringLiteral("config"));
    {
      QSettings user(QDir(config).filePath(QStringLiteral("Zerovan/Pelarin.conf")), QSettings::IniFormat);
      user.setValue(QLatin1String(VersionCheck::kServerSetting), serverUrl);
      user.setValue(QLatin1String(VersionCheck::kTimeoutSetting), 10000);
    }
    const QString runtime = work.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime) &&
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    VirtualDisplay display;
    QString error;
    QVERIFY2(display.start(xvfb, &error), qPrintable(error));
    m_display = &display;
    // Whatever is left is ended: the programs below the folder, then the display.
    const auto cleanUp = qScopeGuard([&] {
      for (const qint64 pid : KillRun::ProcessesBelow(root.path()))
        ::kill(pid_t(pid), SIGKILL);
      m_display = nullptr;
    });
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("DISPLAY"), display.name());
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    for (const char *name : {"XAUTHORITY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME"})
      m_env.remove(QLatin1String(name));
    m_outputPath = work.filePath(QStringLiteral("programs.log"));

    // Pelarin starts on the installation and shows its main window.
    QProcess pelarin;
    startPelarin(pelarin, root);
    const qulonglong mainWindow =
        waitForWindow(escapeRegex(kMainCaption + installed + QLatin1Char(' ')), 30000);
    QVERIFY2(mainWindow, qPrintable(QStringLiteral("Pelarin showed no main window") + evidence()));

    // A second Pelarin meanwhile: a box, and it ends without starting.
    QProcess second;
    startPelarin(second, root);
    qulonglong box = 0;
    waitUntil(
        [&] {
          box = window(QString::number(second.processId()), QStringLiteral("--pid"));
          return box != 0 || second.state() == QProcess::NotRunning;
        },
        20000, kPollMs);
    QVERIFY2(box, qPrintable(QStringLiteral("the second Pelarin showed no box") + evidence()));
    QVERIFY(pressEnter(box));
    QVERIFY2(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 10000),
             qPrintable(QStringLiteral("the second Pelarin did not end") + evidence()));
    QCOMPARE(second.exitCode(), 2);
    QVERIFY(window(escapeRegex(kMainCaption + installed + QLatin1Char(' '))) == mainWindow);

    // The update label appears when the server's answer is in; a click on it.
    const QRect area = geometry(mainWindow);
    QPoint label;
    QVERIFY2(waitUntil([&] { return !(label = shownIn(display.grab(), area, kUpdateLabelColour)).isNull(); },
                       20000, kPollMs),
             qPrintable(QStringLiteral("Pelarin showed no update label") + evidence()));
    QVERIFY(!xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(label.x()),
                  QString::number(label.y())})
                 .isNull());
    QVERIFY(!xdo({QStringLiteral("click"), QStringLiteral("1")}).isNull());
    QVERIFY2(waitUntil([&] { return pelarin.state() == QProcess::NotRunning; }, 20000),
             qPrintable(QStringLiteral("Pelarin did not close after the click") + evidence()));
    QCOMPARE(pelarin.exitCode(), 0);

    // Novarel installs by itself; its closing box tells of the success.
    const qulonglong updater = waitForWindow(QStringLiteral("^Novarel - Ver\\."), 20000);
    QVERIFY2(updater, qPrintable(QStringLiteral("the update label started no Novarel") + evidence()));
    const qulonglong done = waitForWindow(QStringLiteral("^Novarel$"), 120000);
    QVERIFY2(done, qPrintable(QStringLiteral("Novarel did not report a finished update") + evidence()));
    QVERIFY(pressEnter(done));
    QVERIFY(waitUntil([&] { return window(QStringLiteral("^Novarel$")) == 0; }, 10000, kPollMs));
    QCOMPARE(FileVersion::Read(root.filePath(QStringLiteral("Pelarin"))), newer);
    QCOMPARE(FileVersion::Read(root.filePath(QStringLiteral("old/Pelarin_old"))), installed);
    // Every shipped upgrade script ran: the index is back and DBVersion is the last script's.
    QCOMPARE(onDatabase(root.filePath(QStringLiteral("DB/Pelarin.db")),
                        {"SELECT count(*) FROM sqlite_master WHERE name = 'PersonSearch'"})
                 .toInt(),
             1);
    const QVariant last =
        onDatabase(root.filePath(QStringLiteral("Update/DB.sqlite")), {"SELECT max(DBVer) FROM \"Update\""});
    QVERIFY(last.toDouble() > 0);
    QCOMPARE(onDatabase(root.filePath(QStringLiteral("DB/Pelarin.db")),
                        {"SELECT SettingValue FROM Setting WHERE SettingName = 'DBVersion'"})
                 .toDouble(),
             last.toDouble());

    // Enter on the updater's window: its start button has the focus.
    QVERIFY(pressEnter(updater));
    const qulonglong newWindow = waitForWindow(escapeRegex(kMainCaption + newer + QLatin1Char(' ')), 30000);
    QVERIFY2(newWindow, qPrintable(QStringLiteral("the new Pelarin showed no window with version ") + newer +
                                   evidence()));
    QVERIFY(waitUntil([&] { return window(QStringLiteral("^Novarel - Ver\\.")) == 0; }, 10000, kPollMs));
  }
};

QTEST_MAIN(TstUpdateEndToEnd)
#include "tst_update_endtoend.moc"

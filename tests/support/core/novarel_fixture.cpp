/*
 * Sets up an old installation and a newer update folder on disk, serves the packed and signed
 * update from the loopback server, and drives the update sequence against it. The constructor
 * gives files present on both sides different bytes, so installedFiles() shows which side each one
 * came from. publish() packs and signs the update folder and passes the result to publishRaw(),
 * which replaces the server's routes; run() needs these routes in place to find an update.
 * installedFiles(), databaseState() and leftovers() read the disk afresh on each call, so results
 * taken before and after run() can be compared.
 */
#include "novarel_fixture.h"

#include "core/updatedb_fixture.h"
#include "core/updatetestkey.h"
#include "maintenance/core/updatestart.h"
#include "updater/core/fileversion.h"
#include "updater/core/updateinstall.h"
#include "updater/core/updatepack.h"
#include "updater/core/updatesignature.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <stdexcept>

namespace {

QString program(const QString &name) { return name + QLatin1String(UpdateStart::kProgramSuffix); }

void writeFile(const QString &path, const QByteArray &data, bool executable = false) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  // write() returns the number of bytes taken or -1, so comparing it with the size catches a
  // partial write as well as an error.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
    throw std::runtime_error("cannot write a fixture file");
  file.close();
  // Set outright rather than left to the umask: 0644 for plain files, 0755 for executable ones.
  QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
  if (executable)
    mode |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
  QFile::setPermissions(path, mode);
}

// A file that cannot be opened gives an empty array, so in installedFiles() it looks the same as
// an empty file.
QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The length 3 is needed because the literal holds a NUL byte; without it QByteArray would stop
// after the newline. The marker text carries the version, so two programs built with different
// versions differ in more than their first word.
QByteArray NovarelFixture::programBytes(const QString &what, const QString &version) {
  return what.toUtf8() + QByteArray("\n\0\x7f", 3) + FileVersion::MarkerText(version) + QByteArray("\n");
}

// strip writes to a copy in a temporary folder, so the built program stays untouched. If strip is
// missing, cannot start or returns non-zero, the original bytes are used. The result is read into
// memory before the folder goes away with dir.
QByteArray NovarelFixture::shippedProgram(const QString &path) {
  const QString strip = QStandardPaths::findExecutable(QStringLiteral("strip"));
  QTemporaryDir dir;
  const QString out = QDir(dir.path()).filePath(QStringLiteral("program"));
  if (!strip.isEmpty() && QProcess::execute(strip, {QStringLiteral("-o"), out, path}) == 0)
    return readFile(out);
  return readFile(path);
}

// Both values go in with one arg() call, which replaces in a single pass, so a "%2" inside the
// note would stay as it is. With the same server, two texts differ only in their first line, the
// note.
QString NovarelFixture::settingsText(const QString &server, const QString &note) {
  return QStringLiteral("; %1\n[DB]\nDBPath=\\DB\\Pelarin.db\nApplicationPath=\\Files\n\n[Update]\nServer=%2\n")
      .arg(note, server);
}

NovarelFixture::NovarelFixture() {
  const QDir root(this->root());
  const QString server = m_server.baseUrl().toString();
  writeFile(root.filePath(program(QStringLiteral("Pelarin"))), programBytes(QStringLiteral("old program"), QStringLiteral("1.0.0.0")), true);
  writeFile(root.filePath(program(QStringLiteral("Novarel"))), programBytes(QStringLiteral("old updater"), QStringLiteral("1.0.0.0")), true);
  writeFile(root.filePath(program(QStringLiteral("Kestrum"))), "old kestrum", true);
  writeFile(root.filePath(QStringLiteral("Setting.ini")), settingsText(server, QStringLiteral("installed")).toUtf8());
  writeFile(root.filePath(QStringLiteral("Files/Reports/Invoice.fr3")), "the shop's own invoice layout");
  // Kept.fr3 exists only in the installation and Receipt.fr3 below only in the update, while
  // Invoice.fr3 is on both sides with different bytes. Together they cover a file to keep, one to
  // add and one in conflict.
  writeFile(root.filePath(QStringLiteral("Files/Reports/Kept.fr3")), "a layout the update does not bring");
  writeFile(root.filePath(QStringLiteral("Tools/tool.txt")), "old tool");
  { UpdateDbFixture none(root.path()); }

  const QDir update(updateFolder());
  writeUpdateFile(program(QStringLiteral("Pelarin")), programBytes(QStringLiteral("new program"), QStringLiteral("1.1.0.0")), true);
  writeUpdateFile(program(QStringLiteral("Novarel")), programBytes(QStringLiteral("new updater"), QStringLiteral("1.1.0.0")), true);
  writeUpdateFile(program(QStringLiteral("Kestrum")), "new kestrum", true);
  // Spelled in lower case, unlike the installed Setting.ini, so on a case-sensitive file system
  // the two names are different paths.
  writeUpdateFile(QStringLiteral("setting.ini"), settingsText(server, QStringLiteral("from the update")).toUtf8());
  writeUpdateFile(QStringLiteral("Files/Reports/Invoice.fr3"), "the maker's invoice layout, second edition");
  writeUpdateFile(QStringLiteral("Files/Reports/Receipt.fr3"), "a new layout");
  writeUpdateFile(QStringLiteral("Tools/tool.txt"), "new tool");
  writeUpdateFile(QStringLiteral("Tools/bin/run.sh"), "#!/bin/sh\necho run\n", true);
  UpdateDbFixture scripts(update.path());
  // Once this script has run, databaseState() gains a line for the NovarelTest table. The inserted
  // row is not part of that text and has to be queried separately.
  scripts.addScript(1, 1, QStringLiteral("1.1.0.0"),
                    QStringLiteral("CREATE TABLE NovarelTest (id INTEGER PRIMARY KEY, note TEXT)\nGO\n"
                                   "INSERT INTO NovarelTest VALUES (1, 'upgraded')\n"));
}

// The hook is not tied to a fixture, so one left set would still act in the next test.
NovarelFixture::~NovarelFixture() { UpdateInstall::setFaultHook(nullptr); }

void NovarelFixture::writeUpdateFile(const QString &relative, const QByteArray &data, bool executable) {
  writeFile(QDir(updateFolder()).filePath(relative), data, executable);
}

// Route keys are compared with case, and this path says "pelarin" where the version path says
// "Pelarin".
QString NovarelFixture::archivePath() { return QStringLiteral("/app/Zerovan/pelarin/update/pelarin.zip"); }

QByteArray NovarelFixture::sign(const QByteArray &archive) {
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath(QStringLiteral("a.zip"));
  writeFile(path, archive);
  QString error;
  return UpdateSignature::SignFile(path, UpdateSignature::FromHex(kUpdateTestSecretKeyHex, 64), &error);
}

// Each call packs into a new file name, so an archive from an earlier call is never overwritten.
// The bytes signed are the same ones that are served and returned.
QByteArray NovarelFixture::publish(const QString &announced) {
  const QString archive = QDir(m_work.path()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".zip"));
  QString error;
  if (!UpdatePack::PackFolder(updateFolder(), archive, &error))
    throw std::runtime_error(error.toStdString());
  const QByteArray bytes = readFile(archive);
  publishRaw(announced, bytes, sign(bytes));
  return bytes;
}

void NovarelFixture::publishRaw(const QString &announced, const QByteArray &archive, const QByteArray &signature) {
  // Old routes go first; otherwise a signature from an earlier publish would still be served when
  // this call brings none.
  m_server.clearRoutes();
  m_server.setRoute(QStringLiteral("/app/Zerovan/Pelarin/version.txt"), 200, announced.toUtf8() + "\r\n");
  m_server.setRoute(archivePath(), 200, archive);
  // A null signature leaves the .sig path without a route, so it gets a 404. An empty but non-null
  // one is served as an empty answer with status 200.
  if (!signature.isNull())
    m_server.setRoute(archivePath() + QStringLiteral(".sig"), 200, signature);
}

// Returns a new object each time, and run() calls it again itself, so changing a returned copy
// does not affect run(). A test that needs other values has to pass them to UpdateSequence::Run.
UpdateSequence::Options NovarelFixture::options() const {
  UpdateSequence::Options options;
  options.root = root();
  options.publicKey = UpdateSignature::FromHex(kUpdateTestPublicKeyHex, 32);
  options.checkOnline = false;
  options.versionTimeoutMs = 5000;
  options.lockWaitMs = 400;
  options.lockPollMs = 50;
  options.download.idleTimeoutMs = 5000;
  options.download.totalTimeoutMs = 20000;
  return options;
}

UpdateSequence::Outcome NovarelFixture::run(QStringList *log, bool answerBackup) {
  UpdateSequence::Hooks hooks;
  QStringList lines;
  // The hooks refer to the local lines, so they must not be called after run() returns.
  hooks.log = [&lines](const QString &line) { lines << line; };
  hooks.askContinue = [answerBackup](const QString &) { return answerBackup; };
  const UpdateSequence::Outcome outcome = UpdateSequence::Run(options(), hooks);
  if (log)
    *log = lines;
  return outcome;
}

QMap<QString, QByteArray> NovarelFixture::installedFiles() const {
  QMap<QString, QByteArray> files;
  const QDir dir(root());
  // Hidden and System are included so that dot files and odd entries show up in a comparison too.
  QDirIterator it(root(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString relative = dir.relativeFilePath(it.next());
    // The first path part decides: "DB/Pelarin.db" gives "DB" and is skipped,
    // "Files/Reports/Invoice.fr3" gives "Files" and is kept.
    const QString top = relative.section(QLatin1Char('/'), 0, 0);
    if (top == QLatin1String("DB") || top == QLatin1String("BackUp") || top == QLatin1String("Download"))
      continue;
    files.insert(relative, readFile(it.filePath()));
  }
  return files;
}

QString NovarelFixture::databaseState() const {
  const QString name = QStringLiteral("state-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  QString state;
  {
    // The inner block destroys db and query before removeDatabase(), which otherwise warns that
    // the connection is still in use. The random name keeps this connection apart from others.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(QDir(root()).filePath(QStringLiteral("DB/Pelarin.db")));
    // Read-only, so that a missing database is reported as "<cannot open>" instead of being
    // created empty.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (db.open()) {
      QSqlQuery query(db);
      // Automatic indexes have a NULL sql, and joining with NULL would make the whole line NULL,
      // hence ifnull. Ordering by name keeps the text comparable between runs.
      query.exec(QStringLiteral("SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master ORDER BY name"));
      while (query.next())
        state += query.value(0).toString() + QLatin1Char('\n');
      query.exec(QStringLiteral("SELECT SettingValue FROM Setting WHERE SettingName = 'DBVersion'"));
      state += QStringLiteral("DBVersion=") + (query.next() ? query.value(0).toString() : QStringLiteral("<none>"));
      db.close();
    } else {
      state = QStringLiteral("<cannot open>");
    }
  }
  QSqlDatabase::removeDatabase(name);
  return state;
}

QStringList NovarelFixture::leftovers() const {
  QStringList found;
  QDirIterator it(root(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.endsWith(QLatin1String(".novarel-new")) || path.endsWith(QLatin1String(".novarel-old")) ||
        path.endsWith(QLatin1String("Novarel.journal")))
      found << QDir(root()).relativeFilePath(path);
  }
  return found;
}

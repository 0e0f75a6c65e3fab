/*
 * Sets up an empty server database for a shop, or fills one from a database file. The import works
 * on a snapshot in a temporary folder: the snapshot is upgraded through the shared TConnectionForm
 * connection, that connection is closed, the server's version is compared, and then the rows are
 * copied over. The order matters, since the comparison needs the version the upgrade reached.
 * ZvError from any of these steps ends as a failure line and exit code 1.
 */
#include "servercommands.h"

#include "commandresult.h"

#include "common/appvalues.h"
#include "common/connection.h"
#include "common/serverdatabase.h"
#include "common/snapshot.h"
#include "common/zverror.h"
#include "updater/core/dbupgrade.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace AdminServer {

namespace {

using AdminResult::fail;
using AdminResult::succeed;

int usage() { return AdminResult::usage(Usage(), false); }

// ParseServerUri and Create report trouble by throwing, so reaching the success line means both
// went through. The address is shown through display() instead of echoing the argument.
int init(const QStringList &args) {
  if (args.size() != 2)
    return usage();
  try {
    const ServerAddress address = ParseServerUri(args.at(1));
    ServerDatabase::Create(address, QStringLiteral(PELARIN_ADMIN_USER), QStringLiteral(PELARIN_ADMIN_PASSWORD));
    return succeed(QStringLiteral("server-init"), QStringLiteral("created the shop's database in %1").arg(address.display()));
  } catch (const ZvError &e) {
    return fail(QStringLiteral("server-init"), e.message());
  }
}

int import(const QStringList &args, const QString &folder) {
  const QString command = QStringLiteral("server-import");
  if (args.size() != 3)
    return usage();
  // Made absolute against the current directory. isFile() also turns down a folder, which a plain
  // existence test would let through.
  const QString file = QFileInfo(args.at(2)).absoluteFilePath();
  if (!QFileInfo(file).isFile())
    return fail(command, QStringLiteral("no database file %1").arg(QDir::toNativeSeparators(file)));
  try {
    const ServerAddress address = ParseServerUri(args.at(1));
    QTemporaryDir work;
    if (!work.isValid())
      return fail(command, QStringLiteral("no working folder"));
    const QString copy = QDir(work.path()).filePath(QStringLiteral("Pelarin.db"));
    QString error;
    if (!Snapshot::Take(file, copy, &error, Snapshot::Options{true, false}))
      return fail(command, error);

    // The copy is brought to this program's DBVersion with the scripts it ships.
    TConnectionForm::open(copy);
    // The scripts come from the program folder, while the database they change is the one opened
    // just above, the copy.
    const DbUpgrade::Result upgraded =
        DbUpgrade::RunUpgrade(QDir(folder).filePath(QStringLiteral("Update/DB.sqlite")), ProgramVersionText());
    // Closed before the outcome is checked, so the early return leaves nothing open and ImportFile
    // gets a copy this connection no longer holds.
    TConnectionForm::destroy();
    if (!upgraded.ok)
      return fail(command, QStringLiteral("the copy of the file could not be upgraded: ") + upgraded.errorText);

    {
      // The block ends this link before ImportFile is given the same address. The search path lets
      // the unqualified Setting be found in the pelarin schema first.
      ServerDatabase::Link link(address);
      link.exec(QStringLiteral("SET search_path TO pelarin, public"));
      const QString serverVersion =
          link.scalar(QStringLiteral("SELECT SettingValue FROM Setting WHERE SettingName = 'DBVersion'"));
      // Only a newer server is refused: server 12 against file 11 stops here, while 11 against 11
      // goes on. Text that is not a number converts to 0 and so does not count as newer.
      if (serverVersion.toDouble() > upgraded.dbVersion)
        return fail(command, QStringLiteral("the server database is at DBVersion %1, newer than the file's %2")
                                 .arg(serverVersion, DbUpgrade::VersionNumberText(upgraded.dbVersion)));
    }
    const ServerDatabase::ImportResult result = ServerDatabase::ImportFile(address, copy);
    // The table lines follow the outcome: standard output when the import went through, standard
    // error when it did not. Row counts and sums are shown separately, so equal counts can still
    // read "sums differ".
    QTextStream out(result.ok ? stdout : stderr);
    for (const ServerDatabase::TableCheck &t : result.tables)
      out << command << ": " << t.table << " rows " << t.fileRows << (t.fileRows == t.serverRows ? " = " : " != ")
          << t.serverRows << (t.fileSum == t.serverSum ? ", sums agree" : ", sums differ: " + t.fileSum + " / " + t.serverSum)
          << "\n";
    if (!result.ok)
      return fail(command, result.errorText + QStringLiteral("; the server database was left as it was"));
    return succeed(command, QStringLiteral("imported %1 into %2 (DBVersion %3)")
                                .arg(QDir::toNativeSeparators(file), address.display(),
                                     DbUpgrade::VersionNumberText(upgraded.dbVersion)));
  } catch (const ZvError &e) {
    // Also reached when the address could not be parsed, before any connection was opened.
    TConnectionForm::destroy();
    return fail(command, e.message());
  }
}

} // namespace

bool Handles(const QString &command) {
  return command == QLatin1String("server-init") || command == QLatin1String("server-import");
}

QString Usage() { return QStringLiteral("server-init URI\nserver-import URI FILE"); }

// The handlers get the whole list, command included, which is why init expects two entries and
// import three.
int Run(const QStringList &args, const QString &programFolder) {
  if (args.value(0) == QLatin1String("server-init"))
    return init(args);
  if (args.value(0) == QLatin1String("server-import"))
    return import(args, programFolder);
  return usage();
}

} // namespace AdminServer

/*
 * Copies the program folder and turns database contents into plain strings that a test can
 * compare. The live database and one unpacked from an archive go through the same query, so equal
 * invoices give equal lists. Failures of the readers come back as text in the result instead of
 * being thrown.
 */
#include "gui/shopday_files.h"

#include "common/connection.h"
#include "maintenance/core/restore.h"

#include <QDir>
#include <QDirIterator>
#include <QSqlError>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

bool copyTree(const QString &from, const QString &to) {
  const QFileInfo source(from);
  // QFile::copy does not overwrite, so an existing target file makes the copy fail. The
  // permissions are set afterwards because the copy takes over those of the source, which may be
  // read-only.
  if (source.isFile())
    return QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to) &&
           QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
  if (!source.isDir() || !QDir().mkpath(to))
    return false;
  QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    if (!copyTree(it.filePath(), QDir(to).filePath(it.fileName())))
      return false;
  }
  return true;
}

QStringList invoicesOf(const QSqlDatabase &db) {
  QStringList rows;
  QSqlQuery header(db);
  // The inner SELECT sorts the lines before they are joined. Option 7, quantity 2, price 500,
  // discount 50 and tax 45 read as 7x2@500-50+45, with a space between lines.
  header.exec(QStringLiteral(
      "SELECT f.FactorId, f.FactorTypeId, f.FactorPrintTypeId, f.FactorNo, f.FactorDate, "
      "IFNULL(f.PersonId, 0), f.PersonFullName, f.SumPrice, f.SumTakhfif, f.SumTax, f.TotalPrice, "
      "f.RowNumber, IFNULL(f.Pay, 0), "
      "(SELECT group_concat(d.KalaOptionId || 'x' || d.Number || '@' || d.Price || '-' || d.Takhfif || '+' "
      "|| d.Tax, ' ') FROM (SELECT * FROM FactorDetails WHERE FactorId = f.FactorId ORDER BY Row) d) "
      "FROM Factor f ORDER BY f.FactorId"));
  while (header.next()) {
    QStringList fields;
    // 14 is the number of columns selected above, the joined lines being the last; the two must
    // change together.
    for (int i = 0; i < 14; ++i)
      fields << header.value(i).toString();
    rows << fields.join(QLatin1Char('|'));
  }
  // Added as a row, so that a failed query does not look like a shop without invoices.
  if (header.lastError().isValid())
    rows << QStringLiteral("error: ") + header.lastError().text();
  return rows;
}

} // namespace

namespace ShopDay {

bool copyProgramFolder(const QString &target) {
  const QDir built(QStringLiteral(PELARIN_PROGRAM_DIR));
  // Stops at the first entry that cannot be copied; what was copied before it stays in target.
  for (const char *name : {"EmptyDB", "DefaultFiles", "Tools", "Setting.ini"})
    if (!copyTree(built.filePath(QLatin1String(name)), QDir(target).filePath(QLatin1String(name))))
      return false;
  return true;
}

QString integrity() {
  QSqlQuery check(SQLConn());
  if (!check.exec(QStringLiteral("PRAGMA integrity_check")))
    return check.lastError().text();
  QStringList lines;
  while (check.next())
    lines << check.value(0).toString();
  return lines.join(QLatin1Char('\n'));
}

QStringList invoices() {
  return invoicesOf(SQLConn());
}

QStringList invoicesInArchive(const QString &archivePath) {
  QTemporaryDir work;
  Restore::Candidate candidate;
  Restore::Result result = Restore::Inspect(archivePath, &candidate);
  // Extraction needs the candidate that Inspect filled in; the check below reports a failure of
  // either step.
  if (result.ok())
    result = Restore::Extract(&candidate, work.path());
  if (!result.ok())
    return {QStringLiteral("error: ") + result.text};
  const QString name = QStringLiteral("shopday-archive");
  QStringList rows;
  {
    // The block ends the life of db before removeDatabase(), which must not run while a connection
    // object is still in use. The separate connection name keeps the default connection as it is.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(candidate.extractedPath);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    rows = db.open() ? invoicesOf(db) : QStringList{QStringLiteral("error: ") + db.lastError().text()};
  }
  QSqlDatabase::removeDatabase(name);
  return rows;
}

} // namespace ShopDay

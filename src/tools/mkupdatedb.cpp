// Build-time tool: pelarin_mkupdatedb OUT.sqlite SCHEMA.sql SCRIPT.sql...
// Writes the updater's script database (Update/DB.sqlite): the table "Update"
// from the schema, one row per upgrade script. A script file is named by its
// number ("0001_name.sql") and starts with the header lines
//   -- AppVer: a.b.c.d     the program version that brings it
//   -- Date: yyyy/mm/dd
//   -- Comment: what it does
#include "common/databasebuilder.h"
#include "common/atomicreplace.h"
#include "common/versioncompare.h"
#include "common/zverror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>

namespace {

QString readText(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ZvError(ZvErrorClass::InputOutput, QStringLiteral("Cannot read %1").arg(path));
  return QString::fromUtf8(file.readAll());
}

QString header(const QString &text, const QString &key) {
  const QRegularExpression line(QStringLiteral("^--\\s*%1:\\s*(.*)$").arg(key), QRegularExpression::MultilineOption);
  return line.match(text).captured(1).trimmed();
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: pelarin_mkupdatedb OUT.sqlite SCHEMA.sql SCRIPT.sql...\n");
    return 2;
  }
  const QString out = args[1];
  // Everything is written to a side file next to the target, so an existing output stays untouched
  // until the new one is complete.
  const QString temporary = out + QStringLiteral(".part");
  QDir().mkpath(QFileInfo(out).path());
  // A side file left by an interrupted run would otherwise be opened again with its old contents.
  QFile::remove(temporary);
  try {
    {
      // The inner block ends the life of db and query before removeDatabase(), which Qt wants
      // called with no handle of the connection left.
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mkupdatedb"));
      db.setDatabaseName(temporary);
      if (!db.open()) // creates the file
        throw ZvError(ZvErrorClass::Database, db.lastError().text());
      // The schema has to run before the loop, because the INSERT needs the table "Update".
      DatabaseBuilder::runScript(temporary, readText(args[2]));
      QSqlQuery query(db);
      qint64 id = 0;
      for (const QString &path : args.mid(3)) {
        const QString text = readText(path);
        const QString name = QFileInfo(path).fileName();
        const QRegularExpressionMatch number = QRegularExpression(QStringLiteral("^(\\d+)_")).match(name);
        const QString appVer = header(text, QStringLiteral("AppVer"));
        bool ok = false;
        // Only ok matters here: the comparison serves as a test that the text can be read as a
        // version.
        IsNewerVersion(appVer, QStringLiteral("0"), &ok);
        if (!number.hasMatch() || !ok || appVer.isEmpty())
          throw ZvError(ZvErrorClass::InputOutput, QStringLiteral("%1: needs a number and an AppVer line").arg(name));
        query.prepare(QStringLiteral(
            "INSERT INTO \"Update\" (id, DBVer, AppVer, Date, SqlText, Comment) VALUES (?, ?, ?, ?, ?, ?)"));
        query.addBindValue(++id);
        // The file name's digits become DBVer, so "0012_name.sql" is stored as 12. The id instead
        // counts the scripts in the order of the arguments, from 1.
        query.addBindValue(number.captured(1).toDouble());
        query.addBindValue(appVer);
        query.addBindValue(header(text, QStringLiteral("Date")));
        query.addBindValue(text);
        query.addBindValue(header(text, QStringLiteral("Comment")));
        if (!query.exec())
          throw ZvError(ZvErrorClass::Database, query.lastError().text());
      }
      query.finish();
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mkupdatedb"));
    // Reached only when every row was stored and the connection is closed. A failure here or
    // earlier ends in the catch, which removes the side file.
    if (!AtomicReplace::RenameOver(temporary, out, nullptr))
      throw ZvError(ZvErrorClass::InputOutput, QStringLiteral("Cannot write %1").arg(out));
  } catch (const ZvError &error) {
    QFile::remove(temporary);
    std::fprintf(stderr, "pelarin_mkupdatedb: %s\n", error.what());
    return 1;
  }
  return 0;
}

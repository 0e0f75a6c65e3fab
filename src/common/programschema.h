// The schema this program makes and the upgrade scripts it ships, as text
// compiled into the program, and the reference built from them: every table,
// index, trigger and view a database of this program may hold.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace ProgramSchema {

// db/schema.sql
const char *SchemaSql();
struct Upgrade {
  double dbVer; // the number of db/upgrade/NNNN_name.sql
  const char *sqlText;
};
// db/upgrade/*.sql in order.
QList<Upgrade> Upgrades();

struct Object {
  QString type; // table, index, trigger, view
  QString sql;  // Normalised()
};

// Schema text compared as SQLite stores it, without differences of layout: blanks
// collapsed, none beside brackets, commas and semicolons, letters in lower case.
QString Normalised(const QString &sql);

// The objects of the schema, then the upgrade scripts up to dbVersion applied,
// in a database in memory, by name (SQLite's own sqlite_* objects left out).
// Empty with errorText when the text did not build.
QMap<QString, Object> Reference(double dbVersion, QString *errorText);

// The first object of the database file (by type, then name) that the
// reference does not hold as it is: "trigger TR_x"; empty when there is none.
// A missing object is no fault (a database of an older program). Throws nothing:
// an unreadable file gives errorText and an empty result.
QString FirstForeignObject(const QString &databasePath, double dbVersion, QString *errorText);

} // namespace ProgramSchema

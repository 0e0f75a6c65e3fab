// The server's form of the program's SQL. The core writes one text per
// statement, in the portable subset both engines take; what the server
// spells differently is turned here, in one place:
//  - statements run by the program (ServerSql::statement): "?" values,
//    IFNULL, INSERT OR IGNORE, char(n), json_each of a bound array, CROSS JOIN
//    … ON, the temp. schema, LIKE without regard to the case of Latin letters
//    (as the embedded engine compares), NULL first in ascending order, the
//    Persian order of ORDER BY … COLLATE PERSIAN;
//  - schema, seed and upgrade scripts (ServerSql::script): column types (64-bit
//    integers, flags as SMALLINT 0/1, bytes, texts in code-point order), keys
//    the database assigns, the
//    embedded trigram tables and their triggers, which the server replaces
//    with its own trigram indexes (db/server/*.sql).
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace ServerSql {

struct Statement {
  QString text;        // the server's text
  int valueCount = 0;  // "?" values turned into $1..$n
  // Column names as the program wrote them, by their lower-case form: the
  // server folds unquoted names to lower case, the program reads them back as written.
  QHash<QString, QString> names;
};

// The server's form of one statement. With numbered = false the "?" stay
// (the Qt driver numbers them itself).
Statement statement(const QString &sql, bool numbered = true);

// The server's statements for an SQL script written for the embedded engine
// (statements separated by ";", GO lines allowed). Statements that only keep
// the embedded trigram tables are left out; one the server cannot take as it
// stands (a trigger, a PRAGMA, INSERT OR REPLACE) is an error (ZvError) that
// names it, so a script never runs half-translated.
QStringList script(const QString &sqlText);

// The server's function of the Persian order: "ORDER BY x COLLATE PERSIAN"
// becomes "ORDER BY pelarin_persian_key(x)", a key made from the same weights
// as the file's collation (common/persianorder.h), so both sort alike. Made
// with the schema and again by every upgrade.
QString persianKeyFunction();

// The column types of a CREATE TABLE or ADD COLUMN column definition list.
QString columnTypes(const QString &definition);

} // namespace ServerSql

// Builds a database file from SQL scripts with the native SQLite library: the
// shipped empty database at build time, and fresh databases for tests and the
// data generator. Also the integrity checks run on such a file.
#pragma once

#include <QString>
#include <QStringList>

namespace DatabaseBuilder {

// Runs every script (all statements of each file) into a new file at outPath,
// foreign keys on, each script in one transaction; then adds the first
// administrator (UserId 1, group 1) with the initial password, who must choose
// a new one at his first sign-in. No digest is made here: a digest made at
// build time would give every installation of a build the same salt.
// The file appears atomically: it is written beside the target and renamed.
// Throws ZvError with the failing file and the database's message.
void build(const QString &outPath, const QStringList &scriptFiles, const QString &adminUser,
           const QString &adminPassword);

// Runs a script of several statements on an open native connection path.
void runScript(const QString &databasePath, const QString &sqlText);

// "ok" lines of PRAGMA integrity_check, and the rows of PRAGMA foreign_key_check;
// an empty list means the file is clean.
QStringList integrityProblems(const QString &databasePath);

} // namespace DatabaseBuilder

/*
 * Gives each TestDb object its own writable database copy in a temporary folder.
 */
#include "testdb.h"

#include "common/connection.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

QString emptyDatabasePath() { return QStringLiteral(PELARIN_EMPTY_DB_PATH); }

QString sourcePath(const QString &relative) { return QDir(QStringLiteral(PELARIN_SOURCE_DIR)).filePath(relative); }

TestDb::TestDb(bool openConnection) {
  if (!m_dir.isValid())
    throw std::runtime_error("no temporary folder");
  QDir(m_dir.path()).mkpath(QStringLiteral("DB"));
  if (!QFile::copy(emptyDatabasePath(), databasePath()))
    throw std::runtime_error("cannot copy the empty database");
  // QFile::copy carries permissions over, so a read-only source would give a database SQLite
  // cannot write.
  QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
  if (openConnection)
    TConnectionForm::open(databasePath());
}

// Runs before m_dir is destroyed, so the connection goes before its folder.
TestDb::~TestDb() { TConnectionForm::destroy(); }

QString TestDb::databasePath() const { return QDir(m_dir.path()).filePath(QStringLiteral("DB/Pelarin.db")); }

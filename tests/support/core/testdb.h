// A fresh copy of the shipped empty database in a temporary program folder,
// opened as SQLConn for the lifetime of the object.
#pragma once

#include <QString>
#include <QTemporaryDir>

class TestDb {
public:
  // Copies the generated EmptyDB/Pelarin.db to <tmp>/DB/Pelarin.db and opens it.
  explicit TestDb(bool openConnection = true);
  ~TestDb();
  TestDb(const TestDb &) = delete;
  TestDb &operator=(const TestDb &) = delete;

  QString folder() const { return m_dir.path(); } // stands for the program folder
  QString databasePath() const;

private:
  QTemporaryDir m_dir;
};

// Path of the generated empty database and of the source tree.
QString emptyDatabasePath();
QString sourcePath(const QString &relative);

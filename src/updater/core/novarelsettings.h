// The updater's settings file Setting.ini in the program folder:
//   [DB]     DBPath (the database below the program folder, e.g. \DB\Pelarin.db)
//            ApplicationPath (the files folder whose size chooses the backup)
//   [Update] Server (base address of the maker's file server)
#pragma once

#include <QString>
#include <QStringList>

namespace NovarelSettings {

// The maker's file server when Setting.ini names none.
inline const char *const kDefaultServer = "https://updates.invalid";

struct Values {
  QString dbPath;          // absolute path of the database; empty when not set
  QString dbName;          // file name of dbPath without its extension ("Pelarin")
  QString applicationPath; // absolute path of the files folder; empty when not set
  QString server;          // without a trailing "/"
};

// Reads <root>/Setting.ini. Missing keys stay empty and add the log lines that
// say so. A path that leaves the program folder ("..") counts as not set.
// False with errorText when the file cannot be read.
bool Read(const QString &root, Values *values, QStringList *log, QString *errorText);

// A path of Setting.ini ("\DB\Pelarin.db", "/Files") below root; empty when it
// is empty or climbs out of root.
QString BelowRoot(const QString &root, const QString &value);

} // namespace NovarelSettings

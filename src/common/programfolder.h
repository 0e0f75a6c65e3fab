// The program folder: the folder of the running executable, where DB/, BackUp/,
// Tools/ and the updater live. Tests point it at a temporary folder.
#pragma once

#include <QString>

namespace ProgramFolder {
// applicationDirPath(), unless a folder was set with setPath().
QString path();
// Path of a file or folder below the program folder ("DB/Pelarin.db").
QString filePath(const QString &relative);
// Overrides the folder; an empty text restores the executable's folder.
void setPath(const QString &folder);
} // namespace ProgramFolder

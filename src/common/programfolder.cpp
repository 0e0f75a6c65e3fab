/*
 * Resolves paths against one base folder kept in a function-local static: the executable's own
 * folder while that static is empty.
 */
#include "common/programfolder.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &overridden() {
  static QString folder;
  return folder;
}
} // namespace

QString ProgramFolder::path() {
  return overridden().isEmpty() ? QCoreApplication::applicationDirPath() : overridden();
}

// An absolute argument comes back unchanged, as QDir::filePath does.
QString ProgramFolder::filePath(const QString &relative) {
  return QDir(path()).filePath(relative);
}

void ProgramFolder::setPath(const QString &folder) {
  overridden() = folder;
}

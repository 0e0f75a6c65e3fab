// The maker's side of an update: a folder packed into the update archive.
#pragma once

#include <QString>

namespace UpdatePack {

// Packs every file and folder below `folder` into a new ZIP archive (Deflate),
// entry names relative to the folder with "/" and permission bits kept. A
// symbolic link or other special file is refused. The archive is written
// under a temporary name and renamed, so a failure leaves none.
bool PackFolder(const QString &folder, const QString &archivePath, QString *error);

// The archive is one the updater installs: it opens under the updater's
// checks, holds programFile ("Pelarin") at its root and stays within the
// updater's size limits. False with error otherwise.
bool CheckLayout(const QString &archivePath, const QString &programFile, QString *error);

} // namespace UpdatePack

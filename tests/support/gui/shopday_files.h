// The files a day at the shop starts from and ends with: a fresh copy of the
// built program folder (what an installation ships, without the executables),
// and readers of the database file and of a backup archive's database.
#pragma once

#include <QString>
#include <QStringList>

namespace ShopDay {

// Copies the shipped folders and files of the built program folder
// (EmptyDB, DefaultFiles, Tools, Setting.ini) into target, as a user's
// installation holds them before the first start. False when one is missing.
bool copyProgramFolder(const QString &target);

// "ok", or what PRAGMA integrity_check reports, for the database through SQLConn.
QString integrity();

// One text per invoice, in FactorId order: its key, kind, print type, number,
// date, customer, totals, payment and lines; what a user sees of the invoices.
QStringList invoices();

// The invoices of the database inside a backup archive, read from an extracted
// copy (SQLConn is not touched); "error: ..." as the only entry when the archive
// cannot be read.
QStringList invoicesInArchive(const QString &archivePath);

} // namespace ShopDay

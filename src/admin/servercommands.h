// pelarin-admin's commands for a shop moving to a database server:
//   server-init URI           the schema, the seed and the first administrator
//                             in an empty server database (1, nothing changed,
//                             when it is not empty)
//   server-import URI FILE    every row of a Pelarin database file in place of
//                             the rows of such a server database; the file is
//                             copied and the copy brought to this program's
//                             DBVersion, the user's file is never changed. Row
//                             counts and the sums of every integer column are
//                             compared table by table: 0 only when all agree,
//                             1 otherwise with the server database as it was.
// URI is a libpq connection URI (postgresql://user@host:port/database); the
// password comes from libpq's password file or PGPASSWORD, never the command line.
#pragma once

#include <QStringList>

namespace AdminServer {

bool Handles(const QString &command);
int Run(const QStringList &args, const QString &programFolder);
QString Usage();

} // namespace AdminServer

// pelarin-admin's tax-system commands:
//   taxpayers taxid MEMORY UNIX_MS SERIAL   the 22-character tax ID (exit 0; 2 on a bad value)
//   taxpayers packet FACTORID               the invoice's packet as plain JSON (exit 0), or one
//                                           line per problem on standard error (exit 1); an
//                                           invoice without a tax ID shows the one it would
//                                           get now, and nothing is written
//   taxpayers set-key KEYFILE CERTFILE      the taxpayer's PEM key and certificate into the
//                                           private folder (0600); exit 1 with the reason
//   taxpayers enqueue FACTORID...           official sales onto the send queue, one line each
//                                           (FACTORID TAXID STATUS); exit 1 naming those that cannot go
#pragma once

#include <QStringList>

namespace AdminTaxpayers {

bool Handles(const QString &command);
// args start with "taxpayers"; 2 on a wrong command line.
int Run(const QStringList &args, const QString &programFolder);
QString Usage();

} // namespace AdminTaxpayers

// Build-time tool: pelarin_mkdb OUT.db ADMIN_USER ADMIN_PASSWORD SCRIPT.sql...
// Writes the shipped empty database from the schema and seed scripts.
#include "common/databasebuilder.h"
#include "common/zverror.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5) {
    std::fprintf(stderr, "usage: pelarin_mkdb OUT.db ADMIN_USER ADMIN_PASSWORD SCRIPT.sql...\n");
    return 2;
  }
  try {
    DatabaseBuilder::build(args[1], args.mid(4), args[2], args[3]);
  } catch (const ZvError &error) {
    std::fprintf(stderr, "pelarin_mkdb: %s\n", error.what());
    return 1;
  }
  return 0;
}

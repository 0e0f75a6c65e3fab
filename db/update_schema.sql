-- The updater's script database (Update/DB.sqlite): numbered upgrade scripts,
-- statements separated by the capital letters GO.
CREATE TABLE "Update" (
  id      INTEGER PRIMARY KEY NOT NULL,
  DBVer   REAL NOT NULL,
  AppVer  TEXT NOT NULL,
  Date    TEXT NOT NULL,
  SqlText TEXT NOT NULL,
  Comment TEXT
);

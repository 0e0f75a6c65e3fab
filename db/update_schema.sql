-- The updater's script database (Update/DB.sqlite): numbered upgrade scripts.
-- A script's batches are separated by lines holding just GO; scripts run in
-- DBVer order once the installed program is at least AppVer (a dotted version),
-- all of them in one transaction, so they never BEGIN, COMMIT, VACUUM or ATTACH.
CREATE TABLE "Update" (
  id      INTEGER PRIMARY KEY NOT NULL,
  DBVer   REAL NOT NULL,
  AppVer  TEXT NOT NULL,
  Date    TEXT NOT NULL,
  SqlText TEXT NOT NULL,
  Comment TEXT
);

-- One row per setting key. The settings window and the updater only update
-- existing rows, so a key without a row here can never be stored.
-- SettingId is assigned by the database.

-- The business's particulars, printed on invoices; filled in the settings window.
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE) VALUES
  ('cFullName', '', NULL),
  ('cPersonGroup', '', NULL),
  ('cNationalCode', '', NULL),
  ('cSabtNo', '', NULL),
  ('cCodeEghtesadi', '', NULL),
  ('cMobile', '', NULL),
  ('cPhone', '', NULL),
  ('CartNo', '', NULL),
  ('cAddress', '', NULL),
  ('cCodePosti', '', NULL),
  ('cOstan', '', NULL),
  ('cCity', '', NULL),
  ('Sheba', '', NULL);

-- Tax rate in per cent of official invoice lines.
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE) VALUES ('TaxValue', '10', NULL);

-- "1": ask for a backup when the program closes.
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE) VALUES ('ShowGetBackupDialog', '1', NULL);

-- The company logo is a PNG in BINARYVALUE; none until one is loaded.
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE) VALUES ('CompanyLogo', '', NULL);

-- Version of the database structure, raised by the updater's scripts.
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE) VALUES ('DBVersion', '0', NULL);

-- The tax system: the fiscal memory ID (6 characters) and the branch code
-- (4 digits, empty for a business without branches).
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE) VALUES ('TaxMemoryId', '', NULL);
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE) VALUES ('TaxBranchCode', '', NULL);

-- The walk-in customer of the quick sale (a PersonId), made at the first quick sale.
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE) VALUES ('WalkInPersonId', '', NULL);
-- "1": quick sales are numbered and taxed as official sales.
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE) VALUES ('QuickSaleOfficial', '0', NULL);

-- At sign-in: cheques due within this many days (and overdue ones) are shown;
-- "1": the goods at or below their minimum stock are shown.
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE) VALUES ('ChequeDueDays', '7', NULL);
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE) VALUES ('LowStockAtSignIn', '1', NULL);

-- The tax system's API address; empty = the production address of the published guide.
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE) VALUES ('TaxServer', '', NULL);

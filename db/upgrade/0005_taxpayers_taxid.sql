-- AppVer: 1.0.0.1
-- Date: 1405/10/12
-- Comment: The tax system's e-invoice: the tax ID, serial and issue instant of an invoice, the VAT rate of goods options and invoice lines, the buyer type of customers, the serial counter of the memory ID and its settings, the settings page's save command; economic codes widened to 14 characters and national codes to 12.
--
-- Safe on a database that is already current: columns are added only when
-- missing, tables and indexes created only when missing, settings inserted only
-- when missing.
ALTER TABLE Factor ADD COLUMN IF NOT EXISTS TaxId VARCHAR(22);
GO
ALTER TABLE Factor ADD COLUMN IF NOT EXISTS TaxSerial BIGINT;
GO
ALTER TABLE Factor ADD COLUMN IF NOT EXISTS TaxIndatim BIGINT;
GO
CREATE UNIQUE INDEX IF NOT EXISTS UX_Factor_TaxId ON Factor (TaxId);
GO
ALTER TABLE FactorDetails ADD COLUMN IF NOT EXISTS TaxRate VARCHAR(12);
GO
ALTER TABLE KalaOption ADD COLUMN IF NOT EXISTS TaxRate VARCHAR(12);
GO
ALTER TABLE Person ADD COLUMN IF NOT EXISTS BuyerType INTEGER;
GO
ALTER TABLE Person ALTER COLUMN CodeEghtesadi TYPE VARCHAR(14);
GO
ALTER TABLE Factor ALTER COLUMN CodeEghtesadi TYPE VARCHAR(14);
GO
ALTER TABLE Person ALTER COLUMN NationalCode TYPE VARCHAR(12);
GO
ALTER TABLE Factor ALTER COLUMN NationalCode TYPE VARCHAR(12);
GO
CREATE TABLE IF NOT EXISTS TaxSerial (
  MemoryId   VARCHAR(6) PRIMARY KEY NOT NULL,
  LastSerial BIGINT NOT NULL
);
GO
INSERT INTO Setting (SettingName, SettingValue)
  SELECT 'TaxMemoryId', '' WHERE NOT EXISTS (SELECT 1 FROM Setting WHERE SettingName = 'TaxMemoryId');
INSERT INTO Setting (SettingName, SettingValue)
  SELECT 'TaxBranchCode', '' WHERE NOT EXISTS (SELECT 1 FROM Setting WHERE SettingName = 'TaxBranchCode');
GO
-- The settings window's page of the tax system and its save, allowed to the administrators.
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 99, 31, NULL, 'سامانه مودیان', 0, 0, 4 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 99);
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 100, 31, 'aTaxpayersSave', 'ذخیره (سامانه مودیان)', 1, 99, 1 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 100);
INSERT INTO SecurityAction (ActionId, GroupUserId, Security)
  SELECT 100, 1, 1 WHERE NOT EXISTS (SELECT 1 FROM SecurityAction WHERE ActionId = 100 AND GroupUserId = 1);

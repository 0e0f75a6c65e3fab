-- AppVer: 1.0.0.1
-- Date: 1405/10/13
-- Comment: Corrections, cancellations and returns of sales registered with the tax system: the cancelled flag, the return's sale and lines, the reference of a queue entry, the return kind and the preview's return command with the administrators' right on it.
--
-- Safe on a database that is already current: columns are added only when
-- missing, indexes created only when missing, rows inserted only when missing.
ALTER TABLE Factor ADD COLUMN IF NOT EXISTS Cancelled BOOLEAN;
GO
ALTER TABLE Factor ADD COLUMN IF NOT EXISTS ReturnOf BIGINT;
GO
CREATE INDEX IF NOT EXISTS IX_Factor_ReturnOf ON Factor (ReturnOf);
GO
ALTER TABLE FactorDetails ADD COLUMN IF NOT EXISTS ReturnOfDetailsId BIGINT;
GO
ALTER TABLE TaxQueue ADD COLUMN IF NOT EXISTS IrTaxId VARCHAR(22);
GO
CREATE INDEX IF NOT EXISTS IX_TaxQueue_IrTaxId ON TaxQueue (IrTaxId);
GO
INSERT INTO FactorType (FactorTypeId, FactorTypeName)
  SELECT 4, 'برگشت از فروش' WHERE NOT EXISTS (SELECT 1 FROM FactorType WHERE FactorTypeId = 4);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 192, 14, 'aSaleReturn', 'برگشت از فروش', 1, 0, 12 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 192);
GO
INSERT INTO SecurityAction (ActionId, GroupUserId, Security)
  SELECT 192, 1, 1 WHERE NOT EXISTS (SELECT 1 FROM SecurityAction WHERE ActionId = 192 AND GroupUserId = 1);

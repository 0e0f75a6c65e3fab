-- AppVer: 1.0.0.1
-- Date: 1405/10/12
-- Comment: Indexes for finding a goods option by its barcode or its code (a scanner in the invoice editor and the goods search).
--
-- Safe on a database that already has them.
CREATE INDEX IF NOT EXISTS IX_KalaOption_BarCode ON KalaOption (BarCode);
GO
CREATE INDEX IF NOT EXISTS IX_KalaOption_Code ON KalaOption (KalaOptionCode);

-- AppVer: 1.0.0.1
-- Date: 1405/10/12
-- Comment: Indexes for finding a goods option by its barcode or its code (a scanner in the invoice editor and the goods search); two captions spelt right.
--
-- Safe on a database that already has them.
CREATE INDEX IF NOT EXISTS IX_KalaOption_BarCode ON KalaOption (BarCode);
GO
CREATE INDEX IF NOT EXISTS IX_KalaOption_Code ON KalaOption (KalaOptionCode);
GO
-- Captions spelt as the program now spells them.
UPDATE Action SET ActionCaption = 'لیست فاکتور‌ها' WHERE ActionName = 'aFactorOutList' AND ActionCaption = 'لیست فاکتور ها';
GO
UPDATE Action SET ActionCaption = 'بارگذاری (تصویر)' WHERE ActionName = 'aPictureLoad' AND ActionCaption = 'بارگزاری (تصویر)';

-- Code tables whose ids the program uses as fixed values.

-- Invoice kinds: numbering, stock movement and printing depend on these ids.
INSERT INTO FactorType (FactorTypeId, FactorTypeName) VALUES
  (1, 'فروش'),
  (2, 'خرید'),
  (3, 'پیش فاکتور');

-- Official (taxed) or unofficial invoice.
INSERT INTO FactorPrintType (FactorPrintTypeId, FactorPrintTypeName) VALUES
  (1, 'رسمی'),
  (2, 'غیر رسمی');

-- Customer kinds: natural person, legal entity.
INSERT INTO PersonGroup (PersonGroupId, PersonGroupName) VALUES
  (1, 'حقیقی'),
  (2, 'حقوقی');

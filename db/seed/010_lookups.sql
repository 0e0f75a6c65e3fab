-- Code tables whose ids the program uses as fixed values.
-- Names use ARABIC YEH and ARABIC KAF, as the program stores typed text, so a
-- search typed by a user finds them.

-- Invoice kinds: numbering, stock movement and printing depend on these ids.
INSERT INTO FactorType (FactorTypeId, FactorTypeName) VALUES
  (1, 'فروش'),
  (2, 'خريد'),
  (3, 'پيش‌فاكتور'),
  (4, 'برگشت از فروش');

-- Official (taxed) or unofficial invoice.
INSERT INTO FactorPrintType (FactorPrintTypeId, FactorPrintTypeName) VALUES
  (1, 'رسمي'),
  (2, 'غير رسمي');

-- Customer kinds: natural person, legal entity.
INSERT INTO PersonGroup (PersonGroupId, PersonGroupName) VALUES
  (1, 'حقيقي'),
  (2, 'حقوقي');

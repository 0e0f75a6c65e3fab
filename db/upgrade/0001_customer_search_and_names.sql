-- AppVer: 1.0.0.1
-- Date: 1405/09/24
-- Comment: Brings a database made by the older program to the current schema: the customer search index, the invoice list index and the stored lookup names and captions.
--
-- Safe on a database that is already current: every object is created only when
-- missing and every name is set to the value it must hold.

-- The trigram index of the customer windows, kept in step with Person by
-- triggers, then filled from the customers already stored.
CREATE VIRTUAL TABLE IF NOT EXISTS PersonSearch USING fts5(
  PersonFullName, NationalCode, Mobile, Phone,
  content = 'Person', content_rowid = 'PersonId', tokenize = 'trigram');
GO
CREATE TRIGGER IF NOT EXISTS TR_PersonSearch_Insert AFTER INSERT ON Person BEGIN
  INSERT INTO PersonSearch (rowid, PersonFullName, NationalCode, Mobile, Phone)
  VALUES (new.PersonId, new.PersonFullName, new.NationalCode, new.Mobile, new.Phone);
END;
GO
CREATE TRIGGER IF NOT EXISTS TR_PersonSearch_Delete AFTER DELETE ON Person BEGIN
  INSERT INTO PersonSearch (PersonSearch, rowid, PersonFullName, NationalCode, Mobile, Phone)
  VALUES ('delete', old.PersonId, old.PersonFullName, old.NationalCode, old.Mobile, old.Phone);
END;
GO
CREATE TRIGGER IF NOT EXISTS TR_PersonSearch_Update
AFTER UPDATE OF PersonId, PersonFullName, NationalCode, Mobile, Phone ON Person BEGIN
  INSERT INTO PersonSearch (PersonSearch, rowid, PersonFullName, NationalCode, Mobile, Phone)
  VALUES ('delete', old.PersonId, old.PersonFullName, old.NationalCode, old.Mobile, old.Phone);
  INSERT INTO PersonSearch (rowid, PersonFullName, NationalCode, Mobile, Phone)
  VALUES (new.PersonId, new.PersonFullName, new.NationalCode, new.Mobile, new.Phone);
END;
GO
INSERT INTO PersonSearch (PersonSearch) VALUES ('rebuild');
GO
-- Each tab of the invoice list reads one kind newest first without sorting.
CREATE INDEX IF NOT EXISTS IX_Factor_Type_Id ON Factor (FactorTypeId, FactorId);
GO
-- Lookup names are stored with ARABIC YEH and ARABIC KAF, as typed text is,
-- so that a user's search finds them; captions keep their half-spaces.
UPDATE FactorType SET FactorTypeName = 'فروش' WHERE FactorTypeId = 1;
UPDATE FactorType SET FactorTypeName = 'خريد' WHERE FactorTypeId = 2;
UPDATE FactorType SET FactorTypeName = 'پيش‌فاكتور' WHERE FactorTypeId = 3;
UPDATE FactorPrintType SET FactorPrintTypeName = 'رسمي' WHERE FactorPrintTypeId = 1;
UPDATE FactorPrintType SET FactorPrintTypeName = 'غير رسمي' WHERE FactorPrintTypeId = 2;
UPDATE PersonGroup SET PersonGroupName = 'حقيقي' WHERE PersonGroupId = 1;
UPDATE PersonGroup SET PersonGroupName = 'حقوقي' WHERE PersonGroupId = 2;
UPDATE Form SET FormCaption = 'پشتيبان‌گيری' WHERE FormId = 30;
UPDATE Form SET FormCaption = 'درباره نرم‌افزار' WHERE FormId = 33;
UPDATE Action SET ActionCaption = 'پشتيبان‌گيري' WHERE ActionId = 13;
UPDATE Action SET ActionCaption = 'گروه‌های کاربری' WHERE ActionId = 71;

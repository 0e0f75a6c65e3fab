-- Run on a server database after the schema: what several stations need
-- beyond the embedded file's schema.

-- Invoice numbers never repeat within a kind and print type, whichever
-- station saves.
CREATE UNIQUE INDEX UX_Factor_Type_No ON Factor (FactorTypeId, FactorPrintTypeId, FactorNo);

-- The customer windows' "contains" search: the trigram index of each searched
-- column (pg_trgm) instead of the embedded engine's trigram table.
CREATE INDEX IX_Person_Name_Trgm ON Person USING gin (PersonFullName gin_trgm_ops);
CREATE INDEX IX_Person_NationalCode_Trgm ON Person USING gin (NationalCode gin_trgm_ops);
CREATE INDEX IX_Person_Mobile_Trgm ON Person USING gin (Mobile gin_trgm_ops);
CREATE INDEX IX_Person_Phone_Trgm ON Person USING gin (Phone gin_trgm_ops);
CREATE INDEX IX_Kala_Name_Trgm ON Kala USING gin (KalaName gin_trgm_ops);

-- Changes that open lists of other stations follow.
CREATE TRIGGER TN_Factor AFTER INSERT OR UPDATE OR DELETE ON Factor
  FOR EACH STATEMENT EXECUTE FUNCTION pelarin_notify_change();
CREATE TRIGGER TN_Person AFTER INSERT OR UPDATE OR DELETE ON Person
  FOR EACH STATEMENT EXECUTE FUNCTION pelarin_notify_change();
CREATE TRIGGER TN_KalaOption AFTER INSERT OR UPDATE OR DELETE ON KalaOption
  FOR EACH STATEMENT EXECUTE FUNCTION pelarin_notify_change();

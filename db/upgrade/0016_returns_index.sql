-- AppVer: 1.0.0.1
-- Date: 1405/10/13
-- Comment: The index of a sale's returns holds the returns only, so that every sum that takes a sale's returns off it finds them by key once the statistics count the many invoices that are no return.
--
-- Safe on a database that is already current: the index is rebuilt with the same definition.
DROP INDEX IF EXISTS IX_Factor_ReturnOf;
GO
CREATE INDEX IX_Factor_ReturnOf ON Factor (ReturnOf) WHERE ReturnOf IS NOT NULL;

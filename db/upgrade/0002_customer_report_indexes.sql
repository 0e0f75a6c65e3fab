-- AppVer: 1.0.0.1
-- Date: 1405/09/24
-- Comment: Indexes of the customer report: the invoices of a goods option without reading a line, and customers by city.
--
-- Safe on a database that is already current: the option index is rebuilt with
-- the same columns and the city index is created only when missing.
DROP INDEX IF EXISTS IX_FactorDetails_KalaOption;
GO
CREATE INDEX IX_FactorDetails_KalaOption ON FactorDetails (KalaOptionId, FactorId);
GO
CREATE INDEX IF NOT EXISTS IX_Person_City ON Person (CityId);

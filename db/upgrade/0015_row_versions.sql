-- AppVer: 1.0.0.1
-- Date: 1405/10/12
-- Comment: A change counter on invoices and customers: an editor's save is refused when another window or station saved, converted or deleted the same invoice (or saved the same customer) after the editor opened it.
--
-- Safe on a database that is already current: the columns are added only when missing.
ALTER TABLE Factor ADD COLUMN IF NOT EXISTS RowVersion INTEGER NOT NULL DEFAULT 0;
GO
ALTER TABLE Person ADD COLUMN IF NOT EXISTS RowVersion INTEGER NOT NULL DEFAULT 0;

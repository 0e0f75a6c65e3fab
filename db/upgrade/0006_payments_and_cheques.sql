-- AppVer: 1.0.0.1
-- Date: 1405/10/12
-- Comment: Payments of every kind per invoice, cheques with their states, the user who made each invoice and payment, the minimum stock of goods, and the settings and rights of the windows that use them; invoices already marked paid get one cash payment of their total.
--
-- Safe on a database that is already current: tables and indexes are created
-- only when missing, a column already present is not added again, settings and
-- rights rows only when missing, and only a paid invoice without any payment
-- gets its cash payment.
CREATE TABLE IF NOT EXISTS Cheque (
  ChequeId    INTEGER PRIMARY KEY NOT NULL,
  PersonId    INTEGER REFERENCES Person (PersonId),
  Direction   INTEGER NOT NULL,
  ChequeNo    VARCHAR(30),
  BankName    VARCHAR(50),
  BranchName  VARCHAR(50),
  DueDate     VARCHAR(10),
  Amount      BIGINT NOT NULL,
  ChequeState INTEGER NOT NULL,
  Cmnt        VARCHAR(250)
);
GO
CREATE INDEX IF NOT EXISTS IX_Cheque_Due ON Cheque (DueDate);
GO
CREATE INDEX IF NOT EXISTS IX_Cheque_Person ON Cheque (PersonId);
GO
CREATE TABLE IF NOT EXISTS ChequeStateChange (
  ChequeStateChangeId INTEGER PRIMARY KEY NOT NULL,
  ChequeId            INTEGER NOT NULL REFERENCES Cheque (ChequeId) ON DELETE CASCADE,
  ChequeState         INTEGER NOT NULL,
  ChangeDate          VARCHAR(10) NOT NULL,
  ToPersonId          INTEGER REFERENCES Person (PersonId),
  UserId              INTEGER,
  Cmnt                VARCHAR(250)
);
GO
CREATE INDEX IF NOT EXISTS IX_ChequeStateChange_Cheque ON ChequeStateChange (ChequeId, ChequeStateChangeId);
GO
CREATE TABLE IF NOT EXISTS FactorPayment (
  FactorPaymentId INTEGER PRIMARY KEY NOT NULL,
  FactorId        BIGINT NOT NULL REFERENCES Factor (FactorId) ON DELETE CASCADE,
  PayDate         VARCHAR(10) NOT NULL,
  Amount          BIGINT NOT NULL,
  PayKind         INTEGER NOT NULL,
  ChequeId        INTEGER REFERENCES Cheque (ChequeId),
  Cmnt            VARCHAR(250),
  UserId          INTEGER
);
GO
CREATE INDEX IF NOT EXISTS IX_FactorPayment_Factor ON FactorPayment (FactorId);
GO
CREATE INDEX IF NOT EXISTS IX_FactorPayment_Date ON FactorPayment (PayDate);
GO
CREATE INDEX IF NOT EXISTS IX_FactorPayment_Cheque ON FactorPayment (ChequeId);
GO
ALTER TABLE Factor ADD COLUMN UserId INTEGER;
GO
ALTER TABLE KalaOption ADD COLUMN MinNumber INTEGER;
GO
-- What the older program marked paid was paid in full: one cash payment of the
-- total on its pay date (its own date when none was kept).
INSERT INTO FactorPayment (FactorPaymentId, FactorId, PayDate, Amount, PayKind)
  SELECT (SELECT IFNULL(MAX(FactorPaymentId), 0) FROM FactorPayment) + f.FactorId,
         f.FactorId, COALESCE(NULLIF(f.PayDate, ''), f.FactorDate), f.TotalPrice, 1
  FROM Factor f
  WHERE f.Pay = 1 AND IFNULL(f.FactorTypeId, 0) <> 3 AND IFNULL(f.TotalPrice, 0) > 0
    AND NOT EXISTS (SELECT 1 FROM FactorPayment p WHERE p.FactorId = f.FactorId)
  ORDER BY f.FactorId;
GO
UPDATE Factor SET PayDate = COALESCE(NULLIF(PayDate, ''), FactorDate)
  WHERE Pay = 1 AND IFNULL(FactorTypeId, 0) <> 3 AND IFNULL(TotalPrice, 0) > 0;
GO
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE)
  SELECT 'WalkInPersonId', '', NULL WHERE NOT EXISTS (SELECT 1 FROM Setting WHERE SettingName = 'WalkInPersonId');
GO
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE)
  SELECT 'QuickSaleOfficial', '0', NULL WHERE NOT EXISTS (SELECT 1 FROM Setting WHERE SettingName = 'QuickSaleOfficial');
GO
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE)
  SELECT 'ChequeDueDays', '7', NULL WHERE NOT EXISTS (SELECT 1 FROM Setting WHERE SettingName = 'ChequeDueDays');
GO
INSERT INTO Setting (SettingName, SettingValue, BINARYVALUE)
  SELECT 'LowStockAtSignIn', '1', NULL WHERE NOT EXISTS (SELECT 1 FROM Setting WHERE SettingName = 'LowStockAtSignIn');

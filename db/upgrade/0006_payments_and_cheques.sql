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
GO
-- The windows and commands that use payments and cheques, and the administrators'
-- allowed rows on them (group 1 keeps every command).
INSERT INTO Form (FormId, FormName, FormCaption, Form, ParentId, Sort)
  SELECT 40, NULL, 'دریافت و پرداخت', 0, 0, 8 WHERE NOT EXISTS (SELECT 1 FROM Form WHERE FormId = 40);
GO
INSERT INTO Form (FormId, FormName, FormCaption, Form, ParentId, Sort)
  SELECT 41, 'PaymentEditForm', 'ثبت دریافت / پرداخت', 1, 40, 1 WHERE NOT EXISTS (SELECT 1 FROM Form WHERE FormId = 41);
GO
INSERT INTO Form (FormId, FormName, FormCaption, Form, ParentId, Sort)
  SELECT 42, 'ChequeListForm', 'چک‌ها', 1, 40, 2 WHERE NOT EXISTS (SELECT 1 FROM Form WHERE FormId = 42);
GO
INSERT INTO Form (FormId, FormName, FormCaption, Form, ParentId, Sort)
  SELECT 43, 'DayReportForm', 'گزارش روز', 1, 40, 3 WHERE NOT EXISTS (SELECT 1 FROM Form WHERE FormId = 43);
GO
INSERT INTO Form (FormId, FormName, FormCaption, Form, ParentId, Sort)
  SELECT 44, 'DebtorsForm', 'بدهکاران', 1, 40, 4 WHERE NOT EXISTS (SELECT 1 FROM Form WHERE FormId = 44);
GO
INSERT INTO Form (FormId, FormName, FormCaption, Form, ParentId, Sort)
  SELECT 45, 'QuickSaleForm', 'فروش سریع', 1, 10, 5 WHERE NOT EXISTS (SELECT 1 FROM Form WHERE FormId = 45);
GO
INSERT INTO Form (FormId, FormName, FormCaption, Form, ParentId, Sort)
  SELECT 46, 'LowStockForm', 'کالاهای رو به اتمام', 1, 15, 5 WHERE NOT EXISTS (SELECT 1 FROM Form WHERE FormId = 46);
GO
INSERT INTO Form (FormId, FormName, FormCaption, Form, ParentId, Sort)
  SELECT 47, 'StockCardForm', 'کارت کالا', 1, 15, 6 WHERE NOT EXISTS (SELECT 1 FROM Form WHERE FormId = 47);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 120, 1, NULL, 'دریافت و پرداخت', 0, 0, 5 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 120);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 121, 1, 'aQuickSale', 'فروش سریع (F9)', 1, 6, 3 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 121);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 122, 1, 'aChequeList', 'چک‌ها', 1, 120, 1 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 122);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 123, 1, 'aDayReport', 'گزارش روز', 1, 120, 2 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 123);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 124, 1, 'aDebtors', 'بدهکاران', 1, 120, 3 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 124);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 125, 1, 'aLowStock', 'کالاهای رو به اتمام', 1, 9, 2 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 125);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 126, 5, 'aStatementPrint', 'چاپ صورت حساب', 1, 0, 7 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 126);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 127, 5, 'aStatementExport', 'انتقال صورت حساب به اکسل', 1, 0, 8 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 127);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 128, 14, 'aPaymentNew', 'ثبت دریافت / پرداخت', 1, 0, 8 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 128);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 129, 16, 'aStockCard', 'کارت کالا', 1, 60, 4 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 129);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 130, 41, 'aSave', 'ثبت', 1, 0, 1 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 130);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 131, 42, NULL, 'تغییر وضعیت', 0, 0, 1 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 131);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 132, 42, 'aDeposit', 'واگذاری به بانک', 1, 131, 1 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 132);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 133, 42, 'aClear', 'وصول', 1, 131, 2 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 133);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 134, 42, 'aBounce', 'برگشت خورد', 1, 131, 3 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 134);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 135, 42, 'aReturnDrawer', 'عودت به صاحب چک', 1, 131, 4 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 135);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 136, 42, 'aEndorse', 'خرج چک', 1, 131, 5 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 136);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 137, 42, 'aExportExcel', 'انتقال داده به اکسل', 1, 0, 2 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 137);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 138, 42, 'aReturn', 'بازگشت', 1, 0, 3 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 138);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 139, 43, 'aPrint', 'چاپ A4', 1, 0, 1 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 139);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 140, 43, 'aPrint80', 'چاپ رسید ۸۰ میلی‌متری', 1, 0, 2 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 140);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 141, 43, 'aExportExcel', 'انتقال داده به اکسل', 1, 0, 3 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 141);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 142, 43, 'aReturn', 'بازگشت', 1, 0, 4 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 142);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 143, 44, 'aShowDoc', 'مشاهده پرونده', 1, 0, 1 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 143);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 144, 44, 'aPrint', 'چاپ', 1, 0, 2 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 144);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 145, 44, 'aExportExcel', 'انتقال داده به اکسل', 1, 0, 3 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 145);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 146, 44, 'aReturn', 'بازگشت', 1, 0, 4 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 146);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 147, 45, 'aSave', 'ثبت و چاپ رسید (Enter)', 1, 0, 1 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 147);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 148, 45, 'aDeleteLine', 'حذف ردیف (Del)', 1, 0, 2 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 148);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 149, 45, 'aPersonChoose', 'انتخاب مشتری', 1, 0, 3 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 149);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 150, 45, 'aReturn', 'بازگشت', 1, 0, 4 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 150);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 151, 46, 'aStockCard', 'کارت کالا', 1, 0, 1 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 151);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 152, 46, 'aPrint', 'چاپ', 1, 0, 2 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 152);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 153, 46, 'aExportExcel', 'انتقال داده به اکسل', 1, 0, 3 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 153);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 154, 46, 'aReturn', 'بازگشت', 1, 0, 4 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 154);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 155, 47, 'aPrint', 'چاپ', 1, 0, 1 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 155);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 156, 31, NULL, 'صندوق و چک', 0, 0, 5 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 156);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 157, 31, 'aCounterSave', 'ذخیره (صندوق و چک)', 1, 156, 1 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 157);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 158, 14, 'aPaymentDelete', 'حذف پرداخت', 1, 0, 9 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 158);
GO
INSERT INTO SecurityForm (FormId, GroupUserId, Security)
  SELECT f.FormId, 1, 1 FROM Form f
  WHERE f.Form = 1 AND f.FormId BETWEEN 40 AND 47
    AND NOT EXISTS (SELECT 1 FROM SecurityForm s WHERE s.FormId = f.FormId AND s.GroupUserId = 1);
GO
INSERT INTO SecurityAction (ActionId, GroupUserId, Security)
  SELECT a.ActionId, 1, 1 FROM Action a
  WHERE a.Action = 1 AND a.ActionId BETWEEN 120 AND 158
    AND NOT EXISTS (SELECT 1 FROM SecurityAction s WHERE s.ActionId = a.ActionId AND s.GroupUserId = 1);

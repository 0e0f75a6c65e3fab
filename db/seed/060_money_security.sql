-- The windows and commands of payments, cheques, the counter, the day's report,
-- the debtors and stock, with the administrators' rights on them. Written in the
-- layout of 050_security.sql; the same rows reach installed shops through
-- upgrade script 0006.

INSERT INTO Form (FormId, FormName, FormCaption, Form, ParentId, Sort) VALUES
  (40, NULL, 'دریافت و پرداخت', 0, 0, 8),
  (41, 'PaymentEditForm', 'ثبت دریافت / پرداخت', 1, 40, 1),
  (42, 'ChequeListForm', 'چک‌ها', 1, 40, 2),
  (43, 'DayReportForm', 'گزارش روز', 1, 40, 3),
  (44, 'DebtorsForm', 'بدهکاران', 1, 40, 4),
  (45, 'QuickSaleForm', 'فروش سریع', 1, 10, 5),
  (46, 'LowStockForm', 'کالاهای رو به اتمام', 1, 15, 5),
  (47, 'StockCardForm', 'کارت کالا', 1, 15, 6);

INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  -- MainForm
  (120, 1, NULL, 'دریافت و پرداخت', 0, 0, 5),
  (121, 1, 'aQuickSale', 'فروش سریع (F9)', 1, 6, 3),
  (122, 1, 'aChequeList', 'چک‌ها', 1, 120, 1),
  (123, 1, 'aDayReport', 'گزارش روز', 1, 120, 2),
  (124, 1, 'aDebtors', 'بدهکاران', 1, 120, 3),
  (125, 1, 'aLowStock', 'کالاهای رو به اتمام', 1, 9, 2),
  -- PersonDocForm
  (126, 5, 'aStatementPrint', 'چاپ صورت حساب', 1, 0, 7),
  (127, 5, 'aStatementExport', 'انتقال صورت حساب به اکسل', 1, 0, 8),
  -- FactorPreviewForm
  (128, 14, 'aPaymentNew', 'ثبت دریافت / پرداخت', 1, 0, 8),
  (158, 14, 'aPaymentDelete', 'حذف پرداخت', 1, 0, 9),
  -- KalaListForm
  (129, 16, 'aStockCard', 'کارت کالا', 1, 60, 4),
  -- PaymentEditForm
  (130, 41, 'aSave', 'ثبت', 1, 0, 1),
  -- ChequeListForm
  (131, 42, NULL, 'تغییر وضعیت', 0, 0, 1),
  (132, 42, 'aDeposit', 'واگذاری به بانک', 1, 131, 1),
  (133, 42, 'aClear', 'وصول', 1, 131, 2),
  (134, 42, 'aBounce', 'برگشت خورد', 1, 131, 3),
  (135, 42, 'aReturnDrawer', 'عودت به صاحب چک', 1, 131, 4),
  (136, 42, 'aEndorse', 'خرج چک', 1, 131, 5),
  (137, 42, 'aExportExcel', 'انتقال داده به اکسل', 1, 0, 2),
  (138, 42, 'aReturn', 'بازگشت', 1, 0, 3),
  -- DayReportForm
  (139, 43, 'aPrint', 'چاپ A4', 1, 0, 1),
  (140, 43, 'aPrint80', 'چاپ رسید ۸۰ میلی‌متری', 1, 0, 2),
  (141, 43, 'aExportExcel', 'انتقال داده به اکسل', 1, 0, 3),
  (142, 43, 'aReturn', 'بازگشت', 1, 0, 4),
  -- DebtorsForm
  (143, 44, 'aShowDoc', 'مشاهده پرونده', 1, 0, 1),
  (144, 44, 'aPrint', 'چاپ', 1, 0, 2),
  (145, 44, 'aExportExcel', 'انتقال داده به اکسل', 1, 0, 3),
  (146, 44, 'aReturn', 'بازگشت', 1, 0, 4),
  -- QuickSaleForm
  (147, 45, 'aSave', 'ثبت و چاپ رسید (Enter)', 1, 0, 1),
  (148, 45, 'aDeleteLine', 'حذف ردیف (Del)', 1, 0, 2),
  (149, 45, 'aPersonChoose', 'انتخاب مشتری', 1, 0, 3),
  (150, 45, 'aReturn', 'بازگشت', 1, 0, 4),
  -- LowStockForm
  (151, 46, 'aStockCard', 'کارت کالا', 1, 0, 1),
  (152, 46, 'aPrint', 'چاپ', 1, 0, 2),
  (153, 46, 'aExportExcel', 'انتقال داده به اکسل', 1, 0, 3),
  (154, 46, 'aReturn', 'بازگشت', 1, 0, 4),
  -- StockCardForm
  (155, 47, 'aPrint', 'چاپ', 1, 0, 1),
  -- SettingForm
  (156, 31, NULL, 'صندوق و چک', 0, 0, 5),
  (157, 31, 'aCounterSave', 'ذخیره (صندوق و چک)', 1, 156, 1);

-- The administrators keep every command: an allowed row for each window and command above.
INSERT INTO SecurityForm (FormId, GroupUserId, Security)
  SELECT f.FormId, 1, 1 FROM Form f
  WHERE f.Form = 1 AND f.FormId BETWEEN 40 AND 47
    AND NOT EXISTS (SELECT 1 FROM SecurityForm s WHERE s.FormId = f.FormId AND s.GroupUserId = 1);

INSERT INTO SecurityAction (ActionId, GroupUserId, Security)
  SELECT a.ActionId, 1, 1 FROM Action a
  WHERE a.Action = 1 AND a.ActionId BETWEEN 120 AND 158
    AND NOT EXISTS (SELECT 1 FROM SecurityAction s WHERE s.ActionId = a.ActionId AND s.GroupUserId = 1);

-- Users groups, the securable windows and commands, and the administrators' rights.
--
-- Form: one row per window (FormName = the window's component name, its class name
-- without the leading T, e.g. TKalaListForm -> KalaListForm) and one row per grouping
-- node of the permission tree (FormName NULL, Form = 0). Form = 1 marks a window whose
-- opening and commands are subject to rights; the sign-in window, the password
-- window (everyone may change his own password), the home page and the about and
-- report-title boxes are listed with Form = 0, so no right can refuse them. The tree hangs off ParentId (0 = top) and is ordered by Sort among siblings.
--
-- Action: one row per secured command of a window (Action = 1, ActionName = the
-- component name of the command inside its window) and one row per grouping node
-- (ActionName NULL, Action = 0), ParentId = the grouping node or 0.
-- Command names: a + English verb (aNew, aEdit, aDelete, aSave, aReturn, aPrint) when
-- the window has one kind of record; a + object + verb (aKalaGroupNew, aFactorEdit,
-- aPictureLoad) when it has several; the names the windows already use are kept
-- (main window: aPersonList, Users, BackUp, ...). ActionCaption is the command's own
-- caption; where that is only a sign ("+", "...") or repeats a sibling's caption,
-- a short description in parentheses tells them apart.
-- Not secured, so not listed: back and cancel of modal dialogs (a refused one would
-- trap the user), picking, searching and ticking commands, and the main window's
-- always-enabled commands (remote support, about boxes, web site): the main window
-- disables every command listed for it that the signed-in group has no right for.
--
-- Keys are written out; a new row takes the next free FormId / ActionId, and its
-- place in the tree comes from ParentId and Sort.

-- Group 0 is the group used while nobody is signed in; the lists hide it.
INSERT INTO GroupUser (GroupUserId, GroupName, Comment) VALUES
  (0, 'بدون دسترسي', 'گروه كاربري هنگامي كه كسي وارد برنامه نشده است'),
  (1, 'مدير سيستم', 'دسترسي كامل به همه فرم ها و كليدهاي برنامه');

INSERT INTO Form (FormId, FormName, FormCaption, Form, ParentId, Sort) VALUES
  (1, 'MainForm', 'فرم اصلی', 1, 0, 1),
  (2, 'MainMenuForm', 'صفحه اصلي', 0, 0, 2),
  (3, NULL, 'مشتریان', 0, 0, 3),
  (4, 'PersonListForm', 'مشتریان', 1, 3, 1),
  (5, 'PersonDocForm', 'پرونده مشتری', 1, 3, 2),
  (6, 'PersonEditForm', 'اطلاعات مشتریان', 1, 3, 3),
  (7, 'PersonSearchForm', 'جستجوی مشتری ها', 1, 3, 4),
  (8, 'PersonOprationForm', 'گزارش از مشتری', 1, 3, 5),
  (9, 'ReportOptionForm', 'عنوان گزارش', 0, 3, 6),
  (10, NULL, 'فاکتورها', 0, 0, 4),
  (11, 'FactorOutListForm', 'لیست فاکتورها', 1, 10, 1),
  (12, 'FactorOutEditForm', 'ثبت و ویرایش فاکتور', 1, 10, 2),
  (13, 'KalaSearchForm', 'جستجوی کالا', 1, 10, 3),
  (14, 'FactorPreviewForm', 'نمایش فاکتور', 1, 10, 4),
  (15, NULL, 'کالا و خدمات', 0, 0, 5),
  (16, 'KalaListForm', 'کالا و خدمات', 1, 15, 1),
  (17, 'KalaGroupForm', 'گروه محصولات', 1, 15, 2),
  (18, 'KalaEditForm', 'ثبت و ویرایش محصولات', 1, 15, 3),
  (19, 'KalaOptionEditForm', 'ثبت و ویرایش جزئیات محصول', 1, 15, 4),
  (20, NULL, 'امکانات', 0, 0, 6),
  (21, NULL, 'امور كاربران', 0, 20, 1),
  (22, 'SecurityMenuForm', 'امور کاربران', 1, 21, 1),
  (23, 'UserForm', 'لیست کاربران', 1, 21, 2),
  (24, 'UserEditForm', 'مشخصات کاربر', 1, 21, 3),
  (25, 'GroupUserForm', 'لیست گروه هاي كاربري', 1, 21, 4),
  (26, 'GroupUserEditForm', 'گروه كاربري', 1, 21, 5),
  (27, 'PermissionForm', 'تنظيم دسترسي كاربران', 1, 21, 6),
  (28, 'LoginForm', 'ورود كاربر', 0, 21, 7),
  (29, 'PasswordForm', 'تغییر کلمه عبور', 0, 21, 8),
  (30, 'BackUpRestoreForm', 'پشتيبان‌گيری', 1, 20, 2),
  (31, 'SettingForm', 'تنظیمات', 1, 20, 3),
  (32, NULL, 'راهنما', 0, 0, 7),
  (33, 'AboutSoftwareForm', 'درباره نرم‌افزار', 0, 32, 1),
  (34, 'AboutForm', 'درباره Zerovan', 0, 32, 2);

-- MainForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (1, 1, NULL, 'مشتریان', 0, 0, 1),
  (2, 1, 'aPersonList', 'لیست مشتریان', 1, 1, 1),
  (3, 1, 'aPersonDoc', 'پرونده مشتری', 1, 1, 2),
  (4, 1, 'aPersonNew', 'مشتری جدید', 1, 1, 3),
  (5, 1, 'aPersonOperation', 'گزارش از مشتری', 1, 1, 4),
  (6, 1, NULL, 'فاکتورها', 0, 0, 2),
  (7, 1, 'aFactorOutList', 'لیست فاکتور‌ها', 1, 6, 1),
  (8, 1, 'aFactorNew', 'فاکتور جدید', 1, 6, 2),
  (9, 1, NULL, 'کالا و خدمات', 0, 0, 3),
  (10, 1, 'aKalaList', 'لیست کالا و خدمات', 1, 9, 1),
  (11, 1, NULL, 'امکانات', 0, 0, 4),
  (12, 1, 'Users', 'امور كاربران', 1, 11, 1),
  (13, 1, 'BackUp', 'پشتيبان‌گيري', 1, 11, 2),
  (14, 1, 'aSetting', 'تنظیمات', 1, 11, 3);

-- PersonListForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (15, 4, 'aShowDoc', 'مشاهده پرونده', 1, 0, 1),
  (16, 4, 'aNew', 'جدید', 1, 0, 2),
  (17, 4, 'aDelete', 'حذف', 1, 0, 3),
  (18, 4, 'aReturn', 'بازگشت', 1, 0, 4);

-- PersonDocForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (19, 5, 'aSave', 'ویرایش (اطلاعات مشتری)', 1, 0, 1),
  (20, 5, 'aStateChange', 'تغییر وضعیت (Ctrl+Del)', 1, 0, 2),
  (21, 5, 'aFactorPreview', 'مشاهده فاکتور', 1, 0, 3),
  (22, 5, 'aFactorNew', 'فاکتور جدید', 1, 0, 4),
  (23, 5, 'aFactorEdit', 'ویرایش فاکتور', 1, 0, 5),
  (24, 5, 'aFactorDelete', 'حذف فاکتور', 1, 0, 6);

-- PersonEditForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (25, 6, 'aSave', 'ذخیره', 1, 0, 1);

-- PersonSearchForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (26, 7, 'aNew', 'جدید (Ins)', 1, 0, 1);

-- PersonOprationForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (27, 8, 'aShowDoc', 'مشاهده پرونده', 1, 0, 1),
  (28, 8, NULL, 'انجام عملیات گروهی', 0, 0, 2),
  (29, 8, 'aPrintReport', 'چاپ گزارش', 1, 28, 1),
  (30, 8, 'aExportExcel', 'انتقال داده به اکسل', 1, 28, 2),
  (31, 8, 'aStateChange', 'تغییر وضعیت', 1, 28, 3),
  (32, 8, 'aReportEdit', 'طراحی قالب گزارش (...)', 1, 0, 3),
  (33, 8, 'aReturn', 'بازگشت', 1, 0, 4);

-- FactorOutListForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (34, 11, 'aNew', 'فاکتور جديد', 1, 0, 1),
  (35, 11, 'aPreview', 'نمایش فاکتور', 1, 0, 2),
  (36, 11, 'aReturn', 'بازگشت', 1, 0, 3);

-- FactorOutEditForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (37, 12, 'aSave', 'ذخیره کردن (Ctrl+S)', 1, 0, 1),
  (38, 12, NULL, 'ردیف های فاکتور', 0, 0, 2),
  (39, 12, 'aSaveRecord', 'افزودن - Ctrl+Enter', 1, 38, 1),
  (40, 12, 'aDetailsEdit', 'ویرایش', 1, 38, 2),
  (41, 12, 'aDelete', 'حذف کالا', 1, 38, 3),
  (42, 12, 'aUp', 'بالا', 1, 38, 4),
  (43, 12, 'aDown', 'پایین', 1, 38, 5);

-- KalaSearchForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (44, 13, 'aNew', 'جدید (Ins)', 1, 0, 1);

-- FactorPreviewForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (45, 14, 'aPersonDoc', 'پرونده مشتری', 1, 0, 1),
  (46, 14, 'aExchange', 'تبدیل به فاکتور', 1, 0, 2),
  (47, 14, 'aFactorPay', 'پرداخت فاکتور', 1, 0, 3),
  (48, 14, 'aFactorEdit', 'ویرایش فاکتور', 1, 0, 4),
  (49, 14, 'aFactorDelete', 'حذف فاکتور', 1, 0, 5),
  (50, 14, 'aPrint', 'چاپ فاکتور', 1, 0, 6),
  (51, 14, 'aPrintEdit', 'طراحی قالب چاپ (...)', 1, 0, 7);

-- KalaListForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (52, 16, NULL, 'گروه محصول', 0, 0, 1),
  (53, 16, 'aKalaGroupNew', 'جدید', 1, 52, 1),
  (54, 16, 'aKalaGroupEdit', 'ویرایش', 1, 52, 2),
  (55, 16, 'aKalaGroupDelete', 'حذف', 1, 52, 3),
  (56, 16, NULL, 'نام محصول', 0, 0, 2),
  (57, 16, 'aKalaNew', 'جدید', 1, 56, 1),
  (58, 16, 'aKalaEdit', 'ویرایش', 1, 56, 2),
  (59, 16, 'aKalaDelete', 'حذف', 1, 56, 3),
  (60, 16, NULL, 'جزيیات محصول', 0, 0, 3),
  (61, 16, 'aKalaOptionNew', 'جدید', 1, 60, 1),
  (62, 16, 'aKalaOptionEdit', 'ویرایش', 1, 60, 2),
  (63, 16, 'aKalaOptionDelete', 'حذف', 1, 60, 3),
  (64, 16, 'aReturn', 'بازگشت', 1, 0, 4);

-- KalaGroupForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (65, 17, 'aSave', 'ذخیره', 1, 0, 1);

-- KalaEditForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (66, 18, 'aSave', 'ذخیره', 1, 0, 1),
  (67, 18, 'aKalaGroupNew', 'گروه محصول جدید (+)', 1, 0, 2);

-- KalaOptionEditForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (68, 19, 'aSave', 'ذخیره', 1, 0, 1),
  (69, 19, 'aKalaNew', 'محصول جدید (+)', 1, 0, 2);

-- SecurityMenuForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (70, 22, 'aUserList', 'کاربران برنامه', 1, 0, 1),
  (71, 22, 'aGroupUserList', 'گروه‌های کاربری', 1, 0, 2),
  (72, 22, 'aPermission', 'دسترسی کاربران', 1, 0, 3),
  (73, 22, 'aReturn', 'بازگشت', 1, 0, 4);

-- UserForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (74, 23, 'aNew', 'جدید', 1, 0, 1),
  (75, 23, 'aEdit', 'ویرایش', 1, 0, 2),
  (76, 23, 'aDelete', 'حذف', 1, 0, 3),
  (77, 23, 'aReturn', 'بازگشت', 1, 0, 4);

-- UserEditForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (78, 24, 'aSave', 'ذخیره', 1, 0, 1),
  (79, 24, 'aPictureLoad', 'بارگذاری (تصویر)', 1, 0, 2),
  (80, 24, 'aPictureDelete', 'حذف (تصویر)', 1, 0, 3);

-- GroupUserForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (81, 25, 'aNew', 'جدید', 1, 0, 1),
  (82, 25, 'aEdit', 'ویرایش', 1, 0, 2),
  (83, 25, 'aDelete', 'حذف', 1, 0, 3),
  (84, 25, 'aReturn', 'بازگشت', 1, 0, 4);

-- GroupUserEditForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (85, 26, 'aSave', 'ذخیره', 1, 0, 1);

-- PermissionForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (86, 27, 'aReturn', 'بازگشت', 1, 0, 1);

-- BackUpRestoreForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (88, 30, 'aBackup', 'گرفتن پشتيبان', 1, 0, 1),
  (89, 30, 'aRestore', 'برگرداندن پشتيبان', 1, 0, 2),
  (90, 30, 'aReturn', 'بازگشت', 1, 0, 3);

-- SettingForm
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  (91, 31, NULL, 'اطلاعات فردی', 0, 0, 1),
  (92, 31, 'aSave', 'ذخیره', 1, 91, 1),
  (93, 31, NULL, 'لوگوی کسب و کار', 0, 0, 2),
  (94, 31, 'aLogoLoad', 'بارگذاری', 1, 93, 1),
  (95, 31, 'aLogoDelete', 'حذف', 1, 93, 2),
  (96, 31, NULL, 'تنظیمات عمومی', 0, 0, 3),
  (97, 31, 'aBackupAskSave', 'ذخیره (بکاپ هنگام بستن)', 1, 96, 1),
  (98, 31, 'aTaxSave', 'ذخیره (درصد مالیات)', 1, 96, 2),
  (99, 31, NULL, 'سامانه مودیان', 0, 0, 4),
  (100, 31, 'aTaxpayersSave', 'ذخیره (سامانه مودیان)', 1, 99, 1);

-- The administrators may open every securable window and use every secured command.
-- Written as queries over Form and Action so that rows added above are covered too.
INSERT INTO SecurityForm (FormId, GroupUserId, Security)
  SELECT f.FormId, 1, 1 FROM Form f
  WHERE f.Form = 1
    AND NOT EXISTS (SELECT 1 FROM SecurityForm s WHERE s.FormId = f.FormId AND s.GroupUserId = 1)
  ORDER BY f.FormId;

INSERT INTO SecurityAction (ActionId, GroupUserId, Security)
  SELECT a.ActionId, 1, 1 FROM Action a
  WHERE a.Action = 1
    AND NOT EXISTS (SELECT 1 FROM SecurityAction s WHERE s.ActionId = a.ActionId AND s.GroupUserId = 1)
  ORDER BY a.ActionId;

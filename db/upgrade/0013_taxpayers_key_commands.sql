-- AppVer: 1.0.0.1
-- Date: 1405/10/12
-- Comment: The tax system page's commands for the taxpayer's key and certificate (choose them; keep the key without its password), with the administrators' rights on them.
--
-- Safe on a database that is already current: rows are inserted only when missing.
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 195, 31, 'aTaxKeyChoose', 'انتخاب کلید و گواهی (سامانه مودیان)', 1, 99, 2 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 195);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 196, 31, 'aTaxKeyUnprotect', 'نگه‌داشتن کلید بدون گذرواژه (سامانه مودیان)', 1, 99, 3 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 196);
GO
INSERT INTO SecurityAction (ActionId, GroupUserId, Security)
  SELECT a.ActionId, 1, 1 FROM Action a
  WHERE a.Action = 1 AND a.ActionId BETWEEN 195 AND 196
    AND NOT EXISTS (SELECT 1 FROM SecurityAction s WHERE s.ActionId = a.ActionId AND s.GroupUserId = 1);

-- The tax system page's commands for the taxpayer's key and certificate, with
-- the administrators' rights on them. Written in the layout of 050_security.sql;
-- the same rows reach installed shops through upgrade script 0013.

INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  -- SettingForm, under "سامانه مودیان"
  (195, 31, 'aTaxKeyChoose', 'انتخاب کلید و گواهی (سامانه مودیان)', 1, 99, 2),
  (196, 31, 'aTaxKeyUnprotect', 'نگه‌داشتن کلید بدون گذرواژه (سامانه مودیان)', 1, 99, 3);

INSERT INTO SecurityAction (ActionId, GroupUserId, Security)
  SELECT a.ActionId, 1, 1 FROM Action a
  WHERE a.Action = 1 AND a.ActionId BETWEEN 195 AND 196
    AND NOT EXISTS (SELECT 1 FROM SecurityAction s WHERE s.ActionId = a.ActionId AND s.GroupUserId = 1);

-- AppVer: 1.0.0.1
-- Date: 1405/10/12
-- Comment: The invoice preview's commands for the tax system (send an invoice saved before it was set up; send a rejected one again), with the administrators' rights on them.
--
-- Safe on a database that is already current: rows are inserted only when missing.
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 190, 14, 'aTaxSend', 'ارسال به سامانه', 1, 0, 10 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 190);
GO
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 191, 14, 'aTaxResend', 'ارسال دوباره (سامانه مودیان)', 1, 0, 11 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 191);
GO
INSERT INTO SecurityAction (ActionId, GroupUserId, Security)
  SELECT a.ActionId, 1, 1 FROM Action a
  WHERE a.Action = 1 AND a.ActionId BETWEEN 190 AND 191
    AND NOT EXISTS (SELECT 1 FROM SecurityAction s WHERE s.ActionId = a.ActionId AND s.GroupUserId = 1);

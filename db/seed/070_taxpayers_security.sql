-- The invoice preview's commands for the tax system, with the administrators'
-- rights on them. Written in the layout of 050_security.sql; the same rows
-- reach installed shops through upgrade scripts 0010 and 0011.

INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  -- FactorPreviewForm
  (190, 14, 'aTaxSend', 'ارسال به سامانه', 1, 0, 10),
  (191, 14, 'aTaxResend', 'ارسال دوباره (سامانه مودیان)', 1, 0, 11),
  (192, 14, 'aSaleReturn', 'برگشت از فروش', 1, 0, 12);

INSERT INTO SecurityAction (ActionId, GroupUserId, Security)
  SELECT a.ActionId, 1, 1 FROM Action a
  WHERE a.Action = 1 AND a.ActionId BETWEEN 190 AND 192
    AND NOT EXISTS (SELECT 1 FROM SecurityAction s WHERE s.ActionId = a.ActionId AND s.GroupUserId = 1);

-- The invoice preview's commands for the tax system, returns and paying back
-- a return's credit, with the administrators' rights on them. Written in the
-- layout of 050_security.sql; the same rows reach installed shops through
-- upgrade scripts 0010, 0011 and 0017.

INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES
  -- FactorPreviewForm
  (190, 14, 'aTaxSend', 'ارسال به سامانه', 1, 0, 10),
  (191, 14, 'aTaxResend', 'ارسال دوباره (سامانه مودیان)', 1, 0, 11),
  (192, 14, 'aSaleReturn', 'برگشت از فروش', 1, 0, 12),
  (193, 14, 'aRefund', 'پس دادن به مشتری', 1, 0, 13);

INSERT INTO SecurityAction (ActionId, GroupUserId, Security)
  SELECT a.ActionId, 1, 1 FROM Action a
  WHERE a.Action = 1 AND a.ActionId BETWEEN 190 AND 193
    AND NOT EXISTS (SELECT 1 FROM SecurityAction s WHERE s.ActionId = a.ActionId AND s.GroupUserId = 1);

-- AppVer: 1.0.0.1
-- Date: 1405/10/13
-- Comment: The invoice preview's command that pays back a return's credit left with the customer, with the administrators' right on it.
--
-- Safe on a database that is already current: rows are inserted only when missing.
INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort)
  SELECT 193, 14, 'aRefund', 'پس دادن به مشتری', 1, 0, 13 WHERE NOT EXISTS (SELECT 1 FROM Action WHERE ActionId = 193);
GO
INSERT INTO SecurityAction (ActionId, GroupUserId, Security)
  SELECT 193, 1, 1 WHERE NOT EXISTS (SELECT 1 FROM SecurityAction WHERE ActionId = 193 AND GroupUserId = 1);

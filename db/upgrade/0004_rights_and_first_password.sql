-- AppVer: 1.0.0.1
-- Date: 1405/10/12
-- Comment: Everyone may change his own password whatever his group's rights; the table of users who must choose a new password.
--
-- Safe on a database that is already current: the table is created only when
-- missing and the rows changed are set to the values they must hold.
CREATE TABLE IF NOT EXISTS PasswordRenewal (
  UserId INTEGER PRIMARY KEY NOT NULL REFERENCES Users (UserId) ON UPDATE CASCADE ON DELETE CASCADE
);
GO
DELETE FROM SecurityAction WHERE ActionId IN
  (SELECT a.ActionId FROM Action a JOIN Form f ON f.FormId = a.FormId WHERE f.FormName = 'PasswordForm');
GO
DELETE FROM Action WHERE FormId IN (SELECT FormId FROM Form WHERE FormName = 'PasswordForm');
GO
DELETE FROM SecurityForm WHERE FormId IN (SELECT FormId FROM Form WHERE FormName = 'PasswordForm');
GO
UPDATE Form SET Form = 0 WHERE FormName = 'PasswordForm';

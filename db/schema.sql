-- Pelarin database structure.
--
-- Types: INTEGER = 32-bit integer, BIGINT = 64-bit integer (money, invoice numbers),
-- VARCHAR(n) = Unicode text of at most n characters (the program never writes longer values), TEXT = text without a fixed width, BOOLEAN = 1 / 0,
-- BLOB = picture bytes. Dates are Solar Hijri text yyyy/mm/dd.
--
-- Every key is the table's row-id integer key (INTEGER PRIMARY KEY, 64 bits in SQLite;
-- invoice and line keys use the full width). Business keys are allocated by the
-- program as the largest key plus one; only SettingId is assigned by the database.
--
-- References are declared; the connection turns foreign keys on. Deleting a row
-- that others still reference is refused, except where the dependants belong to
-- the row: an invoice's lines, and the rights rows of a group, window or action.

CREATE TABLE PersonGroup (
  PersonGroupId   INTEGER PRIMARY KEY NOT NULL,
  PersonGroupName VARCHAR(50)
);

CREATE TABLE Ostan (
  OstanId   INTEGER PRIMARY KEY NOT NULL,
  OstanName VARCHAR(50)
);

CREATE TABLE City (
  CityId   INTEGER PRIMARY KEY NOT NULL,
  CityName VARCHAR(50),
  OstanId  INTEGER REFERENCES Ostan (OstanId)
);
CREATE INDEX IX_City_Ostan ON City (OstanId, CityName);

-- BuyerType: the buyer kind of the tax system where the group does not say it:
-- NULL = from PersonGroupId, 3 civil partnership, 4 foreign national (whose
-- 12-digit ID is kept in NationalCode).
-- RowVersion: one more at every save of the customer's particulars; the
-- customer editor's save is refused when it moved since the editor opened.
CREATE TABLE Person (
  PersonId       INTEGER PRIMARY KEY NOT NULL,
  PersonGroupId  INTEGER REFERENCES PersonGroup (PersonGroupId),
  PersonFullName VARCHAR(100) NOT NULL,
  Address        VARCHAR(250),
  CityId         INTEGER REFERENCES City (CityId),
  CodePosti      VARCHAR(10),
  Mobile         VARCHAR(11),
  Phone          VARCHAR(11),
  Email          VARCHAR(50),
  NationalCode   VARCHAR(12),
  CodeEghtesadi  VARCHAR(14),
  SabtNo         VARCHAR(12),
  Active         BOOLEAN,
  Cmnt           VARCHAR(250),
  Pic            VARCHAR(100),
  Sex            BOOLEAN,
  RasmiOrNot     BOOLEAN,
  BuyerType      INTEGER,
  RowVersion     INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IX_Person_NationalCode ON Person (NationalCode);
-- The customer report's city filter.
CREATE INDEX IX_Person_City ON Person (CityId);

-- The customer windows find a part of a name, national code or telephone number
-- anywhere in the text. A LIKE '%...%' scan reads every customer (50-100 ms on
-- 100,000); this trigram index finds three or more letters in a few ms. It keeps
-- no copy of the text (that stays in Person); the triggers keep it in step.
-- Needles of one or two letters are still scanned with LIKE: the index cannot
-- take them.
CREATE VIRTUAL TABLE PersonSearch USING fts5(
  PersonFullName, NationalCode, Mobile, Phone,
  content = 'Person', content_rowid = 'PersonId', tokenize = 'trigram');
CREATE TRIGGER TR_PersonSearch_Insert AFTER INSERT ON Person BEGIN
  INSERT INTO PersonSearch (rowid, PersonFullName, NationalCode, Mobile, Phone)
  VALUES (new.PersonId, new.PersonFullName, new.NationalCode, new.Mobile, new.Phone);
END;
CREATE TRIGGER TR_PersonSearch_Delete AFTER DELETE ON Person BEGIN
  INSERT INTO PersonSearch (PersonSearch, rowid, PersonFullName, NationalCode, Mobile, Phone)
  VALUES ('delete', old.PersonId, old.PersonFullName, old.NationalCode, old.Mobile, old.Phone);
END;
CREATE TRIGGER TR_PersonSearch_Update
AFTER UPDATE OF PersonId, PersonFullName, NationalCode, Mobile, Phone ON Person BEGIN
  INSERT INTO PersonSearch (PersonSearch, rowid, PersonFullName, NationalCode, Mobile, Phone)
  VALUES ('delete', old.PersonId, old.PersonFullName, old.NationalCode, old.Mobile, old.Phone);
  INSERT INTO PersonSearch (rowid, PersonFullName, NationalCode, Mobile, Phone)
  VALUES (new.PersonId, new.PersonFullName, new.NationalCode, new.Mobile, new.Phone);
END;

CREATE TABLE KalaGroup (
  KalaGroupId   INTEGER PRIMARY KEY NOT NULL,
  KalaGroupName VARCHAR(100) NOT NULL
);

CREATE TABLE Kala (
  KalaId      INTEGER PRIMARY KEY NOT NULL,
  KalaGroupId INTEGER NOT NULL REFERENCES KalaGroup (KalaGroupId),
  KalaName    VARCHAR(50) NOT NULL
);
CREATE INDEX IX_Kala_Group ON Kala (KalaGroupId);

CREATE TABLE Vahed (
  VahedId   INTEGER PRIMARY KEY NOT NULL,
  VahedName VARCHAR(50)
);

-- TaxRate: the option's VAT rate in per cent where it differs from the
-- business's TaxValue: NULL or empty = TaxValue, 0 = exempt.
-- MinNumber: the stock at or below which a goods option is listed as running out; NULL = none.
CREATE TABLE KalaOption (
  KalaOptionId   INTEGER PRIMARY KEY NOT NULL,
  KalaOptionName VARCHAR(100),
  KalaId         INTEGER REFERENCES Kala (KalaId),
  KalaOptionCode VARCHAR(50),
  Price          BIGINT,
  Details        VARCHAR(100),
  Number         INTEGER,
  BarCode        VARCHAR(50),
  TaxCode        VARCHAR(50),
  KalaOrKhadamat BOOLEAN,
  VahedId        INTEGER REFERENCES Vahed (VahedId),
  Active         BOOLEAN,
  TaxRate        VARCHAR(12),
  MinNumber      INTEGER
);
CREATE INDEX IX_KalaOption_Kala ON KalaOption (KalaId);
CREATE INDEX IX_KalaOption_BarCode ON KalaOption (BarCode);
CREATE INDEX IX_KalaOption_Code ON KalaOption (KalaOptionCode);

CREATE TABLE FactorType (
  FactorTypeId   INTEGER PRIMARY KEY NOT NULL,
  FactorTypeName VARCHAR(50)
);

CREATE TABLE FactorPrintType (
  FactorPrintTypeId   INTEGER PRIMARY KEY NOT NULL,
  FactorPrintTypeName VARCHAR(10)
);

-- TaxId, TaxSerial, TaxIndatim: the tax system's 22-character tax ID, its
-- serial and the issue instant (Unix ms) it was made from; set together when
-- the sale is put on the send queue.
-- Pay: 1 exactly when nothing is left to pay: TotalPrice less the TotalPrice of
-- the invoice's returns, less its payments (FactorPayment), plus what was paid
-- back on those returns (a return's payments are refunds); PayDate is then the
-- date of the last payment or return. On a return, 1 while nothing of its sale
-- is owed back to the customer. Kept in step by every payment write, save and return.
-- UserId: the user who made the invoice (no reference: users may be deleted).
-- Cancelled: 1 on a sale cancelled after the tax system accepted it; it stays
-- listed, moves no stock and counts in no sum, balance or unpaid list.
-- ReturnOf: on a return (kind 4), the sale it returns goods of; its lines name
-- the sale's lines in ReturnOfDetailsId.
-- RowVersion: 0 when stored, one more at every save, conversion or cancellation of the
-- invoice; a save of an invoice opened at another version is refused, so a
-- window never overwrites what another window or station stored meanwhile.
CREATE TABLE Factor (
  FactorId          INTEGER PRIMARY KEY NOT NULL,
  FactorTypeId      INTEGER REFERENCES FactorType (FactorTypeId),
  FactorPrintTypeId INTEGER REFERENCES FactorPrintType (FactorPrintTypeId),
  FactorDate        VARCHAR(10),
  PersonId          INTEGER REFERENCES Person (PersonId),
  PersonFullName    VARCHAR(100),
  SabtNo            VARCHAR(12),
  CodeEghtesadi     VARCHAR(14),
  Address           VARCHAR(250),
  CityId            VARCHAR(50),
  CodePosty         VARCHAR(50),
  NationalCode      VARCHAR(12),
  Mobile            VARCHAR(11),
  Phone             VARCHAR(11),
  NaghdPay          BOOLEAN,
  SumPrice          BIGINT,
  Cmnt              VARCHAR(250),
  SumTakhfif        BIGINT,
  SumTax            BIGINT,
  RowNumber         INTEGER,
  TotalPrice        BIGINT,
  PayDate           VARCHAR(10),
  RelationNo        VARCHAR(10),
  FactorNo          BIGINT,
  Pay               BOOLEAN,
  TaxId             VARCHAR(22),
  TaxSerial         BIGINT,
  TaxIndatim        BIGINT,
  Cancelled         BOOLEAN,
  ReturnOf          BIGINT,
  UserId            INTEGER,
  RowVersion        INTEGER NOT NULL DEFAULT 0
);
-- Number allocation reads MAX(FactorNo) of one (kind, print type) pair.
CREATE INDEX IX_Factor_Type_No ON Factor (FactorTypeId, FactorPrintTypeId, FactorNo);
-- Each tab of the invoice list reads one kind newest first without sorting.
CREATE INDEX IX_Factor_Type_Id ON Factor (FactorTypeId, FactorId);
-- No index on (kind, date): the planner would pick it for a tab and sort every row.
CREATE INDEX IX_Factor_Date ON Factor (FactorDate);
CREATE INDEX IX_Factor_Person ON Factor (PersonId);
-- No two invoices carry one tax ID (NULLs, the invoices without one, are all distinct).
CREATE UNIQUE INDEX UX_Factor_TaxId ON Factor (TaxId);
-- A sale's returns are found by key (returns only: the statistics of an index
-- mostly NULL would make the planner scan Factor instead).
CREATE INDEX IX_Factor_ReturnOf ON Factor (ReturnOf) WHERE ReturnOf IS NOT NULL;

-- TaxRate: the VAT rate in per cent the line's tax was taken at; NULL on an
-- unofficial line.
CREATE TABLE FactorDetails (
  FactorDetailsId INTEGER PRIMARY KEY NOT NULL,
  FactorId        BIGINT NOT NULL REFERENCES Factor (FactorId) ON DELETE CASCADE,
  Row             INTEGER,
  KalaOptionId    INTEGER REFERENCES KalaOption (KalaOptionId),
  KalaOptionCode  VARCHAR(10),
  KalaOptionName  VARCHAR(50),
  Number          INTEGER,
  VahedId         INTEGER REFERENCES Vahed (VahedId),
  Price           BIGINT,
  Takhfif         BIGINT,
  Tax             BIGINT,
  SumPrice        BIGINT,
  Details         VARCHAR(100),
  TotalPrice      BIGINT,
  TaxRate         VARCHAR(12),
  ReturnOfDetailsId BIGINT
);
CREATE INDEX IX_FactorDetails_Factor ON FactorDetails (FactorId, Row);
-- Lets the database refuse deleting a goods option used on lines without a scan,
-- and gives the customer report the invoices of an option without reading a line.
CREATE INDEX IX_FactorDetails_KalaOption ON FactorDetails (KalaOptionId, FactorId);

-- The last serial taken per memory ID of the tax system; it only ever rises.
CREATE TABLE TaxSerial (
  MemoryId   VARCHAR(6) PRIMARY KEY NOT NULL,
  LastSerial BIGINT NOT NULL
);

-- Cheques received from customers (Direction 1) or issued to suppliers (2).
-- ChequeState: 1 in hand, 2 deposited, 3 cleared, 4 bounced, 5 returned to its
-- drawer, 6 endorsed to another person. DueDate is a Solar date yyyy/mm/dd.
CREATE TABLE Cheque (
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
CREATE INDEX IX_Cheque_Due ON Cheque (DueDate);
CREATE INDEX IX_Cheque_Person ON Cheque (PersonId);

-- Every state a cheque took, with its date (the first row is its receipt or issue).
CREATE TABLE ChequeStateChange (
  ChequeStateChangeId INTEGER PRIMARY KEY NOT NULL,
  ChequeId            INTEGER NOT NULL REFERENCES Cheque (ChequeId) ON DELETE CASCADE,
  ChequeState         INTEGER NOT NULL,
  ChangeDate          VARCHAR(10) NOT NULL,
  ToPersonId          INTEGER REFERENCES Person (PersonId),
  UserId              INTEGER,
  Cmnt                VARCHAR(250)
);
CREATE INDEX IX_ChequeStateChange_Cheque ON ChequeStateChange (ChequeId, ChequeStateChangeId);

-- Payments of sales and purchases: PayKind 1 cash, 2 card, 3 bank transfer,
-- 4 cheque (ChequeId set). Their sum never exceeds the invoice's TotalPrice.
CREATE TABLE FactorPayment (
  FactorPaymentId INTEGER PRIMARY KEY NOT NULL,
  FactorId        BIGINT NOT NULL REFERENCES Factor (FactorId) ON DELETE CASCADE,
  PayDate         VARCHAR(10) NOT NULL,
  Amount          BIGINT NOT NULL,
  PayKind         INTEGER NOT NULL,
  ChequeId        INTEGER REFERENCES Cheque (ChequeId),
  Cmnt            VARCHAR(250),
  UserId          INTEGER
);
CREATE INDEX IX_FactorPayment_Factor ON FactorPayment (FactorId);
CREATE INDEX IX_FactorPayment_Date ON FactorPayment (PayDate);
CREATE INDEX IX_FactorPayment_Cheque ON FactorPayment (ChequeId);

-- The tax system's send queue: one row per version of an invoice to register,
-- with its tax ID, the requestTraceId that never changes for that row, and the
-- server's answer. FactorId has no reference: a registered invoice's row stays
-- when the invoice goes (the unsent ones leave with it).
CREATE TABLE TaxQueue (
  TaxQueueId      INTEGER PRIMARY KEY NOT NULL,
  FactorId        BIGINT NOT NULL,
  TaxId           VARCHAR(22) NOT NULL,
  Ins             INTEGER NOT NULL,
  RequestTraceId  VARCHAR(36) NOT NULL,
  ReferenceNumber VARCHAR(100),
  Status          VARCHAR(12) NOT NULL,
  Errors          TEXT,
  Warnings        TEXT,
  Confirmation    TEXT,
  QueuedAt        BIGINT NOT NULL,
  SentAt          BIGINT,
  AnsweredAt      BIGINT,
  Attempts        INTEGER NOT NULL,
  IrTaxId         VARCHAR(22)
);
-- IrTaxId: on a correction (Ins 2), cancellation (3) or return (4), the tax ID
-- it refers to; it is sent only once that one is accepted.
CREATE UNIQUE INDEX UX_TaxQueue_TaxId ON TaxQueue (TaxId);
CREATE UNIQUE INDEX UX_TaxQueue_RequestTraceId ON TaxQueue (RequestTraceId);
CREATE INDEX IX_TaxQueue_Factor ON TaxQueue (FactorId, TaxQueueId);
CREATE INDEX IX_TaxQueue_Status ON TaxQueue (Status, TaxQueueId);
-- The sender finds what else refers to an entry's reference without a scan.
CREATE INDEX IX_TaxQueue_IrTaxId ON TaxQueue (IrTaxId);

CREATE TABLE Setting (
  SettingId    INTEGER PRIMARY KEY,
  SettingName  TEXT,
  SettingValue TEXT,
  BINARYVALUE  BLOB
);
CREATE UNIQUE INDEX UX_Setting_Name ON Setting (SettingName);

CREATE TABLE GroupUser (
  GroupUserId INTEGER PRIMARY KEY NOT NULL,
  GroupName   VARCHAR(50) NOT NULL,
  Comment     VARCHAR(100)
);

CREATE TABLE Users (
  UserId      INTEGER PRIMARY KEY NOT NULL,
  UserName    VARCHAR(20) NOT NULL,
  Password    TEXT,
  GroupUserId INTEGER NOT NULL REFERENCES GroupUser (GroupUserId),
  Name        VARCHAR(20) NOT NULL,
  Family      VARCHAR(30) NOT NULL,
  Pic         BLOB
);
-- Sign-in looks a user up by name; two users of one name would make it ambiguous.
CREATE UNIQUE INDEX UX_Users_UserName ON Users (UserName);
CREATE INDEX IX_Users_Group ON Users (GroupUserId);

-- Users who must choose a new password before they may work: the shipped first
-- administrator until he has replaced the initial password.
CREATE TABLE PasswordRenewal (
  UserId INTEGER PRIMARY KEY NOT NULL REFERENCES Users (UserId) ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE Form (
  FormId      INTEGER PRIMARY KEY NOT NULL,
  FormName    TEXT,
  FormCaption TEXT,
  Form        BOOLEAN,
  ParentId    INTEGER,
  Sort        INTEGER
);
CREATE INDEX IX_Form_Name ON Form (FormName);
CREATE INDEX IX_Form_Parent ON Form (ParentId, Sort);

CREATE TABLE Action (
  ActionId      INTEGER PRIMARY KEY NOT NULL,
  FormId        INTEGER REFERENCES Form (FormId) ON DELETE CASCADE,
  ActionName    VARCHAR(50),
  ActionCaption VARCHAR(50),
  Action        BOOLEAN,
  ParentId      INTEGER,
  Sort          INTEGER
);
CREATE INDEX IX_Action_Form ON Action (FormId, ParentId, Sort);

CREATE TABLE SecurityForm (
  SecurityFormId INTEGER PRIMARY KEY NOT NULL,
  FormId         INTEGER REFERENCES Form (FormId) ON DELETE CASCADE,
  GroupUserId    INTEGER REFERENCES GroupUser (GroupUserId) ON DELETE CASCADE,
  Security       BOOLEAN
);
CREATE UNIQUE INDEX UX_SecurityForm ON SecurityForm (FormId, GroupUserId);
CREATE INDEX IX_SecurityForm_Group ON SecurityForm (GroupUserId);

CREATE TABLE SecurityAction (
  SecurityActionId INTEGER PRIMARY KEY NOT NULL,
  ActionId         INTEGER NOT NULL REFERENCES Action (ActionId) ON DELETE CASCADE,
  GroupUserId      INTEGER NOT NULL REFERENCES GroupUser (GroupUserId) ON DELETE CASCADE,
  Security         BOOLEAN NOT NULL
);
CREATE UNIQUE INDEX UX_SecurityAction ON SecurityAction (ActionId, GroupUserId);
CREATE INDEX IX_SecurityAction_Group ON SecurityAction (GroupUserId);

CREATE TABLE Login (
  LoginID   INTEGER PRIMARY KEY NOT NULL,
  UserID    INTEGER,
  Host      TEXT,
  IP        TEXT,
  LoginDate VARCHAR(10),
  LoginTime TEXT,
  SqlTime   DATETIME,
  Valid     BOOLEAN
);
CREATE INDEX IX_Login_User ON Login (UserID);

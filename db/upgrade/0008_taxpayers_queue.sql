-- AppVer: 1.0.0.1
-- Date: 1405/10/12
-- Comment: The tax system's send queue: one row per version of an invoice to register, with its tax ID, requestTraceId and the server's answer.
--
-- Safe on a database that is already current: the table and its indexes are
-- created only when missing.
CREATE TABLE IF NOT EXISTS TaxQueue (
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
  Attempts        INTEGER NOT NULL
);
GO
CREATE UNIQUE INDEX IF NOT EXISTS UX_TaxQueue_TaxId ON TaxQueue (TaxId);
GO
CREATE UNIQUE INDEX IF NOT EXISTS UX_TaxQueue_RequestTraceId ON TaxQueue (RequestTraceId);
GO
CREATE INDEX IF NOT EXISTS IX_TaxQueue_Factor ON TaxQueue (FactorId, TaxQueueId);
GO
CREATE INDEX IF NOT EXISTS IX_TaxQueue_Status ON TaxQueue (Status, TaxQueueId);
GO
INSERT INTO Setting (SettingName, SettingValue)
  SELECT 'TaxServer', '' WHERE NOT EXISTS (SELECT 1 FROM Setting WHERE SettingName = 'TaxServer');

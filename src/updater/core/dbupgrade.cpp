/*
 * Brings the program database up to date by running the pending scripts of a separate update
 * database. RunUpgrade() picks the server path or FileSteps, and RunSteps() drives either through
 * the same order: begin, read the version, collect the scripts, run each and write its version,
 * commit. For a database file this is one transaction on the native SQLite handle, so a failing
 * script or final check undoes the whole run. Scripts are cut into batches at GO lines, then run
 * statement by statement, with transaction control refused because it would break that single
 * transaction.
 */
#include "updater/core/dbupgrade.h"

#include "common/connection.h"
#include "common/versioncompare.h"
#include "common/zverror.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QUuid>
#include <QVariant>

#include <sqlite3.h>

#include <cmath>
#include <memory>

namespace DbUpgrade {

namespace {

ZvError dbError(const QString &text) { return ZvError(ZvErrorClass::Database, text); }

// The text from `from` to the end of its line, without the line end.
QStringView lineAt(const QString &s, qsizetype from, qsizetype *next) {
  // For "GO\r\n" read from 0, the line end is at 3, so next becomes 4 and the view returned is
  // "GO". A last line without an end sets next to the text's size.
  qsizetype end = s.indexOf(QLatin1Char('\n'), from);
  *next = end < 0 ? s.size() : end + 1;
  if (end < 0)
    end = s.size();
  qsizetype stop = end;
  if (stop > from && s.at(stop - 1) == QLatin1Char('\r'))
    --stop;
  return QStringView(s).mid(from, stop - from);
}

// Blanks around the word are allowed, but the case counts and nothing may follow: "go" and "GO;"
// are no separators.
bool isGoLine(QStringView line) { return line.trimmed() == QLatin1String("GO"); }

// Batches of blanks alone are dropped, so two GO lines in a row add nothing. Other batches keep
// their text untrimmed.
void addBatch(QStringList *batches, const QString &s, qsizetype from, qsizetype to) {
  const QString batch = s.mid(from, to - from);
  if (!batch.trimmed().isEmpty())
    batches->append(batch);
}

// Gives the handle of the connection SQLConn() itself uses, so queries made through Qt, such as
// ReadDbVersion(), see and join the transaction opened on it. The type name is checked before the
// cast, since another driver's handle would be read as a wrong pointer.
sqlite3 *nativeHandle() {
  const QVariant handle = SQLConn().driver() ? SQLConn().driver()->handle() : QVariant();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
    throw dbError(QStringLiteral("The program database is not open"));
  return *static_cast<sqlite3 *const *>(handle.constData());
}

void execNative(sqlite3 *db, const char *sql) {
  char *message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // The text is copied before the message is freed; SQLite allocated it, so it must go back
    // through sqlite3_free().
    const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    throw dbError(text);
  }
}

// Past the blanks and comments that start the text.
qsizetype statementStart(const QString &s) {
  qsizetype i = 0;
  while (i < s.size()) {
    if (s.at(i).isSpace()) {
      ++i;
    } else if (s.mid(i, 2) == QLatin1String("--")) {
      const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
      i = end < 0 ? s.size() : end + 1;
    } else if (s.mid(i, 2) == QLatin1String("/*")) {
      const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? s.size() : end + 2;
    } else {
      break;
    }
  }
  return i;
}

// First keyword of a statement, past blanks and comments, upper-cased.
QString firstKeyword(const char *sql) {
  const QString s = QString::fromUtf8(sql);
  const qsizetype i = statementStart(s);
  qsizetype j = i;
  while (j < s.size() && (s.at(j).isLetter() || s.at(j) == QLatin1Char('_')))
    ++j;
  return s.mid(i, j - i).toUpper();
}

// COMMIT, END or ROLLBACK in a script would end the surrounding transaction before the final
// checks, and the rest could no longer be undone. VACUUM is caught by this list alone, as
// scriptAuthorizer() has no case for it.
bool isRefusedKeyword(const QString &word) {
  static const QStringList refused = {
      QStringLiteral("BEGIN"),    QStringLiteral("COMMIT"),  QStringLiteral("END"),
      QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"),
      QStringLiteral("VACUUM"),   QStringLiteral("ATTACH"),  QStringLiteral("DETACH")};
  return refused.contains(word);
}

// Second guard beside the keyword test: the engine itself refuses transaction
// control and other database files while a script runs.
int scriptAuthorizer(void *, int action, const char *, const char *, const char *, const char *) {
  switch (action) {
  case SQLITE_TRANSACTION:
  case SQLITE_SAVEPOINT:
  case SQLITE_ATTACH:
  case SQLITE_DETACH:
    // Denying makes sqlite3_prepare_v2() fail with SQLITE_AUTH, which runBatch() turns into its
    // own message, so the statement is never run.
    return SQLITE_DENY;
  default:
    return SQLITE_OK;
  }
}

// Keeps the authorizer set for one scope only. It must be off again before the transaction's own
// COMMIT or ROLLBACK, which it would refuse as well.
class AuthorizerScope {
public:
  explicit AuthorizerScope(sqlite3 *db) : m_db(db) { sqlite3_set_authorizer(m_db, scriptAuthorizer, nullptr); }
  ~AuthorizerScope() { sqlite3_set_authorizer(m_db, nullptr, nullptr); }

private:
  sqlite3 *m_db;
};

// Compares without regard to case, as SQLite does with column names. A table that does not exist
// yields no rows and so gives false, not an error.
bool hasColumn(sqlite3 *db, const QString &table, const QString &column) {
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", -1, &statement,
                         nullptr) != SQLITE_OK)
    throw dbError(QString::fromUtf8(sqlite3_errmsg(db)));
  const QByteArray t = table.toUtf8(), c = column.toUtf8();
  sqlite3_bind_text(statement, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(statement, 2, c.constData(), int(c.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE)
    throw dbError(QString::fromUtf8(sqlite3_errmsg(db)));
  return rc == SQLITE_ROW;
}

// Column changes a script must be able to run on a database that already has
// them (a new installation has every column and runs the scripts all the
// same), in the form both engines read, which SQLite partly has no words for:
//   ALTER TABLE t ADD [COLUMN] [IF NOT EXISTS] c ... adds c only when t lacks it;
//   ALTER TABLE t ALTER COLUMN c TYPE VARCHAR(n)    SQLite keeps texts of any length
//                                                   in a VARCHAR column: nothing to do
//                                                   once c is known to exist.
// Returns the bytes of the text taken (0 when the text starts with neither);
// what SQLite must run instead is run here.
qsizetype runPortableAlter(sqlite3 *db, const char *tail, const char *end) {
  // Group 1 is the table; groups 2 and 3 are the added column and the rest of its definition;
  // group 4 is the column of the TYPE form. Whether group 2 is empty tells the two forms apart.
  static const QRegularExpression form(
      QStringLiteral("^ALTER\\s+TABLE\\s+\"?(\\w+)\"?\\s+(?:ADD\\s+(?:COLUMN\\s+)?(?:IF\\s+NOT\\s+EXISTS\\s+)?\"?(\\w+)\"?(\\s[^;]*)|"
                     "ALTER\\s+COLUMN\\s+(\\w+)\\s+TYPE\\s+VARCHAR\\s*\\(\\s*\\d+\\s*\\)\\s*)(;|$)"),
      QRegularExpression::CaseInsensitiveOption);
  const QString text = QString::fromUtf8(tail, int(end - tail));
  const qsizetype start = statementStart(text);
  const QRegularExpressionMatch m = form.match(QStringView(text).mid(start));
  if (!m.hasMatch())
    return 0;
  const QString table = m.captured(1);
  if (!m.captured(2).isEmpty()) {
    // "ALTER TABLE t ADD IF NOT EXISTS c TEXT;" is run as "ALTER TABLE t ADD COLUMN c TEXT" when c
    // is missing, and is only skipped when it is there. Passing all three texts to one arg() call
    // keeps a percent sign in the definition from being taken for a marker.
    if (!hasColumn(db, table, m.captured(2)))
      execNative(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2%3").arg(table, m.captured(2), m.captured(3)).toUtf8().constData());
  } else if (!hasColumn(db, table, m.captured(4))) {
    throw dbError(QStringLiteral("no such column: %1.%2").arg(table, m.captured(4)));
  }
  // The match counts UTF-16 units, while the caller moves through UTF-8 bytes, so the part taken
  // is encoded again to measure it: an "é" in a leading comment is one unit but two bytes. The
  // closing semicolon is included.
  return text.left(start + m.capturedEnd(0)).toUtf8().size();
}

// Runs every statement of a batch, one after another.
void runBatch(sqlite3 *db, const QString &batch) {
  // tail, end and next all point into this buffer, so it must outlive the loop.
  const QByteArray utf8 = batch.toUtf8();
  const char *tail = utf8.constData();
  const char *end = tail + utf8.size();
  while (tail < end) {
    // Tried before SQLite sees the text, because SQLite would reject forms such as ADD IF NOT
    // EXISTS as syntax errors.
    if (const qsizetype taken = runPortableAlter(db, tail, end)) {
      tail += taken;
      continue;
    }
    sqlite3_stmt *statement = nullptr;
    const char *next = nullptr;
    int rc;
    {
      AuthorizerScope guard(db);
      // Compiles just the first statement and sets next behind it. The following one is compiled
      // after this one has run, so it can use a table created just before.
      rc = sqlite3_prepare_v2(db, tail, int(end - tail), &statement, &next);
    }
    // No statement exists after a refusal, so the keyword is read from the remaining text.
    if (rc == SQLITE_AUTH)
      throw dbError(QStringLiteral("Statement not allowed in an upgrade script: %1").arg(firstKeyword(tail)));
    if (rc != SQLITE_OK)
      throw dbError(QString::fromUtf8(sqlite3_errmsg(db)));
    if (!statement) // only blanks or comments were left
      break;
    const QString keyword = firstKeyword(sqlite3_sql(statement));
    if (isRefusedKeyword(keyword)) {
      sqlite3_finalize(statement);
      throw dbError(QStringLiteral("Statement not allowed in an upgrade script: %1").arg(keyword));
    }
    // Rows a statement returns are stepped over and dropped; it has to be stepped to the end to
    // take full effect.
    do {
      rc = sqlite3_step(statement);
    } while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
      // Copied before finalizing, as later calls on the connection may replace the message.
      const QString text = QString::fromUtf8(sqlite3_errmsg(db));
      sqlite3_finalize(statement);
      throw dbError(text);
    }
    sqlite3_finalize(statement);
    tail = next;
  }
}

// Gives each result row as one text, its cells joined by blanks; a NULL cell becomes an empty
// text. Ending on anything but SQLITE_DONE throws, so a check cut short is not taken for a clean
// result.
QStringList pragmaRows(sqlite3 *db, const char *sql) {
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
    throw dbError(QString::fromUtf8(sqlite3_errmsg(db)));
  QStringList rows;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    QStringList cells;
    for (int c = 0; c < sqlite3_column_count(statement); ++c)
      cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
    rows << cells.join(QLatin1Char(' '));
  }
  const QString text = QString::fromUtf8(sqlite3_errmsg(db));
  sqlite3_finalize(statement);
  if (rc != SQLITE_DONE)
    throw dbError(text);
  return rows;
}

// foreign_key_check gives one row per broken reference, so no rows means none. integrity_check
// gives the single row "ok" when it finds nothing; any other list is a failure, and its first row
// is reported.
void checkDatabase(sqlite3 *db) {
  const QStringList broken = pragmaRows(db, "PRAGMA foreign_key_check");
  if (!broken.isEmpty())
    throw dbError(QStringLiteral("Foreign key check failed: %1").arg(broken.first()));
  const QStringList integrity = pragmaRows(db, "PRAGMA integrity_check");
  if (integrity != QStringList{QStringLiteral("ok")})
    throw dbError(QStringLiteral("Integrity check failed: %1").arg(integrity.value(0)));
}

void writeDbVersion(sqlite3 *db, double version) {
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(db, "UPDATE Setting SET SettingValue = ?1 WHERE SettingName = 'DBVersion'", -1,
                         &statement, nullptr) != SQLITE_OK)
    throw dbError(QString::fromUtf8(sqlite3_errmsg(db)));
  const QByteArray text = VersionNumberText(version).toUtf8();
  sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(statement);
  const QString error = QString::fromUtf8(sqlite3_errmsg(db));
  sqlite3_finalize(statement);
  if (rc != SQLITE_DONE)
    throw dbError(error);
  // An UPDATE that matches no row is no error to SQLite. Without this test the scripts would be
  // committed with no version recorded and would run again next time.
  if (sqlite3_changes(db) != 1)
    throw dbError(QStringLiteral("The setting DBVersion is missing"));
}

// Rolls back on leaving the scope unless committed.
class NativeTransaction {
public:
  // IMMEDIATE takes the write lock at once, so no other connection can change the database between
  // reading its version and running the scripts.
  explicit NativeTransaction(sqlite3 *db) : m_db(db) { execNative(m_db, "BEGIN IMMEDIATE"); }
  ~NativeTransaction() {
    // Autocommit is on again when SQLite has already rolled back by itself after an error; there
    // is nothing left to undo then. The result of ROLLBACK is ignored, since a destructor must not
    // throw.
    if (!m_done && !sqlite3_get_autocommit(m_db))
      sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void commit() {
    execNative(m_db, "COMMIT");
    // Set only after COMMIT succeeded: if it throws, the destructor still rolls back.
    m_done = true;
  }

private:
  sqlite3 *m_db;
  bool m_done = false;
};

} // namespace

// Opens no transaction of its own; the caller decides what is undone when a statement throws.
void RunBatch(sqlite3 *db, const QString &batch) { runBatch(db, batch); }

// Cuts a script at its GO lines with a small state machine, so that a GO line inside a quoted text
// or block comment does not cut. "A;\nGO\nB;" gives "A;\n" and "B;": the GO line starts at 3, and
// the next batch at 6.
QStringList SplitBatches(const QString &s) {
  enum class State { Normal, Single, Double, Bracket, Backtick, LineComment, BlockComment };
  QStringList batches;
  State state = State::Normal;
  qsizetype batchStart = 0;
  qsizetype i = 0;
  bool atLineStart = true;
  while (i < s.size()) {
    if (atLineStart && state == State::Normal) {
      qsizetype next = 0;
      if (isGoLine(lineAt(s, i, &next))) {
        addBatch(&batches, s, batchStart, i);
        batchStart = next;
        i = next;
        // atLineStart is still true here, so a GO line directly after this one is recognized too.
        continue;
      }
    }
    atLineStart = false;
    const QChar c = s.at(i);
    const QChar n = i + 1 < s.size() ? s.at(i + 1) : QChar();
    switch (state) {
    case State::Normal:
      if (c == QLatin1Char('\''))
        state = State::Single;
      else if (c == QLatin1Char('"'))
        state = State::Double;
      else if (c == QLatin1Char('['))
        state = State::Bracket;
      else if (c == QLatin1Char('`'))
        state = State::Backtick;
      else if (c == QLatin1Char('-') && n == QLatin1Char('-'))
        state = State::LineComment, ++i;
      else if (c == QLatin1Char('/') && n == QLatin1Char('*'))
        state = State::BlockComment, ++i;
      break;
    // A doubled quote inside a quoted text leaves and re-enters it, which
    // lands in the same state.
    case State::Single:
      if (c == QLatin1Char('\''))
        state = State::Normal;
      break;
    case State::Double:
      if (c == QLatin1Char('"'))
        state = State::Normal;
      break;
    case State::Bracket:
      if (c == QLatin1Char(']'))
        state = State::Normal;
      break;
    case State::Backtick:
      if (c == QLatin1Char('`'))
        state = State::Normal;
      break;
    case State::LineComment:
      if (c == QLatin1Char('\n'))
        state = State::Normal;
      break;
    case State::BlockComment:
      if (c == QLatin1Char('*') && n == QLatin1Char('/'))
        state = State::Normal, ++i;
      break;
    }
    // Looks at the last character taken, in whatever state. The line end that closes a line
    // comment counts too, so a GO on the next line is seen.
    if (s.at(i) == QLatin1Char('\n'))
      atLineStart = true;
    ++i;
  }
  addBatch(&batches, s, batchStart, s.size());
  return batches;
}

// Throws when the row is missing or holds no usable number, but takes an empty value as 0, the
// version before all scripts. With storeEmptyAsZero that 0 is also written back.
double ReadDbVersion(bool storeEmptyAsZero) {
  QSqlQuery query(SQLConn());
  query.prepare(QStringLiteral("SELECT SettingValue FROM Setting WHERE SettingName = 'DBVersion'"));
  if (!query.exec())
    throw dbError(query.lastError().text());
  if (!query.next())
    throw dbError(QStringLiteral("The setting DBVersion is missing"));
  const QString text = query.value(0).toString().trimmed();
  query.finish();
  if (text.isEmpty()) {
    if (storeEmptyAsZero) {
      QSqlQuery store(SQLConn());
      if (!store.exec(QStringLiteral("UPDATE Setting SET SettingValue = 0 where SettingName='DBVersion'")))
        throw dbError(store.lastError().text());
    }
    return 0;
  }
  bool ok = false;
  const double version = text.toDouble(&ok);
  if (!ok || !std::isfinite(version) || version < 0)
    throw ZvError(ZvErrorClass::Convert, QStringLiteral("DBVersion is not a number: \"%1\"").arg(text));
  return version;
}

// Fifteen significant digits hide binary rounding: 12.0 gives "12", and 0.1 + 0.2 gives "0.3".
QString VersionNumberText(double version) { return QString::number(version, 'g', 15); }

QList<Script> PendingScripts(const QString &updateDbPath, double dbVersion, const QString &programVersion) {
  if (!QFileInfo(updateDbPath).isFile())
    throw dbError(QStringLiteral("Update database not found: %1").arg(updateDbPath));
  // A fresh name for each call keeps addDatabase() from replacing a connection that is already in
  // use.
  const QString name = QStringLiteral("UpdateDB-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  QList<Script> pending;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(updateDbPath);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    try {
      if (!db.open())
        throw dbError(db.lastError().text());
      QSqlQuery query(db);
      query.prepare(QStringLiteral(
          "SELECT id, DBVer, AppVer, SqlText FROM \"Update\" WHERE DBVer > :version ORDER BY DBVer, id"));
      query.bindValue(QStringLiteral(":version"), dbVersion);
      if (!query.exec())
        throw dbError(query.lastError().text());
      while (query.next()) {
        Script script;
        script.id = query.value(0).toLongLong();
        script.dbVer = query.value(1).toDouble();
        script.appVer = query.value(2).toString().trimmed();
        script.sqlText = query.value(3).toString();
        bool ok = false;
        const bool later = IsNewerVersion(script.appVer, programVersion, &ok);
        // Checked before the comparison is used, so an unreadable AppVer stops the upgrade instead
        // of counting as old or new.
        if (!ok || script.appVer.isEmpty())
          throw ZvError(ZvErrorClass::Convert,
                        QStringLiteral("Script %1 has an invalid AppVer \"%2\"")
                            .arg(VersionNumberText(script.dbVer), script.appVer));
        // Stops at the first script meant for a later program, even if others after it would fit,
        // since they may build on it. With program 2.0 and the AppVers 1.9, 2.1 and 2.0 in DBVer
        // order, only the first is returned.
        if (later)
          break;
        pending.append(script);
      }
    } catch (...) {
      db.close();
      // The query has already been destroyed by leaving the try block; dropping this handle too
      // leaves none when the connection is removed.
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(name);
      throw;
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  return pending;
}

// Turns each ZvError into a Result with a log to show, so the caller need not catch it. The
// rollback is not done here: it is left to the steps object.
Result RunSteps(UpgradeSteps &steps, const QString &updateDbPath, const QString &programVersion) {
  Result result;
  double current = 0;
  // A value below zero means that no script has started, which lets the catch tell a failing
  // script from a failure to read the versions or the script list.
  double runningScript = -1;
  QStringList doneLines;
  try {
    steps.begin();
    current = ReadDbVersion();
    result.dbVersion = current;
    const QList<Script> pending = PendingScripts(updateDbPath, current, programVersion);
    doneLines << QStringLiteral("اتصال به جدول بروزرسانی پایگاه داده با موفقیت برقرار شد");
    if (pending.isEmpty()) {
      result.ok = true;
      result.log << doneLines << QStringLiteral("پایگاه داده کاملا بروز است و نیازی به بروزرسانی ندارد")
                 << QStringLiteral("نسخه پایگاه داده : ") + VersionNumberText(current);
      // Returns without commit(); FileSteps then ends its transaction by rolling back when it is
      // destroyed, and no script has changed anything.
      return result;
    }
    steps.beforeScripts();
    double reached = current;
    for (const Script &script : pending) {
      // A blank script is passed over and does not move the stored version.
      if (script.sqlText.trimmed().isEmpty())
        continue;
      runningScript = script.dbVer;
      steps.runScript(script.sqlText);
      steps.writeDbVersion(script.dbVer);
      reached = script.dbVer;
      doneLines << QStringLiteral("اسکریپت ارتقای پایگاه داده با موفقیت انجام شد شماره اسکریپت :") +
                       VersionNumberText(script.dbVer);
    }
    // A failed check is reported against the last script that ran.
    steps.commit();
    // Set after commit() only, because the checks made there can still fail the run.
    result.ok = true;
    result.dbVersion = reached;
    result.log = doneLines;
  } catch (const ZvError &error) {
    result.ok = false;
    result.dbVersion = current;
    result.errorText = error.message();
    // Keeps just the first line, the one about the connection: the success lines of earlier
    // scripts no longer hold once the run is undone. For the same reason dbVersion goes back to
    // the value read at the start.
    if (runningScript >= 0)
      result.log << doneLines.mid(0, 1) << QStringLiteral("خطا در اجرای اسکریپت ارتقای پایگاه داده شماره اسکریپت :") +
                        VersionNumberText(runningScript);
    else
      result.log << QStringLiteral("اتصال به جدول بروزرسانی پایگاه داده برقرار نشد");
    result.log << error.message();
  }
  return result;
}

namespace {
// The file's part of a run: the native handle, BEGIN IMMEDIATE, references
// checked at the end, integrity_check before the commit.
class FileSteps : public UpgradeSteps {
public:
  // Must come first, since the other steps use m_db, which is null until then.
  void begin() override {
    m_db = nativeHandle();
    m_transaction = std::make_unique<NativeTransaction>(m_db);
  }
  void beforeScripts() override {
    // Table rebuilds need their references checked at the end, not per statement;
    // the check before the commit still refuses any broken reference.
    execNative(m_db, "PRAGMA defer_foreign_keys = ON");
  }
  void runScript(const QString &sqlText) override {
    for (const QString &batch : SplitBatches(sqlText))
      runBatch(m_db, batch);
  }
  // The qualified name is needed: inside the class, the method hides the free function of the same
  // name.
  void writeDbVersion(double version) override { DbUpgrade::writeDbVersion(m_db, version); }
  void commit() override {
    // Runs while the transaction is still open, so a failed check throws before COMMIT and
    // everything can be rolled back.
    checkDatabase(m_db);
    m_transaction->commit();
  }

private:
  sqlite3 *m_db = nullptr;
  std::unique_ptr<NativeTransaction> m_transaction;
};
} // namespace

Result RunUpgrade(const QString &updateDbPath, const QString &programVersion) {
  if (TConnectionForm::serverHandle())
    return RunServerUpgrade(updateDbPath, programVersion);
  // Destroyed when this function returns, which is the moment an uncommitted transaction is rolled
  // back.
  FileSteps steps;
  return RunSteps(steps, updateDbPath, programVersion);
}

} // namespace DbUpgrade

// The database upgrade on a server connection: the same numbered scripts, in
// their server form (common/serversql.h), all of them and their DBVersion in
// one transaction under the write lock of the shop's database. Stations that
// save meanwhile wait for it; a second updater started at the same time waits
// too, then reads the DBVersion the first one left and finds nothing to do.
#include "updater/core/dbupgrade.h"

#include "common/connection.h"
#include "common/records.h"
#include "common/serverquery.h"
#include "common/serversql.h"
#include "common/zverror.h"

namespace DbUpgrade {

namespace {

QString firstWord(const QString &statement) {
  qsizetype i = 0;
  while (i < statement.size() && !statement.at(i).isLetter())
    ++i;
  qsizetype j = i;
  while (j < statement.size() && (statement.at(j).isLetter() || statement.at(j) == QLatin1Char('_')))
    ++j;
  return statement.mid(i, j - i).toUpper();
}

bool managesTransactions(const QString &word) {
  static const QStringList refused = {QStringLiteral("BEGIN"),     QStringLiteral("COMMIT"),  QStringLiteral("END"),
                                      QStringLiteral("ROLLBACK"),  QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"),
                                      QStringLiteral("VACUUM"),    QStringLiteral("ATTACH"),  QStringLiteral("DETACH"),
                                      QStringLiteral("START"),     QStringLiteral("ABORT"),   QStringLiteral("PREPARE")};
  return refused.contains(word);
}

} // namespace

Result RunServerUpgrade(const QString &updateDbPath, const QString &programVersion) {
  Result result;
  double current = 0;
  double runningScript = -1;
  QStringList doneLines;
  try {
    Transaction transaction; // the write lock: other stations and updaters wait here
    current = ReadDbVersion();
    result.dbVersion = current;
    const QList<Script> pending = PendingScripts(updateDbPath, current, programVersion);
    doneLines << QStringLiteral("اتصال به جدول بروزرسانی پایگاه داده با موفقیت برقرار شد");
    if (pending.isEmpty()) {
      result.ok = true;
      result.log << doneLines << QStringLiteral("پایگاه داده کاملا بروز است و نیازی به بروزرسانی ندارد")
                 << QStringLiteral("نسخه پایگاه داده : ") + VersionNumberText(current);
      return result;
    }
    double reached = current;
    for (const Script &script : pending) {
      if (script.sqlText.trimmed().isEmpty())
        continue;
      runningScript = script.dbVer;
      // The whole script at once: its GO batches may refer to each other.
      for (const QString &statement : ServerSql::script(script.sqlText)) {
        if (managesTransactions(firstWord(statement)))
          throw ZvError(ZvErrorClass::Database,
                        QStringLiteral("A script may not manage transactions: %1").arg(statement.left(80)));
        ServerQuery::exec(TConnectionForm::serverHandle(), statement.toUtf8().constData());
      }
      TLib::UpdateOne(QStringLiteral("UPDATE Setting SET SettingValue = ? WHERE SettingName = 'DBVersion'"),
                      {VersionNumberText(script.dbVer)});
      reached = script.dbVer;
      doneLines << QStringLiteral("اسکریپت ارتقای پایگاه داده با موفقیت انجام شد شماره اسکریپت :") +
                       VersionNumberText(script.dbVer);
    }
    // The Persian order follows the program's weights.
    ServerQuery::exec(TConnectionForm::serverHandle(), ServerSql::persianKeyFunction().toUtf8().constData());
    // The server checks every reference as each statement runs.
    transaction.commit();
    result.ok = true;
    result.dbVersion = reached;
    result.log = doneLines;
  } catch (const ZvError &error) {
    result.ok = false;
    result.dbVersion = current;
    result.errorText = error.message();
    if (runningScript >= 0)
      result.log << doneLines.mid(0, 1)
                 << QStringLiteral("خطا در اجرای اسکریپت ارتقای پایگاه داده شماره اسکریپت :") +
                        VersionNumberText(runningScript);
    else
      result.log << QStringLiteral("اتصال به جدول بروزرسانی پایگاه داده برقرار نشد");
    result.log << error.message();
  }
  return result;
}

} // namespace DbUpgrade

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

#include <memory>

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

namespace {
// The server's part of a run: the shop's write lock for the transaction, the
// scripts' server form, the Persian order's function before the commit.
class ServerSteps : public UpgradeSteps {
public:
  void begin() override { m_transaction = std::make_unique<Transaction>(); }
  void runScript(const QString &sqlText) override {
    // The whole script at once: its GO batches may refer to each other.
    for (const QString &statement : ServerSql::script(sqlText)) {
      if (managesTransactions(firstWord(statement)))
        throw ZvError(ZvErrorClass::Database,
                      QStringLiteral("A script may not manage transactions: %1").arg(statement.left(80)));
      ServerQuery::exec(TConnectionForm::serverHandle(), statement.toUtf8().constData());
    }
  }
  void writeDbVersion(double version) override {
    TLib::UpdateOne(QStringLiteral("UPDATE Setting SET SettingValue = ? WHERE SettingName = 'DBVersion'"),
                    {VersionNumberText(version)});
  }
  void commit() override {
    // The Persian order follows the program's weights; the server has checked
    // every reference as each statement ran.
    ServerQuery::exec(TConnectionForm::serverHandle(), ServerSql::persianKeyFunction().toUtf8().constData());
    m_transaction->commit();
  }

private:
  std::unique_ptr<Transaction> m_transaction;
};
} // namespace

Result RunServerUpgrade(const QString &updateDbPath, const QString &programVersion) {
  ServerSteps steps;
  return RunSteps(steps, updateDbPath, programVersion);
}

} // namespace DbUpgrade

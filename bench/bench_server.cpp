// bench_server URI   (or bench_server DB with BENCH_SERVER_URI set: bench/run_all.sh)
//
// The lists on a shop's server database (a bench_generate file brought there
// with pelarin-admin server-import): the invoice list, the customer list and
// search and the customer report, read into a list's rows as the windows read
// them, beside the same server statements through raw libpq on the same
// connection (prepared once, every value of every row touched); and the save
// of a new 100-line invoice beside the same statements (taken from the
// program's own save) replayed raw on a libpq connection of its own. Wall
// times (the server does most of the work on both sides), minimum over the
// runs; RATIO lines as the other benchmarks.
// BENCH_SECOND_STATION=1 keeps invoice_stress writing from a second
// connection meanwhile.
#include "benchcommon.h"

#include "common/calendar.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/connectionsettings.h"
#include "common/fastquery.h"
#include "common/records.h"
#include "common/serverquery.h"
#include "common/serversql.h"
#include "common/zverror.h"
#include "controls/zvgriddata.h"
#include "customers/core/customer_report.h"
#include "customers/core/customer_store.h"
#include "invoices/core/invoice_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <cstdio>

namespace {

using bench::Times;

// The reference: the server's text of the statement prepared once on the
// program's own connection, run with the values as text, every value read.
class RawServer {
public:
  explicit RawServer(PGconn *connection) : m_connection(connection) {}
  long run(const QString &sql, const QVariantList &params) {
    QByteArray &name = m_names[sql];
    if (name.isEmpty()) {
      name = "bench_raw_" + QByteArray::number(m_names.size());
      const QByteArray text = ServerSql::statement(sql).text.toUtf8();
      PQclear(PQprepare(m_connection, name.constData(), text.constData(), 0, nullptr));
    }
    QList<QByteArray> values;
    QList<const char *> pointers;
    for (const QVariant &v : params)
      values << v.toString().toUtf8();
    for (const QByteArray &v : values)
      pointers << v.constData();
    PGresult *r = PQexecPrepared(m_connection, name.constData(), int(values.size()), pointers.constData(), nullptr,
                                 nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
      std::fprintf(stderr, "raw: %s\n", PQresultErrorMessage(r));
      PQclear(r);
      return 0;
    }
    std::size_t sink = 0;
    const int rows = PQntuples(r), columns = PQnfields(r);
    for (int row = 0; row < rows; ++row)
      for (int c = 0; c < columns; ++c)
        sink += std::size_t(PQgetlength(r, row, c)) + std::size_t(*PQgetvalue(r, row, c));
    PQclear(r);
    return rows + long(sink & 0);
  }

private:
  PGconn *m_connection;
  QHash<QString, QByteArray> m_names;
};

// One statement of the program's save as the server got it.
struct Step {
  QByteArray text;
  QVariantList params;
  bool prepared = false;
};

// A key the traced save took: `count` values from `first` (an invoice's id or
// number, its line ids), allocated by the MAX statement of `column`.
struct TakenKey {
  QString column;
  qint64 first = 0;
  qint64 count = 1;
  qint64 now = 0; // the same key as the replay took it
};

// The save's statements replayed through raw libpq on a connection of its own,
// in the one transaction and under the write lock the trace holds: the plain
// queries (BEGIN, the lock, COMMIT) sent as they are, the rest prepared once
// and kept, values as text, every value of every row read. The keys are taken
// again by the replayed MAX statements and put in place of the traced ones,
// so each replay stores one more invoice beside the program's.
class RawSave {
public:
  explicit RawSave(const QString &uri) : m_connection(PQconnectdb(uri.toUtf8().constData())) {
    if (PQstatus(m_connection) != CONNECTION_OK)
      throw ZvError(ZvErrorClass::Database, QString::fromUtf8(PQerrorMessage(m_connection)));
    PQclear(PQexec(m_connection, "SET search_path TO pelarin, public"));
  }
  ~RawSave() { PQfinish(m_connection); }
  RawSave(const RawSave &) = delete;
  RawSave &operator=(const RawSave &) = delete;

  // Replays the steps; the keys' `now` is what this replay took. False (and
  // rolled back) when the server refused a statement.
  bool run(const QList<Step> &steps, QList<TakenKey> &keys) {
    static const QRegularExpression maxKey(QStringLiteral("MAX\\((\\w+)\\) AS MaxKeyField"));
    for (TakenKey &key : keys)
      key.now = 0;
    for (const Step &step : steps) {
      if (!step.prepared) {
        PGresult *r = PQexec(m_connection, step.text.constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok)
          std::fprintf(stderr, "raw save: %s", PQresultErrorMessage(r));
        PQclear(r);
        if (!ok)
          return rollback();
        continue;
      }
      QByteArray &name = m_names[step.text];
      if (name.isEmpty()) {
        name = "raw_save_" + QByteArray::number(m_names.size());
        PQclear(PQprepare(m_connection, name.constData(), step.text.constData(), 0, nullptr));
      }
      QList<QByteArray> values;
      QList<const char *> pointers;
      values.reserve(step.params.size());
      for (const QVariant &v : step.params) {
        const int type = v.metaType().id();
        if (!v.isValid() || v.isNull()) {
          values << QByteArray();
          pointers << nullptr;
          continue;
        }
        if (type == QMetaType::Bool)
          values << QByteArray(v.toBool() ? "1" : "0");
        else if (type == QMetaType::Int || type == QMetaType::LongLong)
          values << QByteArray::number(mapped(v.toLongLong(), keys));
        else
          values << v.toString().toUtf8();
        pointers << values.last().constData();
      }
      PGresult *r = PQexecPrepared(m_connection, name.constData(), int(values.size()), pointers.constData(), nullptr,
                                   nullptr, 0);
      const ExecStatusType status = PQresultStatus(r);
      if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        std::fprintf(stderr, "raw save: %s", PQresultErrorMessage(r));
        PQclear(r);
        return rollback();
      }
      std::size_t sink = 0;
      for (int row = 0; row < PQntuples(r); ++row)
        for (int c = 0; c < PQnfields(r); ++c)
          sink += std::size_t(PQgetlength(r, row, c)) + std::size_t(*PQgetvalue(r, row, c));
      const QRegularExpressionMatch m = maxKey.match(QString::fromUtf8(step.text));
      if (m.hasMatch())
        for (TakenKey &key : keys)
          if (key.column.compare(m.captured(1), Qt::CaseInsensitive) == 0)
            key.now = (PQgetisnull(r, 0, 0) ? 0 : std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10)) + 1;
      PQclear(r);
      m_sink += sink;
    }
    return true;
  }

private:
  static qint64 mapped(qint64 value, const QList<TakenKey> &keys) {
    for (const TakenKey &key : keys)
      if (key.now != 0 && value >= key.first && value < key.first + key.count)
        return key.now + (value - key.first);
    return value;
  }
  bool rollback() {
    PQclear(PQexec(m_connection, "ROLLBACK"));
    return false;
  }
  PGconn *m_connection;
  QHash<QByteArray, QByteArray> m_names;
  std::size_t m_sink = 0;
};

void report(const char *name, const Times &program, const Times &raw, long rows) {
  std::printf("%-28s program %9.2f ms   raw libpq %9.2f ms   %6ld rows\n", name, program.wall, raw.wall, rows);
  bench::ratio(name, program.wall, raw.wall);
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_server URI (a server database filled by server-import of bench_generate's file)\n");
    return 2;
  }
  // run_all.sh hands every benchmark the file; the server is named beside it.
  QString uri = QString::fromLocal8Bit(argv[1]);
  if (!IsServerUri(uri))
    uri = qEnvironmentVariable("BENCH_SERVER_URI");
  if (!IsServerUri(uri)) {
    std::printf("bench_server: no server (BENCH_SERVER_URI unset): skipped\n");
    return 0;
  }
  const int runs = bench::runsFromEnvironment(7);
  QProcess second;
  try {
    TConnectionForm::open(uri);
    if (qEnvironmentVariableIntValue("BENCH_SECOND_STATION") > 0) {
      second.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("invoice_stress")),
                   {uri, QStringLiteral("3600"), QStringLiteral("4242")});
      second.waitForStarted();
    }
    RawServer raw(TConnectionForm::serverHandle());
    std::printf("bench_server: %lld invoices, %lld lines, %lld customers; %s\n",
                TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Factor")).toLongLong(),
                TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM FactorDetails")).toLongLong(),
                TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Person")).toLongLong(),
                second.state() == QProcess::Running ? "a second station writing meanwhile" : "no other station");

    const QString today = TLib::ZvMiladyToShamsiStr(Clock::now());
    const QString columns = QStringLiteral(
        "SELECT Factor.FactorNo, Factor.FactorDate, Factor.PersonId, Factor.PersonFullName, "
        "FactorPrintType.FactorPrintTypeId, FactorPrintType.FactorPrintTypeName, Factor.NaghdPay, Factor.SumPrice, "
        "Factor.SumTakhfif, Factor.SumTax, Factor.TotalPrice, Factor.FactorId, Factor.Pay, Factor.FactorTypeId "
        "FROM Factor LEFT OUTER JOIN FactorPrintType ON Factor.FactorPrintTypeId = FactorPrintType.FactorPrintTypeId ");
    struct Case {
      const char *name;
      QString sql;
      QVariantList params;
    };
    QList<Case> cases{
        {"server_invoice_list_opened",
         columns + QStringLiteral("WHERE (Factor.FactorId IS NOT NULL) AND (Factor.FactorDate <= ?) "
                                  "ORDER BY Factor.FactorId DESC"),
         {today}},
        {"server_invoice_list_sale",
         columns + QStringLiteral("WHERE (Factor.FactorId IS NOT NULL) AND (Factor.FactorTypeId = ?) "
                                  "AND (Factor.FactorDate <= ?) ORDER BY Factor.FactorId DESC"),
         {1, today}},
    };
    const Customers::Statement list = Customers::ListStatement();
    cases.append({"server_customer_list", list.sql, list.params});
    const std::pair<const char *, const char *> needles[] = {
        {"server_customer_search_ali", "علي"}, {"server_customer_search_0912", "0912"}, {"server_customer_search_reza", "رضا"}};
    for (const auto &[name, needle] : needles) {
      const Customers::Statement s = Customers::SearchStatement(QString::fromUtf8(needle));
      cases.append({name, s.sql, s.params});
    }
    const Customers::Statement reportAll = Customers::ReportStatement({});
    cases.append({"server_customer_report", reportAll.sql, reportAll.params});

    ZvGridData rows;
    for (const Case &c : cases) {
      Times program, reference;
      long found = 0;
      for (int i = 0; i < runs; ++i)
        bench::timePair(
            i, program,
            [&] {
              TLib::FastQuery q(c.sql, c.params);
              rows.loadFromFastQuery(q);
              found = rows.rowCount();
            },
            reference, [&] { raw.run(c.sql, c.params); });
      report(c.name, program, reference, found);
    }

    // A new sale of 100 lines, saved whole: 50 goods with stock to spare
    // (each save takes one of each) and 50 services.
    const QList<qint64> options = [] {
      QList<qint64> ids;
      for (const char *sql : {"SELECT KalaOptionId FROM KalaOption WHERE KalaOrKhadamat = 1 AND Number >= 200 "
                              "ORDER BY KalaOptionId LIMIT 50",
                              "SELECT KalaOptionId FROM KalaOption WHERE KalaOrKhadamat = 0 ORDER BY KalaOptionId LIMIT 50"}) {
        TLib::FastQuery q(QString::fromLatin1(sql));
        while (q.next())
          ids << q.intValue(0);
      }
      return ids;
    }();
    const auto newSale = [&options] {
      Invoices::Invoice inv = Invoices::NewInvoice(Invoices::Sale, 0);
      inv.header.PersonFullName = QStringLiteral("مشتري گذري");
      for (qint64 id : options) {
        Invoices::LineEntry e;
        e.kalaOptionId = id;
        e.kalaOptionName = QStringLiteral("کالا يا خدمت");
        e.quantity = QStringLiteral("1");
        e.price = QStringLiteral("125000");
        if (!Invoices::EnterLine(inv, e).ok)
          throw ZvError(ZvErrorClass::Database, QStringLiteral("bench line refused"));
      }
      return inv;
    };
    const auto save = [](Invoices::Invoice &inv) {
      if (!Invoices::SaveInvoice(inv).saved)
        throw ZvError(ZvErrorClass::Database, QStringLiteral("bench save refused"));
    };
    // The statements of one save, taken from the program while it saves.
    QList<Step> steps;
    Invoices::Invoice traced = newSale();
    ServerQuery::setTrace([&steps](const QByteArray &text, const QVariantList &params, bool prepared) {
      steps.append({text, params, prepared});
    });
    save(traced);
    ServerQuery::setTrace({});
    if (qEnvironmentVariableIntValue("BENCH_SHOW_STATEMENTS") > 0)
      for (const Step &step : std::as_const(steps))
        std::printf("  %s %s\n", step.prepared ? "prepared" : "plain   ", step.text.left(110).constData());
    QList<TakenKey> keys{{QStringLiteral("FactorId"), traced.header.FactorId},
                         {QStringLiteral("FactorNo"), traced.header.FactorNo},
                         {QStringLiteral("FactorDetailsId"), traced.lines.first().FactorDetailsId,
                          qint64(traced.lines.size())}};
    RawSave rawSave(uri);
    // The replay stores the same invoice under its own keys, or the figure is void.
    const auto replay = [&] {
      if (!rawSave.run(steps, keys))
        throw ZvError(ZvErrorClass::Database, QStringLiteral("raw save failed"));
    };
    const auto checkReplay = [&] {
      TLib::FastQuery q(QStringLiteral("SELECT f.FactorNo, f.TotalPrice, (SELECT COUNT(*) FROM FactorDetails d "
                                       "WHERE d.FactorId = f.FactorId) FROM Factor f WHERE f.FactorId = ?"),
                        {keys.at(0).now});
      if (!q.next() || q.intValue(0) != keys.at(1).now || q.intValue(1) != traced.header.TotalPrice ||
          q.intValue(2) != traced.lines.size())
        throw ZvError(ZvErrorClass::Database, QStringLiteral("the raw save stored another invoice"));
    };
    replay(); // its statements prepared once, as the program's are
    checkReplay();
    Times program, reference;
    for (int i = 0; i < runs; ++i) {
      Invoices::Invoice inv = newSale();
      bench::timePair(i, program, [&] { save(inv); }, reference, replay);
      checkReplay();
    }
    std::printf("%-28s program %9.2f ms (median %.2f)   raw libpq %9.2f ms (median %.2f)   %lld lines, %lld statements\n",
                "server_save_100_lines", program.wall, program.median(), reference.wall, reference.median(),
                static_cast<long long>(options.size()), static_cast<long long>(steps.size()));
    bench::ratio("server_save_100_lines", program.wall, reference.wall);
    TConnectionForm::destroy();
  } catch (const ZvError &error) {
    std::fprintf(stderr, "bench_server: %s\n", qPrintable(error.message()));
    second.kill();
    second.waitForFinished();
    return 1;
  }
  second.kill();
  second.waitForFinished();
  return 0;
}

// bench_server URI   (or bench_server DB with BENCH_SERVER_URI set: bench/run_all.sh)
//
// The lists on a shop's server database (a bench_generate file brought there
// with pelarin-admin server-import): the invoice list, the customer list and
// search and the customer report, read into a list's rows as the windows read
// them, beside the same server statements through raw libpq on the same
// connection (prepared once, every value of every row touched); and the save
// of a new 100-line invoice. Wall times (the server does most of the work on
// both sides), minimum over the runs; RATIO lines as the other benchmarks.
// BENCH_SECOND_STATION=1 keeps invoice_stress writing from a second
// connection meanwhile.
#include "benchcommon.h"

#include "common/calendar.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/connectionsettings.h"
#include "common/fastquery.h"
#include "common/records.h"
#include "common/serversql.h"
#include "common/zverror.h"
#include "controls/zvgriddata.h"
#include "customers/core/customer_report.h"
#include "customers/core/customer_store.h"
#include "invoices/core/invoice_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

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

    // A new invoice of 100 goods and service lines, saved whole.
    const QList<qint64> options = [] {
      QList<qint64> ids;
      TLib::FastQuery q(QStringLiteral("SELECT KalaOptionId FROM KalaOption WHERE KalaOrKhadamat = 0 ORDER BY KalaOptionId LIMIT 100"));
      while (q.next())
        ids << q.intValue(0);
      return ids;
    }();
    Times save;
    for (int i = 0; i < runs; ++i) {
      Invoices::Invoice inv = Invoices::NewInvoice(Invoices::Sale, 0);
      inv.header.PersonFullName = QStringLiteral("مشتري گذري");
      for (qint64 id : options) {
        Invoices::LineEntry e;
        e.kalaOptionId = id;
        e.kalaOptionName = QStringLiteral("خدمت");
        e.quantity = QStringLiteral("1");
        e.price = QStringLiteral("125000");
        Invoices::EnterLine(inv, e);
      }
      bench::timeOnce(save, [&] { Invoices::SaveInvoice(inv); });
    }
    std::printf("%-28s program %9.2f ms (median %.2f) for %lld lines\n", "server_save_100_lines", save.wall,
                save.median(), static_cast<long long>(options.size()));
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

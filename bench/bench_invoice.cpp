// bench_invoice DB [--once new|resave]
//
// The invoice save and open on a large database (made by bench_generate), on
// a copy of it so the file itself is left as it was:
//  1. saving a new 100-line sale (goods and services, some discounts, official),
//  2. saving it again with 10 lines changed,
//  3. opening a stored 100-line invoice (header, lines with units, stock held),
// each through the program's core (Invoices::SaveInvoice, LoadInvoice) next to
// the same statements through the native SQLite library, prepared once. Times
// are milliseconds; the RATIO lines give program, raw and their ratio (minimums).
//
// --once new|resave performs exactly one such save after the set-up and exits,
// so an outside counter sees one transaction:
//   strace -f -e trace=fsync,fdatasync -c bench_invoice DB --once new
#include "common/connection.h"
#include "common/records.h"
#include "common/zverror.h"
#include "invoices/core/invoice_store.h"
#include "invoices/core/invoicevalues.h"
#include "invoices/factorouteditform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include "benchstats.h"

#include <cstdio>
#include <functional>
#include <string>
#include <map>
#include <vector>

using namespace Invoices;

namespace {

// The printed labels and RATIO names say 100 as fixed text, so they must be changed together with
// this. The reload check in main also compares against it.
constexpr int kLines = 100;
// Each run stores two invoices, one through the core and one through Raw, so the copy grows while
// it is measured. The run number is also the round given to changeTen.
constexpr int kRuns = 25;

struct Option {
  qint64 id;
  QString name;
  qint64 price;
};

// Taken from nanoseconds so that fractions of a millisecond survive; QElapsedTimer::elapsed()
// would give whole milliseconds only.
double msSince(const QElapsedTimer &clock) { return double(clock.nsecsElapsed()) / 1e6; }

// 100 options: goods with plenty of stock and a few services.
std::vector<Option> pickOptions() {
  std::vector<Option> result;
  // The fixed order makes the choice the same each time for the same database. Fewer than 100 rows
  // may come back; newInvoice then uses options more than once.
  QSqlQuery q = TLib::PrepareAndRun(QStringLiteral(
      "SELECT o.KalaOptionId, k.KalaName, o.Price FROM KalaOption o JOIN Kala k ON k.KalaId = o.KalaId "
      "WHERE (o.KalaOrKhadamat = 1 AND o.Number >= 200) OR o.KalaOrKhadamat = 0 ORDER BY o.KalaOptionId LIMIT 100"));
  while (q.next())
    result.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong()});
  return result;
}

Invoice newInvoice(const std::vector<Option> &options) {
  Invoice inv = NewInvoice(Sale);
  inv.header.PersonId = 0;
  inv.header.PersonFullName = QStringLiteral("مشتري آزمون");
  // Raw writes FactorTypeId 1 and FactorPrintTypeId 1 and numbers its invoices within that kind,
  // so both sides have to save an official sale to be comparable.
  SetOfficial(inv, true, nullptr);
  for (int i = 0; i < kLines; ++i) {
    const Option &o = options.at(size_t(i) % options.size());
    LineEntry e;
    e.kalaOptionId = o.id;
    e.kalaOptionName = o.name;
    e.details = o.name + QStringLiteral(" شرح");
    e.quantity = QStringLiteral("1");
    e.price = QString::number(o.price);
    if (i % 4 == 0) {
      e.discount = QStringLiteral("5");
      e.discountUnit = DiscountUnit::Percent;
    }
    const LineResult r = EnterLine(inv, e);
    if (!r.ok)
      throw ZvError(ZvErrorClass::Database, QStringLiteral("line refused: ") + r.message);
  }
  return inv;
}

// Ten lines get another quantity and discount.
void changeTen(Invoice &inv, int round) {
  for (int k = 0; k < 10; ++k) {
    // The lines lie ten apart and the round shifts them: on 100 lines round 3 takes 3, 13 ... 93,
    // and round 24 takes 24 ... 94 and then wraps to 4 and 14. No line is taken twice.
    const int i = (k * 10 + round) % int(inv.lines.size());
    // A reference into the list that EnterLine is about to change, so everything needed is copied
    // into the entry before that call.
    const InvoiceLine &line = inv.lines.at(i);
    LineEntry e;
    e.kalaOptionId = line.KalaOptionId;
    e.kalaOptionName = line.KalaOptionName;
    e.details = line.Details;
    // Quantities cycle through 1 to 3 and discounts through 0 to 6 percent. Round 1 with k = 4
    // gives quantity 1 + 5 % 3 = 3 and a discount of 5.
    e.quantity = QString::number(1 + (round + k) % 3);
    e.price = QString::number(line.Price);
    e.discount = QString::number((round + k) % 7);
    e.discountUnit = DiscountUnit::Percent;
    // The index makes this replace line i, where newInvoice leaves it out to add a line.
    if (!EnterLine(inv, e, i).ok)
      throw ZvError(ZvErrorClass::Database, QStringLiteral("line refused"));
  }
}

// A refusal comes back as a result, not an exception. It is turned into one here so that a save
// that wrote nothing is never timed as a fast one. The invoice is not const: after the call main
// reads its FactorId, and saving the same object again is the resave.
void saveOrThrow(Invoice &inv) {
  const SaveResult r = SaveInvoice(inv);
  if (!r.saved)
    throw ZvError(ZvErrorClass::Database, QStringLiteral("save refused: ") + r.message);
}

// ---- The same statements through the native library ---------------------------------

class Raw {
public:
  // Opened without the create flag, so a wrong path is an error and not a new empty database.
  // Every prepared statement is made here, which keeps their parsing out of the timed calls.
  explicit Raw(const QString &path) {
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw ZvError(ZvErrorClass::Database, QStringLiteral("raw open failed"));
    // foreign_keys and synchronous belong to a connection, not to the file, so what the program
    // set on its own connection does not reach this one.
    exec("PRAGMA foreign_keys = ON");
    exec("PRAGMA journal_mode = DELETE");
    exec("PRAGMA synchronous = EXTRA");
    // The program holds a second connection to the same file; a lock met there is waited for up to
    // five seconds instead of failing at once.
    sqlite3_busy_timeout(m_db, 5000);
    // IMMEDIATE takes the write lock at the start, so no other writer can use up the numbers found
    // by the MAX queries before they are inserted.
    m_begin = prepare("BEGIN IMMEDIATE");
    m_commit = prepare("COMMIT");
    m_maxNo = prepare("SELECT MAX(FactorNo) FROM Factor WHERE FactorPrintTypeId = 1 AND FactorTypeId = 1");
    m_maxId = prepare("SELECT MAX(FactorId) FROM Factor");
    m_maxDetails = prepare("SELECT MAX(FactorDetailsId) FROM FactorDetails");
    m_isGoods = prepare("SELECT KalaOrKhadamat = 1 FROM KalaOption WHERE KalaOptionId = ?");
    // The seven parameters are net sum, discount, tax, line count, total, number and id. The
    // header UPDATE has them in the same order, so both take the same list of values.
    m_insertHeader = prepare(
        "INSERT INTO Factor (FactorTypeId, FactorPrintTypeId, FactorDate, PersonId, PersonFullName, SabtNo, "
        "CodeEghtesadi, Address, CityId, CodePosty, NationalCode, Mobile, Phone, NaghdPay, SumPrice, Cmnt, "
        "SumTakhfif, SumTax, RowNumber, TotalPrice, FactorNo, Pay, FactorId) "
        "VALUES (1,1,'1404/05/01',NULL,'x','','','','','','','','',0,?,'',?,?,?,?,?,0,?)");
    // Parameters 1 to 12 match those of the line UPDATE, so bindLine serves both. After them the
    // INSERT wants FactorId and FactorDetailsId, the UPDATE only FactorDetailsId.
    m_insertLine = prepare("INSERT INTO FactorDetails (Row, KalaOptionId, KalaOptionCode, KalaOptionName, Number, "
                           "VahedId, Price, Takhfif, Tax, SumPrice, Details, TotalPrice, FactorId, FactorDetailsId) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    m_stock = prepare("UPDATE KalaOption SET Number = IFNULL(Number,0) + ? WHERE KalaOptionId = ?");
    m_storedHeader = prepare("SELECT FactorTypeId, FactorPrintTypeId, FactorNo FROM Factor WHERE FactorId = ?");
    // What the stored invoice already took from stock, summed per option; services have no stock
    // and are left out.
    m_held = prepare("SELECT d.KalaOptionId, SUM(d.Number) FROM FactorDetails d JOIN KalaOption o ON "
                     "o.KalaOptionId = d.KalaOptionId WHERE d.FactorId = ? AND o.KalaOrKhadamat = 1 "
                     "GROUP BY d.KalaOptionId");
    m_storedLines = prepare("SELECT * FROM FactorDetails WHERE FactorId = ?");
    m_updateHeader = prepare("UPDATE Factor SET FactorTypeId = 1, FactorPrintTypeId = 1, FactorDate = '1404/05/01', "
                             "PersonId = NULL, PersonFullName = 'x', SabtNo = '', CodeEghtesadi = '', Address = '', "
                             "CityId = '', CodePosty = '', NationalCode = '', Mobile = '', Phone = '', NaghdPay = 0, "
                             "SumPrice = ?, Cmnt = '', SumTakhfif = ?, SumTax = ?, RowNumber = ?, TotalPrice = ?, "
                             "FactorNo = ?, Pay = 0 WHERE FactorId = ?");
    m_updateLine = prepare("UPDATE FactorDetails SET Row = ?, KalaOptionId = ?, KalaOptionCode = ?, "
                           "KalaOptionName = ?, Number = ?, VahedId = ?, Price = ?, Takhfif = ?, Tax = ?, "
                           "SumPrice = ?, Details = ?, TotalPrice = ? WHERE FactorDetailsId = ?");
    m_header = prepare("SELECT * FROM Factor WHERE FactorId = ?");
    m_lines = prepare("SELECT d.*, v.VahedName FROM FactorDetails d LEFT JOIN Vahed v ON v.VahedId = d.VahedId "
                      "WHERE d.FactorId = ? ORDER BY d.Row, d.FactorDetailsId");
  }
  // SQLite refuses to change this inside a transaction, so call it only between saves.
  void setSynchronous(bool full) { exec(full ? "PRAGMA synchronous = EXTRA" : "PRAGMA synchronous = OFF"); }
  ~Raw() {
    // Statements go first: sqlite3_close refuses with SQLITE_BUSY while one is still alive and
    // leaves the connection open.
    for (sqlite3_stmt *s : m_all)
      sqlite3_finalize(s);
    sqlite3_close(m_db);
  }

  // A new invoice of the lines, as the core's save writes it.
  qint64 saveNew(const QVector<InvoiceLine> &lines) {
    // Reading the numbers, the header, the lines and the stock share one transaction, so there is
    // a single commit to wait for.
    step(m_begin);
    const qint64 no = scalar(m_maxNo) + 1;
    const qint64 id = scalar(m_maxId) + 1;
    // Collected per option, so goods standing on several lines cost one UPDATE: two lines of
    // quantity 1 become a single change of -2.
    std::map<qint64, qint64> stock;
    for (const InvoiceLine &l : lines)
      if (isGoods(l.KalaOptionId))
        stock[l.KalaOptionId] -= l.Number;
    qint64 sum = 0, disc = 0, tax = 0, total = 0;
    for (const InvoiceLine &l : lines) {
      // The header's sum is net of discount: a line with SumPrice 1000 and Takhfif 50 adds 950
      // here and 50 to the discount.
      sum += l.SumPrice - l.Takhfif;
      disc += l.Takhfif;
      tax += l.Tax;
      total += l.TotalPrice;
    }
    bind(m_insertHeader, {sum, disc, tax, qint64(lines.size()), total, no, id});
    step(m_insertHeader);
    qint64 detailsId = scalar(m_maxDetails) + 1;
    for (const InvoiceLine &l : lines) {
      bindLine(m_insertLine, l);
      sqlite3_bind_int64(m_insertLine, 13, id);
      sqlite3_bind_int64(m_insertLine, 14, detailsId++);
      step(m_insertLine);
    }
    for (const auto &[option, delta] : stock) {
      bind(m_stock, {delta, option});
      step(m_stock);
    }
    step(m_commit);
    return id;
  }

  // The stored invoice again, with the changed lines rewritten.
  void resave(qint64 id, const QVector<InvoiceLine> &lines, const QVector<int> &changed) {
    step(m_begin);
    bind(m_storedHeader, {id});
    // Stepped directly because step() resets the statement, after which its columns can no longer
    // be read. The number found is written back, so the invoice keeps it.
    sqlite3_step(m_storedHeader);
    const qint64 no = sqlite3_column_int64(m_storedHeader, 2);
    sqlite3_reset(m_storedHeader);
    std::map<qint64, qint64> stock;
    bind(m_held, {id});
    // The old quantities are put back first and the new ones taken off below, leaving the
    // difference. Held 1 and now 3 gives -2; held 1 and still 1 gives 0, and that option needs no
    // UPDATE.
    while (sqlite3_step(m_held) == SQLITE_ROW)
      stock[sqlite3_column_int64(m_held, 0)] += sqlite3_column_int64(m_held, 1);
    sqlite3_reset(m_held);
    bind(m_storedLines, {id});
    // The rows are not used; only the cost of reading them belongs to the measured work.
    readAll(m_storedLines);
    for (const InvoiceLine &l : lines)
      if (isGoods(l.KalaOptionId))
        stock[l.KalaOptionId] -= l.Number;
    qint64 sum = 0, disc = 0, tax = 0, total = 0;
    for (const InvoiceLine &l : lines) {
      sum += l.SumPrice - l.Takhfif;
      disc += l.Takhfif;
      tax += l.Tax;
      total += l.TotalPrice;
    }
    bind(m_updateHeader, {sum, disc, tax, qint64(lines.size()), total, no, id});
    step(m_updateHeader);
    // These are positions in lines, not ids. The lines must come from a loaded invoice, since the
    // UPDATE finds its row by their FactorDetailsId.
    for (int i : changed) {
      bindLine(m_updateLine, lines.at(i));
      sqlite3_bind_int64(m_updateLine, 13, lines.at(i).FactorDetailsId);
      step(m_updateLine);
    }
    for (const auto &[option, delta] : stock)
      if (delta != 0) {
        bind(m_stock, {delta, option});
        step(m_stock);
      }
    step(m_commit);
  }

  // The smallest durable write: one stock figure in its own transaction. The
  // floor any save on this disk pays for its commit.
  void commitFloor(qint64 option) {
    step(m_begin);
    // A real change (+1 then -1): an unchanged row is not written at all.
    m_floorUp = !m_floorUp;
    // Built and parsed on each call, unlike the prepared statements, so the floor includes that
    // small cost.
    exec(std::string("UPDATE KalaOption SET Number = Number ") + (m_floorUp ? "+ 1" : "- 1") +
         " WHERE KalaOptionId = " + std::to_string(option));
    step(m_commit);
  }

  void open(qint64 id) {
    bind(m_header, {id});
    readAll(m_header);
    bind(m_lines, {id});
    readAll(m_lines);
    bind(m_held, {id});
    readAll(m_held);
  }

private:
  // The statement is also recorded in m_all, through which the destructor finalizes it; callers
  // only borrow the pointer.
  sqlite3_stmt *prepare(const char *sql) {
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK)
      throw ZvError(ZvErrorClass::Database, QString::fromUtf8(sqlite3_errmsg(m_db)));
    m_all.push_back(s);
    return s;
  }
  void exec(const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
  void exec(const std::string &sql) { exec(sql.c_str()); }
  void step(sqlite3_stmt *s) {
    const int rc = sqlite3_step(s);
    // Reset before the result is judged, so the statement can be bound again even after a failure.
    // The code was kept beforehand, and the reset leaves the error message of the failed step in
    // place.
    sqlite3_reset(s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
      throw ZvError(ZvErrorClass::Database, QString::fromUtf8(sqlite3_errmsg(m_db)));
  }
  // MAX over an empty table gives one row holding NULL, which reads as 0, so the callers' + 1
  // starts the ids and numbers at 1.
  qint64 scalar(sqlite3_stmt *s) {
    sqlite3_step(s);
    const qint64 v = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    return v;
  }
  // An option that is not found, or whose kind is NULL, counts as no goods and moves no stock.
  bool isGoods(qint64 option) {
    sqlite3_bind_int64(m_isGoods, 1, option);
    const bool goods = sqlite3_step(m_isGoods) == SQLITE_ROW && sqlite3_column_int64(m_isGoods, 0) != 0;
    sqlite3_reset(m_isGoods);
    return goods;
  }
  // Parameters count from 1. SQLite rejects a bind on a statement that was stepped and not reset,
  // which is why each use of a statement ends in a reset.
  void bind(sqlite3_stmt *s, std::initializer_list<qint64> values) {
    int i = 1;
    for (qint64 v : values)
      sqlite3_bind_int64(s, i++, v);
  }
  void bindText(sqlite3_stmt *s, int i, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as the array is gone when this function
    // returns. The length is in bytes, not characters.
    sqlite3_bind_text(s, i, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
  }
  void bindLine(sqlite3_stmt *s, const InvoiceLine &l) {
    sqlite3_bind_int64(s, 1, l.Row);
    sqlite3_bind_int64(s, 2, l.KalaOptionId);
    bindText(s, 3, l.KalaOptionCode);
    bindText(s, 4, l.KalaOptionName);
    sqlite3_bind_int64(s, 5, l.Number);
    // A line without a unit needs an explicit NULL: bindings survive a reset, so the previous
    // line's unit would otherwise be written again.
    if (l.VahedId)
      sqlite3_bind_int64(s, 6, *l.VahedId);
    else
      sqlite3_bind_null(s, 6);
    sqlite3_bind_int64(s, 7, l.Price);
    sqlite3_bind_int64(s, 8, l.Takhfif);
    sqlite3_bind_int64(s, 9, l.Tax);
    sqlite3_bind_int64(s, 10, l.SumPrice);
    bindText(s, 11, l.Details);
    sqlite3_bind_int64(s, 12, l.TotalPrice);
  }
  // Steps every row and reads every column, as the program's reading does.
  void readAll(sqlite3_stmt *s) {
    // Volatile, so the compiler cannot drop the additions whose result nobody uses.
    volatile qint64 sink = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      const int n = sqlite3_column_count(s);
      for (int c = 0; c < n; ++c) {
        sqlite3_value *value = sqlite3_column_value(s, c); // each value read once
        if (sqlite3_value_type(value) == SQLITE_TEXT)
          sink = sink + sqlite3_value_bytes(value) + (sqlite3_value_text(value) ? 1 : 0);
        else
          sink = sink + sqlite3_value_int64(value);
      }
    }
    sqlite3_reset(s);
  }

  sqlite3 *m_db = nullptr;
  // The direction of the last floor write. An even number of calls leaves the stock figure as it
  // was.
  bool m_floorUp = false;
  std::vector<sqlite3_stmt *> m_all;
  sqlite3_stmt *m_begin, *m_commit, *m_maxNo, *m_maxId, *m_maxDetails, *m_isGoods, *m_insertHeader, *m_insertLine,
      *m_stock, *m_storedHeader, *m_held, *m_storedLines, *m_updateHeader, *m_updateLine, *m_header, *m_lines;
};

void printRow(const char *name, const Stats &program, const Stats &raw) {
  std::printf("%-36s program %8.3f / %8.3f   raw %8.3f / %8.3f   (median / min, ms)\n", name, program.median,
              program.min, raw.median, raw.min);
}

void printRatio(const char *name, const Stats &program, const Stats &raw) {
  // Minimums are the runs least disturbed by other work. Program 12 ms and raw 8 ms print a ratio
  // of 1.50; a raw time of zero prints 0.00 instead of dividing.
  std::printf("RATIO %s %.3f %.3f %.2f\n", name, program.min, raw.min, raw.min > 0 ? program.min / raw.min : 0.0);
}

} // namespace

int main(int argc, char **argv) {
  // The platform is chosen while QApplication is constructed, so this has to come before it. A
  // platform or display that is already set is respected.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Checked after QApplication, which removes the options it knows from argc and argv.
  if (argc != 2 && !(argc == 4 && QByteArray(argv[2]) == "--once")) {
    std::fprintf(stderr, "usage: bench_invoice DB [--once new|resave]\n");
    return 1;
  }
  const QString source = QString::fromLocal8Bit(argv[1]);
  const QString copy = source + QStringLiteral(".bench_invoice.db");
  // QFile::copy does not overwrite, so a copy left by an interrupted run would make it fail.
  QFile::remove(copy);
  if (!QFile::copy(source, copy)) {
    std::fprintf(stderr, "cannot copy %s\n", argv[1]);
    return 1;
  }
  // The copy inherits the permissions of its source; a read-only database would otherwise give a
  // copy that cannot be saved to.
  QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
  int rc = 0;
  try {
    TConnectionForm::open(copy);
    const std::vector<Option> options = pickOptions();
    if (options.size() < 10)
      throw ZvError(ZvErrorClass::Database, QStringLiteral("not enough goods options with stock"));

    if (argc == 4) {
      const QByteArray what(argv[3]);
      Invoice inv = newInvoice(options);
      // The first save is preparation: it stores the invoice so that the one between the two
      // markers is a resave.
      if (what == "resave") {
        saveOrThrow(inv);
        changeTen(inv, 1);
      }
      std::fprintf(stderr, "--- the measured save starts\n");
      saveOrThrow(inv);
      std::fprintf(stderr, "--- the measured save ended\n");
    } else {
      // Lives in this branch only, so its connection is closed before the copy is deleted.
      Raw raw(copy);
      // First as the program runs (synchronous EXTRA), then without waiting for
      // the disk, which leaves the work of the program itself.
      for (const bool durable : {true, false}) {
      // Set on both connections, as each has its own setting; otherwise the two sides would be
      // compared under different rules.
      QSqlQuery(SQLConn()).exec(durable ? QStringLiteral("PRAGMA synchronous = EXTRA")
                                        : QStringLiteral("PRAGMA synchronous = OFF"));
      raw.setSynchronous(durable);
      std::vector<double> pNew, pResave, pOpen, rNew, rResave, rOpen, floor;
      for (int run = 0; run < kRuns; ++run) {
        {
          QElapsedTimer clock;
          clock.start();
          raw.commitFloor(options.front().id);
          floor.push_back(msSince(clock));
        }
        // Program and raw take turns within each run, so a slow spell of the disk touches both.
        // Building the invoice stays outside the clock.
        Invoice inv = newInvoice(options);
        QElapsedTimer clock;
        clock.start();
        saveOrThrow(inv);
        pNew.push_back(msSince(clock));

        changeTen(inv, run);
        clock.restart();
        saveOrThrow(inv);
        pResave.push_back(msSince(clock));

        clock.restart();
        const std::optional<Invoice> loaded = LoadInvoice(inv.header.FactorId);
        pOpen.push_back(msSince(clock));
        // Checked after the time is taken; a load that lost lines would otherwise look fast.
        if (!loaded || loaded->lines.size() != kLines)
          throw ZvError(ZvErrorClass::Database, QStringLiteral("reload lost lines"));

        // The same work through the native library, on the same lines.
        Invoice other = newInvoice(options);
        clock.restart();
        const qint64 id = raw.saveNew(other.lines);
        rNew.push_back(msSince(clock));
        // Loaded untimed to get the stored lines with their ids, which the raw resave needs.
        const std::optional<Invoice> stored = LoadInvoice(id);
        Invoice changed = *stored;
        changeTen(changed, run);
        QVector<int> which;
        // The changed lines are found by comparing, so one that came out with its old quantity and
        // discount is not rewritten by Raw.
        for (int i = 0; i < changed.lines.size(); ++i)
          if (changed.lines.at(i).Number != stored->lines.at(i).Number ||
              changed.lines.at(i).Takhfif != stored->lines.at(i).Takhfif)
            which << i;
        clock.restart();
        raw.resave(id, changed.lines, which);
        rResave.push_back(msSince(clock));
        clock.restart();
        raw.open(id);
        rOpen.push_back(msSince(clock));
      }
      const Stats sNew = stats(pNew), sResave = stats(pResave), sOpen = stats(pOpen);
      const Stats qNew = stats(rNew), qResave = stats(rResave), qOpen = stats(rOpen);
      std::printf("%d runs, %d lines per invoice, %s\n", kRuns, kLines,
                  durable ? "synchronous EXTRA (as the program runs)" : "synchronous OFF (no disk waits)");
      printRow("save new 100-line invoice", sNew, qNew);
      printRow("save again, 10 lines changed", sResave, qResave);
      printRow("open 100-line invoice (core)", sOpen, qOpen);
      const Stats sFloor = stats(floor);
      std::printf("%-36s raw %8.3f / %8.3f\n", "one-row commit (the disk's floor)", sFloor.median, sFloor.min);
      if (durable) {
        // The editor on a stored 100-line invoice: built, shown and painted once.
        std::vector<double> paint;
        for (int run = 0; run < 10; ++run) {
          Invoice inv = newInvoice(options);
          saveOrThrow(inv);
          // The editor learns which invoice to show from these two globals, so they are set before
          // it is constructed.
          EditFactorId = inv.header.FactorId;
          IsNewFactor = false;
          QElapsedTimer clock;
          clock.start();
          auto *form = new TFactorOutEditForm;
          form->show();
          // repaint() paints at once. No event loop runs here, so an update() would only queue the
          // painting and the clock would miss it.
          form->repaint();
          paint.push_back(msSince(clock));
          delete form;
        }
        const Stats sPaint = stats(paint);
        std::printf("%-36s program %8.3f / %8.3f\n", "editor on a 100-line invoice, painted", sPaint.median,
                    sPaint.min);
        std::printf("WINDOW invoice_editor_first_paint_100 %.3f\n", sPaint.min);
        printRatio("invoice_save_new_100", sNew, qNew);
        printRatio("invoice_resave_10_changed", sResave, qResave);
        printRatio("invoice_open_100_core", sOpen, qOpen);
      } else {
        // Opening has no ratio in this pass, as synchronous concerns writes only.
        printRatio("invoice_save_new_100_nosync", sNew, qNew);
        printRatio("invoice_resave_10_changed_nosync", sResave, qResave);
      }
      }
    }
    TConnectionForm::destroy();
  } catch (const ZvError &e) {
    std::fprintf(stderr, "bench_invoice: %s\n", qPrintable(e.message()));
    rc = 2;
  }
  // Reached after a ZvError as well, so a failed measurement does not leave the large copy behind.
  QFile::remove(copy);
  return rc;
}

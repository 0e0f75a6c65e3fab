/*
 * Loads, edits, saves, converts, returns and removes invoices. Editing functions such as EnterLine
 * and SetOfficial change only the Invoice in memory; SaveInvoice, ConvertProForma, MakeReturn and
 * RemoveInvoice open a Transaction, read the stored rows again, write, and commit last, so an
 * earlier return leaves nothing written. Stock is a running figure on KalaOption, moved by signed
 * deltas that come from StockSign and the goods quantities of the lines. Updates of a stored
 * header here raise RowVersion, and SaveInvoice compares it with the version the invoice was
 * opened at.
 */
#include "invoices/core/invoice_store.h"

#include "common/appvalues.h"
#include "common/calendar.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/fastquery.h"
#include "common/records.h"
#include "common/settings.h"
#include "common/zverror.h"
#include "taxpayers/core/taxpacket.h"
#include "taxpayers/core/taxqueue.h"
#include "money/core/moneytext.h"
#include "money/core/payments.h"
#include "security/core/securityvalues.h"

#include <QMap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace Invoices {

namespace {

// Widths of the stored text columns; longer values are cut, never refused.
constexpr int kLineCodeWidth = 10;
constexpr int kLineNameWidth = 50;
constexpr int kDetailsWidth = 100;
constexpr int kPersonNameWidth = 100;
constexpr int kCmntWidth = 250;

// A statement run for many rows (the save's line writes), through the kept
// prepared statement of the native reader on either engine.
class Prepared {
public:
  explicit Prepared(const QString &text) : m_text(text) {}
  void run(const QVariantList &params) { TLib::ExecSql(m_text, params); }

private:
  // Only the text is held and handed to ExecSql on each run; no statement handle is owned here, so
  // an object can be dropped at any point.
  QString m_text;
};

// In memory 0 means "none"; the database gets NULL for it, as a bound 0 would read as a reference
// to a row with id 0.
QVariant nullIfZero(qint64 id) { return id == 0 ? QVariant() : QVariant(id); }
QVariant optionalId(const std::optional<qint64> &id) { return id ? QVariant(*id) : QVariant(); }
// NULL, and the invalid value of a query that found no row, both read as an empty string.
QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
// NULL counts as false, so a row whose flag was never filled in reads as off.
bool flag(const QVariant &v) { return !v.isNull() && v.toLongLong() != 0; }

// Invoice numbers are allocated and checked within this pair only, so an official sale 5 and an
// unofficial sale 5 can stand side by side.
QString pairCondition(int factorTypeId, int factorPrintTypeId) {
  // Both are program integers checked to be 1..4 and 1..2.
  return QStringLiteral("FactorPrintTypeId = %1 AND FactorTypeId = %2").arg(factorPrintTypeId).arg(factorTypeId);
}

bool validKind(int kind) { return kind == Sale || kind == Purchase || kind == ProForma; }
// Returns are numbered in their pairs too, but only made by MakeReturn, never saved by the editor.
bool numberedKind(int kind) { return validKind(kind) || kind == SaleReturn; }
bool validPrintType(int type) { return type == Official || type == Unofficial; }

// Goods quantity per option held by the stored lines of an invoice (services
// and options without the goods flag hold nothing).
QHash<qint64, qint64> storedGoodsQuantities(qint64 factorId) {
  QHash<qint64, qint64> result;
  // The goods flag is read from the option as it stands now, since the lines do not record it. Two
  // lines of one option, 2 and 3, come back as a single entry of 5.
  TLib::FastQuery q(QStringLiteral("SELECT d.KalaOptionId, SUM(d.Number) FROM FactorDetails d "
                                   "JOIN KalaOption o ON o.KalaOptionId = d.KalaOptionId "
                                   "WHERE d.FactorId = ? AND o.KalaOrKhadamat = 1 GROUP BY d.KalaOptionId"),
                    {factorId});
  while (q.next())
    result.insert(q.intValue(0), q.intValue(1));
  return result;
}

// Statements that write many rows take them in batches of 2^k rows, the
// largest first (100 lines: 64 + 32 + 4), so a save is a few statements and
// only a few texts are kept prepared.
constexpr int kLargestBatch = 64;
// Needs at < count: with nothing left the halving would end at 0 and the caller's loop would stop
// advancing. For 37 rows the calls give 32, then 4 for the 5 that remain, then 1.
int batchAt(int at, int count) {
  int batch = kLargestBatch;
  while (batch > count - at)
    batch /= 2;
  return batch;
}

// Moves each option's stock by its delta (zero moves nothing); a NULL stock counts as 0.
void moveStock(const QHash<qint64, qint64> &deltas) {
  QList<qint64> options;
  for (auto it = deltas.cbegin(); it != deltas.cend(); ++it)
    if (it.value() != 0)
      options << it.key();
  // A QHash has no stable iteration order; sorting makes the updates run in ascending option order
  // each time.
  std::sort(options.begin(), options.end());
  // One text per batch size, so at most seven (64 down to 1), kept for the life of the process.
  // The hash is shared by all calls without a lock, so they must not run on two threads at once.
  static QHash<int, QString> texts;
  for (int at = 0; at < options.size();) {
    const int batch = batchAt(at, int(options.size()));
    QString &sql = texts[batch];
    if (sql.isEmpty()) {
      QStringList cases, ids;
      for (int i = 0; i < batch; ++i) {
        cases << QStringLiteral("WHEN ? THEN CAST(? AS BIGINT)");
        ids << QStringLiteral("?");
      }
      // The IN list has to name the same options as the CASE. The CASE has no ELSE, so an option
      // outside it would get NULL added, and its stock would turn into NULL.
      sql = QStringLiteral("UPDATE KalaOption SET Number = IFNULL(Number,0) + CASE KalaOptionId ") +
            cases.join(QLatin1Char(' ')) + QStringLiteral(" END WHERE KalaOptionId IN (") +
            ids.join(QLatin1Char(',')) + QStringLiteral(")");
    }
    // The parameters follow the order of the marks in the text: first option and delta in pairs,
    // then the options again for the IN list. Options 4 and 9 with deltas -2 and 3 are bound as 4,
    // -2, 9, 3, 4, 9.
    QVariantList params;
    for (int i = 0; i < batch; ++i)
      params << options.at(at + i) << deltas.value(options.at(at + i));
    for (int i = 0; i < batch; ++i)
      params << options.at(at + i);
    TLib::ExecSql(sql, params);
    at += batch;
  }
}

// New invoice lines, each row its 15 values in the columns' order.
void insertLines(const QVector<QVariantList> &rows) {
  static QHash<int, QString> texts;
  // With no rows the loop body never runs, so SaveInvoice may call this without checking for an
  // empty list.
  for (int at = 0; at < rows.size();) {
    const int batch = batchAt(at, int(rows.size()));
    QString &sql = texts[batch];
    if (sql.isEmpty()) {
      QStringList values;
      for (int i = 0; i < batch; ++i)
        values << QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
      // The column order is a contract with SaveInvoice: its 13 line values first, then FactorId
      // and FactorDetailsId. A column added here needs another mark in each row group, another
      // value there and a larger reserve below.
      sql = QStringLiteral("INSERT INTO FactorDetails (Row, KalaOptionId, KalaOptionCode, KalaOptionName, Number, "
                           "VahedId, Price, Takhfif, Tax, SumPrice, Details, TotalPrice, TaxRate, FactorId, "
                           "FactorDetailsId) VALUES ") +
            values.join(QLatin1Char(','));
    }
    QVariantList params;
    params.reserve(batch * 15);
    // Streaming one QVariantList into another appends its elements, so the rows end up flattened
    // into one list of parameters.
    for (int i = 0; i < batch; ++i)
      params << rows.at(at + i);
    TLib::ExecSql(sql, params);
    at += batch;
  }
}

// Column positions of a result by name, looked up once per query rather
// than for every value of every row.
int columnOf(const TLib::FastQuery &q, const char *name) {
  // Compares without regard to case and takes the first match when two columns share a name. The
  // -1 for an absent column must be tested by the caller before it is used as a position.
  for (int i = 0; i < q.columnCount(); ++i)
    if (q.columnName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

// Positions hold only for the query they were looked up in; a query with another select list needs
// its own LineColumns. taxRate and vahedName may be -1, and lineFromRecord tests those two.
struct LineColumns {
  int id, row, option, code, name, details, number, vahed, price, sum, takhfif, tax, total, taxRate, vahedName;
  explicit LineColumns(const TLib::FastQuery &q)
      : id(columnOf(q, "FactorDetailsId")), row(columnOf(q, "Row")), option(columnOf(q, "KalaOptionId")),
        code(columnOf(q, "KalaOptionCode")), name(columnOf(q, "KalaOptionName")), details(columnOf(q, "Details")),
        number(columnOf(q, "Number")), vahed(columnOf(q, "VahedId")), price(columnOf(q, "Price")),
        sum(columnOf(q, "SumPrice")), takhfif(columnOf(q, "Takhfif")), tax(columnOf(q, "Tax")),
        total(columnOf(q, "TotalPrice")), taxRate(columnOf(q, "TaxRate")), vahedName(columnOf(q, "VahedName")) {}
};

QString textAt(const TLib::FastQuery &q, int column) { return q.isNull(column) ? QString() : q.text(column); }

InvoiceLine lineFromRecord(const TLib::FastQuery &q, const LineColumns &c) {
  InvoiceLine line;
  line.FactorDetailsId = q.intValue(c.id);
  line.Row = int(q.intValue(c.row));
  line.KalaOptionId = q.intValue(c.option);
  line.KalaOptionCode = textAt(q, c.code);
  line.KalaOptionName = textAt(q, c.name);
  line.Details = textAt(q, c.details);
  line.Number = q.intValue(c.number);
  // NULL leaves VahedId unset instead of 0, so that a save writes NULL back and sameStoredLine
  // does not see a change.
  if (!q.isNull(c.vahed))
    line.VahedId = q.intValue(c.vahed);
  line.Price = q.intValue(c.price);
  line.SumPrice = q.intValue(c.sum);
  line.Takhfif = q.intValue(c.takhfif);
  line.Tax = q.intValue(c.tax);
  line.TotalPrice = q.intValue(c.total);
  if (c.taxRate >= 0)
    line.TaxRate = textAt(q, c.taxRate);
  // Only LoadInvoice joins the unit's name. The plain SELECT in SaveInvoice lacks this column, and
  // the name then stays empty.
  if (c.vahedName >= 0)
    line.VahedName = textAt(q, c.vahedName);
  return line;
}

// Decides whether SaveInvoice may skip the update of a line. A column that is newly stored must be
// compared here too, or a change to that column alone would never reach the database. VahedName is
// left out because it is not written with the line.
bool sameStoredLine(const InvoiceLine &a, const InvoiceLine &b) {
  return a.Row == b.Row && a.KalaOptionId == b.KalaOptionId && a.KalaOptionCode == b.KalaOptionCode &&
         a.KalaOptionName == b.KalaOptionName && a.Details == b.Details && a.Number == b.Number &&
         a.VahedId == b.VahedId && a.Price == b.Price && a.SumPrice == b.SumPrice && a.Takhfif == b.Takhfif &&
         a.Tax == b.Tax && a.TotalPrice == b.TotalPrice && a.TaxRate == b.TaxRate;
}

// The amounts a stored line must satisfy; guards the save against a line
// built elsewhere than EnterLine (and against odd rows of older files). The
// tax itself is not re-checked: older files keep the tax a line had when it
// was stored, also after the official flag changed.
bool lineConsistent(const InvoiceLine &line) {
  // The tests run left to right and rely on it: the discount is known to be within the gross
  // before it is subtracted. Price 500, Number 3, SumPrice 1500, Takhfif 100, Tax 126 and
  // TotalPrice 1526 pass; a TotalPrice of 1525 fails.
  qint64 gross = 0, total = 0;
  if (line.KalaOptionId <= 0 || line.Number <= 0 || line.Number > std::numeric_limits<qint32>::max() ||
      line.Price < 0 || __builtin_mul_overflow(line.Price, line.Number, &gross) || gross != line.SumPrice ||
      line.Takhfif < 0 || line.Takhfif > line.SumPrice || line.Tax < 0 ||
      __builtin_add_overflow(line.SumPrice - line.Takhfif, line.Tax, &total) || total != line.TotalPrice)
    return false;
  return true;
}

// SaveInvoice also returns through this after its transaction has opened; leaving without a commit
// is what undoes the writes made so far.
SaveResult refuse(MessageKind kind, const QString &message) {
  SaveResult r;
  r.kind = kind;
  r.message = message;
  return r;
}


} // namespace

// A non-empty TodayDate takes precedence over the clock. New invoices, conversions and returns all
// take their date from here.
QString Today() { return TodayDate.isEmpty() ? TLib::ZvMiladyToShamsiStr(Clock::now()) : TodayDate; }

// ---- Customers --------------------------------------------------------------------

std::optional<InvoicePerson> LoadInvoicePerson(qint64 personId) {
  // Id 0 stands for "no customer", so NewInvoice can pass its preset id on without testing it
  // first.
  if (personId <= 0)
    return std::nullopt;
  QSqlQuery q = TLib::PrepareAndRun(
      QStringLiteral("SELECT PersonFullName, PersonGroupId, NationalCode, RasmiOrNot FROM Person WHERE PersonId = ?"),
      {personId});
  if (!q.next())
    return std::nullopt;
  InvoicePerson p;
  p.PersonId = personId;
  p.PersonFullName = text(q.value(0));
  p.PersonGroupId = q.value(1).toInt();
  p.NationalCode = text(q.value(2)).trimmed();
  // A NULL stays unset, which is not the same as false: NewInvoice then leaves the print type at
  // its default, and OfficialFromSearch falls back on the other fields.
  if (!q.value(3).isNull())
    p.RasmiOrNot = q.value(3).toLongLong() != 0;
  return p;
}

bool OfficialFromSearch(const InvoicePerson &person) {
  // An explicit choice on the person wins in both directions. Without one, the person must be in
  // group 2 and also have a national code that is not blank.
  if (person.RasmiOrNot)
    return *person.RasmiOrNot;
  return person.PersonGroupId == 2 && !person.NationalCode.isEmpty();
}

// ---- Opening ----------------------------------------------------------------------

qint64 NextFactorNo(int factorTypeId, int factorPrintTypeId) {
  // 0 means that no number can be given for this pair. Outside a transaction the result is only a
  // proposal: nothing reserves it, and SaveInvoice allocates again unless the number was typed or
  // is already the invoice's own.
  if (!numberedKind(factorTypeId) || !validPrintType(factorPrintTypeId))
    return 0;
  return TLib::NewMaxKey(QStringLiteral("FactorNo"), QStringLiteral("Factor"),
                         pairCondition(factorTypeId, factorPrintTypeId));
}

bool FactorNoTaken(int factorTypeId, int factorPrintTypeId, qint64 factorNo, qint64 exceptFactorId) {
  if (!numberedKind(factorTypeId) || !validPrintType(factorPrintTypeId))
    return false;
  // Leaving out exceptFactorId lets an invoice keep its own number without being reported as its
  // own duplicate. A new invoice passes 0, the id of an invoice not yet saved.
  return TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Factor WHERE ") +
                               pairCondition(factorTypeId, factorPrintTypeId) +
                               QStringLiteral(" AND FactorNo = ? AND FactorId <> ?"),
                           {factorNo, exceptFactorId})
             .toLongLong() != 0;
}

Invoice NewInvoice(int factorTypeId, qint64 presetPersonId) {
  Invoice invoice;
  // Any other kind, SaleReturn included, falls back to a sale, because returns are built by
  // MakeReturn from an existing sale.
  invoice.header.FactorTypeId = validKind(factorTypeId) ? factorTypeId : Sale;
  invoice.header.FactorDate = Today();
  if (const auto person = LoadInvoicePerson(presetPersonId)) {
    invoice.header.PersonId = person->PersonId;
    invoice.header.PersonFullName = person->PersonFullName;
    if (person->RasmiOrNot)
      invoice.header.FactorPrintTypeId = *person->RasmiOrNot ? Official : Unofficial;
  }
  // Must follow the customer's lookup: the person may switch the print type, and the number
  // belongs to the pair of kind and print type.
  invoice.header.FactorNo = NextFactorNo(invoice.header.FactorTypeId, invoice.header.FactorPrintTypeId);
  return invoice;
}

std::optional<qint64> StoredRowVersion(qint64 factorId) {
  const QVariant v = TLib::ScalarQuery(QStringLiteral("SELECT RowVersion FROM Factor WHERE FactorId = ?"), {factorId});
  // No row gives no value, which a caller can tell apart from a stored version of 0.
  if (!v.isValid())
    return std::nullopt;
  return v.toLongLong();
}

std::optional<Invoice> LoadInvoice(qint64 factorId) {
  TLib::FastQuery h(QStringLiteral("SELECT * FROM Factor WHERE FactorId = ?"), {factorId});
  if (!h.next())
    return std::nullopt;
  Invoice invoice;
  InvoiceHeader &hd = invoice.header;
  // Values are fetched by name, and a column the table does not have gives an invalid QVariant.
  // The conversions below turn that into 0, false or an empty string, so the load goes on without
  // it.
  auto v = [&h](const char *name) {
    const int column = columnOf(h, name);
    return column < 0 ? QVariant() : h.value(column);
  };
  hd.FactorId = factorId;
  hd.FactorTypeId = v("FactorTypeId").toInt();
  hd.FactorPrintTypeId = v("FactorPrintTypeId").toInt() == Official ? Official : Unofficial;
  hd.FactorNo = v("FactorNo").toLongLong();
  hd.FactorDate = text(v("FactorDate"));
  hd.PersonId = v("PersonId").toLongLong();
  hd.PersonFullName = text(v("PersonFullName"));
  hd.SabtNo = text(v("SabtNo"));
  hd.CodeEghtesadi = text(v("CodeEghtesadi"));
  hd.Address = text(v("Address"));
  hd.CityId = text(v("CityId"));
  hd.CodePosty = text(v("CodePosty"));
  hd.NationalCode = text(v("NationalCode"));
  hd.Mobile = text(v("Mobile"));
  hd.Phone = text(v("Phone"));
  hd.NaghdPay = flag(v("NaghdPay"));
  hd.Cmnt = text(v("Cmnt"));
  hd.SumPrice = v("SumPrice").toLongLong();
  hd.SumTakhfif = v("SumTakhfif").toLongLong();
  hd.SumTax = v("SumTax").toLongLong();
  hd.TotalPrice = v("TotalPrice").toLongLong();
  hd.RowNumber = v("RowNumber").toInt();
  hd.Pay = flag(v("Pay"));
  hd.PayDate = text(v("PayDate"));
  hd.RelationNo = text(v("RelationNo"));
  hd.Cancelled = flag(v("Cancelled"));
  hd.ReturnOf = v("ReturnOf").toLongLong();
  invoice.storedTypeId = hd.FactorTypeId;
  // Keeps the stored value as it is, while the header above maps anything but Official to
  // Unofficial. For a row that holds neither, SetKind and SetOfficial will not take the header's
  // pair for the stored one.
  invoice.storedPrintTypeId = v("FactorPrintTypeId").toInt();
  invoice.storedFactorNo = hd.FactorNo;
  invoice.storedRowVersion = v("RowVersion").toLongLong();

  // The LEFT JOIN keeps lines whose unit is NULL or gone. An inner join would drop them from the
  // editor, and the next save would then delete them, since it removes stored lines that are
  // missing from memory.
  TLib::FastQuery d(
      QStringLiteral("SELECT d.*, v.VahedName FROM FactorDetails d LEFT JOIN Vahed v ON v.VahedId = d.VahedId "
                     "WHERE d.FactorId = ? ORDER BY d.Row, d.FactorDetailsId"),
      {factorId});
  const LineColumns columns(d);
  while (d.next())
    invoice.lines.append(lineFromRecord(d, columns));
  // Stored rows may have gaps or repeats; in memory they become 1..n in the order read. A line
  // whose number changes this way differs from its stored copy, so the next save rewrites it.
  Renumber(invoice);
  invoice.storedQuantities = storedGoodsQuantities(factorId);
  return invoice;
}

// ---- Header changes ---------------------------------------------------------------

bool SetKind(Invoice &invoice, int factorTypeId) {
  if (!validKind(factorTypeId))
    return false;
  const bool changed = invoice.header.FactorTypeId != factorTypeId;
  invoice.header.FactorTypeId = factorTypeId;
  // A typed number survives a change of kind as it is; whether it is free in the new pair is
  // tested in SaveInvoice.
  if (changed && !invoice.header.FactorNoTyped) {
    // Switching back to the stored pair restores the number the invoice already owns. A stored
    // sale 12 switched to a pro-forma is offered the next pro-forma number, and switched back it
    // shows 12 again rather than a new sale number.
    const bool backToStoredPair =
        !invoice.isNew() && factorTypeId == invoice.storedTypeId && invoice.header.FactorPrintTypeId == invoice.storedPrintTypeId;
    invoice.header.FactorNo = backToStoredPair ? invoice.storedFactorNo
                                               : NextFactorNo(factorTypeId, invoice.header.FactorPrintTypeId);
  }
  return true;
}

bool SetOfficial(Invoice &invoice, bool official, QString *message) {
  const int type = official ? Official : Unofficial;
  if (invoice.header.FactorPrintTypeId == type)
    return true;
  // The business's rate must be sound before an invoice turns official, also
  // while every line has a rate of its own: the next line may need it.
  if (official && !ParseTaxRate(TLib::ReadSetting(QStringLiteral("TaxValue")))) {
    if (message)
      *message = Msg::BadTaxValue;
    return false;
  }
  // New amounts and rates are gathered first and applied only once every line has succeeded. A
  // line that fails midway leaves the invoice with its old print type, rates and amounts.
  QVector<LineAmounts> repriced;
  QStringList rates;
  repriced.reserve(invoice.lines.size());
  // Lines of the same option share one lookup, so they cannot end up with different rates, and
  // OptionTaxRate runs once per option rather than once per line.
  QHash<qint64, TaxRate> optionRates;
  for (const InvoiceLine &line : invoice.lines) {
    TaxRate rate;
    if (official) {
      auto known = optionRates.constFind(line.KalaOptionId);
      if (known == optionRates.cend()) {
        const auto parsed = OptionTaxRate(line.KalaOptionId, message);
        if (!parsed)
          return false;
        known = optionRates.insert(line.KalaOptionId, *parsed);
      }
      rate = *known;
    }
    const LineCalc calc = RepriceLine(line.amounts(), official, rate);
    if (!calc.ok) {
      if (message)
        *message = calc.message;
      return false;
    }
    repriced.append(calc.amounts);
    rates.append(official ? TLib::TaxRateText(rate) : QString());
  }
  // Rate text and amounts belong together, as shareOf later computes the tax of a partial return
  // from this text. Turning unofficial clears it.
  for (int i = 0; i < invoice.lines.size(); ++i)
    invoice.lines[i].TaxRate = rates.at(i);
  for (int i = 0; i < invoice.lines.size(); ++i)
    invoice.lines[i].setAmounts(repriced.at(i));
  invoice.header.FactorPrintTypeId = type;
  if (!invoice.header.FactorNoTyped) {
    // The same rule as in SetKind: the invoice's own number returns with its stored pair, and any
    // other pair gets a proposal.
    const bool backToStoredPair =
        !invoice.isNew() && invoice.header.FactorTypeId == invoice.storedTypeId && type == invoice.storedPrintTypeId;
    invoice.header.FactorNo = backToStoredPair ? invoice.storedFactorNo
                                               : NextFactorNo(invoice.header.FactorTypeId, type);
  }
  return true;
}

// ---- Lines -----------------------------------------------------------------------

std::optional<TaxRate> OptionTaxRate(qint64 kalaOptionId, QString *message) {
  const QString own = text(TLib::ScalarQuery(QStringLiteral("SELECT TaxRate FROM KalaOption WHERE KalaOptionId = ?"),
                                             {kalaOptionId}))
                          .trimmed();
  // The option's own rate comes first and the TaxValue setting serves only when that is blank,
  // which is also how a missing option reads. An own rate that does not parse is an error, not a
  // reason to fall back, and the message tells which of the two has to be corrected.
  const auto rate = ParseTaxRate(own.isEmpty() ? TLib::ReadSetting(QStringLiteral("TaxValue")) : own);
  if (!rate && message)
    *message = own.isEmpty() ? Msg::BadTaxValue : Msg::BadOptionTaxRate;
  return rate;
}

std::optional<EntryOption> LoadEntryOption(qint64 kalaOptionId) {
  QSqlQuery q = TLib::PrepareAndRun(
      QStringLiteral("SELECT Price, Number, KalaOrKhadamat = 1 FROM KalaOption WHERE KalaOptionId = ?"), {kalaOptionId});
  if (!q.next())
    return std::nullopt;
  EntryOption o;
  o.price = q.value(0).toLongLong();
  o.goods = flag(q.value(2));
  // stock stays unset for a service and for goods without a figure, so "no limit" cannot be
  // mistaken for a stock of 0.
  if (o.goods && !q.value(1).isNull())
    o.stock = q.value(1).toLongLong();
  return o;
}

std::optional<qint64> AvailableStock(const Invoice &invoice, qint64 kalaOptionId, int exceptIndex) {
  // A purchase brings goods in, so no quantity is too large for it. A pro-forma does get a figure
  // here, although it moves no stock.
  if (invoice.header.FactorTypeId == Purchase)
    return std::nullopt;
  QSqlQuery q = TLib::PrepareAndRun(
      QStringLiteral("SELECT Number, KalaOrKhadamat = 1 FROM KalaOption WHERE KalaOptionId = ?"), {kalaOptionId});
  if (!q.next() || q.value(0).isNull() || !flag(q.value(1)))
    return std::nullopt;
  // With a stock of 7 and a stored sale holding 3, the line below gives 7 - (-1 * 3) = 10, the
  // stock as if this invoice had never been saved. Other lines asking for 4 then leave 6. For an
  // invoice never saved the sign is 0 and nothing is given back.
  qint64 available = q.value(0).toLongLong();
  // Give back what the stored invoice moved for this option.
  available -= StockSign(invoice.storedTypeId) * invoice.storedQuantities.value(kalaOptionId);
  // exceptIndex is the line being replaced; counting it would set its old quantity against its new
  // one. With -1 every line counts.
  for (int i = 0; i < invoice.lines.size(); ++i)
    if (i != exceptIndex && invoice.lines.at(i).KalaOptionId == kalaOptionId)
      available -= invoice.lines.at(i).Number;
  return available;
}

LineResult EnterLine(Invoice &invoice, const LineEntry &entry, int replaceIndex) {
  // The checks run in order and the first that fails sets the message and returns. The invoice is
  // assigned to only after the last one, so a refused entry leaves its lines as they were.
  LineResult result;
  // An index past the end is treated as -1, which adds a new line instead of replacing one.
  if (replaceIndex >= invoice.lines.size())
    replaceIndex = -1;
  if (entry.kalaOptionId <= 0 || entry.kalaOptionName.trimmed().isEmpty()) {
    result.message = Msg::NoGoods;
    return result;
  }
  const ParsedAmount quantity = ParseAmount(entry.quantity);
  // A blank quantity, 0 and a negative one share this message; text that cannot be read as an
  // amount gets the next one.
  if (quantity.status == ParsedAmount::Empty || (quantity.status == ParsedAmount::Ok && quantity.value <= 0)) {
    result.message = Msg::QuantityNotPositive;
    return result;
  }
  if (quantity.status != ParsedAmount::Ok) {
    result.message = Msg::QuantityInvalid;
    return result;
  }
  const ParsedAmount price = ParseAmount(entry.price);
  if (price.status == ParsedAmount::Empty) {
    result.message = Msg::PriceEmpty;
    return result;
  }
  if (price.status != ParsedAmount::Ok || price.value < 0) {
    result.message = Msg::PriceInvalid;
    return result;
  }
  ParsedAmount discount = ParseAmount(entry.discount);
  // A blank discount means none and counts as 0, unlike a blank price, which is refused above.
  if (discount.status == ParsedAmount::Empty)
    discount = {ParsedAmount::Ok, 0};
  if (discount.status != ParsedAmount::Ok || discount.value < 0) {
    result.message = Msg::DiscountInvalid;
    return result;
  }

  // Code and unit are taken from the option as stored now, not from the entry. No row means that
  // the option is gone, even if the entry still carries its name.
  QSqlQuery option = TLib::PrepareAndRun(
      QStringLiteral("SELECT o.KalaOptionCode, o.VahedId, v.VahedName FROM KalaOption o "
                     "LEFT JOIN Vahed v ON v.VahedId = o.VahedId WHERE o.KalaOptionId = ?"),
      {entry.kalaOptionId});
  if (!option.next()) {
    result.message = Msg::GoodsMissing;
    return result;
  }

  TaxRate rate;
  if (invoice.header.official()) {
    const auto parsed = OptionTaxRate(entry.kalaOptionId, &result.message); // read anew for every line
    if (!parsed)
      return result;
    rate = *parsed;
  }
  const LineCalc calc = ComputeLine(price.value, quantity.value, discount.value, entry.discountUnit,
                                    invoice.header.official(), rate);
  if (!calc.ok) {
    result.message = calc.message;
    return result;
  }

  // No value means no limit: a purchase, a service, or goods without a figure. AvailableStock has
  // already subtracted the other lines of the same option, so only this line's quantity is
  // compared.
  if (const auto available = AvailableStock(invoice, entry.kalaOptionId, replaceIndex)) {
    if (quantity.value > *available) {
      result.message = Msg::NoStock;
      return result;
    }
  }

  InvoiceLine line;
  // Keeping the stored id makes SaveInvoice update that row. Without it the old row would be
  // deleted and a new one inserted under another id.
  if (replaceIndex >= 0)
    line.FactorDetailsId = invoice.lines.at(replaceIndex).FactorDetailsId;
  line.KalaOptionId = entry.kalaOptionId;
  // The texts are cut to the column widths already here, so the editor shows what will be stored.
  line.KalaOptionCode = text(option.value(0)).left(kLineCodeWidth);
  line.KalaOptionName = entry.kalaOptionName.left(kLineNameWidth);
  line.Details = entry.details.left(kDetailsWidth);
  if (!option.value(1).isNull())
    line.VahedId = option.value(1).toLongLong();
  line.VahedName = text(option.value(2));
  line.setAmounts(calc.amounts);
  if (invoice.header.official())
    line.TaxRate = TLib::TaxRateText(rate);

  // The sums must stay representable too.
  QVector<InvoiceLine> next = invoice.lines;
  if (replaceIndex >= 0)
    next[replaceIndex] = line;
  else
    next.append(line);
  // The totals are tried on a copy that already holds the new line, so an overflow is found before
  // the invoice changes.
  if (!ComputeTotals(next)) {
    result.message = Msg::SumTooLarge;
    return result;
  }
  invoice.lines = std::move(next);
  Renumber(invoice);
  result.ok = true;
  result.index = replaceIndex >= 0 ? replaceIndex : static_cast<int>(invoice.lines.size()) - 1;
  return result;
}

LineResult AddOneOfOption(Invoice &invoice, qint64 kalaOptionId, const QString &kalaName,
                          const QString &kalaOptionName) {
  LineEntry e;
  e.kalaOptionId = kalaOptionId;
  // Only the first line of the option is raised, even when there are several; the loop returns as
  // soon as it has found one.
  for (int i = 0; i < invoice.lines.size(); ++i) {
    const InvoiceLine &line = invoice.lines.at(i);
    if (line.KalaOptionId != kalaOptionId)
      continue;
    // The line goes back through EnterLine with its own name, price and discount, so the stock,
    // the amounts and the tax are worked out again: 2 pieces become 3 only if 3 are available. The
    // discount is carried over as the amount it was and does not grow with the quantity.
    e.kalaOptionName = line.KalaOptionName;
    e.details = line.Details;
    e.quantity = QString::number(line.Number + 1);
    e.price = QString::number(line.Price);
    e.discount = QString::number(line.Takhfif);
    return EnterLine(invoice, e, i);
  }
  const std::optional<EntryOption> option = LoadEntryOption(kalaOptionId);
  if (!option) {
    LineResult refused;
    refused.message = Msg::GoodsMissing;
    return refused;
  }
  e.kalaOptionName = kalaName;
  e.details = kalaName + QLatin1Char(' ') + kalaOptionName;
  e.quantity = QStringLiteral("1");
  e.price = QString::number(option->price);
  e.discount = QStringLiteral("0");
  return EnterLine(invoice, e);
}

// ---- Save ------------------------------------------------------------------------

SaveResult SaveInvoice(Invoice &invoice) { return SaveInvoice(invoice, {}); }

SaveResult SaveInvoice(Invoice &invoice, const QVector<PaymentOnSave> &payOnSave) {
  // All work is done on copies of the header and the lines. The caller's invoice is assigned only
  // after the commit, so a refused save leaves the edits in place to be corrected and saved again.
  InvoiceHeader h = invoice.header;
  for (const PaymentOnSave &p : payOnSave)
    if (p.Amount < 0 || p.PayKind < Money::Cash || p.PayKind > Money::Transfer)
      return refuse(MessageKind::Error, QStringLiteral("پرداخت همراه فاکتور معتبر نیست."));
  if (!validKind(h.FactorTypeId) || !validPrintType(h.FactorPrintTypeId))
    return refuse(MessageKind::Error, QStringLiteral("نوع فاکتور معتبر نیست."));
  // The totals come from the lines; whatever sums the header carried in are overwritten further
  // down.
  const std::optional<Totals> totals = ComputeTotals(invoice.lines);
  if (!totals)
    return refuse(MessageKind::Error, Msg::SumTooLarge);
  if (totals->TotalPrice < 0)
    return refuse(MessageKind::Error, Msg::TotalBelowZero);
  if (totals->SumTakhfif > totals->SumGross)
    return refuse(MessageKind::Error, Msg::DiscountAboveGross);
  if (invoice.lines.isEmpty())
    return refuse(MessageKind::Information, Msg::NoLines);
  for (int i = 0; i < invoice.lines.size(); ++i)
    if (!lineConsistent(invoice.lines.at(i)))
      return refuse(MessageKind::Error,
                    QStringLiteral("ردیف %1 فاکتور نادرست است؛ آن را دوباره وارد کنید.").arg(i + 1));

  QVector<InvoiceLine> lines = invoice.lines;
  for (int i = 0; i < lines.size(); ++i)
    lines[i].Row = i + 1;

  // From here on a return before the commit rolls everything back. The reads below belong inside
  // as well: version, number and stock would prove nothing if another writer could get in between
  // the check and the write.
  Transaction tx;
  const bool isNew = h.FactorId == 0;
  int storedType = 0, storedPrint = 0;
  qint64 storedNo = 0;
  if (!isNew) {
    // Saved over only as it was opened: another window's or station's save,
    // conversion or delete since then is not overwritten.
    TLib::FastQuery s(
        QStringLiteral("SELECT FactorTypeId, FactorPrintTypeId, FactorNo, RowVersion FROM Factor WHERE FactorId = ?"),
        {h.FactorId});
    if (!s.next())
      return refuse(MessageKind::Error, Msg::DeletedElsewhere);
    if (s.intValue(3) != invoice.storedRowVersion)
      return refuse(MessageKind::Error, Msg::ChangedElsewhere);
    // Kind, print type and number are taken from the row itself; the invoice's own stored copies
    // serve only the display while editing.
    storedType = int(s.intValue(0));
    storedPrint = int(s.intValue(1));
    storedNo = s.intValue(2);
  }
  // A sale the tax system has: nothing changes while an answer is awaited or
  // once it is cancelled; an accepted one changes only what a correction may.
  std::optional<Taxpayers::FixedParts> accepted;
  if (!isNew) {
    if (const auto blocked = Taxpayers::ChangeBlockedLocked(h.FactorId))
      return refuse(MessageKind::Warning, *blocked);
    // For an accepted sale the fixed parts are captured before any write, because they are
    // compared near the end with the same parts read after the writes.
    if (Taxpayers::AcceptedOf(h.FactorId))
      accepted = Taxpayers::FixedPartsOf(h.FactorId);
  }

  // The number, inside the transaction: nobody else can take one until commit.
  const bool pairChanged = isNew || storedType != h.FactorTypeId || storedPrint != h.FactorPrintTypeId;
  const QString pair = pairCondition(h.FactorTypeId, h.FactorPrintTypeId);
  QString note;
  if (h.FactorNoTyped && h.FactorNo > 0) {
    // A typed number is looked up only when it is new to this invoice, either as a number or
    // because the pair changed. Typing the number it already has in the same pair passes without a
    // query.
    if (pairChanged || h.FactorNo != storedNo) {
      if (FactorNoTaken(h.FactorTypeId, h.FactorPrintTypeId, h.FactorNo, h.FactorId))
        return refuse(MessageKind::Error, Msg::DuplicateNumber);
    }
  } else if (!pairChanged && storedNo > 0) {
    // Nothing was typed and the pair is unchanged: the stored number stays, whatever the editor
    // proposed.
    h.FactorNo = storedNo;
  } else {
    // The editor's proposal may be outdated by now. If it showed 41 and another invoice has since
    // been saved as 41, this gives 42, and the note tells the user about both numbers.
    const qint64 next = TLib::NewMaxKey(QStringLiteral("FactorNo"), QStringLiteral("Factor"), pair);
    if (h.FactorNo > 0 && h.FactorNo != next)
      note = QStringLiteral("شماره فاکتور %1 در این فاصله به فاکتور دیگری داده شد؛ این فاکتور با شماره %2 ذخیره شد.")
                 .arg(h.FactorNo)
                 .arg(next);
    h.FactorNo = next;
  }

  // The customer's particulars as they are now; a customer deleted meanwhile is dropped.
  h.SabtNo = h.CodeEghtesadi = h.Address = h.CityId = h.CodePosty = h.NationalCode = h.Mobile = h.Phone = QString();
  if (h.PersonId > 0) {
    // The postal code column is spelled CodePosti in Person and CodePosty in Factor; both
    // spellings are real column names and must stay as they are.
    TLib::FastQuery p(QStringLiteral("SELECT SabtNo, CodeEghtesadi, Address, CityId, CodePosti, NationalCode, "
                                     "Mobile, Phone FROM Person WHERE PersonId = ?"),
                      {h.PersonId});
    if (p.next()) {
      h.SabtNo = text(p.value(0));
      h.CodeEghtesadi = text(p.value(1));
      h.Address = text(p.value(2));
      h.CityId = text(p.value(3));
      h.CodePosty = text(p.value(4));
      h.NationalCode = text(p.value(5));
      h.Mobile = text(p.value(6));
      h.Phone = text(p.value(7));
    } else {
      // Only the link is dropped. PersonFullName is kept, so the invoice still names its customer,
      // like one whose name was typed by hand.
      h.PersonId = 0;
    }
  }
  h.PersonFullName = h.PersonFullName.left(kPersonNameWidth);
  h.Cmnt = h.Cmnt.left(kCmntWidth);
  h.SumPrice = totals->SumPrice;
  h.SumTakhfif = totals->SumTakhfif;
  h.SumTax = totals->SumTax;
  h.TotalPrice = totals->TotalPrice;
  h.RowNumber = totals->RowNumber;

  // What was paid stays paid: the total may not fall below it, and a
  // pro-forma takes no payments.
  const qint64 paid = isNew ? 0 : Money::InTransaction::PaidSum(h.FactorId);
  if (paid > 0 && h.FactorTypeId == ProForma)
    return refuse(MessageKind::Error,
                  QStringLiteral("این فاکتور %1 ریال پرداخت دارد و پیش فاکتور نمی‌شود؛ ابتدا پرداخت‌های آن را حذف کنید.")
                      .arg(Money::GroupedAmount(paid)));
  // Equality is allowed: with 800 paid, a new total of 800 is saved as fully paid and 799 is
  // refused.
  if (paid > h.TotalPrice)
    return refuse(MessageKind::Error,
                  QStringLiteral("جمع فاکتور (%1 ریال) از آنچه پرداخت شده (%2 ریال) کمتر می‌شود؛ ابتدا پرداخت‌های آن را اصلاح کنید.")
                      .arg(Money::GroupedAmount(h.TotalPrice), Money::GroupedAmount(paid)));

  // A pro-forma becoming a sale is dated today, as its conversion is.
  if (!isNew && storedType == ProForma && h.FactorTypeId == Sale)
    h.FactorDate = Today();

  // What the stored invoice holds now, read under the write lock.
  QHash<qint64, qint64> stock; // option -> stock delta
  QHash<qint64, qint64> held;  // option -> goods quantity of the stored lines
  QHash<qint64, InvoiceLine> storedLines;
  // For a new invoice storedType is still 0, which gives a sign of 0: there is nothing to undo.
  const int oldSign = StockSign(storedType);
  if (!isNew) {
    held = storedGoodsQuantities(h.FactorId);
    // First undoes what the stored version moved. The new version's movement is added further
    // down, so the hash ends up holding the net difference.
    if (oldSign != 0)
      for (auto it = held.cbegin(); it != held.cend(); ++it)
        stock[it.key()] -= oldSign * it.value();
    TLib::FastQuery d(QStringLiteral("SELECT * FROM FactorDetails WHERE FactorId = ?"), {h.FactorId});
    const LineColumns columns(d);
    while (d.next()) {
      const InvoiceLine line = lineFromRecord(d, columns);
      storedLines.insert(line.FactorDetailsId, line);
    }
  }
  const int newSign = StockSign(h.FactorTypeId);
  QHash<qint64, qint64> newQuantities;
  QHash<qint64, std::optional<qint64>> figures; // goods option -> its stock figure (none: no figure)
  {
    // Which of the lines' options are goods, and their stock, in one
    // statement under the write lock: the ids go in as one bound JSON array.
    QStringList ids;
    for (const InvoiceLine &line : lines)
      ids << QString::number(line.KalaOptionId);
    TLib::FastQuery q(QStringLiteral("SELECT KalaOptionId, Number FROM KalaOption WHERE KalaOrKhadamat = 1 AND "
                                     "KalaOptionId IN (SELECT value FROM json_each(?))"),
                      {QStringLiteral("[") + ids.join(QLatin1Char(',')) + QStringLiteral("]")});
    // Only goods enter this hash, so its keys also answer whether an option is goods or a service.
    // Goods with a NULL stock are present but hold no figure, which is different from being
    // absent.
    while (q.next())
      figures.insert(q.intValue(0), q.isNull(1) ? std::nullopt : std::optional<qint64>(q.intValue(1)));
    for (const InvoiceLine &line : lines)
      if (figures.contains(line.KalaOptionId))
        newQuantities[line.KalaOptionId] += line.Number;
  }
  // Completes the difference. A stored sale of 3 left +3 here; selling 5 now adds -5, and
  // moveStock will apply -2. An option dropped from the lines keeps just its +3 and gets its goods
  // back.
  for (auto it = newQuantities.cbegin(); it != newQuantities.cend(); ++it)
    stock[it.key()] += newSign * it.value();

  // Enough stock for a sale, whatever path made it one (a pro-forma moves no
  // stock: its lines are checked as they are entered, and again when converted).
  if (h.FactorTypeId == Sale) {
    QVector<Shortage> shortages;
    for (int i = 0; i < lines.size(); ++i) {
      const qint64 option = lines.at(i).KalaOptionId;
      if (!newQuantities.contains(option))
        continue; // a service
      bool first = true;
      for (int j = 0; j < i && first; ++j)
        first = lines.at(j).KalaOptionId != option;
      if (!first)
        continue; // one check per option, named by its first line
      // The quantity is summed over all lines of the option, so two lines of 3 against a stock of
      // 5 are short although each would fit alone.
      const qint64 needed = newQuantities.value(option);
      // A stored sale may keep or lower its quantity even when the stock has gone below zero. With
      // a stock of -2 and 5 held, going down to 4 passes here; the test below would refuse it, as
      // only -2 + 5 = 3 count as available.
      if (!isNew && storedType == h.FactorTypeId && needed <= held.value(option))
        continue; // no more than this invoice already had
      const std::optional<qint64> figure = figures.value(option);
      if (!figure)
        continue; // no stock figure limits nothing
      // The stored movement is taken back out of the figure before comparing. A stored purchase of
      // 4 that becomes a sale loses the 4 it brought in: a stock of 10 leaves 6 to sell.
      const qint64 available = *figure - oldSign * held.value(option);
      if (needed <= available)
        continue;
      Shortage shortage;
      shortage.KalaOptionId = option;
      shortage.KalaOptionName = lines.at(i).KalaOptionName;
      shortage.needed = needed;
      shortage.stock = available;
      shortages.append(shortage);
    }
    if (!shortages.isEmpty()) {
      QStringList texts;
      for (const Shortage &shortage : std::as_const(shortages))
        texts << shortage.text();
      SaveResult refused = refuse(MessageKind::Error, texts.join(QStringLiteral("\n")));
      refused.shortages = shortages;
      return refused; // rolled back: nothing was written
    }
  }

  // Header.
  if (isNew)
    h.FactorId = TLib::NewMaxKey(QStringLiteral("FactorId"), QStringLiteral("Factor"));
  // The INSERT and the UPDATE share this list, so its order must match both texts. FactorId stands
  // last because the UPDATE needs it for its WHERE; the INSERT adds a literal 0 for Pay and the
  // user's id after it.
  const QVariantList headerValues{h.FactorTypeId,
                                  h.FactorPrintTypeId,
                                  h.FactorDate,
                                  nullIfZero(h.PersonId),
                                  h.PersonFullName,
                                  h.SabtNo,
                                  h.CodeEghtesadi,
                                  h.Address,
                                  h.CityId,
                                  h.CodePosty,
                                  h.NationalCode,
                                  h.Mobile,
                                  h.Phone,
                                  h.NaghdPay ? 1 : 0,
                                  h.SumPrice,
                                  h.Cmnt,
                                  h.SumTakhfif,
                                  h.SumTax,
                                  h.RowNumber,
                                  h.TotalPrice,
                                  h.FactorNo,
                                  h.FactorId};
  if (isNew) {
    // Pay follows the payments below; the user who made the invoice is kept.
    TLib::ExecSql(QStringLiteral("INSERT INTO Factor (FactorTypeId, FactorPrintTypeId, FactorDate, PersonId, "
                                 "PersonFullName, SabtNo, CodeEghtesadi, Address, CityId, CodePosty, NationalCode, "
                                 "Mobile, Phone, NaghdPay, SumPrice, Cmnt, SumTakhfif, SumTax, RowNumber, TotalPrice, "
                                 "FactorNo, FactorId, Pay, UserId) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,?)"),
                  QVariantList(headerValues) << nullIfZero(CurrentUserId));
  } else {
    // Raising RowVersion makes any other editor that opened the earlier version fail its check.
    // UserId is not in the list, so the maker stays as stored.
    TLib::ExecSql(QStringLiteral("UPDATE Factor SET FactorTypeId = ?, FactorPrintTypeId = ?, FactorDate = ?, "
                                 "PersonId = ?, PersonFullName = ?, SabtNo = ?, CodeEghtesadi = ?, Address = ?, "
                                 "CityId = ?, CodePosty = ?, NationalCode = ?, Mobile = ?, Phone = ?, NaghdPay = ?, "
                                 "SumPrice = ?, Cmnt = ?, SumTakhfif = ?, SumTax = ?, RowNumber = ?, TotalPrice = ?, "
                                 "FactorNo = ?, RowVersion = RowVersion + 1 WHERE FactorId = ?"),
                  headerValues);
  }
  // A cash invoice is paid by its save: what remains becomes one cash payment
  // on the invoice's date. Then Pay and PayDate follow the payments.
  qint64 paidNow = paid;
  // Each payment is measured against what the earlier ones left. With a total of 1000 and 200
  // paid, 500 is accepted; a further 400 is then refused, since only 300 remain, and the whole
  // save goes with it.
  for (const PaymentOnSave &p : payOnSave) {
    if (p.Amount == 0)
      continue;
    if (h.FactorTypeId == ProForma || p.Amount > h.TotalPrice - paidNow)
      return refuse(MessageKind::Error, QStringLiteral("مبلغ پرداخت از جمع فاکتور بیشتر است.")); // rolled back
    Money::InTransaction::AddPayment(h.FactorId, h.FactorDate, p.Amount, p.PayKind, 0, QString());
    paidNow += p.Amount;
  }
  if (h.NaghdPay && h.FactorTypeId != ProForma && paidNow < h.TotalPrice)
    Money::InTransaction::AddPayment(h.FactorId, h.FactorDate, h.TotalPrice - paidNow, Money::Cash, 0, QString());
  // Has to follow the last AddPayment and the header write, since it settles Pay from the payments
  // and the total as they now stand.
  h.Pay = Money::InTransaction::SyncPaid(h.FactorId, &h.PayDate);

  // Lines: rewrite the changed ones, add the new ones, delete the dropped ones.
  {
    // The order must match the values list below, which also feeds insertLines; the id for the
    // WHERE is appended separately.
    const QString columns = QStringLiteral("Row = ?, KalaOptionId = ?, KalaOptionCode = ?, KalaOptionName = ?, "
                                           "Number = ?, VahedId = ?, Price = ?, Takhfif = ?, Tax = ?, "
                                           "SumPrice = ?, Details = ?, TotalPrice = ?, TaxRate = ?");
    std::optional<Prepared> update;
    QVector<QVariantList> inserts;
    qint64 nextDetailsId = 0;
    for (InvoiceLine &line : lines) {
      const QVariantList values{line.Row,     line.KalaOptionId, line.KalaOptionCode, line.KalaOptionName,
                                line.Number,  optionalId(line.VahedId), line.Price,   line.Takhfif,
                                line.Tax,     line.SumPrice,     line.Details,        line.TotalPrice,
                                line.TaxRate.isEmpty() ? QVariant() : QVariant(line.TaxRate)};
      const auto stored = storedLines.constFind(line.FactorDetailsId);
      // A line with id 0, or with an id that is not among this invoice's stored lines, goes to the
      // insert branch and is given a new id there.
      if (line.FactorDetailsId != 0 && stored != storedLines.cend()) {
        const bool same = sameStoredLine(*stored, line);
        // The comparison has to be made before this, because erasing invalidates the iterator.
        // Lines found in memory leave the hash one by one; what is left after the loop are the
        // lines the user dropped, and they are deleted below.
        storedLines.erase(stored);
        if (same)
          continue;
        if (!update)
          update.emplace(QStringLiteral("UPDATE FactorDetails SET ") + columns +
                         QStringLiteral(" WHERE FactorDetailsId = ?"));
        update->run(QVariantList(values) << line.FactorDetailsId);
      } else {
        // The first free id is asked for once and then counted up. The rows are inserted only
        // after the loop, so asking again for each line would return the same id each time.
        if (inserts.isEmpty())
          nextDetailsId = TLib::NewMaxKey(QStringLiteral("FactorDetailsId"), QStringLiteral("FactorDetails"));
        line.FactorDetailsId = nextDetailsId++;
        inserts.append(QVariantList(values) << h.FactorId << line.FactorDetailsId);
      }
    }
    insertLines(inserts);
    if (!storedLines.isEmpty()) {
      Prepared drop(QStringLiteral("DELETE FROM FactorDetails WHERE FactorDetailsId = ?"));
      for (auto it = storedLines.cbegin(); it != storedLines.cend(); ++it)
        drop.run({it.key()});
    }
  }

  // Stock: only the difference to what the invoice held before.
  moveStock(stock);
  // The check runs after the writes because FixedPartsOf works by invoice id, on what the
  // transaction has stored by now. Comparing that with the parts captured at the start shows what
  // the save would alter.
  if (accepted) {
    const QStringList changes = Taxpayers::CorrectionChanges(*accepted, Taxpayers::FixedPartsOf(h.FactorId));
    if (!changes.isEmpty()) {
      SaveResult r = refuse(MessageKind::Warning, CorrectionRefusal(changes));
      r.correctionRefused = true;
      return r; // rolled back: nothing written
    }
  }
  // An official sale goes on the tax system's send queue with the save (its
  // tax ID and serial taken here); one that cannot have a tax ID is still
  // saved, and the preview's check says why. An accepted one never changes
  // without its correction.
  QString queueProblem;
  // QueueLocked stands first so that it runs at every save. With the operands swapped, an invoice
  // that was not accepted before would never be queued.
  if (!Taxpayers::QueueLocked(h.FactorId, &queueProblem) && accepted)
    return refuse(MessageKind::Error, QStringLiteral("اصلاحیه این فاکتور ساخته نشد: ") + queueProblem); // rolled back
  tx.commit();

  // The number is now the invoice's own stored one, so later saves keep it through storedNo, and a
  // change of kind may again propose another.
  h.FactorNoTyped = false;
  invoice.header = h;
  invoice.lines = lines;
  invoice.storedTypeId = h.FactorTypeId;
  invoice.storedPrintTypeId = h.FactorPrintTypeId;
  invoice.storedFactorNo = h.FactorNo;
  invoice.storedQuantities = newQuantities;
  // Must stay in step with the RowVersion + 1 of the UPDATE. If it did not, the next save from
  // this editor would be refused as changed elsewhere.
  invoice.storedRowVersion = isNew ? 0 : invoice.storedRowVersion + 1;
  SaveResult result;
  result.saved = true;
  if (!note.isEmpty()) {
    result.kind = MessageKind::Information;
    result.message = note;
  }
  return result;
}

// ---- Actions on a stored invoice -----------------------------------------------------

namespace {

// Gives back the stock the stored invoice moved.
void giveStockBack(qint64 factorId, int factorTypeId) {
  const int sign = StockSign(factorTypeId);
  if (sign == 0)
    return;
  // Works from the stored lines, so it has to run before they are deleted. A sale of 4 gives -(-1)
  // * 4 = +4, while undoing a return of 1 gives -1.
  QHash<qint64, qint64> back = storedGoodsQuantities(factorId);
  for (auto it = back.begin(); it != back.end(); ++it)
    it.value() = -sign * it.value();
  moveStock(back);
}

// The sale stays, marked cancelled, with its stock given back; the tax system
// is told. The caller holds the transaction.
bool cancelLocked(qint64 factorId, QString *message) {
  // The sale's returns belong to the cancelled deal: together they move nothing.
  giveStockBack(factorId, Sale);
  {
    // For a sale of 5 with 2 returned earlier, the stock had moved by -5 and +2. The +5 above and
    // the -2 here bring the sum to 0; without this step the 2 pieces would be counted back twice.
    TLib::FastQuery r(QStringLiteral("SELECT FactorId FROM Factor WHERE ReturnOf = ?"), {factorId});
    // The ids are collected first, so the stock updates do not run while this result is still
    // being stepped through.
    QVector<qint64> returns;
    while (r.next())
      returns.append(r.intValue(0));
    for (qint64 id : returns)
      giveStockBack(id, SaleReturn);
  }
  // The higher version also stops an editor that still has the sale open from saving over the
  // cancellation.
  TLib::ExecSql(QStringLiteral("UPDATE Factor SET Cancelled = 1, RowVersion = RowVersion + 1 WHERE FactorId = ?"),
                {factorId});
  // Stock and flag have already been written by now, so on false the caller must leave without a
  // commit.
  return Taxpayers::CancelLocked(factorId, message);
}

} // namespace

QString CorrectionRefusal(const QStringList &changes) {
  return QStringLiteral("این فاکتور در سامانه مودیان پذیرفته شده است و اصلاحیه آن نمی‌تواند این‌ها را تغییر "
                        "دهد:\n") +
         changes.join(QLatin1Char('\n')) +
         QStringLiteral("\nبرای این تغییرها فاکتور را ابطال کنید و فاکتور تازه‌ای بسازید.");
}

std::optional<QString> NotEditable(const Invoice &invoice) {
  // No value means that the invoice may be edited. The cancelled state is tested first, so a
  // cancelled return gets that explanation.
  if (invoice.header.Cancelled)
    return QStringLiteral("این فاکتور ابطال شده است و ویرایش نمی‌شود.");
  if (invoice.header.FactorTypeId == SaleReturn)
    return QStringLiteral("برگشت از فروش ویرایش نمی‌شود؛ اگر اشتباه است آن را حذف کنید و دوباره بسازید.");
  return std::nullopt;
}

void AsNewInvoice(Invoice &invoice) {
  InvoiceHeader &h = invoice.header;
  h.FactorId = 0;
  h.FactorNoTyped = false;
  h.FactorDate = Today();
  // Comes after the typed flag is cleared: the copy never takes over the source's number, only a
  // proposal in the same pair.
  h.FactorNo = NextFactorNo(h.FactorTypeId, h.FactorPrintTypeId);
  h.Pay = false;
  h.PayDate.clear();
  h.Cancelled = false;
  h.ReturnOf = 0;
  for (InvoiceLine &line : invoice.lines)
    line.FactorDetailsId = 0;
  // With a stored kind of 0, AvailableStock gives nothing back, so the copy has to find its goods
  // in the stock like any other new invoice.
  invoice.storedTypeId = invoice.storedPrintTypeId = 0;
  invoice.storedFactorNo = 0;
  invoice.storedQuantities.clear();
  invoice.storedRowVersion = 0;
}

RemoveResult RemoveInvoice(qint64 factorId, Money::ChequeFate chequeFate) {
  RemoveResult result;
  Transaction tx;
  TLib::FastQuery k(QStringLiteral("SELECT FactorTypeId, IFNULL(Cancelled, 0) FROM Factor WHERE FactorId = ?"),
                    {factorId});
  if (!k.next()) {
    result.message = QStringLiteral("این فاکتور دیگر وجود ندارد.");
    return result;
  }
  const int kind = int(k.intValue(0));
  const bool cancelled = k.intValue(1) != 0;
  if (kind == SaleReturn) {
    // Only a return the tax system does not have goes; one accepted or
    // awaiting its answer stays.
    const auto entry = Taxpayers::EntryOf(factorId);
    // Any one of these keeps the return: accepted, awaiting an answer, or sent at some time. An
    // entry that only waits in the queue, with SentAt still 0, does not prevent the deletion.
    if (entry && (entry->Status == Taxpayers::Status::Success || entry->Status == Taxpayers::Status::InProgress ||
                  entry->SentAt != 0)) {
      result.message = QStringLiteral("این برگشت از فروش به سامانه مودیان فرستاده شده است و حذف نمی‌شود.");
      return result;
    }
  } else if (const auto blocked = Taxpayers::ChangeBlockedLocked(factorId)) {
    result.message = *blocked;
    return result;
  }
  // An invoice already cancelled is refused, an accepted sale is cancelled and committed, and
  // anything else goes on to be deleted. Testing cancelled before the call to cancelLocked
  // matters, as a second call would give the same stock back again.
  if (cancelled || (kind == Sale && Taxpayers::AcceptedOf(factorId))) {
    // Registered with the tax system: it stays, cancelled.
    if (cancelled || !cancelLocked(factorId, &result.message)) {
      if (result.message.isEmpty())
        result.message = QStringLiteral("این فاکتور ابطال شده است و حذف نمی‌شود.");
      return result;
    }
    tx.commit();
    result.outcome = RemoveResult::Cancelled;
    return result;
  }
  // Read now, because the return's row is gone by the time the sale's paid state is settled again.
  const qint64 saleOf =
      kind == SaleReturn ? TLib::ScalarQuery(QStringLiteral("SELECT ReturnOf FROM Factor WHERE FactorId = ?"), {factorId})
                               .toLongLong()
                         : 0;
  // The stock goes first, while the lines it is computed from still exist. The lines are then
  // deleted before the header they point to.
  giveStockBack(factorId, kind);
  Money::InTransaction::DeletePayments(factorId, chequeFate);
  Taxpayers::ForgetUnsentLocked(factorId);
  TLib::ExecSql(QStringLiteral("DELETE FROM FactorDetails WHERE FactorId = ?"), {factorId});
  TLib::ExecSql(QStringLiteral("DELETE FROM Factor WHERE FactorId = ?"), {factorId});
  if (saleOf != 0)
    Money::InTransaction::SyncPaid(saleOf); // the sale asks for what came back again
  tx.commit();
  result.outcome = RemoveResult::Deleted;
  return result;
}

bool DeleteInvoice(qint64 factorId, Money::ChequeFate chequeFate) {
  // A sale that was cancelled instead of deleted also counts as success here, although its row is
  // still stored. Use RemoveInvoice where the difference matters.
  return RemoveInvoice(factorId, chequeFate).outcome != RemoveResult::Refused;
}

// ---- Returns ---------------------------------------------------------------------------

std::optional<QVector<ReturnableLine>> ReturnableLines(qint64 saleId, QString *message) {
  // Hides the refuse used by the save: this one sets the message and gives no list, which a caller
  // can tell apart from a sale with an empty list.
  auto refuse = [message](const QString &text) -> std::optional<QVector<ReturnableLine>> {
    if (message)
      *message = text;
    return std::nullopt;
  };
  TLib::FastQuery h(QStringLiteral("SELECT FactorTypeId, IFNULL(Cancelled, 0) FROM Factor WHERE FactorId = ?"), {saleId});
  if (!h.next())
    return refuse(QStringLiteral("این فاکتور دیگر وجود ندارد."));
  if (h.intValue(0) != Sale)
    return refuse(QStringLiteral("برگشت از فروش تنها برای فاکتور فروش است."));
  if (h.intValue(1) != 0)
    return refuse(QStringLiteral("این فاکتور ابطال شده است."));
  QVector<ReturnableLine> lines;
  // Earlier returns are counted by the sale line they refer to, not by option, so two lines of the
  // same goods are kept apart. A line of 5 with returns of 1 and 2 gets sold 5 and returned 3. The
  // sale's id is bound twice, once for the subquery and once for the lines.
  TLib::FastQuery q(QStringLiteral("SELECT d.FactorDetailsId, d.Row, d.KalaOptionName, d.Number, "
                                   "(SELECT IFNULL(SUM(r.Number), 0) FROM FactorDetails r JOIN Factor f ON "
                                   "f.FactorId = r.FactorId WHERE f.ReturnOf = ? AND r.ReturnOfDetailsId = "
                                   "d.FactorDetailsId) FROM FactorDetails d WHERE d.FactorId = ? "
                                   "ORDER BY d.Row, d.FactorDetailsId"),
                    {saleId, saleId});
  while (q.next()) {
    ReturnableLine line;
    line.FactorDetailsId = q.intValue(0);
    // Numbered by position in the same order that LoadInvoice uses, so a message about row 2 means
    // the row 2 shown in the editor.
    line.Row = lines.size() + 1;
    line.KalaOptionName = q.isNull(2) ? QString() : q.text(2);
    line.sold = q.intValue(3);
    line.returned = q.intValue(4);
    lines.append(line);
  }
  return lines;
}

namespace {

// A line's amounts for m of its n sold: gross at the unit price, the discount
// and tax in proportion (the tax at the line's rate when it has one), so the
// share of all n is the line itself.
LineAmounts shareOf(const InvoiceLine &line, qint64 m) {
  LineAmounts a;
  // The full quantity returns the stored amounts unchanged, including a tax that the rate might
  // not reproduce exactly.
  if (m == line.Number)
    return line.amounts();
  a.SumPrice = line.Price * m;
  // The product is formed in 128 bits, since discount times quantity can exceed 64. The division
  // cuts the remainder off: of a discount of 100 on 3 pieces, 2 pieces get 66.
  a.Takhfif = qint64(__int128(line.Takhfif) * m / line.Number);
  const qint64 base = a.SumPrice - a.Takhfif;
  std::optional<qint64> tax;
  // The rate is used only when the line really has one. Otherwise, or when TaxOf gives no value,
  // the tax below is the quantity's proportion of the stored tax.
  if (const auto rate = TLib::ParseTaxRate(line.TaxRate); rate && !line.TaxRate.isEmpty())
    tax = TaxOf(base, *rate);
  a.Tax = tax ? *tax : qint64(__int128(line.Tax) * m / line.Number);
  a.TotalPrice = base + a.Tax;
  return a;
}

} // namespace

ReturnResult MakeReturn(qint64 saleId, const QHash<qint64, qint64> &quantities) {
  ReturnResult result;
  Transaction tx;
  if (const auto blocked = Taxpayers::ChangeBlockedLocked(saleId)) {
    result.message = *blocked;
    return result;
  }
  // Read inside the transaction, so the quantities still returnable cannot be used up by another
  // return before this one is written.
  const auto lines = ReturnableLines(saleId, &result.message);
  if (!lines)
    return result;
  bool any = false, all = true;
  for (const ReturnableLine &l : *lines) {
    // A line missing from quantities counts as 0, so callers need to pass only the lines that come
    // back.
    const qint64 q = quantities.value(l.FactorDetailsId);
    if (q < 0 || q > l.left()) {
      result.message = QStringLiteral("از ردیف %1 بیش از %2 برنمی‌گردد.").arg(l.Row).arg(l.left());
      return result;
    }
    any = any || q > 0;
    // Compares with what is still returnable, not with what was sold: of 5 pieces with 2 returned
    // earlier, returning the other 3 completes the line. A line with nothing left agrees with its
    // 0.
    all = all && q == l.left();
  }
  // Has to be tested before all: when every line is already used up, zeros everywhere would also
  // satisfy all and cancel the sale.
  if (!any) {
    result.message = QStringLiteral("هیچ کالایی برای برگشت انتخاب نشده است.");
    return result;
  }
  if (all) {
    if (!cancelLocked(saleId, &result.message))
      return result;
    tx.commit();
    result.outcome = ReturnResult::Cancelled;
    result.FactorId = saleId;
    result.message = QStringLiteral("همه کالاهای این فاکتور برگشت خورد؛ به جای برگشت از فروش، فاکتور ابطال شد.");
    return result;
  }

  // Used without a test below, because ReturnableLines has found the row in this same transaction.
  const auto sale = LoadInvoice(saleId);
  const qint64 returnId = TLib::NewMaxKey(QStringLiteral("FactorId"), QStringLiteral("Factor"));
  QVector<InvoiceLine> back;
  QVector<qint64> ofDetails;
  for (const InvoiceLine &line : sale->lines) {
    const qint64 k = quantities.value(line.FactorDetailsId);
    if (k <= 0)
      continue;
    qint64 before = 0;
    for (const ReturnableLine &l : *lines)
      if (l.FactorDetailsId == line.FactorDetailsId)
        before = l.left();
    // The return takes the difference between two shares, not a share of k, so that rounding adds
    // up. A discount of 100 on 3 pieces returned one at a time has shares of 100, 66, 33 and 0;
    // the returns carry 34, 33 and 33, exactly 100 together.
    const LineAmounts from = shareOf(line, before), to = shareOf(line, before - k);
    InvoiceLine r = line;
    r.Number = k;
    r.SumPrice = from.SumPrice - to.SumPrice;
    r.Takhfif = from.Takhfif - to.Takhfif;
    r.Tax = from.Tax - to.Tax;
    r.TotalPrice = from.TotalPrice - to.TotalPrice;
    r.Row = back.size() + 1;
    back.append(r);
    // Runs parallel to back: entry i is the sale line that back line i came from, and the two
    // lists must be appended to together.
    ofDetails.append(line.FactorDetailsId);
  }
  const std::optional<Totals> totals = ComputeTotals(back);
  const int printType = sale->header.FactorPrintTypeId;
  // The customer's particulars are copied from the sale's row and not from Person, so the return
  // repeats what the sale says even if the person has been edited since. NaghdPay and Pay start at
  // 0.
  TLib::ExecSql(
      QStringLiteral("INSERT INTO Factor (FactorId, FactorTypeId, FactorPrintTypeId, FactorDate, PersonId, "
                     "PersonFullName, SabtNo, CodeEghtesadi, Address, CityId, CodePosty, NationalCode, Mobile, Phone, "
                     "NaghdPay, SumPrice, Cmnt, SumTakhfif, SumTax, RowNumber, TotalPrice, FactorNo, Pay, UserId, "
                     "ReturnOf) SELECT ?, ?, FactorPrintTypeId, ?, PersonId, PersonFullName, SabtNo, CodeEghtesadi, "
                     "Address, CityId, CodePosty, NationalCode, Mobile, Phone, 0, ?, ?, ?, ?, ?, ?, ?, 0, ?, FactorId "
                     "FROM Factor WHERE FactorId = ?"),
      {returnId, int(SaleReturn), Today(), totals->SumPrice,
       QStringLiteral("برگشت از فاکتور فروش ش ") + QString::number(sale->header.FactorNo), totals->SumTakhfif,
       totals->SumTax, int(back.size()), totals->TotalPrice, NextFactorNo(SaleReturn, printType),
       nullIfZero(CurrentUserId), saleId});
  {
    Prepared insert(QStringLiteral("INSERT INTO FactorDetails (FactorDetailsId, FactorId, Row, KalaOptionId, "
                                   "KalaOptionCode, KalaOptionName, Number, VahedId, Price, Takhfif, Tax, SumPrice, "
                                   "Details, TotalPrice, TaxRate, ReturnOfDetailsId) "
                                   "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    qint64 id = TLib::NewMaxKey(QStringLiteral("FactorDetailsId"), QStringLiteral("FactorDetails"));
    for (int i = 0; i < back.size(); ++i) {
      const InvoiceLine &r = back.at(i);
      // The last value ties each line to its sale line; ReturnableLines sums by it, so without it
      // the same pieces could be returned again.
      insert.run({id++, returnId, r.Row, r.KalaOptionId, r.KalaOptionCode, r.KalaOptionName, r.Number,
                  optionalId(r.VahedId), r.Price, r.Takhfif, r.Tax, r.SumPrice, r.Details, r.TotalPrice,
                  r.TaxRate.isEmpty() ? QVariant() : QVariant(r.TaxRate), ofDetails.at(i)});
    }
  }
  // Reads the lines just inserted, so it cannot move up. The quantities are used with a plus sign,
  // which agrees with StockSign for a return; services are not among them.
  moveStock(storedGoodsQuantities(returnId)); // the goods come back
  // A failure here drops the whole return, lines and stock included, since the commit has not been
  // reached.
  if (sale->header.FactorPrintTypeId == Official && !Taxpayers::QueueReturnLocked(returnId, saleId, &result.message))
    return result;
  Money::InTransaction::SyncPaid(returnId); // the sale asks less now
  result.refundable = Money::Refundable(returnId);
  tx.commit();
  result.outcome = ReturnResult::Returned;
  result.FactorId = returnId;
  return result;
}

QString Shortage::text() const {
  // An unset stock leaves the place after its label blank instead of claiming 0.
  return QStringLiteral("محصول: ") + KalaOptionName + QStringLiteral(" موجودی: ") +
         (stock ? QString::number(*stock) : QString()) + QStringLiteral("\r\n") +
         QStringLiteral("موجودی محصول کم است");
}

QString ConvertResult::successText() const {
  return QStringLiteral("ش فاکتور : ") + QString::number(FactorNo) + QStringLiteral("\r\n") +
         QStringLiteral("با موفقیت به فاکتور تبدیل شد");
}

ConvertResult ConvertProForma(qint64 factorId) {
  ConvertResult result;
  Transaction tx;
  QSqlQuery h = TLib::PrepareAndRun(
      QStringLiteral("SELECT FactorTypeId, FactorPrintTypeId FROM Factor WHERE FactorId = ?"), {factorId});
  if (!h.next()) {
    result.message = QStringLiteral("این فاکتور دیگر وجود ندارد.");
    return result;
  }
  if (h.value(0).toInt() != ProForma) {
    result.message = QStringLiteral("این فاکتور پیش فاکتور نیست.");
    return result;
  }
  const int printType = h.value(1).toInt() == Official ? Official : Unofficial;
  // Closes the SELECT before the statements below write and commit; both values have been read
  // from it by now.
  h.finish();

  // One check per option over all its lines: two lines of 3 against a stock of 5 are short.
  struct Need {
    qint64 option;
    QString name;
    qint64 quantity;
    QVariant stock;
  };
  QVector<Need> needs;
  {
    // Services are left out by the goods flag. o.Number is in the GROUP BY only because it is
    // selected as it is; an option has one figure, so this does not split its group.
    QSqlQuery q = TLib::PrepareAndRun(
        QStringLiteral("SELECT d.KalaOptionId, MIN(d.Row), SUM(d.Number), o.Number FROM FactorDetails d "
                       "JOIN KalaOption o ON o.KalaOptionId = d.KalaOptionId "
                       "WHERE d.FactorId = ? AND o.KalaOrKhadamat = 1 GROUP BY d.KalaOptionId, o.Number ORDER BY MIN(d.Row)"),
        {factorId});
    while (q.next())
      needs.append({q.value(0).toLongLong(), QString(), q.value(2).toLongLong(), q.value(3)});
  }
  for (Need &need : needs) {
    // An option without a stock figure limits nothing, as in the editor; the
    // move below then counts it from 0.
    if (need.stock.isNull() || need.quantity <= need.stock.toLongLong())
      continue;
    Shortage s;
    s.KalaOptionId = need.option;
    // The name comes from the invoice's first line of that option, so the message uses the wording
    // the user sees on the invoice.
    s.KalaOptionName = text(TLib::ScalarQuery(
        QStringLiteral("SELECT KalaOptionName FROM FactorDetails WHERE FactorId = ? AND KalaOptionId = ? "
                       "ORDER BY Row, FactorDetailsId LIMIT 1"),
        {factorId, need.option}));
    s.needed = need.quantity;
    if (!need.stock.isNull())
      s.stock = need.stock.toLongLong();
    // The loop goes on after a shortage, so the result lists every option that is short and not
    // just the first.
    result.shortages.append(s);
  }
  if (!result.shortages.isEmpty())
    return result; // rolled back: nothing was written

  {
    // A pro-forma has moved no stock so far, so there is nothing to undo: the full quantity goes
    // out, and a need of 3 becomes -3.
    QHash<qint64, qint64> taken;
    for (const Need &need : needs)
      taken[need.option] -= need.quantity;
    moveStock(taken);
  }
  // The old number belongs to the pro-forma series. The sale takes the next one of its own pair,
  // allocated inside the transaction.
  result.FactorNo = TLib::NewMaxKey(QStringLiteral("FactorNo"), QStringLiteral("Factor"), pairCondition(Sale, printType));
  TLib::ExecSql(QStringLiteral("UPDATE Factor SET FactorTypeId = ?, FactorDate = ?, FactorNo = ?, "
                               "RowVersion = RowVersion + 1 WHERE FactorId = ?"),
                {int(Sale), Today(), result.FactorNo, factorId});
  // Comes after the kind has changed, so the paid state is settled for a sale and no longer for a
  // pro-forma.
  Money::InTransaction::SyncPaid(factorId);
  // The result is not tested: a sale that cannot be queued is still converted.
  Taxpayers::QueueLocked(factorId, nullptr); // a new official sale, as at a save
  tx.commit();
  result.converted = true;
  return result;
}

bool SetPaid(qint64 factorId, bool paid, Money::ChequeFate chequeFate) {
  const Money::PaidState state = Money::ReadPaidState(factorId);
  // Neither a pro-forma nor a return can be marked as paid or unpaid here, and an invoice that
  // does not exist gives the same false.
  if (!state.exists || state.FactorTypeId == ProForma || state.FactorTypeId == SaleReturn)
    return false;
  if (TLib::ScalarQuery(QStringLiteral("SELECT IFNULL(Cancelled, 0) FROM Factor WHERE FactorId = ?"), {factorId}).toInt() != 0)
    return false; // its payments stay as they were when it was cancelled
  // Paying adds what is still open and leaves earlier payments alone, whereas marking as unpaid
  // clears the payments. chequeFate matters only in that second case.
  if (paid)
    return Money::PayRemainder(factorId).ok;
  Money::ClearPayments(factorId, chequeFate);
  return true;
}

} // namespace Invoices

#include "controls/zvgriddata.h"

#include "common/zverror.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <sqlite3.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// Distinct texts a column pools before pooling stops paying off, the size of
// its table (a power of two, twice the limit) and the longest text pooled.
constexpr int kPoolLimit = 4096;
constexpr std::size_t kPoolSlots = 8192;
constexpr qsizetype kPooledLength = 64;
constexpr quint32 kFreeSlot = 0xFFFFFFFFu; // the length of an empty slot

ZvGridData::Kind kindOf(const QVariant &value) {
  switch (value.metaType().id()) {
  case QMetaType::Bool:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar:
  case QMetaType::Long:
  case QMetaType::ULong:
    return ZvGridData::Kind::Integer;
  case QMetaType::ULongLong:
    return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()) ? ZvGridData::Kind::Integer
                                                                              : ZvGridData::Kind::Real;
  case QMetaType::Double:
  case QMetaType::Float:
    return ZvGridData::Kind::Real;
  case QMetaType::QString:
    return ZvGridData::Kind::Text;
  default:
    return ZvGridData::Kind::Variant;
  }
}

// Sort weights of the Persian alphabet. Letters go to a private range so that
// they follow Latin text and keep the Persian order among themselves.
struct PersianWeights {
  std::array<quint16, 0x0700 - 0x0600> table{};
  PersianWeights() {
    for (int i = 0; i < int(table.size()); ++i)
      table[i] = quint16(0x0600 + i);
    // Letters that sort alike share a rank.
    const char16_t *order[] = {
        u"\u0622",             // alef madda
        u"\u0627\u0623\u0625", // alef, alef hamza above/below
        u"\u0621",             // hamza
        u"\u0628", u"\u067E", u"\u062A", u"\u062B", u"\u062C", u"\u0686", u"\u062D", u"\u062E",
        u"\u062F", u"\u0630", u"\u0631", u"\u0632", u"\u0698", u"\u0633", u"\u0634", u"\u0635",
        u"\u0636", u"\u0637", u"\u0638", u"\u0639", u"\u063A", u"\u0641", u"\u0642",
        u"\u06A9\u0643",             // keheh, Arabic kaf
        u"\u06AF", u"\u0644", u"\u0645", u"\u0646",
        u"\u0648\u0624",             // waw, waw hamza
        u"\u0647\u0629\u06C0\u06C1", // heh, teh marbuta, heh with yeh
        u"\u06CC\u064A\u0649\u0626", // Persian yeh, Arabic yeh, alef maksura, yeh hamza
    };
    quint16 rank = 0xF000;
    for (const char16_t *group : order) {
      for (const char16_t *c = group; *c; ++c)
        table[*c - 0x0600] = rank;
      ++rank;
    }
    for (int d = 0; d < 10; ++d) {
      table[0x06F0 + d - 0x0600] = quint16('0' + d); // Persian digits
      table[0x0660 + d - 0x0600] = quint16('0' + d); // Arabic-Indic digits
    }
  }
  quint16 weight(char16_t c) const {
    if (c >= 0x0600 && c < 0x0700)
      return table[c - 0x0600];
    if (c == 0x200C) // zero-width non-joiner sorts as a blank
      return ' ';
    return c;
  }
};

const PersianWeights &weights() {
  static const PersianWeights w;
  return w;
}

} // namespace

// ---------------------------------------------------------------- ZvGridRecord

QVariant ZvGridRecord::value(const QString &field) const {
  const int f = m_data.fieldIndex(field);
  return m_data.isFilled(m_row, f) ? m_data.value(m_row, f) : QVariant();
}

qint64 ZvGridRecord::intValue(const QString &field) const {
  const int f = m_data.fieldIndex(field);
  return m_data.isFilled(m_row, f) ? m_data.intValue(m_row, f) : 0;
}

QString ZvGridRecord::text(const QString &field) const {
  const int f = m_data.fieldIndex(field);
  return m_data.isFilled(m_row, f) ? m_data.text(m_row, f) : QString();
}

bool ZvGridRecord::isNull(const QString &field) const {
  const int f = m_data.fieldIndex(field);
  return !m_data.isFilled(m_row, f) || m_data.isNull(m_row, f);
}

// ------------------------------------------------------------------ ZvGridData

void ZvGridData::addCalcField(const QString &name, CalcFunction function) {
  m_calcNames << name;
  m_calcFunctions.push_back(std::move(function));
}

void ZvGridData::clearCalcFields() {
  m_calcNames.clear();
  m_calcFunctions.clear();
}

void ZvGridData::reset(const QStringList &fieldNames) {
  m_columns.clear();
  m_index.clear();
  m_exactIndex.clear();
  m_rowCount = 0;
  m_readFieldCount = int(fieldNames.size());
  const QStringList all = fieldNames + m_calcNames;
  m_columns.resize(all.size());
  for (int i = 0; i < all.size(); ++i) {
    m_columns[i].name = all[i];
    // A later field of the same name does not hide the first one.
    if (!m_index.contains(all[i].toLower()))
      m_index.insert(all[i].toLower(), i);
    if (!m_exactIndex.contains(all[i]))
      m_exactIndex.insert(all[i], i);
  }
}

void ZvGridData::reserve(int rows) {
  for (Column &c : m_columns)
    c.nulls.reserve(rows);
}

int ZvGridData::fieldIndex(const QString &name) const {
  // Names usually come as the query wrote them; other cases are found too.
  const auto exact = m_exactIndex.constFind(name);
  if (exact != m_exactIndex.constEnd())
    return exact.value();
  return m_index.value(name.toLower(), -1);
}

QStringList ZvGridData::fieldNames() const {
  QStringList names;
  for (const Column &c : m_columns)
    names << c.name;
  return names;
}

bool ZvGridData::isNumeric(int field) const {
  const Kind k = m_columns[field].kind;
  return k == Kind::Integer || k == Kind::Real;
}

ZvGridData::Span ZvGridData::storeText(Column &column, QStringView text) {
  // A repeat of the last text (lists read in key order repeat dates and
  // names, calculations return a few texts) shares its span.
  if (column.hasLast && column.view(column.lastSpan) == text)
    return column.lastSpan;
  const bool poolable = column.pooling && text.size() <= kPooledLength;
  std::size_t slot = 0;
  if (poolable) {
    if (column.pool.empty())
      column.pool.assign(kPoolSlots, Span{0, kFreeSlot});
    slot = qHash(text) & (kPoolSlots - 1);
    while (column.pool[slot].length != kFreeSlot) {
      if (column.view(column.pool[slot]) == text) {
        column.lastSpan = column.pool[slot];
        column.hasLast = true;
        return column.lastSpan;
      }
      slot = (slot + 1) & (kPoolSlots - 1);
    }
  }
  const Span span{quint32(column.chars.size()), quint32(text.size())};
  column.chars.insert(column.chars.end(), reinterpret_cast<const char16_t *>(text.data()),
                      reinterpret_cast<const char16_t *>(text.data()) + text.size());
  if (poolable) {
    if (column.pooled < kPoolLimit) {
      column.pool[slot] = span;
      ++column.pooled;
    } else { // too many distinct texts: they are not worth a table
      column.pooling = false;
      column.pool = {};
    }
  }
  column.lastSpan = span;
  column.hasLast = true;
  return span;
}

void ZvGridData::becomeKind(Column &column, Kind kind) {
  if (column.kind == Kind::Variant)
    return; // already holds anything
  const std::size_t n = column.nulls.size();
  if (column.kind == Kind::Empty) {
    column.kind = kind;
    switch (kind) {
    case Kind::Integer: column.ints.assign(n, 0); column.ints.reserve(column.nulls.capacity()); break;
    case Kind::Real: column.reals.assign(n, 0.0); column.reals.reserve(column.nulls.capacity()); break;
    case Kind::Text: column.spans.assign(n, Span()); column.spans.reserve(column.nulls.capacity()); break;
    default: column.variants.assign(n, QVariant()); column.variants.reserve(column.nulls.capacity()); break;
    }
    return;
  }
  if (column.kind == Kind::Integer && kind == Kind::Real) {
    column.reals.reserve(std::max(column.nulls.capacity(), n));
    for (qint64 v : column.ints)
      column.reals.push_back(double(v));
    column.ints = {};
    column.kind = Kind::Real;
    return;
  }
  // Mixed kinds: keep every value as it was read.
  std::vector<QVariant> vars;
  vars.reserve(std::max(column.nulls.capacity(), n));
  for (std::size_t r = 0; r < n; ++r) {
    if (column.nulls[r]) {
      vars.emplace_back();
      continue;
    }
    switch (column.kind) {
    case Kind::Integer: vars.emplace_back(column.ints[r]); break;
    case Kind::Real: vars.emplace_back(column.reals[r]); break;
    case Kind::Text: vars.emplace_back(column.view(column.spans[r]).toString()); break;
    default: break;
    }
  }
  column.ints = {};
  column.reals = {};
  column.chars = {};
  column.spans = {};
  column.pool = {};
  column.hasLast = false;
  column.variants = std::move(vars);
  column.kind = Kind::Variant;
}

void ZvGridData::putNull(Column &column) {
  column.nulls.push_back(true);
  switch (column.kind) {
  case Kind::Empty: break;
  case Kind::Integer: column.ints.push_back(0); break;
  case Kind::Real: column.reals.push_back(0.0); break;
  case Kind::Text: column.spans.emplace_back(); break;
  case Kind::Variant: column.variants.emplace_back(); break;
  }
}

void ZvGridData::putInt(Column &column, qint64 value) {
  if (column.kind == Kind::Real) {
    putReal(column, double(value));
    return;
  }
  if (column.kind != Kind::Integer) {
    becomeKind(column, Kind::Integer);
    if (column.kind == Kind::Variant) {
      column.nulls.push_back(false);
      column.variants.emplace_back(value);
      return;
    }
  }
  column.nulls.push_back(false);
  column.ints.push_back(value);
}

void ZvGridData::putReal(Column &column, double value) {
  if (column.kind != Kind::Real) {
    becomeKind(column, Kind::Real);
    if (column.kind == Kind::Variant) {
      column.nulls.push_back(false);
      column.variants.emplace_back(value);
      return;
    }
  }
  column.nulls.push_back(false);
  column.reals.push_back(value);
}

void ZvGridData::putText(Column &column, QStringView value) {
  if (column.kind != Kind::Text) {
    becomeKind(column, Kind::Text);
    if (column.kind == Kind::Variant) {
      column.nulls.push_back(false);
      column.variants.emplace_back(value.toString());
      return;
    }
  }
  column.nulls.push_back(false);
  column.spans.push_back(storeText(column, value));
}

void ZvGridData::append(Column &column, const QVariant &value) {
  if (!value.isValid() || value.isNull()) {
    putNull(column);
    return;
  }
  // The usual kinds are read directly; the rest through the conversions.
  switch (value.metaType().id()) {
  case QMetaType::LongLong: putInt(column, *static_cast<const qlonglong *>(value.constData())); return;
  case QMetaType::Int: putInt(column, *static_cast<const int *>(value.constData())); return;
  case QMetaType::Bool: putInt(column, *static_cast<const bool *>(value.constData()) ? 1 : 0); return;
  case QMetaType::QString: putText(column, *static_cast<const QString *>(value.constData())); return;
  case QMetaType::Double: putReal(column, *static_cast<const double *>(value.constData())); return;
  default: break;
  }
  switch (kindOf(value)) {
  case Kind::Integer: putInt(column, value.toLongLong()); return;
  case Kind::Real: putReal(column, value.toDouble()); return;
  case Kind::Text: putText(column, value.toString()); return;
  default: break;
  }
  if (column.kind != Kind::Variant)
    becomeKind(column, Kind::Variant);
  column.nulls.push_back(false);
  column.variants.push_back(value);
}

void ZvGridData::appendRow(const QVariantList &values) { appendRow(values.constData(), int(values.size())); }

void ZvGridData::appendRow(const QVariant *values, int count) {
  for (int f = 0; f < m_readFieldCount; ++f)
    append(m_columns[f], f < count ? values[f] : QVariant());
  finishRow();
}

void ZvGridData::finishRow() {
  const int row = m_rowCount++;
  // Earlier fields of this row are already stored, so a calculation may read them.
  for (std::size_t i = 0; i < m_calcFunctions.size(); ++i)
    append(m_columns[m_readFieldCount + i], m_calcFunctions[i](ZvGridRecord(*this, row)));
}

void ZvGridData::loadFromStatement(sqlite3_stmt *statement, int expectedRows) {
  const int n = sqlite3_column_count(statement);
  QStringList names;
  for (int i = 0; i < n; ++i)
    names << QString::fromUtf8(sqlite3_column_name(statement, i));
  reset(names);
  if (expectedRows > 0)
    reserve(expectedRows + expectedRows / 16);
  // Texts are decoded into one reused buffer and stored from there.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString buffer;
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE)
      break;
    if (rc != SQLITE_ROW)
      throw ZvError(ZvErrorClass::Database,
                    QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement))));
    for (int i = 0; i < n; ++i) {
      Column &column = m_columns[i];
      switch (sqlite3_column_type(statement, i)) {
      case SQLITE_INTEGER: putInt(column, sqlite3_column_int64(statement, i)); break;
      case SQLITE_FLOAT: putReal(column, sqlite3_column_double(statement, i)); break;
      case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
        const int bytes = sqlite3_column_bytes(statement, i);
        if (buffer.size() < bytes)
          buffer.resize(bytes);
        QChar *end = decoder.appendToBuffer(buffer.data(), QByteArrayView(text, bytes));
        putText(column, QStringView(buffer.constData(), end - buffer.constData()));
        break;
      }
      case SQLITE_BLOB: {
        const char *blob = static_cast<const char *>(sqlite3_column_blob(statement, i));
        append(column, QVariant(QByteArray(blob, sqlite3_column_bytes(statement, i))));
        break;
      }
      default: putNull(column); break;
      }
    }
    finishRow();
  }
}

void ZvGridData::loadFromQuery(QSqlQuery &query) {
  const QSqlRecord record = query.record();
  QStringList names;
  for (int i = 0; i < record.count(); ++i)
    names << record.fieldName(i);
  reset(names);
  const int n = int(names.size());
  QVariantList row;
  row.resize(n);
  bool onRow = query.isValid() || query.next();
  while (onRow) {
    for (int i = 0; i < n; ++i)
      row[i] = query.value(i);
    appendRow(row.constData(), n);
    onRow = query.next();
  }
}

QVariant ZvGridData::value(int row, int field) const {
  const Column &c = m_columns[field];
  if (c.nulls[row])
    return QVariant();
  switch (c.kind) {
  case Kind::Integer: return QVariant(c.ints[row]);
  case Kind::Real: return QVariant(c.reals[row]);
  case Kind::Text: return QVariant(c.view(c.spans[row]).toString());
  case Kind::Variant: return c.variants[row];
  case Kind::Empty: break;
  }
  return QVariant();
}

qint64 ZvGridData::intValue(int row, int field) const {
  const Column &c = m_columns[field];
  if (c.nulls[row])
    return 0;
  switch (c.kind) {
  case Kind::Integer: return c.ints[row];
  case Kind::Real: return qint64(std::llround(c.reals[row]));
  case Kind::Text: return c.view(c.spans[row]).trimmed().toLongLong();
  case Kind::Variant: return c.variants[row].toLongLong();
  case Kind::Empty: break;
  }
  return 0;
}

double ZvGridData::realValue(int row, int field) const {
  const Column &c = m_columns[field];
  if (c.nulls[row])
    return 0.0;
  switch (c.kind) {
  case Kind::Integer: return double(c.ints[row]);
  case Kind::Real: return c.reals[row];
  case Kind::Text: return c.view(c.spans[row]).trimmed().toDouble();
  case Kind::Variant: return c.variants[row].toDouble();
  case Kind::Empty: break;
  }
  return 0.0;
}

QString ZvGridData::text(int row, int field) const {
  const Column &c = m_columns[field];
  if (c.nulls[row])
    return QString();
  switch (c.kind) {
  case Kind::Integer: return QString::number(c.ints[row]);
  case Kind::Real: return QString::number(c.reals[row], 'g', 15);
  case Kind::Text: return c.view(c.spans[row]).toString();
  case Kind::Variant: return c.variants[row].toString();
  case Kind::Empty: break;
  }
  return QString();
}

QStringView ZvGridData::textView(int row, int field) const {
  const Column &c = m_columns[field];
  return c.kind == Kind::Text && !c.nulls[row] ? c.view(c.spans[row]) : QStringView();
}

int ZvGridData::compareText(QStringView a, QStringView b) {
  const PersianWeights &w = weights();
  const char16_t *pa = reinterpret_cast<const char16_t *>(a.constData());
  const char16_t *pb = reinterpret_cast<const char16_t *>(b.constData());
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    if (pa[i] == pb[i])
      continue;
    const quint16 wa = w.weight(pa[i]), wb = w.weight(pb[i]);
    if (wa != wb)
      return wa < wb ? -1 : 1;
  }
  if (a.size() != b.size())
    return a.size() < b.size() ? -1 : 1;
  // Same weights: fall back to the code units so the order is total.
  const int raw = a.compare(b);
  return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

int ZvGridData::compare(int field, int rowA, int rowB) const {
  const Column &c = m_columns[field];
  const bool na = c.nulls[rowA], nb = c.nulls[rowB];
  if (na || nb)
    return na == nb ? 0 : (na ? -1 : 1);
  switch (c.kind) {
  case Kind::Integer: return c.ints[rowA] < c.ints[rowB] ? -1 : (c.ints[rowA] > c.ints[rowB] ? 1 : 0);
  case Kind::Real: return c.reals[rowA] < c.reals[rowB] ? -1 : (c.reals[rowA] > c.reals[rowB] ? 1 : 0);
  case Kind::Text: return compareText(c.view(c.spans[rowA]), c.view(c.spans[rowB]));
  case Kind::Variant: {
    const QPartialOrdering o = QVariant::compare(c.variants[rowA], c.variants[rowB]);
    if (o == QPartialOrdering::Less)
      return -1;
    if (o == QPartialOrdering::Greater)
      return 1;
    return 0;
  }
  case Kind::Empty: break;
  }
  return 0;
}

bool ZvGridData::sortedOrder(int field, bool descending, std::vector<int> &order) const {
  order.resize(m_rowCount);
  std::iota(order.begin(), order.end(), 0);
  if (field < 0 || field >= fieldCount())
    return false;
  const Column &c = m_columns[field];
  const std::vector<bool> &nulls = c.nulls;

  // Nulls come first (last when descending), in read order; ties keep the read
  // order in both directions.
  std::vector<int> nullRows;
  std::vector<int> rows;
  rows.reserve(m_rowCount);
  for (int r = 0; r < m_rowCount; ++r)
    (nulls[r] ? nullRows : rows).push_back(r);
  auto finish = [&](const std::vector<int> &sorted) {
    order.clear();
    if (!descending)
      order.insert(order.end(), nullRows.begin(), nullRows.end());
    order.insert(order.end(), sorted.begin(), sorted.end());
    if (descending)
      order.insert(order.end(), nullRows.begin(), nullRows.end());
  };

  // Numbers: sort (value, row) pairs; the row breaks ties, so the order is stable.
  auto sortPairs = [&](const auto &values) {
    using T = std::decay_t<decltype(values[0])>;
    std::vector<std::pair<T, int>> keyed;
    keyed.reserve(rows.size());
    for (int r : rows)
      keyed.emplace_back(values[r], r);
    if (descending)
      std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
      });
    else
      std::sort(keyed.begin(), keyed.end());
    std::vector<int> sorted;
    sorted.reserve(keyed.size());
    for (const auto &k : keyed)
      sorted.push_back(k.second);
    finish(sorted);
  };

  switch (c.kind) {
  case Kind::Empty:
    return true;
  case Kind::Integer:
    sortPairs(c.ints);
    return true;
  case Kind::Real:
    sortPairs(c.reals);
    return true;
  case Kind::Text: {
    auto spanKey = [](const Span &span) { return (quint64(span.offset) << 32) | span.length; };
    if (c.pooling) {
      // Few distinct texts (the column kept its table): rank them once, then
      // place the rows by rank with a counting sort, which is stable.
      std::vector<Span> distinct;
      for (const Span &slot : c.pool)
        if (slot.length != kFreeSlot)
          distinct.push_back(slot);
      std::sort(distinct.begin(), distinct.end(),
                [&c](const Span &a, const Span &b) { return compareText(c.view(a), c.view(b)) < 0; });
      QHash<quint64, int> rankOf;
      rankOf.reserve(int(distinct.size()));
      for (std::size_t i = 0; i < distinct.size(); ++i)
        rankOf.insert(spanKey(distinct[i]), descending ? int(distinct.size() - 1 - i) : int(i));
      const int unranked = int(distinct.size());
      std::vector<int> rowRank(rows.size());
      std::vector<int> start(distinct.size() + 2, 0);
      bool all = true;
      for (std::size_t i = 0; i < rows.size() && all; ++i) {
        // Texts too long for the table are not ranked: then the general way.
        rowRank[i] = rankOf.value(spanKey(c.spans[rows[i]]), unranked);
        all = rowRank[i] != unranked;
        ++start[rowRank[i] + 1];
      }
      if (all) {
        for (std::size_t i = 1; i < start.size(); ++i)
          start[i] += start[i - 1];
        std::vector<int> sorted(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
          sorted[start[rowRank[i]]++] = rows[i];
        finish(sorted);
        return true;
      }
    }
    // Many distinct texts: write every text's sort weights once into one
    // buffer (big-endian, so memcmp orders them) and sort small keys over it.
    // Texts of equal weights keep the read order.
    constexpr int kHeadWords = 3; // the first twelve characters' weights
    struct Key {
      quint64 head[kHeadWords];
      int offset;
      int length;
      int row;
    };
    const PersianWeights &w = weights();
    std::size_t total = 0;
    for (int r : rows)
      total += c.spans[r].length;
    std::vector<quint16> buffer;
    buffer.reserve(total);
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (int r : rows) {
      const QStringView t = c.view(c.spans[r]);
      const char16_t *p = reinterpret_cast<const char16_t *>(t.data());
      Key k{{0, 0, 0}, int(buffer.size()), int(t.size()), r};
      for (qsizetype i = 0; i < t.size(); ++i) {
        const quint16 weight = w.weight(p[i]);
        if (i < 4 * kHeadWords)
          k.head[i / 4] |= quint64(weight) << (48 - 16 * (i % 4));
        buffer.push_back(quint16((weight >> 8) | (weight << 8)));
      }
      keys.push_back(k);
    }
    const quint16 *base = buffer.data();
    auto compareKeys = [base](const Key &a, const Key &b) {
      for (int i = 0; i < kHeadWords; ++i)
        if (a.head[i] != b.head[i])
          return a.head[i] < b.head[i] ? -1 : 1;
      const int n = std::min(a.length, b.length) - 4 * kHeadWords;
      if (n > 0) {
        const int cmp = std::memcmp(base + a.offset + 4 * kHeadWords, base + b.offset + 4 * kHeadWords,
                                    std::size_t(n) * 2);
        if (cmp != 0)
          return cmp;
      }
      return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
    };
    std::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
      const int cmp = compareKeys(a, b);
      if (cmp != 0)
        return descending ? cmp > 0 : cmp < 0;
      return a.row < b.row;
    });
    std::vector<int> sorted;
    sorted.reserve(keys.size());
    for (const Key &k : keys)
      sorted.push_back(k.row);
    finish(sorted);
    return true;
  }
  case Kind::Variant: {
    // Values of kinds that have no order between them cannot be sorted.
    for (std::size_t i = 1; i < rows.size(); ++i)
      if (QVariant::compare(c.variants[rows[0]], c.variants[rows[i]]) == QPartialOrdering::Unordered)
        return false;
    auto less = [&](int a, int b) {
      return QVariant::compare(c.variants[a], c.variants[b]) == QPartialOrdering::Less;
    };
    if (descending)
      std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return less(b, a); });
    else
      std::stable_sort(rows.begin(), rows.end(), less);
    finish(rows);
    return true;
  }
  }
  return true;
}

std::size_t ZvGridData::memoryUse() const {
  std::size_t bytes = 0;
  for (const Column &c : m_columns) {
    bytes += c.nulls.capacity() / 8;
    bytes += c.ints.capacity() * sizeof(qint64) + c.reals.capacity() * sizeof(double);
    bytes += c.chars.capacity() * sizeof(char16_t) + c.spans.capacity() * sizeof(Span);
    bytes += c.pool.capacity() * sizeof(Span) + c.variants.capacity() * sizeof(QVariant);
  }
  return bytes;
}

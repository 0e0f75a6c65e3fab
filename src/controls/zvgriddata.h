// The rows a grid holds in memory: one typed column per field (integers in 32
// or 64 bits, reals, texts, or plain variants when a column mixes kinds), so
// that large lists stay compact and sort quickly. Texts stay in UTF-8 as the
// database gives them, in one buffer for the whole store; a cell becomes a
// QString only when it is shown or asked for. No widgets here.
#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

class QSqlQuery;
class ZvGridData;
struct sqlite3_stmt;
namespace TLib {
class FastQuery;
}

namespace ZvGridMemory {
// Large blocks are mapped straight from the system, so that growing one moves
// its pages instead of copying them; small ones come from malloc. `mapped`
// tells which a block is; newBytes comes back as the room the block has and
// readyBytes as the bytes of it already written once (see prepare()).
void *grow(void *block, std::size_t oldBytes, std::size_t &newBytes, bool &mapped, std::size_t &readyBytes);
// A mapped block given back is kept for the next list (up to a limit): its
// pages are written already, and a page written for the first time costs
// more than the copying of it.
void release(void *block, std::size_t bytes, bool mapped, std::size_t readyBytes = 0);
// The bytes of a mapped block ready to be written without a page fault each:
// at least `needed`, made ready a stretch at a time (one call instead of a
// fault per page, which costs far more).
std::size_t prepare(void *block, std::size_t ready, std::size_t needed, std::size_t capacity);
} // namespace ZvGridMemory

// A growable array of plain values. Growing a large array costs no copy, and
// clear() keeps the room for the next load of the same list.
template <typename T> class ZvPodArray {
  static_assert(std::is_trivially_copyable_v<T>, "plain values only");

public:
  ZvPodArray() = default;
  ~ZvPodArray() { ZvGridMemory::release(m_data, m_capacity * sizeof(T), m_mapped, m_ready * sizeof(T)); }
  ZvPodArray(ZvPodArray &&o) noexcept { swap(o); }
  ZvPodArray &operator=(ZvPodArray &&o) noexcept {
    if (this != &o) {
      release();
      swap(o);
    }
    return *this;
  }
  ZvPodArray(const ZvPodArray &) = delete;
  ZvPodArray &operator=(const ZvPodArray &) = delete;

  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  std::size_t capacity() const { return m_capacity; }
  T *data() { return m_data; }
  const T *data() const { return m_data; }
  T &operator[](std::size_t i) { return m_data[i]; }
  const T &operator[](std::size_t i) const { return m_data[i]; }
  const T *begin() const { return m_data; }
  const T *end() const { return m_data + m_size; }

  void push_back(T value) {
    if (m_size == m_ready)
      makeRoom(m_size + 1);
    m_data[m_size++] = value;
  }
  void append(const T *values, std::size_t n) {
    if (m_size + n > m_ready)
      makeRoom(m_size + n);
    if (n)
      std::memcpy(m_data + m_size, values, n * sizeof(T));
    m_size += n;
  }
  void resize(std::size_t n, T fill = T()) {
    if (n > m_ready)
      makeRoom(n);
    for (std::size_t i = m_size; i < n; ++i)
      m_data[i] = fill;
    m_size = n;
  }
  void reserve(std::size_t n) {
    if (n > m_capacity)
      reallocate(n);
  }
  void clear() { m_size = 0; }
  void release() {
    ZvGridMemory::release(m_data, m_capacity * sizeof(T), m_mapped, m_ready * sizeof(T));
    m_data = nullptr;
    m_size = m_ready = m_capacity = 0;
    m_mapped = false;
  }

private:
  void swap(ZvPodArray &o) noexcept {
    std::swap(m_data, o.m_data);
    std::swap(m_size, o.m_size);
    std::swap(m_ready, o.m_ready);
    std::swap(m_capacity, o.m_capacity);
    std::swap(m_mapped, o.m_mapped);
  }
  void makeRoom(std::size_t needed) {
    if (needed > m_capacity) {
      // A mapped block takes no memory for room it has not used yet: it grows
      // in larger steps, so it is moved fewer times.
      const std::size_t factor = m_mapped ? 8 : 2;
      std::size_t n = m_capacity ? m_capacity * factor : std::size_t(64);
      while (n < needed)
        n *= factor;
      reallocate(n);
    }
    if (needed > m_ready)
      m_ready = m_mapped ? ZvGridMemory::prepare(m_data, m_ready * sizeof(T), needed * sizeof(T),
                                                 m_capacity * sizeof(T)) / sizeof(T)
                         : m_capacity;
  }
  void reallocate(std::size_t n) {
    std::size_t bytes = n * sizeof(T);
    std::size_t ready = m_ready * sizeof(T);
    m_data = static_cast<T *>(ZvGridMemory::grow(m_data, m_capacity * sizeof(T), bytes, m_mapped, ready));
    m_capacity = bytes / sizeof(T);
    m_ready = m_mapped ? std::min(ready / sizeof(T), m_capacity) : m_capacity;
  }

  T *m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_ready = 0; // elements that can be written without making room
  std::size_t m_capacity = 0;
  bool m_mapped = false;
};

// Where a calculation found the fields it asks for by name: each name is
// looked up once per load, not on every row.
struct ZvFieldCache {
  struct ByString {
    QString name; // kept, so a matching pointer is still this text
    int field = -1;
  };
  struct ByLiteral {
    const char *key = nullptr;
    QByteArray name;
    int field = -1;
  };
  static constexpr int kSize = 8;
  ByString strings[kSize];
  ByLiteral literals[kSize];
  int nextString = 0;
  int nextLiteral = 0;
  void clear() { *this = ZvFieldCache(); }
};

// One row while it is being read or shown: field values by name.
class ZvGridRecord {
public:
  ZvGridRecord(const ZvGridData &data, int row, ZvFieldCache *cache = nullptr)
      : m_data(data), m_row(row), m_cache(cache) {}
  QVariant value(const QString &field) const;
  QVariant value(const char *field) const;
  qint64 intValue(const QString &field) const;
  qint64 intValue(const char *field) const;
  QString text(const QString &field) const;
  QString text(const char *field) const;
  bool isNull(const QString &field) const;
  bool isNull(const char *field) const;
  int row() const { return m_row; }

private:
  int field(const QString &name) const;
  int field(const char *name) const;
  QVariant valueAt(int f) const;
  qint64 intAt(int f) const;
  QString textAt(int f) const;
  bool nullAt(int f) const;

  const ZvGridData &m_data;
  int m_row;
  ZvFieldCache *m_cache;
};

class ZvGridData {
public:
  enum class Kind : quint8 { Empty, Integer, Real, Text, Variant };
  using CalcFunction = std::function<QVariant(const ZvGridRecord &)>;

  ZvGridData() = default;
  ZvGridData(const ZvGridData &) = delete;
  ZvGridData &operator=(const ZvGridData &) = delete;

  // Fields worked out for each row when it is read, after the read fields.
  // They stay defined across loads; clearCalcFields() removes them.
  void addCalcField(const QString &name, CalcFunction function);
  void clearCalcFields();

  // Starts a new set of rows with these read fields (calculated fields follow).
  // The same fields as before keep their room for the new rows.
  void reset(const QStringList &fieldNames);
  void reserve(int rows);
  // One value per read field, in order; calculated fields are filled here.
  void appendRow(const QVariantList &values);
  void appendRow(const QVariant *values, int count);
  // Reads every remaining row of the query (from its current row when it is
  // positioned on one, as TLib::RunQuery leaves it).
  void loadFromQuery(QSqlQuery &query);
  // Reads every row of a prepared SQLite statement (bound, not yet stepped).
  // Throws ZvError with the database's message when a step fails.
  void loadFromStatement(sqlite3_stmt *statement, int expectedRows = 0);
  // Reads every row of a native query that has no statement to step (a
  // server connection's), value by value where the reader keeps it.
  void loadFromFastQuery(TLib::FastQuery &query);

  int rowCount() const { return m_rowCount; }
  int fieldCount() const { return int(m_columns.size()); }
  int fieldIndex(const QString &name) const; // case-insensitive; -1 when missing
  QString fieldName(int field) const { return m_columns[field].name; }
  QStringList fieldNames() const;
  Kind kind(int field) const { return m_columns[field].kind; }
  bool isNumeric(int field) const;

  QVariant value(int row, int field) const;
  bool isNull(int row, int field) const {
    const Column &c = m_columns[field];
    const std::size_t word = std::size_t(row) >> 6;
    return word < c.nulls.size() && ((c.nulls[word] >> (row & 63)) & 1u);
  }
  // True when the field exists and already holds a value for the row (a
  // calculation reading a field that is worked out after it gets false).
  bool isFilled(int row, int field) const {
    return field >= 0 && field < fieldCount() && row >= 0 && row < m_columns[field].filled;
  }
  qint64 intValue(int row, int field) const;
  double realValue(int row, int field) const;
  QString text(int row, int field) const;
  // The stored UTF-8 bytes of a text field without a copy (empty for other kinds).
  QByteArrayView utf8(int row, int field) const;

  // Sums of a numeric field over the rows whose mask byte is set (every row
  // without a mask), in row order.
  qint64 intSum(int field, const quint8 *mask = nullptr) const;
  double realSum(int field, const quint8 *mask = nullptr) const;

  // Texts of a column kept as a code per row (few distinct texts): the number
  // of distinct texts, each one, and a row's code; -1 codes for other columns.
  int distinctCount(int field) const;
  QByteArrayView distinctText(int field, int code) const;
  int code(int row, int field) const;

  // Three-way comparison of two rows on one field; nulls come first.
  int compare(int field, int rowA, int rowB) const;
  // Stable in-memory order of all rows by one field (ties keep read order).
  // False when the field's values cannot be ordered (mixed kinds).
  bool sortedOrder(int field, bool descending, std::vector<int> &order) const;

  // Bytes held by the rows.
  std::size_t memoryUse() const;

  // Orders Persian text by the Persian alphabet (the Arabic forms of yeh and
  // kaf with their Persian letters, Persian and Arabic digits as digits).
  static int compareText(QStringView a, QStringView b);

private:
  friend class ZvGridRecord;
  // A text: where its bytes stand in the store's text buffer.
  struct Span {
    quint32 offset = 0;
    quint32 length = 0;
  };
  // A calculated text seen lately and where it was stored.
  struct Memo {
    QString text;
    int code = -1;
    Span span;
  };
  struct Column {
    QString name;
    Kind kind = Kind::Empty;
    int filled = 0;       // rows stored so far
    bool wide = false;    // integers that need 64 bits
    ZvPodArray<qint32> narrow;
    ZvPodArray<qint64> ints;
    ZvPodArray<double> reals;
    // Texts: while the column has few distinct short texts, a code per row
    // (hashed through `table`), later a span per row; a repeat of the last
    // text shares its span.
    bool coded = true;
    ZvPodArray<quint16> codes;
    std::vector<Span> distinct;
    ZvPodArray<quint16> table; // slot -> code + 1, 0 when free; grows with the codes
    ZvPodArray<Span> spans;
    Span last;
    bool hasLast = false;
    Memo memo[2];
    int memoNext = 0;
    std::vector<QVariant> variants;
    // One bit per row, allocated at the first NULL.
    ZvPodArray<quint64> nulls;
  };

  QByteArrayView bytes(const Span &s) const { return QByteArrayView(m_text.data() + s.offset, qsizetype(s.length)); }
  Span textSpan(const Column &c, int row) const { return c.coded ? c.distinct[c.codes[row]] : c.spans[row]; }
  void clearColumn(Column &column);
  void append(Column &column, const QVariant &value);
  void putNull(Column &column);
  void putInt(Column &column, qint64 value);
  void putReal(Column &column, double value);
  void putUtf8(Column &column, const char *text, qsizetype size);
  void putText(Column &column, const QString &value);
  void putVariant(Column &column, const QVariant &value);
  void finishRow();
  void becomeKind(Column &column, Kind kind);
  void widen(Column &column);
  void uncode(Column &column);
  void growCodeTable(Column &column);
  Span storeBytes(const char *text, qsizetype size);
  int lookupField(const QString &name, ZvFieldCache *cache) const;
  int lookupField(const char *name, ZvFieldCache *cache) const;

  std::vector<Column> m_columns;
  ZvPodArray<char> m_text; // every text of every column, UTF-8
  QByteArray m_scratch;    // a text being converted to UTF-8
  QHash<QString, int> m_index;      // lower-case name -> field
  QHash<QString, int> m_exactIndex; // name as read -> field
  QStringList m_calcNames;
  std::vector<CalcFunction> m_calcFunctions;
  std::vector<ZvFieldCache> m_calcCaches;
  int m_readFieldCount = 0;
  int m_rowCount = 0;
  int m_reserve = 0;
};

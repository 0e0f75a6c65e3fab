// The rows a grid holds in memory: one typed column per field (64-bit integers,
// reals, texts, or plain variants when a column mixes kinds), so that large
// lists stay compact and sort quickly. No widgets here.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class QSqlQuery;
class ZvGridData;
struct sqlite3_stmt;

// One row while it is being read or shown: field values by name.
class ZvGridRecord {
public:
  ZvGridRecord(const ZvGridData &data, int row) : m_data(data), m_row(row) {}
  QVariant value(const QString &field) const;
  qint64 intValue(const QString &field) const;
  QString text(const QString &field) const;
  bool isNull(const QString &field) const;
  int row() const { return m_row; }

private:
  const ZvGridData &m_data;
  int m_row;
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
  void reset(const QStringList &fieldNames);
  void reserve(int rows);
  // One value per read field, in order; calculated fields are filled here.
  void appendRow(const QVariantList &values);
  void appendRow(const QVariant *values, int count);
  // Reads every remaining row of the query (from its current row when it is
  // positioned on one, as TLib::RunQuery leaves it).
  void loadFromQuery(QSqlQuery &query);
  // Reads every row of a prepared SQLite statement (bound, not yet stepped);
  // room for expectedRows is made at once (a refresh knows its size).
  // Throws ZvError with the database's message when a step fails.
  void loadFromStatement(sqlite3_stmt *statement, int expectedRows = 0);

  int rowCount() const { return m_rowCount; }
  int fieldCount() const { return int(m_columns.size()); }
  int fieldIndex(const QString &name) const; // case-insensitive; -1 when missing
  QString fieldName(int field) const { return m_columns[field].name; }
  QStringList fieldNames() const;
  Kind kind(int field) const { return m_columns[field].kind; }
  bool isNumeric(int field) const;

  QVariant value(int row, int field) const;
  bool isNull(int row, int field) const { return m_columns[field].nulls[row]; }
  // True when the field exists and already holds a value for the row (a
  // calculation reading a field that is worked out after it gets false).
  bool isFilled(int row, int field) const {
    return field >= 0 && field < fieldCount() && row >= 0 && std::size_t(row) < m_columns[field].nulls.size();
  }
  qint64 intValue(int row, int field) const;
  double realValue(int row, int field) const;
  QString text(int row, int field) const;
  // The stored characters of a text field without a copy (empty for other kinds).
  QStringView textView(int row, int field) const;

  // Three-way comparison of two rows on one field; nulls come first.
  int compare(int field, int rowA, int rowB) const;
  // Stable in-memory order of all rows by one field (ties keep read order).
  // False when the field's values cannot be ordered (mixed kinds).
  bool sortedOrder(int field, bool descending, std::vector<int> &order) const;

  // Rough bytes held by the rows (for the benchmark).
  std::size_t memoryUse() const;

  // Orders Persian text by the Persian alphabet (the Arabic forms of yeh and
  // kaf with their Persian letters, Persian and Arabic digits as digits).
  static int compareText(QStringView a, QStringView b);

private:
  // A text cell: where its characters stand in the column's arena.
  struct Span {
    quint32 offset = 0;
    quint32 length = 0;
  };
  struct Column {
    QString name;
    Kind kind = Kind::Empty;
    std::vector<qint64> ints;
    std::vector<double> reals;
    // Texts: every character of the column in one arena, a span per row (no
    // allocation per cell). Repeated texts share one span.
    std::vector<char16_t> chars;
    std::vector<Span> spans;
    std::vector<QVariant> variants;
    std::vector<bool> nulls;
    // Open-addressing table of the distinct short texts, kept while the column
    // has few of them (then their spans are shared and sorting ranks them).
    std::vector<Span> pool;
    int pooled = 0;
    bool pooling = true;
    Span lastSpan;
    bool hasLast = false;
    QStringView view(const Span &s) const {
      return QStringView(chars.data() + s.offset, qsizetype(s.length));
    }
  };
  void append(Column &column, const QVariant &value);
  void putNull(Column &column);
  void putInt(Column &column, qint64 value);
  void putReal(Column &column, double value);
  void putText(Column &column, QStringView value);
  void finishRow();
  void becomeKind(Column &column, Kind kind);
  Span storeText(Column &column, QStringView text);

  std::vector<Column> m_columns;
  QHash<QString, int> m_index;      // lower-case name -> field
  QHash<QString, int> m_exactIndex; // name as read -> field
  QStringList m_calcNames;
  std::vector<CalcFunction> m_calcFunctions;
  int m_readFieldCount = 0;
  int m_rowCount = 0;
};

/*
 * Serves the grid's in-memory rows to a Qt view as a table model, with sorting, searching, footers
 * and ticks. The rows are never moved: a record is its index in the store, m_sorted is an order
 * over all records, m_match a mark per record found by the search, and m_view the matching records
 * in the order shown. Ticks are kept per record, so sorting and searching leave them alone. A
 * load, a new search or new columns resets the model, while sortBy() changes only the layout and
 * carries persistent indexes along. Each step reads what the earlier one left, so the order is
 * fields, sort, matches, view, then footers.
 */
#include "controls/zvgridmodel.h"

#include "common/textchecks.h"

#include <QColor>
#include <QFont>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// One form for comparing typed and stored text: Persian yeh and keheh as their
// Arabic forms, Persian and Arabic-Indic digits as Latin ones, Latin in lower case.
inline char16_t fold(char16_t c) {
  // ASCII is settled first: capitals move down by 32 ('A' 65 becomes 'a' 97), and the rest passes
  // unchanged without the tests below.
  if (c < 0x80)
    return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
  // U+0649, the yeh without dots, folds to the same letter as the Persian yeh, so all three
  // spellings find each other.
  if (c == 0x06CC || c == 0x0649)
    return 0x064A;
  if (c == 0x06A9)
    return 0x0643;
  if (c >= 0x06F0 && c <= 0x06F9)
    return char16_t('0' + (c - 0x06F0));
  if (c >= 0x0660 && c <= 0x0669)
    return char16_t('0' + (c - 0x0660));
  return c;
}

// Works on a copy and swaps unit for unit, so the length stays the same. Both sides of a
// comparison must go through fold(), or a typed Persian digit would miss a stored Latin one.
QString folded(const QString &text) {
  QString out = text;
  for (QChar &c : out)
    c = QChar(fold(c.unicode()));
  return out;
}

// Only the haystack is folded here, unit by unit as it is compared; the needle must come folded
// already. An empty needle is found everywhere, and that test must stay ahead of the read of p[0].
bool foldedContains(QStringView haystack, QStringView needle) {
  const qsizetype n = haystack.size(), m = needle.size();
  if (m == 0)
    return true;
  if (m > n)
    return false;
  const char16_t *h = reinterpret_cast<const char16_t *>(haystack.data());
  const char16_t *p = reinterpret_cast<const char16_t *>(needle.data());
  for (qsizetype i = 0; i + m <= n; ++i) {
    if (fold(h[i]) != p[0])
      continue;
    qsizetype j = 1;
    while (j < m && fold(h[i + j]) == p[j])
      ++j;
    if (j == m)
      return true;
  }
  return false;
}

// UTF-8 decoded into folded UTF-16 units; `out` has room for `size` units
// (a byte never gives more than one unit, four bytes give two).
qsizetype decodeFolded(const uchar *s, qsizetype size, char16_t *out) {
  // `i` counts bytes read and `o` units written. As no sequence gives more units than it has
  // bytes, `o` cannot pass `i`, which is why `size` units of room are enough.
  qsizetype o = 0;
  qsizetype i = 0;
  while (i < size) {
    const uchar b = s[i];
    if (b < 0x80) {
      out[o++] = fold(b);
      ++i;
      continue;
    }
    // Stands unless a full sequence is recognised: a stray byte, or a lead byte whose sequence
    // would run past the end, becomes U+FFFD and is stepped over alone.
    char32_t cp = 0xFFFD;
    int length = 1;
    // The bound on `i` keeps the read inside the text. For example the bytes DB 8C give (0x1B <<
    // 6) | 0x0C = 0x06CC, the Persian yeh, which fold() then turns into 0x064A.
    if ((b & 0xE0) == 0xC0 && i + 1 < size) {
      cp = (char32_t(b & 0x1F) << 6) | (s[i + 1] & 0x3F);
      length = 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < size) {
      cp = (char32_t(b & 0x0F) << 12) | (char32_t(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      length = 3;
    } else if ((b & 0xF8) == 0xF0 && i + 3 < size) {
      cp = (char32_t(b & 0x07) << 18) | (char32_t(s[i + 1] & 0x3F) << 12) | (char32_t(s[i + 2] & 0x3F) << 6) |
           (s[i + 3] & 0x3F);
      length = 4;
    }
    i += length;
    // Outside the basic plane a character takes two units and is not folded: U+1F600 less 0x10000
    // is 0xF600, giving 0xD83D and 0xDE00, the pair a QString holds for it too.
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out[o++] = char16_t(0xD800 + (cp >> 10));
      out[o++] = char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      // Four bytes can spell a value above 0x10FFFF; it must be replaced before the cast, which
      // would cut it down to some unrelated character.
      out[o++] = fold(char16_t(cp > 0xFFFF ? 0xFFFD : cp));
    }
  }
  return o;
}

// The needle is folded already; the units are compared as they are.
bool unitsContain(const char16_t *h, qsizetype n, const char16_t *p, qsizetype m) {
  if (m == 0)
    return true;
  for (qsizetype i = 0; i + m <= n; ++i) {
    if (h[i] != p[0])
      continue;
    qsizetype j = 1;
    while (j < m && h[i + j] == p[j])
      ++j;
    if (j == m)
      return true;
  }
  return false;
}

// Looks for a folded needle in stored UTF-8 texts, through one reused buffer.
class Utf8Finder {
public:
  // Keeps a pointer into the needle and no copy, so the string must outlive the finder and stay
  // unchanged meanwhile.
  explicit Utf8Finder(const QString &needle)
      : m_needle(reinterpret_cast<const char16_t *>(needle.constData())), m_size(needle.size()) {}
  bool operator()(QByteArrayView text) {
    // Bytes are compared with units here. A text never decodes to more units than it has bytes, so
    // one with fewer bytes than the needle has units cannot hold it and is not decoded.
    if (text.size() < m_size)
      return false;
    // The buffer only grows, so a run over a whole column soon stops allocating.
    if (m_buffer.size() < std::size_t(text.size()))
      m_buffer.resize(std::size_t(text.size()));
    const qsizetype n = decodeFolded(reinterpret_cast<const uchar *>(text.data()), text.size(), m_buffer.data());
    return unitsContain(m_buffer.data(), n, m_needle, m_size);
  }

private:
  const char16_t *m_needle;
  qsizetype m_size;
  std::vector<char16_t> m_buffer;
};

// The parts of a column's format that matter here: whether thousands are grouped, and how many
// decimals are shown.
struct NumberFormat {
  bool grouping = false;
  int decimals = 0;
};

// Any comma turns grouping on, and every character after the first point counts as a decimal:
// "#,##0.00" gives grouping and 8 - 5 - 1 = 2 decimals. An empty format gives neither.
NumberFormat parseFormat(const QString &format) {
  NumberFormat f;
  f.grouping = format.contains(QLatin1Char(','));
  const qsizetype dot = format.indexOf(QLatin1Char('.'));
  if (dot >= 0)
    f.decimals = int(format.size() - dot - 1);
  return f;
}

// A number as formatNumber() shows it with a format, folded, into a buffer
// (no allocation); `out` has room for 64 + decimals units and the separators.
qsizetype writeShown(qint64 value, const NumberFormat &f, QStringView separator, char16_t *out) {
  // Filled from the last digit to the first and read backwards below; a 64-bit value has at most
  // 20 digits.
  char16_t digits[24];
  qsizetype n = 0;
  // The magnitude is taken in unsigned arithmetic, since the lowest qint64 has no positive
  // counterpart in its own type.
  quint64 v = value < 0 ? quint64(0) - quint64(value) : quint64(value);
  do {
    digits[n++] = char16_t('0' + v % 10);
    v /= 10;
  } while (v);
  qsizetype o = 0;
  if (value < 0)
    out[o++] = u'-';
  for (qsizetype i = n; i > 0; --i) {
    out[o++] = digits[i - 1];
    // A separator follows a digit when the digits still to come are a multiple of three: in
    // 1234567 it follows the 1 (six left) and the 4 (three left), but not the last digit, as i > 1
    // rules that out.
    if (f.grouping && i > 1 && (i - 1) % 3 == 0)
      for (QChar c : separator)
        out[o++] = fold(c.unicode());
  }
  if (f.decimals > 0) {
    // The value is whole, so its decimals can only be zeros.
    out[o++] = u'.';
    for (int d = 0; d < f.decimals; ++d)
      out[o++] = u'0';
  }
  return o;
}

// Digits of a number into a buffer, as QString::number writes them.
qsizetype writeNumber(qint64 value, char16_t *out) {
  return writeShown(value, NumberFormat(), QStringView(), out);
}

} // namespace

ZvGridModel::ZvGridModel(QObject *parent) : QAbstractTableModel(parent) {}

// ------------------------------------------------------------------- columns

void ZvGridModel::setColumns(const QVector<ZvGridColumn> &columns) {
  // Fields are resolved before the footers because computeFooters() reads m_columnFields, which
  // must have one entry for each new column.
  beginResetModel();
  m_columns = columns;
  resolveFields();
  computeFooters();
  endResetModel();
  emit footersChanged();
}

// The lead columns stand before the data columns, so turning one on or off shifts the model column
// of every data column; hence a full reset, and none when nothing changes.
void ZvGridModel::setLeadColumns(bool expander, bool tickBox) {
  if (expander == m_expander && tickBox == m_tickBox)
    return;
  beginResetModel();
  m_expander = expander;
  m_tickBox = tickBox;
  endResetModel();
}

// Turns a model column into an index of m_columns, or -1 for a lead column or one out of range.
// With two lead columns, model column 2 is data column 0 and model column 1 gives -1.
int ZvGridModel::dataColumn(int modelColumn) const {
  const int c = modelColumn - leadCount();
  return c >= 0 && c < m_columns.size() ? c : -1;
}

int ZvGridModel::columnOfField(const QString &field) const {
  for (int c = 0; c < m_columns.size(); ++c)
    if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
      return c;
  return -1;
}

// Gives -1 for a bad column as well as for one whose field the store lacks, so callers need a
// single test before they touch the store.
int ZvGridModel::fieldOfColumn(int dataColumn) const {
  return dataColumn >= 0 && std::size_t(dataColumn) < m_columnFields.size() ? m_columnFields[dataColumn] : -1;
}

// Field positions belong to the rows loaded last, so this runs again after each load and each
// change of columns. A name the store does not have stays at -1 and its column shows empty.
void ZvGridModel::resolveFields() {
  m_columnFields.assign(m_columns.size(), -1);
  for (int c = 0; c < m_columns.size(); ++c)
    m_columnFields[c] = m_store.fieldIndex(m_columns[c].field);
  m_tickSumField = m_tickSumFieldName.isEmpty() ? -1 : m_store.fieldIndex(m_tickSumFieldName);
}

// A number format is enough to make a column numeric, even when the store holds its values as text
// or the field is missing.
bool ZvGridModel::isNumericColumn(int dataColumn) const {
  const int f = fieldOfColumn(dataColumn);
  if (f >= 0 && m_store.isNumeric(f))
    return true;
  return dataColumn >= 0 && dataColumn < m_columns.size() && !m_columns[dataColumn].format.isEmpty();
}

// An alignment set on the column wins, its horizontal part only; otherwise numbers go left and
// texts right. AlignAbsolute keeps Qt from swapping left and right in a right-to-left layout.
Qt::Alignment ZvGridModel::columnAlignment(int dataColumn) const {
  Qt::Alignment a;
  if (dataColumn >= 0 && dataColumn < m_columns.size())
    a = m_columns[dataColumn].alignment & Qt::AlignHorizontal_Mask;
  if (a == Qt::Alignment())
    a = isNumericColumn(dataColumn) ? Qt::AlignLeft : Qt::AlignRight;
  return a | Qt::AlignAbsolute;
}

Qt::LayoutDirection ZvGridModel::columnDirection(int dataColumn, Qt::LayoutDirection gridDirection) const {
  if (dataColumn >= 0 && dataColumn < m_columns.size() &&
      m_columns[dataColumn].direction != Qt::LayoutDirectionAuto)
    return m_columns[dataColumn].direction;
  // Numbers run left to right even in a right-to-left grid, so that a minus sign stays in front of
  // its digits.
  return isNumericColumn(dataColumn) ? Qt::LeftToRight : gridDirection;
}

// ---------------------------------------------------------------------- load

void ZvGridModel::beginLoad() {
  // Opens a model reset that only endLoad() closes, so the two must come as a pair, with the store
  // filled in between. The expanded record is dropped because its index would point at some other
  // row afterwards.
  beginResetModel();
  m_expandedRecord = -1;
}

// Brings everything derived from the store in line with the new rows and then closes the reset.
// The sort and the search text carry over to the new load; ticks do not, as they are tied to the
// old record numbers.
void ZvGridModel::endLoad() {
  resolveFields();
  const int n = m_store.rowCount();
  bool sorted = false;
  // The sort is looked up again by name, since the field may have moved, gone, or now hold values
  // that cannot be ordered.
  if (!m_sortField.isEmpty()) {
    const int f = m_store.fieldIndex(m_sortField);
    sorted = f >= 0 && m_store.sortedOrder(f, m_sortDescending, m_sorted);
  }
  // Without a usable order the rows fall back to the order they were read in. The swap gives the
  // memory back, and an empty m_sorted is what marks that order elsewhere.
  if (!sorted) {
    m_sortField.clear();
    m_sortDescending = false;
    std::vector<int>().swap(m_sorted);
  }
  computeMatches();
  rebuildView();
  m_ticked.assign(n, 0);
  m_tickedCount = 0;
  m_tickedSum = 0;
  computeFooters();
  endResetModel();
  emit footersChanged();
  emit tickedChanged(0, 0);
}

// The reverse of recordAt(), with -1 for a record that does not exist or that the search hides.
int ZvGridModel::rowOfRecord(int record) const {
  if (record < 0 || record >= recordCount())
    return -1;
  // With neither a search nor a sort, row and record are the same number, and the linear look
  // through the list below is spared.
  if (!m_searching && m_sorted.empty())
    return record;
  const std::vector<int> &shown = m_searching ? m_view : m_sorted;
  const auto it = std::find(shown.begin(), shown.end(), record);
  return it == shown.end() ? -1 : int(it - shown.begin());
}

// ------------------------------------------------------------ sort and filter

bool ZvGridModel::sortBy(const QString &field, bool descending) {
  const int f = m_store.fieldIndex(field);
  if (f < 0)
    return false;
  std::vector<int> order;
  // The order is built in a local vector before any signal goes out, so a field that is missing or
  // cannot be sorted leaves the model as it was.
  if (!m_store.sortedOrder(f, descending, order))
    return false;

  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // The records behind the persistent indexes must be noted now: once m_sorted changes, the same
  // row number leads to another record.
  const QModelIndexList before = persistentIndexList();
  std::vector<int> records;
  records.reserve(before.size());
  for (const QModelIndex &i : before)
    records.push_back(recordAt(i.row()));

  m_sorted = std::move(order);
  // Takes the store's spelling of the name, as the lookup ignores case.
  m_sortField = m_store.fieldName(f);
  m_sortDescending = descending;
  rebuildView(); // the search's matches stay as they were

  // Persistent indexes (the current row, the selection) follow their records.
  std::vector<int> rowOf;
  // One pass turns the new order round into record to row, instead of a search through the list
  // for each index. Records not shown keep -1. For an order of 2, 0, 1 this gives rowOf[2] = 0,
  // rowOf[0] = 1 and rowOf[1] = 2.
  if (!before.isEmpty()) {
    rowOf.assign(m_store.rowCount(), -1);
    const int shown = shownCount();
    for (int r = 0; r < shown; ++r)
      rowOf[recordAt(r)] = r;
  }
  QModelIndexList after;
  after.reserve(before.size());
  for (int i = 0; i < before.size(); ++i) {
    const int row = records[i] >= 0 ? rowOf[records[i]] : -1;
    // `after` must match `before` entry by entry, so an index without a row gets an invalid one
    // rather than being left out.
    after << (row >= 0 ? index(row, before[i].column()) : QModelIndex());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return true;
}

void ZvGridModel::clearSort() {
  // A reset, unlike the layout change in sortBy(), so views drop their current row and selection
  // here. The search's matches do not depend on order and are kept.
  beginResetModel();
  m_sortField.clear();
  m_sortDescending = false;
  std::vector<int>().swap(m_sorted);
  rebuildView();
  endResetModel();
}

// The sort as one string, the field and its direction: a field "date" sorted downwards gives
// "date:D". It is empty when the rows stand as read.
QString ZvGridModel::sortMarker() const {
  if (m_sortField.isEmpty())
    return QString();
  return m_sortField + (m_sortDescending ? QStringLiteral(":D") : QStringLiteral(":A"));
}

void ZvGridModel::setSearchText(const QString &text) {
  if (text == m_search)
    return;
  beginResetModel();
  m_search = text;
  m_expandedRecord = -1;
  // The order matters: the view is picked from the matches, and the count footers take the number
  // of rows in the view.
  computeMatches();
  rebuildView();
  computeFooters();
  endResetModel();
  emit footersChanged();
}

// Marks the records whose shown text holds the search text in any column.
// Column by column in record order, so the order the rows are shown in costs
// nothing; a record found in one column is not looked at again.
void ZvGridModel::computeMatches() {
  const QString needle = folded(m_search.trimmed());
  // A search text of blanks only counts as no search. The mask is then freed, so m_match may be
  // read only while m_searching is true.
  m_searching = !needle.isEmpty();
  if (!m_searching) {
    std::vector<quint8>().swap(m_match);
    return;
  }
  const int n = m_store.rowCount();
  m_match.assign(n, 0);
  quint8 *match = m_match.data();

  // What a number shows: digits, a minus, the decimal point and the group separator.
  const QString separator = folded(QLocale().groupSeparator());
  // These flags describe the needle once for all number columns: whether a shown number could hold
  // it at all, whether it has only digits and minus signs, and whether it is zeros alone.
  bool numberLike = true;
  bool digitsOnly = true;
  bool zerosOnly = true;
  for (QChar ch : needle) {
    const char16_t u = ch.unicode();
    const bool digit = u >= '0' && u <= '9';
    digitsOnly = digitsOnly && (digit || u == '-');
    zerosOnly = zerosOnly && u == '0';
    numberLike = numberLike && (digit || u == '-' || u == '.' || separator.contains(ch));
  }
  const char16_t *needleUnits = reinterpret_cast<const char16_t *>(needle.constData());
  const qsizetype needleSize = needle.size();
  Utf8Finder find(needle);

  for (int c = 0; c < m_columns.size(); ++c) {
    const int f = m_columnFields[c];
    if (f < 0)
      continue;
    const QString &format = m_columns[c].format;
    switch (m_store.kind(f)) {
    case ZvGridData::Kind::Empty:
      break;
    case ZvGridData::Kind::Text: {
      const int distinct = m_store.distinctCount(f);
      if (distinct >= 0) {
        // Few distinct texts: each is looked at once.
        std::vector<quint8> codeMatches(distinct);
        bool any = false;
        // find() stands to the left of the || so that it runs for every code; the other way round,
        // the codes after the first hit would never be marked.
        for (int code = 0; code < distinct; ++code)
          any = (codeMatches[code] = find(m_store.distinctText(f, code))) || any;
        if (!any)
          break;
        // From here a row costs a table lookup instead of a decoded text. Nulls are tested apart
        // from the code, as they show nothing and must not match.
        for (int r = 0; r < n; ++r)
          if (!match[r] && codeMatches[m_store.code(r, f)] && !m_store.isNull(r, f))
            match[r] = 1;
        break;
      }
      for (int r = 0; r < n; ++r)
        if (!match[r] && !m_store.isNull(r, f) && find(m_store.utf8(r, f)))
          match[r] = 1;
      break;
    }
    case ZvGridData::Kind::Integer: {
      // With a letter in the needle the whole column is passed over without reading a row.
      if (!numberLike)
        break; // no number shows this text
      const NumberFormat nf = parseFormat(format);
      // Zeros after the point of a format with decimals are in every value.
      const bool everyValue = zerosOnly && nf.decimals >= needleSize;
      // A text of digits found in the grouped number is found in its plain digits too.
      const bool shownToo = !digitsOnly && !format.isEmpty();
      // A qint64 has at most 19 digits and so 6 separators; room for 8 of them, the decimals and
      // 64 more units covers whatever writeShown() puts out.
      const QString groupSeparator = QLocale().groupSeparator();
      std::vector<char16_t> shown(std::size_t(64 + nf.decimals + 8 * groupSeparator.size()));
      char16_t digits[32];
      for (int r = 0; r < n; ++r) {
        if (match[r] || m_store.isNull(r, f))
          continue;
        // With two decimals, "0" and "00" are found in the ".00" of every number, so only the null
        // test is left.
        if (everyValue) {
          match[r] = 1;
          continue;
        }
        const qint64 value = m_store.intValue(r, f);
        const qsizetype size = writeNumber(value, digits);
        // The plain digits are tried first, the grouped form only when the needle has a point or a
        // separator. So "1234" and "1,234" both find 1234 in a grouped column, where the comma is
        // the locale's separator.
        if (unitsContain(digits, size, needleUnits, needleSize) ||
            (shownToo &&
             unitsContain(shown.data(), writeShown(value, nf, groupSeparator, shown.data()), needleUnits, needleSize)))
          match[r] = 1;
      }
      break;
    }
    default:
      // Reals and mixed values: as shown, and as plain text.
      for (int r = 0; r < n; ++r) {
        if (match[r] || m_store.isNull(r, f))
          continue;
        // Both forms are tried because a format can add separators or round decimals away: the
        // text as stored may match where the shown one does not, and the reverse.
        if (foldedContains(m_store.text(r, f), needle) ||
            (!format.isEmpty() && foldedContains(displayText(r, c), needle)))
          match[r] = 1;
      }
      break;
    }
  }
}

void ZvGridModel::rebuildView() {
  // Without a search no list is kept; rows then come from m_sorted, or straight from the record
  // numbers.
  if (!m_searching) {
    std::vector<int>().swap(m_view);
    return;
  }
  const int n = m_store.rowCount();
  m_view.clear();
  m_view.reserve(std::size_t(std::count(m_match.begin(), m_match.end(), quint8(1))));
  // Walking the sorted order and keeping the matches gives a sorted view without sorting again, so
  // a new search costs one pass.
  if (m_sorted.empty()) {
    for (int r = 0; r < n; ++r)
      if (m_match[r])
        m_view.push_back(r);
  } else {
    for (int r : m_sorted)
      if (m_match[r])
        m_view.push_back(r);
  }
}

// -------------------------------------------------------------------- footers

void ZvGridModel::computeFooters() {
  m_footers.assign(m_columns.size(), QVariant());
  // The rows a sum runs over: those the search matched, less the excluded ones.
  std::vector<quint8> counted;
  // Stays -1 when no exclusion is set or the store lacks the field, and then no row is left out.
  const int excluded = m_footerExclusion.isEmpty() ? -1 : m_store.fieldIndex(m_footerExclusion);
  if (excluded >= 0) {
    counted.resize(std::size_t(m_store.rowCount()));
    // A row counts when its exclusion field is null or zero; any other value takes it out. The
    // search mask is folded in, because the sums accept a single mask.
    for (int r = 0; r < m_store.rowCount(); ++r)
      counted[std::size_t(r)] = (!m_searching || m_match[std::size_t(r)]) &&
                                (m_store.isNull(r, excluded) || m_store.intValue(r, excluded) == 0);
  }
  for (int c = 0; c < m_columns.size(); ++c) {
    const ZvFooterKind kind = m_columns[c].footer;
    if (kind == ZvFooterKind::Count) {
      // The number of rows shown; the exclusion mask is not applied, so a row left out of the sums
      // is still counted.
      m_footers[c] = qint64(shownCount());
      continue;
    }
    if (kind != ZvFooterKind::Sum)
      continue;
    const int f = m_columnFields[c];
    if (f < 0) {
      m_footers[c] = qint64(0);
      continue;
    }
    // Sums do not depend on the order: they run over the records as read.
    const quint8 *mask = excluded >= 0 ? counted.data() : m_searching ? m_match.data() : nullptr;
    // Integers are added as integers, without the rounding of a double. The type stored here also
    // decides later how footerText() formats the value.
    switch (m_store.kind(f)) {
    case ZvGridData::Kind::Empty: m_footers[c] = qint64(0); break;
    case ZvGridData::Kind::Integer: m_footers[c] = m_store.intSum(f, mask); break;
    default: m_footers[c] = m_store.realSum(f, mask); break;
    }
  }
}

void ZvGridModel::recalculateFooters() {
  computeFooters();
  emit footersChanged();
}

QVariant ZvGridModel::footerValue(int dataColumn) const {
  return dataColumn >= 0 && std::size_t(dataColumn) < m_footers.size() ? m_footers[dataColumn] : QVariant();
}

QString ZvGridModel::footerText(int dataColumn) const {
  const QVariant v = footerValue(dataColumn);
  // A column without a footer holds an invalid value, and so does a column out of range; leaving
  // here also keeps the index into m_columns below valid.
  if (!v.isValid())
    return QString();
  const QString &format = m_columns[dataColumn].format;
  if (v.metaType().id() == QMetaType::Double)
    return formatReal(v.toDouble(), format);
  return formatNumber(v.toLongLong(), format);
}

// ---------------------------------------------------------------------- ticks

void ZvGridModel::setTickSumField(const QString &field) {
  // The name is kept beside the position so that resolveFields() can find the field again after
  // the next load. Existing ticks stay, but their running sum belonged to the old field and is
  // added up afresh.
  m_tickSumFieldName = field;
  m_tickSumField = field.isEmpty() ? -1 : m_store.fieldIndex(field);
  m_tickedSum = 0;
  for (std::size_t r = 0; r < m_ticked.size(); ++r)
    if (m_ticked[r])
      m_tickedSum += tickValue(int(r));
  emit tickedChanged(m_tickedCount, m_tickedSum);
}

qint64 ZvGridModel::tickValue(int record) const {
  // Without a sum field each record is worth 0, so ticks are still counted while the sum stays at
  // zero.
  return m_tickSumField >= 0 ? m_store.intValue(record, m_tickSumField) : 0;
}

bool ZvGridModel::isTicked(int row) const {
  const int r = recordAt(row);
  return r >= 0 && m_ticked[r];
}

void ZvGridModel::setTicked(int row, bool ticked) {
  const int r = recordAt(row);
  // Only a real change goes on: the count and the sum are running totals, and ticking a ticked row
  // again would add it twice.
  if (r < 0 || bool(m_ticked[r]) == ticked)
    return;
  m_ticked[r] = ticked;
  m_tickedCount += ticked ? 1 : -1;
  m_tickedSum += ticked ? tickValue(r) : -tickValue(r);
  // Ticks work without the tick column too; there is just no cell to repaint then.
  if (m_tickBox) {
    const QModelIndex i = index(row, tickColumn());
    emit dataChanged(i, i, {Qt::CheckStateRole});
  }
  emit tickedChanged(m_tickedCount, m_tickedSum);
}

// Adds to the ticks already set, including those on rows the search hides. It goes by record,
// since the order of the rows makes no difference to the totals.
void ZvGridModel::tickShown() {
  const int n = recordCount();
  for (int r = 0; r < n; ++r) {
    if (m_ticked[r] || (m_searching && !m_match[r]))
      continue;
    m_ticked[r] = 1;
    ++m_tickedCount;
    m_tickedSum += tickValue(r);
  }
  if (m_tickBox && shownCount() > 0)
    emit dataChanged(index(0, tickColumn()), index(shownCount() - 1, tickColumn()), {Qt::CheckStateRole});
  emit tickedChanged(m_tickedCount, m_tickedSum);
}

void ZvGridModel::untickAll() {
  // Clears the hidden records too, not only the rows shown; otherwise the zeroed totals would not
  // agree with the ticks.
  std::fill(m_ticked.begin(), m_ticked.end(), 0);
  m_tickedCount = 0;
  m_tickedSum = 0;
  if (m_tickBox && shownCount() > 0)
    emit dataChanged(index(0, tickColumn()), index(shownCount() - 1, tickColumn()), {Qt::CheckStateRole});
  emit tickedChanged(0, 0);
}

// The ticked records in the order of the sort, or as read without one. Records the search hides
// are included, as only m_sorted is walked and not the view.
std::vector<int> ZvGridModel::tickedRecords() const {
  std::vector<int> out;
  out.reserve(m_tickedCount);
  if (m_sorted.empty()) {
    for (int r = 0; r < recordCount(); ++r)
      if (m_ticked[r])
        out.push_back(r);
  } else {
    for (int r : m_sorted)
      if (m_ticked[r])
        out.push_back(r);
  }
  return out;
}

void ZvGridModel::setExpandedRecord(int record) {
  // The old row is found before m_expandedRecord changes, so that its sign can be repainted along
  // with the new one. A record of -1 collapses whatever is open.
  const int oldRow = rowOfRecord(m_expandedRecord);
  m_expandedRecord = record;
  if (!m_expander)
    return;
  const int newRow = rowOfRecord(record);
  for (int row : {oldRow, newRow})
    if (row >= 0)
      emit dataChanged(index(row, 0), index(row, 0), {Qt::DisplayRole});
}

// ----------------------------------------------------------------- formatting

QString ZvGridModel::formatNumber(qint64 value, const QString &format) {
  // The search builds the same text through writeShown(), so a change of form here must be made
  // there as well, or rows would no longer be found by what they show.
  if (format.isEmpty())
    return QString::number(value);
  const NumberFormat f = parseFormat(format);
  // Adding 1 before the negation keeps the lowest qint64 in range: it becomes 9223372036854775807,
  // and the unsigned 1 then brings it to 9223372036854775808.
  QString digits = QString::number(value < 0 ? -(value + 1) + 1ULL : quint64(value));
  if (f.grouping)
    digits = TLib::GroupThousands(digits, QLocale().groupSeparator());
  // The sign goes on after the grouping, which then sees digits alone: -1234567 with "#,##0.00"
  // becomes "-1,234,567.00" where the locale groups with commas.
  if (value < 0)
    digits.prepend(QLatin1Char('-'));
  if (f.decimals > 0)
    digits += QLatin1Char('.') + QString(f.decimals, QLatin1Char('0'));
  return digits;
}

QString ZvGridModel::formatReal(double value, const QString &format) {
  if (format.isEmpty())
    return QString::number(value, 'g', 15);
  const NumberFormat f = parseFormat(format);
  // The size is formatted without its sign, which is decided at the end. QString::number writes a
  // point in any locale, so the search for '.' below holds.
  const QString fixed = QString::number(std::fabs(value), 'f', f.decimals);
  const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
  QString whole = dot >= 0 ? fixed.left(dot) : fixed;
  if (f.grouping)
    whole = TLib::GroupThousands(whole, QLocale().groupSeparator());
  QString out = whole + (dot >= 0 ? fixed.mid(dot) : QString());
  // No minus sign on a value that rounds to zero.
  if (value < 0 && std::round(std::fabs(value) * std::pow(10.0, f.decimals)) != 0)
    out.prepend(QLatin1Char('-'));
  return out;
}

QString ZvGridModel::displayText(int record, int dataColumn) const {
  const int f = fieldOfColumn(dataColumn);
  // A missing field, a negative record and a null all show as an empty cell; the first two must be
  // ruled out before the store is asked.
  if (f < 0 || record < 0 || m_store.isNull(record, f))
    return QString();
  const QString &format = m_columns[dataColumn].format;
  switch (m_store.kind(f)) {
  case ZvGridData::Kind::Integer: return formatNumber(m_store.intValue(record, f), format);
  case ZvGridData::Kind::Real: return formatReal(m_store.realValue(record, f), format);
  default: break;
  }
  const QString text = m_store.text(record, f);
  // A whole number kept as text is shown as a number when the column has a format: "1234" with
  // "#,##0" is grouped like an integer. Text that does not parse as a whole number is shown as it
  // is.
  if (!format.isEmpty()) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (ok)
      return formatNumber(n, format);
  }
  return text;
}

// ------------------------------------------------------------ model interface

int ZvGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : shownCount(); }

int ZvGridModel::columnCount(const QModelIndex &parent) const {
  // Cells have no children, so a valid parent must give 0, as Qt expects of a table.
  return parent.isValid() ? 0 : leadCount() + int(m_columns.size());
}

QVariant ZvGridModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid())
    return QVariant();
  const int record = recordAt(index.row());
  // A row without a record ends here, before `record` is used as an index into the ticks or the
  // store.
  if (record < 0)
    return QVariant();
  const int col = index.column();
  if (col == expanderColumn()) {
    if (role == Qt::DisplayRole)
      return record == m_expandedRecord ? QStringLiteral("\u2212") : QStringLiteral("+");
    if (role == Qt::TextAlignmentRole)
      return int(Qt::AlignCenter);
    return QVariant();
  }
  if (col == tickColumn()) {
    if (role == Qt::CheckStateRole)
      return m_ticked[record] ? Qt::Checked : Qt::Unchecked;
    return QVariant();
  }
  const int dc = dataColumn(col);
  switch (role) {
  case Qt::DisplayRole: return displayText(record, dc);
  case Qt::TextAlignmentRole: return int(columnAlignment(dc) | Qt::AlignVCenter);
  // The stored value itself, without the column's format, for callers that need more than the
  // shown text.
  case RawValueRole: {
    const int f = fieldOfColumn(dc);
    return f >= 0 ? m_store.value(record, f) : QVariant();
  }
  // A row that counts in no sum (a cancelled invoice) is seen to be so in
  // every column, the columns scrolled out of sight aside.
  case Qt::FontRole:
    if (!excludedFromSums(record))
      return QVariant();
    {
      QFont font;
      font.setStrikeOut(true);
      return font;
    }
  case Qt::ForegroundRole:
    return excludedFromSums(record) ? QVariant(QColor(Qt::darkGray)) : QVariant();
  default: return QVariant();
  }
}

bool ZvGridModel::excludedFromSums(int record) const {
  if (m_footerExclusion.isEmpty())
    return false;
  // Looked up by name on each call, so a load that moves the field needs no refresh here. The test
  // is the one computeFooters() uses, null or zero meaning counted, and the two must agree or
  // struck-out rows would still be in the sums.
  const int f = m_store.fieldIndex(m_footerExclusion);
  return f >= 0 && !m_store.isNull(record, f) && m_store.intValue(record, f) != 0;
}

bool ZvGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  // Ticks are the only thing that can be edited; every other cell or role is refused.
  if (!index.isValid() || index.column() != tickColumn() || role != Qt::CheckStateRole)
    return false;
  // Only Qt::Checked ticks the row; a partly checked state unticks it. setTicked() sends the
  // signals, and does so only when the state changes.
  setTicked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

QVariant ZvGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Row numbers follow the position on screen, from 1, and not the record, so they stay in
  // sequence under a sort or a search.
  if (orientation == Qt::Vertical)
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
  if (role == Qt::TextAlignmentRole)
    return int(Qt::AlignCenter);
  if (role != Qt::DisplayRole)
    return QVariant();
  const int dc = dataColumn(section);
  // Lead columns have no data column and get an empty title; an invalid value would let a header
  // fall back to the section number.
  return dc >= 0 ? m_columns[dc].title : QString();
}

Qt::ItemFlags ZvGridModel::flags(const QModelIndex &index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == tickColumn())
    f |= Qt::ItemIsUserCheckable;
  return f;
}

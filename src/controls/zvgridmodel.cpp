#include "controls/zvgridmodel.h"

#include "common/textchecks.h"

#include <QLocale>
#include <cmath>
#include <numeric>

namespace {

// One form for comparing typed and stored text: Persian yeh and keheh as their
// Arabic forms, Persian and Arabic-Indic digits as Latin ones, Latin in lower case.
inline char16_t fold(char16_t c) {
  if (c < 0x80)
    return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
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

QString folded(const QString &text) {
  QString out = text;
  for (QChar &c : out)
    c = QChar(fold(c.unicode()));
  return out;
}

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

struct NumberFormat {
  bool grouping = false;
  int decimals = 0;
};

NumberFormat parseFormat(const QString &format) {
  NumberFormat f;
  f.grouping = format.contains(QLatin1Char(','));
  const qsizetype dot = format.indexOf(QLatin1Char('.'));
  if (dot >= 0)
    f.decimals = int(format.size() - dot - 1);
  return f;
}

} // namespace

ZvGridModel::ZvGridModel(QObject *parent) : QAbstractTableModel(parent) {}

// ------------------------------------------------------------------- columns

void ZvGridModel::setColumns(const QVector<ZvGridColumn> &columns) {
  beginResetModel();
  m_columns = columns;
  resolveFields();
  computeFooters();
  endResetModel();
  emit footersChanged();
}

void ZvGridModel::setLeadColumns(bool expander, bool tickBox) {
  if (expander == m_expander && tickBox == m_tickBox)
    return;
  beginResetModel();
  m_expander = expander;
  m_tickBox = tickBox;
  endResetModel();
}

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

int ZvGridModel::fieldOfColumn(int dataColumn) const {
  return dataColumn >= 0 && std::size_t(dataColumn) < m_columnFields.size() ? m_columnFields[dataColumn] : -1;
}

void ZvGridModel::resolveFields() {
  m_columnFields.assign(m_columns.size(), -1);
  for (int c = 0; c < m_columns.size(); ++c)
    m_columnFields[c] = m_store.fieldIndex(m_columns[c].field);
  m_tickSumField = m_tickSumFieldName.isEmpty() ? -1 : m_store.fieldIndex(m_tickSumFieldName);
}

bool ZvGridModel::isNumericColumn(int dataColumn) const {
  const int f = fieldOfColumn(dataColumn);
  if (f >= 0 && m_store.isNumeric(f))
    return true;
  return dataColumn >= 0 && dataColumn < m_columns.size() && !m_columns[dataColumn].format.isEmpty();
}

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
  return isNumericColumn(dataColumn) ? Qt::LeftToRight : gridDirection;
}

// ---------------------------------------------------------------------- load

void ZvGridModel::beginLoad() {
  beginResetModel();
  m_expandedRecord = -1;
}

void ZvGridModel::endLoad() {
  resolveFields();
  const int n = m_store.rowCount();
  bool sorted = false;
  if (!m_sortField.isEmpty()) {
    const int f = m_store.fieldIndex(m_sortField);
    sorted = f >= 0 && m_store.sortedOrder(f, m_sortDescending, m_sorted);
  }
  if (!sorted) {
    m_sortField.clear();
    m_sortDescending = false;
    m_sorted.resize(n);
    std::iota(m_sorted.begin(), m_sorted.end(), 0);
  }
  rebuildView();
  m_ticked.assign(n, 0);
  m_tickedCount = 0;
  m_tickedSum = 0;
  computeFooters();
  endResetModel();
  emit footersChanged();
  emit tickedChanged(0, 0);
}

int ZvGridModel::rowOfRecord(int record) const {
  if (record < 0)
    return -1;
  for (std::size_t i = 0; i < m_view.size(); ++i)
    if (m_view[i] == record)
      return int(i);
  return -1;
}

// ------------------------------------------------------------ sort and filter

bool ZvGridModel::sortBy(const QString &field, bool descending) {
  const int f = m_store.fieldIndex(field);
  if (f < 0)
    return false;
  std::vector<int> order;
  if (!m_store.sortedOrder(f, descending, order))
    return false;

  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<int> records;
  records.reserve(before.size());
  for (const QModelIndex &i : before)
    records.push_back(recordAt(i.row()));

  m_sorted = std::move(order);
  m_sortField = m_store.fieldName(f);
  m_sortDescending = descending;
  rebuildView();

  // Persistent indexes (the current row, the selection) follow their records.
  std::vector<int> rowOf(m_store.rowCount(), -1);
  for (std::size_t r = 0; r < m_view.size(); ++r)
    rowOf[m_view[r]] = int(r);
  QModelIndexList after;
  after.reserve(before.size());
  for (int i = 0; i < before.size(); ++i) {
    const int row = records[i] >= 0 ? rowOf[records[i]] : -1;
    after << (row >= 0 ? index(row, before[i].column()) : QModelIndex());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return true;
}

void ZvGridModel::clearSort() {
  beginResetModel();
  m_sortField.clear();
  m_sortDescending = false;
  m_sorted.resize(m_store.rowCount());
  std::iota(m_sorted.begin(), m_sorted.end(), 0);
  rebuildView();
  endResetModel();
}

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
  rebuildView();
  computeFooters();
  endResetModel();
  emit footersChanged();
}

void ZvGridModel::rebuildView() {
  const QString needle = folded(m_search.trimmed());
  if (needle.isEmpty()) {
    m_view = m_sorted;
    return;
  }
  m_view.clear();
  for (int record : m_sorted)
    if (matches(record, needle))
      m_view.push_back(record);
}

bool ZvGridModel::matches(int record, const QString &needle) const {
  for (int c = 0; c < m_columns.size(); ++c) {
    const int f = m_columnFields[c];
    if (f < 0 || m_store.isNull(record, f))
      continue;
    const ZvGridData::Kind kind = m_store.kind(f);
    if (kind == ZvGridData::Kind::Text) {
      if (foldedContains(m_store.textView(record, f), needle))
        return true;
      continue;
    }
    // Numbers match as shown (grouped) and as plain digits.
    if (foldedContains(m_store.text(record, f), needle))
      return true;
    if (!m_columns[c].format.isEmpty() && foldedContains(displayText(record, c), needle))
      return true;
  }
  return false;
}

// -------------------------------------------------------------------- footers

void ZvGridModel::computeFooters() {
  m_footers.assign(m_columns.size(), QVariant());
  for (int c = 0; c < m_columns.size(); ++c) {
    const ZvFooterKind kind = m_columns[c].footer;
    if (kind == ZvFooterKind::Count) {
      m_footers[c] = qint64(m_view.size());
      continue;
    }
    if (kind != ZvFooterKind::Sum)
      continue;
    const int f = m_columnFields[c];
    if (f < 0) {
      m_footers[c] = qint64(0);
      continue;
    }
    switch (m_store.kind(f)) {
    case ZvGridData::Kind::Empty:
      m_footers[c] = qint64(0);
      break;
    case ZvGridData::Kind::Integer: {
      qint64 sum = 0;
      for (int r : m_view)
        sum += m_store.intValue(r, f);
      m_footers[c] = sum;
      break;
    }
    default: {
      double sum = 0;
      for (int r : m_view)
        sum += m_store.realValue(r, f);
      m_footers[c] = sum;
      break;
    }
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
  if (!v.isValid())
    return QString();
  const QString &format = m_columns[dataColumn].format;
  if (v.metaType().id() == QMetaType::Double)
    return formatReal(v.toDouble(), format);
  return formatNumber(v.toLongLong(), format);
}

// ---------------------------------------------------------------------- ticks

void ZvGridModel::setTickSumField(const QString &field) {
  m_tickSumFieldName = field;
  m_tickSumField = field.isEmpty() ? -1 : m_store.fieldIndex(field);
  m_tickedSum = 0;
  for (std::size_t r = 0; r < m_ticked.size(); ++r)
    if (m_ticked[r])
      m_tickedSum += tickValue(int(r));
  emit tickedChanged(m_tickedCount, m_tickedSum);
}

qint64 ZvGridModel::tickValue(int record) const {
  return m_tickSumField >= 0 ? m_store.intValue(record, m_tickSumField) : 0;
}

bool ZvGridModel::isTicked(int row) const {
  const int r = recordAt(row);
  return r >= 0 && m_ticked[r];
}

void ZvGridModel::setTicked(int row, bool ticked) {
  const int r = recordAt(row);
  if (r < 0 || bool(m_ticked[r]) == ticked)
    return;
  m_ticked[r] = ticked;
  m_tickedCount += ticked ? 1 : -1;
  m_tickedSum += ticked ? tickValue(r) : -tickValue(r);
  if (m_tickBox) {
    const QModelIndex i = index(row, tickColumn());
    emit dataChanged(i, i, {Qt::CheckStateRole});
  }
  emit tickedChanged(m_tickedCount, m_tickedSum);
}

void ZvGridModel::tickShown() {
  for (int r : m_view) {
    if (m_ticked[r])
      continue;
    m_ticked[r] = 1;
    ++m_tickedCount;
    m_tickedSum += tickValue(r);
  }
  if (m_tickBox && !m_view.empty())
    emit dataChanged(index(0, tickColumn()), index(shownCount() - 1, tickColumn()), {Qt::CheckStateRole});
  emit tickedChanged(m_tickedCount, m_tickedSum);
}

void ZvGridModel::untickAll() {
  std::fill(m_ticked.begin(), m_ticked.end(), 0);
  m_tickedCount = 0;
  m_tickedSum = 0;
  if (m_tickBox && !m_view.empty())
    emit dataChanged(index(0, tickColumn()), index(shownCount() - 1, tickColumn()), {Qt::CheckStateRole});
  emit tickedChanged(0, 0);
}

std::vector<int> ZvGridModel::tickedRecords() const {
  std::vector<int> out;
  out.reserve(m_tickedCount);
  for (int r : m_sorted)
    if (m_ticked[r])
      out.push_back(r);
  return out;
}

void ZvGridModel::setExpandedRecord(int record) {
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
  if (format.isEmpty())
    return QString::number(value);
  const NumberFormat f = parseFormat(format);
  QString digits = QString::number(value < 0 ? -(value + 1) + 1ULL : quint64(value));
  if (f.grouping)
    digits = TLib::GroupThousands(digits, QLocale().groupSeparator());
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
  if (f < 0 || record < 0 || m_store.isNull(record, f))
    return QString();
  const QString &format = m_columns[dataColumn].format;
  switch (m_store.kind(f)) {
  case ZvGridData::Kind::Integer: return formatNumber(m_store.intValue(record, f), format);
  case ZvGridData::Kind::Real: return formatReal(m_store.realValue(record, f), format);
  default: break;
  }
  const QString text = m_store.text(record, f);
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
  return parent.isValid() ? 0 : leadCount() + int(m_columns.size());
}

QVariant ZvGridModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid())
    return QVariant();
  const int record = recordAt(index.row());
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
  case RawValueRole: {
    const int f = fieldOfColumn(dc);
    return f >= 0 ? m_store.value(record, f) : QVariant();
  }
  default: return QVariant();
  }
}

bool ZvGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || index.column() != tickColumn() || role != Qt::CheckStateRole)
    return false;
  setTicked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

QVariant ZvGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical)
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
  if (role == Qt::TextAlignmentRole)
    return int(Qt::AlignCenter);
  if (role != Qt::DisplayRole)
    return QVariant();
  const int dc = dataColumn(section);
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

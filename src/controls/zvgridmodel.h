// The Qt model behind ZvGrid: the rows in memory (ZvGridData), the columns the
// grid shows, the sort order and search filter as permutations of the rows,
// the ticked rows and the footer values.
#pragma once

#include "controls/zvgriddata.h"

#include <QAbstractTableModel>
#include <QVector>
#include <vector>

enum class ZvFooterKind { None, Count, Sum };

// One shown column. Formats: "" shows the value as it is, "#,##0" groups the
// thousands (money), "#,##0.00" adds decimals. A computed text is a calculated
// field (ZvGrid::addCalcField) shown by a column like any other field.
struct ZvGridColumn {
  QString field;
  QString title;
  int width = 100;
  QString format;
  // Horizontal alignment, always taken as absolute (Qt::AlignAbsolute is added):
  // 0 chooses left for numbers and right for text.
  Qt::Alignment alignment;
  ZvFooterKind footer = ZvFooterKind::None;
  bool sortable = true;
  // Text direction of the cells; Auto makes numbers left to right and text
  // follow the grid. Codes that mix Latin and digits want LeftToRight.
  Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;

  ZvGridColumn() = default;
  ZvGridColumn(QString fieldName, QString columnTitle, int columnWidth = 100)
      : field(std::move(fieldName)), title(std::move(columnTitle)), width(columnWidth) {}
  ZvGridColumn &withFormat(const QString &f) { format = f; return *this; }
  ZvGridColumn &withAlignment(Qt::Alignment a) { alignment = a; return *this; }
  ZvGridColumn &withFooter(ZvFooterKind f) { footer = f; return *this; }
  ZvGridColumn &withDirection(Qt::LayoutDirection d) { direction = d; return *this; }
  ZvGridColumn &notSortable() { sortable = false; return *this; }
};

class ZvGridModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // The stored value of a cell (not its shown text).
  static constexpr int RawValueRole = Qt::UserRole + 1;

  explicit ZvGridModel(QObject *parent = nullptr);

  ZvGridData &store() { return m_store; }
  const ZvGridData &store() const { return m_store; }

  // Columns. The lead columns (row expander, tick box) come before the data
  // columns, so they stand at the right edge of a right-to-left grid.
  void setColumns(const QVector<ZvGridColumn> &columns);
  const QVector<ZvGridColumn> &columns() const { return m_columns; }
  // Keeps a width the user dragged (no reset).
  void setColumnWidth(int dataColumn, int width) {
    if (dataColumn >= 0 && dataColumn < m_columns.size())
      m_columns[dataColumn].width = width;
  }
  void setLeadColumns(bool expander, bool tickBox);
  int leadCount() const { return (m_expander ? 1 : 0) + (m_tickBox ? 1 : 0); }
  int expanderColumn() const { return m_expander ? 0 : -1; }
  int tickColumn() const { return m_tickBox ? (m_expander ? 1 : 0) : -1; }
  int dataColumn(int modelColumn) const; // -1 for a lead column
  int modelColumn(int dataColumn) const { return dataColumn + leadCount(); }
  int columnOfField(const QString &field) const; // data column, -1 when not shown
  int fieldOfColumn(int dataColumn) const;       // store field, -1 when the query lacks it
  bool isNumericColumn(int dataColumn) const;
  Qt::Alignment columnAlignment(int dataColumn) const;
  Qt::LayoutDirection columnDirection(int dataColumn, Qt::LayoutDirection gridDirection) const;

  // Loading: change the store between these two calls. The sort marker and
  // search text stay; ticks are cleared; footers are worked out again.
  void beginLoad();
  void endLoad();

  int shownCount() const { return m_searching ? int(m_view.size()) : m_store.rowCount(); }
  int recordCount() const { return m_store.rowCount(); }
  int recordAt(int row) const {
    if (row < 0 || row >= shownCount())
      return -1;
    if (m_searching)
      return m_view[row];
    return m_sorted.empty() ? row : m_sorted[row];
  }
  int rowOfRecord(int record) const;

  // Sorting all rows in memory by one field; false when the field is missing or
  // its values cannot be ordered (the order is then kept).
  bool sortBy(const QString &field, bool descending);
  void clearSort();
  QString sortField() const { return m_sortField; }
  bool sortDescending() const { return m_sortDescending; }
  QString sortMarker() const; // "Field:A", "Field:D" or ""

  // Shows only the rows whose shown text holds the search text in any column.
  void setSearchText(const QString &text);
  QString searchText() const { return m_search; }

  // Footers are worked out on every load and search; this works them out again.
  void recalculateFooters();
  // Rows whose field holds a value other than 0 count in no Sum footer and are
  // drawn struck through in grey (an empty name: every row counts). Takes
  // effect at the next working out.
  void setFooterExclusion(const QString &field) { m_footerExclusion = field; }
  QVariant footerValue(int dataColumn) const;
  QString footerText(int dataColumn) const;

  void setTickSumField(const QString &field);
  QString tickSumField() const { return m_tickSumFieldName; }
  bool isTicked(int row) const;
  void setTicked(int row, bool ticked);
  void tickShown();
  void untickAll();
  int tickedCount() const { return m_tickedCount; }
  qint64 tickedSum() const { return m_tickedSum; }
  // Ticked rows in the grid's current order (rows hidden by the search included).
  std::vector<int> tickedRecords() const;

  void setExpandedRecord(int record);
  int expandedRecord() const { return m_expandedRecord; }

  QString displayText(int record, int dataColumn) const;
  // "#,##0"-style formatting with the locale's group separator and Latin digits.
  static QString formatNumber(qint64 value, const QString &format);
  static QString formatReal(double value, const QString &format);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
  void tickedChanged(int count, qint64 sum);
  void footersChanged();

private:
  void resolveFields();
  void computeMatches();
  void rebuildView();
  void computeFooters();
  qint64 tickValue(int record) const;

  ZvGridData m_store;
  QVector<ZvGridColumn> m_columns;
  std::vector<int> m_columnFields;
  bool m_expander = false;
  bool m_tickBox = false;

  // The order and the search as permutations of the records. Without a sort
  // m_sorted is empty (read order); without a search m_view is empty and every
  // record is shown. m_match keeps which records the search matched, so a sort
  // during a search does not match again.
  std::vector<int> m_sorted;
  std::vector<int> m_view;
  std::vector<quint8> m_match;
  bool m_searching = false;
  QString m_footerExclusion;
  bool excludedFromSums(int record) const;
  QString m_sortField;
  bool m_sortDescending = false;
  QString m_search;

  std::vector<QVariant> m_footers;

  std::vector<quint8> m_ticked;
  int m_tickedCount = 0;
  qint64 m_tickedSum = 0;
  QString m_tickSumFieldName;
  int m_tickSumField = -1;

  int m_expandedRecord = -1;
};

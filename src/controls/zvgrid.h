// The data grid every list window stands on: rows held in memory, titled and
// formatted columns, title-click sorting, footers, a tick box per row, a row
// detail panel hosting another grid, a search panel, export of the ticked rows
// to an .xlsx workbook, and a refresh that keeps the grid's place.
#pragma once

#include "controls/zvgridmodel.h"

#include <QSqlQuery>
#include <QTimer>
#include <QWidget>
#include <functional>

class QFrame;
class QLineEdit;
class QTableView;
class ZvGridView;
class ZvGridFooter;
class ZvGridDelegate;

class ZvGrid : public QWidget {
  Q_OBJECT
public:
  explicit ZvGrid(QWidget *parent = nullptr);
  ~ZvGrid() override;

  // ---- Columns
  void setColumns(const QVector<ZvGridColumn> &columns);
  void addColumn(const ZvGridColumn &column);
  QVector<ZvGridColumn> columns() const { return m_model->columns(); }
  int columnWidth(const QString &field) const;
  void setColumnWidth(const QString &field, int width);
  // A field worked out for each row when the rows are read; a column shows it
  // like a read field (sortable, searchable, exported as shown).
  void addCalcField(const QString &name, ZvGridData::CalcFunction function);

  // ---- Rows
  // Runs the statement on SQLConn with its bound values and shows every row it
  // returns. Throws ZvError (the database's message); the grid keeps its rows then.
  void open(const QString &sql, const QVariantList &params = {});
  // The statement and values of the last open (what refresh runs again).
  const QString &lastSql() const { return m_sql; }
  const QVariantList &lastParams() const { return m_params; }
  // Shows the rows of an executed query (from its current row on); refresh()
  // runs the same statement and bound values again.
  void loadFromQuery(QSqlQuery &query);
  // Shows rows given by the program (one value per field, in order).
  void setRows(const QStringList &fields, const QVector<QVariantList> &rows);
  // Fills the grid's rows directly (large lists, the benchmark).
  void loadRows(const std::function<void(ZvGridData &)> &fill);
  // Reads the rows again: the statement of open()/loadFromQuery(), or the
  // reloader of rows given by the program. The sort and the search stay;
  // ticks go; the first row becomes current.
  void refresh();
  void setReloader(std::function<void()> reloader) { m_reloader = std::move(reloader); }
  void clear();

  int rowCount() const { return m_model->shownCount(); }      // shown rows
  int recordCount() const { return m_model->recordCount(); }  // every row read
  QStringList fieldNames() const { return m_model->store().fieldNames(); }
  bool hasField(const QString &field) const { return m_model->store().fieldIndex(field) >= 0; }
  QVariant value(int row, const QString &field) const;
  QString displayText(int row, const QString &field) const;
  QVariant currentValue(const QString &field) const { return value(currentRow(), field); }
  int currentRow() const;
  void setCurrentRow(int row);
  // Moves to the first shown row whose field equals the value; false when none.
  bool locate(const QString &field, const QVariant &value);
  int topRow() const; // first wholly visible row
  void setTopRow(int row);
  int rowHeight() const { return m_rowHeight; }
  void setRowHeight(int height);

  // ---- Selection (whole rows)
  void setMultiSelect(bool multi);
  bool multiSelect() const;
  int selectedCount() const;
  QList<int> selectedRows() const;

  // ---- Sorting in memory
  // What a click on the field's title does: ascending, then descending, then
  // ascending again; a column marked not sortable shows the warning and keeps
  // the order.
  void clickTitle(const QString &field);
  // "Field:A" or "Field:D"; "" restores the read order. False when refused.
  bool setSortMarker(const QString &marker);
  QString sortMarker() const { return m_model->sortMarker(); }

  // ---- Footers (over every shown row)
  QVariant footerValue(const QString &field) const;
  QString footerText(const QString &field) const;
  QWidget *footerWidget() const;
  // Where the field's footer is painted, in the grid's coordinates.
  QRect footerCellRect(const QString &field) const;

  // ---- Tick boxes
  void setTickBoxes(bool enabled);
  bool tickBoxes() const { return m_model->tickColumn() >= 0; }
  // The column summed over the ticked rows in tickedChanged.
  void setTickSumField(const QString &field) { m_model->setTickSumField(field); }
  void setTicked(int row, bool ticked) { m_model->setTicked(row, ticked); }
  bool isTicked(int row) const { return m_model->isTicked(row); }
  void tickAll() { m_model->tickShown(); }
  void untickAll() { m_model->untickAll(); }
  int tickedCount() const { return m_model->tickedCount(); }
  qint64 tickedSum() const { return m_model->tickedSum(); }
  // The field's values of the ticked rows, in the grid's order.
  QVariantList tickedValues(const QString &field) const;

  // ---- Row detail panel
  using DetailLoader = std::function<void(ZvGrid *detail, int row)>;
  void setDetailPanel(bool enabled);
  bool hasDetailPanel() const { return m_detailEnabled; }
  ZvGrid *detailGrid();
  QWidget *detailPanel() const;
  // Fills the detail grid for a row of this grid when its panel opens.
  void setDetailLoader(DetailLoader loader) { m_detailLoader = std::move(loader); }
  // The panel rests at `resting` pixels and opens `perLine` pixels taller for
  // each line of the detail grid.
  void setDetailPanelHeights(int resting, int perLine);
  bool openDetailPanel(int row);
  void closeDetailPanel();
  bool isDetailPanelOpen() const { return m_detailRecord >= 0; }
  int detailPanelRow() const;
  int detailPanelHeight() const { return m_detailHeight; }

  // ---- Search panel
  void setSearchPanel(bool visible);
  bool hasSearchPanel() const;
  // Shows only the rows whose shown text holds the text in any column (typed
  // text is applied after a short pause; this applies at once).
  void setSearchText(const QString &text);
  QString searchText() const { return m_model->searchText(); }
  QLineEdit *searchEdit() const { return m_searchEdit; }

  // ---- Export
  // The ticked rows as shown: titles, formats, column order, footers (as
  // formulas with their values), on a right-to-left sheet. The workbook is
  // written beside the path and renamed onto it at the end, so a failure or a
  // stop leaves no file (and a file already there as it was). False with the
  // reason in *error when the workbook cannot be written. progress, when
  // given, hears the rows written of the total every few hundred rows;
  // returning false stops the export (false, *error empty). The export only
  // reads the grid: it may run on a worker thread while the grid's window
  // waits behind a modal dialog.
  using ExportProgress = std::function<bool(qint64 done, qint64 total)>;
  bool exportTickedToXlsx(const QString &path, QString *error = nullptr, const ExportProgress &progress = {}) const;
  bool exportRowsToXlsx(const QString &path, const QList<int> &rows, QString *error = nullptr) const;

  // ---- Parts, for windows and tests
  ZvGridModel *model() const { return m_model; }
  QTableView *view() const;

  // Warnings the grid shows (the unsortable column). The program installs its
  // message dialog here; tests install a function that records the text.
  using MessageHook = std::function<void(QWidget *parent, const QString &text)>;
  static MessageHook setMessageHook(MessageHook hook); // returns the previous one
  static const QString &unsortableMessage();

  // "#,##0" and the like, as the grid shows numbers.
  static QString formatNumber(qint64 value, const QString &format = QStringLiteral("#,##0")) {
    return ZvGridModel::formatNumber(value, format);
  }

signals:
  void currentRowChanged(int row);
  void cellClicked(int row, const QString &field);
  void rowDoubleClicked(int row);
  void titleClicked(const QString &field);
  void selectedCountChanged(int count);
  void tickedChanged(int count, qint64 sum);
  void detailPanelOpened(int row);
  void detailPanelClosed();
  void dataLoaded();

protected:
  void changeEvent(QEvent *event) override;

private:
  friend class ZvGridView;
  friend class ZvGridFooter;
  friend class ZvGridDelegate;

  void applyLeadColumns();
  void applyRowHeight(int height);
  void applyColumnWidths();
  void updateFooterVisibility();
  void onSectionClicked(int section);
  void onCellClicked(const QModelIndex &index);
  void syncSortIndicator();
  void showMessage(const QString &text);
  void emitSelectedCount();
  void collapseDetailRow();
  void expandDetailRow();
  void placeDetailPanel();
  void ensureDetailPanel();
  void applySearch(const QString &text);
  void rememberQuery(const QSqlQuery &query);
  bool writeXlsx(const QString &path, const std::vector<int> &records, QString *error,
                 const ExportProgress &progress = {}) const;

  ZvGridModel *m_model = nullptr;
  ZvGridView *m_view = nullptr;
  ZvGridDelegate *m_delegate = nullptr;
  ZvGridFooter *m_footer = nullptr;
  QWidget *m_searchPanel = nullptr;
  QLineEdit *m_searchEdit = nullptr;
  QTimer m_searchTimer;
  int m_rowHeight = 24;
  bool m_rowHeightSet = false; // set by the window, not taken from the font
  int m_lastSelectedCount = 0;
  bool m_columnsChanging = false; // title sections are being rebuilt: widths stay as set

  QString m_sql;
  QVariantList m_params;
  std::function<void()> m_reloader;

  bool m_detailEnabled = false;
  QFrame *m_detailFrame = nullptr;
  ZvGrid *m_detailGrid = nullptr;
  DetailLoader m_detailLoader;
  int m_detailRecord = -1;   // record whose panel is open
  int m_expandedRow = -1;    // view row made taller for it
  int m_restingHeight = 120;
  int m_lineHeight = 30;
  int m_detailHeight = 120;
};

namespace TLib {
// Reads the grid's rows again and puts the same record number back in the same
// visible row, so the grid does not jump. With fewer rows the last row is current.
void Refresh_PreservePosition(ZvGrid *grid);
} // namespace TLib

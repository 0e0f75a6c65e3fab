/*
 * Combines a row model, a table view, a footer strip, a search box and an optional detail panel
 * into one grid. Every load runs through loadRows(), which closes the panel, refills the model's
 * store between beginLoad and endLoad, and then selects the first row and reports. Two numberings
 * run side by side: a shown row changes with sorting and search while a record is a place in the
 * store, and a model column counts the tick and expander columns that a data column leaves out.
 * What must survive a reordering, such as the open panel, is kept by record and looked up again
 * when the model signals the change.
 */
#include "controls/zvgrid.h"

#include "common/connection.h"
#include "common/fastquery.h"
#include "common/records.h"
#include "common/zverror.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextOption>
#include <QVBoxLayout>
#include <memory>

namespace {

// The expander's width also sets the indent of the detail grid, which keeps the two in line.
constexpr int kExpanderWidth = 22;
constexpr int kTickWidth = 26;

// One hook serves all grids of the program. Being a local static, it is built at first use, and it
// starts with a plain warning box.
ZvGrid::MessageHook &messageHook() {
  static ZvGrid::MessageHook hook = [](QWidget *parent, const QString &text) {
    QMessageBox::warning(parent, QString(), text);
  };
  return hook;
}

} // namespace

// ===================================================================== view

class ZvGridView : public QTableView {
public:
  // The panel lies over the viewport and is no part of the table, so the view tells the grid after
  // each scroll, resize or geometry update to put it back in place.
  explicit ZvGridView(ZvGrid *grid) : QTableView(grid), m_grid(grid) {}

protected:
  void keyPressEvent(QKeyEvent *event) override {
    const int row = currentIndex().row();
    // Space ticks when no modifier is held, so combinations with Shift or Ctrl keep their usual
    // meaning in the table.
    if (row >= 0 && event->modifiers() == Qt::NoModifier) {
      if (event->key() == Qt::Key_Space && m_grid->tickBoxes()) {
        m_grid->setTicked(row, !m_grid->isTicked(row));
        return;
      }
    }
    // Shift is let through because many keyboards need it for "+"; with Ctrl the key goes to the
    // table.
    if (row >= 0 && m_grid->hasDetailPanel() && !(event->modifiers() & Qt::ControlModifier)) {
      if (event->key() == Qt::Key_Plus) {
        m_grid->openDetailPanel(row);
        return;
      }
      if (event->key() == Qt::Key_Minus) {
        m_grid->closeDetailPanel();
        return;
      }
    }
    QTableView::keyPressEvent(event);
  }
  void scrollContentsBy(int dx, int dy) override {
    // The base class goes first: the panel's place is computed from row positions that are up to
    // date after the scroll.
    QTableView::scrollContentsBy(dx, dy);
    m_grid->placeDetailPanel();
  }
  void resizeEvent(QResizeEvent *event) override {
    QTableView::resizeEvent(event);
    m_grid->placeDetailPanel();
  }
  void updateGeometries() override {
    QTableView::updateGeometries();
    m_grid->placeDetailPanel();
  }

private:
  ZvGrid *m_grid;
};

// ================================================================= delegate

class ZvGridDelegate : public QStyledItemDelegate {
public:
  explicit ZvGridDelegate(ZvGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QStyleOptionViewItem opt = option;
    // The rectangle is cut before anything is painted, so the text of the expanded row stays in
    // its upper part and not in the middle, under the panel.
    cellRect(opt, index);
    const ZvGridModel *model = m_grid->model();
    if (index.column() == model->expanderColumn()) {
      paintExpander(painter, opt, index);
      return;
    }
    QStyledItemDelegate::paint(painter, opt, index);
  }

  bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override {
    if (index.column() != m_grid->model()->tickColumn())
      return QStyledItemDelegate::editorEvent(event, model, option, index);
    // The whole tick cell is the tick box's target.
    QStyleOptionViewItem opt = option;
    cellRect(opt, index);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto *me = static_cast<QMouseEvent *>(event);
      // The press is just claimed here; the tick changes on release, and a release outside the
      // cell changes nothing.
      return me->button() == Qt::LeftButton && opt.rect.contains(me->position().toPoint());
    }
    case QEvent::MouseButtonRelease: {
      auto *me = static_cast<QMouseEvent *>(event);
      if (me->button() != Qt::LeftButton || !opt.rect.contains(me->position().toPoint()))
        return false;
      const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
      // The change goes through the model, which is what lets its tickedChanged signal reach the
      // grid.
      return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    default:
      return false;
    }
  }

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const ZvGridModel *model = m_grid->model();
    const int dc = model->dataColumn(index.column());
    // The tick and expander columns have no data column and keep the direction the base class gave
    // them.
    if (dc >= 0)
      option->direction = model->columnDirection(dc, m_grid->layoutDirection());
    if (index.column() == model->tickColumn()) {
      option->displayAlignment = Qt::AlignCenter;
      // Without the display feature no text is laid out in the tick cell.
      option->features &= ~QStyleOptionViewItem::HasDisplay;
    }
  }

private:
  // The row under an open detail panel keeps its cells at the normal height.
  void cellRect(QStyleOptionViewItem &opt, const QModelIndex &index) const {
    // A row of 24 with a panel of 120 below it has a section 144 high; its cells are still painted
    // and clicked in the first 24.
    if (index.row() == m_grid->m_expandedRow)
      opt.rect.setHeight(m_grid->m_rowHeight);
  }

  void paintExpander(QPainter *painter, const QStyleOptionViewItem &opt, const QModelIndex &index) const {
    const QWidget *w = opt.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, w);
    // An odd side gives the box a true middle pixel for both strokes of the sign.
    const int side = 11;
    QRect box(0, 0, side, side);
    box.moveCenter(opt.rect.center());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(opt.palette.color(QPalette::Mid));
    painter->setBrush(opt.palette.base());
    // drawRect paints its outline one pixel beyond the given width and height, hence the smaller
    // rectangle.
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    painter->setPen(opt.palette.color(QPalette::Text));
    const int cy = box.center().y(), cx = box.center().x();
    painter->drawLine(box.left() + 3, cy, box.right() - 3, cy);
    // The horizontal stroke is drawn in both states, and the vertical one turns it into a plus.
    // The model's text decides which it is.
    if (index.data(Qt::DisplayRole).toString() == QLatin1String("+"))
      painter->drawLine(cx, box.top() + 3, cx, box.bottom() - 3);
    painter->restore();
  }

  ZvGrid *m_grid;
};

// =================================================================== footer

class ZvGridFooter : public QWidget {
public:
  explicit ZvGridFooter(ZvGrid *grid) : QWidget(grid), m_grid(grid) {
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setAutoFillBackground(false);
  }

  QSize sizeHint() const override { return QSize(100, fontMetrics().height() + 10); }
  QSize minimumSizeHint() const override { return sizeHint(); }

  // Where a column's footer stands: the title's section, in this widget's coordinates.
  QRect cellRect(int modelColumn) const {
    // A hidden section yields a null rectangle, which the painting code and footerCellRect() both
    // test for.
    QHeaderView *header = m_grid->m_view->horizontalHeader();
    if (header->isSectionHidden(modelColumn))
      return QRect();
    const int x = header->sectionViewportPosition(modelColumn);
    // Header and footer are not parent and child, so the point is mapped up to the grid, their
    // common ancestor, and down again. The section's viewport position already includes the
    // horizontal scroll.
    const QPoint topLeft = mapFrom(m_grid, header->viewport()->mapTo(m_grid, QPoint(x, 0)));
    return QRect(topLeft.x(), 0, header->sectionSize(modelColumn), height());
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    QWidget *viewport = m_grid->m_view->viewport();
    const QRect vp(mapFrom(m_grid, viewport->mapTo(m_grid, QPoint(0, 0))), viewport->size());
    // Clipping to the table's viewport keeps the cells of scrolled-out columns from being painted
    // beside it, for instance below the vertical scroll bar.
    p.setClipRect(QRect(vp.left(), 0, vp.width(), height()));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    const ZvGridModel *model = m_grid->model();
    for (int c = 0; c < model->columnCount(); ++c) {
      const QRect cell = cellRect(c);
      if (cell.isNull())
        continue;
      p.setPen(palette().color(QPalette::Mid));
      p.drawLine(cell.right(), 2, cell.right(), height() - 3);
      const int dc = model->dataColumn(c);
      // Such a column still gets its dividing line, so the strip lines up with the columns above.
      if (dc < 0 || model->columns()[dc].footer == ZvFooterKind::None)
        continue;
      QTextOption option(model->columnAlignment(dc) | Qt::AlignVCenter);
      option.setTextDirection(model->columnDirection(dc, m_grid->layoutDirection()));
      option.setWrapMode(QTextOption::NoWrap);
      p.setPen(palette().color(QPalette::ButtonText));
      p.drawText(QRectF(cell.adjusted(5, 1, -5, 0)), model->footerText(dc), option);
    }
  }

private:
  ZvGrid *m_grid;
};

// ===================================================================== grid

ZvGrid::ZvGrid(QWidget *parent) : QWidget(parent) {
  // The model comes first because the view, the delegate and the footer all read it through the
  // grid.
  m_model = new ZvGridModel(this);
  m_view = new ZvGridView(this);
  m_view->setObjectName(QStringLiteral("GridView"));
  m_view->setModel(m_model);
  m_delegate = new ZvGridDelegate(this);
  m_view->setItemDelegate(m_delegate);
  m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_view->setSelectionMode(QAbstractItemView::SingleSelection);
  // The table's own sorting stays off; a title click is handled by onSectionClicked, which can
  // refuse a column and show a message.
  m_view->setSortingEnabled(false);
  m_view->setWordWrap(false);
  m_view->setTextElideMode(Qt::ElideRight);
  m_view->setAlternatingRowColors(true);
  m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Scrolling by item makes the scroll bar's value a row number, which topRow() and setTopRow()
  // depend on.
  m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  m_view->setCornerButtonEnabled(false);
  m_view->verticalHeader()->hide();
  m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);

  QHeaderView *header = m_view->horizontalHeader();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  // Section -1 shows no arrow until the model has a sort field.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignCenter);

  m_footer = new ZvGridFooter(this);
  m_footer->setObjectName(QStringLiteral("GridFooter"));
  m_footer->hide();

  m_searchPanel = new QWidget(this);
  m_searchPanel->setObjectName(QStringLiteral("SearchPanel"));
  auto *searchLayout = new QHBoxLayout(m_searchPanel);
  searchLayout->setContentsMargins(0, 0, 0, 3);
  m_searchEdit = new QLineEdit(m_searchPanel);
  m_searchEdit->setObjectName(QStringLiteral("SearchEdit"));
  m_searchEdit->setPlaceholderText(QStringLiteral("جستجو"));
  m_searchEdit->setClearButtonEnabled(true);
  m_searchEdit->setMaximumWidth(280);
  searchLayout->addWidget(m_searchEdit);
  searchLayout->addStretch(1);
  m_searchPanel->hide();
  // Each keystroke restarts the timer, so a word typed quickly is searched once, 250 ms after its
  // last letter.
  m_searchTimer.setSingleShot(true);
  m_searchTimer.setInterval(250);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_searchPanel);
  layout->addWidget(m_view, 1);
  layout->addWidget(m_footer);

  // This sets the height without marking it as chosen, so later font changes may still adjust it.
  applyRowHeight(fontMetrics().height() + 8);

  connect(header, &QHeaderView::sectionClicked, this, &ZvGrid::onSectionClicked);
  connect(m_view, &QAbstractItemView::clicked, this, &ZvGrid::onCellClicked);
  // A double click on a tick box or an expander is meant for that control and is not reported as
  // opening the row.
  connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
    if (i.column() != m_model->tickColumn() && i.column() != m_model->expanderColumn())
      emit rowDoubleClicked(i.row());
  });
  connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex &current) { emit currentRowChanged(current.isValid() ? current.row() : -1); });
  connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ZvGrid::emitSelectedCount);
  connect(m_model, &ZvGridModel::tickedChanged, this, &ZvGrid::tickedChanged);
  connect(m_model, &ZvGridModel::footersChanged, m_footer, qOverload<>(&QWidget::update));

  auto footerUpdate = [this] { m_footer->update(); };
  // A width dragged by the user is stored in the model, from which applyColumnWidths() sets it
  // again. Sizes the header reports while the columns are being replaced are kept out.
  connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
    if (!m_columnsChanging)
      m_model->setColumnWidth(m_model->dataColumn(logical), size);
    m_footer->update();
  });
  connect(header, &QHeaderView::sectionMoved, this, footerUpdate);
  connect(header, &QHeaderView::geometriesChanged, this, footerUpdate);
  connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, footerUpdate);
  connect(m_view->horizontalScrollBar(), &QScrollBar::rangeChanged, this, footerUpdate);

  // The row under an open panel is made taller; it returns to the normal
  // height before rows move and is found again afterwards.
  connect(m_model, &QAbstractItemModel::layoutAboutToBeChanged, this, &ZvGrid::collapseDetailRow);
  // Sorting may have moved the open record, so its new row is looked up first and then made
  // taller.
  connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
    expandDetailRow();
    syncSortIndicator();
  });
  connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &ZvGrid::collapseDetailRow);
  // A reset empties the selection without a selectionChanged signal, so the count has to be
  // reported from here.
  connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
    expandDetailRow();
    syncSortIndicator();
    emitSelectedCount();
  });

  connect(m_searchEdit, &QLineEdit::textChanged, this, [this] { m_searchTimer.start(); });
  connect(&m_searchTimer, &QTimer::timeout, this, [this] { applySearch(m_searchEdit->text()); });
}

ZvGrid::~ZvGrid() = default;

QTableView *ZvGrid::view() const { return m_view; }
QWidget *ZvGrid::footerWidget() const { return m_footer; }

void ZvGrid::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange)
    m_footer->update();
  // Rows follow the font unless a height was set for them.
  if (event->type() == QEvent::FontChange && !m_rowHeightSet)
    applyRowHeight(fontMetrics().height() + 8);
}

// ------------------------------------------------------------------ columns

void ZvGrid::setColumns(const QVector<ZvGridColumn> &columns) {
  // The header can resize sections while the model swaps its columns. The flag stops those sizes
  // from being stored over the new columns' own widths, which are applied just after.
  m_columnsChanging = true;
  m_model->setColumns(columns);
  m_columnsChanging = false;
  applyLeadColumns();
  applyColumnWidths();
  updateFooterVisibility();
}

// The whole list is set again, so each call repeats the full column set-up; setColumns() with a
// complete list does that work once.
void ZvGrid::addColumn(const ZvGridColumn &column) {
  QVector<ZvGridColumn> all = m_model->columns();
  all << column;
  setColumns(all);
}

int ZvGrid::columnWidth(const QString &field) const {
  const int dc = m_model->columnOfField(field);
  return dc < 0 ? 0 : m_view->horizontalHeader()->sectionSize(m_model->modelColumn(dc));
}

// The header answers the resize with sectionResized, and that handler stores the width in the
// model. An unknown field is ignored.
void ZvGrid::setColumnWidth(const QString &field, int width) {
  const int dc = m_model->columnOfField(field);
  if (dc >= 0)
    m_view->horizontalHeader()->resizeSection(m_model->modelColumn(dc), width);
}

void ZvGrid::addCalcField(const QString &name, ZvGridData::CalcFunction function) {
  m_model->store().addCalcField(name, std::move(function));
}

void ZvGrid::applyLeadColumns() {
  QHeaderView *header = m_view->horizontalHeader();
  // An index below 0 means the column is switched off. The fixed mode keeps the user from dragging
  // these narrow columns.
  if (m_model->expanderColumn() >= 0) {
    header->setSectionResizeMode(m_model->expanderColumn(), QHeaderView::Fixed);
    header->resizeSection(m_model->expanderColumn(), kExpanderWidth);
  }
  if (m_model->tickColumn() >= 0) {
    header->setSectionResizeMode(m_model->tickColumn(), QHeaderView::Fixed);
    header->resizeSection(m_model->tickColumn(), kTickWidth);
  }
}

void ZvGrid::applyColumnWidths() {
  QHeaderView *header = m_view->horizontalHeader();
  // A copy is needed, because each resizeSection below fires the handler that writes a width back
  // into the model's list during the loop.
  const QVector<ZvGridColumn> cols = m_model->columns();
  for (int c = 0; c < cols.size(); ++c) {
    // The mode belongs to the section and not to the field. When the tick column goes away, its
    // fixed section can become a data column, which must be draggable again.
    header->setSectionResizeMode(m_model->modelColumn(c), QHeaderView::Interactive);
    header->resizeSection(m_model->modelColumn(c), cols[c].width);
  }
  m_footer->update();
}

void ZvGrid::updateFooterVisibility() {
  bool any = false;
  for (const ZvGridColumn &c : m_model->columns())
    any = any || c.footer != ZvFooterKind::None;
  m_footer->setVisible(any);
}

// --------------------------------------------------------------------- rows

void ZvGrid::open(const QString &sql, const QVariantList &params) {
  // With neither handle open, the rows are read through Qt's SQL classes. In both branches the
  // statement runs before loadRows(), so an SQL error there leaves the old rows on screen.
  if (!TConnectionForm::nativeHandle() && !TConnectionForm::serverHandle()) {
    QSqlQuery query = TLib::PrepareAndRun(sql, params); // throws before the rows change
    loadRows([&](ZvGridData &data) { data.loadFromQuery(query); });
  } else {
    // Large lists read straight from the engine on SQLConn's own handle: the same
    // statement (kept for the next refresh) and bound values, without a
    // QVariant per value.
    TLib::FastQuery query(sql, params); // throws before the rows change
    // A native statement is read directly; when there is none, the rows come through the FastQuery
    // object itself.
    if (query.statement())
      loadRows([&](ZvGridData &data) { data.loadFromStatement(query.statement()); });
    else
      loadRows([&](ZvGridData &data) { data.loadFromFastQuery(query); });
  }
  // Reached when nothing has thrown, so after a failed call refresh() still repeats the last query
  // that worked.
  m_sql = sql;
  m_params = params;
}

// Text and bound values together are what refresh() needs to run the query again through open(),
// without the caller's query object.
void ZvGrid::rememberQuery(const QSqlQuery &query) {
  m_sql = query.lastQuery();
  m_params = query.boundValues();
}

void ZvGrid::loadFromQuery(QSqlQuery &query) {
  loadRows([&](ZvGridData &data) { data.loadFromQuery(query); });
  rememberQuery(query);
}

void ZvGrid::setRows(const QStringList &fields, const QVector<QVariantList> &rows) {
  loadRows([&](ZvGridData &data) {
    data.reset(fields);
    data.reserve(int(rows.size()));
    for (const QVariantList &row : rows)
      data.appendRow(row);
  });
  // Rows handed over directly have no query behind them. With the text empty, refresh() turns to
  // the reloader and does not bring back an older list.
  m_sql.clear();
  m_params.clear();
}

void ZvGrid::loadRows(const std::function<void(ZvGridData &)> &fill) {
  // The panel is tied to a record number of the store about to be refilled, so it must close
  // before that number means another record.
  closeDetailPanel();
  m_model->beginLoad();
  try {
    fill(m_model->store());
  } catch (...) {
    // A failed fill leaves an empty grid rather than half a list. endLoad() is still called, to
    // match beginLoad(), before the error goes on to the caller; dataLoaded is not sent.
    m_model->store().reset({});
    m_model->endLoad();
    throw;
  }
  m_model->endLoad();
  // An empty list gets -1, which clears the current index. The count and dataLoaded follow, so
  // their receivers already see the new current row.
  setCurrentRow(rowCount() > 0 ? 0 : -1);
  emitSelectedCount();
  emit dataLoaded();
}

void ZvGrid::refresh() {
  if (!m_sql.isEmpty()) {
    // These are copies because open() takes references and sends signals before it assigns the
    // same members; a receiver that changes them would otherwise change the arguments too.
    const QString sql = m_sql;
    const QVariantList params = m_params;
    open(sql, params);
  } else if (m_reloader) {
    m_reloader();
  } else {
    // With neither query nor reloader the store keeps its rows, but the load steps and signals
    // still run around it.
    loadRows([](ZvGridData &) {});
  }
}

void ZvGrid::clear() {
  loadRows([](ZvGridData &data) { data.reset({}); });
  // The reloader is not dropped, so a refresh() after this can still fill the grid through it.
  m_sql.clear();
  m_params.clear();
}

QVariant ZvGrid::value(int row, const QString &field) const {
  // The field is looked up in the store and not among the columns, so values without a visible
  // column can be read too. A row or field that does not exist gives an invalid QVariant.
  const int record = m_model->recordAt(row);
  const int f = m_model->store().fieldIndex(field);
  return record < 0 || f < 0 ? QVariant() : m_model->store().value(record, f);
}

QString ZvGrid::displayText(int row, const QString &field) const {
  const int dc = m_model->columnOfField(field);
  // A field with a column gets that column's formatting; any other falls back to the plain value
  // as text.
  if (dc >= 0)
    return m_model->displayText(m_model->recordAt(row), dc);
  return value(row, field).toString();
}

int ZvGrid::currentRow() const {
  const QModelIndex i = m_view->currentIndex();
  return i.isValid() ? i.row() : -1;
}

void ZvGrid::setCurrentRow(int row) {
  QItemSelectionModel *sm = m_view->selectionModel();
  if (row < 0 || row >= rowCount()) {
    // This clears the current index without touching the selected rows.
    sm->clearCurrentIndex();
    return;
  }
  // The first data column becomes current: with tick and expander shown leadCount() is 2 and so is
  // the column. Column 0 serves when there are no data columns.
  const int column = m_model->columnCount() > m_model->leadCount() ? m_model->leadCount() : 0;
  const QModelIndex index = m_model->index(row, column);
  // In multi-selection the current row moves without altering what the user has selected;
  // otherwise the selection follows it.
  const auto flags = multiSelect() ? QItemSelectionModel::NoUpdate
                                   : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
  sm->setCurrentIndex(index, flags);
  m_view->scrollTo(index);
}

bool ZvGrid::locate(const QString &field, const QVariant &v) {
  const int f = m_model->store().fieldIndex(field);
  if (f < 0)
    return false;
  for (int row = 0; row < rowCount(); ++row) {
    const QVariant cell = m_model->store().value(m_model->recordAt(row), f);
    // An invalid cell matches nothing. QVariant's comparison converts between number types, so a
    // 32-bit 5 finds a 64-bit 5. The search covers shown rows and stops at the first match.
    if (cell.isValid() && QVariant::compare(cell, v) == QPartialOrdering::Equivalent) {
      setCurrentRow(row);
      return true;
    }
  }
  return false;
}

int ZvGrid::topRow() const {
  // Rows scroll one at a time, so the scroll value is the first wholly shown row.
  return rowCount() == 0 ? -1 : m_view->verticalScrollBar()->value();
}

void ZvGrid::setTopRow(int row) {
  m_view->doItemsLayout(); // the scroll range must know the rows just read
  m_view->verticalScrollBar()->setValue(qMax(0, row));
}

void ZvGrid::setRowHeight(int height) {
  // From now on a font change leaves the height alone.
  m_rowHeightSet = true;
  applyRowHeight(height);
}

void ZvGrid::applyRowHeight(int height) {
  // Heights below 16 are raised to 16. The header's minimum is lowered to the new height where it
  // is above it, and is never raised here.
  m_rowHeight = qMax(16, height);
  QHeaderView *v = m_view->verticalHeader();
  v->setMinimumSectionSize(qMin(v->minimumSectionSize(), m_rowHeight));
  v->setDefaultSectionSize(m_rowHeight);
  v->setSectionResizeMode(QHeaderView::Fixed);
  // The expanded row needs its extra room again after a new default height: 30 for the row and 120
  // for the panel make 150.
  if (m_expandedRow >= 0)
    v->resizeSection(m_expandedRow, m_rowHeight + m_detailHeight);
}

// ---------------------------------------------------------------- selection

void ZvGrid::setMultiSelect(bool multi) {
  m_view->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// The view's selection mode is the one place where this choice is kept, so there is no second flag
// to hold in step.
bool ZvGrid::multiSelect() const { return m_view->selectionMode() == QAbstractItemView::ExtendedSelection; }

int ZvGrid::selectedCount() const { return int(m_view->selectionModel()->selectedRows().size()); }

QList<int> ZvGrid::selectedRows() const {
  QList<int> rows;
  for (const QModelIndex &i : m_view->selectionModel()->selectedRows())
    rows << i.row();
  // The selection model makes no promise of row order, while callers get the rows from top to
  // bottom.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void ZvGrid::emitSelectedCount() {
  const int count = selectedCount();
  // Loads, resets and selection changes all call this, often for the same event. Comparing with
  // the last count sent avoids repeats; moving from one selected row to another sends nothing.
  if (count == m_lastSelectedCount)
    return;
  m_lastSelectedCount = count;
  emit selectedCountChanged(count);
}

// ------------------------------------------------------------------ sorting

const QString &ZvGrid::unsortableMessage() {
  static const QString text = QStringLiteral("!!!امكان مرتب‌سازي بر اساس اين فيلد وجود ندارد");
  return text;
}

// The old hook is handed back so that a caller can swap in its own for a while and restore it. An
// empty hook silences the messages of all grids.
ZvGrid::MessageHook ZvGrid::setMessageHook(MessageHook hook) {
  MessageHook previous = messageHook();
  messageHook() = std::move(hook);
  return previous;
}

void ZvGrid::showMessage(const QString &text) {
  if (messageHook())
    messageHook()(this, text);
}

void ZvGrid::onSectionClicked(int section) {
  if (section == m_model->tickColumn()) {
    // The tick column's title ticks every shown row, or none when all are ticked.
    if (rowCount() > 0 && m_model->tickedCount() >= rowCount())
      untickAll();
    else
      tickAll();
    // A header that shows a sort arrow moves it to the clicked section by itself, so it must be
    // set back even when the click sorted nothing.
    syncSortIndicator();
    return;
  }
  const int dc = m_model->dataColumn(section);
  if (dc < 0) {
    syncSortIndicator();
    return;
  }
  clickTitle(m_model->columns()[dc].field);
}

void ZvGrid::clickTitle(const QString &field) {
  // The signal goes out before any test, so receivers also hear of clicks on titles that cannot be
  // sorted.
  emit titleClicked(field);
  const int dc = m_model->columnOfField(field);
  // A field without a column has no sortable flag and counts as sortable; hasField() below still
  // demands that it exists.
  const bool sortable = dc < 0 || m_model->columns()[dc].sortable;
  // The first click on a title sorts ascending, the second descending and the third ascending
  // again; another field starts ascending.
  const bool descending = m_model->sortField().compare(field, Qt::CaseInsensitive) == 0 &&
                          !m_model->sortDescending();
  // The tests run from left to right, so sortBy() is not called for a refused field, and its own
  // refusal leads to the same message.
  if (!sortable || !hasField(field) || !m_model->sortBy(field, descending)) {
    syncSortIndicator();
    showMessage(unsortableMessage());
    return;
  }
  syncSortIndicator();
  if (currentRow() >= 0)
    m_view->scrollTo(m_view->currentIndex());
}

bool ZvGrid::setSortMarker(const QString &marker) {
  if (marker.isEmpty()) {
    // The record is noted before the order changes and its row looked up afterwards, so the user
    // stays on the same entry. If it has no row now, qMax(-1, 0) picks the first; an empty grid
    // gives -1.
    const int record = m_model->recordAt(currentRow());
    m_model->clearSort();
    setCurrentRow(qMax(m_model->rowOfRecord(record), rowCount() > 0 ? 0 : -1));
    return true;
  }
  // "Price:D" means field Price descending; "Price" alone, or any other ending such as "Price:A",
  // means ascending. Failure is returned as false, without the message a title click would show.
  const qsizetype colon = marker.lastIndexOf(QLatin1Char(':'));
  const QString field = colon < 0 ? marker : marker.left(colon);
  const bool descending = colon >= 0 && marker.mid(colon + 1).compare(QLatin1String("D"), Qt::CaseInsensitive) == 0;
  const bool ok = m_model->sortBy(field, descending);
  syncSortIndicator();
  return ok;
}

void ZvGrid::syncSortIndicator() {
  QHeaderView *header = m_view->horizontalHeader();
  // The arrow follows the model here and not a user's action, so the header's signals are held
  // back while it moves.
  const QSignalBlocker block(header);
  const int dc = m_model->columnOfField(m_model->sortField());
  // Rows may be sorted by a field that has no column, and then no title gets an arrow.
  if (m_model->sortField().isEmpty() || dc < 0)
    header->setSortIndicator(-1, Qt::AscendingOrder);
  else
    header->setSortIndicator(m_model->modelColumn(dc),
                             m_model->sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
  header->viewport()->update();
}

// ------------------------------------------------------------------ footers

QVariant ZvGrid::footerValue(const QString &field) const {
  return m_model->footerValue(m_model->columnOfField(field));
}

QRect ZvGrid::footerCellRect(const QString &field) const {
  const int dc = m_model->columnOfField(field);
  if (dc < 0)
    return QRect();
  const QRect cell = m_footer->cellRect(m_model->modelColumn(dc));
  // The footer's own coordinates are shifted by its position to give a rectangle in the grid.
  return cell.isNull() ? cell : cell.translated(m_footer->pos());
}

QString ZvGrid::footerText(const QString &field) const { return m_model->footerText(m_model->columnOfField(field)); }

// -------------------------------------------------------------------- ticks

void ZvGrid::setTickBoxes(bool enabled) {
  // Switching the tick column on or off shifts the data columns by one section, so modes and
  // widths are applied anew to every column below.
  m_columnsChanging = true;
  m_model->setLeadColumns(m_detailEnabled, enabled);
  m_columnsChanging = false;
  applyLeadColumns();
  applyColumnWidths();
}

QVariantList ZvGrid::tickedValues(const QString &field) const {
  QVariantList out;
  const int f = m_model->store().fieldIndex(field);
  // An unknown field gives an empty list, the same result as no ticks at all.
  if (f < 0)
    return out;
  for (int record : m_model->tickedRecords())
    out << m_model->store().value(record, f);
  return out;
}

// ------------------------------------------------------------- detail panel

void ZvGrid::setDetailPanel(bool enabled) {
  // The panel closes while the expander column is still there and its row can be put back to the
  // normal height.
  if (!enabled)
    closeDetailPanel();
  m_detailEnabled = enabled;
  if (enabled)
    ensureDetailPanel();
  m_columnsChanging = true;
  m_model->setLeadColumns(enabled, tickBoxes());
  m_columnsChanging = false;
  applyLeadColumns();
  applyColumnWidths();
}

void ZvGrid::ensureDetailPanel() {
  if (m_detailFrame)
    return;
  // As a child of the viewport the panel is clipped to the row area and cannot cover the titles or
  // scroll bars.
  m_detailFrame = new QFrame(m_view->viewport());
  m_detailFrame->setObjectName(QStringLiteral("DetailPanel"));
  m_detailFrame->setFrameShape(QFrame::StyledPanel);
  m_detailFrame->setAutoFillBackground(true);
  m_detailFrame->setBackgroundRole(QPalette::Window);
  auto *layout = new QVBoxLayout(m_detailFrame);
  // The detail grid is indented under the expander column, at the row's start.
  if (layoutDirection() == Qt::RightToLeft)
    layout->setContentsMargins(4, 3, kExpanderWidth + 4, 3);
  else
    layout->setContentsMargins(kExpanderWidth + 4, 3, 4, 3);
  // The detail list is a full grid of its own. It builds no panel until one is asked for, so grids
  // do not nest without end.
  m_detailGrid = new ZvGrid(m_detailFrame);
  m_detailGrid->setObjectName(QStringLiteral("DetailGrid"));
  m_detailGrid->setRowHeight(qMin(m_rowHeight, m_lineHeight));
  layout->addWidget(m_detailGrid);
  m_detailFrame->hide();
}

// The panel is built on demand, so its columns can be set up before a row is first opened;
// detailPanel() gives null until then.
ZvGrid *ZvGrid::detailGrid() {
  ensureDetailPanel();
  return m_detailGrid;
}

QWidget *ZvGrid::detailPanel() const { return m_detailFrame; }

void ZvGrid::setDetailPanelHeights(int resting, int perLine) {
  m_restingHeight = resting;
  m_lineHeight = perLine;
  // An open panel keeps its present height; the new values count from the next opening.
  if (!isDetailPanelOpen())
    m_detailHeight = resting;
  if (m_detailGrid)
    m_detailGrid->setRowHeight(qMin(m_rowHeight, m_lineHeight));
}

int ZvGrid::detailPanelRow() const { return m_model->rowOfRecord(m_detailRecord); }

bool ZvGrid::openDetailPanel(int row) {
  if (!m_detailEnabled || row < 0 || row >= rowCount())
    return false;
  // One panel exists for the whole grid, so the one under another row is closed before the loader
  // refills it.
  closeDetailPanel();
  ensureDetailPanel();
  // The loader must run before the height is worked out, since that depends on the rows it puts
  // into the detail grid.
  if (m_detailLoader)
    m_detailLoader(m_detailGrid, row);
  m_detailRecord = m_model->recordAt(row);
  m_model->setExpandedRecord(m_detailRecord);
  // The panel rests at its resting height and grows by a line's height per line.
  m_detailHeight = m_restingHeight + m_lineHeight * m_detailGrid->rowCount();
  // With a resting height of 60, lines of 22 and 5 detail rows the panel is 60 + 110 = 170 high,
  // and a row of 24 grows to 194.
  expandDetailRow();
  m_view->scrollTo(m_model->index(row, 0));
  emit detailPanelOpened(row);
  return true;
}

void ZvGrid::closeDetailPanel() {
  // Callers may ask for a close at any time; with no panel open nothing happens and no signal is
  // sent.
  if (m_detailRecord < 0)
    return;
  collapseDetailRow();
  // The record is forgotten before the model is told, so an expandDetailRow() set off by that call
  // would find nothing to open.
  m_detailRecord = -1;
  m_model->setExpandedRecord(-1);
  m_detailHeight = m_restingHeight;
  if (m_detailFrame)
    m_detailFrame->hide();
  emit detailPanelClosed();
}

void ZvGrid::collapseDetailRow() {
  if (m_expandedRow < 0)
    return;
  // Rows may have vanished since the panel opened, so the index is checked against the header.
  // Just the shown row is forgotten here; the record stays known, which lets expandDetailRow()
  // find it again after a sort.
  if (m_expandedRow < m_view->verticalHeader()->count())
    m_view->verticalHeader()->resizeSection(m_expandedRow, m_rowHeight);
  m_expandedRow = -1;
}

void ZvGrid::expandDetailRow() {
  if (m_detailRecord < 0) {
    if (m_detailFrame)
      m_detailFrame->hide();
    return;
  }
  const int row = m_model->rowOfRecord(m_detailRecord);
  if (row < 0) { // the search hid the row: the panel closes
    closeDetailPanel();
    return;
  }
  m_model->setExpandedRecord(m_detailRecord);
  // Set before the resize, because that can make the view call placeDetailPanel(), which reads it.
  m_expandedRow = row;
  m_view->verticalHeader()->resizeSection(row, m_rowHeight + m_detailHeight);
  placeDetailPanel();
}

void ZvGrid::placeDetailPanel() {
  if (!m_detailFrame)
    return;
  if (m_expandedRow < 0) {
    m_detailFrame->hide();
    return;
  }
  QWidget *viewport = m_view->viewport();
  // The panel starts below the row's normal cells: a row at 48 with a height of 24 puts it at 72.
  // For a row scrolled off the top the position is negative and the panel moves out with it.
  const int top = m_view->rowViewportPosition(m_expandedRow);
  m_detailFrame->setGeometry(0, top + m_rowHeight, viewport->width(), m_detailHeight);
  m_detailFrame->show();
  m_detailFrame->raise();
}

void ZvGrid::onCellClicked(const QModelIndex &index) {
  if (!index.isValid())
    return;
  if (index.column() == m_model->expanderColumn()) {
    // Records are compared, not rows, so a click on the open row's expander closes it even after
    // sorting has moved it.
    if (m_model->recordAt(index.row()) == m_detailRecord)
      closeDetailPanel();
    else
      openDetailPanel(index.row());
    return;
  }
  const int dc = m_model->dataColumn(index.column());
  // A click in the tick column is reported with an empty field name, while expander clicks have
  // returned above.
  emit cellClicked(index.row(), dc >= 0 ? m_model->columns()[dc].field : QString());
}

// ------------------------------------------------------------------- search

void ZvGrid::setSearchPanel(bool visible) { m_searchPanel->setVisible(visible); }

// isVisible() would be false for a panel in a window not yet shown; isHidden() tells whether the
// panel itself was switched off.
bool ZvGrid::hasSearchPanel() const { return !m_searchPanel->isHidden(); }

void ZvGrid::setSearchText(const QString &text) {
  {
    // The edit's signal is blocked so that setting the text does not start the typing delay; the
    // search runs at once below.
    const QSignalBlocker block(m_searchEdit);
    m_searchEdit->setText(text);
  }
  // A search still waiting from earlier typing would otherwise run a second time after this one.
  m_searchTimer.stop();
  applySearch(text);
}

void ZvGrid::applySearch(const QString &text) {
  // The user's record is kept through the filter: if it moves from row 12 to row 3 it stays
  // current, and if the search hides it the first match takes over.
  const int record = m_model->recordAt(currentRow());
  m_model->setSearchText(text);
  const int row = m_model->rowOfRecord(record);
  setCurrentRow(row >= 0 ? row : (rowCount() > 0 ? 0 : -1));
}

// ------------------------------------------------------------------- export

bool ZvGrid::exportTickedToXlsx(const QString &path, QString *error, const ExportProgress &progress) const {
  return writeXlsx(path, m_model->tickedRecords(), error, progress);
}

bool ZvGrid::exportRowsToXlsx(const QString &path, const QList<int> &rows, QString *error) const {
  // Shown rows are turned into records in the order given, and rows outside the grid are skipped.
  std::vector<int> records;
  for (int row : rows)
    if (m_model->recordAt(row) >= 0)
      records.push_back(m_model->recordAt(row));
  return writeXlsx(path, records, error);
}

// -------------------------------------------------------------------- TLib

void TLib::Refresh_PreservePosition(ZvGrid *grid) {
  if (!grid)
    return;
  // The record number and the visible row it stands in (from 1 at the top).
  const int recordNumber = grid->currentRow();
  // topRow() gives -1 for an empty grid, which becomes 0 here.
  const int top = qMax(0, grid->topRow());
  // With row 12 current and row 8 at the top this gives 5, the fifth visible line. A current row
  // above the top, or none, counts as the first line.
  const int visibleRow = recordNumber >= top ? recordNumber - top + 1 : 1;

  grid->refresh();
  if (grid->rowCount() == 0)
    return;

  QWidget *view = grid->view();
  view->setUpdatesEnabled(false);
  // The place is kept by number, not by record: if 10 rows remain, row 12 becomes row 9, which may
  // be a different entry.
  const int row = qBound(0, recordNumber, grid->rowCount() - 1);
  grid->setCurrentRow(row);
  grid->setTopRow(row - (visibleRow - 1));
  view->setUpdatesEnabled(true);
}

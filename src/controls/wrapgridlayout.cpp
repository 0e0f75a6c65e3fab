/*
 * Lays out items in rows that fold to the width at hand, either in equal cells or each at its own
 * width. One routine, place(), walks the items both to measure the height and to set the geometry,
 * so the two cannot disagree. Empty items, such as hidden widgets, take no space. The size hints
 * call the same routine with the width they have worked out.
 */
#include "controls/wrapgridlayout.h"

#include <QWidget>

ZvWrapGridLayout::ZvWrapGridLayout(QWidget *parent, int maxColumns, bool equalColumns)
    : QLayout(parent), m_maxColumns(maxColumns), m_equal(equalColumns) {
  setContentsMargins(0, 0, 0, 0);
}

ZvWrapGridLayout::~ZvWrapGridLayout() {
  // The layout owns its items. takeAt returns null past the end, which ends the loop.
  while (QLayoutItem *item = takeAt(0))
    delete item;
}

void ZvWrapGridLayout::addItem(QLayoutItem *item) { m_items.append(item); }
int ZvWrapGridLayout::count() const { return int(m_items.size()); }
// An index outside the list gives null, as QLayout expects when it walks its items.
QLayoutItem *ZvWrapGridLayout::itemAt(int index) const { return m_items.value(index); }
QLayoutItem *ZvWrapGridLayout::takeAt(int index) {
  return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int ZvWrapGridLayout::cellWidth() const {
  int width = 0;
  for (QLayoutItem *item : m_items)
    if (!item->isEmpty())
      width = qMax(width, qMax(item->sizeHint().width(), item->minimumSize().width()));
  return width;
}

int ZvWrapGridLayout::rowHeight() const {
  int height = 0;
  for (QLayoutItem *item : m_items)
    if (!item->isEmpty())
      height = qMax(height, item->sizeHint().height());
  return height;
}

int ZvWrapGridLayout::columnsFor(int width) const {
  const int gap = qMax(0, spacing());
  const int cell = cellWidth();
  // Without a cell width the division below could be by zero, so a layout with nothing to show
  // counts as one column.
  if (cell <= 0)
    return 1;
  // The gap is added once to the width because the last column has none after it: 500 wide with
  // cells of 120 and a gap of 10 gives 510 / 130 = 3 columns.
  int columns = qMax(1, (width + gap) / (cell + gap));
  if (m_maxColumns > 0)
    columns = qMin(columns, m_maxColumns);
  return columns;
}

// With apply false nothing is moved and the rectangle's height is not read, so heightForWidth can
// pass 0 for it.
int ZvWrapGridLayout::place(const QRect &rect, bool apply) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.marginsRemoved(m);
  const int gap = qMax(0, spacing());
  const int line = rowHeight();
  const bool rightToLeft = parentWidget() ? parentWidget()->layoutDirection() == Qt::RightToLeft
                                          : QWidget().layoutDirection() == Qt::RightToLeft;
  // Where an item of that offset and width stands in the row.
  auto xOf = [&](int offset, int width) {
    // Offsets count from the row's starting edge. In an area from 0 to 499, an item 160 wide at
    // offset 0 starts at 340 from right to left, and at 0 otherwise.
    return rightToLeft ? area.right() + 1 - offset - width : area.left() + offset;
  };
  int rows = 0;
  if (m_equal) {
    const int columns = columnsFor(area.width());
    // The cells share out the whole width: 500 in 3 columns with gaps of 10 gives (500 - 20) / 3 =
    // 160 each.
    const int cell = qMax(1, (area.width() - (columns - 1) * gap) / columns);
    int index = 0;
    for (QLayoutItem *item : m_items) {
      if (item->isEmpty())
        continue;
      const int row = index / columns, column = index % columns;
      if (apply)
        item->setGeometry(QRect(xOf(column * (cell + gap), cell), area.top() + row * (line + gap), cell, line));
      ++index;
    }
    // Rounded up, so 7 items in 3 columns make 3 rows.
    rows = index == 0 ? 0 : (index + columns - 1) / columns;
  } else {
    int offset = 0, inRow = 0;
    for (QLayoutItem *item : m_items) {
      if (item->isEmpty())
        continue;
      const int width = qMin(area.width(), qMax(item->sizeHint().width(), item->minimumSize().width()));
      const bool full = m_maxColumns > 0 && inRow >= m_maxColumns;
      // An item that is first in its row stays there even when it fills the area, so no empty row
      // arises.
      if (inRow > 0 && (offset + width > area.width() || full)) {
        ++rows;
        offset = 0;
        inRow = 0;
      }
      if (apply)
        item->setGeometry(QRect(xOf(offset, width), area.top() + rows * (line + gap), width, line));
      offset += width + gap;
      ++inRow;
    }
    if (inRow > 0)
      ++rows;
  }
  return m.top() + m.bottom() + (rows == 0 ? 0 : rows * line + (rows - 1) * gap);
}

int ZvWrapGridLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

QSize ZvWrapGridLayout::minimumSize() const {
  // Narrow, but not so narrow that the bar becomes a column of its own: at
  // least two equal columns, or a third of the one-row width, and never less
  // than the widest item.
  const QMargins m = contentsMargins();
  const int gap = qMax(0, spacing());
  int widest = 0, shown = 0;
  for (QLayoutItem *item : m_items)
    if (!item->isEmpty()) {
      widest = qMax(widest, item->minimumSize().width());
      ++shown;
    }
  int width = widest;
  if (m_equal && shown > 1)
    width = qMax(width, 2 * cellWidth() + gap);
  else if (!m_equal)
    width = qMax(width, (sizeHint().width() - m.left() - m.right()) / 3);
  width += m.left() + m.right();
  return QSize(width, heightForWidth(width));
}

QSize ZvWrapGridLayout::sizeHint() const {
  const QMargins m = contentsMargins();
  int shown = 0;
  for (QLayoutItem *item : m_items)
    shown += item->isEmpty() ? 0 : 1;
  const int columns = m_maxColumns > 0 ? qMin(m_maxColumns, qMax(1, shown)) : qMax(1, shown);
  int width = columns * cellWidth() + (columns - 1) * qMax(0, spacing());
  if (!m_equal) {
    width = 0;
    int inRow = 0;
    // The counter stops the sum at the items of one full row; with no column limit every shown
    // item is added.
    for (QLayoutItem *item : m_items)
      if (!item->isEmpty() && (m_maxColumns == 0 || inRow++ < m_maxColumns))
        width += item->sizeHint().width() + qMax(0, spacing());
  }
  width += m.left() + m.right();
  return QSize(width, heightForWidth(width));
}

void ZvWrapGridLayout::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  place(rect, true);
}

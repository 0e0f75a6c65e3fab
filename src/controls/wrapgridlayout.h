// A layout that puts its items in rows as wide as it is and wraps the rest
// onto further rows, in the layout direction (right to left in Pelarin), like
// a grid that folds on a small screen. Filter bars use it for their
// caption-and-field pairs: all in one row at 1366 px, two rows at 1024, and the
// window can always be made as narrow as its widest pair. With equal columns
// every item gets the same width, so the fields stand in columns; without,
// each keeps its own width.
#pragma once

#include <QLayout>
#include <QList>

class ZvWrapGridLayout : public QLayout {
  Q_OBJECT
public:
  // maxColumns: never more items in a row than this (0: no limit).
  explicit ZvWrapGridLayout(QWidget *parent = nullptr, int maxColumns = 0, bool equalColumns = true);
  ~ZvWrapGridLayout() override;

  void addItem(QLayoutItem *item) override;
  int count() const override;
  QLayoutItem *itemAt(int index) const override;
  QLayoutItem *takeAt(int index) override;

  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect &rect) override;

  // How many columns a width gives.
  int columnsFor(int width) const;

private:
  int cellWidth() const;  // the widest item's size hint
  int rowHeight() const;  // the tallest item's size hint
  int place(const QRect &rect, bool apply) const; // the height used

  QList<QLayoutItem *> m_items;
  int m_maxColumns = 0;
  bool m_equal = true;
};

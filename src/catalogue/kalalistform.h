// The catalogue list, docked in the main window: the groups, the goods of the
// clicked group and the options of the clicked goods in three linked grids,
// each with its new, edit and delete commands. Insert, Enter and Delete act on
// the grid that has (or last had) the focus.
#pragma once

#include <QWidget>
#include <functional>

class ListKeys;
class QLabel;
class ZvGrid;

class TKalaListForm : public QWidget {
  Q_OBJECT
public:
  explicit TKalaListForm(QWidget *parent = nullptr);

  ZvGrid *groupGrid() const { return m_groups; }
  ZvGrid *kalaGrid() const { return m_kalas; }
  ZvGrid *optionGrid() const { return m_options; }
  // The grid the keys act on: the one that last had the focus.
  ZvGrid *currentGrid() const;

public slots:
  // A click in the groups grid: its goods, then the options of the first goods.
  void groupClick();
  // A click in the goods grid: the options of the current goods.
  void kalaClick();

  void newGroup();
  void editGroup();
  void deleteGroup();
  void newKala();
  void editKala();
  void deleteKala();
  void newOption();
  void editOption();
  void deleteOption();
  void stockCard();      // aStockCard
  void returnToMenu();
  // After a window opened over the list closed (a sale moves the stock).
  void refreshShown();

private:
  void deleteRow(ZvGrid *grid, const std::function<void()> &remove);
  void reportSaved(bool saved, bool isNew);
  // Another station changed goods options (a sale moved their stock): the
  // options shown are read again, standing on the same one.
  void followOtherStations();

  ZvGrid *m_groups;
  ZvGrid *m_kalas;
  ZvGrid *m_options;
  QLabel *m_info;
  ListKeys *m_keys;
};

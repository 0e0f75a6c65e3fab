// The keyboard and the double-click of a list window, mapped to the window's
// commands: Insert, Enter and Delete run the new, edit and delete actions of
// the grid the user works in, a double-click on a row runs its open (or edit)
// action, Enter in the filter boxes runs the window's search, and further keys
// (F-keys, Insert or Esc for the whole window) run what they are given; Enter
// on a focused button presses that button. Every command goes through its
// action, so a disabled action does nothing whichever way it is asked for.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>
#include <functional>

class QAction;
class QKeyEvent;
class QWidget;
class ZvGrid;

class ListKeys : public QObject {
  Q_OBJECT
public:
  // The commands of one grid; any of them may be null.
  struct Commands {
    QAction *insert = nullptr; // Insert
    QAction *enter = nullptr;  // Enter, keypad Enter, and a double-click on a row unless open is given
    QAction *remove = nullptr; // Delete
    QAction *open = nullptr;   // a double-click on a row, when it is not the Enter command
  };

  // Watches the keys meant for the window and any of its controls.
  explicit ListKeys(QWidget *window);

  // The grid and its commands. The first grid added is the current one until
  // the user works in another.
  ListKeys &addGrid(ZvGrid *grid, Commands commands);
  // A key without modifiers that runs the action wherever the focus is.
  ListKeys &addKey(int key, QAction *action);
  // The same for a key that is no command (it shows a tab, say).
  ListKeys &addKey(int key, std::function<void()> run);
  // Enter outside the grids (in a filter box or choice) runs the search; an
  // open list and a text of several lines keep their Enter. (Enter on a focused
  // button presses that button, in every list window.)
  ListKeys &setSearch(QAction *search);

  // The grid the keys act on: the one that had the focus last.
  ZvGrid *currentGrid() const;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool handle(QKeyEvent *event, QWidget *receiver);

  struct Entry {
    QPointer<ZvGrid> grid;
    Commands commands;
  };
  QPointer<QWidget> m_window;
  QVector<Entry> m_grids;
  QVector<QPair<int, std::function<void()>>> m_keys;
  QPointer<QAction> m_search;
  int m_current = 0;
};

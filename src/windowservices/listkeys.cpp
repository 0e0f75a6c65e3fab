#include "windowservices/listkeys.h"

#include "controls/zvgrid.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
void run(QAction *action) {
  if (action)
    action->trigger(); // a disabled action ignores it
}

// Controls that keep Insert, Enter and Delete for themselves: a button presses
// on Enter, a box edits its text, a combo opens or closes its list.
bool keepsListKeys(QWidget *receiver) {
  return qobject_cast<QAbstractButton *>(receiver) || qobject_cast<QLineEdit *>(receiver) ||
         qobject_cast<QComboBox *>(receiver) || qobject_cast<QAbstractSpinBox *>(receiver) ||
         qobject_cast<QPlainTextEdit *>(receiver) || qobject_cast<QTextEdit *>(receiver);
}
} // namespace

ListKeys::ListKeys(QWidget *window) : QObject(window), m_window(window) {
  qApp->installEventFilter(this);
}

ListKeys &ListKeys::addGrid(ZvGrid *grid, Commands commands) {
  m_grids.append({grid, commands});
  connect(grid, &ZvGrid::rowDoubleClicked, this, [this, grid] {
    for (int i = 0; i < m_grids.size(); ++i)
      if (m_grids[i].grid == grid) {
        m_current = i;
        run(m_grids[i].commands.enter);
      }
  });
  return *this;
}

ListKeys &ListKeys::addKey(int key, QAction *action) {
  m_keys.append({key, action});
  return *this;
}

ZvGrid *ListKeys::currentGrid() const {
  return m_grids.isEmpty() ? nullptr : m_grids[m_current].grid.data();
}

bool ListKeys::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !m_window)
    return false;
  auto *receiver = static_cast<QWidget *>(watched);
  if (receiver != m_window && !m_window->isAncestorOf(receiver))
    return false;
  return handle(static_cast<QKeyEvent *>(event), receiver);
}

bool ListKeys::handle(QKeyEvent *event, QWidget *receiver) {
  // The key goes to the control that has the focus: its grid becomes the current one.
  for (int i = 0; i < m_grids.size(); ++i) {
    ZvGrid *grid = m_grids[i].grid;
    if (grid && (receiver == grid || grid->isAncestorOf(receiver)))
      m_current = i;
  }
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return false;
  for (const auto &[key, action] : m_keys)
    if (event->key() == key) {
      run(action);
      return true;
    }
  if (m_grids.isEmpty() || keepsListKeys(receiver))
    return false;
  const Commands &commands = m_grids[m_current].commands;
  QAction *action = nullptr;
  switch (event->key()) {
  case Qt::Key_Insert:
    action = commands.insert;
    break;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    action = commands.enter;
    break;
  case Qt::Key_Delete:
    action = commands.remove;
    break;
  default:
    return false;
  }
  if (!action)
    return false;
  run(action);
  return true;
}

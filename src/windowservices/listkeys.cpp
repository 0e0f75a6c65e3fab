#include "windowservices/listkeys.h"

#include "controls/zvgrid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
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

// Controls that keep Enter from the search: an open list chooses, a text of
// several lines breaks the line.
bool keepsEnter(QWidget *receiver) {
  if (auto *combo = qobject_cast<QComboBox *>(receiver))
    return combo->view() && combo->view()->isVisible();
  return qobject_cast<QPlainTextEdit *>(receiver) || qobject_cast<QTextEdit *>(receiver);
}

// The button Enter presses: the focused one, unless it is a check box or a radio
// button (they do not use Enter).
QAbstractButton *pressedByEnter(QWidget *receiver) {
  auto *button = qobject_cast<QAbstractButton *>(receiver);
  return button && !qobject_cast<QCheckBox *>(button) && !qobject_cast<QRadioButton *>(button) ? button : nullptr;
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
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
        const Commands &commands = m_grids[i].commands;
        run(commands.open ? commands.open : commands.enter);
      }
  });
  return *this;
}

ListKeys &ListKeys::addKey(int key, QAction *action) {
  QPointer<QAction> guarded(action);
  return addKey(key, [guarded] { run(guarded); });
}

ListKeys &ListKeys::addKey(int key, std::function<void()> run) {
  m_keys.append({key, std::move(run)});
  return *this;
}

ListKeys &ListKeys::setSearch(QAction *search) {
  m_search = search;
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
  bool inGrid = false;
  for (int i = 0; i < m_grids.size(); ++i) {
    ZvGrid *grid = m_grids[i].grid;
    if (grid && (receiver == grid || grid->isAncestorOf(receiver))) {
      m_current = i;
      inGrid = true;
    }
  }
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return false;
  for (const auto &[key, action] : m_keys)
    if (event->key() == key) {
      action();
      return true;
    }
  // Enter on a focused button presses that button (a disabled one does nothing),
  // never another command of the window.
  if (QAbstractButton *button = isEnter(event->key()) ? pressedByEnter(receiver) : nullptr) {
    button->click();
    return true;
  }
  const Commands *commands = m_grids.isEmpty() ? nullptr : &m_grids[m_current].commands;
  if (isEnter(event->key()) && m_search) {
    if (inGrid) {
      if (commands->enter && !keepsListKeys(receiver)) {
        run(commands->enter);
        return true;
      }
      // Without an Enter command the key ends in the grid: passed on, it would
      // reach the window and search, dropping the ticks.
      return !commands->enter;
    }
    if (keepsEnter(receiver))
      return false;
    run(m_search);
    return true;
  }
  if (!commands || keepsListKeys(receiver))
    return false;
  QAction *action = nullptr;
  switch (event->key()) {
  case Qt::Key_Insert:
    action = commands->insert;
    break;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    action = commands->enter;
    break;
  case Qt::Key_Delete:
    action = commands->remove;
    break;
  default:
    return false;
  }
  if (!action)
    return false;
  run(action);
  return true;
}

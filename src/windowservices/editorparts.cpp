/*
 * Builds the shared widgets of editors and pickers and ties them to QActions, so that a button, a
 * shortcut and Enter all end in the same trigger. Keys travel through KeyPreview, a filter on the
 * whole application that narrows key presses to one window and hands them to a handler;
 * enterMovesToNextBox and pickerKeys supply such handlers. LeaveWatch does the same kind of work
 * for a single control's loss of focus. Both filters are children of the widget they serve and go
 * away with it, so callers keep no pointer to them.
 */
#include "windowservices/editorparts.h"

#include "common/errorlog.h"
#include "common/zverror.h"
#include "controls/checkedcontrols.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QAbstractItemView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace {

class LeaveWatch : public QObject {
public:
  LeaveWatch(QWidget *control, std::function<void()> check) : QObject(control), m_check(std::move(check)) {
    control->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::FocusOut) {
      const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
      // Another window or the control's own popup takes the focus only for a while, so the entry
      // is not finished yet.
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        m_check();
    }
    return false;
  }

private:
  std::function<void()> m_check;
};

// Keypad Enter arrives with KeypadModifier set, so that bit is masked out first. Shift+Enter or
// Ctrl+Enter still has a modifier left and does not count.
bool isPlainEnter(const QKeyEvent *event) {
  return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
         (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isCommandButton(const QWidget *widget) {
  return qobject_cast<const QPushButton *>(widget) || qobject_cast<const QToolButton *>(widget);
}

// Controls whose Enter means something of their own: a line break, a list's
// choice or the end of a cell's editing.
bool keepsItsEnter(QWidget *receiver, const QWidget *editor) {
  // Walks up from the receiver because the focus may sit in a child, such as the line edit a table
  // opens inside a cell.
  for (QWidget *w = receiver; w && w != editor; w = w->parentWidget())
    if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QAbstractItemView *>(w))
      return true;
  return false;
}

// The box Tab would go to after from, buttons skipped; none once the tab
// order would start over.
QWidget *nextBox(QWidget *editor, QWidget *from) {
  QWidget *const window = from->window();
  // The focus chain is a ring through the whole window, which may hold more than the editor. With
  // boxes A, B, C in order, A leads to B, while C runs on to the window itself, which ends the
  // search.
  for (QWidget *w = from->nextInFocusChain(); w != from && w != window; w = w->nextInFocusChain()) {
    // A widget with a focus proxy only passes the focus on to another widget, so it is no stop of
    // its own.
    if (!editor->isAncestorOf(w) || w->focusProxy() || !(w->focusPolicy() & Qt::TabFocus) ||
        !w->isEnabled() || !w->isVisibleTo(window) || isCommandButton(w))
      continue;
    return w;
  }
  return nullptr;
}

} // namespace

namespace EditorParts {

// Closing frees the dialog, so it must be created with new and its pointer is not valid after the
// close.
void setUpDialog(QDialog *dialog, const QString &objectName, const QString &title) {
  dialog->setObjectName(objectName);
  dialog->setWindowTitle(title);
  dialog->setLayoutDirection(Qt::RightToLeft);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
}

// The caption is copied once; afterwards the button follows only the action's enabled state.
QPushButton *commandButton(QWidget *parent, QAction *action) {
  auto *button = new QPushButton(action->text(), parent);
  button->setObjectName(action->objectName().mid(1) + QStringLiteral("Button"));
  button->setEnabled(action->isEnabled());
  QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
  // The action's state as it is once the change settled (the rights may take
  // back what a window enabled within the same change).
  QObject::connect(action, &QAction::enabledChanged, button, [button, action] { button->setEnabled(action->isEnabled()); });
  return button;
}

QAction *addCommand(QWidget *window, const char *objectName, const QString &caption) {
  auto *action = new QAction(caption, window);
  action->setObjectName(QString::fromLatin1(objectName));
  window->addAction(action);
  return action;
}

QAction *addCommand(QWidget *window, const char *objectName, const QString &caption,
                    const std::function<void()> &run) {
  QAction *action = addCommand(window, objectName, caption);
  // With the window as context the connection ends with it, and run is held as a copy, so the
  // caller's function may be a temporary.
  QObject::connect(action, &QAction::triggered, window, [run] { run(); });
  return action;
}

QLabel *headingLabel(QWidget *parent, const QString &text) {
  auto *heading = new QLabel(text, parent);
  heading->setObjectName(QStringLiteral("HeadingLabel"));
  QFont font = heading->font();
  font.setBold(true);
  font.setPointSize(font.pointSize() + 3);
  heading->setFont(font);
  return heading;
}

QLabel *infoLabel(QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setObjectName(QStringLiteral("InfoLabel"));
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  // Keeps its place in the layout while hidden, so nothing jumps when it shows.
  QSizePolicy policy = label->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  label->setSizePolicy(policy);
  label->hide();
  return label;
}

// info is written unconditionally and must not be null.
QHBoxLayout *headingRow(QWidget *parent, const QString &heading, QLabel **info) {
  auto *row = new QHBoxLayout;
  row->addWidget(headingLabel(parent, heading));
  row->addStretch();
  *info = infoLabel(parent);
  row->addWidget(*info);
  return row;
}

QHBoxLayout *listHeadingRow(QWidget *parent, const QString &heading, QLabel **info, QAction *back) {
  auto *row = new QHBoxLayout;
  row->addWidget(headingLabel(parent, heading));
  row->addSpacing(24);
  *info = infoLabel(parent);
  row->addWidget(*info);
  row->addStretch();
  row->addWidget(commandButton(parent, back));
  return row;
}

QHBoxLayout *fieldWithCommand(QWidget *parent, QWidget *field, QAction *action) {
  auto *row = new QHBoxLayout;
  row->addWidget(field, 1);
  QPushButton *button = commandButton(parent, action);
  // Push buttons in a dialog are auto-default; left so, this one would take over the default role
  // from save on getting the focus.
  button->setAutoDefault(false);
  button->setFixedWidth(32);
  row->addWidget(button);
  return row;
}

QHBoxLayout *saveReturnRow(QWidget *parent, QAction *save, QAction *back) {
  auto *row = new QHBoxLayout;
  row->addStretch();
  QPushButton *saveButton = commandButton(parent, save);
  saveButton->setDefault(true);
  row->addWidget(saveButton);
  QPushButton *returnButton = commandButton(parent, back);
  returnButton->setAutoDefault(false);
  row->addWidget(returnButton);
  return row;
}

QWidget *filterPair(QWidget *parent, const QString &caption, QWidget *field, int fieldWidth) {
  auto *row = new QHBoxLayout;
  row->addWidget(field, 1);
  if (fieldWidth > 0)
    field->setMinimumWidth(fieldWidth);
  return filterPair(parent, caption, row, field);
}

// buddy must not be null, as its name gives the pair's name. Adding fieldRow moves the widgets in
// it under pair, whatever their parent was.
QWidget *filterPair(QWidget *parent, const QString &caption, QLayout *fieldRow, QWidget *buddy) {
  auto *pair = new QWidget(parent);
  pair->setObjectName(buddy->objectName() + QStringLiteral("Pair"));
  auto *layout = new QHBoxLayout(pair);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *label = new QLabel(caption, pair);
  label->setBuddy(buddy);
  layout->addWidget(label);
  layout->addLayout(fieldRow, 1);
  return pair;
}

void enterMovesToNextBox(QWidget *editor, QAction *save) {
  save->setShortcut(QKeySequence::Save);
  // This context counts from the widgets that hold the action, so the editor itself must hold it
  // for Ctrl+S to work in all its boxes.
  save->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  if (!editor->actions().contains(save))
    editor->addAction(save);
  new KeyPreview(editor, [editor, save](QKeyEvent *event, QWidget *receiver) {
    // Only the control with the focus: a key that control passed up to its
    // parents is not Enter in another box.
    if (!isPlainEnter(event) || receiver->window()->focusWidget() != receiver ||
        keepsItsEnter(receiver, editor))
      return false;
    // A disabled button ignores click(), but the key is used up all the same and cannot reach the
    // dialog's default button.
    if (isCommandButton(receiver)) {
      static_cast<QAbstractButton *>(receiver)->click();
      return true;
    }
    if (QWidget *next = nextBox(editor, receiver)) {
      // Tab's focus reason is not one LeaveWatch skips, so the check of the box being left runs as
      // it does for Tab.
      next->setFocus(Qt::TabFocusReason);
      return true;
    }
    // The last box: its entry is finished as Enter finishes it (a date gets
    // completed), then the form is stored.
    if (auto *line = qobject_cast<QLineEdit *>(receiver); line && line->hasAcceptableInput())
      emit line->editingFinished();
    // Asked after editingFinished, so a handler that has just changed the action's state is
    // respected.
    if (save->isEnabled())
      save->trigger();
    return true;
  });
}

// Only ZvError is turned into false; other exceptions pass on to the caller.
bool storeOrRecord(const std::function<void()> &store) {
  try {
    store();
  } catch (const ZvError &error) {
    // The input stays for another try.
    TLib::ErrorRecorder_2(error);
    return false;
  }
  return true;
}

// Each call adds a further watch, so a second check on the same control runs beside the first.
void onLeave(QWidget *control, std::function<void()> check) {
  new LeaveWatch(control, std::move(check));
}

ZvEdit *namedEdit(QWidget *parent, const char *objectName, int maxLength, bool leftToRight) {
  auto *edit = new ZvEdit(parent);
  edit->setObjectName(QString::fromLatin1(objectName));
  edit->setMaxLength(maxLength);
  if (leftToRight)
    edit->setLayoutDirection(Qt::LeftToRight);
  return edit;
}

ZvCombo *namedCombo(QWidget *parent, const char *objectName, std::initializer_list<std::pair<QString, QString>> items) {
  auto *box = new ZvCombo(parent);
  box->setObjectName(QString::fromLatin1(objectName));
  for (const auto &[text, value] : items)
    box->addValueItem(text, value);
  // A combo selects its first item when it is filled from empty, so the selection is cleared last.
  box->setCurrentIndex(-1);
  return box;
}

void fillCombo(ZvCombo *combo, const QVector<TLib::ListItem> &items) {
  // Clearing, the automatic choice of the first item and the reset to -1 would each signal a
  // change nobody made.
  const QSignalBlocker block(combo);
  combo->clear();
  for (const TLib::ListItem &item : items)
    combo->addValueItem(item.name, QString::number(item.id));
  combo->setCurrentIndex(-1);
}

// The id is compared as text, the form fillCombo stores: 42 is looked up as "42". Signals are
// blocked, so callers must update whatever depends on the selection themselves.
void selectValue(ZvCombo *combo, qint64 id) {
  const QSignalBlocker block(combo);
  combo->setValue(QString::number(id));
}

void pickerKeys(QWidget *picker, QAction *insert, QWidget *searchBox, QWidget *list) {
  new KeyPreview(picker, [insert, searchBox, list](QKeyEvent *event, QWidget *receiver) {
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    if (event->key() == Qt::Key_Insert) {
      if (insert->isEnabled())
        insert->trigger();
      // Insert is used up even while the action is disabled, so it never reaches the search box as
      // its overwrite key.
      return true;
    }
    if (event->key() == Qt::Key_Down && receiver == searchBox) {
      list->setFocus(Qt::TabFocusReason);
      return true;
    }
    return false;
  });
}

} // namespace EditorParts

KeyPreview::KeyPreview(QWidget *window, Handler handler)
    : QObject(window), m_window(window), m_handler(std::move(handler)) {
  // A filter on the window alone would miss keys sent to its controls; on the application it sees
  // them before the receiver does.
  qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
  // qApp is null once the application object is gone.
  if (qApp)
    qApp->removeEventFilter(this);
}

// A key the control ignores is offered to its parents in turn, so the handler can see one press
// several times, each with another receiver.
bool KeyPreview::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !m_window)
    return false;
  auto *receiver = static_cast<QWidget *>(watched);
  // isAncestorOf stops at window borders, so keys in an open popup or a child dialog are left
  // alone.
  if (receiver != m_window && !m_window->isAncestorOf(receiver))
    return false;
  return m_handler(static_cast<QKeyEvent *>(event), receiver);
}

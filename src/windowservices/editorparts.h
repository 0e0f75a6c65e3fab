// The pieces every editor and picker of the program is built from: the set-up
// of its dialog, command buttons bound to its actions, heading and information
// row, the check of a field when the user leaves it, key preview, the filling
// of value combos and the storing of an editor's record.
#pragma once

#include "common/records.h"

#include <QObject>
#include <QPointer>
#include <QVector>
#include <functional>
#include <initializer_list>
#include <utility>

class QAction;
class QDialog;
class QHBoxLayout;
class QLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
class QWidget;
class ZvCombo;
class ZvEdit;

namespace EditorParts {

// A right-to-left dialog with its object name and title, deleted when closed.
void setUpDialog(QDialog *dialog, const QString &objectName, const QString &title);

// A push button that runs the action and follows its enabled state; named
// after the action without its "a" ("aSave" -> "SaveButton").
QPushButton *commandButton(QWidget *parent, QAction *action);
// An action with its caption and object name, added to the window.
QAction *addCommand(QWidget *window, const char *objectName, const QString &caption);
// The same, running the function when triggered.
QAction *addCommand(QWidget *window, const char *objectName, const QString &caption,
                    const std::function<void()> &run);

// The window's heading and its information label ("InfoLabel", hidden until used).
QLabel *headingLabel(QWidget *parent, const QString &text);
QLabel *infoLabel(QWidget *parent);
// A row with the heading at the start and the information label at the end;
// the label is handed back through info.
QHBoxLayout *headingRow(QWidget *parent, const QString &heading, QLabel **info);
// A docked list's top row: heading, information label, and the return button at the end.
QHBoxLayout *listHeadingRow(QWidget *parent, const QString &heading, QLabel **info, QAction *back);

// The field with a small button for the action ("+") beside it.
QHBoxLayout *fieldWithCommand(QWidget *parent, QWidget *field, QAction *action);
// A caption and its field (or a field with its command, as a layout) as one
// piece of a filter bar that wraps on a narrow window (ZvWrapGridLayout); the
// caption is the field's buddy. fieldWidth, when given, is the field's least
// width.
QWidget *filterPair(QWidget *parent, const QString &caption, QWidget *field, int fieldWidth = 0);
QWidget *filterPair(QWidget *parent, const QString &caption, QLayout *fieldRow, QWidget *buddy);
// The row of an editor's commands at its end: save (the default button), return.
QHBoxLayout *saveReturnRow(QWidget *parent, QAction *save, QAction *back);

// The keyboard of every editor, so a user fills a form without the mouse:
// - Enter (or keypad Enter) in a box moves to the next box in tab order,
//   skipping command buttons;
// - Enter in the last box triggers save, and so does Ctrl+S anywhere in it;
// - Enter on a command button (save, return, "+") presses that button.
// Multi-line edits keep Enter as a line break, lists and grids keep their own
// Enter, and an open popup (a combo's list, a completer) keeps its Enter.
// Install once, after the editor's controls exist; editor is the dialog or the
// docked window, save the action that stores (or signs in).
void enterMovesToNextBox(QWidget *editor, QAction *save);

// Runs the storing; a ZvError is recorded and shown as the program-wide
// handler does, and false comes back.
bool storeOrRecord(const std::function<void()> &store);

// Runs the check when the user leaves the control (not when another window,
// a message or the control's own popup takes the focus).
void onLeave(QWidget *control, std::function<void()> check);

// An edit with its object name and the most characters it takes; one that
// reads left to right (codes, numbers) when leftToRight.
ZvEdit *namedEdit(QWidget *parent, const char *objectName, int maxLength, bool leftToRight = false);
// A value combo with its object name and items (text, value); nothing selected.
ZvCombo *namedCombo(QWidget *parent, const char *objectName,
                    std::initializer_list<std::pair<QString, QString>> items = {});

// Fills the combo with the items (text = name, value = id) and selects nothing.
void fillCombo(ZvCombo *combo, const QVector<TLib::ListItem> &items);
// Selects the item whose value is the id; nothing when none is.
void selectValue(ZvCombo *combo, qint64 id);

// The keys of a picker (a search box over a list): Insert anywhere runs the
// action that enters a new row, whether its button is shown or not; Down in
// the search box moves to the list.
void pickerKeys(QWidget *picker, QAction *insert, QWidget *searchBox, QWidget *list);

} // namespace EditorParts

// Key preview: the window sees every key press meant for itself or any of its
// controls before the control does. The handler returns true when it used the
// key; the control then never sees it.
class KeyPreview : public QObject {
  Q_OBJECT
public:
  using Handler = std::function<bool(QKeyEvent *event, QWidget *receiver)>;
  KeyPreview(QWidget *window, Handler handler);
  ~KeyPreview() override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QPointer<QWidget> m_window;
  Handler m_handler;
};

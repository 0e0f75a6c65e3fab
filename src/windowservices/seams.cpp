/*
 * Runs the modal boxes, pickers and password prompt, or answers for them when test mode is on. The
 * test state sits in one State object reached through state(): the queue functions fill it, each
 * prompt appends a Shown record and then takes the front answer of its queue, and clear() empties
 * record and queues. With test mode off the prompts leave the queues alone and run real Qt
 * dialogs.
 */
#include "windowservices/seams.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QQueue>

namespace {
// Each kind of prompt draws from its own queue, so answers need the right order only within a
// kind. The three pickers share fileNames.
struct State {
  bool testMode = false;
  QQueue<QMessageBox::StandardButton> boxAnswers;
  QQueue<bool> messageAnswers;
  QQueue<int> messageChoices;
  QQueue<int> optionAnswers;
  QQueue<QString> fileNames;
  QQueue<std::optional<QString>> passwords;
  QList<Seams::Shown> shown;
};

State &state() {
  // Built on the first call, so it does not depend on the order in which static objects of other
  // units are set up.
  static State s;
  return s;
}

// The fixed order of the tests decides: Yes|No|Cancel gives Cancel, Yes|No gives No, and a box
// with Yes alone gives NoButton.
QMessageBox::StandardButton escapeAnswer(QMessageBox::StandardButtons buttons) {
  if (buttons & QMessageBox::Cancel)
    return QMessageBox::Cancel;
  if (buttons & QMessageBox::No)
    return QMessageBox::No;
  if (buttons & QMessageBox::Ok)
    return QMessageBox::Ok;
  return QMessageBox::NoButton;
}

// The file dialog laid out left to right: paths ("/media/usb/"), sizes ("38 KiB")
// and dates read in their own order, which a right-to-left dialog mirrors.
QString runFileDialog(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                      QFileDialog::FileMode mode, QFileDialog::AcceptMode accept) {
  QFileDialog dialog(parent, caption, dir, filter);
  dialog.setObjectName(QStringLiteral("FileDialog"));
  dialog.setLayoutDirection(Qt::LeftToRight);
  dialog.setFileMode(mode);
  dialog.setAcceptMode(accept);
  if (mode == QFileDialog::Directory)
    dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted)
    return QString();
  // value(0) gives an empty text for an empty list, which callers read as a cancel.
  return dialog.selectedFiles().value(0);
}

// Records the request before it takes an answer, so a cancelled picker appears in shown() too.
QString pickerAnswer(Seams::Shown::Kind kind, const QString &caption, const QString &dir,
                     const QString &filter) {
  Seams::Shown s;
  s.kind = kind;
  s.title = caption;
  s.text = dir;
  s.filter = filter;
  state().shown.append(s);
  return state().fileNames.isEmpty() ? QString() : state().fileNames.dequeue();
}
} // namespace

namespace Seams {

QMessageBox::StandardButton messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                       const QString &text, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton) {
  if (state().testMode) {
    Shown s;
    s.kind = Shown::Box;
    s.icon = icon;
    s.buttons = int(buttons);
    s.title = title;
    s.text = text;
    state().shown.append(s);
    // The default button plays no part here: with nothing queued, a Yes|No box answers No even if
    // its default is Yes.
    return state().boxAnswers.isEmpty() ? escapeAnswer(buttons) : state().boxAnswers.dequeue();
  }
  QMessageBox box(icon, title, text, buttons, parent);
  if (defaultButton != QMessageBox::NoButton)
    box.setDefaultButton(defaultButton);
  const int answer = box.exec();
  // A box closed by its close button answers its escape button.
  if (box.clickedButton() == nullptr)
    return escapeAnswer(buttons);
  return QMessageBox::StandardButton(answer);
}

int askOption(QWidget *parent, const QString &title, const QString &text, const QStringList &options,
              int escapeIndex) {
  if (state().testMode) {
    state().shown.append(Shown{Shown::Option, 0, 0, title, text, QString(), options});
    return state().optionAnswers.isEmpty() ? escapeIndex : state().optionAnswers.dequeue();
  }
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
  // Kept in the order of the options, so that a button's position in this list is the answer to
  // return.
  QList<QAbstractButton *> buttons;
  for (const QString &option : options)
    buttons.append(box.addButton(option, QMessageBox::ActionRole));
  // An index outside the list, such as -1, sets no escape button, and the same index is returned
  // below if no option was clicked.
  if (escapeIndex >= 0 && escapeIndex < buttons.size())
    box.setEscapeButton(buttons.at(escapeIndex));
  if (!buttons.isEmpty())
    box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
  box.exec();
  // indexOf gives -1 when no button of the list was clicked.
  const int index = int(buttons.indexOf(box.clickedButton()));
  return index < 0 ? escapeIndex : index;
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) {
  if (state().testMode)
    return pickerAnswer(Shown::OpenFile, caption, dir, filter);
  return runFileDialog(parent, caption, dir, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) {
  if (state().testMode)
    return pickerAnswer(Shown::SaveFile, caption, dir, filter);
  return runFileDialog(parent, caption, dir, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir) {
  if (state().testMode)
    return pickerAnswer(Shown::Folder, caption, dir, QString());
  return runFileDialog(parent, caption, dir, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen);
}

void setTestMode(bool on) {
  // Switching the mode leaves the record and the queued answers as they are; clear() is what drops
  // them.
  state().testMode = on;
}
bool testMode() {
  return state().testMode;
}

void queueBoxAnswer(QMessageBox::StandardButton answer) {
  state().boxAnswers.enqueue(answer);
}
void queueMessageAnswer(bool yes) {
  state().messageAnswers.enqueue(yes);
}
void queueMessageChoice(int choice) {
  state().messageChoices.enqueue(choice);
}
void queueOptionAnswer(int index) {
  state().optionAnswers.enqueue(index);
}
void queueFileName(const QString &path) {
  state().fileNames.enqueue(path);
}

void queuePassword(const std::optional<QString> &password) {
  state().passwords.enqueue(password);
}

std::optional<QString> askPassword(QWidget *parent, const QString &title, const QString &label) {
  if (state().testMode) {
    Shown s;
    s.kind = Shown::Password;
    s.title = title;
    s.text = label;
    state().shown.append(s);
    // An empty queue and a queued std::nullopt both mean cancel; a queued empty text is a password
    // that was entered empty.
    return state().passwords.isEmpty() ? std::nullopt : state().passwords.dequeue();
  }
  QInputDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("PasswordDialog"));
  dialog.setLayoutDirection(Qt::RightToLeft);
  // Without a mnemonic: its underline would break the joining of the letters.
  dialog.setOkButtonText(QStringLiteral("تأیید"));
  dialog.setCancelButtonText(QStringLiteral("انصراف"));
  dialog.setWindowTitle(title);
  dialog.setLabelText(label);
  dialog.setTextEchoMode(QLineEdit::Password);
  dialog.setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  // Cancel gives std::nullopt rather than an empty text, so a confirmed empty password can still
  // be told apart.
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return dialog.textValue();
}

// Refers to the live list: later prompts add to it and clear() empties it, so copy it to keep a
// state for comparison.
const QList<Shown> &shown() {
  return state().shown;
}

QStringList shownTexts() {
  QStringList texts;
  for (const Shown &s : state().shown)
    if (s.kind == Shown::Box || s.kind == Shown::Message || s.kind == Shown::Option)
      texts << s.text;
  return texts;
}

// Leaves testMode untouched, so a test can start over without switching it on again.
void clear() {
  state().shown.clear();
  state().boxAnswers.clear();
  state().messageAnswers.clear();
  state().messageChoices.clear();
  state().optionAnswers.clear();
  state().fileNames.clear();
  state().passwords.clear();
}

// The result says whether test mode dealt with the message; when it is false, *answer has not been
// written.
bool answerMessage(const QString &text, int type, int buttons, bool *answer) {
  if (!state().testMode)
    return false;
  Shown s;
  s.kind = Shown::Message;
  s.icon = type;
  s.buttons = buttons;
  s.text = text;
  state().shown.append(s);
  // Taken from the queue whatever the buttons are: with buttons 0 a queued true is used up and
  // *answer still becomes false.
  const bool yes = state().messageAnswers.isEmpty() ? false : state().messageAnswers.dequeue();
  // An Ok message has no Yes button: it never answers Yes.
  *answer = buttons == 1 && yes;
  return true;
}

bool answerChoice(const QString &text, int type, int *choice) {
  if (!state().testMode)
    return false;
  Shown s;
  s.kind = Shown::Message;
  s.icon = type;
  // Fixed, because this function is not passed a button set; it marks the three-button question in
  // the record.
  s.buttons = 2;
  s.text = text;
  state().shown.append(s);
  *choice = state().messageChoices.isEmpty() ? 2 : state().messageChoices.dequeue();
  return true;
}

} // namespace Seams

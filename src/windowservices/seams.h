// Every modal box and file dialog of the program is opened through here.
// In test mode nothing is shown: the answers come from a queue and every text
// that would have been shown is recorded, so no test ever waits on a box.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <optional>

class QWidget;

namespace Seams {

// The plain system message box (QMessageBox). Returns the button pressed.
QMessageBox::StandardButton messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                       const QString &text, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// File and folder pickers; an empty text means the user cancelled.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString());
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString());
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir = QString());

// A password typed into a box that hides it; none when the user cancelled.
std::optional<QString> askPassword(QWidget *parent, const QString &title, const QString &label);

// ---- test mode ------------------------------------------------------------

// What a box or picker would have shown.
struct Shown {
  enum Kind { Box, Message, OpenFile, SaveFile, Folder, Password };
  Kind kind = Box;
  int icon = 0;    // QMessageBox::Icon for Box, ZvMsgType for Message
  int buttons = 0; // QMessageBox::StandardButtons for Box, ZvMsgButton for Message
  QString title;   // caption of a box or picker
  QString text;    // the message text, the picker's start folder, or the password box's label
  QString filter;  // pickers only
};

// On: boxes, messages and pickers answer from the queues below and record
// what they would have shown. Off (the default): the real windows are shown.
void setTestMode(bool on);
bool testMode();

// Answers, taken in order, one per box, message or picker. Without a queued
// answer a box answers its escape button (Cancel, else No, else Ok), a
// message answers No and a picker answers "cancelled".
void queueBoxAnswer(QMessageBox::StandardButton answer);
void queueMessageAnswer(bool yes);
// Three-button questions (TLib::MessageChoice): 0 Yes, 1 No, 2 Cancel; Cancel
// when nothing is queued.
void queueMessageChoice(int choice);
void queueFileName(const QString &path); // open, save and folder pickers
// Password boxes; none (or nothing queued) is a cancel.
void queuePassword(const std::optional<QString> &password);

// Everything shown since the last clear(), in order.
const QList<Shown> &shown();
// Texts of the shown boxes and messages only, in order.
QStringList shownTexts();
// Forgets the record and any answer still queued.
void clear();

// Used by TLib::Message: in test mode records the message and returns the
// queued answer; returns false without recording when test mode is off.
bool answerMessage(const QString &text, int type, int buttons, bool *answer);
// The same for TLib::MessageChoice.
bool answerChoice(const QString &text, int type, int *choice);

} // namespace Seams

// Every modal box and file dialog of the program is opened through here.
// In test mode nothing is shown: the answers come from a queue and every text
// that would have been shown is recorded, so no test ever waits on a box.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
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

// A question answered by one of several buttons, captioned with the options
// in order (right to left); returns the index of the one pressed. Esc and the
// close button answer escapeIndex.
int askOption(QWidget *parent, const QString &title, const QString &text, const QStringList &options,
              int escapeIndex);

// A password typed into a box that hides it; none when the user cancelled.
std::optional<QString> askPassword(QWidget *parent, const QString &title, const QString &label);

// ---- test mode ------------------------------------------------------------

// What a box or picker would have shown.
struct Shown {
  enum Kind { Box, Message, OpenFile, SaveFile, Folder, Password, Option };
  Kind kind = Box;
  int icon = 0;    // QMessageBox::Icon for Box, ZvMsgType for Message
  int buttons = 0; // QMessageBox::StandardButtons for Box, ZvMsgButton for Message
  QString title;   // caption of a box or picker
  QString text;    // the message text, the picker's start folder, or the password box's label
  QString filter;  // pickers only
  QStringList options; // an option question's buttons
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
// Option questions (askOption): the index to answer; escapeIndex when nothing is queued.
void queueOptionAnswer(int index);
void queueFileName(const QString &path); // open, save and folder pickers
// Password boxes; none (or nothing queued) is a cancel.
void queuePassword(const std::optional<QString> &password);

// Everything shown since the last clear(), in order.
const QList<Shown> &shown();
// Texts of the shown boxes, messages and option questions only, in order.
QStringList shownTexts();
// Forgets the record and any answer still queued.
void clear();

// Used by TLib::Message: in test mode records the message and returns the
// queued answer; returns false without recording when test mode is off.
bool answerMessage(const QString &text, int type, int buttons, bool *answer);
// The same for TLib::MessageChoice.
bool answerChoice(const QString &text, int type, int *choice);

} // namespace Seams

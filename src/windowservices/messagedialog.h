// The program's own message dialog: every question, warning and confirmation
// of Pelarin goes through TLib::Message.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

enum class ZvMsgType { Error = 0, Warning = 1, Information = 2, Confirmation = 3 };
enum class ZvMsgButton { Ok = 0, YesNo = 1, YesNoCancel = 2 };
// The answer of a three-button question.
enum class ZvAnswer { Yes = 0, No = 1, Cancel = 2 };

// Small dialog (client area at least 339 x 119) that grows to its text, no
// caption text and no close box, laid out right to left: picture, plain text
// "Label1" wrapped at word breaks and never cut (a file name or path is shown
// whole), and the buttons "bitbtn1" (answers No) and "bitbtn2" (default,
// answers Yes), with "bitbtn3" ("انصراف", answers Cancel) in the three-button
// form. Enter presses the button that has the focus; with the focus on no
// button, bitbtn2. Esc answers No, or Cancel in the three-button form.
// Pictures: "ErrorImage", "WarningImage", "InformationImage", "ConfrimationImage".
class TAMessageDlgForm : public QDialog {
  Q_OBJECT
public:
  explicit TAMessageDlgForm(QWidget *parent = nullptr);

  // Dresses the dialog for one message (picture, text, buttons).
  void setMessage(const QString &text, ZvMsgType type, ZvMsgButton buttons);

  QLabel *textLabel() const { return m_label; }
  QPushButton *cancelButton() const { return m_bitbtn1; }
  QPushButton *defaultButton() const { return m_bitbtn2; }
  QPushButton *thirdButton() const { return m_bitbtn3; }

  // The dialog's result codes.
  enum Code { CancelCode = QDialog::Rejected, YesCode = QDialog::Accepted, NoCode = 2 };

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  QLabel *m_errorImage;
  QLabel *m_warningImage;
  QLabel *m_informationImage;
  QLabel *m_confirmationImage;
  QLabel *m_label;
  QPushButton *m_bitbtn1;
  QPushButton *m_bitbtn2;
  QPushButton *m_bitbtn3;
  bool m_threeButtons = false;

  void sizeToText(const QString &text);
};

namespace TLib {

// Shows the message modally; true only when the user answered Yes. An Ok
// message therefore always returns false. Esc, and every way of closing the
// dialog other than the Yes button, answer No.
bool Message(const QString &Msg, ZvMsgType MsgType, ZvMsgButton MsgButton);

// The three-button question "بلي" / "خیر" / "انصراف"; Esc and closing answer Cancel.
ZvAnswer MessageChoice(const QString &Msg, ZvMsgType MsgType);

// Makes the error recorders of the core show their texts with Message
// (kind Error, button Ok), and the grids their warnings (kind Warning, button
// Ok). PelarinApplication installs it at start.
void InstallMessagePresenter();

} // namespace TLib

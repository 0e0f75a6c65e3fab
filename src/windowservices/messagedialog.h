// The program's own message dialog: every question, warning and confirmation
// of Pelarin goes through TLib::Message.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

enum class ZvMsgType { Error = 0, Warning = 1, Information = 2, Confirmation = 3 };
enum class ZvMsgButton { Ok = 0, YesNo = 1 };

// Small fixed dialog (client area 339 x 119), no caption text and no close box,
// laid out right to left: picture, text "Label1", and the buttons "bitbtn1"
// (cancel, answers No) and "bitbtn2" (default, answers Yes). Enter presses the
// button that has the focus; with the focus on no button, bitbtn2.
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
};

namespace TLib {

// Shows the message modally; true only when the user answered Yes. An Ok
// message therefore always returns false. Esc, and every way of closing the
// dialog other than the Yes button, answer No.
bool Message(const QString &Msg, ZvMsgType MsgType, ZvMsgButton MsgButton);

// Makes the error recorders of the core show their texts with Message
// (kind Error, button Ok), and the grids their warnings (kind Warning, button
// Ok). PelarinApplication installs it at start.
void InstallMessagePresenter();

} // namespace TLib

/*
 * Builds the message dialog, fits it to its text and turns the button pressed into an answer.
 * Message and MessageChoice first offer the question to Seams, and only when that gives no answer
 * do they create a dialog, dress it with setMessage, run it modally and delete it. Buttons and
 * keys alike end in a button click, which sets the result code that these two functions translate.
 * InstallMessagePresenter routes core errors and grid warnings into Message, so they pass through
 * the same steps.
 */
#include "windowservices/messagedialog.h"

#include "common/connection.h"
#include "common/errorlog.h"
#include "controls/zvgrid.h"
#include "windowservices/dialogservices.h"
#include "windowservices/seams.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The text's room: the short box of old for a short text, wider for a long
// text or a long word (a file name, a path), at most this wide.
constexpr int kLabelWidth = 251;
// Lower limit of the label's height; together with kLabelWidth it belongs to the smallest form,
// 339 x 119.
constexpr int kLabelHeight = 52;
constexpr int kWidestLabel = 620;

// The pictures start hidden and a hidden widget takes no room in a layout, so the four can share
// one place beside the text. The parent owns the label.
QLabel *makeImage(QWidget *parent, const char *name, QStyle::StandardPixmap pixmap) {
  auto *image = new QLabel(parent);
  image->setObjectName(QLatin1String(name));
  image->setFixedSize(48, 50);
  image->setAlignment(Qt::AlignCenter);
  image->setPixmap(parent->style()->standardIcon(pixmap, nullptr, parent).pixmap(48, 48));
  image->hide();
  return image;
}
} // namespace

TAMessageDlgForm::TAMessageDlgForm(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("AMessageDlgForm"));
  setLayoutDirection(Qt::RightToLeft);
  setWindowTitle(QString());
  // Only the starting size; sizeToText replaces it for each message.
  setFixedSize(339, 119);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  m_errorImage = makeImage(this, "ErrorImage", QStyle::SP_MessageBoxCritical);
  m_warningImage = makeImage(this, "WarningImage", QStyle::SP_MessageBoxWarning);
  m_informationImage = makeImage(this, "InformationImage", QStyle::SP_MessageBoxInformation);
  m_confirmationImage = makeImage(this, "ConfrimationImage", QStyle::SP_MessageBoxQuestion);

  m_label = new QLabel(this);
  m_label->setObjectName(QStringLiteral("Label1"));
  m_label->setWordWrap(true);
  m_label->setTextFormat(Qt::PlainText); // a "<" in a file name is no markup
  m_label->setFixedSize(kLabelWidth, kLabelHeight);
  m_label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  QFont font = m_label->font();
  font.setPixelSize(13);
  m_label->setFont(font);
  QPalette labelPal = m_label->palette();
  labelPal.setColor(QPalette::WindowText, Qt::black);
  m_label->setPalette(labelPal);

  m_bitbtn1 = new QPushButton(this);
  m_bitbtn1->setObjectName(QStringLiteral("bitbtn1"));
  m_bitbtn2 = new QPushButton(this);
  m_bitbtn2->setObjectName(QStringLiteral("bitbtn2"));
  m_bitbtn3 = new QPushButton(QStringLiteral("انصراف"), this);
  m_bitbtn3->setObjectName(QStringLiteral("bitbtn3"));
  m_bitbtn3->hide();
  // With autoDefault on, a button in a QDialog becomes the default one whenever it gets the focus.
  for (QPushButton *button : {m_bitbtn1, m_bitbtn2, m_bitbtn3}) {
    button->setFixedSize(75, 25);
    // Enter is handled in keyPressEvent: the focused button, else bitbtn2.
    button->setAutoDefault(false);
  }
  m_bitbtn2->setDefault(true);
  // Tab goes as the buttons stand, right to left: Yes, No, Cancel.
  setTabOrder(m_bitbtn2, m_bitbtn1);
  setTabOrder(m_bitbtn1, m_bitbtn3);
  // m_threeButtons is read at the click, not at connection, because setMessage sets it later. The
  // same button thus gives NoCode (2) beside a Cancel button and CancelCode (0) otherwise.
  connect(m_bitbtn1, &QPushButton::clicked, this, [this] { done(m_threeButtons ? NoCode : CancelCode); });
  connect(m_bitbtn2, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_bitbtn3, &QPushButton::clicked, this, &QDialog::reject);

  auto *top = new QHBoxLayout;
  top->setSpacing(8);
  for (QLabel *image : {m_errorImage, m_warningImage, m_informationImage, m_confirmationImage})
    top->addWidget(image, 0, Qt::AlignTop);
  top->addWidget(m_label, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  // The dialog runs right to left, so the first button added stands rightmost; the stretches on
  // both sides centre the row.
  buttons->addWidget(m_bitbtn2);
  buttons->addWidget(m_bitbtn1);
  buttons->addWidget(m_bitbtn3);
  buttons->addStretch();
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 8, 10, 8);
  layout->addLayout(top);
  layout->addLayout(buttons);
}

void TAMessageDlgForm::setMessage(const QString &text, ZvMsgType type, ZvMsgButton buttons) {
  m_errorImage->setVisible(type == ZvMsgType::Error);
  m_warningImage->setVisible(type == ZvMsgType::Warning);
  m_informationImage->setVisible(type == ZvMsgType::Information);
  m_confirmationImage->setVisible(false); // a confirmation shows no picture
  m_label->setText(text);
  // Has to follow setText, because the height is measured from the label's own text while the
  // widths come from the argument.
  sizeToText(text);
  m_threeButtons = buttons == ZvMsgButton::YesNoCancel;
  m_bitbtn3->setVisible(m_threeButtons);
  if (buttons == ZvMsgButton::YesNo || buttons == ZvMsgButton::YesNoCancel) {
    m_bitbtn1->setText(QStringLiteral("خیر"));
    m_bitbtn2->setText(QStringLiteral("بلي"));
    m_bitbtn2->setVisible(true);
    // The focus is set after the visibility, so it goes to a button that is shown for this
    // message. It also decides what Enter presses first.
    m_bitbtn2->setFocus();
  } else {
    m_bitbtn1->setText(QStringLiteral("تاييد"));
    m_bitbtn2->setVisible(false);
    m_bitbtn1->setFocus();
  }
}

// Example with a wide screen: a longest line of 1200 pixels and short words start at width 251;
// 1200 exceeds 753, so the width becomes 400. If the text then needs no more than 52 in height,
// the form is 488 x 119. An empty text keeps the smallest size.
void TAMessageDlgForm::sizeToText(const QString &text) {
  const QFontMetrics metrics(m_label->font());
  int widestWord = 0;
  int widestLine = 0;
  for (const QString &line : text.split(QLatin1Char('\n'))) {
    widestLine = qMax(widestLine, metrics.horizontalAdvance(line));
    for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
      widestWord = qMax(widestWord, metrics.horizontalAdvance(word) + 2);
  }
  // On a screen with 600 pixels available the limit is 460, on one with 1024 it is 620; it never
  // falls below kLabelWidth.
  int widest = kWidestLabel;
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    widest = qBound(kLabelWidth, screen->availableGeometry().width() - 140, kWidestLabel);
  // Never narrower than a word; a long text gets width before it gets height.
  int width = qMax(kLabelWidth, qMin(widestWord, widest));
  if (widestLine > 3 * width)
    width = qMin(widest, qMax(width, widestLine / 3));
  const int height = qMax(kLabelHeight, m_label->heightForWidth(width));
  m_label->setFixedSize(width, height);
  // The form keeps a constant surplus over the label, 88 across and 67 down, for picture, margins
  // and buttons. A change to the layout's spacing or button height has to be matched here.
  setFixedSize(339 - kLabelWidth + width, 119 - kLabelHeight + height);
}

void TAMessageDlgForm::keyPressEvent(QKeyEvent *event) {
  // Enter on the numeric keypad carries KeypadModifier, so it must be let through as well.
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // A user who tabbed to "No" must not confirm with Enter.
      QPushButton *focused = qobject_cast<QPushButton *>(focusWidget());
      // isVisibleTo asks whether the button is hidden within the dialog, so the test also holds
      // while the dialog itself is not on screen.
      if (focused && (focused == m_bitbtn1 || focused == m_bitbtn2 || focused == m_bitbtn3) &&
          focused->isVisibleTo(this))
        focused->click();
      else
        (m_bitbtn2->isVisibleTo(this) ? m_bitbtn2 : m_bitbtn1)->click();
      return;
    }
    // Clicking the button instead of calling reject keeps Esc on the same path as the mouse. In an
    // Ok message it presses the only button.
    case Qt::Key_Escape:
      (m_threeButtons ? m_bitbtn3 : m_bitbtn1)->click();
      return;
    default:
      break;
    }
  }
  QDialog::keyPressEvent(event);
}

namespace TLib {

bool Message(const QString &Msg, ZvMsgType MsgType, ZvMsgButton MsgButton) {
  bool answer = false;
  // An answer supplied here ends the call before any dialog is created.
  if (Seams::answerMessage(Msg, int(MsgType), int(MsgButton), &answer))
    return answer;
  // exec runs an event loop in which the dialog could be destroyed; the QPointer is then null and
  // deleting null does nothing.
  QPointer<TAMessageDlgForm> dialog = new TAMessageDlgForm;
  dialog->setMessage(Msg, MsgType, MsgButton);
  const int result = dialog->exec();
  // YesNoCancel yields false here even for Yes; MessageChoice is the call that tells its three
  // answers apart.
  const bool yes = result == QDialog::Accepted && MsgButton == ZvMsgButton::YesNo;
  delete dialog.data();
  return yes;
}

ZvAnswer MessageChoice(const QString &Msg, ZvMsgType MsgType) {
  // Cancel is the value in place before the seam is asked.
  int choice = int(ZvAnswer::Cancel);
  if (Seams::answerChoice(Msg, int(MsgType), &choice))
    return ZvAnswer(choice);
  QPointer<TAMessageDlgForm> dialog = new TAMessageDlgForm;
  dialog->setMessage(Msg, MsgType, ZvMsgButton::YesNoCancel);
  const int result = dialog->exec();
  delete dialog.data();
  if (result == TAMessageDlgForm::YesCode)
    return ZvAnswer::Yes;
  // Any code other than Yes or No, such as the one Esc produces, counts as Cancel.
  return result == TAMessageDlgForm::NoCode ? ZvAnswer::No : ZvAnswer::Cancel;
}

void InstallMessagePresenter() {
  TLib::SetErrorPresenter([](const QString &text) { Message(text, ZvMsgType::Error, ZvMsgButton::Ok); });
  // The grid passed as first argument is ignored, since Message creates its dialog without a
  // parent.
  ZvGrid::setMessageHook([](QWidget *, const QString &text) { Message(text, ZvMsgType::Warning, ZvMsgButton::Ok); });
  // A save waiting for another program's write shows the please-wait notice
  // (painted at once, without running the event loop inside the wait).
  Transaction::setWaitNotice([](bool waiting) {
    if (waiting)
      ShowPleaseWait(false);
    else
      HidePleaseWait();
  });
}

} // namespace TLib

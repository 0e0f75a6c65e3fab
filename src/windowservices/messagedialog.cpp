#include "windowservices/messagedialog.h"

#include "common/connection.h"
#include "common/errorlog.h"
#include "windowservices/dialogservices.h"
#include "windowservices/seams.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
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
  m_label->setFixedSize(251, 52);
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
  for (QPushButton *button : {m_bitbtn1, m_bitbtn2}) {
    button->setFixedSize(75, 25);
    // Enter is handled in keyPressEvent: the focused button, else bitbtn2.
    button->setAutoDefault(false);
  }
  m_bitbtn2->setDefault(true);
  connect(m_bitbtn1, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_bitbtn2, &QPushButton::clicked, this, &QDialog::accept);

  auto *top = new QHBoxLayout;
  top->setSpacing(8);
  for (QLabel *image : {m_errorImage, m_warningImage, m_informationImage, m_confirmationImage})
    top->addWidget(image, 0, Qt::AlignTop);
  top->addWidget(m_label, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_bitbtn2);
  buttons->addWidget(m_bitbtn1);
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
  if (buttons == ZvMsgButton::YesNo) {
    m_bitbtn1->setText(QStringLiteral("خیر"));
    m_bitbtn2->setText(QStringLiteral("بلي"));
    m_bitbtn2->setVisible(true);
    m_bitbtn2->setFocus();
  } else {
    m_bitbtn1->setText(QStringLiteral("تاييد"));
    m_bitbtn2->setVisible(false);
    m_bitbtn1->setFocus();
  }
}

void TAMessageDlgForm::keyPressEvent(QKeyEvent *event) {
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // A user who tabbed to "No" must not confirm with Enter.
      QPushButton *focused = qobject_cast<QPushButton *>(focusWidget());
      if (focused && (focused == m_bitbtn1 || focused == m_bitbtn2) && focused->isVisibleTo(this))
        focused->click();
      else
        (m_bitbtn2->isVisibleTo(this) ? m_bitbtn2 : m_bitbtn1)->click();
      return;
    }
    case Qt::Key_Escape:
      m_bitbtn1->click();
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
  if (Seams::answerMessage(Msg, int(MsgType), int(MsgButton), &answer))
    return answer;
  QPointer<TAMessageDlgForm> dialog = new TAMessageDlgForm;
  dialog->setMessage(Msg, MsgType, MsgButton);
  const int result = dialog->exec();
  const bool yes = result == QDialog::Accepted && MsgButton == ZvMsgButton::YesNo;
  delete dialog.data();
  return yes;
}

void InstallMessagePresenter() {
  TLib::SetErrorPresenter([](const QString &text) { Message(text, ZvMsgType::Error, ZvMsgButton::Ok); });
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

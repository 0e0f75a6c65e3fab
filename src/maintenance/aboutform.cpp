#include "maintenance/aboutform.h"

#include "shell/picturecontrols.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent) {
  TLib::InitPictureResources();
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QStringLiteral("درباره Zerovan"));
  setLayoutDirection(Qt::RightToLeft);
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 20, 28, 20);
  auto *title = new QLabel(QStringLiteral("گروه نرم افزاری Zerovan"), this);
  title->setObjectName(QStringLiteral("TitleLabel"));
  QFont font = title->font();
  font.setPointSize(font.pointSize() + 5);
  font.setBold(true);
  title->setFont(font);
  auto *text =
      new QLabel(QStringLiteral("Zerovan نرم افزارهای مالی و بازرگانی را برای کسب و کارهای کوچک می سازد "
                                "و پشتیبانی آنها را بر عهده دارد.\n"
                                "برای پشتیبانی از منوی امکانات، پشتیبانی از راه دور را انتخاب کنید."),
                 this);
  text->setObjectName(QStringLiteral("TextLabel"));
  text->setWordWrap(true);
  for (QLabel *label : {title, text}) {
    label->setAlignment(Qt::AlignCenter);
    label->installEventFilter(this);
    layout->addWidget(label);
  }
  setMinimumWidth(420);
}

void TAboutForm::mousePressEvent(QMouseEvent *event) {
  QDialog::mousePressEvent(event);
  close();
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonPress) {
    close();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

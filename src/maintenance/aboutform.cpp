#include "maintenance/aboutform.h"

#include <QLabel>

TAboutForm::TAboutForm(QWidget *parent)
    : TAboutBox(QStringLiteral("AboutForm"), QStringLiteral("درباره Zerovan"), parent) {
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
  addLabel(title);
  addLabel(text);
}

/*
 * Fills the shared about box with a bold title and a wrapped paragraph, both handed to addLabel so
 * that they are centred and close the box when clicked.
 */
#include "maintenance/aboutform.h"

#include <QLabel>

TAboutForm::TAboutForm(QWidget *parent)
    : TAboutBox(QStringLiteral("AboutForm"), QStringLiteral("درباره Zerovan"), parent) {
  auto *title = new QLabel(QStringLiteral("گروه نرم‌افزاری Zerovan"), this);
  title->setObjectName(QStringLiteral("TitleLabel"));
  QFont font = title->font();
  // Counted from the inherited size: a 9 point default gives a 14 point title.
  font.setPointSize(font.pointSize() + 5);
  font.setBold(true);
  title->setFont(font);
  auto *text =
      new QLabel(QStringLiteral("Zerovan نرم‌افزارهای مالی و بازرگانی را "
                                "برای کسب‌وکارهای کوچک می‌سازد "
                                "و پشتیبانی آن‌ها را بر عهده دارد.\n"
                                "برای پشتیبانی از منوی امکانات، پشتیبانی از راه دور را انتخاب کنید."),
                 this);
  text->setObjectName(QStringLiteral("TextLabel"));
  text->setWordWrap(true);
  addLabel(title);
  addLabel(text);
}

/*
 * Fills the shared about box with the program's logo, name, version, build date, credits, guide
 * location and font licence. A local helper creates the labels and passes them to addLabel(), so
 * the order of the calls is the order on screen.
 */
#include "maintenance/aboutsoftwareform.h"

#include "common/appvalues.h"
#include "common/bidi.h"

#include <QLabel>
#include <QVBoxLayout>

TAboutSoftwareForm::TAboutSoftwareForm(QWidget *parent)
    : TAboutBox(QStringLiteral("AboutSoftwareForm"), QStringLiteral("درباره نرم‌افزار"),
                parent) {
  column()->setSpacing(8);
  // Sizes are relative to the inherited font, so the box follows the application font: with a
  // 10-point base the title becomes 15 and the font note 9.
  auto add = [this](const char *name, const QString &text, int sizeDelta, bool bold) {
    auto *label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(font.pointSize() + sizeDelta);
    font.setBold(bold);
    label->setFont(font);
    // Labels must go through addLabel(), which also makes a click on them close the box.
    return addLabel(label);
  };
  QLabel *logo = add("LogoImage", QString(), 0, false);
  // The picture is fitted inside 96 by 96 with its proportions kept, so a wide logo comes out
  // lower than 96.
  logo->setPixmap(QPixmap(QStringLiteral(":/pictures/logo.png"))
                      .scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  add("TitleLabel", QStringLiteral("نرم‌افزار مدیریت فاکتور Zerovan"), 5, true);
  // Version and date are left-to-right runs inside the Persian line.
  add("VersionLabel", QStringLiteral("نسخه ") + TLib::IsolateLtr(CurrentVersion), 1, false);
  add("BuildDateLabel", QStringLiteral("تاریخ ساخت ") + TLib::IsolateLtr(BuildDate), 0, false);
  add("CreditsLabel",
      QStringLiteral("مدیریت مشتریان، کالا و خدمات و "
                     "فاکتورهای فروش، خرید و پیش‌فاکتور.\n"
                     "طراحی و برنامه‌نویسی: گروه نرم‌افزاری Zerovan"),
      0, false);
  add("GuideLabel",
      QStringLiteral("راهنمای کاربر: منوی راهنما، «راهنمای برنامه» (پرونده ") +
          TLib::IsolateLtr(QStringLiteral("Help/guide-fa.html")) + QStringLiteral(" در پوشه برنامه)"),
      0, false);
  add("FontLabel", QStringLiteral("قلم Vazirmatn با مجوز SIL Open Font License"), -1, false);
}

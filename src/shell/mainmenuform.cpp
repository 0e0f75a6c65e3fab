/*
 * Builds a white page as one centred column: the logo picture, the program's title, the company's
 * logo, the version and the company's name. Everything happens once in the constructor, which
 * reads CompanyLogoImage and CompanyName there, so a later change of either shows only on a newly
 * made page.
 */
#include "shell/mainmenuform.h"

#include "common/appvalues.h"
#include "windowservices/picturecontrols.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
QFont titrFont(int pointSize, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("B Titr"), QStringLiteral("Vazirmatn")});
  font.setPointSize(pointSize);
  font.setBold(bold);
  return font;
}

QLabel *centred(QWidget *parent, const char *name, const QString &text, const QFont &font) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignCenter);
  label->setFont(font);
  return label;
}
} // namespace

TMainMenuForm::TMainMenuForm(QWidget *parent) : QWidget(parent) {
  TLib::InitPictureResources();
  setObjectName(QStringLiteral("MainMenuForm"));
  setWindowTitle(QStringLiteral("صفحه اصلي"));
  // A plain child widget does not paint its own background; without this the white set in the
  // palette would not show.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  auto *layout = new QVBoxLayout(this);
  // Spare height is shared 2 to 3 with the stretch at the end: of 500 spare pixels 200 go above,
  // 300 below.
  layout->addStretch(2);

  auto *picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("Image1"));
  picture->setPixmap(QPixmap(QStringLiteral(":/pictures/logo.png")));
  picture->setAlignment(Qt::AlignCenter);
  layout->addWidget(picture);

  layout->addWidget(centred(this, "TitleLabel",
                            QStringLiteral("نرم‌افزار مدیریت فاکتور"),
                            titrFont(26, true)));

  auto *logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("LogoImage"));
  logo->setAlignment(Qt::AlignCenter);
  // Without a company logo the label stays empty. A 400 x 200 logo becomes 160 x 80.
  if (!CompanyLogoImage.isNull())
    logo->setPixmap(
        QPixmap::fromImage(CompanyLogoImage).scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  layout->addWidget(logo);

  layout->addWidget(
      centred(this, "VerLabel", QStringLiteral("نسخه ") + QStringLiteral("1405"), titrFont(14, false)));
  layout->addWidget(centred(this, "CompanyLabel", CompanyName, titrFont(16, true)));
  layout->addStretch(3);
}

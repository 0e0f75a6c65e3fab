/*
 * Shows three counter settings and stores them when the save action is triggered. The constructor
 * only builds the controls and wires the action, so the owner calls load() to fill them. Values
 * travel in a Money::CounterSettings in both directions, and save() checks the number of days
 * before anything is stored.
 */
#include "money/countersettingspage.h"

#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "money/core/countersettings.h"
#include "windowservices/editorparts.h"
#include "windowservices/messagedialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

TCounterSettingsPage::TCounterSettingsPage(QAction *save, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CounterPage"));
  m_days = new ZvEdit(this);
  m_days->setObjectName(QStringLiteral("ChequeDueDaysEdit"));
  m_days->setDataBound(false);
  // Three characters hold 365 but also 999, so the range is still checked in save().
  m_days->setMaxLength(3);
  m_days->setMaximumWidth(80);
  m_days->setLayoutDirection(Qt::LeftToRight);
  m_lowStock = new QCheckBox(QStringLiteral("نمایش کالاهای رو به اتمام هنگام ورود"), this);
  m_lowStock->setObjectName(QStringLiteral("LowStockAtSignInCheck"));
  m_official = new QCheckBox(QStringLiteral("فروش سریع به صورت فاکتور رسمی ثبت شود"), this);
  m_official->setObjectName(QStringLiteral("QuickSaleOfficialCheck"));
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("نمایش چک‌های سررسید تا (روز آینده) :"), m_days);
  form->addRow(m_lowStock);
  form->addRow(m_official);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(EditorParts::commandButton(this, save), 0, Qt::AlignLeft | Qt::AlignAbsolute);
  layout->addStretch();
  // The parameter save hides the method of the same name, hence this->save().
  connect(save, &QAction::triggered, this, [this] { this->save(); });
}

bool TCounterSettingsPage::load() {
  Money::CounterSettings s;
  // The settings are read into a local first, so a failed read leaves the controls as they were.
  if (!EditorParts::storeOrRecord([&] { s = Money::ReadCounterSettings(); }))
    return false;
  m_days->setText(QString::number(s.chequeDueDays));
  m_lowStock->setChecked(s.lowStockAtSignIn);
  m_official->setChecked(s.quickSaleOfficial);
  return true;
}

bool TCounterSettingsPage::save() {
  const std::optional<int> days = Money::ParseDueDays(m_days->text());
  if (!days) {
    m_days->setFrameColor(TLib::InvalidFrameColor());
    TLib::Message(QStringLiteral("تعداد روزهای نمایش چک‌های سررسید باید عددی از ۰ تا ۳۶۵ باشد."), ZvMsgType::Error,
                  ZvMsgButton::Ok);
    return false;
  }
  // Takes back the invalid colour that an earlier refused attempt may have left.
  m_days->setFrameColor(TLib::ValidFrameColor());
  // This starts from the defaults, so a field added to CounterSettings has to be filled here too,
  // or its default is what goes to SaveCounterSettings.
  Money::CounterSettings s;
  s.chequeDueDays = *days;
  s.lowStockAtSignIn = m_lowStock->isChecked();
  s.quickSaleOfficial = m_official->isChecked();
  if (!EditorParts::storeOrRecord([&] { Money::SaveCounterSettings(s); }))
    return false;
  TLib::Message(QStringLiteral("تنظیمات صندوق و چک ذخیره شد."), ZvMsgType::Information, ZvMsgButton::Ok);
  return true;
}

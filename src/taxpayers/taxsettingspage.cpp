#include "taxpayers/taxsettingspage.h"

#include "common/zverror.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "taxpayers/core/taxsettings.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/messagedialog.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Codes read left to right.
ZvEdit *codeEdit(QWidget *parent, const char *name, int maxLength) {
  auto *edit = new ZvEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(maxLength);
  edit->setMaximumWidth(160);
  edit->setLayoutDirection(Qt::LeftToRight);
  edit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  return edit;
}

} // namespace

TTaxSettingsPage::TTaxSettingsPage(QAction *save, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TaxpayersPage"));
  m_memoryId = codeEdit(this, "TaxMemoryIdEdit", 6);
  // The memory ID is upper case; letters typed in lower case are taken as upper case.
  connect(m_memoryId, &QLineEdit::textEdited, m_memoryId, [this](const QString &text) {
    const int caret = m_memoryId->cursorPosition();
    if (text != text.toUpper()) {
      m_memoryId->setText(text.toUpper());
      m_memoryId->setCursorPosition(caret);
    }
  });
  m_branchCode = codeEdit(this, "TaxBranchCodeEdit", 4);
  connect(m_branchCode, &QLineEdit::textChanged, m_branchCode, [this] { TLib::NumberEdit(m_branchCode); });

  auto *note = new QLabel(
      QStringLiteral("شناسه یکتای حافظه مالیاتی را از کارپوشه مودی در سامانه مودیان بگیرید. کد شعبه را فقط "
                     "اگر کسب‌وکار شعبه دارد وارد کنید. کد اقتصادی کسب‌وکار (۱۱ یا ۱۴ رقم) در برگه اطلاعات "
                     "فردی است. خالی گذاشتن شناسه حافظه، ارسال به سامانه را خاموش می‌کند."),
      this);
  note->setObjectName(QStringLiteral("TaxpayersNote"));
  note->setWordWrap(true);
  m_problems = new QLabel(this);
  m_problems->setObjectName(QStringLiteral("TaxpayersProblems"));
  m_problems->setWordWrap(true);
  QPalette palette = m_problems->palette();
  palette.setColor(QPalette::WindowText, TLib::FailureColor());
  m_problems->setPalette(palette);

  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("شناسه یکتای حافظه مالیاتی :"), m_memoryId);
  form->addRow(QStringLiteral("کد شعبه :"), m_branchCode);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(EditorParts::commandButton(this, save));
  buttons->addStretch();
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addWidget(m_problems);
  layout->addStretch();
  layout->addLayout(buttons);
  for (ZvEdit *edit : {m_memoryId, m_branchCode})
    connect(edit, &QLineEdit::textEdited, m_problems, &QLabel::clear);
}

bool TTaxSettingsPage::load() {
  Taxpayers::TaxSettings values;
  if (!EditorParts::storeOrRecord([&values] { values = Taxpayers::LoadTaxSettings(); }))
    return false;
  m_memoryId->setText(values.memoryId);
  m_branchCode->setText(values.branchCode);
  return true;
}

bool TTaxSettingsPage::save() {
  QStringList problems;
  try {
    problems = Taxpayers::SaveTaxSettings(m_memoryId->text(), m_branchCode->text());
  } catch (const ZvError &) {
    TLib::Message(QStringLiteral("خطا در ذخیره اطلاعات"), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  m_problems->setText(problems.join(QLatin1Char('\n')));
  if (!problems.isEmpty()) {
    TLib::Message(problems.join(QLatin1Char('\n')), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  m_memoryId->setText(m_memoryId->text().trimmed().toUpper());
  TLib::Message(QStringLiteral("اطلاعات ذخیره شد"), ZvMsgType::Information, ZvMsgButton::Ok);
  return true;
}

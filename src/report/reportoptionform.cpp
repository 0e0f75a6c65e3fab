/*
 * Offers the shared ReportTitle and ReportFooter for editing in two line edits that start with
 * their current values. Typing changes nothing outside the dialog: the print button copies both
 * texts back, while every other way out goes through reject(), which empties them.
 */
#include "report/reportoptionform.h"

#include "report/core/reportvalues.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TReportOptionForm::TReportOptionForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TReportOptionForm"));
  setLayoutDirection(Qt::RightToLeft);
  m_title = new QLineEdit(ReportTitle, this);
  m_title->setObjectName(QStringLiteral("TitleEdit"));
  m_footer = new QLineEdit(ReportFooter, this);
  m_footer->setObjectName(QStringLiteral("FooterEdit"));
  m_title->setMinimumWidth(320);
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("عنوان گزارش :"), m_title);
  form->addRow(QStringLiteral("پانوشت گزارش :"), m_footer);

  auto *print = new QPushButton(QStringLiteral("چاپ"), this);
  print->setObjectName(QStringLiteral("PrintButton"));
  print->setDefault(true);
  auto *back = new QPushButton(QStringLiteral("بازگشت"), this);
  back->setObjectName(QStringLiteral("ReturnButton"));
  // Both texts are stored before accept(), because accept() ends exec() and the caller may read
  // them straight away.
  connect(print, &QPushButton::clicked, this, [this] {
    ReportTitle = m_title->text();
    ReportFooter = m_footer->text();
    accept();
  });
  connect(back, &QPushButton::clicked, this, &TReportOptionForm::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(print);
  buttons->addWidget(back);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
}

// Clearing comes before the base call, so both texts are already empty when rejected() is emitted.
void TReportOptionForm::reject() {
  // Closing the window any other way counts as "بازگشت".
  ReportTitle.clear();
  ReportFooter.clear();
  QDialog::reject();
}

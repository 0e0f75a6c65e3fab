#include "customers/personsearchform.h"

#include "controls/fieldchecks.h"
#include "controls/zvgrid.h"
#include "customers/core/customer_store.h"
#include "customers/core/customervalues.h"
#include "customers/personeditform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace EditorParts;

TPersonSearchForm::TPersonSearchForm(QWidget *parent) : QDialog(parent) {
  const QString heading = QStringLiteral("جستجوی مشتری‌ها");
  setUpDialog(this, QStringLiteral("PersonSearchForm"), heading);
  resize(760, 520);

  m_select = addCommand(this, "aSelect", QStringLiteral("انتخاب"));
  connect(m_select, &QAction::triggered, this, &TPersonSearchForm::select);
  m_return = addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  connect(m_return, &QAction::triggered, this, &TPersonSearchForm::back);
  m_new = addCommand(this, "aNew", QStringLiteral("جدید (Ins)"));
  connect(m_new, &QAction::triggered, this, &TPersonSearchForm::newPerson);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(headingLabel(this, heading));

  m_searchEdit = new QLineEdit(this);
  m_searchEdit->setObjectName(QStringLiteral("SearchEdit"));
  m_searchEdit->setPlaceholderText(QStringLiteral("نام یا کد ملی"));
  m_searchEdit->setClearButtonEnabled(true);
  layout->addWidget(m_searchEdit);

  m_grid = new ZvGrid(this);
  m_grid->setObjectName(QStringLiteral("PersonGrid"));
  m_grid->setColumns({ZvGridColumn("PersonId", QStringLiteral("ش مشتری"), 70),
                      ZvGridColumn("NationalCode", QStringLiteral("کد ملی"), 110).withDirection(Qt::LeftToRight),
                      ZvGridColumn("PersonFullName", QStringLiteral("نام کامل"), 260),
                      ZvGridColumn("PersonGroupName", QStringLiteral("گروه"), 90),
                      ZvGridColumn("ActiveStr", QStringLiteral("وضعیت"), 70)});
  layout->addWidget(m_grid, 1);

  auto *buttons = new QHBoxLayout;
  QPushButton *selectButton = commandButton(this, m_select);
  selectButton->setDefault(true);
  buttons->addWidget(selectButton);
  m_newButton = commandButton(this, m_new);
  m_newButton->setAutoDefault(false);
  buttons->addWidget(m_newButton);
  buttons->addStretch();
  QPushButton *returnButton = commandButton(this, m_return);
  returnButton->setAutoDefault(false);
  buttons->addWidget(returnButton);
  layout->addLayout(buttons);

  // Every change of the box searches once the typing pauses.
  m_pause.setSingleShot(true);
  m_pause.setInterval(Customers::TypingPauseMs);
  connect(&m_pause, &QTimer::timeout, this, &TPersonSearchForm::search);
  connect(m_searchEdit, &QLineEdit::textChanged, &m_pause, qOverload<>(&QTimer::start));
  // Insert anywhere enters a customer, hidden button or not; Down in the box goes to the list.
  EditorParts::pickerKeys(this, m_new, m_searchEdit, m_grid->view());
  connect(m_grid, &ZvGrid::rowDoubleClicked, m_select, &QAction::trigger);
  TLib::InstallLetterNormalizer(this);

  const Customers::Statement all = Customers::SearchOpeningStatement();
  m_grid->open(all.sql, all.params);
}

void TPersonSearchForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  m_newButton->setVisible(!PersonSearchHideNew);
  m_searchEdit->setFocus();
}

void TPersonSearchForm::setSearchText(const QString &text) {
  const QString trimmed = TLib::TrimBlanks(text);
  if (trimmed.isEmpty())
    return;
  {
    const QSignalBlocker block(m_searchEdit);
    m_searchEdit->setText(trimmed);
  }
  search();
}

void TPersonSearchForm::search() {
  m_pause.stop();
  QString text = m_searchEdit->text();
  // A national code typed on a Persian keyboard comes in Persian digits; the
  // records keep 0-9. (Names keep their digits as typed.)
  const QString latin = TLib::LatinDigits(text);
  if (!latin.isEmpty() && TLib::GetNumber(latin) == latin)
    text = latin;
  const Customers::Statement found = Customers::SearchStatement(text);
  m_grid->open(found.sql, found.params);
}

void TPersonSearchForm::select() {
  // Enter right after typing chooses from what was typed, not from the list before it.
  if (m_pause.isActive())
    search();
  const int row = m_grid->currentRow();
  const QVariant id = row >= 0 ? m_grid->value(row, QStringLiteral("PersonId")) : QVariant();
  if (id.isValid() && !id.isNull()) {
    SelectedPersonId = id.toLongLong();
    SelectedPersonName = m_grid->value(row, QStringLiteral("PersonFullName")).toString();
  } else {
    SelectedPersonId = 0;
    SelectedPersonName.clear();
  }
  accept();
}

void TPersonSearchForm::back() {
  reject();
}

void TPersonSearchForm::reject() {
  // Escape, the return command and closing the window all mean "no choice".
  SelectedPersonId = 0;
  QDialog::reject();
}

void TPersonSearchForm::newPerson() {
  NewPersonId = 0;
  TLib::ShowDialog(new TPersonEditForm);
  {
    // Emptied without waiting for a pause, then searched once, so the list is
    // read again even when the box was empty already.
    const QSignalBlocker block(m_searchEdit);
    m_searchEdit->clear();
  }
  search();
  if (NewPersonId != 0)
    m_grid->locate(QStringLiteral("PersonId"), NewPersonId);
  m_grid->view()->setFocus();
}

/*
 * Lets the user pick a goods option from a searchable grid. Text from the box goes to
 * Catalogue::SearchStatement, the grid opens the resulting statement, and select() copies the
 * current row into the Selected variables. These and the Edit variables used by newOption() are
 * not members of the dialog, so a caller reads the choice from them after the dialog closes, and a
 * later choice overwrites it. Buttons, typing, double-click and Insert trigger the same actions,
 * so a change to one command reaches all its triggers.
 */
#include "invoices/kalasearchform.h"

#include "catalogue/core/catalogue_store.h"
#include "catalogue/core/cataloguevalues.h"
#include "windowservices/editorparts.h"
#include "catalogue/kalaoptioneditform.h"
#include "controls/fieldchecks.h"
#include "controls/zvgrid.h"
#include "windowservices/dialogservices.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace EditorParts;

TKalaSearchForm::TKalaSearchForm(QWidget *parent) : QDialog(parent) {
  setUpDialog(this, QStringLiteral("KalaSearchForm"), QStringLiteral("جستجوی کالا"));
  resize(860, 520);

  m_select = addCommand(this, "aSelect", QStringLiteral("انتخاب"));
  connect(m_select, &QAction::triggered, this, &TKalaSearchForm::select);
  m_return = addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  connect(m_return, &QAction::triggered, this, &QDialog::reject);
  m_new = addCommand(this, "aNew", QStringLiteral("جدید (Ins)"));
  connect(m_new, &QAction::triggered, this, &TKalaSearchForm::newOption);
  m_search = addCommand(this, "aSearch", QStringLiteral("جستجو"));
  connect(m_search, &QAction::triggered, this, &TKalaSearchForm::search);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(headingLabel(this, QStringLiteral("جستجوی کالا")));

  m_searchEdit = new QLineEdit(this);
  m_searchEdit->setObjectName(QStringLiteral("SearchEdit"));
  m_searchEdit->setPlaceholderText(QStringLiteral("نام محصول، کد یا بارکد :"));
  m_searchEdit->setClearButtonEnabled(true);
  auto *searchRow = new QHBoxLayout;
  searchRow->addWidget(m_searchEdit, 1);
  QPushButton *searchButton = commandButton(this, m_search);
  // Push buttons in a QDialog are auto-default, so a focused one would take Enter. Switching that
  // off here and for New and Return leaves Enter in the box with the Select button.
  searchButton->setAutoDefault(false);
  searchRow->addWidget(searchButton);
  layout->addLayout(searchRow);

  m_grid = new ZvGrid(this);
  m_grid->setObjectName(QStringLiteral("KalaGrid"));
  m_grid->setColumns(
      {ZvGridColumn("KalaOptionId", QStringLiteral("کد محصول"), 80),
       ZvGridColumn("KalaGroupName", QStringLiteral("گروه محصول"), 150),
       ZvGridColumn("KalaName", QStringLiteral("نام محصول"), 220),
       ZvGridColumn("KalaOptionName", QStringLiteral("جزئیات محصول"), 220),
       ZvGridColumn("Price", QStringLiteral("قیمت پایه"), 120).withFormat(QStringLiteral("#,##0")),
       ZvGridColumn("KalaOptionCode", QStringLiteral("کد کالا"), 100).withDirection(Qt::LeftToRight)});
  layout->addWidget(m_grid, 1);

  auto *buttons = new QHBoxLayout;
  QPushButton *selectButton = commandButton(this, m_select);
  selectButton->setDefault(true);
  buttons->addWidget(selectButton);
  QPushButton *newButton = commandButton(this, m_new);
  newButton->setAutoDefault(false);
  buttons->addWidget(newButton);
  buttons->addStretch();
  QPushButton *returnButton = commandButton(this, m_return);
  returnButton->setAutoDefault(false);
  buttons->addWidget(returnButton);
  layout->addLayout(buttons);

  // Every change of the box runs the search.
  connect(m_searchEdit, &QLineEdit::textChanged, m_search, &QAction::trigger);
  // Insert anywhere creates an option; Down in the box goes to the list.
  EditorParts::pickerKeys(this, m_new, m_searchEdit, m_grid->view());
  connect(m_grid, &ZvGrid::rowDoubleClicked, m_select, &QAction::trigger);
  TLib::InstallLetterNormalizer(this);

  // The box is still empty and has sent no change signal, so the first list must be opened
  // explicitly.
  const Catalogue::Statement all = Catalogue::SearchStatement();
  m_grid->open(all.sql, all.params);
}

// The focus is set at show time, so typing goes to the search box even though the grid also
// accepts focus.
void TKalaSearchForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  m_searchEdit->setFocus();
}

void TKalaSearchForm::setSearchText(const QString &text) {
  // QLineEdit signals only a real change: when the trimmed text already stands in the box, no new
  // search runs and the list stays as it is.
  m_searchEdit->setText(TLib::TrimBlanks(text)); // searches through the change signal
}

void TKalaSearchForm::search() {
  const Catalogue::Statement found = Catalogue::SearchStatement(m_searchEdit->text());
  m_grid->open(found.sql, found.params);
}

void TKalaSearchForm::select() {
  const int row = m_grid->currentRow();
  // KalaId is read by field name and has no column in the grid, so the search statement must go on
  // delivering it. A negative row means there is no current row.
  const QVariant kalaId = row >= 0 ? m_grid->value(row, QStringLiteral("KalaId")) : QVariant();
  if (!kalaId.isNull() && kalaId.isValid()) {
    SelectedKalaId = kalaId.toLongLong();
    SelectedKalaName = m_grid->value(row, QStringLiteral("KalaName")).toString();
    SelectedKalaOptionId = m_grid->value(row, QStringLiteral("KalaOptionId")).toLongLong();
    SelectedKalaOptionName = m_grid->value(row, QStringLiteral("KalaOptionName")).toString();
  } else {
    // An empty list, or an option without goods: no choice.
    SelectedKalaId = 0;
    SelectedKalaOptionId = 0;
    // A row without goods hands over its option name here while both ids are 0; without a current
    // row the name is empty.
    SelectedKalaName = row >= 0 ? m_grid->value(row, QStringLiteral("KalaOptionName")).toString() : QString();
  }
  // The dialog is accepted in both cases, so the caller must test SelectedKalaId for 0 and not
  // rely on the dialog result alone.
  accept();
}

void TKalaSearchForm::newOption() {
  IsNewKalaOption = true;
  // Zeroed before the editor opens, so that a value other than 0 afterwards means an option was
  // created. The steps below count on ShowDialog returning only when the editor has closed.
  EditKalaOptionId = 0;
  TLib::ShowDialog(new TKalaOptionEditForm);
  {
    // Emptied without the change signal, then searched once, so the list is
    // read again even when the box was empty already.
    const QSignalBlocker block(m_searchEdit);
    m_searchEdit->clear();
  }
  search();
  // An id of 0 means the editor ended without an option; the list has still been read again, but
  // no row is looked up.
  if (EditKalaOptionId != 0)
    m_grid->locate(QStringLiteral("KalaOptionId"), EditKalaOptionId);
  m_grid->view()->setFocus();
}

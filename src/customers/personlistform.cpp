/*
 * Runs the customer list page: builds the filters, grid and command actions, then keeps the rows
 * in step with what the user types. A changed filter restarts one timer; when it runs out,
 * search() turns the filter boxes into an SQL statement with parameters and opens the grid on it.
 * The commands work on the grid's current row and hand customer numbers to and from the modal
 * forms through the shared variables NewPersonId and DocPersonId. After those forms, a delete or
 * another station's change the grid is read again, and where possible the current customer is
 * found again by PersonId.
 */
#include "customers/personlistform.h"

#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "controls/zvgrid.h"
#include "customers/core/customer_store.h"
#include "customers/core/customervalues.h"
#include "customers/personeditform.h"
#include "customers/persondocform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/listkeys.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/messagedialog.h"
#include "windowservices/otherstations.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace EditorParts;

namespace {

// The edit holds a search term rather than a value of a customer, so it is marked as not data
// bound; the length limit is the caller's.
ZvEdit *filterEdit(QWidget *parent, const char *name, int maxLength) {
  auto *edit = new ZvEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(maxLength);
  edit->setDataBound(false);
  return edit;
}

// A choice filter: the empty first entry means "any".
ZvCombo *filterCombo(QWidget *parent, const char *name, std::initializer_list<std::pair<QString, QString>> items) {
  auto *box = new ZvCombo(parent);
  box->setObjectName(QString::fromLatin1(name));
  // search() sets a filter only when the value reads as a number, so this empty text leaves it
  // unset.
  box->addValueItem(QString(), QString());
  for (const auto &[text, value] : items)
    box->addValueItem(text, value);
  box->setCurrentIndex(-1);
  return box;
}

} // namespace

// The actions come first because the buttons and the key table are built from them. The filters
// are filled before they are connected to the pause timer, so building the page starts no delayed
// search; the first rows come from the direct search() at the end.
TPersonListForm::TPersonListForm(QWidget *parent) : QWidget(parent) {
  const QString caption = QStringLiteral("مشتریان");
  setObjectName(QStringLiteral("PersonListForm"));
  setWindowTitle(caption);
  setLayoutDirection(Qt::RightToLeft);

  auto command = [this](const char *name, const QString &text, void (TPersonListForm::*slot)()) {
    QAction *action = addCommand(this, name, text);
    if (slot)
      connect(action, &QAction::triggered, this, slot);
    return action;
  };
  QAction *searchCommand = command("aSearch", QStringLiteral("جستجو"), &TPersonListForm::search);
  m_showDoc = command("aShowDoc", QStringLiteral("مشاهده پرونده"), &TPersonListForm::showDoc);
  QAction *newCommand = command("aNew", QStringLiteral("جدید"), &TPersonListForm::newPerson);
  QAction *deleteCommand = command("aDelete", QStringLiteral("حذف"), &TPersonListForm::deletePerson);
  QAction *back = command("aReturn", QStringLiteral("بازگشت"), &TPersonListForm::returnToMenu);

  m_name = filterEdit(this, "NameFilterEdit", Customers::Width::PersonFullName);
  m_nationalCode = filterEdit(this, "NationalCodeFilterEdit", Customers::Width::NationalCode);
  m_mobile = filterEdit(this, "MobileFilterEdit", Customers::Width::Mobile);
  m_phone = filterEdit(this, "PhoneFilterEdit", Customers::Width::Phone);
  // Digits only, a Persian keyboard's digits turned into 0-9 as in the records.
  for (ZvEdit *digits : {m_nationalCode, m_mobile, m_phone}) {
    digits->setLayoutDirection(Qt::LeftToRight);
    // NumberEdit() works on the edit itself at each change, while search() reads the text only
    // when it runs, so the statement gets the converted digits. The edit is also the connection's
    // context, which ends the connection with it.
    connect(digits, &QLineEdit::textChanged, digits, [digits] { TLib::NumberEdit(digits); });
  }
  m_kind = filterCombo(this, "KindFilterCombo",
                       {{QStringLiteral("حقیقی"), QString::number(Customers::NaturalPerson)},
                        {QStringLiteral("حقوقی"), QString::number(Customers::LegalEntity)}});
  // "0" is a real choice: it parses as a number and asks for inactive customers, unlike the empty
  // entry, which does not parse.
  m_state = filterCombo(this, "StateFilterCombo",
                        {{QStringLiteral("فعال"), QStringLiteral("1")}, {QStringLiteral("غیر فعال"), QStringLiteral("0")}});

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(listHeadingRow(this, caption, &m_info, back));

  auto *filters = new QGridLayout;
  int column = 0;
  // Each call takes two grid columns, the label's and the field's, and only the field's stretches.
  // The name filter gets columns 0 and 1, the sixth filter 10 and 11, so column stands at 12 for
  // the search button.
  auto addFilter = [&](const QString &label, QWidget *field, int stretch) {
    auto *caption = new QLabel(label, this);
    caption->setBuddy(field);
    filters->addWidget(caption, 0, column++);
    filters->addWidget(field, 0, column);
    filters->setColumnStretch(column++, stretch);
  };
  addFilter(QStringLiteral("نام مشتری :"), m_name, 3);
  addFilter(QStringLiteral("کدملی :"), m_nationalCode, 2);
  addFilter(QStringLiteral("تلفن همراه :"), m_mobile, 2);
  addFilter(QStringLiteral("تلفن ثابت :"), m_phone, 2);
  addFilter(QStringLiteral("نوع :"), m_kind, 1);
  addFilter(QStringLiteral("وضعیت :"), m_state, 1);
  QPushButton *searchButton = commandButton(this, searchCommand);
  filters->addWidget(searchButton, 0, column);
  layout->addLayout(filters);

  m_selected = new QLabel(this);
  m_selected->setObjectName(QStringLiteral("SelectedCountLabel"));
  layout->addWidget(m_selected);

  m_grid = new ZvGrid(this);
  m_grid->setObjectName(QStringLiteral("PersonGrid"));
  // PersonId is the key the methods below read from the current row and locate rows by, so the
  // column must keep this name.
  m_grid->setColumns(
      {ZvGridColumn("PersonId", QStringLiteral("ش مشتری"), 70),
       ZvGridColumn("PersonFullName", QStringLiteral("نام کامل"), 220),
       ZvGridColumn("NationalCode", QStringLiteral("کدملی"), 105).withDirection(Qt::LeftToRight),
       ZvGridColumn("Address", QStringLiteral("آدرس"), 330),
       ZvGridColumn("CodePosti", QStringLiteral("کد پستی"), 95).withDirection(Qt::LeftToRight),
       ZvGridColumn("Mobile", QStringLiteral("تلفن همراه"), 100).withDirection(Qt::LeftToRight),
       ZvGridColumn("Phone", QStringLiteral("تلفن ثابت"), 100).withDirection(Qt::LeftToRight),
       ZvGridColumn("ActiveStr", QStringLiteral("وضعیت"), 70)});
  m_grid->setMultiSelect(true);
  layout->addWidget(m_grid, 1);

  auto *buttons = new QHBoxLayout;
  for (QAction *action : {m_showDoc, newCommand, deleteCommand})
    buttons->addWidget(commandButton(this, action));
  buttons->addStretch();
  layout->addLayout(buttons);

  connect(m_grid, &ZvGrid::selectedCountChanged, this, &TPersonListForm::showSelectedCount);
  new OtherStations(this, {QStringLiteral("Person")}, [this] { followOtherStations(); });
  showSelectedCount(0);

  // The filters search as the user types or chooses, once the typing pauses;
  // "جستجو" searches at once.
  m_pause.setSingleShot(true);
  m_pause.setInterval(Customers::TypingPauseMs);
  connect(&m_pause, &QTimer::timeout, this, &TPersonListForm::search);
  // start() on a running timer begins the interval anew, so a quickly typed word leads to one
  // search after its last letter.
  for (ZvEdit *filter : {m_name, m_nationalCode, m_mobile, m_phone})
    connect(filter, &QLineEdit::textChanged, &m_pause, qOverload<>(&QTimer::start));
  // The overload without arguments matters here: start(int) would take the new index as the
  // interval in milliseconds.
  for (ZvCombo *filter : {m_kind, m_state})
    connect(filter, &QComboBox::currentIndexChanged, &m_pause, qOverload<>(&QTimer::start));
  // Enter in a filter searches at once; Insert enters a customer wherever the
  // focus is; in the list Enter and a double-click open the customer's file and
  // Delete deletes him.
  (new ListKeys(this))
      ->addGrid(m_grid, {nullptr, m_showDoc, deleteCommand})
      .setSearch(searchCommand)
      .addKey(Qt::Key_Insert, newCommand);

  search();
}

void TPersonListForm::showSelectedCount(int count) {
  m_selected->setText(QStringLiteral("انتخاب شده : ") + QString::number(count));
}

// With ticked rows the grid is left alone and only the message appears. Otherwise the current
// customer's number is read before search() replaces the rows, and is then used to return to him.
// The search takes the filter boxes as they are now, including a change still waiting for the
// timer.
void TPersonListForm::followOtherStations() {
  if (m_grid->tickedCount() > 0) {
    TLib::InformationLabel(m_info, QStringLiteral("ایستگاه دیگری مشتریان را تغییر داد؛ این فهرست به‌روز نیست."),
                           TLib::FailureColor(), false);
    return;
  }
  const QVariant current = m_grid->currentValue(QStringLiteral("PersonId"));
  search();
  if (current.isValid())
    m_grid->locate(QStringLiteral("PersonId"), current);
}

void TPersonListForm::search() {
  // A search by button, by Enter or from another method makes a waiting one needless; without this
  // the same filters would be queried twice.
  m_pause.stop();
  Customers::ListFilter filter;
  filter.name = m_name->text();
  filter.nationalCode = m_nationalCode->text();
  filter.mobile = m_mobile->text();
  filter.phone = m_phone->text();
  // Each conversion sets ok before its condition tests it, so one variable serves both. For the
  // state, "1" gives true, "0" gives false and an empty value leaves the filter unset.
  bool ok = false;
  if (const qint64 kind = m_kind->value().toLongLong(&ok); ok)
    filter.kind = kind;
  if (const int state = m_state->value().toInt(&ok); ok)
    filter.active = state == 1;
  const Customers::Statement statement = Customers::ListStatement(filter);
  m_grid->open(statement.sql, statement.params);
}

void TPersonListForm::newPerson() {
  // Zeroed first, so a number left from an earlier call cannot be taken for a new customer when
  // the editor closes without one.
  NewPersonId = 0;
  TLib::ShowDialog(new TPersonEditForm);
  search();
  if (NewPersonId != 0)
    m_grid->locate(QStringLiteral("PersonId"), NewPersonId);
}

// Deletes the current row's customer only, however many rows are selected. The number is read
// before the question, so the answer applies to the row that was current when the command was
// given.
void TPersonListForm::deletePerson() {
  if (m_grid->currentRow() < 0)
    return;
  const qint64 personId = m_grid->currentValue(QStringLiteral("PersonId")).toLongLong();
  if (!TLib::Message(QStringLiteral("آيا از حذف این ردیف مطمئن هستيد ؟"), ZvMsgType::Warning, ZvMsgButton::YesNo))
    return;
  bool deleted = false;
  try {
    deleted = Customers::DeletePerson(personId);
  } catch (...) {
    // Mostly a customer still on invoices; whatever the reason, nothing changed.
    deleted = false;
  }
  // Done after a failure too, and before the message, so the list behind the message already shows
  // the outcome.
  TLib::Refresh_PreservePosition(m_grid);
  if (deleted)
    TLib::Message(QStringLiteral("ردیف مورد نظر حذف شد"), ZvMsgType::Information, ZvMsgButton::Ok);
  else
    TLib::Message(QStringLiteral("امکان حذف ردیف مورد نظر وجود ندارد."), ZvMsgType::Warning, ZvMsgButton::Ok);
}

void TPersonListForm::showDoc() {
  if (m_grid->currentRow() < 0)
    return;
  // The form gets no argument, so the number has to be in place before it is created.
  DocPersonId = m_grid->currentValue(QStringLiteral("PersonId")).toLongLong();
  // Modal, so the list and its filters are still there afterwards.
  TLib::ShowDialog(new TPersonDocForm);
  TLib::Refresh_PreservePosition(m_grid);
}

void TPersonListForm::returnToMenu() {
  TLib::ShowHomePage();
}

/*
 * Lists cheques by kind, state, due date and person, and changes the state of the chosen ones. The
 * filter boxes are read afresh by load, which fills the grid; after a change of state the list is
 * loaded again, so the rows show what the store holds. The five state commands share the method
 * change, which asks for confirmation and then handles the cheques one by one. Choosing a person
 * goes through global variables shared with the person search window, which are reset before it
 * opens.
 */
#include "money/chequelistform.h"

#include "common/settings.h"
#include "controls/checkedcontrols.h"
#include "controls/shamsidateedit.h"
#include "controls/zvgrid.h"
#include "customers/core/customervalues.h"
#include "customers/personsearchform.h"
#include "invoices/core/invoice_store.h"
#include "money/core/cheques.h"
#include "money/core/moneytext.h"
#include "money/core/moneyvalues.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/listkeys.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace EditorParts;

namespace {
// allowEmpty is true for the two due date filters, where empty means no limit, and false for the
// date of a state change, which is required.
ShamsiDateEdit *dateBox(QWidget *parent, const char *name, bool allowEmpty) {
  auto *e = new ShamsiDateEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setAllowEmpty(allowEmpty);
  return e;
}
} // namespace

// Builds the filters, grid and commands, applies the one-time "due" request if there is one, and
// ends by loading the list.
TChequeListForm::TChequeListForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ChequeListForm"));
  setWindowTitle(QStringLiteral("چک‌ها"));
  setLayoutDirection(Qt::RightToLeft);

  // The local actions deposit, clear, bounce and endorse have the names of methods, so their
  // lambdas say this-> to reach the method.
  QAction *deposit = addCommand(this, "aDeposit", QStringLiteral("واگذاری به بانک"), [this] { this->deposit(); });
  QAction *clear = addCommand(this, "aClear", QStringLiteral("وصول"), [this] { this->clear(); });
  QAction *bounce = addCommand(this, "aBounce", QStringLiteral("برگشت خورد"), [this] { this->bounce(); });
  QAction *back = addCommand(this, "aReturnDrawer", QStringLiteral("عودت به صاحب چک"), [this] { returnDrawer(); });
  QAction *endorse = addCommand(this, "aEndorse", QStringLiteral("خرج چک"), [this] { this->endorse(); });
  QAction *excel = addCommand(this, "aExportExcel", QStringLiteral("انتقال داده به اکسل"), [this] { exportExcel(); });
  QAction *person = addCommand(this, "aPersonChoose", QStringLiteral("..."), [this] { choosePerson(); });
  QAction *show = addCommand(this, "aShow", QStringLiteral("نمایش"), [this] { load(); });
  m_return = addCommand(this, "aReturn", QStringLiteral("بازگشت"), [] { TLib::ShowHomePage(); });

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(listHeadingRow(this, QStringLiteral("چک‌ها"), &m_info, m_return));

  // The filters wrap in two rows so the list fits a narrow screen.
  auto *filters = new QHBoxLayout;
  m_direction = new ZvCombo(this);
  m_direction->setObjectName(QStringLiteral("DirectionCombo"));
  // The value "0" stands for no filter, here and in the state combo; load passes it on as a
  // number.
  m_direction->addValueItem(QStringLiteral("همه"), QStringLiteral("0"));
  m_direction->addValueItem(Money::DirectionName(Money::Received), QString::number(Money::Received));
  m_direction->addValueItem(Money::DirectionName(Money::Issued), QString::number(Money::Issued));
  m_direction->setCurrentIndex(0);
  m_state = new ZvCombo(this);
  m_state->setObjectName(QStringLiteral("StateCombo"));
  m_state->addValueItem(QStringLiteral("همه"), QStringLiteral("0"));
  // -1 is not a state of a cheque but a mark for "open", which load turns into the openOnly flag.
  m_state->addValueItem(QStringLiteral("باز (نزد صندوق یا بانک)"), QStringLiteral("-1"));
  // Runs through the states by number, so a state added between InHand and Endorsed appears here
  // by itself, while one outside that range does not.
  for (int s = Money::InHand; s <= Money::Endorsed; ++s)
    m_state->addValueItem(Money::ChequeStateName(s), QString::number(s));
  m_state->setCurrentIndex(0);
  m_from = dateBox(this, "DueFromEdit", true);
  m_to = dateBox(this, "DueToEdit", true);
  m_person = new QLabel(QStringLiteral("همه"), this);
  m_person->setObjectName(QStringLiteral("PersonLabel"));
  filters->addWidget(new QLabel(QStringLiteral("نوع :"), this));
  filters->addWidget(m_direction);
  filters->addWidget(new QLabel(QStringLiteral("وضعیت :"), this));
  filters->addWidget(m_state);
  filters->addWidget(new QLabel(QStringLiteral("سررسید از :"), this));
  filters->addWidget(m_from);
  filters->addWidget(new QLabel(QStringLiteral("تا :"), this));
  filters->addWidget(m_to);
  filters->addStretch();
  layout->addLayout(filters);
  auto *filters2 = new QHBoxLayout;
  filters2->addWidget(new QLabel(QStringLiteral("شخص :"), this));
  filters2->addWidget(m_person);
  QPushButton *personButton = commandButton(this, person);
  personButton->setMaximumWidth(40);
  filters2->addWidget(personButton);
  filters2->addWidget(commandButton(this, show));
  filters2->addStretch();
  filters2->addWidget(new QLabel(QStringLiteral("تاریخ تغییر وضعیت :"), this));
  m_changeDate = dateBox(this, "ChangeDateEdit", false);
  // Today is only the starting value; the user may enter another date before changing a state.
  m_changeDate->setText(Invoices::Today());
  filters2->addWidget(m_changeDate);
  layout->addLayout(filters2);

  m_grid = new ZvGrid(this);
  m_grid->setObjectName(QStringLiteral("ChequeGrid"));
  const QString money = QStringLiteral("#,##0");
  // The field names must match those given to setRows in load. Fields such as ChequeId are in the
  // rows but have no column here.
  m_grid->setColumns({ZvGridColumn("ChequeNo", QStringLiteral("شماره چک"), 100).withDirection(Qt::LeftToRight),
                      ZvGridColumn("DirectionName", QStringLiteral("نوع"), 70),
                      ZvGridColumn("PersonFullName", QStringLiteral("شخص"), 160),
                      ZvGridColumn("DueDate", QStringLiteral("سررسید"), 90).withDirection(Qt::LeftToRight),
                      ZvGridColumn("Amount", QStringLiteral("مبلغ"), 110).withFormat(money).withFooter(ZvFooterKind::Sum),
                      ZvGridColumn("StateName", QStringLiteral("وضعیت"), 120),
                      ZvGridColumn("StateDate", QStringLiteral("تاریخ وضعیت"), 90).withDirection(Qt::LeftToRight),
                      ZvGridColumn("BankName", QStringLiteral("بانک"), 90),
                      ZvGridColumn("FactorNo", QStringLiteral("ش فاکتور"), 70)});
  m_grid->setTickBoxes(true);
  // The grid adds up this field over the ticked rows; showTicked reads the sum.
  m_grid->setTickSumField(QStringLiteral("Amount"));
  m_grid->setSearchPanel(true);
  m_grid->setReloader([this] { load(); });
  layout->addWidget(m_grid, 1);
  m_ticked = new QLabel(this);
  m_ticked->setObjectName(QStringLiteral("TickedLabel"));
  layout->addWidget(m_ticked);
  connect(m_grid, &ZvGrid::tickedChanged, this, [this] { showTicked(); });

  // Enter in a filter shows the cheques it chooses; Esc goes home. A cheque has
  // no command to open it: Enter and a double-click in the list do nothing.
  (new ListKeys(this))->addGrid(m_grid, {}).setSearch(show).addKey(Qt::Key_Escape, m_return);

  auto *commands = new QHBoxLayout;
  for (QAction *a : {deposit, clear, bounce, back, endorse, excel})
    commands->addWidget(commandButton(this, a));
  commands->addStretch();
  layout->addLayout(commands);

  // A one-time request set before the window is opened. It is reset at once, so the next opening
  // shows the full list again.
  if (ChequeListDueOnly) {
    ChequeListDueOnly = false;
    m_state->setValue(QStringLiteral("-1"));
    // The range ends today plus the set number of days: with 7, cheques due within a week are
    // listed. The start stays empty, so overdue ones are included. A setting that is not a number
    // counts as 0 and ends the range today.
    m_to->setText(Money::AddDays(Invoices::Today(), TLib::ReadSetting(QStringLiteral("ChequeDueDays")).toInt()));
  }
  load();
}

// Turns the filter boxes into a ChequeFilter, reads the matching cheques and replaces the grid's
// rows. If the reading fails, the rows shown before stay.
void TChequeListForm::load() {
  Money::ChequeFilter f;
  f.Direction = m_direction->value().toInt();
  const int state = m_state->value().toInt();
  // One combo feeds two fields: -1 gives openOnly with state 0, 0 gives neither, and a positive
  // value gives that state alone.
  f.openOnly = state == -1;
  f.ChequeState = state > 0 ? state : 0;
  // A date that is not valid is passed as empty, so that side of the range is open and the list
  // still loads.
  f.DueFrom = m_from->isValid() ? m_from->date() : QString();
  f.DueTo = m_to->isValid() ? m_to->date() : QString();
  f.PersonId = m_personId;
  QVector<Money::ChequeRow> rows;
  if (!storeOrRecord([&] { rows = Money::ListCheques(f); }))
    return;
  // The values of each row stand in the same order as the field names given to setRows below; a
  // field must be added at the same place in both. An invoice number of 0 becomes an empty cell.
  QVector<QVariantList> values;
  values.reserve(rows.size());
  for (const Money::ChequeRow &r : rows)
    values.append({r.ChequeId, r.ChequeNo, Money::DirectionName(r.Direction), r.PersonFullName, r.DueDate, r.Amount,
                   Money::ChequeStateName(r.ChequeState), r.StateDate, r.BankName,
                   r.FactorNo > 0 ? QVariant(r.FactorNo) : QVariant(), r.ChequeState, r.Direction});
  m_grid->setRows({QStringLiteral("ChequeId"), QStringLiteral("ChequeNo"), QStringLiteral("DirectionName"),
                   QStringLiteral("PersonFullName"), QStringLiteral("DueDate"), QStringLiteral("Amount"),
                   QStringLiteral("StateName"), QStringLiteral("StateDate"), QStringLiteral("BankName"),
                   QStringLiteral("FactorNo"), QStringLiteral("ChequeState"), QStringLiteral("Direction")},
                  values);
  // New rows can change what is ticked, so the line below the grid is worked out again.
  showTicked();
}

// Shows the number and sum of the ticked cheques, or nothing when none is ticked.
void TChequeListForm::showTicked() {
  m_ticked->setText(m_grid->tickedCount() == 0
                        ? QString()
                        : QStringLiteral("%1 چک انتخاب شده، جمع: %2 ریال")
                              .arg(m_grid->tickedCount())
                              .arg(Money::GroupedAmount(m_grid->tickedSum())));
}

// Ticked rows take precedence. Only when none is ticked does the current row count, so with three
// rows ticked and the cursor on a fourth, the result is the three. With neither, the list is
// empty.
QList<qint64> TChequeListForm::chosenCheques() const {
  QList<qint64> ids;
  if (m_grid->tickedCount() > 0) {
    for (const QVariant &v : m_grid->tickedValues(QStringLiteral("ChequeId")))
      ids << v.toLongLong();
  } else if (m_grid->currentRow() >= 0) {
    ids << m_grid->currentValue(QStringLiteral("ChequeId")).toLongLong();
  }
  return ids;
}

// The common path of the five state commands: choose the cheques, check the date, ask for a person
// if needed, confirm, then change. Every return before the loop leaves the cheques untouched.
void TChequeListForm::change(int state) {
  const QList<qint64> ids = chosenCheques();
  if (ids.isEmpty())
    return;
  if (!m_changeDate->isValid()) {
    TLib::Message(QStringLiteral("تاریخ تغییر وضعیت معتبر نیست."), ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  }
  // Stays 0 except for an endorsed cheque, which needs the person it is passed to.
  qint64 toPerson = 0;
  if (state == Money::Endorsed) {
    // Cleared first, so that closing the search without a choice is seen as 0 and not as the
    // person of an earlier search.
    SelectedPersonId = 0;
    PersonSearchHideNew = true;
    TLib::ShowDialog(new TPersonSearchForm);
    if (SelectedPersonId == 0)
      return;
    toPerson = SelectedPersonId;
  }
  // The first arg fills the count into %1; the second call fills the date and the state's name
  // into %2 and %3 together.
  QString question = QStringLiteral("وضعیت %1 چک در تاریخ %2 «%3» ثبت شود؟")
                         .arg(ids.size())
                         .arg(m_changeDate->date(), Money::ChequeStateName(state));
  if (state == Money::Bounced || state == Money::ReturnedToDrawer)
    question += QStringLiteral("\nپرداخت فاکتورهایی که با این چک‌ها شده است برداشته می‌شود.");
  // Anything but Yes ends here, before the first cheque is changed.
  if (!TLib::Message(question, ZvMsgType::Warning, ZvMsgButton::YesNo))
    return;
  int done = 0;
  QStringList refused;
  // A cheque that is refused does not stop the others: its message is collected. A failure of the
  // store ends the loop, and the remaining cheques are not tried.
  for (qint64 id : ids) {
    Money::ChangeResult r;
    if (!storeOrRecord([&] { r = Money::ChangeChequeState(id, state, m_changeDate->date(), toPerson); }))
      break;
    if (r.ok)
      ++done;
    else
      refused << r.message;
  }
  // Loaded again even when the loop ended early, because some cheques may already have changed.
  load();
  if (!refused.isEmpty())
    TLib::Message(refused.join(QLatin1Char('\n')), ZvMsgType::Warning, ZvMsgButton::Ok);
  // Counts only the changes that succeeded: of three chosen cheques with one refused, it reports
  // 2.
  TLib::InformationLabel(m_info, QStringLiteral("وضعیت %1 چک تغییر کرد.").arg(done), TLib::SuccessColor(), false);
}

// The commands differ only in the target state; change adds the extra steps for endorsing,
// bouncing and returning.
void TChequeListForm::deposit() { change(Money::Deposited); }
void TChequeListForm::clear() { change(Money::Cleared); }
void TChequeListForm::bounce() { change(Money::Bounced); }
void TChequeListForm::returnDrawer() { change(Money::ReturnedToDrawer); }
void TChequeListForm::endorse() { change(Money::Endorsed); }

// Sets the person filter and loads the list at once, without waiting for the show command.
void TChequeListForm::choosePerson() {
  SelectedPersonId = 0;
  PersonSearchHideNew = true;
  TLib::ShowDialog(new TPersonSearchForm);
  // Closing the search without a choice leaves 0, which removes the filter and shows everyone's
  // cheques again.
  m_personId = SelectedPersonId;
  m_person->setText(m_personId == 0 ? QStringLiteral("همه") : SelectedPersonName);
  load();
}

// Exports ticked rows only. Unlike the state commands it does not fall back on the current row,
// but asks the user to tick some.
void TChequeListForm::exportExcel() {
  if (m_grid->tickedCount() == 0) {
    TLib::Message(QStringLiteral("ردیف‌هایی را که به اکسل می‌روند تیک بزنید."), ZvMsgType::Information, ZvMsgButton::Ok);
    return;
  }
  const QString path = Seams::getSaveFileName(this, QStringLiteral("انتقال داده به اکسل"), QString(),
                                              QStringLiteral("Excel file (*.xlsx)"));
  if (path.isEmpty())
    return;
  // Receives the reason when the export fails, which is then added to the message.
  QString why;
  if (m_grid->exportTickedToXlsx(path, &why))
    TLib::InformationLabel(m_info, QStringLiteral("فایل اکسل ذخیره شد."), TLib::SuccessColor(), false);
  else
    TLib::Message(QStringLiteral("فایل اکسل ذخیره نشد: ") + why, ZvMsgType::Error, ZvMsgButton::Ok);
}

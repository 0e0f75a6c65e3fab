/*
 * Shows one customer at a time under a header with number, name and debt, on three pages:
 * particulars to edit, invoices and account statement. The global DocPersonId says which customer
 * is meant; typing, stepping, searching and opening the window set it, and load() then redraws the
 * header and the visible page from the store. Moving to another customer or page first passes
 * through confirmDiscard(), because a load replaces what was typed and clears the unsaved mark.
 * Saving hands over the RowVersion read at loading, so a customer saved elsewhere meanwhile is
 * refused rather than overwritten. Invoice commands pass their choices to other windows through
 * global values and reload afterwards.
 */
#include "customers/persondocform.h"

#include "common/errorlog.h"
#include "common/records.h"
#include "money/chequefate.h"
#include "money/core/balances.h"
#include "report/tablereportcommands.h"
#include "common/zverror.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "controls/zvgrid.h"
#include "customers/core/customervalues.h"
#include "customers/personcombos.h"
#include "customers/personfields.h"
#include "customers/personsearchform.h"
#include "invoices/core/invoice_store.h"
#include "invoices/core/invoicevalues.h"
#include "invoices/factorouteditform.h"
#include "invoices/invoicelinesgrid.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/messagedialog.h"
#include "windowservices/otherstations.h"
#include "windowservices/windowopeners.h"

#include <QAction>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace EditorParts;

// The order matters: the commands exist before the pages whose buttons show them, and the info
// label before PersonFields, which receives it. The first load() comes after all controls are
// built, since it writes to nearly all of them.
TPersonDocForm::TPersonDocForm(QWidget *parent) : QWidget(parent) {
  const QString caption = QStringLiteral("پرونده مشتری");
  setObjectName(QStringLiteral("PersonDocForm"));
  setWindowTitle(caption);
  setLayoutDirection(Qt::RightToLeft);

  // Takes only members that return void; save() returns bool and is therefore added through its
  // own lambda.
  auto command = [this](const char *name, const QString &text, void (TPersonDocForm::*slot)()) {
    QAction *action = addCommand(this, name, text);
    connect(action, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    return action;
  };
  QAction *searchCommand = command("aSearch", QStringLiteral("?"), &TPersonDocForm::search);
  m_save = addCommand(this, "aSave", QStringLiteral("ویرایش"), [this] { save(); });
  m_toggle = command("aStateChange", QStringLiteral("تغییر وضعیت (Ctrl+Del)"), &TPersonDocForm::toggleState);
  m_view = command("aFactorPreview", QStringLiteral("مشاهده فاکتور"), &TPersonDocForm::viewInvoice);
  m_new = command("aFactorNew", QStringLiteral("فاکتور جدید"), &TPersonDocForm::newInvoice);
  m_edit = command("aFactorEdit", QStringLiteral("ویرایش فاکتور"), &TPersonDocForm::editInvoice);
  m_delete = command("aFactorDelete", QStringLiteral("حذف فاکتور"), &TPersonDocForm::deleteInvoice);
  QAction *back = command("aReturn", QStringLiteral("بازگشت"), &TPersonDocForm::back);

  // Header: number, search, name, what the customer owes; painted by state.
  m_header = new QFrame(this);
  m_header->setObjectName(QStringLiteral("HeaderPanel"));
  // Without the filled background the Window colour set by paintHeader() would not be painted.
  m_header->setAutoFillBackground(true);
  m_header->setFrameShape(QFrame::StyledPanel);
  m_number = namedEdit(m_header, "DocPersonIdEdit", 9, true);
  m_number->setDataBound(false);
  m_number->setFixedWidth(90);
  connect(m_number, &QLineEdit::textChanged, this, &TPersonDocForm::numberTyped);
  auto *numberCaption = new QLabel(QStringLiteral("ش مشتری :"), m_header);
  numberCaption->setBuddy(m_number);
  QPushButton *searchButton = commandButton(m_header, searchCommand);
  searchButton->setFixedWidth(32);
  m_name = new QLabel(m_header);
  m_name->setObjectName(QStringLiteral("PersonNameLabel"));
  QFont big = m_name->font();
  big.setPointSizeF(big.pointSizeF() * 1.3);
  big.setBold(true);
  m_name->setFont(big);
  m_unpaid = new QLabel(m_header);
  m_unpaid->setObjectName(QStringLiteral("UnpaidLabel"));
  m_info = infoLabel(m_header);
  auto *top = new QHBoxLayout(m_header);
  top->addWidget(numberCaption);
  top->addWidget(m_number);
  top->addWidget(searchButton);
  top->addSpacing(16);
  top->addWidget(m_name, 1);
  top->addWidget(m_info);
  top->addSpacing(16);
  top->addWidget(m_unpaid);

  m_pages = new QTabWidget(this);
  m_pages->setObjectName(QStringLiteral("PageControl"));
  auto *details = new QWidget(m_pages);
  details->setObjectName(QStringLiteral("DetailsPage"));
  auto *invoices = new QWidget(m_pages);
  invoices->setObjectName(QStringLiteral("FactorsPage"));
  buildDetailsPage(details);
  buildInvoicesPage(invoices);
  m_pages->addTab(details, QStringLiteral("F1 اطلاعات مشتری"));
  m_pages->addTab(invoices, QStringLiteral("F2 فاکتور‌ها"));
  auto *statement = new QWidget(m_pages);
  statement->setObjectName(QStringLiteral("StatementPage"));
  buildStatementPage(statement);
  m_pages->addTab(statement, QStringLiteral("F3 صورت حساب"));
  // Connected only after the tabs are added: QTabWidget emits currentChanged for its first tab,
  // which would call load() while the window is still half built.
  connect(m_pages, &QTabWidget::currentChanged, this, &TPersonDocForm::pageChosen);

  auto *footer = new QHBoxLayout;
  footer->addWidget(commandButton(this, m_toggle));
  footer->addStretch();
  footer->addWidget(commandButton(this, back));

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(m_header);
  layout->addWidget(m_pages, 1);
  layout->addLayout(footer);

  // The number box walks through the customers; F1, F2, Ctrl+Del and Esc work anywhere.
  new KeyPreview(this, [this, back](QKeyEvent *event, QWidget *receiver) {
    // Keys of the numeric pad carry KeypadModifier; dropping it lets them count as plain keys or
    // as Ctrl+Del.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier && event->key() == Qt::Key_Delete) {
      // With the command disabled nothing is toggled, yet the key still counts as handled.
      if (m_toggle->isEnabled())
        m_toggle->trigger();
      return true;
    }
    if (mods != Qt::NoModifier)
      return false;
    switch (event->key()) {
    case Qt::Key_F1:
      if (m_pages->isEnabled())
        m_pages->setCurrentIndex(0);
      return true;
    case Qt::Key_F2:
      if (m_pages->isEnabled())
        m_pages->setCurrentIndex(1);
      return true;
    case Qt::Key_F3:
      if (m_pages->isEnabled())
        m_pages->setCurrentIndex(2);
      return true;
    case Qt::Key_Escape:
      back->trigger();
      return true;
    default:
      break;
    }
    // From here on only the number box is concerned; in every other control the arrows, Home and
    // End keep their usual meaning.
    if (receiver != m_number)
      return false;
    // Left and Down go one number back, Right and Up one forward; End shows the smallest number
    // and Home the largest.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
      step(-1);
      return true;
    case Qt::Key_Right:
    case Qt::Key_Up:
      step(1);
      return true;
    case Qt::Key_End:
      showSmallest();
      return true;
    case Qt::Key_Home:
      showLargest();
      return true;
    default:
      return false;
    }
  });
  TLib::InstallLetterNormalizer(this);
  // Its size when shown as a dialog (docked, the page decides).
  TLib::ResizeWithinScreen(this, QSize(1100, 640));

  // Shows the number without loading, because showNumber() silences numberTyped(); the explicit
  // load() below is the only one. An unset or negative DocPersonId opens customer 1.
  showNumber(DocPersonId > 0 ? DocPersonId : 1);
  if (DocPersonId <= 0)
    DocPersonId = 1;
  load();
  // Changes to invoices matter here as well as changes to customers, since the header's debt and
  // two of the pages depend on them.
  new OtherStations(this, {QStringLiteral("Factor"), QStringLiteral("Person")}, [this] { followOtherStations(); });
  m_number->setFocus();
}

void TPersonDocForm::buildDetailsPage(QWidget *page) {
  // The same fields, formatters and checks as the customer editor.
  m_fields = new PersonFields(page, m_info);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(commandButton(page, m_save));
  auto *layout = new QVBoxLayout(page);
  layout->addLayout(m_fields->layout());
  layout->addLayout(buttons);
  layout->addStretch();
  m_fields->applyTabOrder();
  // PersonFields may also report edits while the form itself fills it; markDirty() tells the two
  // apart by m_loading.
  connect(m_fields, &PersonFields::edited, this, &TPersonDocForm::markDirty);
}

void TPersonDocForm::buildStatementPage(QWidget *page) {
  m_statement = new ZvGrid(page);
  m_statement->setObjectName(QStringLiteral("StatementGrid"));
  const QString money = QStringLiteral("#,##0");
  m_statement->setColumns(
      {ZvGridColumn("Date", QStringLiteral("تاریخ"), 90).notSortable().withDirection(Qt::LeftToRight),
       ZvGridColumn("Text", QStringLiteral("شرح"), 280).notSortable(),
       ZvGridColumn("Debit", QStringLiteral("بدهکار"), 120).notSortable().withFormat(money).withFooter(ZvFooterKind::Sum),
       ZvGridColumn("Credit", QStringLiteral("بستانکار"), 120).notSortable().withFormat(money).withFooter(ZvFooterKind::Sum),
       ZvGridColumn("Balance", QStringLiteral("مانده"), 130).notSortable().withFormat(money)});
  // Print and PDF are built from m_statementRows, the Excel export from the grid; showStatement()
  // fills both from the same rows.
  QAction *print = addCommand(this, "aStatementPrint", QStringLiteral("چاپ صورت حساب"), [this] {
    TableReportCommands::Print(statementTable(), Report::Paper::A4, this);
  });
  QAction *pdf = addCommand(this, "aStatementPdf", QStringLiteral("ذخیره PDF"), [this] {
    TableReportCommands::SavePdf(statementTable(), Report::Paper::A4, this, QStringLiteral("صورت حساب"));
  });
  QAction *excel = addCommand(this, "aStatementExport", QStringLiteral("انتقال به اکسل"),
                              [this] { TableReportCommands::ExportRows(m_statement, this); });
  connect(print, &QAction::enabledChanged, pdf, &QAction::setEnabled); // a PDF is a print
  auto *layout = new QVBoxLayout(page);
  layout->addWidget(m_statement, 1);
  auto *commands = new QHBoxLayout;
  for (QAction *a : {print, pdf, excel})
    commands->addWidget(commandButton(page, a));
  commands->addStretch();
  layout->addLayout(commands);
}

// Uses the rows last fetched by showStatement() without asking the database again, so the paper
// matches the grid. With no customer loaded the name is empty.
Report::TableReport TPersonDocForm::statementTable() const {
  return Money::StatementTable(m_person ? m_person->record.PersonFullName : QString(), m_statementRows);
}

// Passing false empties both the kept rows and the grid, so no statement of an earlier customer
// stays behind for display or print.
void TPersonDocForm::showStatement(bool shown) {
  m_statementRows = shown ? Money::PersonStatement(DocPersonId) : QVector<Money::StatementRow>();
  QVector<QVariantList> rows;
  rows.reserve(m_statementRows.size());
  // A zero debit or credit goes in as a null value, not as 0: a row with debit 500 and credit 0
  // gives 500 and null. The balance is passed even when it is 0. FactorId travels along without a
  // column of its own.
  for (const Money::StatementRow &r : m_statementRows)
    rows.append({r.date, r.text, r.debit ? QVariant(r.debit) : QVariant(), r.credit ? QVariant(r.credit) : QVariant(),
                 r.balance, r.FactorId});
  m_statement->setRows({QStringLiteral("Date"), QStringLiteral("Text"), QStringLiteral("Debit"), QStringLiteral("Credit"),
                        QStringLiteral("Balance"), QStringLiteral("FactorId")},
                       rows);
}

void TPersonDocForm::buildInvoicesPage(QWidget *page) {
  m_invoices = new ZvGrid(page);
  m_invoices->setObjectName(QStringLiteral("FactorGrid"));
  const QString money = QStringLiteral("#,##0");
  m_invoices->setColumns(
      // Sales, purchases and pro-formas stand together here: the kind comes
      // next to the number, and the amounts are summed per kind under the grid.
      {ZvGridColumn("FactorNo", QStringLiteral("ش فاکتور"), 80).withFooter(ZvFooterKind::Count),
       ZvGridColumn("FactorTypeName", QStringLiteral("نوع فاکتور"), 90),
       ZvGridColumn("FactorDate", QStringLiteral("تاریخ"), 90).withDirection(Qt::LeftToRight),
       ZvGridColumn("PersonFullName", QStringLiteral("مشتری"), 200),
       ZvGridColumn("TotalPrice", QStringLiteral("مبلغ کل"), 120).withFormat(money),
       ZvGridColumn("SumTakhfif", QStringLiteral("جمع تخفیف"), 110).withFormat(money),
       ZvGridColumn("FactorPrintTypeName", QStringLiteral("رسمی/غیر رسمی"), 100),
       ZvGridColumn("NaghdPayStr", QStringLiteral("نحوه پرداخت"), 90),
       ZvGridColumn("PayStr", QStringLiteral("وضعیت پرداخت"), 100)});
  m_invoices->model()->setFooterExclusion(QStringLiteral("Cancelled")); // struck through, in no sum
  m_invoices->setDetailPanel(true);
  m_invoices->setDetailPanelHeights(DetailRestingHeight, DetailLineHeight);
  ZvGrid *lines = m_invoices->detailGrid();
  lines->setObjectName(QStringLiteral("FactorDetailsGrid"));
  lines->setColumns(
      {ZvGridColumn("Row", QStringLiteral("ردیف"), 45).withFooter(ZvFooterKind::Count),
       ZvGridColumn("KalaOptionCode", QStringLiteral("کد کالا/خدمات"), 100).withDirection(Qt::LeftToRight),
       ZvGridColumn("KalaOptionName", QStringLiteral("نام کالا/خدمات"), 170),
       ZvGridColumn("Details", QStringLiteral("شرح کالا"), 150),
       ZvGridColumn("Number", QStringLiteral("تعداد"), 60).withFooter(ZvFooterKind::Sum),
       ZvGridColumn("Price", QStringLiteral("قیمت"), 100).withFormat(money).withFooter(ZvFooterKind::Sum),
       ZvGridColumn("Takhfif", QStringLiteral("تخفیف"), 90).withFormat(money).withFooter(ZvFooterKind::Sum),
       ZvGridColumn("Tax", QStringLiteral("مالیات"), 90).withFormat(money).withFooter(ZvFooterKind::Sum),
       ZvGridColumn("TotalPrice", QStringLiteral("مجموع قیمت"), 110).withFormat(money).withFooter(ZvFooterKind::Sum)});
  // The lines are fetched per invoice, when the grid asks for the detail of a row. FactorId is
  // read from the row's data although no column shows it.
  m_invoices->setDetailLoader([this](ZvGrid *detail, int row) {
    const Customers::Statement lines = Customers::FileLinesStatement(m_invoices->value(row, QStringLiteral("FactorId")).toLongLong());
    detail->open(lines.sql, lines.params);
  });
  // Going through the action means a double click does nothing while viewing is disabled.
  connect(m_invoices, &ZvGrid::rowDoubleClicked, m_view, &QAction::trigger);

  auto *buttons = new QHBoxLayout;
  for (QAction *action : {m_view, m_new, m_edit, m_delete})
    buttons->addWidget(commandButton(page, action));
  buttons->addStretch();
  m_kindSums = new QLabel(page);
  m_kindSums->setObjectName(QStringLiteral("KindSumsLabel"));
  // The sums per kind are taken from the grid itself, so they are rebuilt both after a load and
  // whenever the grid's footers change.
  auto sums = [this] { m_kindSums->setText(InvoiceLinesGrid::KindSumsOf(m_invoices).text()); };
  connect(m_invoices, &ZvGrid::dataLoaded, this, sums);
  connect(m_invoices->model(), &ZvGridModel::footersChanged, this, sums);
  auto *layout = new QVBoxLayout(page);
  layout->addWidget(m_invoices, 1);
  layout->addWidget(m_kindSums);
  layout->addLayout(buttons);
}

QColor TPersonDocForm::headerColour() const {
  return m_header->palette().color(QPalette::Window);
}

void TPersonDocForm::paintHeader(const QColor &colour) {
  QPalette palette = m_header->palette();
  palette.setColor(QPalette::Window, colour);
  m_header->setPalette(palette);
}

// setText() emits textChanged at once; the flag makes numberTyped() return, so showing a number
// never starts a load or a question about unsaved changes.
void TPersonDocForm::showNumber(qint64 id) {
  m_settingNumber = true;
  m_number->setText(QString::number(id));
  m_settingNumber = false;
}

// Runs on each change of the box, by key or by search(), and loads at once: typing 12 key by key
// loads customer 1 and then 12.
void TPersonDocForm::numberTyped(const QString &text) {
  if (m_settingNumber)
    return;
  // Digits only, as a Persian keyboard types them too.
  QString digits;
  // Latin digits come first, then everything that is not 0-9 is dropped: "۱۲a" becomes "12". The
  // test below 128 is needed because isDigit() also accepts digits of other scripts.
  for (QChar c : TLib::LatinDigits(text))
    if (c.isDigit() && c.unicode() < 128)
      digits += c;
  if (digits != text) {
    m_settingNumber = true;
    m_number->setText(digits);
    m_settingNumber = false;
  }
  // When the user keeps the edits, DocPersonId has not moved yet, so the box simply returns to the
  // customer still shown.
  if (!confirmDiscard()) {
    showNumber(DocPersonId);
    return;
  }
  // An emptied box gives 0, which load() turns into customer 1 and writes back to the box.
  DocPersonId = digits.toLongLong();
  load();
}

// True means the caller may go on. Agreeing clears m_dirty, so a second check within the same
// action, such as search() followed by numberTyped(), does not ask again.
bool TPersonDocForm::confirmDiscard() {
  if (!m_dirty)
    return true;
  if (!TLib::Message(QStringLiteral("تغییرات ذخیره نشده از بین می‌رود. ادامه می‌دهید؟"), ZvMsgType::Confirmation,
                     ZvMsgButton::YesNo))
    return false;
  m_dirty = false;
  return true;
}

// Changes made while the form fills or clears the fields are no edits, and without a loaded
// customer there is nothing to save.
void TPersonDocForm::markDirty() {
  if (!m_loading && m_person)
    m_dirty = true;
}

// The tab has already changed when this runs, so m_shownPage remembers the page being left. Only
// the particulars, page 0, can hold unsaved edits.
void TPersonDocForm::pageChosen(int index) {
  if (m_shownPage == 0 && index != 0 && !confirmDiscard()) {
    // Going back to page 0 must not call this method again, and skipping load() keeps the typed
    // values in the fields.
    QSignalBlocker block(m_pages);
    m_pages->setCurrentIndex(0);
    return;
  }
  m_shownPage = index;
  // load() fills only the visible page, so each change of page has to fetch the new one.
  load();
}

// Steps by number, not by existing customer: a number in a gap is shown as missing.
void TPersonDocForm::step(int delta) {
  if (!confirmDiscard())
    return;
  const qint64 largest = Customers::LargestPersonId();
  qint64 next = DocPersonId + delta;
  // Keeps the number between 1 and the largest: from 1 a step back gives 0 and is raised to 1.
  // With no customers the largest is 0, and the inner qMax keeps the upper bound from falling
  // below the lower one.
  next = qBound<qint64>(1, next, qMax<qint64>(1, largest));
  DocPersonId = next;
  load();
  showNumber(DocPersonId);
}

void TPersonDocForm::showSmallest() {
  if (!confirmDiscard())
    return;
  // With no customers the store answers 0; 1 is used instead, and load() then shows the empty
  // state.
  DocPersonId = qMax<qint64>(1, Customers::SmallestPersonId());
  load();
  showNumber(DocPersonId);
}

void TPersonDocForm::showLargest() {
  if (!confirmDiscard())
    return;
  DocPersonId = qMax<qint64>(1, Customers::LargestPersonId());
  load();
  showNumber(DocPersonId);
}

// The answer comes back through global values, read after the dialog has closed. A choice is
// written to the number box, whose change signal runs numberTyped() and so the load.
void TPersonDocForm::search() {
  if (!confirmDiscard())
    return;
  PersonSearchHideNew = true;
  // Zeroed first, so that an earlier choice is not mistaken for one made in this search.
  SelectedPersonId = 0;
  TLib::ShowDialog(new TPersonSearchForm);
  if (SelectedPersonId != 0)
    m_number->setText(QString::number(SelectedPersonId)); // loads it
}

// Brings DocPersonId into range, reads the customer, then fills the header and the visible page.
// It ends with m_dirty cleared, so callers holding unsaved edits must settle them before.
void TPersonDocForm::load() {
  // A failing read leaves the window as it was.
  try {
    if (DocPersonId <= 0) {
      DocPersonId = 1;
      showNumber(1);
    }
    const qint64 largest = Customers::LargestPersonId();
    // No customers at all: the pages are locked. This differs from a gap in the numbers, where the
    // pages stay enabled but the commands are switched off.
    if (largest == 0) {
      m_person.reset();
      m_pages->setEnabled(false);
      m_toggle->setEnabled(false);
      m_save->setEnabled(false);
      m_new->setEnabled(false);
      m_name->clear();
      m_unpaid->clear();
      paintHeader(missingColour());
      clearDetails();
      m_invoices->clear();
      return;
    }
    m_pages->setEnabled(true);
    // A number beyond the end falls back to the last customer: 500 typed with 120 as the largest
    // shows 120.
    if (DocPersonId > largest) {
      DocPersonId = largest;
      showNumber(largest);
    }
    // Empty when the number lies in a gap between existing customers; m_person then tells the
    // other methods that there is nothing to act on.
    m_person = Customers::LoadPersonFile(DocPersonId);
    const bool shown = m_person.has_value();
    m_save->setEnabled(shown);
    m_toggle->setEnabled(shown);
    m_new->setEnabled(shown);
    if (shown) {
      m_name->setText(m_person->record.PersonFullName);
      paintHeader(m_person->Active ? activeColour() : inactiveColour());
      QString owed = QStringLiteral("مانده پرداخت نشده : ") +
                     ZvGrid::formatNumber(Customers::UnpaidTotal(DocPersonId)) + QStringLiteral(" ریال");
      // A supplier: what the shop still owes for purchases, beside it.
      const qint64 toSupplier = Money::PersonBalance(DocPersonId).purchasesOwed();
      if (toSupplier != 0)
        owed += QStringLiteral(" — بدهی بابت خرید : ") + ZvGrid::formatNumber(toSupplier) + QStringLiteral(" ریال");
      m_unpaid->setText(owed);
    } else {
      m_name->clear();
      m_unpaid->clear();
      paintHeader(missingColour());
    }
    // The hidden pages are not refreshed and may still hold an earlier customer; pageChosen()
    // loads them when they are opened.
    if (m_pages->currentIndex() == 0) {
      if (shown)
        fillDetails();
      else
        clearDetails();
    } else if (m_pages->currentIndex() == 2) {
      // Called for a missing customer too, since this is what clears the old rows.
      showStatement(shown);
    } else if (shown) {
      const Customers::Statement invoices = Customers::FileInvoicesStatement(DocPersonId);
      m_invoices->open(invoices.sql, invoices.params);
    } else {
      m_invoices->clear();
    }
    for (QAction *a : {m_view, m_edit, m_delete})
      a->setEnabled(shown);
    m_dirty = false;
  } catch (...) {
  }
}

// With unsaved edits on screen a reload would wipe them, so the stored row is only compared and
// the user warned. Otherwise everything is reloaded and the selected invoice is kept by its
// FactorId.
void TPersonDocForm::followOtherStations() {
  if (!m_dirty || !m_person) {
    ReloadKeepingRow(m_invoices, QStringLiteral("FactorId"), [this] { load(); })();
    return;
  }
  std::optional<Customers::PersonFile> now;
  // A failed read gives no answer about the customer, so no warning is shown.
  if (!storeOrRecord([&] { now = Customers::LoadPersonFile(m_person->PersonId); }))
    return;
  // Warns when the customer is gone or was saved since loading, for example read at version 7 and
  // now at 8. m_person keeps the old version, so UpdatePerson() would refuse the save as well.
  if (!now || now->RowVersion != m_person->RowVersion)
    TLib::InformationLabel(m_info, Customers::kChangedWhileOpen, TLib::FailureColor(), true);
}

// m_loading covers the clearing so that the fields' change signals are not taken for edits.
void TPersonDocForm::clearDetails() {
  m_loading = true;
  m_fields->clear(false);
  m_loading = false;
  m_dirty = false;
}

// Needs a loaded m_person. It puts back the values as last read, which also serves as the way back
// after a failed save.
void TPersonDocForm::fillDetails() {
  m_loading = true;
  m_fields->showRecord(m_person->record);
  m_loading = false;
  m_dirty = false;
}

int TPersonDocForm::errorCounter() const { return m_fields->checks().errorCounter(); }

// Returns true only when the changes were stored. Field checks and the question about lost codes
// come before the database is touched; each refusal leaves the stored customer unchanged.
bool TPersonDocForm::save() {
  if (!m_person)
    return false;
  if (!m_fields->checks().runAll())
    return false;
  // A natural person is stored without registration number and economic code, so saving this kind
  // over a customer that has them would remove them; the user must agree first.
  if (m_fields->saveClearsStoredCodes() &&
      !TLib::Message(QStringLiteral("با نوع «حقیقی»، شماره ثبت و کد اقتصادی ذخیره‌شده این مشتری پاک می‌شود. "
                                    "ادامه می‌دهید؟"),
                     ZvMsgType::Confirmation, ZvMsgButton::YesNo))
    return false;
  // The choices are passed apart from the texts: one left open keeps its stored value, while an
  // empty text is stored as NULL. UpdatePerson() ignores the choices inside texts.
  Customers::PersonChanges changes;
  changes.texts = m_fields->record();
  changes.PersonGroupId = m_fields->chosenKind();
  changes.CityId = m_fields->chosenCity();
  changes.Sex = m_fields->chosenSex();
  changes.RasmiOrNot = m_fields->chosenRasmi();
  changes.openedRowVersion = m_person->RowVersion;

  Customers::UpdateOutcome outcome = Customers::UpdateOutcome::Missing;
  if (!storeOrRecord([&] { outcome = Customers::UpdatePerson(m_person->PersonId, changes); })) {
    fillDetails(); // the stored row, as before the save
    return false;
  }
  // The typed values and m_dirty stay, so the user can correct the code and save again.
  if (outcome == Customers::UpdateOutcome::DuplicateNationalCode) {
    m_fields->checks().markInvalid(m_fields->nationalCode);
    TLib::InformationLabel(m_info, QStringLiteral("کد ملی تکراری است!"), TLib::FailureColor(), true);
    return false;
  }
  if (outcome == Customers::UpdateOutcome::ChangedElsewhere) {
    // The typed values stay; the other save is not overwritten.
    TLib::InformationLabel(m_info, Customers::kChangedElsewhere, TLib::FailureColor(), true);
    return false;
  }
  // The customer no longer exists; load() shows the number as missing, or moves to the last
  // customer if it was beyond the end.
  if (outcome == Customers::UpdateOutcome::Missing) {
    load();
    return false;
  }
  // Cleared before load(), which leaves the flag untouched when a read throws; the stored values
  // must not be asked about as unsaved. The reload also fetches the new RowVersion, which the next
  // save is compared with.
  m_dirty = false;
  TLib::InformationLabel(m_info, QStringLiteral("اطلاعات با موفقیت ثبت شد."), TLib::SuccessColor(), true);
  // The name in the header, the kind's fields as stored.
  load();
  return true;
}

// Unsaved edits are settled first because the load() at the end replaces them. That load runs
// after a failed toggle too, so the header shows the state actually stored.
void TPersonDocForm::toggleState() {
  if (!m_person || !confirmDiscard())
    return;
  try {
    Customers::ToggleActive(m_person->PersonId);
  } catch (const ZvError &error) {
    TLib::ErrorRecorder_2(error);
  }
  load();
}

// The reload follows once the command has returned, so that changes to invoices made in it reach
// the grid and the debt in the header.
void TPersonDocForm::runAfter(const std::function<void()> &command) {
  command();
  load();
}

void TPersonDocForm::viewInvoice() {
  // The page is checked because the grid is not refreshed while hidden: its current row could
  // belong to a customer shown earlier.
  if (m_pages->currentIndex() != 1 || m_invoices->currentRow() < 0)
    return;
  const qint64 factorId = m_invoices->currentValue(QStringLiteral("FactorId")).toLongLong();
  PreviewFactorId = factorId;
  runAfter([factorId] { TLib::OpenCrossWindow(TLib::CrossWindow::FactorPreview, int(factorId)); });
}

// Needs no selected row and no particular page, only a loaded customer, whose number is handed to
// the new invoice.
void TPersonDocForm::newInvoice() {
  if (!m_person)
    return;
  const qint64 personId = m_person->PersonId;
  runAfter([personId] { TLib::OpenCrossWindow(TLib::CrossWindow::FactorNew, int(personId)); });
}

// The editor takes its orders from global values, so all of them are set before it opens.
// LastSavedFactorId starts at 0, and a value other than 0 afterwards means an invoice was saved.
void TPersonDocForm::editInvoice() {
  if (m_pages->currentIndex() != 1 || m_invoices->currentRow() < 0)
    return;
  IsNewFactor = false;
  OpenPreviewAfterSave = true;
  EditFactorId = m_invoices->currentValue(QStringLiteral("FactorId")).toLongLong();
  LastSavedFactorId = 0;
  runAfter([] { TLib::ShowDialog(new TFactorOutEditForm); });
  // The saved invoice is shown as after any edit.
  if (OpenPreviewAfterSave && LastSavedFactorId != 0) {
    PreviewFactorId = LastSavedFactorId;
    TLib::OpenCrossWindow(TLib::CrossWindow::FactorPreview, int(LastSavedFactorId));
    load();
  }
}

// Two questions come before anything is removed: whether to delete at all, and what happens to the
// invoice's cheques.
void TPersonDocForm::deleteInvoice() {
  if (m_pages->currentIndex() != 1 || m_invoices->currentRow() < 0)
    return;
  // Taken before the questions, so the invoice stays the same even if the grid is reloaded while a
  // dialog is open.
  const qint64 factorId = m_invoices->currentValue(QStringLiteral("FactorId")).toLongLong();
  if (!TLib::Message(QStringLiteral("آيا از حذف این ردیف مطمئن هستيد ؟"), ZvMsgType::Warning, ZvMsgButton::YesNo))
    return;
  const Money::ChequeFate fate = MoneyWindows::AskChequeFate(factorId);
  Invoices::RemoveResult removed;
  try {
    // Lines, payments and stock go back with the invoice, all or nothing; a
    // sale the tax system accepted is cancelled instead.
    removed = Invoices::RemoveInvoice(factorId, fate);
  } catch (...) {
    // An exception does not leave the method: the result falls back to its default, the message
    // below is chosen from that, and the reload still runs.
    removed = {};
  }
  if (removed.outcome == Invoices::RemoveResult::Deleted)
    TLib::Message(QStringLiteral("ردیف مورد نظر حذف شد"), ZvMsgType::Information, ZvMsgButton::Ok);
  else if (removed.outcome == Invoices::RemoveResult::Cancelled)
    TLib::Message(QStringLiteral("این فاکتور در سامانه مودیان پذیرفته شده بود؛ حذف نشد و ابطال شد."),
                  ZvMsgType::Information, ZvMsgButton::Ok);
  else
    TLib::Message(removed.message.isEmpty() ? QStringLiteral("امکان حذف ردیف مورد نظر وجود ندارد.") : removed.message,
                  ZvMsgType::Warning, ZvMsgButton::Ok);
  // Reloads after a refusal too, so the list shows what is stored whatever the outcome.
  load();
}

// A docked window is a page of the main window, so it gives way to the home page; shown on its
// own, it closes.
void TPersonDocForm::back() {
  if (!confirmDiscard())
    return;
  if (DockedWindow == this)
    TLib::ShowHomePage();
  else
    close();
}

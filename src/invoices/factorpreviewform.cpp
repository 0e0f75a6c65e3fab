/*
 * Shows one stored invoice with its payments and tax standing, and runs commands on it. The
 * constructor copies the id from PreviewFactorId, builds the controls and calls reload(), which
 * loads m_invoice, fills the controls through showInvoice() and lets setActions() decide which
 * commands are seen. A typical command checks the kind and state in m_invoice, asks the user,
 * writes through storeOrRecord() and reloads, so the window matches the store again. showInvoice()
 * has to run before setActions(), which reads the tax standing that the former loads into
 * m_taxStatus. Changes made elsewhere arrive through OtherStations and TaxQueueNotice.
 */
#include "invoices/factorpreviewform.h"

#include "common/appvalues.h"
#include "common/programfolder.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "invoices/core/invoice_store.h"
#include "invoices/core/taxstatus.h"
#include "invoices/core/invoiceprint_data.h"
#include "invoices/core/invoiceprint_job.h"
#include "invoices/core/invoicevalues.h"
#include "invoices/factorouteditform.h"
#include "invoices/invoicelinesgrid.h"
#include "invoices/salereturnform.h"
#include "money/chequefate.h"
#include "money/core/moneytext.h"
#include "money/core/moneyvalues.h"
#include "money/paymenteditform.h"
#include "report/invoiceprinting.h"
#include "taxpayers/core/taxqueue.h"
#include "taxpayers/taxbackgroundsend.h"
#include "taxpayers/taxcheckpanel.h"
#include "taxpayers/taxstatusindicator.h"
#include "taxpayers/taxstatuspanel.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/messagedialog.h"
#include "windowservices/otherstations.h"
#include "windowservices/seams.h"
#include "windowservices/windowopeners.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace EditorParts;
using namespace Invoices;

namespace {

// Two captions for the one m_pay action: setActions() shows this one while the invoice is unpaid
// and the next once Pay is set.
const QString kPayCaption = QStringLiteral("پرداخت فاکتور");
const QString kUnpayCaption = QStringLiteral("تغییر وضعیت");
const QString kGone = QStringLiteral("این فاکتور دیگر وجود ندارد.");
// Asked by remove() as a second question, and only when the stored paid amount is above zero.
const QString kPaidDeleteQuestion =
    QStringLiteral("این فاکتور پرداخت دارد. با حذف آن، پرداخت‌های آن هم از بین می‌رود. حذف انجام شود؟");

ZvEdit *shownEdit(QWidget *parent, const char *name) {
  auto *e = new ZvEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setDataBound(false);
  e->setReadOnly(true);
  return e;
}

// A button that runs the action and follows its caption, enabled state and visibility.
QPushButton *actionButton(QWidget *parent, QAction *action) {
  QPushButton *button = commandButton(parent, action);
  // Push buttons in a QDialog are auto-default, so without this Enter could press a command such
  // as delete.
  button->setAutoDefault(false);
  // The button is the context object, so the connection ends with it and the lambda can't reach a
  // deleted button. QAction::changed doesn't tell what changed, hence text and visibility are both
  // copied each time.
  QObject::connect(action, &QAction::changed, button, [button, action] {
    button->setText(action->text());
    button->setVisible(action->isVisible());
  });
  return button;
}

// The customer file is open somewhere (docked or as a window of its own).
bool customerFileVisible() {
  for (QWidget *top : QApplication::topLevelWidgets()) {
    // A hidden window is passed over with all it holds, since a child can't be visible inside it.
    if (!top->isVisible())
      continue;
    if (top->objectName() == QLatin1String("PersonDocForm"))
      return true;
    for (QWidget *w : top->findChildren<QWidget *>(QStringLiteral("PersonDocForm")))
      if (w->isVisible())
        return true;
  }
  return false;
}

} // namespace

// The id is copied once, so a later change of PreviewFactorId doesn't move an open window to
// another invoice.
TFactorPreviewForm::TFactorPreviewForm(QWidget *parent) : QDialog(parent), m_factorId(PreviewFactorId) {
  setUpDialog(this, QStringLiteral("FactorPreviewForm"), QStringLiteral("نمایش فاکتور"));
  TLib::ResizeWithinScreen(this, QSize(1100, 560));
  // Must come before reload(), which writes to the controls and actions through plain pointers
  // that are still null here.
  buildControls();
  reload();
  // Another station's save, payment, conversion or delete of this invoice: read again (gone: the window closes).
  new OtherStations(this, {QStringLiteral("Factor")}, [this] { reload(); });
  m_grid->view()->setFocus();
}

namespace {
// Asked by remove() in place of the ordinary delete question when a sale's tax state is Accepted
// or Warnings.
const QString kCancelQuestion = QStringLiteral(
    "این فاکتور در سامانه مودیان پذیرفته شده است و حذف نمی‌شود: ابطال می‌شود، در فهرست با وضعیت «ابطال شده» "
    "می‌ماند، کالاهای آن به انبار برمی‌گردد و در جمع فروش و مانده مشتری حساب نمی‌شود. ابطال شود؟");
} // namespace

// Creates the actions first, because the buttons and the print menu are built from them, then lays
// out the rows from top to bottom. Nothing here reads the invoice; the fields stay empty until
// reload() fills them.
void TFactorPreviewForm::buildControls() {
  m_personDoc = addCommand(this, "aPersonDoc", QStringLiteral("پرونده مشتری"), [this] { personDoc(); });
  m_exchange = addCommand(this, "aExchange", QStringLiteral("تبدیل به فاکتور"), [this] { exchange(); });
  m_pay = addCommand(this, "aFactorPay", kPayCaption, [this] { pay(); });
  m_payPart = addCommand(this, "aPaymentNew", QStringLiteral("ثبت دریافت / پرداخت"), [this] { payPart(); });
  m_payDelete = addCommand(this, "aPaymentDelete", QStringLiteral("حذف پرداخت"), [this] { deletePayment(); });
  m_edit = addCommand(this, "aFactorEdit", QStringLiteral("ویرایش فاکتور"), [this] { edit(); });
  m_delete = addCommand(this, "aFactorDelete", QStringLiteral("حذف فاکتور"), [this] { remove(); });
  m_print = addCommand(this, "aPrint", QStringLiteral("چاپ فاکتور"), [this] { print(); });
  m_savePdf = addCommand(this, "aSavePdf", QStringLiteral("ذخیره PDF"), [this] { savePdf(); });
  m_printEdit = addCommand(this, "aPrintEdit", QStringLiteral("..."), [this] { printEdit(); });
  m_taxSend = addCommand(this, "aTaxSend", QStringLiteral("ارسال به سامانه"), [this] { taxSend(); });
  m_taxResend = addCommand(this, "aTaxResend", QStringLiteral("ارسال دوباره"), [this] { taxResend(); });
  m_saleReturn = addCommand(this, "aSaleReturn", QStringLiteral("برگشت از فروش"), [this] { saleReturn(); });
  m_refund = addCommand(this, "aRefund", QStringLiteral("پس دادن به مشتری"), [this] { refund(); });
  m_return = addCommand(this, "aReturn", QStringLiteral("بازگشت"), [this] { close(); });
  m_return->setToolTip(QStringLiteral("كليد ميانبر Esc"));

  // The customer file is another developer's window, reached through the
  // shell's opener: without one the command stays off, whatever the rights say.
  if (!TLib::HasWindowOpener(TLib::CrossWindow::PersonDoc))
    m_personDoc->setEnabled(false);
  // Catches a later enabling of the action and undoes it while there is no opener. The nested
  // setEnabled(false) emits the signal again with on false, so the handler doesn't loop.
  connect(m_personDoc, &QAction::enabledChanged, m_personDoc, [this](bool on) {
    if (on && !TLib::HasWindowOpener(TLib::CrossWindow::PersonDoc))
      m_personDoc->setEnabled(false);
  });
  // A PDF is a print: it follows the print right.
  m_savePdf->setEnabled(m_print->isEnabled());
  // The signal reports later changes only, which is why the present state is also copied once
  // above.
  connect(m_print, &QAction::enabledChanged, m_savePdf, [this] { m_savePdf->setEnabled(m_print->isEnabled()); });

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(headingRow(this, QStringLiteral("نمایش فاکتور"), &m_info));

  auto *header = new QHBoxLayout;
  m_number = shownEdit(this, "FactorNoEdit");
  m_number->setLayoutDirection(Qt::LeftToRight); // a number
  m_number->setMaximumWidth(110);
  m_kind = new ZvCombo(this);
  m_kind->setObjectName(QStringLiteral("FactorTypeCombo"));
  // The item values are FactorTypeId as text, the form in which showInvoice() passes it to
  // setValue(): type 3 selects the pro-forma item. A new kind of invoice needs an item here for
  // its name to show.
  m_kind->addValueItem(QStringLiteral("فروش"), QStringLiteral("1"));
  m_kind->addValueItem(QStringLiteral("خرید"), QStringLiteral("2"));
  m_kind->addValueItem(QStringLiteral("پیش فاکتور"), QStringLiteral("3"));
  m_kind->addValueItem(QStringLiteral("برگشت از فروش"), QStringLiteral("4"));
  m_kind->setEnabled(false);
  m_date = shownEdit(this, "FactorDateEdit");
  m_date->setLayoutDirection(Qt::LeftToRight); // a date
  m_date->setMaximumWidth(110);
  m_date->setMinimumWidth(m_date->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00")) + 16); // a whole date
  m_person = shownEdit(this, "PersonFullNameEdit");
  m_person->setMinimumWidth(260);
  m_official = new QCheckBox(QStringLiteral(" فاکتور رسمی "), this);
  m_official->setObjectName(QStringLiteral("OfficialCheck"));
  m_official->setEnabled(false);
  auto label = [this](const QString &text, QWidget *buddy) {
    auto *l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  header->addWidget(label(QStringLiteral("ش فاکتور :"), m_number));
  header->addWidget(m_number);
  header->addWidget(label(QStringLiteral("نوع :"), m_kind));
  header->addWidget(m_kind);
  header->addWidget(label(QStringLiteral("تاریخ :"), m_date));
  header->addWidget(m_date);
  header->addWidget(label(QStringLiteral("مشتری :"), m_person));
  // The stretch gives the row's spare width to the customer's name.
  header->addWidget(m_person, 1);
  header->addWidget(m_official);
  layout->addLayout(header);

  m_grid = new ZvGrid(this);
  m_grid->setObjectName(QStringLiteral("DetailsGrid"));
  // The sortable argument keeps its default of false, so a title click doesn't reorder the lines.
  InvoiceLinesGrid::SetColumns(m_grid, QStringLiteral("قیمت واحد"));
  layout->addWidget(m_grid, 1);
  m_taxCheck = new TTaxCheckPanel(this);
  layout->addWidget(m_taxCheck);
  m_taxStatus = new TTaxStatusPanel(this);
  layout->addWidget(m_taxStatus);
  // A run of the sender in the background may answer while the window is open.
  connect(TaxQueueNotice::instance(), &TaxQueueNotice::changed, this, [this] {
    // A false from the panel ends the update here. Otherwise only the commands are refreshed, for
    // example hiding the send command once the state is no longer NotSent; header and lines are
    // not read again.
    if (m_invoice.isNew() || !m_taxStatus->showInvoice(m_factorId))
      return;
    setActions();
  });
  // The invoice's payments, one a row, with the command that deletes one.
  auto *payments = new QHBoxLayout;
  m_payments = new ZvGrid(this);
  m_payments->setObjectName(QStringLiteral("PaymentsGrid"));
  m_payments->setColumns({ZvGridColumn("PayDate", QStringLiteral("تاریخ پرداخت"), 90).withDirection(Qt::LeftToRight),
                          ZvGridColumn("KindName", QStringLiteral("نوع"), 90),
                          ZvGridColumn("Amount", QStringLiteral("مبلغ"), 120).withFormat(QStringLiteral("#,##0")),
                          ZvGridColumn("ChequeNo", QStringLiteral("شماره چک"), 100).withDirection(Qt::LeftToRight)});
  m_payments->setMaximumHeight(110);
  payments->addWidget(m_payments, 1);
  auto *paidColumn = new QVBoxLayout;
  m_paid = new QLabel(this);
  m_paid->setObjectName(QStringLiteral("PaidLabel"));
  m_paid->setWordWrap(true);
  paidColumn->addWidget(m_paid);
  paidColumn->addWidget(actionButton(this, m_payDelete));
  paidColumn->addStretch();
  payments->addLayout(paidColumn);
  layout->addLayout(payments);

  auto *commands = new QHBoxLayout;
  // A box layout gives hidden widgets no room, so the row closes up around the commands that
  // setActions() leaves visible.
  for (QAction *a : {m_personDoc, m_exchange, m_pay, m_payPart, m_refund, m_edit, m_delete, m_taxSend, m_taxResend})
    commands->addWidget(actionButton(this, a));
  m_printButton = new QToolButton(this);
  m_printButton->setObjectName(QStringLiteral("PrintMenuButton"));
  m_printButton->setText(QStringLiteral("چاپ فاکتور"));
  m_printButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The menu lives only while it is open.
  connect(m_printButton, &QToolButton::clicked, this, [this] {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PrintMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // addAction() with an existing action doesn't take ownership, so m_print and m_savePdf outlive
    // the menu that is deleted on closing.
    menu->addAction(m_print);
    menu->addAction(m_savePdf);
    // The point (0, height) is the button's lower left corner, so the menu opens below it. popup()
    // returns at once, which is why the menu has to delete itself.
    menu->popup(m_printButton->mapToGlobal(QPoint(0, m_printButton->height())));
  });
  commands->addWidget(m_printButton);
  QPushButton *design = actionButton(this, m_printEdit);
  design->setMaximumWidth(48);
  commands->addWidget(design);
  commands->addStretch();
  commands->addWidget(actionButton(this, m_return));
  layout->addLayout(commands);
}

// ---- Reading ----------------------------------------------------------------------

bool TFactorPreviewForm::reload() {
  // Two failures are kept apart: a false from storeOrRecord() is a failed read, an empty optional
  // after a good read is a missing invoice. Only the second makes reload() return false, so a true
  // result doesn't prove that m_invoice is fresh.
  std::optional<Invoice> loaded;
  if (!storeOrRecord([&] { loaded = LoadInvoice(m_factorId); }))
    return true; // a database error was shown; the window stays with what it had
  if (!loaded) {
    // Deleted here, in the editor or in the customer file: nothing to show or print.
    m_invoice = Invoice();
    // Queued rather than called directly, because reload() also runs in the constructor, before
    // the window is shown, and in the middle of commands that still use the window afterwards.
    QTimer::singleShot(0, this, [this] { close(); });
    // The close is only queued, so the commands are switched off for the time until the event loop
    // gets to it.
    for (QAction *a : {m_exchange, m_pay, m_payPart, m_payDelete, m_edit, m_delete, m_print, m_savePdf, m_printEdit,
                       m_personDoc, m_taxSend, m_taxResend, m_refund})
      a->setEnabled(false);
    return false;
  }
  m_invoice = *loaded;
  showInvoice();
  setActions();
  return true;
}

// Copies m_invoice into the controls and leaves the actions alone.
void TFactorPreviewForm::showInvoice() {
  const InvoiceHeader &h = m_invoice.header;
  m_number->setText(QString::number(h.FactorNo));
  m_kind->setValue(QString::number(h.FactorTypeId));
  m_date->setText(h.FactorDate);
  m_person->setText(h.PersonFullName);
  m_official->setChecked(h.official());
  // The 0 selects the first line; ShowLines() ignores it when the invoice has no lines.
  InvoiceLinesGrid::ShowLines(m_grid, m_invoice.lines, 0);
  // Loaded before standing() is read below. setActions(), remove() and the tax commands go by this
  // same standing later.
  m_taxStatus->showInvoice(h.FactorId);
  // What an invoice lacks matters until the system has it; once sent or
  // accepted the check says nothing more.
  const TaxState state = m_taxStatus->standing().state;
  // A Rejected sale is not decided, so the check comes back for the correction; an InProgress one
  // is decided and the check is off.
  const bool decided = state == TaxState::InProgress || state == TaxState::Accepted || state == TaxState::Warnings;
  m_taxCheck->showInvoice(h.FactorId, h.FactorTypeId == Sale && h.official() && !decided);
}

// Sets visibility and captions only, from m_invoice, the stored payments and the tax standing.
// General rules come first and the block for cancelled invoices and returns overrides them further
// down, so the order matters.
void TFactorPreviewForm::setActions() {
  const bool proForma = m_invoice.header.FactorTypeId == ProForma;
  m_exchange->setVisible(proForma);
  m_pay->setVisible(!proForma);
  m_pay->setText(m_invoice.header.Pay ? kUnpayCaption : kPayCaption);
  m_payPart->setVisible(!proForma && !m_invoice.header.Pay);
  Money::PaidState state;
  // The tests run from left to right: a pro-forma is never looked up, and state.exists counts only
  // after a read that worked. If one of them fails, the label is cleared, so no old amount stays
  // on screen.
  if (!proForma && storeOrRecord([&] { state = Money::ReadPaidState(m_factorId); }) && state.exists) {
    const QString paid = Money::GroupedAmount(state.paid);
    // A return is tested first because its paid amount is money given back, not received. For the
    // others the sign of remaining() picks the text: with 2000 paid and a remaining() of -500, the
    // label says 2000 paid and a customer credit of 500, the minus turned to a plus.
    if (state.FactorTypeId == SaleReturn)
      m_paid->setText(QStringLiteral("پس داده شده به مشتری: %1 ریال").arg(paid));
    else if (state.remaining() < 0) // returns took it below what was paid
      m_paid->setText(QStringLiteral("پرداخت شده: %1 ریال — بستانکار مشتری: %2 ریال")
                          .arg(paid, Money::GroupedAmount(-state.remaining())));
    else
      m_paid->setText(QStringLiteral("پرداخت شده: %1 ریال — مانده: %2 ریال")
                          .arg(paid, Money::GroupedAmount(state.remaining())));
  } else
    m_paid->clear();
  QVector<Money::Payment> list;
  // For a pro-forma or after a failed read the list stays empty, which hides both the grid and the
  // delete command below.
  if (!proForma)
    storeOrRecord([&] { list = Money::Payments(m_factorId); });
  QVector<QVariantList> rows;
  for (const Money::Payment &p : list)
    rows.append({p.FactorPaymentId, p.PayDate, Money::PayKindName(p.PayKind), p.Amount, p.ChequeNo});
  // FactorPaymentId has no column but travels with each row; deletePayment() reads it back to know
  // which payment to delete.
  m_payments->setRows({QStringLiteral("FactorPaymentId"), QStringLiteral("PayDate"), QStringLiteral("KindName"),
                       QStringLiteral("Amount"), QStringLiteral("ChequeNo")},
                      rows);
  m_payments->setVisible(!list.isEmpty());
  m_payDelete->setVisible(!list.isEmpty());
  // Judged only when setActions() runs, so personDoc() tests it again before opening the file.
  m_personDoc->setVisible(!customerFileVisible());
  // Each of the two tax commands needs a different state, so they are never shown together, and in
  // any state but NotSent and Rejected neither is.
  m_taxSend->setVisible(m_taxStatus->standing().state == TaxState::NotSent);
  m_taxResend->setVisible(m_taxStatus->standing().state == TaxState::Rejected);
  const InvoiceHeader &h = m_invoice.header;
  m_saleReturn->setVisible(h.FactorTypeId == Sale && !h.Cancelled);
  // Starts at 0 so that a failed read leaves the refund command hidden.
  qint64 refundable = 0;
  if (h.FactorTypeId == SaleReturn && !h.Cancelled)
    storeOrRecord([&] { refundable = Money::Refundable(m_factorId); });
  m_refund->setVisible(refundable > 0);
  // Has to stay below the rules above, because it takes back what they showed: a return with
  // payments, for instance, has just had m_payDelete made visible.
  if (h.Cancelled || h.FactorTypeId == SaleReturn) { // no money moves on these here
    m_pay->setVisible(false);
    m_payPart->setVisible(false);
    m_payDelete->setVisible(false);
  }
  // A return can still be deleted but not edited; a cancelled invoice offers neither.
  m_edit->setVisible(!h.Cancelled && h.FactorTypeId != SaleReturn);
  m_delete->setVisible(!h.Cancelled);
  if (h.Cancelled)
    message(QStringLiteral("این فاکتور ابطال شده است."), true);
}

// Everything goes to the one label m_info, where a later text replaces the earlier. Callers
// therefore speak after reload(), which may itself write the notice of a cancelled invoice.
void TFactorPreviewForm::message(const QString &text, bool error) {
  TLib::InformationLabel(m_info, text, error ? TLib::FailureColor() : TLib::SuccessColor(), false);
}

// ---- Actions -----------------------------------------------------------------------

void TFactorPreviewForm::pay() {
  // The slot is public and can be called while its action is hidden, so the kind is checked here
  // again.
  if (m_invoice.header.FactorTypeId == ProForma || m_invoice.isNew())
    return;
  // One slot serves both directions, and the flag last read decides: with Pay set, paying is false
  // and the invoice goes back to unpaid.
  const bool paying = !m_invoice.header.Pay;
  if (!TLib::Message(paying ? QStringLiteral("از پرداخت فاکتور اطمینان دارید؟")
                            : QStringLiteral("از تغییر وضعیت فاکتور اطمینان دارید؟"),
                     ZvMsgType::Warning, ZvMsgButton::YesNo))
    return;
  // Back to unpaid takes every payment; cheques among them as the user says.
  const Money::ChequeFate fate = paying ? Money::ChequeFate::Delete : MoneyWindows::AskChequeFate(m_factorId);
  bool changed = false;
  if (!storeOrRecord([&] { changed = SetPaid(m_factorId, paying, fate); }))
    return;
  // When reload() returns false the window is about to close and its label with it, so that case
  // gets a message box instead.
  if (!changed) {
    // Deleted or turned into something else meanwhile: nothing was paid.
    if (reload())
      message(QStringLiteral("وضعیت پرداخت این فاکتور تغییر نکرد."), true);
    else
      TLib::Message(kGone, ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  }
  TLib::Message(paying ? QStringLiteral("فاکتور پرداخت شد.") : QStringLiteral("تغییر وضعیت فاکتور انجام شد."),
                ZvMsgType::Information, ZvMsgButton::Ok);
  reload();
}

void TFactorPreviewForm::exchange() {
  if (m_invoice.header.FactorTypeId != ProForma)
    return;
  if (!TLib::Message(QStringLiteral("پیش فاکتور به فاکتور تبدیل شود؟"), ZvMsgType::Warning, ZvMsgButton::YesNo))
    return;
  ConvertResult result;
  if (!storeOrRecord([&] { result = ConvertProForma(m_factorId); }))
    return;
  // Shortages are shown whether or not the conversion went through, one box each, before the
  // outcome. An unconverted result with an empty message adds nothing more.
  for (const Shortage &s : result.shortages)
    TLib::Message(s.text(), ZvMsgType::Warning, ZvMsgButton::Ok);
  if (result.converted)
    TLib::Message(result.successText(), ZvMsgType::Information, ZvMsgButton::Ok);
  else if (!result.message.isEmpty())
    TLib::Message(result.message, ZvMsgType::Error, ZvMsgButton::Ok);
  reload();
}

void TFactorPreviewForm::edit() {
  if (m_invoice.isNew())
    return;
  // These shared variables tell the editor what to open, so they are set before it is constructed.
  IsNewFactor = false;
  OpenPreviewAfterSave = false;
  EditFactorId = m_factorId;
  TLib::ShowDialog(new TFactorOutEditForm);
  // Runs however the editor was closed, since the invoice may have been changed or deleted there.
  reload();
}

void TFactorPreviewForm::remove() {
  if (m_invoice.isNew() || m_invoice.header.Cancelled)
    return;
  // Takes one of two ways. The standing picks the question and whether the tax sender is started;
  // RemoveInvoice() reports what really happened, so the code after each call goes by
  // removed.outcome.
  const TaxState taxState = m_taxStatus->standing().state;
  if (m_invoice.header.FactorTypeId == Sale && (taxState == TaxState::Accepted || taxState == TaxState::Warnings)) {
    // Registered with the tax system: it is cancelled, not deleted; its payments stay with it.
    if (!TLib::Message(kCancelQuestion, ZvMsgType::Warning, ZvMsgButton::YesNo))
      return;
    RemoveResult removed;
    if (!storeOrRecord([&] { removed = RemoveInvoice(m_factorId); }))
      return;
    TaxQueueNotice::notify();
    // A refusal is explained and the sender stays idle; any other outcome starts it.
    if (removed.outcome == RemoveResult::Refused)
      TLib::Message(removed.message, ZvMsgType::Error, ZvMsgButton::Ok);
    else
      TaxBackgroundSend::instance()->start();
    // reload() is the left operand, so it runs for each outcome. The text is written only if the
    // invoice still exists and was really cancelled.
    if (reload() && removed.outcome == RemoveResult::Cancelled)
      message(QStringLiteral("فاکتور ابطال شد و ابطال آن در صف ارسال به سامانه مودیان است."), false);
    return;
  }
  if (!TLib::Message(QStringLiteral("از حذف فاکتور اطمینان دارید؟"), ZvMsgType::Warning, ZvMsgButton::YesNo))
    return;
  // Paid money is on this invoice: one more question before it goes.
  Money::PaidState state;
  // Read from the store now rather than taken from the label, which may be out of date. A failed
  // read stops the deletion, as the question about paid money could otherwise be missed.
  if (!storeOrRecord([&] { state = Money::ReadPaidState(m_factorId); }))
    return;
  if (state.paid > 0 && !TLib::Message(kPaidDeleteQuestion, ZvMsgType::Warning, ZvMsgButton::YesNo))
    return;
  // Comes after both questions, so a user who has answered no is not asked about cheques as well.
  const Money::ChequeFate fate = MoneyWindows::AskChequeFate(m_factorId);
  RemoveResult removed;
  if (!storeOrRecord([&] { removed = RemoveInvoice(m_factorId, fate); }))
    return;
  if (removed.outcome == RemoveResult::Refused && !removed.message.isEmpty())
    TLib::Message(removed.message, ZvMsgType::Error, ZvMsgButton::Ok);
  reload(); // gone: closes
}

void TFactorPreviewForm::saleReturn() {
  if (m_invoice.header.FactorTypeId != Sale || m_invoice.header.Cancelled)
    return;
  auto *form = new TSaleReturnForm(m_factorId, this);
  // A form that did not open is never shown, so nothing else would delete it before its parent
  // goes; it is deleted here.
  if (!form->opened()) {
    delete form;
    return;
  }
  ReturnResult result;
  // The result is copied at the moment of acceptance, because the form may be gone once
  // ShowDialog() returns. The reference capture holds since result lives in this method, which
  // waits for the dialog.
  connect(form, &QDialog::accepted, this, [&result, form] { result = form->result(); });
  TLib::ShowDialog(form); // the window goes when closed
  if (result.outcome == ReturnResult::Refused)
    return;
  TaxQueueNotice::notify();
  TaxBackgroundSend::instance()->start();
  if (reload() && result.outcome == ReturnResult::Returned)
    message(QStringLiteral("برگشت از فروش ثبت شد."), false);
}

void TFactorPreviewForm::refund() {
  if (m_invoice.header.FactorTypeId != SaleReturn || m_invoice.header.Cancelled)
    return;
  // Read now: a payment or refund elsewhere may have changed it since the window showed it.
  qint64 refundable = 0;
  if (!storeOrRecord([&] { refundable = Money::Refundable(m_factorId); }))
    return;
  // The figure on which the command was shown is outdated; reload() hides the command before the
  // message explains why.
  if (refundable <= 0) {
    if (reload())
      message(QStringLiteral("از این برگشت چیزی برای پس دادن به مشتری نمانده است."), true);
    return;
  }
  const qint64 paid = AskRefund(this, m_factorId, refundable);
  // reload() comes first in the condition, so it runs even when nothing was paid; only the message
  // depends on the amount.
  if (reload() && paid > 0)
    message(QStringLiteral("%1 ریال به مشتری پس داده شد.").arg(Money::GroupedAmount(paid)), false);
}

void TFactorPreviewForm::deletePayment() {
  // A negative row means no payment is selected, and there is nothing to ask about.
  if (m_payments->currentRow() < 0)
    return;
  const qint64 paymentId = m_payments->currentValue(QStringLiteral("FactorPaymentId")).toLongLong();
  // A payment counts as made by cheque when its ChequeNo is filled.
  const bool cheque = !m_payments->currentValue(QStringLiteral("ChequeNo")).toString().isEmpty();
  if (!TLib::Message(QStringLiteral("پرداخت %1 ریال مورخ %2 حذف شود؟")
                         .arg(Money::GroupedAmount(m_payments->currentValue(QStringLiteral("Amount")).toLongLong()),
                              m_payments->currentValue(QStringLiteral("PayDate")).toString()),
                     ZvMsgType::Warning, ZvMsgButton::YesNo))
    return;
  // Only a No to the cheque question turns this into Return. A payment without a cheque number
  // skips that question and goes with Delete.
  Money::ChequeFate fate = Money::ChequeFate::Delete;
  if (cheque && !TLib::Message(QStringLiteral("چک این پرداخت هم حذف شود؟\n(خیر: چک نگه داشته و «عودت به صاحب چک» ثبت می‌شود.)"),
                               ZvMsgType::Warning, ZvMsgButton::YesNo))
    fate = Money::ChequeFate::Return;
  storeOrRecord([&] { Money::DeletePayment(paymentId, fate); });
  reload();
}

void TFactorPreviewForm::payPart() {
  if (m_invoice.header.FactorTypeId == ProForma || m_invoice.isNew() || m_invoice.header.Pay)
    return;
  // Set before the payment window is constructed, as it tells that window which invoice the money
  // belongs to.
  PaymentFactorId = m_factorId;
  TLib::ShowDialog(new TPaymentEditForm);
  reload();
}

void TFactorPreviewForm::print() {
  // Read again first: what is printed is what is stored now.
  if (!reload() || m_invoice.lines.isEmpty())
    return;
  Report::ReportDataset header, lines;
  // Both reads share one storeOrRecord(), so if either fails nothing is printed, rather than a
  // header without its lines.
  if (!storeOrRecord([&] {
        header = InvoicePrint::ReadHeader(m_factorId);
        lines = InvoicePrint::ReadLines(m_factorId);
      }))
    return;
  InvoicePrinting::aPrint(header, lines, this);
}

void TFactorPreviewForm::printEdit() {
  // Works from m_invoice as last read, without a reload, and passes the invoice's kind and print
  // type on to the designer.
  InvoicePrinting::aPrintEdit(m_invoice.header.FactorTypeId, m_invoice.header.FactorPrintTypeId, this,
                              InvoicePrint::InvoiceLayout::Standard, m_factorId);
}

// Built from m_invoice, which savePdf() reloads just before it offers the name.
QString TFactorPreviewForm::pdfFileName() const {
  return InvoicePrint::PdfFileName(m_invoice.header.FactorTypeId, m_invoice.header.FactorNo);
}

void TFactorPreviewForm::savePdf() {
  if (!reload() || m_invoice.lines.isEmpty())
    return;
  QString path = Seams::getSaveFileName(this, QStringLiteral("ذخیره PDF"), pdfFileName(),
                                        QStringLiteral("PDF (*.pdf)"));
  if (path.isEmpty())
    return;
  // The test ignores case: "a.PDF" stays as it is, while "a" becomes "a.pdf".
  if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
    path += QStringLiteral(".pdf");
  QString why;
  bool written = false;
  // A database error leaves here. A file that could not be written comes back as false with the
  // reason in why, which is shown below.
  if (!storeOrRecord([&] { written = InvoicePrint::WriteInvoicePdf(m_factorId, ProgramFolder::path(), Today(), path, &why); }))
    return;
  if (written)
    message(QStringLiteral("فایل PDF فاکتور ذخیره شد."), false);
  else
    message(QStringLiteral("فایل PDF فاکتور ذخیره نشد: ") + why, true);
}

void TFactorPreviewForm::personDoc() {
  // A PersonId of 0 means there is no customer whose file could be opened.
  if (customerFileVisible() || m_invoice.header.PersonId == 0)
    return;
  if (!TLib::OpenCrossWindow(TLib::CrossWindow::PersonDoc, int(m_invoice.header.PersonId)))
    return;
  // The customer file may have edited or deleted this invoice.
  reload();
}

void TFactorPreviewForm::taxSend() {
  // Goes by the standing last shown, which may be older than the store; the reason for a refused
  // queueing comes back through why.
  if (m_taxStatus->standing().state != TaxState::NotSent)
    return;
  putOnTaxQueue([this](QString *why) { return Taxpayers::Enqueue(m_factorId, why); },
                QStringLiteral("فاکتور در صف ارسال به سامانه مودیان قرار گرفت."));
}

void TFactorPreviewForm::taxResend() {
  if (m_taxStatus->standing().state != TaxState::Rejected)
    return;
  if (!TLib::Message(QStringLiteral("این فاکتور پس از اصلاح دوباره به سامانه مودیان فرستاده شود؟"), ZvMsgType::Warning,
                     ZvMsgButton::YesNo))
    return;
  putOnTaxQueue([this](QString *why) { return RequeueRejected(m_factorId, why); },
                QStringLiteral("فاکتور دوباره در صف ارسال به سامانه مودیان قرار گرفت."));
}

// Separates two failures: a false from storeOrRecord() ends the method without a further message,
// while a false from put() is a refusal whose reason is in why. Both tax commands pass their own
// queueing and success text, so the steps after it are the same for them.
void TFactorPreviewForm::putOnTaxQueue(const std::function<bool(QString *why)> &put, const QString &done) {
  QString why;
  bool queued = false;
  if (!storeOrRecord([&] { queued = put(&why); }))
    return;
  TaxQueueNotice::notify();
  if (queued)
    TaxBackgroundSend::instance()->start(true); // the user asked: sent now (a protected key asks its password once)
  // Comes before either message, since reload() may write to the same label, and skips them when
  // the window is closing.
  if (!reload())
    return;
  if (queued)
    message(done, false);
  else
    message(QStringLiteral("فاکتور در صف ارسال قرار نگرفت: ") + why, true);
}

// ---- After the editor ----------------------------------------------------------------

void Invoices::ShowSavedFactorPreview() {
  TaxQueueNotice::notify(); // a saved official sale is on the tax system's queue now
  // 0 means that no saved invoice is waiting to be shown.
  if (LastSavedFactorId == 0)
    return;
  // Must be set before the form is constructed, because the constructor copies it.
  PreviewFactorId = LastSavedFactorId;
  // Reset before the dialog opens, not after: ShowDialog() waits, and a save made from within the
  // preview would otherwise find the old id or have its own wiped.
  LastSavedFactorId = 0;
  TLib::ShowDialog(new TFactorPreviewForm);
}

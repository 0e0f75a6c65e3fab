/*
 * Records one payment for one invoice. The constructor builds the boxes, reads the invoice's paid
 * state and proposes the remaining amount; kindChanged() shows the cheque box only for a cheque.
 * save() gathers the boxes into a PaymentEntry and hands it to RecordPayment, which decides
 * whether it is accepted. The dialog closes with saved() true only after that succeeds; otherwise
 * it stays open with the user's input intact.
 */
#include "money/paymenteditform.h"

#include "common/textchecks.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "controls/shamsidateedit.h"
#include "invoices/core/invoice_store.h"
#include "money/core/moneytext.h"
#include "money/core/moneyvalues.h"
#include "money/core/payments.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/messagedialog.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace EditorParts;

namespace {
// Makes a text box with a length limit and no data binding; ltr is for numbers and codes, which
// read left to right inside this right-to-left dialog.
ZvEdit *field(QWidget *parent, const char *name, int maxLength, bool ltr = false) {
  auto *e = new ZvEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setDataBound(false);
  e->setMaxLength(maxLength);
  if (ltr)
    e->setLayoutDirection(Qt::LeftToRight);
  return e;
}
} // namespace

// The invoice number is copied from PaymentFactorId once, so a later change to that value doesn't
// move an open dialog to another invoice.
TPaymentEditForm::TPaymentEditForm(QWidget *parent) : QDialog(parent), m_factorId(PaymentFactorId) {
  setUpDialog(this, QStringLiteral("PaymentEditForm"), QStringLiteral("ثبت دریافت / پرداخت"));
  m_save = addCommand(this, "aSave", QStringLiteral("ثبت"), [this] { save(); });
  m_return = addCommand(this, "aReturn", QStringLiteral("بازگشت"), [this] { reject(); });

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(headingRow(this, QStringLiteral("ثبت دریافت / پرداخت"), &m_info));
  m_remaining = new QLabel(this);
  m_remaining->setObjectName(QStringLiteral("RemainingLabel"));
  layout->addWidget(m_remaining);

  auto *form = new QFormLayout;
  m_kind = new ZvCombo(this);
  m_kind->setObjectName(QStringLiteral("PayKindCombo"));
  // Each entry's value is the kind's number as text, which kindChanged() and save() turn back with
  // toInt().
  for (int kind : {Money::Cash, Money::Card, Money::Transfer, Money::ByCheque})
    m_kind->addValueItem(Money::PayKindName(kind), QString::number(kind));
  m_kind->setCurrentIndex(0);
  m_amount = field(this, "AmountEdit", 26, true);
  connect(m_amount, &QLineEdit::textChanged, this, [this] { TLib::PriceEdit(m_amount); });
  m_date = new ShamsiDateEdit(this);
  m_date->setObjectName(QStringLiteral("PayDateEdit"));
  m_date->setText(Invoices::Today());
  m_cmnt = field(this, "CmntEdit", 250);
  form->addRow(QStringLiteral("نوع پرداخت :"), m_kind);
  form->addRow(QStringLiteral("مبلغ (ریال) :"), m_amount);
  form->addRow(QStringLiteral("تاریخ :"), m_date);
  form->addRow(QStringLiteral("توضیحات :"), m_cmnt);
  layout->addLayout(form);

  m_chequeBox = new QGroupBox(QStringLiteral("مشخصات چک"), this);
  m_chequeBox->setObjectName(QStringLiteral("ChequeBox"));
  auto *cheque = new QFormLayout(m_chequeBox);
  m_chequeNo = field(m_chequeBox, "ChequeNoEdit", 30, true);
  m_bank = field(m_chequeBox, "BankNameEdit", 50);
  m_branch = field(m_chequeBox, "BranchNameEdit", 50);
  m_due = new ShamsiDateEdit(m_chequeBox);
  m_due->setObjectName(QStringLiteral("DueDateEdit"));
  cheque->addRow(QStringLiteral("شماره چک :"), m_chequeNo);
  cheque->addRow(QStringLiteral("بانک :"), m_bank);
  cheque->addRow(QStringLiteral("شعبه :"), m_branch);
  cheque->addRow(QStringLiteral("تاریخ سررسید :"), m_due);
  layout->addWidget(m_chequeBox);
  layout->addLayout(saveReturnRow(this, m_save, m_return));

  // Connected after the first entry was selected, so no signal has set the cheque box yet; the
  // direct call below does it. Both need m_chequeBox to exist.
  connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { kindChanged(); });
  kindChanged();

  Money::PaidState state;
  // If the read fails or the invoice doesn't exist, the label and the amount stay empty and the
  // user can still type.
  if (storeOrRecord([&] { state = Money::ReadPaidState(m_factorId); }) && state.exists) {
    m_remaining->setText(QStringLiteral("جمع فاکتور: %1 ریال — پرداخت شده: %2 ریال — مانده: %3 ریال")
                             .arg(Money::GroupedAmount(state.TotalPrice), Money::GroupedAmount(state.paid),
                                  Money::GroupedAmount(state.remaining())));
    // An overpaid invoice has a negative remainder: -500 proposes 0, while the label still shows
    // the real figure. Setting the text also runs the PriceEdit handler connected above.
    m_amount->setText(QString::number(qMax<qint64>(0, state.remaining())));
  }
  enterMovesToNextBox(this, m_save);
  m_amount->setFocus();
  // Selected so that typing replaces the proposed amount.
  m_amount->selectAll();
}

void TPaymentEditForm::kindChanged() {
  m_chequeBox->setVisible(m_kind->value().toInt() == Money::ByCheque);
  // Refits the window to the cheque box having appeared or gone.
  adjustSize();
}

void TPaymentEditForm::save() {
  Money::PaymentEntry entry;
  entry.FactorId = m_factorId;
  entry.PayKind = m_kind->value().toInt();
  // PriceToString undoes the price formatting first; text that is no number becomes 0 and is left
  // to RecordPayment to judge.
  entry.Amount = TLib::PriceToString(m_amount->text()).toLongLong();
  // An invalid payment date is passed as "-", which differs from an empty one; an invalid due date
  // below is passed as empty.
  entry.PayDate = m_date->isValid() ? m_date->date() : QStringLiteral("-");
  entry.Cmnt = m_cmnt->text().trimmed();
  // Particulars typed before switching to another kind stay in the hidden boxes but are not sent.
  if (entry.PayKind == Money::ByCheque)
    entry.cheque = Money::ChequeEntry{m_chequeNo->text().trimmed(), m_bank->text().trimmed(),
                                      m_branch->text().trimmed(), m_due->isValid() ? m_due->date() : QString(),
                                      QString()};
  Money::PayResult result;
  // A store failure ends here; a refusal by the core comes back in result and is shown to the user
  // below.
  if (!storeOrRecord([&] { result = Money::RecordPayment(entry); }))
    return;
  if (!result.ok) {
    TLib::Message(result.message, ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  }
  // Set before accept(), so whoever reacts to the dialog closing already reads saved() as true.
  m_saved = true;
  accept();
}

/*
 * Shows the lines of one sale with a spin box each and turns the entered quantities into a return.
 * The constructor loads the lines and fills the table; row n of the table belongs to m_lines[n],
 * and allBack() and save() rely on that shared index. save() asks for confirmation, calls
 * MakeReturn, keeps the result and, if money is refundable, goes on to AskRefund before accepting
 * the dialog. Store calls run inside storeOrRecord, whose false ends the step at hand, except for
 * the heading text.
 */
#include "invoices/salereturnform.h"

#include "common/zverror.h"
#include "money/core/moneytext.h"
#include "money/core/payments.h"
#include "windowservices/seams.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/messagedialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Invoices;
using namespace EditorParts;

namespace {

const QString kTitle = QStringLiteral("برگشت از فروش");
const QString kAsk = QStringLiteral("برگشت این کالاها ثبت شود؟ موجودی آن‌ها به انبار برمی‌گردد.");
const QString kAskAll = QStringLiteral(
    "همه کالاهای این فاکتور برمی‌گردد؛ به جای برگشت از فروش، فاکتور ابطال می‌شود. ادامه می‌دهید؟");

// Enabled is the only flag set, which makes the cell neither editable nor selectable. The table
// owns the item once setItem has taken it.
QTableWidgetItem *shown(const QString &text) {
  auto *item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled);
  return item;
}

} // namespace

// Construction can stop early and leave an empty table, so a caller has to check opened() before
// it shows the window.
TSaleReturnForm::TSaleReturnForm(qint64 saleId, QWidget *parent) : QDialog(parent), m_saleId(saleId) {
  setUpDialog(this, QStringLiteral("SaleReturnForm"), kTitle);
  TLib::ResizeWithinScreen(this, QSize(760, 420));
  m_save = addCommand(this, "aSave", QStringLiteral("ثبت برگشت"), [this] { save(); });
  QAction *all = addCommand(this, "aAllBack", QStringLiteral("برگشت همه"), [this] { allBack(); });
  QAction *back = addCommand(this, "aReturn", QStringLiteral("بازگشت"), [this] { reject(); });
  back->setShortcut(Qt::Key_Escape);
  m_save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(headingRow(this, kTitle, &m_info));
  m_table = new QTableWidget(this);
  m_table->setObjectName(QStringLiteral("ReturnLinesTable"));
  m_table->setColumnCount(5);
  m_table->setHorizontalHeaderLabels({QStringLiteral("ردیف"), QStringLiteral("کالا / خدمت"), QStringLiteral("فروخته"),
                                      QStringLiteral("برگشتی پیشین"), QStringLiteral("برگشتی اکنون")});
  m_table->verticalHeader()->hide();
  m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  m_table->setSelectionMode(QAbstractItemView::NoSelection);
  layout->addWidget(m_table, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(commandButton(this, m_save));
  buttons->addWidget(commandButton(this, all));
  buttons->addStretch(1);
  buttons->addWidget(commandButton(this, back));
  layout->addLayout(buttons);

  QString why;
  std::optional<QVector<ReturnableLine>> lines;
  // There are two ways to fail: false means the store call itself did not go through, and the form
  // adds no message of its own; an empty optional means the sale cannot be returned, with the
  // reason in why.
  if (!storeOrRecord([&] { lines = ReturnableLines(m_saleId, &why); }))
    return;
  if (!lines) {
    TLib::Message(why, ZvMsgType::Information, ZvMsgButton::Ok);
    return;
  }
  m_lines = *lines;
  // Set before the invoice is loaded, because that invoice only supplies the number and customer
  // name for the heading. If it cannot be read, the lines can still be returned.
  m_opened = true;
  std::optional<Invoice> sale;
  storeOrRecord([&] { sale = LoadInvoice(m_saleId); });
  if (sale)
    TLib::InformationLabel(m_info,
                           QStringLiteral("فاکتور فروش ش %1 — %2؛ از هر ردیف تا فروخته منهای برگشتی پیشین برمی‌گردد.")
                               .arg(sale->header.FactorNo)
                               .arg(sale->header.PersonFullName),
                           TLib::SuccessColor(), false);
  m_table->setRowCount(m_lines.size());
  for (int row = 0; row < m_lines.size(); ++row) {
    const ReturnableLine &l = m_lines.at(row);
    m_table->setItem(row, 0, shown(QString::number(l.Row)));
    m_table->setItem(row, 1, shown(l.KalaOptionName));
    m_table->setItem(row, 2, shown(QString::number(l.sold)));
    m_table->setItem(row, 3, shown(QString::number(l.returned)));
    auto *quantity = new QSpinBox(m_table);
    quantity->setObjectName(QStringLiteral("ReturnQuantity%1").arg(row + 1));
    // left() is 64-bit while a spin box holds an int, so the upper end is capped. With 3 left the
    // range is 0 to 3; with 3000000000 left it ends at 2147483647.
    quantity->setRange(0, int(std::min<qint64>(l.left(), std::numeric_limits<int>::max())));
    // A line with nothing left stays visible, but its box is locked at 0.
    quantity->setEnabled(l.left() > 0);
    m_table->setCellWidget(row, 4, quantity);
  }
  m_table->resizeColumnsToContents();
  m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
}

// Gives null for a row without a spin box, since qobject_cast passes null through. The loops here
// dereference the result unchecked, so they must stay within m_lines.
QSpinBox *TSaleReturnForm::quantityAt(int row) const {
  return qobject_cast<QSpinBox *>(m_table->cellWidget(row, 4));
}

// Only fills in the boxes; nothing is stored until save(). The maximum already carries the int cap
// set in the constructor.
void TSaleReturnForm::allBack() {
  for (int row = 0; row < m_lines.size(); ++row)
    quantityAt(row)->setValue(quantityAt(row)->maximum());
}

// Reads m_result, so save() has to store the result before calling this.
void TSaleReturnForm::askRefund() {
  m_refunded = AskRefund(this, m_result.FactorId, m_result.refundable);
}

// The options are built in the order of kinds, with the refusal added last, so the answer doubles
// as an index into kinds. The amount serves the question, the messages and the return value;
// RecordRefund receives just the return id and the kind.
qint64 Invoices::AskRefund(QWidget *parent, qint64 returnId, qint64 amount) {
  // The payment kinds money goes back by, and "not now" (the customer's balance keeps it).
  const int kinds[] = {Money::Cash, Money::Card, Money::Transfer};
  QStringList options;
  for (int kind : kinds)
    options << QStringLiteral("پس داده شد: ") + Money::PayKindName(kind);
  options << QStringLiteral("پس داده نشد");
  const QString grouped = Money::GroupedAmount(amount);
  const int answer = Seams::askOption(
      parent, kTitle,
      QStringLiteral("از این فروش %1 ریال بیش از آنچه پس از برگشت می‌ماند پرداخت شده است.\n"
                     "آیا این مبلغ اکنون به مشتری پس داده شد؟").arg(grouped),
      options, int(options.size()) - 1);
  // With three kinds, answer 1 is Money::Card, while 3 (not paid back) or a negative answer lands
  // here. Nothing is recorded then, and the message says the amount stays to the customer's
  // credit.
  if (answer < 0 || answer >= int(std::size(kinds))) {
    TLib::Message(QStringLiteral("%1 ریال بستانکار مشتری ماند.").arg(grouped), ZvMsgType::Information,
                  ZvMsgButton::Ok);
    return 0;
  }
  Money::PayResult paid;
  if (!storeOrRecord([&] { paid = Money::RecordRefund(returnId, kinds[answer]); }))
    return 0;
  // The call went through but the refund was refused; 0 tells the caller that no money was
  // recorded as paid back.
  if (!paid.ok) {
    TLib::Message(paid.message, ZvMsgType::Error, ZvMsgButton::Ok);
    return 0;
  }
  return amount;
}

void TSaleReturnForm::save() {
  QHash<qint64, qint64> quantities;
  // For lines with 2 and 1 left, entering 2 and 1 leaves both flags true, 2 and 0 leaves only any
  // true, and 0 and 0 leaves both false. A line with nothing left counts as fully returned, as its
  // 0 equals left().
  bool all = true, any = false;
  for (int row = 0; row < m_lines.size(); ++row) {
    const qint64 q = quantityAt(row)->value();
    // Lines with quantity 0 are passed on too, keyed by the id of the invoice line and not by the
    // table row.
    quantities.insert(m_lines.at(row).FactorDetailsId, q);
    all = all && q == m_lines.at(row).left();
    any = any || q > 0;
  }
  // This test must come before the question: when no line has anything left, all is true although
  // nothing was entered, and the cancellation text would appear. The window stays open for another
  // try.
  if (!any) {
    TLib::InformationLabel(m_info, QStringLiteral("هیچ کالایی برای برگشت انتخاب نشده است."), TLib::FailureColor(), false);
    return;
  }
  // The flag all only chooses the wording. MakeReturn is not told of it and reports through
  // outcome whether it made a return or a cancellation.
  if (!TLib::Message(all ? kAskAll : kAsk, ZvMsgType::Warning, ZvMsgButton::YesNo))
    return;
  // Held in a local first, so a failed or refused attempt leaves m_result untouched and the user
  // can correct the quantities and save again.
  ReturnResult result;
  if (!storeOrRecord([&] { result = MakeReturn(m_saleId, quantities); }))
    return;
  if (result.outcome == ReturnResult::Refused) {
    TLib::Message(result.message, ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  }
  m_result = result;
  // A cancellation shows the store's message and skips the refund question, even if refundable is
  // above 0.
  if (result.outcome == ReturnResult::Cancelled)
    TLib::Message(result.message, ZvMsgType::Information, ZvMsgButton::Ok);
  else if (result.refundable > 0)
    askRefund();
  accept();
}

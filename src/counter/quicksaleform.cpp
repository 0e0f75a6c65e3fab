/*
 * Builds the counter's sale window and turns its keys, boxes and buttons into calls on one
 * QuickSale object, m_sale, which holds the lines, the customer and the total. The labels and the
 * grid are only a picture of it: after a change showSale() draws them again from m_sale and ends
 * in showChange(), which weighs the payment boxes against the total. Calls that can reach the
 * store run inside storeOrRecord(); where its result is tested, false leaves the slot with the
 * typed texts still in place. A save finishes the sale first and prints afterwards, so a failed
 * print leaves the stored sale as it is.
 */
#include "counter/quicksaleform.h"

#include "common/numberwords.h"
#include "common/textchecks.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "controls/zvgrid.h"
#include "counter/core/countervalues.h"
#include "customers/core/customervalues.h"
#include "customers/personsearchform.h"
#include "invoices/invoicelinesgrid.h"
#include "money/core/moneytext.h"
#include "report/invoiceprinting.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/messagedialog.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace EditorParts;

namespace {
// PriceEdit() runs on each text change, also when code sets the text, so payCash() and payCard()
// can put in plain digits. This connection is made before the constructor connects showChange() to
// the same signal; Qt calls slots in the order of connection, so showChange() reads the text after
// PriceEdit() has dealt with it.
ZvEdit *amountEdit(QWidget *parent, const char *name) {
  auto *e = new ZvEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setDataBound(false);
  e->setMaxLength(26);
  e->setLayoutDirection(Qt::LeftToRight);
  QFont f = e->font();
  f.setPointSize(f.pointSize() + 4);
  e->setFont(f);
  QObject::connect(e, &QLineEdit::textChanged, e, [e] { TLib::PriceEdit(e); });
  return e;
}

// toLongLong() gives 0 for a text it cannot read as a number, so such a box counts as nothing
// paid.
qint64 amountOf(const ZvEdit *e) { return TLib::PriceToString(e->text()).toLongLong(); }

// A total of 0 gives an empty text, so a sale without lines shows no words.
QString wordsOf(qint64 total) {
  return total > 0 ? NumberToWords(QString::number(total)) + QStringLiteral(" ریال") : QString();
}
} // namespace

TQuickSaleForm::TQuickSaleForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("QuickSaleForm"));
  setWindowTitle(QStringLiteral("فروش سریع"));
  setLayoutDirection(Qt::RightToLeft);

  // The actions are made before the layout, because the heading row and the command buttons are
  // built from them.
  m_save = addCommand(this, "aSave", QStringLiteral("ثبت و چاپ رسید (Enter)"), [this] { save(); });
  m_payCash = addCommand(this, "aPayCash", QStringLiteral("نقد (F12)"), [this] { payCash(); });
  m_payCash->setShortcut(QKeySequence(Qt::Key_F12));
  m_payCard = addCommand(this, "aPayCard", QStringLiteral("کارت (F11)"), [this] { payCard(); });
  m_payCard->setShortcut(QKeySequence(Qt::Key_F11));
  m_deleteLine = addCommand(this, "aDeleteLine", QStringLiteral("حذف ردیف (Del)"), [this] { deleteLine(); });
  m_chooseCustomer = addCommand(this, "aPersonChoose", QStringLiteral("انتخاب مشتری"), [this] { chooseCustomer(); });
  m_newSale = addCommand(this, "aNewSale", QStringLiteral("فروش جدید"), [this] { newSale(); });
  m_return = addCommand(this, "aReturn", QStringLiteral("بازگشت"), [] { TLib::ShowHomePage(); });
  // With the default context F11 and F12 would work across the whole top-level window; this one
  // limits them to the time the focus is in this widget or its children.
  for (QAction *a : {m_payCash, m_payCard})
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(listHeadingRow(this, QStringLiteral("فروش سریع"), &m_info, m_return));

  auto *top = new QHBoxLayout;
  auto *codeLabel = new QLabel(QStringLiteral("کد یا بارکد کالا :"), this);
  m_code = new ZvEdit(this);
  m_code->setObjectName(QStringLiteral("CodeEdit"));
  m_code->setDataBound(false);
  m_code->setMaxLength(50);
  m_code->setLayoutDirection(Qt::LeftToRight);
  QFont big = m_code->font();
  big.setPointSize(big.pointSize() + 6);
  m_code->setFont(big);
  m_code->setPlaceholderText(QStringLiteral("بارکد، یا * و تعداد"));
  codeLabel->setBuddy(m_code);
  // From here on eventFilter() sees the box's events while m_grid is still null. It reads m_grid
  // only on a Delete key press, which needs the event loop and so comes after the constructor.
  m_code->installEventFilter(this);
  top->addWidget(codeLabel);
  top->addWidget(m_code, 2);
  m_customer = new QLabel(this);
  m_customer->setObjectName(QStringLiteral("CustomerLabel"));
  top->addWidget(new QLabel(QStringLiteral("مشتری :"), this));
  top->addWidget(m_customer, 1);
  top->addWidget(commandButton(this, m_chooseCustomer));
  layout->addLayout(top);

  m_grid = new ZvGrid(this);
  m_grid->setObjectName(QStringLiteral("LinesGrid"));
  InvoiceLinesGrid::SetColumns(m_grid, QStringLiteral("قیمت واحد"));
  // The filter goes on the inner view because that is the widget that eventFilter() compares with.
  m_grid->view()->installEventFilter(this);
  layout->addWidget(m_grid, 1);

  auto *bottom = new QGridLayout;
  m_total = new QLabel(this);
  m_total->setObjectName(QStringLiteral("TotalLabel"));
  QFont huge = m_total->font();
  huge.setPointSize(huge.pointSize() + 18);
  huge.setBold(true);
  m_total->setFont(huge);
  m_total->setAlignment(Qt::AlignCenter);
  m_words = new QLabel(this);
  m_words->setObjectName(QStringLiteral("WordsLabel"));
  m_words->setWordWrap(true);
  m_words->setAlignment(Qt::AlignCenter);
  QFont wordsFont = m_words->font();
  wordsFont.setPointSize(wordsFont.pointSize() + 3);
  m_words->setFont(wordsFont);
  bottom->addWidget(m_total, 0, 0, 1, 2);
  bottom->addWidget(m_words, 1, 0, 1, 2);
  bottom->setColumnStretch(0, 3);

  m_cash = amountEdit(this, "CashEdit");
  m_card = amountEdit(this, "CardEdit");
  m_change = new QLabel(this);
  m_change->setObjectName(QStringLiteral("ChangeLabel"));
  QFont changeFont = m_change->font();
  changeFont.setPointSize(changeFont.pointSize() + 6);
  changeFont.setBold(true);
  m_change->setFont(changeFont);
  m_cash->setMaximumWidth(300);
  m_card->setMaximumWidth(300);
  auto *pay = new QGridLayout;
  pay->addWidget(new QLabel(QStringLiteral("دریافت نقد :"), this), 0, 0);
  pay->addWidget(m_cash, 0, 1);
  pay->addWidget(commandButton(this, m_payCash), 0, 2);
  pay->addWidget(new QLabel(QStringLiteral("کارت :"), this), 1, 0);
  pay->addWidget(m_card, 1, 1);
  pay->addWidget(commandButton(this, m_payCard), 1, 2);
  pay->addWidget(m_change, 2, 0, 1, 3);
  bottom->addLayout(pay, 0, 2, 2, 1);
  layout->addLayout(bottom);

  auto *commands = new QHBoxLayout;
  QPushButton *saveButton = commandButton(this, m_save);
  saveButton->setMinimumHeight(40);
  commands->addWidget(saveButton);
  commands->addWidget(commandButton(this, m_deleteLine));
  commands->addWidget(commandButton(this, m_newSale));
  commands->addStretch();
  layout->addLayout(commands);

  // Enter triggers the action instead of calling save() itself; a disabled QAction ignores
  // trigger(), so Enter then does nothing.
  for (ZvEdit *e : {m_cash, m_card}) {
    connect(e, &QLineEdit::textChanged, this, [this] { showChange(); });
    connect(e, &QLineEdit::returnPressed, this, [this] { m_save->trigger(); });
  }
  connect(m_code, &QLineEdit::returnPressed, this, &TQuickSaleForm::enterCode);

  // Starting a sale looks up the walk-in customer and may even create it, so this needs the store.
  // The result is not tested: the window opens either way and shows whatever m_sale holds.
  storeOrRecord([&] { m_sale.reset(); });
  showSale();
}

void TQuickSaleForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The zero timer sets the focus once the pending show handling is over, which could otherwise
  // move it elsewhere. With m_code as context the call is dropped if the box is destroyed first.
  QTimer::singleShot(0, m_code, [this] { m_code->setFocus(); });
}

bool TQuickSaleForm::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool emptyBox = watched == m_code && m_code->text().isEmpty();
    // Returning true keeps the key from the widget. In a box with text Delete goes on and edits
    // the text. The modifier test is exact, so Shift+Delete also goes on, as does the keypad's
    // Delete, which carries KeypadModifier.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && (emptyBox || watched == m_grid->view())) {
      m_deleteLine->trigger();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TQuickSaleForm::message(const QString &text, bool error) {
  TLib::InformationLabel(m_info, text, error ? TLib::FailureColor() : TLib::SuccessColor(), false);
}

void TQuickSaleForm::showSale(int current) {
  const Invoices::Invoice &inv = m_sale.invoice();
  m_customer->setText(inv.header.PersonFullName);
  // A negative row means the last line: with 3 lines it becomes 2, and with none it stays -1.
  if (current < 0)
    current = int(inv.lines.size()) - 1;
  InvoiceLinesGrid::ShowLines(m_grid, inv.lines, current);
  const qint64 total = m_sale.total();
  m_total->setText(Money::GroupedAmount(total) + QStringLiteral(" ریال"));
  m_words->setText(wordsOf(total));
  showChange();
}

void TQuickSaleForm::showChange() {
  const qint64 total = m_sale.total();
  // With both boxes empty nothing has been offered yet, so the label stays blank instead of saying
  // that the payment falls short. Once something is typed, a total of 850,000 with 1,000,000 in
  // cash shows 150,000 to hand back.
  if (m_cash->text().isEmpty() && m_card->text().isEmpty()) {
    m_change->clear();
    return;
  }
  const Counter::TenderCheck check = Counter::CheckTender(total, {amountOf(m_cash), amountOf(m_card)});
  m_change->setText(check.ok ? QStringLiteral("باقی مانده به مشتری : %1 ریال").arg(Money::GroupedAmount(check.change))
                             : check.message);
}

void TQuickSaleForm::enterCode() {
  const QString text = m_code->text().trimmed();
  if (text.isEmpty())
    return;
  Counter::ScanResult r;
  // The star decides the path, so a code that begins with "*" can't be scanned. The digits are
  // made Latin and then trimmed, so "* ۵" sets the quantity from "5".
  const bool quantity = text.startsWith(QLatin1Char('*'));
  if (!storeOrRecord([&] { r = quantity ? m_sale.setLastQuantity(TLib::LatinDigits(text.mid(1)).trimmed())
                                         : m_sale.scan(text); }))
    return;
  // The box is emptied before the result is looked at, so that the next scan is not joined to a
  // refused code. After a store failure the slot has already returned, and the code is still there
  // for another Enter.
  m_code->clear();
  if (!r.ok) {
    message(r.message, true);
    return;
  }
  m_info->hide();
  showSale(r.index);
}

void TQuickSaleForm::payCash() {
  if (m_sale.empty())
    return;
  const qint64 card = amountOf(m_card);
  // Presets what the card leaves open: a total of 500,000 with 200,000 on the card gives 300,000,
  // and a card amount above the total gives 0 through qMax. The text is then selected, so typing
  // the sum actually handed over replaces it.
  m_cash->setText(QString::number(qMax<qint64>(0, m_sale.total() - card)));
  m_cash->setFocus();
  m_cash->selectAll();
}

void TQuickSaleForm::payCard() {
  if (m_sale.empty())
    return;
  const qint64 cash = amountOf(m_cash);
  // The mirror of payCash(): once the cash covers the total this puts 0 here, so the cash has to
  // be lowered first to split a payment.
  m_card->setText(QString::number(qMax<qint64>(0, m_sale.total() - cash)));
  m_card->setFocus();
  m_card->selectAll();
}

void TQuickSaleForm::save() {
  if (m_sale.empty()) {
    message(QStringLiteral("کالایی در این فروش نیست."), true);
    m_code->setFocus();
    return;
  }
  Counter::FinishResult r;
  if (!storeOrRecord([&] { r = m_sale.finish({amountOf(m_cash), amountOf(m_card)}); }))
    return;
  if (!r.saved) {
    message(r.message, true);
    return;
  }
  // A successful finish() has already reset m_sale, so the number, the id and the change can be
  // taken only from r.
  m_lastFactorId = r.FactorId;
  printReceipt(r.FactorId);
  // Emptying both boxes also blanks the change label, which is why the message below repeats the
  // change to hand back.
  m_cash->clear();
  m_card->clear();
  showSale();
  message(QStringLiteral("فروش شماره %1 ثبت شد؛ باقی مانده به مشتری: %2 ریال")
              .arg(r.FactorNo)
              .arg(Money::GroupedAmount(r.change)),
          false);
  m_code->setFocus();
}

void TQuickSaleForm::printReceipt(qint64 factorId) {
  // The sale's 80 mm receipt on the station's printer; a station without a
  // receipt printer (and the tests) writes it to ReceiptPdfPath.
  QString why;
  bool printed = false;
  storeOrRecord([&] {
    if (!ReceiptPdfPath.isEmpty()) {
      printed = InvoicePrinting::SaveInvoicePdf(factorId, ReceiptPdfPath, &why);
      return;
    }
    if (QPrinterInfo::defaultPrinter().isNull()) {
      why = QStringLiteral("چاپگری تعریف نشده است.");
      return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printed = InvoicePrinting::PrintInvoiceTo(factorId, &printer, &why);
  });
  // printed stays false on each path that did not print, also when storeOrRecord() fails, where
  // why may be empty. The text says that the sale was stored, so that nobody enters it again.
  if (!printed)
    TLib::Message(QStringLiteral("فروش ثبت شد اما رسید چاپ نشد: ") + why, ZvMsgType::Warning, ZvMsgButton::Ok);
}

void TQuickSaleForm::deleteLine() {
  // Without a selected row the last line is meant; an empty sale gives -1.
  const int row = m_grid->currentRow() >= 0 ? m_grid->currentRow() : int(m_sale.invoice().lines.size()) - 1;
  if (!m_sale.removeLine(row))
    return;
  // The selection stays at the same place, on the line that moved up. Deleting row 2 of 3 selects
  // row 1, and deleting the only line gives -1.
  showSale(qMin(row, int(m_sale.invoice().lines.size()) - 1));
  m_code->setFocus();
}

void TQuickSaleForm::chooseCustomer() {
  // The dialog reports its choice through this global. It is zeroed first, or closing the dialog
  // without a choice would apply the customer picked the time before.
  SelectedPersonId = 0;
  PersonSearchHideNew = true;
  TLib::ShowDialog(new TPersonSearchForm);
  if (SelectedPersonId != 0)
    storeOrRecord([&] { m_sale.setCustomer(SelectedPersonId); });
  showSale();
  m_code->setFocus();
}

void TQuickSaleForm::newSale() {
  if (!m_sale.empty() &&
      !TLib::Message(QStringLiteral("ردیف‌های این فروش کنار گذاشته شود؟"), ZvMsgType::Warning, ZvMsgButton::YesNo))
    return;
  storeOrRecord([&] { m_sale.reset(); });
  m_cash->clear();
  m_card->clear();
  showSale();
  m_code->setFocus();
}

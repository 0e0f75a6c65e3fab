/*
 * Lets the user enter or correct one invoice in a dialog, working on the in-memory m_invoice until
 * save() hands it to SaveInvoice. The constructor builds the controls, binds the keys and then
 * loads the invoice in openInvoice(), which keeps a copy in m_opened for telling later whether
 * anything would be lost. The kind, official mark, number and lines go into m_invoice as they
 * change, while the date, comment and cash mark stay in their boxes until a save or a comparison
 * reads them. A line comes from the entry panel or straight from a scanned code, and both ways end
 * in lineTaken(). Globals such as IsNewFactor, EditFactorId and PresetPersonId say what to open
 * and are updated on leaving, and the search windows answer through the Selected globals.
 */
#include "invoices/factorouteditform.h"

#include "catalogue/core/cataloguevalues.h"
#include "catalogue/core/optionlookup.h"
#include "common/appvalues.h"
#include "common/errorlog.h"
#include "common/zverror.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "controls/shamsidateedit.h"
#include "controls/zvgrid.h"
#include "customers/core/customervalues.h"
#include "customers/personsearchform.h"
#include "invoices/core/invoice_store.h"
#include "invoices/core/invoicevalues.h"
#include "invoices/invoicelinesgrid.h"
#include "invoices/kalasearchform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/messagedialog.h"
#include "windowservices/otherstations.h"
#include "windowservices/seams.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace EditorParts;
using namespace Invoices;

namespace {

// One command carries both captions: clearEntry() puts this one back, and detailsEdit() swaps in
// the other while an existing line is being rewritten.
const QString kAddCaption = QStringLiteral("افزودن - Ctrl+Enter");
const QString kRewriteCaption = QStringLiteral("ذخیره - Ctrl+Enter");
const QString kLeaveNewQuestion =
    QStringLiteral("در صورت بازگشت فاکتور حذف خواهد شد از حذف فاکتور اطمینان دارید؟");
const QString kLeaveEditedQuestion =
    QStringLiteral("تغییرات این فاکتور ذخیره نشده است و با بازگشت از بین می‌رود. بازگشت انجام شود؟");
const QString kBadDate = QStringLiteral("تاریخ فاکتور معتبر نیست.");
// save() picks between this text and the next by the error's class: a Busy error gets
// kWriteLockHeld, any other ZvError gets this one.
const QString kNotSaved = QStringLiteral(
    "فاکتور ذخیره نشد: پایگاه داده نوشتن را نپذیرفت (شرح خطا در پرونده خطاها ثبت شد). "
    "آنچه وارد کرده‌اید در همین پنجره مانده است.");
const QString kWriteLockHeld = QStringLiteral(
    "برنامه دیگری (ایستگاه دیگر، ابزار مدیریت یا بازگردانی پشتیبان) در حال نوشتن در پایگاه داده است؛ "
    "فاکتور ذخیره نشد. آنچه وارد کرده‌اید در همین پنجره مانده است؛ چند لحظه بعد دوباره ذخیره کنید.");
const QString kMissing = QStringLiteral("این فاکتور دیگر وجود ندارد.");
// Starts with two line breaks because offerCancellation() appends it to the reason for the
// refusal, in the same message box.
const QString kOfferCancellation =
    QStringLiteral("\n\nفاکتور پذیرفته‌شده ابطال شود و آنچه وارد کرده‌اید فاکتور تازه‌ای شود؟");
const QString kReissued = QStringLiteral("فاکتور قبلی ابطال شد؛ این فاکتور تازه است، آن را بررسی و ذخیره کنید.");

// The box is marked as not data bound: this form itself moves values between the boxes and
// m_invoice. The default length is QLineEdit's own, so leaving it out sets no tighter limit.
ZvEdit *edit(QWidget *parent, const char *name, int maxLength = 32767) {
  auto *e = new ZvEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setDataBound(false);
  e->setMaxLength(maxLength);
  return e;
}


// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both have to be
// tested.
bool isEnter(const QKeyEvent *event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

// Header and lines as the user sees them, to tell whether anything would be lost.
bool sameContent(const Invoice &a, const Invoice &b) {
  // The line counts are compared here as well, which keeps the loop below within b's lines. A
  // header field the user can edit has to be listed here, or a change to it would be dropped
  // without a question on leaving.
  const InvoiceHeader &x = a.header;
  const InvoiceHeader &y = b.header;
  if (x.FactorTypeId != y.FactorTypeId || x.FactorPrintTypeId != y.FactorPrintTypeId || x.FactorNo != y.FactorNo ||
      x.FactorDate != y.FactorDate || x.PersonId != y.PersonId || x.PersonFullName != y.PersonFullName ||
      x.NaghdPay != y.NaghdPay || x.Cmnt != y.Cmnt || a.lines.size() != b.lines.size())
    return false;
  // Lines are compared by position, so moving a line up or down counts as a change even when no
  // value differs.
  for (int i = 0; i < a.lines.size(); ++i) {
    const InvoiceLine &l = a.lines.at(i);
    const InvoiceLine &m = b.lines.at(i);
    if (l.FactorDetailsId != m.FactorDetailsId || l.KalaOptionId != m.KalaOptionId ||
        l.KalaOptionName != m.KalaOptionName || l.Details != m.Details || l.Number != m.Number ||
        l.Price != m.Price || l.Takhfif != m.Takhfif || l.Tax != m.Tax)
      return false;
  }
  return true;
}

} // namespace

TFactorOutEditForm::TFactorOutEditForm(QWidget *parent) : QDialog(parent) {
  setUpDialog(this, QStringLiteral("FactorOutEditForm"), QStringLiteral("ثبت و ویرایش فاکتور"));
  TLib::ResizeWithinScreen(this, QSize(1100, 660));
  buildControls();
  bindKeys();
  TLib::InstallLetterNormalizer(this);
  // Fills the controls, so it has to come after buildControls(). It runs before the dialog is
  // shown, which is why a failed opening can't close the window on the spot.
  openInvoice();
  // The typed values stay whatever another station does; the window only says that its save will be refused.
  new OtherStations(this, {QStringLiteral("Factor")}, [this] { warnIfChangedElsewhere(); });
}

TFactorOutEditForm::~TFactorOutEditForm() {
  // The focus leaves its box now, while the window is whole, and the checks see m_closing.
  m_closing = true;
  if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
    focused->clearFocus();
}

// Creates the commands first, since the buttons and the grid's menu are made from them. The order
// in which the boxes are created is also Qt's default tab order, and bindKeys() follows that chain
// on Enter, so moving a box's creation changes where Enter leads.
void TFactorOutEditForm::buildControls() {
  m_save = addCommand(this, "aSave", QStringLiteral("ذخیره کردن (Ctrl+S)"));
  m_save->setToolTip(QStringLiteral("كليد ميانبر Crl+S"));
  connect(m_save, &QAction::triggered, this, &TFactorOutEditForm::save);
  m_return = addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  m_return->setToolTip(QStringLiteral("كليد ميانبر Esc"));
  connect(m_return, &QAction::triggered, this, &TFactorOutEditForm::back);
  m_saveRecord = addCommand(this, "aSaveRecord", kAddCaption);
  m_saveRecord->setToolTip(QStringLiteral("كليد ميانبر Crl+Enter"));
  connect(m_saveRecord, &QAction::triggered, this, &TFactorOutEditForm::saveRecord);
  m_kalaSearch = addCommand(this, "aKalaSearch", QStringLiteral("؟"));
  connect(m_kalaSearch, &QAction::triggered, this, &TFactorOutEditForm::kalaSearch);
  m_personSearch = addCommand(this, "aPersonSearch", QStringLiteral("؟"));
  connect(m_personSearch, &QAction::triggered, this, &TFactorOutEditForm::personSearch);
  m_delete = addCommand(this, "aDelete", QStringLiteral("حذف کالا"));
  m_delete->setToolTip(QStringLiteral("كليد ميانبر Delete"));
  connect(m_delete, &QAction::triggered, this, &TFactorOutEditForm::deleteLine);
  m_up = addCommand(this, "aUp", QStringLiteral("بالا"));
  connect(m_up, &QAction::triggered, this, &TFactorOutEditForm::moveUp);
  m_down = addCommand(this, "aDown", QStringLiteral("پایین"));
  connect(m_down, &QAction::triggered, this, &TFactorOutEditForm::moveDown);
  m_detailsEdit = addCommand(this, "aDetailsEdit", QStringLiteral("ویرایش"));
  connect(m_detailsEdit, &QAction::triggered, this, &TFactorOutEditForm::detailsEdit);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(headingRow(this, QStringLiteral("ثبت و ویرایش فاکتور"), &m_info));

  // Header, in tab order: customer, kind, official, number, date.
  auto *header = new QGroupBox(this);
  header->setObjectName(QStringLiteral("HeaderPanel"));
  auto *headerRow = new QHBoxLayout(header);
  m_person = edit(header, "PersonFullNameEdit", 100);
  m_person->setMinimumWidth(260);
  m_kind = new ZvCombo(header);
  m_kind->setObjectName(QStringLiteral("FactorTypeCombo"));
  // The values are the FactorTypeId numbers as text: showHeader() selects an item by them and
  // kindChosen() turns the chosen one back into a number.
  m_kind->addValueItem(QStringLiteral("فروش"), QStringLiteral("1"));
  m_kind->addValueItem(QStringLiteral("خرید"), QStringLiteral("2"));
  m_kind->addValueItem(QStringLiteral("پیش فاکتور"), QStringLiteral("3"));
  m_official = new QCheckBox(QStringLiteral(" فاکتور رسمی "), header);
  m_official->setObjectName(QStringLiteral("OfficialCheck"));
  m_number = edit(header, "FactorNoEdit", 18);
  m_number->setLayoutDirection(Qt::LeftToRight); // a number
  m_number->setMaximumWidth(110);
  m_date = new ShamsiDateEdit(header);
  m_date->setObjectName(QStringLiteral("FactorDateEdit"));
  m_date->setMaximumWidth(120);
  auto label = [this](const QString &text, QWidget *buddy) {
    auto *l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  headerRow->addWidget(label(QStringLiteral("شخص :"), m_person));
  headerRow->addLayout(fieldWithCommand(header, m_person, m_personSearch), 3);
  headerRow->addSpacing(12);
  headerRow->addWidget(label(QStringLiteral("نوع :"), m_kind));
  headerRow->addWidget(m_kind);
  headerRow->addWidget(m_official);
  headerRow->addSpacing(12);
  headerRow->addWidget(label(QStringLiteral("ش فاکتور :"), m_number));
  headerRow->addWidget(m_number);
  headerRow->addWidget(label(QStringLiteral("تاریخ :"), m_date));
  headerRow->addWidget(m_date);
  layout->addWidget(header);

  // The entry panel of one line.
  auto *entry = new QGroupBox(this);
  entry->setObjectName(QStringLiteral("EntryPanel"));
  // Kept as a member because its enabled state is the switch for line entry: disabling the group
  // box disables the boxes in it, and the handlers that act on the entry row test it first.
  m_entry = entry;
  auto *grid = new QGridLayout(entry);
  // The goods box takes a code or a barcode (a scanner types it with Enter) or
  // the start of a name for the goods search.
  m_kalaName = edit(entry, "KalaNameEdit", 50);
  m_kalaName->setPlaceholderText(QStringLiteral("کد، بارکد یا نام"));
  m_details = edit(entry, "DetailsEdit", 100);
  m_quantity = edit(entry, "QuantityEdit", 10);
  m_quantity->setLayoutDirection(Qt::LeftToRight); // a number
  m_stock = edit(entry, "StockEdit", 20);
  m_stock->setLayoutDirection(Qt::LeftToRight); // a number
  m_stock->setReadOnly(true);
  m_stock->setEnabled(false);
  m_price = edit(entry, "PriceEdit", 26);
  m_price->setLayoutDirection(Qt::LeftToRight); // an amount
  m_discount = edit(entry, "DiscountEdit", 26);
  m_discount->setLayoutDirection(Qt::LeftToRight); // an amount
  m_discountUnit = new ZvCombo(entry);
  m_discountUnit->setObjectName(QStringLiteral("DiscountUnitCombo"));
  // saveRecord() reads "2" as a percentage and anything else as Rials. detailsEdit() sets "1" by
  // this value, so the values matter and not the captions.
  m_discountUnit->addValueItem(QStringLiteral("ریال"), QStringLiteral("1"));
  m_discountUnit->addValueItem(QStringLiteral("%"), QStringLiteral("2"));
  m_discountUnit->setCurrentIndex(0);
  m_saveRecordButton = commandButton(entry, m_saveRecord);
  // With autoDefault on, Enter presses this button once it has the focus, so a line can be entered
  // from the goods box to the add button by Enter alone.
  m_saveRecordButton->setAutoDefault(true);
  grid->addWidget(label(QStringLiteral("نام کالا :"), m_kalaName), 0, 0);
  grid->addLayout(fieldWithCommand(entry, m_kalaName, m_kalaSearch), 0, 1);
  grid->addWidget(label(QStringLiteral("شرح کالا :"), m_details), 0, 2);
  grid->addWidget(m_details, 0, 3, 1, 5);
  grid->addWidget(label(QStringLiteral("تعداد :"), m_quantity), 1, 0);
  grid->addWidget(m_quantity, 1, 1);
  grid->addWidget(label(QStringLiteral("موجودي :"), m_stock), 1, 2);
  grid->addWidget(m_stock, 1, 3);
  grid->addWidget(label(QStringLiteral("قیمت :"), m_price), 1, 4);
  grid->addWidget(m_price, 1, 5);
  grid->addWidget(label(QStringLiteral("تخفیف :"), m_discount), 1, 6);
  auto *discountRow = new QHBoxLayout;
  discountRow->addWidget(m_discount, 1);
  discountRow->addWidget(m_discountUnit);
  grid->addLayout(discountRow, 1, 7);
  grid->addWidget(m_saveRecordButton, 1, 8);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(3, 1);
  grid->setColumnStretch(5, 1);
  grid->setColumnStretch(7, 1);
  layout->addWidget(entry);

  // The lines.
  m_grid = new ZvGrid(this);
  m_grid->setObjectName(QStringLiteral("DetailsGrid"));
  InvoiceLinesGrid::SetColumns(m_grid);
  m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
  // The grid's menu lives only while it is open.
  connect(m_grid->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("DetailsGridMenu"));
    // popup() returns before the user has chosen, so the menu can't be a local object; it is
    // created on the heap and deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(m_up);
    menu->addAction(m_delete);
    menu->addAction(m_detailsEdit);
    menu->addAction(m_down);
    // A scroll area's view reports the position in its viewport's coordinates, so the viewport
    // does the mapping; mapping from the view would shift the menu by the headers.
    menu->popup(m_grid->view()->viewport()->mapToGlobal(pos));
  });
  connect(m_grid, &ZvGrid::cellClicked, this, [this](int row, const QString &) {
    // detailsEdit() works on the current row, so the clicked row has to become current before the
    // command is triggered.
    m_grid->setCurrentRow(row);
    m_detailsEdit->trigger();
  });
  auto *gridRow = new QHBoxLayout;
  gridRow->addWidget(m_grid, 1);
  auto *lineCommands = new QVBoxLayout;
  for (QAction *a : {m_up, m_down, m_delete}) {
    QPushButton *b = commandButton(this, a);
    b->setAutoDefault(false);
    b->setToolTip(a->toolTip());
    lineCommands->addWidget(b);
  }
  lineCommands->addStretch();
  gridRow->addLayout(lineCommands);
  layout->addLayout(gridRow, 1);

  // Comment and cash.
  auto *bottom = new QHBoxLayout;
  m_cmnt = edit(this, "CmntEdit", 250);
  m_cash = new QCheckBox(QStringLiteral("نقدی :  "), this);
  m_cash->setObjectName(QStringLiteral("NaghdPayCheck"));
  bottom->addWidget(label(QStringLiteral("توضیحات  :"), m_cmnt));
  bottom->addWidget(m_cmnt, 1);
  bottom->addWidget(m_cash);
  layout->addLayout(bottom);

  auto *commands = saveReturnRow(this, m_save, m_return);
  layout->addLayout(commands);
  for (QPushButton *b : findChildren<QPushButton *>())
    if (b->objectName() == QLatin1String("SaveButton") || b->objectName() == QLatin1String("ReturnButton")) {
      // Neither button may be the dialog's default. bindKeys() lets Enter through in the grid, for
      // instance, and a QDialog would then press its default button and save or leave unasked.
      b->setAutoDefault(false);
      b->setDefault(false);
      b->setToolTip(b->objectName() == QLatin1String("SaveButton") ? m_save->toolTip() : m_return->toolTip());
    }

  // Typing formatters.
  connect(m_quantity, &QLineEdit::textChanged, this, [this] { TLib::NumberEdit(m_quantity); });
  // textChanged, unlike textEdited, also fires for setText, so amounts that detailsEdit() or
  // kalaSearch() puts in the boxes are formatted too. showNumber() blocks the signal for the
  // number box.
  connect(m_number, &QLineEdit::textChanged, this, [this] { TLib::NumberEdit(m_number); });
  connect(m_price, &QLineEdit::textChanged, this, [this] { TLib::PriceEdit(m_price); });
  connect(m_discount, &QLineEdit::textChanged, this, [this] { TLib::PriceEdit(m_discount); });

  // Header changes.
  connect(m_kind, &QComboBox::activated, this, [this] { kindChosen(); });
  // toggled fires for setChecked as well. personSearch() relies on that to re-price the lines,
  // while showHeader() and officialToggled() block it when they only set the mark.
  connect(m_official, &QCheckBox::toggled, this, &TFactorOutEditForm::officialToggled);
  // textEdited fires for the user's typing and not for setText. Otherwise filling in a chosen
  // product or a loaded number would count as typed and undo the choice.
  connect(m_number, &QLineEdit::textEdited, this, &TFactorOutEditForm::numberEdited);
  // Text typed in the goods box is a new lookup, no longer the chosen option.
  connect(m_kalaName, &QLineEdit::textEdited, this, [] { CurrentKalaOptionId = 0; });
  // A name typed by hand is no longer the chosen customer.
  connect(m_person, &QLineEdit::textEdited, this, [this] { m_invoice.header.PersonId = 0; });
  // Not while closing: the focus leaves every box when the window goes.
  onLeave(m_kind, [this] {
    if (!m_closing)
      setEntryEnabled(true);
  });
  onLeave(m_official, [this] {
    if (!m_closing)
      setEntryEnabled(true);
  });
  onLeave(m_number, [this] {
    if (!m_closing)
      numberLeft();
  });
}

// The handler gets a key and the widget it was meant for; true means it has been dealt with here,
// false leaves it to that widget.
void TFactorOutEditForm::bindKeys() {
  new KeyPreview(this, [this](QKeyEvent *event, QWidget *receiver) {
    // Qt adds KeypadModifier to the keypad's Enter. It is masked out so that the comparisons below
    // treat both Enter keys alike.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
      if (isEnter(event)) {
        // With line entry switched off the key does nothing, yet it still counts as handled and
        // doesn't reach the box that has the focus.
        if (m_entry->isEnabled())
          m_saveRecord->trigger();
        return true;
      }
      if (event->key() == Qt::Key_Delete) {
        // Needs Ctrl, since a plain Delete is left to the box being edited.
        m_delete->trigger();
        return true;
      }
      if (event->key() == Qt::Key_S) {
        m_save->trigger();
        return true;
      }
      if (event->key() == Qt::Key_F) {
        if (m_entry->isEnabled())
          m_kalaSearch->trigger();
        return true;
      }
      return false;
    }
    if (mods != Qt::NoModifier || !isEnter(event))
      return false;
    // Enter: the searches from their boxes, the date to the goods, else the next box.
    if (receiver == m_person) {
      m_personSearch->trigger();
      return true;
    }
    if (receiver == m_kalaName) {
      goodsEntered();
      return true;
    }
    if (receiver == m_date) {
      // The panel has to be enabled first, because a disabled box can't take the focus.
      setEntryEnabled(true);
      m_kalaName->setFocus(Qt::TabFocusReason);
      return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(receiver); combo && combo->view()->isVisible())
      return false; // the open list takes its Enter
    if (qobject_cast<QAbstractButton *>(receiver) && receiver != m_official && receiver != m_cash)
      return false; // Enter on a button presses it
    if (receiver == m_grid->view() || m_grid->isAncestorOf(receiver))
      return false;
    if (!isAncestorOf(receiver))
      return false;
    // Next box in tab order; of the command buttons only the add button is a stop.
    QWidget *next = receiver->nextInFocusChain();
    // The focus chain is a ring, so coming back to the receiver means there is no other stop and
    // the focus stays. Disabled and hidden boxes are passed over: Enter in the quantity box skips
    // the stock box, which stays disabled, and lands in the price box.
    while (next && next != receiver) {
      const bool button = qobject_cast<QAbstractButton *>(next) && next != m_official && next != m_cash &&
                          next != m_saveRecordButton;
      if (isAncestorOf(next) && next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) &&
          !button)
        break;
      next = next->nextInFocusChain();
    }
    if (next && next != receiver)
      next->setFocus(Qt::TabFocusReason);
    return true;
  });
}

// ---- Opening ----------------------------------------------------------------------

void TFactorOutEditForm::openInvoice() {
  // A line half-loaded in an earlier opening must not be rewritten here.
  AddingLine = true;
  CurrentKalaOptionId = 0;
  m_editIndex = -1;
  // Turns false when the load fails, the invoice is gone or it may not be edited. The controls are
  // filled even then, from whatever m_invoice holds, and the window is closed at the end.
  bool ok = true;
  if (IsNewFactor) {
    ok = storeOrRecord([this] { m_invoice = NewInvoice(DefaultFactorTypeId, PresetPersonId); });
    // On a new invoice line entry stays off until the header has been dealt with: choosing a kind,
    // leaving the kind or official box, or Enter in the date box switches it on.
    setEntryEnabled(false);
  } else {
    std::optional<Invoice> loaded;
    ok = storeOrRecord([&] { loaded = LoadInvoice(EditFactorId); });
    // A failed read and a missing row are told apart: ok is still true when the query ran and
    // found nothing, and only then is the invoice reported as gone.
    if (ok && !loaded) {
      TLib::Message(kMissing, ZvMsgType::Error, ZvMsgButton::Ok);
      ok = false;
    }
    if (loaded)
      m_invoice = *loaded;
    // NotEditable() gives the reason for a refusal, or nothing when the invoice may be edited; it
    // is asked only when an invoice was loaded.
    if (const auto refused = loaded ? NotEditable(*loaded) : std::nullopt) {
      TLib::Message(*refused, ZvMsgType::Information, ZvMsgButton::Ok);
      ok = false;
    }
    setEntryEnabled(true);
  }
  // The state that hasUnsavedChanges() compares with. It is taken before the user can touch
  // anything and renewed after a successful save.
  m_opened = m_invoice;
  showHeader();
  showLines(-1);
  clearEntry();
  if (!ok) {
    m_closing = true;
    // The constructor is still running, so the rejection waits for the event loop, when the dialog
    // has been started and can end. QDialog::reject is called directly because the override goes
    // to back(), which returns at once while m_closing is set.
    QTimer::singleShot(0, this, [this] { QDialog::reject(); });
  }
}

// Compares the row version in the database with the one m_invoice was loaded with. A new invoice
// has no row to compare, and a failed read gives no warning, as it says nothing about the row.
void TFactorOutEditForm::warnIfChangedElsewhere() {
  if (m_invoice.isNew() || m_closing)
    return;
  std::optional<qint64> version;
  if (!storeOrRecord([&] { version = StoredRowVersion(m_invoice.header.FactorId); }))
    return;
  if (!version)
    message(Msg::DeletedWhileOpen, true);
  else if (*version != m_invoice.storedRowVersion)
    message(Msg::ChangedWhileOpen, true);
}

void TFactorOutEditForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // A preset customer is already filled in by openInvoice(), so the focus goes past the customer
  // box to the kind.
  if (IsNewFactor && PresetPersonId != 0) {
    PresetPersonId = 0; // used: the next new invoice starts without it
    m_kind->setFocus();
  } else if (IsNewFactor) {
    m_person->setFocus();
  } else {
    m_kalaName->setFocus();
  }
}

void TFactorOutEditForm::showHeader() {
  const InvoiceHeader &h = m_invoice.header;
  // Filling the controls must not look like the user's work: without the blockers, setting the
  // official mark would run officialToggled() and re-price the lines just loaded.
  const QSignalBlocker b1(m_kind), b2(m_official), b3(m_number), b4(m_person);
  m_person->setText(h.PersonFullName);
  m_kind->setValue(QString::number(h.FactorTypeId));
  m_official->setChecked(h.official());
  showNumber();
  m_date->setText(h.FactorDate);
  m_cmnt->setText(h.Cmnt);
  m_cash->setChecked(h.NaghdPay);
}

void TFactorOutEditForm::showNumber() {
  const QSignalBlocker block(m_number);
  // A number of 0 means that none is set yet, so the box is left empty instead of showing a zero.
  m_number->setText(m_invoice.header.FactorNo > 0 ? QString::number(m_invoice.header.FactorNo) : QString());
}

void TFactorOutEditForm::showLines(int current) {
  InvoiceLinesGrid::ShowLines(m_grid, m_invoice.lines, current);
}

// ---- Header -------------------------------------------------------------------------

void TFactorOutEditForm::setEntryEnabled(bool enabled) {
  m_entry->setEnabled(enabled);
  m_stock->setEnabled(false); // shown, never typed
}

void TFactorOutEditForm::kindChosen() {
  // Text that isn't a number reads as 0, which is below Sale, so an empty or unknown choice falls
  // back to a sale and the combo is set to match.
  int kind = m_kind->value().toInt();
  if (kind < Sale || kind > ProForma) {
    kind = Sale;
    const QSignalBlocker block(m_kind);
    m_kind->setValue(QStringLiteral("1"));
  }
  storeOrRecord([&] { SetKind(m_invoice, kind); });
  // A stored pro-forma made a sale here is dated today, as its conversion is.
  if (!m_invoice.isNew() && m_invoice.storedTypeId == ProForma && kind == Sale)
    m_date->setText(Today());
  // The number and the stock are shown again because both depend on the kind: numbers are taken
  // per kind and official mark, and a purchase shows the plain stock figure.
  showNumber();
  showStock();
  setEntryEnabled(true);
}

void TFactorOutEditForm::officialToggled(bool checked) {
  QString why;
  bool changed = false;
  storeOrRecord([&] { changed = SetOfficial(m_invoice, checked, &why); });
  // changed also stays false when the store call fails, so both a refusal and an error put the
  // check mark back. The blocker keeps that from running this method again. Only a refusal that
  // gives a reason shows a message.
  if (!changed) {
    const QSignalBlocker block(m_official);
    m_official->setChecked(!checked);
    if (!why.isEmpty())
      message(why, true);
    return;
  }
  // The lines are redrawn because the official mark re-prices them; the current row is passed on
  // so that the selection isn't lost.
  showLines(m_grid->currentRow());
  showNumber();
}

void TFactorOutEditForm::numberEdited(const QString &text) {
  // The number typed is its digits: a stray letter is dropped, never the number.
  const ParsedAmount n = ParseAmount(TLib::GetNumber(TLib::LatinDigits(text)));
  // Typing "12a" leaves FactorNo at 12 and marks it as typed. An empty box, or a zero, gives 0 and
  // not typed, which tells numberLeft() to supply a number.
  if (n.status == ParsedAmount::Ok && n.value > 0) {
    m_invoice.header.FactorNo = n.value;
    m_invoice.header.FactorNoTyped = true;
  } else {
    m_invoice.header.FactorNo = 0;
    m_invoice.header.FactorNoTyped = false;
  }
}

void TFactorOutEditForm::numberLeft() {
  InvoiceHeader &h = m_invoice.header;
  if (!h.FactorNoTyped) {
    // Emptied: the number comes from the pair again.
    if (h.FactorNo == 0)
      storeOrRecord([&] {
        // If the kind and the official mark are again those the invoice was stored with, it gets
        // its stored number back instead of a new one. A stored invoice numbered 57 whose box is
        // emptied returns to 57; after a change of kind it gets the next number of the new pair.
        const bool storedPair = !m_invoice.isNew() && h.FactorTypeId == m_invoice.storedTypeId &&
                                h.FactorPrintTypeId == m_invoice.storedPrintTypeId;
        h.FactorNo = storedPair ? m_invoice.storedFactorNo : NextFactorNo(h.FactorTypeId, h.FactorPrintTypeId);
      });
    showNumber();
    return;
  }
  bool taken = false;
  storeOrRecord([&] { taken = FactorNoTaken(h.FactorTypeId, h.FactorPrintTypeId, h.FactorNo, h.FactorId); });
  if (!taken)
    return;
  Seams::messageBox(this, QMessageBox::Warning, QApplication::applicationDisplayName(), Msg::DuplicateNumber,
                    QMessageBox::Ok);
  // clear() doesn't fire textEdited, so numberEdited() won't run and the header's number has to be
  // reset by hand. With 0 and not typed, leaving the empty box again brings a number from the
  // pair.
  m_number->clear();
  h.FactorNo = 0;
  h.FactorNoTyped = false;
  // The focus is still on its way to another box, so it is brought back once that move has
  // finished.
  QTimer::singleShot(0, m_number, [this] { m_number->setFocus(); });
}

// Copies the values that aren't written to m_invoice while typing, so it has to run before
// m_invoice is checked or saved. hasUnsavedChanges() reads the same four boxes, and a field added
// here belongs there too.
void TFactorOutEditForm::readHeader() {
  InvoiceHeader &h = m_invoice.header;
  h.PersonFullName = m_person->text().trimmed();
  h.FactorDate = m_date->text().trimmed();
  h.Cmnt = m_cmnt->text();
  h.NaghdPay = m_cash->isChecked();
}

void TFactorOutEditForm::personSearch() {
  // The search answers through this global, so it is cleared first: if it is still 0 afterwards,
  // nothing was chosen and the header stays as it was.
  SelectedPersonId = 0;
  PersonSearchHideNew = true;
  auto *search = new TPersonSearchForm;
  // A name typed in the box, not chosen yet, is where the search starts.
  if (m_invoice.header.PersonId == 0)
    search->setSearchText(m_person->text());
  TLib::ShowDialog(search);
  if (SelectedPersonId == 0)
    return;
  m_invoice.header.PersonId = SelectedPersonId;
  m_invoice.header.PersonFullName = SelectedPersonName;
  {
    const QSignalBlocker block(m_person);
    m_person->setText(SelectedPersonName);
  }
  std::optional<InvoicePerson> person;
  storeOrRecord([&] { person = LoadInvoicePerson(SelectedPersonId); });
  // If the customer can't be read, the choice still stands and the official mark is left alone.
  if (person) {
    const bool official = OfficialFromSearch(*person);
    if (official != m_official->isChecked())
      m_official->setChecked(official); // re-prices through officialToggled
  }
  m_kind->setFocus();
}

// ---- Lines ----------------------------------------------------------------------------

void TFactorOutEditForm::message(const QString &text, bool error) {
  TLib::InformationLabel(m_info, text, error ? TLib::FailureColor() : TLib::SuccessColor(), false);
}

void TFactorOutEditForm::clearEntry() {
  // The discount unit isn't reset, so the next line starts with the unit last used. AddingLine and
  // m_editIndex are also left alone; the callers set them.
  for (ZvEdit *e : {m_kalaName, m_details, m_quantity, m_stock, m_price, m_discount})
    e->clear();
  CurrentKalaOptionId = 0;
  m_saveRecord->setText(kAddCaption);
  m_saveRecordButton->setText(kAddCaption);
}

void TFactorOutEditForm::showStock() {
  // Without a chosen product there is no stock to show, as after clearEntry() or while a code is
  // being typed.
  if (CurrentKalaOptionId == 0) {
    m_stock->clear();
    return;
  }
  std::optional<EntryOption> option;
  std::optional<qint64> available;
  storeOrRecord([&] {
    option = LoadEntryOption(CurrentKalaOptionId);
    // m_editIndex tells the store which line is being rewritten, or -1 while one is being added,
    // so it has to be set before this method is called. If the read fails, both values stay empty
    // and the box is cleared.
    available = AvailableStock(m_invoice, CurrentKalaOptionId, m_editIndex);
  });
  // What this line may still take on a sale or pro-forma; the figure itself on a purchase.
  if (available)
    m_stock->setText(QString::number(*available));
  else if (option && option->stock)
    m_stock->setText(QString::number(*option->stock));
  else
    m_stock->clear();
}

void TFactorOutEditForm::kalaSearch() {
  // The command can still be triggered while the panel is disabled, since disabling the panel
  // doesn't disable the action.
  if (!m_entry->isEnabled())
    return;
  SelectedKalaId = 0;
  auto *search = new TKalaSearchForm;
  // What was typed in the goods box and not chosen yet is where the search starts.
  if (CurrentKalaOptionId == 0)
    search->setSearchText(m_kalaName->text());
  TLib::ShowDialog(search);
  if (SelectedKalaId == 0)
    return;
  CurrentKalaOptionId = SelectedKalaOptionId;
  std::optional<EntryOption> option;
  storeOrRecord([&] { option = LoadEntryOption(CurrentKalaOptionId); });
  m_kalaName->setText(SelectedKalaName);
  // The description starts as the product's name, a space and the option's name: "Tea" and "500 g"
  // give "Tea 500 g". The user can change it before adding the line.
  m_details->setText(SelectedKalaName + QLatin1Char(' ') + SelectedKalaOptionName);
  m_quantity->setText(QStringLiteral("1"));
  m_price->setText(option ? QString::number(option->price) : QString());
  m_discount->setText(QStringLiteral("0"));
  showStock();
  m_details->setFocus();
}

void TFactorOutEditForm::goodsEntered() {
  if (!m_entry->isEnabled())
    return;
  const QString typed = m_kalaName->text();
  // With a product already chosen, or only blanks in the box, there is no code to look up, so
  // Enter opens the search. Otherwise the text is tried as a code first, and a match adds the line
  // without passing through the entry panel.
  if (CurrentKalaOptionId != 0 || TLib::TrimBlanks(typed).isEmpty()) {
    m_kalaSearch->trigger();
    return;
  }
  std::optional<TLib::OptionMatch> found;
  if (!storeOrRecord([&] { found = TLib::FindOptionByCode(typed); }))
    return;
  if (!found) {
    m_kalaSearch->trigger(); // a name, or a code several options share
    return;
  }
  LineResult result;
  // A product without a name of its own goes by its option's name, so the line isn't left
  // nameless.
  const QString name = found->KalaName.isEmpty() ? found->KalaOptionName : found->KalaName;
  if (!storeOrRecord([&] { result = AddOneOfOption(m_invoice, found->KalaOptionId, name, found->KalaOptionName); }))
    return;
  if (!result.ok) {
    if (!result.message.isEmpty())
      message(result.message, true);
    // The refused code is selected, so the next scan replaces it instead of being added to its
    // end.
    m_kalaName->selectAll();
    return;
  }
  lineTaken(result.index); // ready for the next scan
}

void TFactorOutEditForm::saveRecord() {
  if (!m_entry->isEnabled())
    return;
  LineEntry e;
  // The boxes are passed on as text, and EnterLine() answers with the line's index or a refusal.
  // On a refusal the entry row keeps its contents, so the user corrects it instead of typing it
  // again.
  e.kalaOptionId = CurrentKalaOptionId;
  e.kalaOptionName = m_kalaName->text();
  e.details = m_details->text();
  e.quantity = m_quantity->text();
  e.price = m_price->text();
  e.discount = m_discount->text();
  e.discountUnit = m_discountUnit->value() == QLatin1String("2") ? DiscountUnit::Percent : DiscountUnit::Rial;
  // -1 appends a line; any other value is the index of the line to replace. Rewriting the third
  // line passes 2.
  const int replace = AddingLine ? -1 : m_editIndex;
  LineResult result;
  if (!storeOrRecord([&] { result = EnterLine(m_invoice, e, replace); }))
    return;
  if (!result.ok) {
    if (!result.message.isEmpty())
      message(result.message, true);
    return;
  }
  lineTaken(result.index);
}

// A line was added or changed: shown and current, the entry row cleared for the next one.
void TFactorOutEditForm::lineTaken(int index) {
  // Takes away the message of an earlier refusal, which no longer applies once a line has been
  // taken.
  m_info->hide();
  showLines(index);
  AddingLine = true;
  m_editIndex = -1;
  clearEntry();
  m_kalaName->setFocus();
}

void TFactorOutEditForm::detailsEdit() {
  const int row = m_grid->currentRow();
  if (row < 0 || row >= m_invoice.lines.size())
    return;
  const InvoiceLine &line = m_invoice.lines.at(row);
  AddingLine = false;
  // Set before showStock() below, which passes it on so that the stock is worked out for this line
  // and not for an added one.
  m_editIndex = row;
  setEntryEnabled(true);
  // The goods box gets the option's name, since saveRecord() sends this box back as
  // kalaOptionName.
  m_kalaName->setText(line.KalaOptionName);
  m_details->setText(line.Details);
  m_quantity->setText(QString::number(line.Number));
  m_price->setText(QString::number(line.Price));
  // The stored discount is in Rials: so must be the unit, or it would be read as a percentage.
  m_discount->setText(QString::number(line.Takhfif));
  m_discountUnit->setValue(QStringLiteral("1"));
  // Set in code because setText above doesn't count as typing. Without it the line would be stored
  // with no product, or with the one chosen before.
  CurrentKalaOptionId = line.KalaOptionId;
  showStock();
  m_saveRecord->setText(kRewriteCaption);
  m_saveRecordButton->setText(kRewriteCaption);
}

void TFactorOutEditForm::deleteLine() {
  const int row = m_grid->currentRow();
  if (row < 0 || row >= m_invoice.lines.size())
    return;
  RemoveLine(m_invoice, row);
  // m_editIndex has to go on pointing at the same line. If row 1 is deleted while row 4 is being
  // rewritten, that line moves up to row 3 and the index follows; otherwise the next store would
  // overwrite its neighbour.
  if (row == m_editIndex) {
    // The line being rewritten is gone: the next store appends.
    AddingLine = true;
    m_editIndex = -1;
    clearEntry();
  } else if (m_editIndex > row) {
    --m_editIndex;
  }
  // Keeps the selection in place, or on the new last line. Deleting the last of three lines gives
  // min(2, 1) = 1; deleting the only line gives -1, no current row.
  showLines(std::min(row, int(m_invoice.lines.size()) - 1));
  showStock();
}

void TFactorOutEditForm::moveLine(int delta) {
  const int row = m_grid->currentRow();
  if (!MoveLine(m_invoice, row, delta))
    return;
  // The two lines change places, so an index on either one follows its line. If row 2 is being
  // rewritten and row 1 moves down, the edited line is now row 1.
  if (m_editIndex == row)
    m_editIndex = row + delta;
  else if (m_editIndex == row + delta)
    m_editIndex = row;
  showLines(row + delta);
}

void TFactorOutEditForm::moveUp() { moveLine(-1); }
void TFactorOutEditForm::moveDown() { moveLine(1); }

// ---- Save and leave ---------------------------------------------------------------------

void TFactorOutEditForm::save() {
  // The date check below looks at the header as well as the box, so the boxes are read first.
  readHeader();
  if (!m_date->isValid() || m_invoice.header.FactorDate.isEmpty()) {
    TLib::Message(kBadDate, ZvMsgType::Error, ZvMsgButton::Ok);
    m_date->setFocus();
    return;
  }
  SaveResult result;
  // Catches the error itself instead of using storeOrRecord(), because the user's message depends
  // on the error's class.
  try {
    result = SaveInvoice(m_invoice);
  } catch (const ZvError &error) {
    // Nothing was written and the window keeps every typed value for another try.
    // The engine's own words go to the error log, never to the user.
    ErrorLog::append(ErrorLog::formatLine(error, objectName(), windowTitle()));
    TLib::Message(error.className() == QLatin1String(ZvErrorClass::Busy) ? kWriteLockHeld : kNotSaved,
                  ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  }
  // Tested before the general refusal below: here the user is offered a way on and not just the
  // reason.
  if (result.correctionRefused) {
    offerCancellation(result.message);
    return;
  }
  if (!result.saved) {
    TLib::Message(result.message,
                  result.kind == MessageKind::Information ? ZvMsgType::Information : ZvMsgType::Error,
                  ZvMsgButton::Ok);
    if (result.message == Msg::DuplicateNumber)
      m_number->setFocus();
    return;
  }
  if (!result.message.isEmpty())
    TLib::Message(result.message, ZvMsgType::Information, ZvMsgButton::Ok);
  // Hands the result to whoever opened the window: the invoice now exists, under this ID.
  // LastSavedFactorId is set only when a preview is to follow.
  IsNewFactor = false;
  EditFactorId = m_invoice.header.FactorId;
  if (OpenPreviewAfterSave)
    LastSavedFactorId = m_invoice.header.FactorId;
  PresetPersonId = 0;
  m_opened = m_invoice;
  // Set before accept(), so that the focus leaving the number box as the window goes doesn't start
  // another number check.
  m_closing = true;
  accept();
}

// The accepted sale cannot take this change: cancel it and keep what was typed
// as a new invoice, which the user checks and saves.
void TFactorOutEditForm::offerCancellation(const QString &refusal) {
  if (!TLib::Message(refusal + kOfferCancellation, ZvMsgType::Warning, ZvMsgButton::YesNo))
    return;
  RemoveResult removed;
  if (!storeOrRecord([&] { removed = RemoveInvoice(m_invoice.header.FactorId); }))
    return;
  // Any outcome other than a cancellation stops here. m_invoice hasn't been touched yet, so it is
  // still the stored invoice with the user's changes.
  if (removed.outcome != RemoveResult::Cancelled) {
    TLib::Message(removed.message, ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  }
  // Comes after the cancellation has succeeded, so the typed values never become a new invoice
  // beside a sale that still stands. showHeader() below doesn't lose what was typed, because
  // save() had already read the boxes into m_invoice.
  storeOrRecord([this] { AsNewInvoice(m_invoice); });
  IsNewFactor = true;
  EditFactorId = 0;
  showHeader();
  showLines(-1);
  message(kReissued, false);
}

bool TFactorOutEditForm::hasUnsavedChanges() const {
  // Works on a copy, so asking the question doesn't change the invoice. The kind, number and lines
  // are already current in m_invoice.
  Invoice now = m_invoice;
  now.header.PersonFullName = m_person->text().trimmed();
  now.header.FactorDate = m_date->text().trimmed();
  now.header.Cmnt = m_cmnt->text();
  now.header.NaghdPay = m_cash->isChecked();
  return !sameContent(now, m_opened);
}

void TFactorOutEditForm::back() {
  // Once leaving has been decided, a second request must not ask again or reject twice.
  if (m_closing)
    return;
  // A new invoice brings the question even when nothing was typed; a stored one only if something
  // differs from m_opened.
  if (m_invoice.isNew()) {
    if (!TLib::Message(kLeaveNewQuestion, ZvMsgType::Warning, ZvMsgButton::YesNo))
      return;
    IsNewFactor = false;
  } else if (hasUnsavedChanges() && !TLib::Message(kLeaveEditedQuestion, ZvMsgType::Warning, ZvMsgButton::YesNo)) {
    return;
  }
  EditFactorId = 0;
  PresetPersonId = 0;
  m_closing = true;
  QDialog::reject();
}

// QDialog calls reject() on Esc, so the key goes through the same questions as the return button.
void TFactorOutEditForm::reject() { back(); }

void TFactorOutEditForm::closeEvent(QCloseEvent *event) {
  if (m_closing) {
    QDialog::closeEvent(event);
    return;
  }
  // The close is refused first and left to back(): if the user agrees, back() ends the dialog
  // through QDialog::reject(); if not, the window simply stays open.
  event->ignore();
  back();
}

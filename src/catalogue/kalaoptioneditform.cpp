/*
 * Edits one goods option, from its name and price to its stock and tax data, and stores it as a
 * new row or over the existing one. The caller sets IsNewKalaOption, PresetKalaId and, for a
 * change, EditKalaOptionId before the constructor runs, which fills the combos first and then the
 * fields. The kind governs the stock: kindChanged() locks and empties both stock fields for a
 * service, and save() stores none for them. save() runs the checks, converts the texts into a
 * record and reports through KalaOptionSaved and EditKalaOptionId.
 */
#include "catalogue/kalaoptioneditform.h"

#include "catalogue/core/catalogue_store.h"
#include "catalogue/core/optionlookup.h"
#include "catalogue/core/cataloguevalues.h"
#include "windowservices/editorparts.h"
#include "catalogue/kalaeditform.h"
#include "common/zverror.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "taxpayers/core/taxsettings.h"
#include "windowservices/dialogservices.h"
#include "windowservices/messagedialog.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace EditorParts;

namespace {
// Values of the kind and state combos.
const char *const kGoodsValue = "0";
// The stored kind is a boolean that is true for goods, so true goes with "0" and false with "1".
// The combo value must not be read as that boolean.
const char *const kServiceValue = "1";
// In an EAN-13 the first twelve digits weigh 1 and 3 in turn, and the last one fills the sum up to
// a multiple of ten. For 123456789012 the sum is 26 + 3 x 22 = 92, so the thirteenth digit has to
// be 8.
const QString kBadEan13 = QStringLiteral("بارکد ۱۳ رقمی معتبر نیست: رقم کنترل آن با رقم‌های دیگر نمی‌خواند.");

// Shows a stored boolean that may also be NULL, with the combo's signals held back while it is
// set.
void selectBool(ZvCombo *box, const std::optional<bool> &value, const QString &trueValue,
                const QString &falseValue) {
  const QSignalBlocker block(box);
  if (value)
    box->setValue(*value ? trueValue : falseValue);
  else
    box->setCurrentIndex(-1); // never set: the user has to choose
}
} // namespace

TKalaOptionEditForm::TKalaOptionEditForm(QWidget *parent) : QDialog(parent) {
  setUpDialog(this, QStringLiteral("KalaOptionEditForm"), QStringLiteral("ثبت و ویرایش جزئیات محصول"));

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(headingLabel(this, QStringLiteral("ثبت و ویرایش جزئیات محصول")));

  m_save = addCommand(this, "aSave", QStringLiteral("ذخیره"));
  connect(m_save, &QAction::triggered, this, [this] { save(); });
  m_newKala = addCommand(this, "aKalaNew", QStringLiteral("+"));
  connect(m_newKala, &QAction::triggered, this, &TKalaOptionEditForm::newKala);
  m_return = addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  connect(m_return, &QAction::triggered, this, &QDialog::reject);

  m_group = namedCombo(this, "KalaGroupCombo");
  m_kala = namedCombo(this, "KalaCombo");
  m_name = namedEdit(this, "KalaOptionNameEdit", 100);
  m_kind = namedCombo(this, "KalaOrKhadamatCombo");
  m_kind->addValueItem(QStringLiteral("کالا"), QLatin1String(kGoodsValue));
  m_kind->addValueItem(QStringLiteral("خدمات"), QLatin1String(kServiceValue));
  m_code = namedEdit(this, "KalaOptionCodeEdit", 50);
  m_price = namedEdit(this, "PriceEdit", 32);
  m_price->setDataBound(false);
  m_price->setLayoutDirection(Qt::LeftToRight); // amounts read left to right
  m_unit = namedCombo(this, "VahedCombo");
  m_stock = namedEdit(this, "NumberEdit", 18);
  m_stock->setLayoutDirection(Qt::LeftToRight); // a number
  m_minStock = namedEdit(this, "MinNumberEdit", 18);
  m_minStock->setLayoutDirection(Qt::LeftToRight); // a number
  m_active = namedCombo(this, "ActiveCombo");
  m_active->addValueItem(QStringLiteral("فعال"), QStringLiteral("True"));
  m_active->addValueItem(QStringLiteral("غیر فعال"), QStringLiteral("False"));
  m_active->setCurrentIndex(0);
  m_barCode = namedEdit(this, "BarCodeEdit", 50);
  m_barCode->setLayoutDirection(Qt::LeftToRight); // digits
  // Thirteen is the full length of the product ID that the check below asks for.
  m_taxCode = namedEdit(this, "TaxCodeEdit", 13);
  m_taxCode->setLayoutDirection(Qt::LeftToRight); // digits
  // Six characters hold the longest rate allowed, 100.00.
  m_taxRate = namedEdit(this, "TaxRateEdit", 6);
  m_taxRate->setLayoutDirection(Qt::LeftToRight); // a number
  m_taxRate->setMaximumWidth(90);
  // Seen while the field is empty, which is when the rate from the settings applies.
  m_taxRate->setPlaceholderText(QStringLiteral("تنظیمات"));
  m_details = namedEdit(this, "DetailsEdit", 100);

  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("گروه محصول :"), m_group);
  form->addRow(QStringLiteral("محصول :"), fieldWithCommand(this, m_kala, m_newKala));
  form->addRow(QStringLiteral("جزئیات محصول :"), m_name);
  form->addRow(QStringLiteral("کالا/خدمات :"), m_kind);
  form->addRow(QStringLiteral("کد جزئیات :"), m_code);
  auto *priceRow = new QHBoxLayout;
  priceRow->addWidget(m_price, 1);
  auto *rial = new QLabel(QStringLiteral("ریال"), this);
  rial->setObjectName(QStringLiteral("RialLabel"));
  priceRow->addWidget(rial);
  form->addRow(QStringLiteral("قیمت :"), priceRow);
  form->addRow(QStringLiteral("واحد:"), m_unit);
  m_stockLabel = new QLabel(QStringLiteral("موجودی :"), this);
  m_stockLabel->setObjectName(QStringLiteral("NumberLabel"));
  form->addRow(m_stockLabel, m_stock);
  m_minStockLabel = new QLabel(QStringLiteral("حداقل موجودی :"), this);
  m_minStockLabel->setObjectName(QStringLiteral("MinNumberLabel"));
  form->addRow(m_minStockLabel, m_minStock);
  form->addRow(QStringLiteral("وضعیت:"), m_active);
  form->addRow(QStringLiteral("بارکد :"), m_barCode);
  form->addRow(QStringLiteral("شناسه کالا/خدمت :"), m_taxCode);
  auto *rateRow = new QHBoxLayout;
  rateRow->addWidget(m_taxRate);
  auto *rateNote = new QLabel(QStringLiteral("٪   خالی: درصد مالیات تنظیمات، ۰: معاف"), this);
  rateNote->setObjectName(QStringLiteral("TaxRateNote"));
  rateRow->addWidget(rateNote, 1);
  form->addRow(QStringLiteral("نرخ مالیات :"), rateRow);
  form->addRow(QStringLiteral("توضیحات :"), m_details);
  for (QWidget *w :
       {static_cast<QWidget *>(m_group), static_cast<QWidget *>(m_kala), static_cast<QWidget *>(m_name)})
    w->setMinimumWidth(300);
  layout->addLayout(form);

  layout->addLayout(saveReturnRow(this, m_save, m_return));

  // Typing formatters.
  connect(m_price, &QLineEdit::textChanged, this, [this] { TLib::PriceEdit(m_price); });
  // The pointer is captured by value; a reference to the loop variable would be dangling by the
  // time the user types.
  for (ZvEdit *digits : {m_stock, m_minStock, m_barCode, m_taxCode})
    connect(digits, &QLineEdit::textChanged, this, [digits] { TLib::NumberEdit(digits); });
  // Only the user's choices re-filter or lock; the opening selections do not.
  connect(m_kind, &QComboBox::activated, this, &TKalaOptionEditForm::kindChanged);
  connect(m_group, &QComboBox::activated, this, &TKalaOptionEditForm::groupChanged);

  // Checks, on leaving a field and in this order at save.
  auto edit = [](ZvEdit *field, ZvEditType type, bool required) -> FieldCheckList::Check {
    // Everything is captured by value, because the check is kept in m_checks and runs long after
    // the constructor's locals are gone.
    return [field, type, required](int counter) { return TLib::CheckEdit(field, type, required, counter); };
  };
  auto choice = [](ZvCombo *field) -> FieldCheckList::Check {
    return [field](int counter) { return TLib::CheckCombo(field, true, counter); };
  };
  m_checks.add(m_group, QStringLiteral("گروه محصول"), choice(m_group));
  m_checks.add(m_kala, QStringLiteral("محصول"), choice(m_kala));
  m_checks.add(m_name, QStringLiteral("جزئیات محصول"), edit(m_name, ZvEditType::AllText, true));
  m_checks.add(m_kind, QStringLiteral("کالا/خدمات"), choice(m_kind));
  m_checks.add(m_code, QStringLiteral("کد جزئیات"), edit(m_code, ZvEditType::AllText, false));
  m_checks.add(m_price, QStringLiteral("قیمت"), edit(m_price, ZvEditType::Number, true));
  m_checks.add(m_unit, QStringLiteral("واحد"), choice(m_unit));
  // Required for goods, free for a service, not checked before a kind is chosen.
  m_checks.add(
      m_stock, QStringLiteral("موجودی"),
      [this](int counter) { return TLib::CheckEdit(m_stock, ZvEditType::Number, !isService(), counter); },
      [this] { return !m_kind->value().isEmpty(); });
  m_checks.add(m_active, QStringLiteral("وضعیت"), choice(m_active));
  // Thirteen digits are an EAN-13, whose last digit checks the others: a mistyped one is refused.
  m_checks.add(m_barCode, QStringLiteral("بارکد"), [this](int counter) {
    const int after = TLib::CheckEdit(m_barCode, ZvEditType::Number, false, counter);
    if (after != counter || TLib::BarcodeAcceptable(m_barCode->text()))
      return after;
    m_barCode->setFrameColor(TLib::InvalidFrameColor());
    return after + 1;
  });
  // A field judged here: only a change to or from red moves the counter.
  auto judged = [](ZvEdit *field, std::function<bool()> ok) -> FieldCheckList::Check {
    return [field, ok](int counter) {
      // The frame colour is the only record of the last verdict, so it has to be read before the
      // new colour is set.
      const bool wasRed = field->frameColor() == TLib::InvalidFrameColor();
      const bool valid = ok();
      field->setFrameColor(valid ? TLib::ValidFrameColor() : TLib::InvalidFrameColor());
      // With the counter at 2, a field that turns bad gives 3, stays at 3 when it is judged bad
      // again, and gives 2 once it is put right. Counting every bad run would raise the total for
      // one and the same error.
      return counter + (valid ? (wasRed ? -1 : 0) : (wasRed ? 0 : 1));
    };
  };
  // The tax system's product ID: thirteen digits when given.
  m_checks.add(m_taxCode, QStringLiteral("شناسه کالا/خدمت"),
               judged(m_taxCode, [this] { return Taxpayers::ProductIdAcceptable(m_taxCode->text()); }));
  // The option's own rate: empty for the business's, else 0 to 100 with two decimals at most.
  m_checks.add(m_taxRate, QStringLiteral("نرخ مالیات"),
               judged(m_taxRate, [this] { return Taxpayers::OptionRateText(m_taxRate->text()).has_value(); }));
  m_checks.add(m_details, QStringLiteral("توضیحات"), edit(m_details, ZvEditType::AllText, false));
  enterMovesToNextBox(this, m_save);
  TLib::InstallLetterNormalizer(this);

  // Opening.
  fillCombo(m_kala, Catalogue::KalasByName());
  fillCombo(m_group, Catalogue::Groups());
  fillCombo(m_unit, Catalogue::Units());
  // A start value for new options; a loaded option replaces it below, or removes it when it has no
  // unit.
  selectValue(m_unit, Catalogue::DefaultVahedId);
  // Cleared before any input, so that a cancelled dialog reports false.
  KalaOptionSaved = false;

  if (IsNewKalaOption) {
    m_kind->setCurrentIndex(0);
    // On opening, the goods combo is not narrowed to a group, so the goods can be selected before
    // their group. Selecting in code does not emit activated(), so groupChanged() does not run and
    // refill the list.
    selectValue(m_kala, PresetKalaId);
    if (std::optional<qint64> group = Catalogue::GroupOfKala(PresetKalaId))
      selectValue(m_group, *group);
  } else {
    // When the option cannot be loaded, its text fields stay empty.
    const std::optional<Catalogue::KalaOptionRecord> option = Catalogue::LoadOption(EditKalaOptionId);
    if (std::optional<qint64> group = Catalogue::GroupOfKala(PresetKalaId))
      selectValue(m_group, *group);
    if (option) {
      if (option->KalaId)
        selectValue(m_kala, *option->KalaId);
      m_name->setText(option->KalaOptionName);
      selectBool(m_kind, option->KalaOrKhadamat, QLatin1String(kGoodsValue), QLatin1String(kServiceValue));
      m_code->setText(option->KalaOptionCode);
      m_price->setText(QString::number(option->Price)); // grouped by its formatter
      if (option->VahedId) {
        selectValue(m_unit, *option->VahedId);
      } else {
        // The default unit chosen above is taken away again. Otherwise an option stored without a
        // unit would get the default at the next save unnoticed; now the required check asks for
        // one.
        const QSignalBlocker block(m_unit);
        m_unit->setCurrentIndex(-1);
      }
      // A NULL stock is shown as an empty box, which keeps it apart from a stock of 0.
      m_stock->setText(option->Number ? QString::number(*option->Number) : QString());
      m_minStock->setText(option->MinNumber ? QString::number(*option->MinNumber) : QString());
      selectBool(m_active, option->Active, QStringLiteral("True"), QStringLiteral("False"));
      m_barCode->setText(option->BarCode);
      m_taxCode->setText(option->TaxCode);
      m_taxRate->setText(option->TaxRate);
      m_details->setText(option->Details);
    }
    m_group->setEnabled(false);
    // Called by hand because setting the kind in code does not emit activated(); without it the
    // stock fields of a service would stay open.
    kindChanged();
  }
}

// Also false while no kind is chosen, so the stock fields are then open as they are for goods.
bool TKalaOptionEditForm::isService() const {
  return m_kind->value() == QLatin1String(kServiceValue);
}

void TKalaOptionEditForm::kindChanged() {
  const bool service = isService();
  m_stock->setEnabled(!service);
  m_stockLabel->setEnabled(!service);
  m_minStock->setEnabled(!service);
  m_minStockLabel->setEnabled(!service);
  // Going back to goods opens the fields again but does not bring the numbers back, so the stock
  // has to be entered anew.
  if (service) {
    m_minStock->clear();
    m_stock->clear(); // a service keeps no stock
    // An empty stock is valid for a service. A box still red from before is judged again, so that
    // its error also leaves the counter.
    if (m_stock->frameColor() == TLib::InvalidFrameColor())
      m_checks.runOne(m_stock);
  }
}

// Narrows the goods to the chosen group; without a readable group key the goods list is emptied.
void TKalaOptionEditForm::groupChanged() {
  const std::optional<qint64> group = Catalogue::KeyFromText(m_group->value());
  if (group)
    fillCombo(m_kala, Catalogue::KalasOfGroup(*group));
  else
    fillCombo(m_kala, {});
}

void TKalaOptionEditForm::newKala() {
  IsNewKala = true;
  // Zero marks that nothing was stored. For new goods the editor sets this key only when the
  // insert succeeds, so any other value after the dialog is the key of the new goods.
  EditKalaId = 0;
  TLib::ShowDialog(new TKalaEditForm);
  if (EditKalaId != 0) {
    // The group of the new goods is chosen in the other editor, so a list narrowed by
    // groupChanged() might not hold them. The unnarrowed list is loaded before they are selected.
    fillCombo(m_kala, Catalogue::KalasByName());
    selectValue(m_kala, EditKalaId);
  }
}

bool TKalaOptionEditForm::save() {
  if (!m_checks.runAll()) {
    const QString refusal = m_checks.refusalText();
    // The sentence about the check digit is added whenever the barcode is not acceptable, even if
    // other fields were refused as well.
    TLib::Message(TLib::BarcodeAcceptable(m_barCode->text()) ? refusal : refusal + QLatin1Char('\n') + kBadEan13,
                  ZvMsgType::Information, ZvMsgButton::Ok);
    return false;
  }

  Catalogue::KalaOptionRecord option;
  option.KalaOptionId = EditKalaOptionId;
  option.KalaOptionName = m_name->text();
  option.KalaId = Catalogue::KeyFromText(m_kala->value());
  option.KalaOptionCode = m_code->text();
  option.Details = m_details->text();
  option.BarCode = m_barCode->text();
  option.TaxCode = m_taxCode->text();
  // Stores the text that OptionRateText() returns, not the one typed; an empty rate leaves the
  // option with the rate of the settings.
  option.TaxRate = Taxpayers::OptionRateText(m_taxRate->text()).value_or(QString());
  // Index 0 is goods, stored as true. The required check on the kind has already ruled out index
  // -1.
  option.KalaOrKhadamat = m_kind->currentIndex() == 0;
  option.VahedId = Catalogue::KeyFromText(m_unit->value());
  option.Active = m_active->value() == QLatin1String("True");
  // The conversions stand in the same try as the store calls, so a ZvError from any of them ends
  // in one message with the window still open.
  try {
    option.Price = Catalogue::PriceFromText(m_price->text());
    // A service is stored with no stock at all, not with 0.
    option.Number = isService() ? std::nullopt : Catalogue::StockFromText(m_stock->text());
    // An empty minimum is stored as none, which differs from 0: at a stock of 0 an option with
    // minimum 0 counts as running out, while one without a minimum is listed only below zero.
    option.MinNumber = isService() || m_minStock->text().trimmed().isEmpty()
                           ? std::nullopt
                           : Catalogue::StockFromText(m_minStock->text());
    if (IsNewKalaOption)
      EditKalaOptionId = Catalogue::InsertOption(option);
    else if (Catalogue::UpdateOption(option) == Catalogue::OptionUpdate::KindInUse) {
      // A refused change of kind comes back as a result, not as a ZvError, so it gets its own
      // message here and the kind box is marked. Returning early keeps KalaOptionSaved false.
      m_kind->setFrameColor(TLib::InvalidFrameColor());
      TLib::Message(Catalogue::KindInUseText, ZvMsgType::Error, ZvMsgButton::Ok);
      return false;
    }
  } catch (const ZvError &error) {
    // Nothing was stored; the user's input stays for another try.
    TLib::Message(error.message(), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  // Set before the window closes, because the list reads it as soon as the dialog returns.
  KalaOptionSaved = true;
  accept();
  return true;
}

/*
 * Builds the tabbed settings dialog, fills its boxes from the settings store and writes the pages
 * back through separate save actions. The constructor makes the actions first, then the pages that
 * show them, and calls load last. What load managed to read is kept in two flags, which
 * disableUnreadPages turns into disabled save actions, once after loading and again when the
 * window is shown. Leaving a box only marks it and moves errorCounter_; the save methods run their
 * own checks, store, and report the result in a message. The province chosen drives the city list,
 * and the person group drives the national code's label and the registration number box.
 */
#include "maintenance/settingform.h"
#include "maintenance/connectionpage.h"

#include "common/pictures.h"
#include "common/zverror.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "customers/core/customer_store.h"
#include "maintenance/core/settingsstore.h"
#include "money/countersettingspage.h"
#include "taxpayers/core/taxsettings.h"
#include "taxpayers/taxsettingspage.h"
#include "windowservices/editorparts.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

using namespace EditorParts;

namespace {

// Shared by the save methods for particulars, the backup question and the tax rate, so that they
// report alike.
const QString kSaved = QStringLiteral("اطلاعات ذخیره شد");
const QString kNotSaved = QStringLiteral("خطا در ذخیره اطلاعات");
// The two captions of one box: applyKind puts the first on it for a natural person and the second
// for a legal entity.
const QString kNationalCode = QStringLiteral("کد ملی:");
const QString kNationalId = QStringLiteral("شناسه ملی:");

// Makes a named, length-limited box. With digitsOnly it also reads left to right and passes
// through TLib::NumberEdit; boxes that need other characters, such as a decimal rate, pass false
// and are checked elsewhere.
ZvEdit *makeEdit(QWidget *parent, const char *name, int maxLength, bool digitsOnly) {
  auto *edit = new ZvEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(maxLength);
  if (digitsOnly) {
    // Numbers and codes read left to right.
    edit->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute makes Left mean the physical left; without it Qt may mirror the alignment in a
    // right-to-left layout.
    edit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    // textChanged fires for setText as well as for typing, so values filled in by load go through
    // NumberEdit too. The edit is also the context object, so the connection ends with it.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { TLib::NumberEdit(edit); });
  }
  return edit;
}

// Makes an empty named combo; the caller adds the items, at once for the person group and from the
// store for provinces and cities.
ZvCombo *makeCombo(QWidget *parent, const char *name) {
  auto *combo = new ZvCombo(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->setMinimumWidth(160);
  return combo;
}

// The object name is optional: only labels that have to be found by name get one.
QLabel *caption(QWidget *parent, const QString &text, const char *name = nullptr) {
  auto *label = new QLabel(text, parent);
  if (name)
    label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Puts one button for each action in a row, in the order given. The stretch at the end keeps the
// buttons together at the row's start instead of spreading them over the page.
QHBoxLayout *buttonRow(QWidget *parent, std::initializer_list<QAction *> actions) {
  auto *row = new QHBoxLayout;
  for (QAction *action : actions)
    row->addWidget(commandButton(parent, action));
  row->addStretch();
  return row;
}

} // namespace

// The order matters here: the page builders and the page classes take the actions as arguments, so
// these must exist first, and load writes into boxes that the builders create.
TSettingForm::TSettingForm(QWidget *parent) : QDialog(parent) {
  setUpDialog(this, QStringLiteral("SettingForm"), QStringLiteral("تنظیمات"));
  setFixedSize(717, 480);

  m_save = addCommand(this, "aSave", QStringLiteral("ذخیره"));
  // A lambda drops the bool that the save method returns; the result matters only to direct
  // callers, since the user is told by message.
  connect(m_save, &QAction::triggered, this, [this] { saveParticulars(); });
  m_loadLogo = addCommand(this, "aLogoLoad", QStringLiteral("بارگذاری"));
  connect(m_loadLogo, &QAction::triggered, this, &TSettingForm::loadLogo);
  m_deleteLogo = addCommand(this, "aLogoDelete", QStringLiteral("حذف"));
  connect(m_deleteLogo, &QAction::triggered, this, &TSettingForm::deleteLogo);
  m_saveGeneral = addCommand(this, "aBackupAskSave", QStringLiteral("ذخیره"));
  connect(m_saveGeneral, &QAction::triggered, this, [this] { saveGeneral(); });
  m_saveTax = addCommand(this, "aTaxSave", QStringLiteral("ذخیره"));
  connect(m_saveTax, &QAction::triggered, this, [this] { saveTax(); });
  m_saveTaxpayers = addCommand(this, "aTaxpayersSave", QStringLiteral("ذخیره"));
  connect(m_saveTaxpayers, &QAction::triggered, this, [this] { saveTaxpayers(); });
  // These two actions belong to the tax system's page: they are only created here and handed to
  // its constructor, with no connection made in this class.
  auto *chooseKey = addCommand(this, "aTaxKeyChoose", QStringLiteral("انتخاب کلید و گواهی…"));
  auto *unprotectKey = addCommand(this, "aTaxKeyUnprotect", QStringLiteral("نگه‌داشتن کلید بدون گذرواژه…"));
  m_saveCounter = addCommand(this, "aCounterSave", QStringLiteral("ذخیره"));
  auto *connectionTest = addCommand(this, "aConnectionTest", QStringLiteral("آزمون اتصال"));
  auto *connectionSave = addCommand(this, "aConnectionSave", QStringLiteral("ذخیره"));
  m_back = addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  connect(m_back, &QAction::triggered, this, &TSettingForm::goBack);

  auto *layout = new QVBoxLayout(this);
  auto *header = new QWidget(this);
  header->setObjectName(QStringLiteral("HeaderPanel"));
  auto *headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(8, 4, 8, 4);
  headerLayout->setSpacing(0);
  auto *title = caption(header, QStringLiteral("تنظیمات"), "TitleLabel");
  QFont titleFont = title->font();
  // Four points above the label's own size, so the title follows the application's font instead of
  // having a fixed size.
  titleFont.setPointSize(titleFont.pointSize() + 4);
  titleFont.setBold(true);
  title->setFont(titleFont);
  headerLayout->addWidget(title);
  headerLayout->addWidget(caption(header, QStringLiteral("جزئيات حساب‌ها"), "SubtitleLabel"));
  layout->addWidget(header);

  m_pages = new QTabWidget(this);
  m_pages->setObjectName(QStringLiteral("PageControl"));
  // The position of a tab counts: the Enter handling below picks pages 0 and 2 by index, so a tab
  // inserted before them shifts which page gets which save action.
  m_pages->addTab(buildParticularsPage(), QStringLiteral("اطلاعات فردی"));
  m_pages->addTab(buildLogoPage(), QStringLiteral("لوگوی کسب و کار"));
  m_pages->addTab(buildGeneralPage(), QStringLiteral("تنظیمات عمومی"));
  m_taxpayers = new TTaxSettingsPage(m_saveTaxpayers, chooseKey, unprotectKey);
  m_pages->addTab(m_taxpayers, QStringLiteral("سامانه مودیان"));
  m_counter = new TCounterSettingsPage(m_saveCounter);
  m_pages->addTab(m_counter, QStringLiteral("صندوق و چک"));
  // This page is not kept in a member, because load and disableUnreadPages do not deal with it:
  // its test and save stay available even when the settings could not be read.
  auto *connection = new TConnectionPage(connectionTest, connectionSave);
  connect(connectionTest, &QAction::triggered, connection, &TConnectionPage::test);
  connect(connectionSave, &QAction::triggered, connection, &TConnectionPage::save);
  m_pages->addTab(connection, QStringLiteral("اتصال پایگاه داده"));
  layout->addWidget(m_pages, 1);
  layout->addLayout(buttonRow(this, {m_back}));
  // As in every editor: Enter goes to the next box of the page and, in its
  // last box, saves that page; it never saves from the middle of the form.
  enterMovesToNextBox(m_pages->widget(0), m_save);
  // Page 2 is the general page. Its last box is the tax rate, so Enter there saves the rate and
  // not the backup question, which has its own button.
  enterMovesToNextBox(m_pages->widget(2), m_saveTax);
  enterMovesToNextBox(m_taxpayers, m_saveTaxpayers);

  TLib::InstallLetterNormalizer(this);
  // Runs last, when the boxes exist and their signals are connected, so that setting the group or
  // province already updates the fields that depend on it.
  load();
}

// Creates the boxes for the business's particulars, lays them out in two columns and connects the
// checks made on leaving a box. The page has no parent yet; addTab gives it to the tab widget,
// which then owns it.
QWidget *TSettingForm::buildParticularsPage() {
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("ParticularsPage"));
  m_fullName = makeEdit(page, "cFullNameEdit", 100, false);
  m_kind = makeCombo(page, "cPersonGroupCombo");
  // The stored value is the constant, not the caption. applyKind compares with the same constants,
  // so a caption can be reworded without touching saved data.
  m_kind->addValueItem(QStringLiteral("حقیقی"), QLatin1String(SettingsStore::kNaturalPerson));
  m_kind->addValueItem(QStringLiteral("حقوقی"), QLatin1String(SettingsStore::kLegalEntity));
  // Qt selects the first item added to an empty combo. Going back to -1 keeps a business with no
  // stored group from appearing as a natural person.
  m_kind->setCurrentIndex(-1);
  // One box serves both kinds of number: a natural person's code has 10 digits and a legal
  // entity's ID has 11, so the limit is the longer one.
  m_nationalCode = makeEdit(page, "cNationalCodeEdit", 11, true);
  m_sabtNo = makeEdit(page, "cSabtNoEdit", 12, true);
  // Room for 14 digits, the longer of the two lengths that saveParticulars mentions for the
  // economic code.
  m_codeEghtesadi = makeEdit(page, "cCodeEghtesadiEdit", 14, true);
  m_mobile = makeEdit(page, "cMobileEdit", 11, true);
  m_phone = makeEdit(page, "cPhoneEdit", 11, true);
  // Not limited to digits while typing; SettingsStore::NormalizeSheba decides on the whole text
  // when the box is left and when the page is saved.
  m_sheba = makeEdit(page, "ShebaEdit", 30, false);
  m_cartNo = makeEdit(page, "CartNoEdit", 19, false);
  m_ostan = makeCombo(page, "cOstanCombo");
  m_city = makeCombo(page, "cCityCombo");
  m_codePosti = makeEdit(page, "cCodePostiEdit", 11, true);
  m_address = makeEdit(page, "cAddressEdit", 250, false);
  // The IBAN and the card number read left to right, the IBAN after its fixed "IR".
  for (ZvEdit *edit : {m_sheba, m_cartNo}) {
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  }
  // The prefix and the box sit in a left-to-right container of their own, so "IR" stays to the
  // left of the number although the form around it runs from right to left.
  auto *shebaBox = new QWidget(page);
  shebaBox->setLayoutDirection(Qt::LeftToRight);
  auto *shebaRow = new QHBoxLayout(shebaBox);
  shebaRow->setContentsMargins(0, 0, 0, 0);
  shebaRow->addWidget(caption(shebaBox, QStringLiteral("IR"), "ShebaPrefixLabel"));
  shebaRow->addWidget(m_sheba, 1);

  // Kept as a member, unlike the other captions, because applyKind changes its text.
  m_nationalCodeLabel = caption(page, kNationalCode, "NationalCodeLabel");
  // Two columns of fields, each a form in tab order.
  auto *right = new QFormLayout;
  right->addRow(QStringLiteral("نام کامل :"), m_fullName);
  right->addRow(QStringLiteral("گروه :"), m_kind);
  right->addRow(m_nationalCodeLabel, m_nationalCode);
  right->addRow(QStringLiteral("شماره ثبت :"), m_sabtNo);
  right->addRow(QStringLiteral("کد اقتصادی :"), m_codeEghtesadi);
  right->addRow(QStringLiteral("تلفن همراه :"), m_mobile);
  right->addRow(QStringLiteral("تلفن ثابت :"), m_phone);
  auto *left = new QFormLayout;
  left->addRow(QStringLiteral("شماره شبا :"), shebaBox);
  left->addRow(QStringLiteral("شماره کارت :"), m_cartNo);
  left->addRow(QStringLiteral("استان :"), m_ostan);
  left->addRow(QStringLiteral("شهر :"), m_city);
  left->addRow(QStringLiteral("کد پستی :"), m_codePosti);
  left->addRow(QStringLiteral("آدرس :"), m_address);
  auto *columns = new QHBoxLayout;
  columns->addLayout(right, 1);
  columns->addSpacing(16);
  columns->addLayout(left, 1);
  auto *layout = new QVBoxLayout(page);
  layout->addLayout(columns);
  layout->addStretch();
  layout->addLayout(buttonRow(page, {m_save}));

  // Connected before load runs, so filling the boxes triggers these too. load therefore sets the
  // group before the registration number, and the province before the city.
  connect(m_kind, &QComboBox::currentIndexChanged, this, &TSettingForm::applyKind);
  connect(m_ostan, &QComboBox::currentIndexChanged, this, &TSettingForm::fillCities);
  // The last argument tells whether the box must be filled: true for the name, and likewise for
  // the group, province and city combos; the other boxes may stay empty. These checks mark the box
  // and count errors but do not block a save.
  onLeave(m_fullName, [this] { check(m_fullName, ZvEditType::TextFarsi, true); });
  onLeave(m_kind, [this] { errorCounter_ = TLib::CheckCombo(m_kind, true, errorCounter_); });
  onLeave(m_nationalCode, [this] { check(m_nationalCode, ZvEditType::Number, false); });
  onLeave(m_sabtNo, [this] { check(m_sabtNo, ZvEditType::Number, false); });
  onLeave(m_codeEghtesadi, [this] { check(m_codeEghtesadi, ZvEditType::Number, false); });
  onLeave(m_mobile, [this] { check(m_mobile, ZvEditType::Mobile, false); });
  onLeave(m_phone, [this] { check(m_phone, ZvEditType::Tel, false); });
  onLeave(m_sheba, [this] { checkSheba(); });
  onLeave(m_cartNo, [this] { check(m_cartNo, ZvEditType::AllText, false); });
  onLeave(m_ostan, [this] { errorCounter_ = TLib::CheckCombo(m_ostan, true, errorCounter_); });
  onLeave(m_city, [this] { errorCounter_ = TLib::CheckCombo(m_city, true, errorCounter_); });
  onLeave(m_codePosti, [this] { check(m_codePosti, ZvEditType::Number, false); });
  onLeave(m_address, [this] { check(m_address, ZvEditType::AllText, false); });
  return page;
}

// Shows the stored logo above its two commands. There is no save button, because loading and
// deleting a logo write to the store at once.
QWidget *TSettingForm::buildLogoPage() {
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("LogoPage"));
  m_logo = new QLabel(page);
  m_logo->setObjectName(QStringLiteral("LogoImage"));
  m_logo->setAlignment(Qt::AlignCenter);
  m_logo->setFrameShape(QFrame::StyledPanel);
  // The same 320 by 240 that showLogo takes as its smallest room for the picture; change both
  // together.
  m_logo->setMinimumSize(320, 240);
  auto *layout = new QVBoxLayout(page);
  layout->addWidget(m_logo, 1);
  layout->addLayout(buttonRow(page, {m_loadLogo, m_deleteLogo}));
  return page;
}

// Holds two independent settings, the backup question and the tax rate, each with its own save
// button beside it. Saving one does not store a change made to the other.
QWidget *TSettingForm::buildGeneralPage() {
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("GeneralPage"));
  m_askBackup = new QCheckBox(QStringLiteral("نمایش گرفتن بکاپ هنگام بستن نرم‌افزار"), page);
  m_askBackup->setObjectName(QStringLiteral("ShowGetBackupDialogCheck"));
  // digitsOnly is false because a rate such as 9.5 needs a decimal point. saveTax checks the
  // number.
  m_tax = makeEdit(page, "TaxValueEdit", 10, false);
  m_tax->setMaximumWidth(120);
  // A number: left to right.
  m_tax->setLayoutDirection(Qt::LeftToRight);
  m_tax->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  auto *layout = new QVBoxLayout(page);
  auto *backupRow = new QHBoxLayout;
  backupRow->addWidget(m_askBackup);
  backupRow->addWidget(commandButton(page, m_saveGeneral));
  backupRow->addStretch();
  layout->addLayout(backupRow);
  auto *taxRow = new QHBoxLayout;
  taxRow->addWidget(caption(page, QStringLiteral("درصد مالیات :")));
  taxRow->addWidget(m_tax);
  taxRow->addWidget(commandButton(page, m_saveTax));
  taxRow->addStretch();
  layout->addLayout(taxRow);
  layout->addStretch();
  return page;
}

// Reads provinces, settings and logo as separate attempts, so one failure does not keep the others
// from being shown. The flags set at the end decide which pages may be saved.
void TSettingForm::load() {
  // A page whose values could not be read cannot be saved: it would store blanks
  // over the real values.
  QString problem;
  // Runs one step and turns a ZvError into false. Only ZvError is caught.
  auto attempt = [&problem](const std::function<void()> &step) {
    try {
      step();
      return true;
    } catch (const ZvError &error) {
      // The first message is kept, since later steps often fail for the same cause; the user then
      // gets one box and not several.
      if (problem.isEmpty())
        problem = error.message();
      return false;
    }
  };
  // The provinces must be in the combo before the stored one is chosen further down, as there is
  // otherwise no item to select.
  const bool provincesRead = attempt([this] { EditorParts::fillCombo(m_ostan, Customers::Provinces()); });
  QMap<QString, QString> values;
  // The whole set is read in one go, so the settings are either shown together or not at all. A
  // name missing from the map gives an empty text in its box.
  const bool settingsRead = attempt([&values] { values = SettingsStore::ReadAll(); });
  if (settingsRead) {
    m_fullName->setText(values.value(QStringLiteral("cFullName")));
    // Set before the registration number: for a natural person this can run applyKind, which
    // clears that box.
    m_kind->setValue(values.value(QStringLiteral("cPersonGroup")));
    m_nationalCode->setText(values.value(QStringLiteral("cNationalCode")));
    m_sabtNo->setText(values.value(QStringLiteral("cSabtNo")));
    m_codeEghtesadi->setText(values.value(QStringLiteral("cCodeEghtesadi")));
    m_mobile->setText(values.value(QStringLiteral("cMobile")));
    m_phone->setText(values.value(QStringLiteral("cPhone")));
    m_sheba->setText(values.value(QStringLiteral("Sheba")));
    m_cartNo->setText(values.value(QStringLiteral("CartNo")));
    m_address->setText(values.value(QStringLiteral("cAddress")));
    m_codePosti->setText(values.value(QStringLiteral("cCodePosti")));
    // Only the exact text "1" ticks the box; a missing or different value leaves it unticked.
    m_askBackup->setChecked(values.value(QStringLiteral("ShowGetBackupDialog")) == QLatin1String("1"));
    m_tax->setText(values.value(QStringLiteral("TaxValue")));
    m_ostan->setValue(values.value(QStringLiteral("cOstan")));
    const QString city = values.value(QStringLiteral("cCity"));
    // Called directly as well, because setting the province sends no change signal when the index
    // stays the same. The city is chosen afterwards, since fillCities empties the list first.
    fillCities();
    if (!city.isEmpty())
      m_city->setValue(city);
  }
  attempt([this] {
    // Having no stored logo is not an error: the preview then stays empty. A logo that fails to
    // load adds its message but does not disable any save, as neither flag depends on it.
    if (std::optional<QImage> logo = TLib::LoadPicPNGImage(QStringLiteral("Setting"), QStringLiteral("BINARYVALUE"),
                                                             QStringLiteral("SettingName"),
                                                             QStringLiteral("CompanyLogo")))
      showLogo(*logo);
  });
  // The provinces count too: with an empty province list the combo has no value, and a save would
  // store a blank province over the real one.
  m_particularsRead = provincesRead && settingsRead;
  // Evaluation stops at the first failure, so the counter page is not loaded if the tax system's
  // page fails. Any failure here disables the save actions of the general, tax system and counter
  // pages together.
  m_settingsRead = settingsRead && m_taxpayers->load() && m_counter->load();
  disableUnreadPages();
  if (!problem.isEmpty())
    Seams::messageBox(this, QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                      QStringLiteral("Error in FormCreate: ") + problem, QMessageBox::Ok, QMessageBox::Ok);
}

// Only ever disables. It never enables an action, so calling it again cannot undo a restriction
// made elsewhere.
void TSettingForm::disableUnreadPages() {
  if (!m_particularsRead)
    m_save->setEnabled(false);
  // This flag covers four actions on three pages, because the values of those pages are read under
  // the same condition.
  if (!m_settingsRead) {
    m_saveGeneral->setEnabled(false);
    m_saveTax->setEnabled(false);
    m_saveTaxpayers->setEnabled(false);
    m_saveCounter->setEnabled(false);
  }
}

void TSettingForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Again after the group's rights were applied, which may have enabled them.
  disableUnreadPages();
  // Puts the group's effect on the boxes back as well, in case they were enabled or disabled
  // between loading and showing.
  applyKind();
}

// Fits the label and the registration number to the chosen group. With no group chosen neither
// branch runs, and the boxes stay as they are.
void TSettingForm::applyKind() {
  const QString kind = m_kind->value();
  if (kind == QLatin1String(SettingsStore::kNaturalPerson)) {
    // A one-person business has an economic code too (the tax system needs it).
    m_nationalCodeLabel->setText(kNationalCode);
    // A natural person has no registration number. The text is cleared, not just greyed out, so
    // switching the group and saving stores it empty.
    m_sabtNo->clear();
    m_sabtNo->setEnabled(false);
  } else if (kind == QLatin1String(SettingsStore::kLegalEntity)) {
    m_nationalCodeLabel->setText(kNationalId);
    m_sabtNo->setEnabled(true);
    m_codeEghtesadi->setEnabled(true);
  }
}

// Refills the cities for the chosen province. The old list goes first, so a city of another
// province cannot stay selected when the new list is empty or cannot be read.
void TSettingForm::fillCities() {
  m_city->clear();
  bool ok = false;
  const qint64 province = m_ostan->value().toLongLong(&ok);
  // With no province chosen the value is an empty text, which is not a number, so the city list
  // simply stays empty.
  if (!ok)
    return;
  // This also runs from a combo's signal, and an exception must not travel through Qt's signal
  // delivery, so the failure is reported here.
  try {
    EditorParts::fillCombo(m_city, Customers::CitiesOf(province));
  } catch (const ZvError &error) {
    TLib::Message(QStringLiteral("Error: ") + error.message(), ZvMsgType::Error, ZvMsgButton::Ok);
  }
}

// Passes the running count through CheckEdit and keeps what it returns, so the boxes checked this
// way share one error count.
void TSettingForm::check(ZvEdit *edit, ZvEditType kind, bool required) {
  errorCounter_ = TLib::CheckEdit(edit, kind, required, errorCounter_);
}

// The IBAN has its own rule, so its count is kept here. The frame colour remembers the last
// result: the count moves only when the result changes, so leaving a wrong IBAN twice adds 1 once,
// and correcting it takes that 1 away.
void TSettingForm::checkSheba() {
  const bool valid = SettingsStore::NormalizeSheba(m_sheba->text()).has_value();
  const QColor before = m_sheba->frameColor();
  if (before == TLib::InvalidFrameColor() && valid)
    --errorCounter_;
  else if (before != TLib::InvalidFrameColor() && !valid)
    ++errorCounter_;
  m_sheba->setFrameColor(valid ? TLib::ValidFrameColor() : TLib::InvalidFrameColor());
}

// Checks the IBAN and the economic code before anything is written, so a refusal leaves the stored
// particulars as they were. Returns true only after the store has accepted the values.
bool TSettingForm::saveParticulars() {
  // A mistyped IBAN would print on every invoice: it is refused, the rest are
  // stored as typed.
  const std::optional<QString> sheba = SettingsStore::NormalizeSheba(m_sheba->text());
  if (!sheba) {
    // Marks the box even if it was never left, for example when the save was started from inside
    // it.
    checkSheba();
    TLib::Message(QStringLiteral("شماره شبا معتبر نیست."), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  // Once the tax system is set up, its packets carry this code: 11 or 14 digits.
  if (const auto problem = Taxpayers::SellerEconomicCodeProblem(m_codeEghtesadi->text())) {
    m_codeEghtesadi->setFrameColor(TLib::InvalidFrameColor());
    TLib::Message(*problem, ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  // The values are gathered in one object and handed over in a single call. Both combos for the
  // address, like the group, give their stored value and not their caption.
  SettingsStore::Particulars p;
  p.fullName = m_fullName->text();
  p.personGroup = m_kind->value();
  p.nationalCode = m_nationalCode->text();
  p.sabtNo = m_sabtNo->text();
  p.codeEghtesadi = m_codeEghtesadi->text();
  p.mobile = m_mobile->text();
  p.phone = m_phone->text();
  p.cartNo = m_cartNo->text();
  p.address = m_address->text();
  p.codePosti = m_codePosti->text();
  p.ostan = m_ostan->value();
  p.city = m_city->value();
  p.sheba = *sheba;
  try {
    SettingsStore::SaveParticulars(p);
  } catch (const ZvError &) {
    TLib::Message(kNotSaved, ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  // Shows the IBAN in the form in which it was stored, which may differ from what was typed.
  m_sheba->setText(*sheba);
  TLib::Message(kSaved, ZvMsgType::Information, ZvMsgButton::Ok);
  return true;
}

// Stores only the backup question. A check box has no invalid state, so nothing is checked first.
bool TSettingForm::saveGeneral() {
  try {
    SettingsStore::SaveShowBackupDialog(m_askBackup->isChecked());
  } catch (const ZvError &) {
    TLib::Message(kNotSaved, ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  TLib::Message(kSaved, ZvMsgType::Information, ZvMsgButton::Ok);
  return true;
}

// Stores the tax rate in its normalized form. A text that is not a percentage is marked, explained
// and not stored.
bool TSettingForm::saveTax() {
  // Every official invoice line is taxed at this rate: only a real percentage is taken.
  const std::optional<QString> tax = SettingsStore::NormalizeTax(m_tax->text());
  if (!tax) {
    m_tax->setFrameColor(TLib::InvalidFrameColor());
    TLib::Message(QStringLiteral("درصد مالیات باید عددی از 0 تا 100 با حداکثر دو رقم اعشار باشد (مانند 9 یا 9.5)."),
                  ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  try {
    SettingsStore::SaveTax(*tax);
  } catch (const ZvError &) {
    TLib::Message(kNotSaved, ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  // Done only after the store succeeded: the box takes the stored spelling and loses the mark of
  // an earlier refusal.
  m_tax->setText(*tax);
  m_tax->setFrameColor(TLib::ValidFrameColor());
  TLib::Message(kSaved, ZvMsgType::Information, ZvMsgButton::Ok);
  return true;
}

// The page does the work; its result is passed on unchanged.
bool TSettingForm::saveTaxpayers() { return m_taxpayers->save(); }

// Keeps the full-size image and shows a copy that fits the label. A null image empties the
// preview, which is how a deleted logo is shown.
void TSettingForm::showLogo(const QImage &image) {
  m_logoImage = image;
  if (image.isNull()) {
    m_logo->clear();
    return;
  }
  // Before the window is first laid out the label can be smaller than its final size, so the room
  // is taken as at least 320 by 240.
  const QSize room = m_logo->contentsRect().size().expandedTo(QSize(320, 240));
  QPixmap pixmap = QPixmap::fromImage(image);
  // Only shrinks, so a small logo keeps its size. In a room of 320 by 240, a picture of 1200 by
  // 600 becomes 320 by 160, because the width is the tighter limit.
  if (pixmap.width() > room.width() || pixmap.height() > room.height())
    pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  m_logo->setPixmap(pixmap);
}

// Checks the chosen file, stores it and then shows it. Cancelling the file dialog gives an empty
// path and changes nothing.
void TSettingForm::loadLogo() {
  const QString path = Seams::getOpenFileName(this, QStringLiteral("بارگذاری"), QString(),
                                              QStringLiteral("PNG Image File (*.png)"));
  if (path.isEmpty())
    return;
  // Only a real PNG within the pictures' limits is stored: printing decodes the logo as PNG.
  QByteArray bytes;
  const TLib::PictureCheck check = TLib::ReadPictureFile(path, "PNG", &bytes);
  QImage image;
  // Two tests: the file must pass ReadPictureFile, and its bytes must then really decode as PNG. A
  // file that passes the first and fails the second is reported as not being a picture.
  if (check != TLib::PictureCheck::Ok || !image.loadFromData(bytes, "PNG")) {
    TLib::Message(QStringLiteral("تصویر ذخيره نشد. ") +
                      TLib::PictureCheckText(check == TLib::PictureCheck::Ok ? TLib::PictureCheck::NotAPicture : check,
                                             "PNG"),
                  ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  }
  // The file's own bytes are stored, not a re-encoded image. Table, column and row name must match
  // those used in load and deleteLogo.
  if (!TLib::SavePic(bytes, QStringLiteral("Setting"), QStringLiteral("BINARYVALUE"), QStringLiteral("SettingName"),
                     QStringLiteral("CompanyLogo"))) {
    showLogo(QImage());
    TLib::Message(QStringLiteral("تصویر ذخيره نشد."), ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  }
  showLogo(image);
  TLib::Message(QStringLiteral("تصویر ذخيره شد."), ZvMsgType::Information, ZvMsgButton::Ok);
}

// Deleting writes empty bytes over the stored logo, through the same call that loadLogo uses to
// store one.
void TSettingForm::deleteLogo() {
  showLogo(QImage());
  if (!TLib::SavePic(QByteArray(), QStringLiteral("Setting"), QStringLiteral("BINARYVALUE"),
                     QStringLiteral("SettingName"), QStringLiteral("CompanyLogo"))) {
    TLib::Message(QStringLiteral("تصویر حدف نشد."), ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  }
  TLib::Message(QStringLiteral("تصویر حدف شد."), ZvMsgType::Information, ZvMsgButton::Ok);
}

// Reads the logo again so that one stored or deleted in this window is taken up by the program
// without a restart.
void TSettingForm::goBack() {
  try {
    TLib::LoadCompanyLogo();
  } catch (const ZvError &) {
    // A stored logo that is not a PNG is left out of printing; the window still closes.
  }
  // Rejecting loses nothing that was saved, since the save actions have already stored their
  // values; unsaved typing is dropped.
  reject();
}

/*
 * Builds the boxes for a customer's particulars and carries a PersonRecord into them and back out.
 * showRecord() and clear() fill the boxes with m_filling set, which silences edited() and the
 * automatic reactions to a new kind, buyer type or province; both then call applyKind() themselves
 * once the values are in place. User changes run those reactions directly and are reported through
 * edited(). record() reads the boxes into a fresh record, while m_stored keeps the one last shown
 * so that saveClearsStoredCodes() can compare.
 */
#include "customers/personfields.h"

#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "customers/personcombos.h"
#include "windowservices/editorparts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace EditorParts;

namespace {

// An edit that keeps to digits (Persian and Arabic-Indic ones become 0-9)
// whatever reaches it: typing, pasting or a stored value; digits read left to right.
ZvEdit *digitsEdit(QWidget *parent, const char *name, int maxLength) {
  // textChanged fires for setText as well as for typing; textEdited would let stored values
  // through unfiltered.
  ZvEdit *edit = namedEdit(parent, name, maxLength, true);
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { TLib::NumberEdit(edit); });
  return edit;
}

} // namespace

PersonFields::PersonFields(QWidget *page, QLabel *info) : QObject(page), m_checks(info) {
  using namespace Customers;
  fullName = namedEdit(page, "PersonFullNameEdit", Width::PersonFullName);
  kind = namedCombo(page, "PersonGroupCombo",
               {{QStringLiteral("حقیقی"), QString::number(NaturalPerson)},
                {QStringLiteral("حقوقی"), QString::number(LegalEntity)}});
  nationalCode = digitsEdit(page, "NationalCodeEdit", Width::NationalCode);
  sabtNo = digitsEdit(page, "SabtNoEdit", Width::SabtNo);
  codeEghtesadi = digitsEdit(page, "CodeEghtesadiEdit", Width::CodeEghtesadi);
  mobile = digitsEdit(page, "MobileEdit", Width::Mobile);
  phone = digitsEdit(page, "PhoneEdit", Width::Phone);
  sex = namedCombo(page, "SexCombo",
              {{QStringLiteral("مذکر"), PersonCombos::True}, {QStringLiteral("مؤنث"), PersonCombos::False}});
  address = namedEdit(page, "AddressEdit", Width::Address);
  ostan = namedCombo(page, "OstanCombo");
  city = namedCombo(page, "CityCombo");
  codePosti = digitsEdit(page, "CodePostiEdit", Width::CodePosti);
  email = namedEdit(page, "EmailEdit", Width::Email, true);
  rasmi = namedCombo(page, "RasmiOrNotCombo",
                {{QStringLiteral("رسمی"), PersonCombos::True}, {QStringLiteral("غیر رسمی"), PersonCombos::False}});
  // The tax system's kinds beyond the group: "0" is the group's own.
  buyerType = namedCombo(page, "BuyerTypeCombo",
                         {{QStringLiteral("طبق نوع شخص"), QStringLiteral("0")},
                          {QStringLiteral("مشارکت مدنی"), QString::number(CivilPartnership)},
                          {QStringLiteral("اتباع غیر ایرانی"), QString::number(ForeignNational)}});
  cmnt = new ZvMemo(page);
  cmnt->setObjectName(QStringLiteral("CmntMemo"));
  cmnt->setFixedHeight(60);

  // The national code with its check-digit hint under it.
  nationalCodeLabel = new QLabel(page);
  nationalCodeLabel->setObjectName(QStringLiteral("NationalCodeLabel"));
  nationalCodeWarning = new QLabel(page);
  nationalCodeWarning->setObjectName(QStringLiteral("NationalCodeWarning"));
  nationalCodeWarning->setStyleSheet(QStringLiteral("color: rgb(200, 100, 0);"));
  // The hint keeps its space while hidden, so the rows below do not jump when it appears or goes.
  QSizePolicy keepPlace = nationalCodeWarning->sizePolicy();
  keepPlace.setRetainSizeWhenHidden(true);
  nationalCodeWarning->setSizePolicy(keepPlace);
  nationalCodeWarning->hide();
  auto *nationalCodeBox = new QVBoxLayout;
  nationalCodeBox->setSpacing(1);
  nationalCodeBox->addWidget(nationalCode);
  nationalCodeBox->addWidget(nationalCodeWarning);

  // Who the customer is on the right, how to reach them on the left.
  m_who = new QFormLayout;
  m_who->addRow(QStringLiteral("نام کامل :"), fullName);
  m_who->addRow(QStringLiteral("نوع :"), kind);
  // This row takes a label of its own instead of a plain caption because applyKind() renames it.
  m_who->addRow(nationalCodeLabel, nationalCodeBox);
  m_who->addRow(QStringLiteral("شماره ثبت :"), sabtNo);
  m_who->addRow(QStringLiteral("کد اقتصادی :"), codeEghtesadi);
  m_who->addRow(QStringLiteral("جنسیت :"), sex);
  m_who->addRow(QStringLiteral("نوع فاکتور :"), rasmi);
  m_who->addRow(QStringLiteral("نوع خریدار (مودیان) :"), buyerType);
  m_where = new QFormLayout;
  m_where->addRow(QStringLiteral("تلفن همراه :"), mobile);
  m_where->addRow(QStringLiteral("تلفن ثابت :"), phone);
  m_where->addRow(QStringLiteral("ایمیل :"), email);
  m_where->addRow(QStringLiteral("استان :"), ostan);
  m_where->addRow(QStringLiteral("شهر :"), city);
  m_where->addRow(QStringLiteral("کد پستی :"), codePosti);
  m_where->addRow(QStringLiteral("آدرس :"), address);
  for (QWidget *w : {static_cast<QWidget *>(fullName), static_cast<QWidget *>(address)})
    w->setMinimumWidth(260);
  auto *columns = new QHBoxLayout;
  columns->addLayout(m_who, 1);
  columns->addSpacing(18);
  columns->addLayout(m_where, 1);
  auto *remarks = new QFormLayout;
  remarks->addRow(QStringLiteral("توضیحات :"), cmnt);
  auto *layout = new QVBoxLayout;
  layout->addLayout(columns);
  layout->addLayout(remarks);
  m_layout = layout;

  addChecks();

  // These signals also fire when the program writes to a box, so changed() has to filter out the
  // filling.
  for (ZvEdit *e : {fullName, nationalCode, sabtNo, codeEghtesadi, mobile, phone, address, codePosti, email})
    connect(e, &QLineEdit::textChanged, this, &PersonFields::changed);
  for (ZvCombo *c : {kind, sex, ostan, city, rasmi, buyerType})
    connect(c, &QComboBox::currentIndexChanged, this, &PersonFields::changed);
  connect(cmnt, &QPlainTextEdit::textChanged, this, &PersonFields::changed);
  // While a record is being filled in, the kind is set before the buyer type, so reacting here
  // would judge the new code by the previous customer's buyer type.
  connect(kind, &QComboBox::currentIndexChanged, this, [this] {
    if (!m_filling)
      applyKind();
  });
  // The buyer type names the code field and judges the code by its own rule.
  connect(buyerType, &QComboBox::currentIndexChanged, this, [this] {
    if (!m_filling)
      applyKind();
  });
  // showRecord() fills the cities itself, between choosing the province and choosing the city.
  connect(ostan, &QComboBox::currentIndexChanged, this, [this] {
    if (!m_filling)
      fillCities();
  });
  // A changed code is judged again when the user leaves it.
  connect(nationalCode, &QLineEdit::textEdited, nationalCodeWarning, &QWidget::hide);
  // The remarks column holds no more than its width.
  connect(cmnt, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = cmnt->toPlainText();
    if (text.size() > Customers::Width::Cmnt) {
      // Setting the text fires textChanged again; the nested call finds the text exactly at the
      // limit and stops there.
      cmnt->setPlainText(text.left(Customers::Width::Cmnt));
      // setPlainText leaves the cursor at the start, and further typing would land in front of the
      // text.
      cmnt->moveCursor(QTextCursor::End);
    }
  });

  fillCombo(ostan, Customers::Provinces());
  // The kind combo was filled before its signal was connected, so the caption and the enabled
  // boxes get their first state here.
  applyKind();
}

// Registers one check per box. A check takes the running error count and returns the new one; the
// helper lambdas bind the box and its rule and capture them by value, since they are called long
// after this method has returned.
void PersonFields::addChecks() {
  auto edit = [](ZvEdit *field, ZvEditType type, bool required) -> FieldCheckList::Check {
    return [field, type, required](int counter) { return TLib::CheckEdit(field, type, required, counter); };
  };
  auto choice = [](ZvCombo *field, bool required) -> FieldCheckList::Check {
    return [field, required](int counter) { return TLib::CheckCombo(field, required, counter); };
  };
  // Reads the kind at each call, so the condition follows the user's current choice. It goes with
  // the two boxes that applyKind() disables for a natural person.
  auto legalOnly = [this] { return !naturalPerson(); };
  m_checks.add(fullName, QStringLiteral("نام کامل"), edit(fullName, ZvEditType::AllText, true));
  m_checks.add(kind, QStringLiteral("نوع"), choice(kind, true));
  m_checks.add(nationalCode, QStringLiteral("کد ملی"), edit(nationalCode, ZvEditType::Number, false));
  m_checks.add(sabtNo, QStringLiteral("شماره ثبت"), edit(sabtNo, ZvEditType::Number, false), legalOnly);
  // The tax system takes 11 or 14 digits; only a change to or from red moves the counter.
  m_checks.add(
      codeEghtesadi, QStringLiteral("کد اقتصادی"),
      [this](int counter) {
        // The old colour must be read before the new one is set, as it tells whether this box is
        // already counted. With a counter of 2 and a box not yet red, a bad code gives 3; checking
        // the same bad code again stays at 3; a good code then brings it back to 2.
        const bool wasRed = codeEghtesadi->frameColor() == TLib::InvalidFrameColor();
        const bool valid = Customers::EconomicCodeAcceptable(codeEghtesadi->text());
        codeEghtesadi->setFrameColor(valid ? TLib::ValidFrameColor() : TLib::InvalidFrameColor());
        return counter + (valid ? (wasRed ? -1 : 0) : (wasRed ? 0 : 1));
      },
      legalOnly);
  m_checks.add(mobile, QStringLiteral("تلفن همراه"), edit(mobile, ZvEditType::Mobile, false));
  m_checks.add(phone, QStringLiteral("تلفن ثابت"), edit(phone, ZvEditType::Tel, false));
  m_checks.add(sex, QStringLiteral("جنسیت"), choice(sex, false));
  m_checks.add(address, QStringLiteral("آدرس"), edit(address, ZvEditType::TextFarsi, false));
  m_checks.add(ostan, QStringLiteral("استان"), choice(ostan, false));
  m_checks.add(city, QStringLiteral("شهر"), choice(city, false));
  m_checks.add(codePosti, QStringLiteral("کد پستی"), edit(codePosti, ZvEditType::Number, false));
  m_checks.add(email, QStringLiteral("ایمیل"), edit(email, ZvEditType::AllText, false));
  m_checks.add(rasmi, QStringLiteral("نوع فاکتور"), choice(rasmi, false));
  m_checks.add(cmnt, QStringLiteral("توضیحات"),
               [this](int counter) { return TLib::CheckMemo(cmnt, ZvEditType::AllText, false, counter); });
  // A check digit that fails is only a hint: older records and foreign customers have such codes.
  m_checks.addWarning(nationalCode, nationalCodeWarning, [this]() -> QString {
    const qint64 k = naturalPerson() ? Customers::NaturalPerson : Customers::LegalEntity;
    const std::optional<qint64> type = chosenBuyerType();
    if (Customers::NationalCodeLooksValid(k, nationalCode->text(), type))
      return QString();
    // The buyer type goes before the kind, in the same order as the caption chosen in applyKind(),
    // so hint and caption speak of the same code. An empty type equals neither constant and falls
    // through to the kind.
    if (type == Customers::ForeignNational)
      return QStringLiteral("کد فراگیر اتباع ۱۲ رقم است.");
    if (type == Customers::CivilPartnership)
      return QStringLiteral("شناسه مشارکت مدنی ۱۱ رقم است.");
    return k == Customers::NaturalPerson ? QStringLiteral("رقم کنترل کد ملی درست نیست.")
                                         : QStringLiteral("رقم کنترل شناسه ملی درست نیست.");
  });
}

// Lets the owner put a further box in either column. The box only joins the tab order here: it
// gets no check, does not raise edited() and is not read by record(). Rows have to be added before
// applyTabOrder() to be part of the chain.
void PersonFields::addRow(Column column, const QString &caption, QWidget *field) {
  (column == Column::Who ? m_who : m_where)->addRow(caption, field);
  m_extra.append(field);
}

// The sequence crosses between the two columns instead of following one down. Added boxes come
// after the buyer type, and the remarks stay last.
QList<QWidget *> PersonFields::tabOrder() const {
  QList<QWidget *> order{fullName, kind, nationalCode, sabtNo, codeEghtesadi, mobile, phone, sex,
                         address,  ostan, city,        codePosti, email,       rasmi, buyerType};
  order += m_extra;
  order << cmnt;
  return order;
}

// Links neighbours pair by pair, fullName to kind, then kind to nationalCode and so on; going
// front to back lets each link build on the one before.
void PersonFields::applyTabOrder() const {
  const QList<QWidget *> order = tabOrder();
  for (int i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(order[i - 1], order[i]);
}

void PersonFields::changed() {
  if (!m_filling)
    emit edited();
}

// Also false when no kind is chosen; code that must tell that case apart looks at the combo's
// value itself, as applyKind() does.
bool PersonFields::naturalPerson() const { return kind->value() == QString::number(Customers::NaturalPerson); }

// Brings the code's caption, the enabled boxes and the two legal-entity numbers in line with the
// chosen kind and buyer type. It may run repeatedly for the same kind, for example when only the
// buyer type changes, so each branch must leave an already adjusted form as it is.
void PersonFields::applyKind() {
  const bool natural = naturalPerson();
  const bool chosen = !kind->value().isEmpty();
  const std::optional<qint64> type = chosenBuyerType();
  // A special buyer type names the code first; otherwise a natural person or an unchosen kind gets
  // the national code's caption, and a legal entity its own.
  nationalCodeLabel->setText(type == Customers::ForeignNational    ? QStringLiteral("کد فراگیر اتباع :")
                             : type == Customers::CivilPartnership ? QStringLiteral("شناسه مشارکت مدنی :")
                             : natural || !chosen                  ? QStringLiteral("کد ملی :")
                                                                   : QStringLiteral("شناسه ملی :"));
  sabtNo->setEnabled(!natural);
  codeEghtesadi->setEnabled(!natural);
  sex->setEnabled(natural);
  // Only a filled box replaces the held number. On a second run for a natural person the boxes are
  // already empty, and copying them unconditionally would wipe what was put aside.
  if (natural) {
    // Put aside, not lost: switching back shows them again.
    if (!sabtNo->text().isEmpty())
      m_heldSabtNo = sabtNo->text();
    if (!codeEghtesadi->text().isEmpty())
      m_heldCodeEghtesadi = codeEghtesadi->text();
    sabtNo->clear();
    codeEghtesadi->clear();
  } else {
    // A number already in the box wins over the held one. For example, 123 moves to the held value
    // when the kind becomes natural, and returns to the empty box when it becomes legal again.
    if (sabtNo->text().isEmpty())
      sabtNo->setText(m_heldSabtNo);
    if (codeEghtesadi->text().isEmpty())
      codeEghtesadi->setText(m_heldCodeEghtesadi);
    // Once given back, the held numbers are dropped; otherwise a number the user then deletes
    // would reappear at the next change of buyer type.
    m_heldSabtNo.clear();
    m_heldCodeEghtesadi.clear();
    // The sex is unset, not put aside, so going back to a natural person means choosing it again.
    sex->setCurrentIndex(-1);
  }
  // The code is judged by the other kind's rule now.
  if (nationalCodeWarning->isVisible() || !nationalCode->text().isEmpty())
    m_checks.runOne(nationalCode);
}

// Offers the cities of the chosen province, or an empty list when none is chosen.
void PersonFields::fillCities() {
  if (std::optional<qint64> o = PersonCombos::chosenId(ostan))
    fillCombo(city, Customers::CitiesOf(*o));
  else
    fillCombo(city, {});
}

void PersonFields::showRecord(const Customers::PersonRecord &r) {
  m_filling = true;
  m_stored = r;
  // Numbers held for the previous customer must go before applyKind() runs, or they would fill the
  // empty boxes of a legal entity shown next.
  m_heldSabtNo.clear();
  m_heldCodeEghtesadi.clear();
  fullName->setText(r.PersonFullName);
  nationalCode->setText(r.NationalCode);
  sabtNo->setText(r.SabtNo);
  codeEghtesadi->setText(r.CodeEghtesadi);
  mobile->setText(r.Mobile);
  phone->setText(r.Phone);
  address->setText(r.Address);
  codePosti->setText(r.CodePosti);
  email->setText(r.Email);
  cmnt->setPlainText(r.Cmnt);
  selectValue(kind, r.PersonGroupId);
  if (kind->value().isEmpty())
    kind->setCurrentIndex(-1);
  PersonCombos::selectBool(rasmi, r.RasmiOrNot);
  PersonCombos::selectBool(sex, r.Sex);
  // A record without a buyer type selects the "0" row, the reverse of chosenBuyerType(), which
  // turns that row into no value.
  selectValue(buyerType, r.BuyerType.value_or(0));
  // Needs the kind, the buyer type and the codes in place. For a natural person with a stored
  // registration number, the number moves from its box to the held value here.
  applyKind();
  // The record holds only the city, so the province is looked up from it. The province is selected
  // first, then its cities are listed, and only then can the city be found in the list.
  std::optional<qint64> province;
  if (r.CityId)
    province = Customers::ProvinceOfCity(*r.CityId);
  if (province) {
    selectValue(ostan, *province);
    fillCities();
    selectValue(city, *r.CityId);
  } else {
    ostan->setCurrentIndex(-1);
    fillCombo(city, {});
  }
  // Comes after applyKind(), which may just have run the national code's check.
  m_checks.reset();
  m_filling = false;
}

// Empties the form. With newCustomer the first kind, a natural person, is preselected; without it
// no kind is chosen.
void PersonFields::clear(bool newCustomer) {
  m_filling = true;
  // A blank stored record keeps saveClearsStoredCodes() from answering for the customer shown
  // before.
  m_stored = Customers::PersonRecord();
  m_stored.PersonGroupId = 0;
  // With no kind chosen, applyKind() takes the branch that gives held numbers back, so they must
  // be gone by then.
  m_heldSabtNo.clear();
  m_heldCodeEghtesadi.clear();
  for (ZvEdit *e : {fullName, nationalCode, sabtNo, codeEghtesadi, mobile, phone, address, codePosti, email})
    e->clear();
  for (ZvCombo *c : {kind, sex, ostan, city, rasmi})
    c->setCurrentIndex(-1);
  // The buyer type goes to its first row, not to -1, because that row already means no type of its
  // own.
  buyerType->setCurrentIndex(0);
  cmnt->clear();
  if (newCustomer)
    kind->setCurrentIndex(0);
  applyKind();
  m_checks.reset();
  m_filling = false;
}

std::optional<qint64> PersonFields::chosenKind() const { return PersonCombos::chosenId(kind); }
std::optional<qint64> PersonFields::chosenCity() const { return PersonCombos::chosenId(city); }
std::optional<bool> PersonFields::chosenSex() const { return PersonCombos::chosenBool(sex); }
std::optional<bool> PersonFields::chosenRasmi() const { return PersonCombos::chosenBool(rasmi); }
// Gives a value only for the two special types; the "0" row and an empty choice both become no
// value, so the kind alone decides.
std::optional<qint64> PersonFields::chosenBuyerType() const {
  const std::optional<qint64> type = PersonCombos::chosenId(buyerType);
  return type == Customers::CivilPartnership || type == Customers::ForeignNational ? type : std::nullopt;
}

// Starts from a new PersonRecord, not from m_stored, so whatever these boxes do not cover has its
// default value. A kind left unchosen is recorded as a natural person.
Customers::PersonRecord PersonFields::record() const {
  Customers::PersonRecord p;
  p.PersonGroupId = chosenKind().value_or(Customers::NaturalPerson);
  p.PersonFullName = fullName->text();
  p.Address = address->text();
  p.CityId = chosenCity();
  p.CodePosti = codePosti->text();
  p.Mobile = mobile->text();
  p.Phone = phone->text();
  p.Email = email->text();
  p.NationalCode = nationalCode->text();
  p.SabtNo = sabtNo->text();
  p.CodeEghtesadi = codeEghtesadi->text();
  p.Cmnt = cmnt->toPlainText();
  p.Sex = chosenSex();
  p.RasmiOrNot = chosenRasmi();
  p.BuyerType = chosenBuyerType();
  return p;
}

// Tells whether saving now would empty numbers the shown record came with: applyKind() clears both
// boxes for a natural person, and record() reads them as empty. A stored registration number of
// 123 with the kind now natural gives true; numbers made only of blanks do not count.
bool PersonFields::saveClearsStoredCodes() const {
  const bool storedCodes = !TLib::TrimBlanks(m_stored.SabtNo).isEmpty() ||
                           !TLib::TrimBlanks(m_stored.CodeEghtesadi).isEmpty();
  return storedCodes && naturalPerson();
}

/*
 * Builds the window that enters one new customer and stores it. The constructor creates the fields
 * and the exit checks; the same checks run when the user leaves a field and again, all together,
 * in save. They share m_errorCounter, which a check receives and replaces, and save inserts
 * nothing unless it is zero. The kind of customer steers the rest: changing it relabels the
 * national code, clears and disables the fields of the other kind and judges the code anew. After
 * a successful insert the new number goes into NewPersonId, where the opener finds it once the
 * dialog has closed.
 */
#include "customers/personeditform.h"

#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "customers/core/customer_store.h"
#include "customers/core/customervalues.h"
#include "customers/personcombos.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/messagedialog.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace EditorParts;

namespace {

ZvEdit *textEdit(QWidget *parent, const char *name, int maxLength) {
  auto *edit = new ZvEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(maxLength);
  return edit;
}

// An edit that keeps to digits while the user types; digits read left to right.
ZvEdit *digitsEdit(QWidget *parent, const char *name, int maxLength) {
  ZvEdit *edit = textEdit(parent, name, maxLength);
  edit->setLayoutDirection(Qt::LeftToRight);
  // textChanged also fires when the program sets the text, so pasted and assigned values go
  // through NumberEdit as well as typed ones.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { TLib::NumberEdit(edit); });
  return edit;
}

ZvCombo *combo(QWidget *parent, const char *name) {
  auto *box = new ZvCombo(parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

} // namespace

TPersonEditForm::TPersonEditForm(QWidget *parent) : QDialog(parent) {
  const QString heading = QStringLiteral("اطلاعات مشتریان");
  setUpDialog(this, QStringLiteral("PersonEditForm"), heading);

  m_save = addCommand(this, "aSave", QStringLiteral("ذخیره"));
  connect(m_save, &QAction::triggered, this, [this] { save(); });
  m_return = addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  connect(m_return, &QAction::triggered, this, &QDialog::reject);

  using namespace Customers;
  m_fullName = textEdit(this, "PersonFullNameEdit", Width::PersonFullName);
  m_kind = combo(this, "PersonGroupCombo");
  m_kind->addValueItem(QStringLiteral("حقیقی"), QString::number(NaturalPerson));
  m_kind->addValueItem(QStringLiteral("حقوقی"), QString::number(LegalEntity));
  // Happens before applyKind is connected, so captions and enabled fields do not follow yet; the
  // direct call at the end of the constructor brings them into line.
  m_kind->setCurrentIndex(0);
  m_nationalCode = digitsEdit(this, "NationalCodeEdit", Width::NationalCode);
  m_sabtNo = digitsEdit(this, "SabtNoEdit", Width::SabtNo);
  m_codeEghtesadi = digitsEdit(this, "CodeEghtesadiEdit", Width::CodeEghtesadi);
  m_mobile = digitsEdit(this, "MobileEdit", Width::Mobile);
  m_phone = digitsEdit(this, "PhoneEdit", Width::Phone);
  m_sex = combo(this, "SexCombo");
  m_sex->addValueItem(QStringLiteral("مذکر"), PersonCombos::True);
  m_sex->addValueItem(QStringLiteral("موئث"), PersonCombos::False);
  // QComboBox selects the first item added to an empty box, so that choice is taken back here.
  // Otherwise an unanswered sex would be stored as the first entry.
  m_sex->setCurrentIndex(-1);
  m_address = textEdit(this, "AddressEdit", Width::Address);
  m_ostan = combo(this, "OstanCombo");
  m_city = combo(this, "CityCombo");
  m_codePosti = digitsEdit(this, "CodePostiEdit", Width::CodePosti);
  m_email = textEdit(this, "EmailEdit", Width::Email);
  m_email->setLayoutDirection(Qt::LeftToRight);
  m_rasmi = combo(this, "RasmiOrNotCombo");
  m_rasmi->addValueItem(QStringLiteral("رسمی"), PersonCombos::True);
  m_rasmi->addValueItem(QStringLiteral("غیر رسمی"), PersonCombos::False);
  m_rasmi->setCurrentIndex(-1);
  m_cmnt = new ZvMemo(this);
  m_cmnt->setObjectName(QStringLiteral("CmntMemo"));
  m_cmnt->setFixedHeight(60);

  // The national code with its check-digit warning under it.
  m_nationalCodeLabel = new QLabel(this);
  m_nationalCodeLabel->setObjectName(QStringLiteral("NationalCodeLabel"));
  m_nationalCodeWarning = new QLabel(this);
  m_nationalCodeWarning->setObjectName(QStringLiteral("NationalCodeWarning"));
  m_nationalCodeWarning->setStyleSheet(QStringLiteral("color: rgb(200, 100, 0);"));
  QSizePolicy keepPlace = m_nationalCodeWarning->sizePolicy();
  // The hidden warning keeps its space in the layout, so the rows below do not jump when it
  // appears or goes away.
  keepPlace.setRetainSizeWhenHidden(true);
  m_nationalCodeWarning->setSizePolicy(keepPlace);
  m_nationalCodeWarning->hide();
  auto *nationalCodeBox = new QVBoxLayout;
  nationalCodeBox->setSpacing(1);
  nationalCodeBox->addWidget(m_nationalCode);
  nationalCodeBox->addWidget(m_nationalCodeWarning);

  // Who the customer is on the right, how to reach them on the left.
  auto *who = new QFormLayout;
  who->addRow(QStringLiteral("نام کامل :"), m_fullName);
  who->addRow(QStringLiteral("نوع :"), m_kind);
  who->addRow(m_nationalCodeLabel, nationalCodeBox);
  who->addRow(QStringLiteral("شماره ثبت :"), m_sabtNo);
  who->addRow(QStringLiteral("کد اقتصادی :"), m_codeEghtesadi);
  who->addRow(QStringLiteral("جنسیت :"), m_sex);
  who->addRow(QStringLiteral("نوع فاکتور :"), m_rasmi);
  auto *where = new QFormLayout;
  where->addRow(QStringLiteral("تلفن همراه :"), m_mobile);
  where->addRow(QStringLiteral("تلفن ثابت :"), m_phone);
  where->addRow(QStringLiteral("ایمیل :"), m_email);
  where->addRow(QStringLiteral("استان :"), m_ostan);
  where->addRow(QStringLiteral("شهر :"), m_city);
  where->addRow(QStringLiteral("کد پستی :"), m_codePosti);
  where->addRow(QStringLiteral("آدرس :"), m_address);
  for (QWidget *w : {static_cast<QWidget *>(m_fullName), static_cast<QWidget *>(m_address)})
    w->setMinimumWidth(260);
  auto *columns = new QHBoxLayout;
  columns->addLayout(who, 1);
  columns->addSpacing(18);
  columns->addLayout(where, 1);
  auto *remarks = new QFormLayout;
  remarks->addRow(QStringLiteral("توضیحات :"), m_cmnt);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(headingRow(this, heading, &m_info));
  layout->addLayout(columns);
  layout->addLayout(remarks);
  layout->addLayout(saveReturnRow(this, m_save, m_return));

  // The tab order is the order of the fields in the record.
  const QList<QWidget *> order{m_fullName, m_kind,  m_nationalCode, m_sabtNo, m_codeEghtesadi,
                               m_mobile,   m_phone, m_sex,          m_address, m_ostan,
                               m_city,     m_codePosti, m_email,    m_rasmi,  m_cmnt};
  for (int i = 1; i < order.size(); ++i)
    setTabOrder(order[i - 1], order[i]);

  // Exit checks, listed in the order save runs them.
  auto edit = [this](ZvEdit *field, ZvEditType type, bool required) {
    return [this, field, type, required] {
      // The count goes in and the updated count comes back, so the checks must all work on this
      // one member. Save relies on it reaching zero.
      m_errorCounter = TLib::CheckEdit(field, type, required, m_errorCounter);
    };
  };
  auto choice = [this](ZvCombo *field, bool required) {
    return [this, field, required] { m_errorCounter = TLib::CheckCombo(field, required, m_errorCounter); };
  };
  // Wraps a check so that it runs for a legal entity only. The kind is read when the check runs,
  // not when it is built, so a later change of kind takes effect without rebuilding the list.
  auto legalOnly = [this](std::function<void()> check) {
    return [this, check] {
      if (!isNaturalPerson())
        check();
    };
  };
  const std::vector<std::pair<QWidget *, std::function<void()>>> checks{
      {m_kind, choice(m_kind, true)},
      {m_fullName, edit(m_fullName, ZvEditType::AllText, true)},
      {m_sex, choice(m_sex, false)},
      {m_ostan, choice(m_ostan, false)},
      {m_city, choice(m_city, false)},
      {m_rasmi, choice(m_rasmi, false)},
      {m_nationalCode, edit(m_nationalCode, ZvEditType::Number, false)},
      {m_sabtNo, legalOnly(edit(m_sabtNo, ZvEditType::Number, false))},
      {m_codeEghtesadi, legalOnly(edit(m_codeEghtesadi, ZvEditType::Number, false))},
      {m_mobile, edit(m_mobile, ZvEditType::Mobile, false)},
      {m_phone, edit(m_phone, ZvEditType::Tel, false)},
      {m_email, edit(m_email, ZvEditType::AllText, false)},
      {m_address, edit(m_address, ZvEditType::TextFarsi, false)},
      {m_codePosti, edit(m_codePosti, ZvEditType::Number, false)}};
  // Each check is used twice: on leaving its field, and from m_checks in save, which also covers
  // fields the user never entered.
  for (const auto &[field, check] : checks) {
    onLeave(field, check);
    m_checks.push_back(check);
  }
  // Kept out of m_checks because a failed check digit is a warning, not an error that blocks
  // saving; save calls it by itself.
  onLeave(m_nationalCode, [this] { checkNationalCodeDigits(); });
  // A changed code is judged again when the user leaves it.
  connect(m_nationalCode, &QLineEdit::textEdited, m_nationalCodeWarning, &QWidget::hide);

  connect(m_kind, &QComboBox::currentIndexChanged, this, &TPersonEditForm::applyKind);
  connect(m_ostan, &QComboBox::currentIndexChanged, this, &TPersonEditForm::fillCities);
  // The remarks column holds no more than its width.
  connect(m_cmnt, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = m_cmnt->toPlainText();
    if (text.size() > Customers::Width::Cmnt) {
      // Setting the text fires textChanged again. The nested call finds the text exactly at the
      // limit, not above it, and stops there. Setting it also puts the cursor at the start, so it
      // is moved back to the end.
      m_cmnt->setPlainText(text.left(Customers::Width::Cmnt));
      m_cmnt->moveCursor(QTextCursor::End);
    }
  });
  TLib::InstallLetterNormalizer(this);
  enterMovesToNextBox(this, m_save);

  fillCombo(m_ostan, Customers::Provinces());
  // Sets the captions and enabled fields for the kind preselected above. The national code is
  // still empty and its warning hidden, so no check digit is judged here.
  applyKind();
  m_fullName->setFocus();
}

bool TPersonEditForm::isNaturalPerson() const {
  return m_kind->value() == QString::number(Customers::NaturalPerson);
}

// Save reads every field whatever the kind, so the fields that do not apply must be emptied, not
// just disabled. For example, a registration number typed for a legal entity is cleared on
// switching to a natural person and cannot end up in that person's record. Switching back does not
// restore it.
void TPersonEditForm::applyKind() {
  const bool natural = isNaturalPerson();
  m_nationalCodeLabel->setText(natural ? QStringLiteral("کد ملی :") : QStringLiteral("شناسه ملی :"));
  m_sabtNo->setEnabled(!natural);
  m_codeEghtesadi->setEnabled(!natural);
  m_sex->setEnabled(natural);
  if (natural) {
    m_sabtNo->clear();
    m_codeEghtesadi->clear();
  } else {
    m_sex->setCurrentIndex(-1);
  }
  // The code is judged by the other kind's rule now.
  if (m_nationalCodeWarning->isVisible() || !m_nationalCode->text().isEmpty())
    checkNationalCodeDigits();
}

// Runs on every change of province and replaces the city list; without a chosen province the list
// is empty. Only the city goes into the record, so the cities offered must belong to the province
// shown.
void TPersonEditForm::fillCities() {
  if (std::optional<qint64> ostan = PersonCombos::chosenId(m_ostan))
    fillCombo(m_city, Customers::CitiesOf(*ostan));
  else
    fillCombo(m_city, {});
}

// Changes only the warning label and leaves m_errorCounter alone, which is why a code that fails
// here can still be saved. The kind picks both the rule and the wording.
void TPersonEditForm::checkNationalCodeDigits() {
  const qint64 kind = isNaturalPerson() ? Customers::NaturalPerson : Customers::LegalEntity;
  if (Customers::NationalCodeLooksValid(kind, m_nationalCode->text())) {
    m_nationalCodeWarning->hide();
    return;
  }
  m_nationalCodeWarning->setText(kind == Customers::NaturalPerson
                                     ? QStringLiteral("رقم کنترل کد ملی درست نیست.")
                                     : QStringLiteral("رقم کنترل شناسه ملی درست نیست."));
  m_nationalCodeWarning->show();
}

// Works in three stages: check the fields, copy them into a record, insert it. A failure at any
// stage returns false and leaves the window open with the input intact; only a stored customer
// closes it.
bool TPersonEditForm::save() {
  for (const auto &check : m_checks)
    check();
  // Save can be triggered while the cursor is still in the national code, before its leave handler
  // has run, so the warning is brought up to date here.
  checkNationalCodeDigits();
  if (m_errorCounter != 0) {
    TLib::InformationLabel(m_info, QStringLiteral("اطلاعات ورودي اشكال دارد!"), TLib::FailureColor(), true);
    return false;
  }

  Customers::PersonRecord person;
  // A kind without a value falls back to a natural person, since the record needs a definite kind
  // here. City, sex and invoice type have no such fallback and are passed on as they were chosen
  // or left open.
  person.PersonGroupId = PersonCombos::chosenId(m_kind).value_or(Customers::NaturalPerson);
  person.PersonFullName = m_fullName->text();
  person.Address = m_address->text();
  person.CityId = PersonCombos::chosenId(m_city);
  person.CodePosti = m_codePosti->text();
  person.Mobile = m_mobile->text();
  person.Phone = m_phone->text();
  person.Email = m_email->text();
  person.NationalCode = m_nationalCode->text();
  person.SabtNo = m_sabtNo->text();
  person.CodeEghtesadi = m_codeEghtesadi->text();
  person.Cmnt = m_cmnt->toPlainText();
  person.Sex = PersonCombos::chosenBool(m_sex);
  person.RasmiOrNot = PersonCombos::chosenBool(m_rasmi);

  // Declared outside the lambda, which fills it by reference, so the outcome is still at hand
  // after storeOrRecord returns. It is meaningful only when that call returned true.
  Customers::InsertResult result;
  if (!storeOrRecord([&] { result = Customers::InsertPerson(person); }))
    return false; // the error's own text was shown; the input stays for another try
  // A duplicate code is an outcome of a call that ran normally, not an error caught by
  // storeOrRecord, so it needs its own message. It must be tested before personId is used.
  if (result.outcome == Customers::InsertResult::DuplicateNationalCode) {
    TLib::InformationLabel(m_info, QStringLiteral("کد ملی تکراری است!"), TLib::FailureColor(), true);
    return false;
  }
  // Set only after the insert succeeded. On every earlier return it keeps the 0 set by the opener,
  // which therefore means that nothing was stored.
  NewPersonId = result.personId;
  TLib::Message(QStringLiteral("مشتری جدید با شماره ") + QString::number(result.personId) +
                    QStringLiteral(" ثبت شد."),
                ZvMsgType::Information, ZvMsgButton::Ok);
  accept();
  return true;
}

/*
 * Asks for a new customer's particulars and stores them. The constructor places a PersonFields,
 * which holds the boxes and their checks, between a heading and the two commands. save() runs the
 * checks, reads the boxes into a record and inserts it; only a stored customer closes the window
 * as accepted. A failure on the way leaves the window open with the input in place.
 */
#include "customers/personeditform.h"

#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "customers/core/customer_store.h"
#include "customers/core/customervalues.h"
#include "customers/personfields.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/messagedialog.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

using namespace EditorParts;

TPersonEditForm::TPersonEditForm(QWidget *parent) : QDialog(parent) {
  const QString heading = QStringLiteral("اطلاعات مشتریان");
  setUpDialog(this, QStringLiteral("PersonEditForm"), heading);

  m_save = addCommand(this, "aSave", QStringLiteral("ذخیره"));
  connect(m_save, &QAction::triggered, this, [this] { save(); });
  m_return = addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  connect(m_return, &QAction::triggered, this, &QDialog::reject);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(headingRow(this, heading, &m_info));
  m_fields = new PersonFields(this, m_info);
  layout->addLayout(m_fields->layout());
  layout->addLayout(saveReturnRow(this, m_save, m_return));
  m_fields->applyTabOrder();

  TLib::InstallLetterNormalizer(this);
  enterMovesToNextBox(this, m_save);
  // Starts with the first kind, a natural person, already chosen.
  m_fields->clear(true);
  m_fields->fullName->setFocus();
}

int TPersonEditForm::errorCounter() const { return m_fields->checks().errorCounter(); }

bool TPersonEditForm::save() {
  if (!m_fields->checks().runAll())
    return false;

  // Declared outside the lambda because storeOrRecord only tells success from failure; the
  // insert's own outcome comes out through the reference.
  Customers::InsertResult result;
  const Customers::PersonRecord person = m_fields->record();
  if (!storeOrRecord([&] { result = Customers::InsertPerson(person); }))
    return false; // the error's own text was shown; the input stays for another try
  // A duplicate code is the outcome of a call that went through, so it is told apart here before
  // personId is used.
  if (result.outcome == Customers::InsertResult::DuplicateNationalCode) {
    m_fields->checks().markInvalid(m_fields->nationalCode);
    TLib::InformationLabel(m_info, QStringLiteral("کد ملی تکراری است!"), TLib::FailureColor(), true);
    return false;
  }
  NewPersonId = result.personId;
  // Nothing red stays beside the success.
  m_info->hide();
  TLib::Message(QStringLiteral("مشتری جدید با شماره ") + QString::number(result.personId) +
                    QStringLiteral(" ثبت شد."),
                ZvMsgType::Information, ZvMsgButton::Ok);
  accept();
  return true;
}

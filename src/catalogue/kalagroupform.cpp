/*
 * Edits the name of one goods group and stores it as a new group or over an existing one. The
 * caller sets IsNewKalaGroup, and EditKalaGroupId for a change, before building the form; the
 * constructor reads both and clears KalaGroupSaved. After a successful save() that flag is true
 * and EditKalaGroupId is the key of the stored group.
 */
#include "catalogue/kalagroupform.h"

#include "catalogue/core/catalogue_store.h"
#include "catalogue/core/cataloguevalues.h"
#include "windowservices/editorparts.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "windowservices/dialogservices.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace EditorParts;

TKalaGroupForm::TKalaGroupForm(QWidget *parent) : QDialog(parent) {
  setUpDialog(this, QStringLiteral("KalaGroupForm"), QStringLiteral("گروه محصولات"));

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(headingRow(this, QStringLiteral(" گروه محصولات"), &m_info));
  m_checks.setInfoLabel(m_info);
  m_checks.setRefusalStyle(false, 3000);

  m_name = new ZvEdit(this);
  m_name->setObjectName(QStringLiteral("KalaGroupNameEdit"));
  m_name->setMaxLength(100);
  m_name->setMinimumWidth(260);
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("نام گروه محصول :"), m_name);
  layout->addLayout(form);

  m_save = addCommand(this, "aSave", QStringLiteral("ذخیره"));
  connect(m_save, &QAction::triggered, this, [this] { save(); });
  m_return = addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  connect(m_return, &QAction::triggered, this, &QDialog::reject);
  layout->addLayout(saveReturnRow(this, m_save, m_return));

  m_checks.add(m_name, QStringLiteral("نام گروه محصول"),
               [this](int counter) { return TLib::CheckEdit(m_name, ZvEditType::AllText, true, counter); });
  // One box: Enter in it saves.
  enterMovesToNextBox(this, m_save);
  TLib::InstallLetterNormalizer(this);

  // Cleared before any input, so every way out other than a successful save() reports false.
  KalaGroupSaved = false;
  if (!IsNewKalaGroup) {
    // If the group cannot be loaded, the name box stays empty.
    if (std::optional<Catalogue::KalaGroupRecord> group = Catalogue::LoadGroup(EditKalaGroupId))
      m_name->setText(group->KalaGroupName);
  }
}

void TKalaGroupForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  m_name->setFocus();
}

bool TKalaGroupForm::save() {
  if (!m_checks.runAll())
    return false;
  const bool stored = storeOrRecord([&] {
    if (IsNewKalaGroup) {
      // The new key goes back to the caller here; the goods editor uses it to select the group
      // just created.
      EditKalaGroupId = Catalogue::InsertGroup(m_name->text());
    } else {
      Catalogue::UpdateGroup({EditKalaGroupId, m_name->text()});
    }
  });
  // After a failed store the dialog stays open, so the name can be changed and saved again.
  if (!stored)
    return false;
  KalaGroupSaved = true;
  accept();
  return true;
}

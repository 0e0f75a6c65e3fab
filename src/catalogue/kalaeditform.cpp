/*
 * Edits one goods record, its name and its group, and stores it as a new row or over an existing
 * one. Callers set IsNewKala, EditKalaId and PresetKalaGroupId before they build the form, because
 * the constructor reads them. save() puts its results into the same shared variables and closes
 * the window, and the caller reads them after the dialog returns. newGroup() uses the group editor
 * in the same way and then refills the combo from the store.
 */
#include "catalogue/kalaeditform.h"

#include "catalogue/core/catalogue_store.h"
#include "catalogue/core/cataloguevalues.h"
#include "windowservices/editorparts.h"
#include "catalogue/kalagroupform.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "windowservices/dialogservices.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace EditorParts;

TKalaEditForm::TKalaEditForm(QWidget *parent) : QDialog(parent) {
  setUpDialog(this, QStringLiteral("KalaEditForm"), QStringLiteral("ثبت و ویرایش محصولات"));

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(headingRow(this, QStringLiteral("ثبت و ویرایش محصولات"), &m_info));
  m_checks.setInfoLabel(m_info);
  m_checks.setRefusalStyle(false);

  m_save = addCommand(this, "aSave", QStringLiteral("ذخیره"));
  connect(m_save, &QAction::triggered, this, [this] { save(); });
  m_newGroup = addCommand(this, "aKalaGroupNew", QStringLiteral("+"));
  connect(m_newGroup, &QAction::triggered, this, &TKalaEditForm::newGroup);
  m_return = addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  connect(m_return, &QAction::triggered, this, &QDialog::reject);

  m_name = new ZvEdit(this);
  m_name->setObjectName(QStringLiteral("KalaNameEdit"));
  m_name->setMaxLength(50);
  m_name->setMinimumWidth(260);
  m_group = new ZvCombo(this);
  m_group->setObjectName(QStringLiteral("KalaGroupCombo"));
  m_group->setMinimumWidth(220);
  QHBoxLayout *groupRow = fieldWithCommand(this, m_group, m_newGroup);

  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("نام محصول :"), m_name);
  form->addRow(QStringLiteral("گروه محصول :"), groupRow);
  layout->addLayout(form);

  layout->addLayout(saveReturnRow(this, m_save, m_return));

  // Both fields are required. Each check takes the running error counter and returns the new one.
  m_checks.add(m_name, QStringLiteral("نام محصول"),
               [this](int counter) { return TLib::CheckEdit(m_name, ZvEditType::AllText, true, counter); });
  m_checks.add(m_group, QStringLiteral("گروه محصول"),
               [this](int counter) { return TLib::CheckCombo(m_group, true, counter); });
  enterMovesToNextBox(this, m_save);
  TLib::InstallLetterNormalizer(this);

  fillGroups();
  // Cleared on opening, so that leaving without a save reports false to the caller.
  KalaSaved = false;
  if (IsNewKala) {
    selectValue(m_group, PresetKalaGroupId);
  } else if (std::optional<Catalogue::KalaRecord> kala = Catalogue::LoadKala(EditKalaId)) {
    m_name->setText(kala->KalaName);
    selectValue(m_group, kala->KalaGroupId);
  }
  m_name->setFocus();
}

void TKalaEditForm::fillGroups() {
  fillCombo(m_group, Catalogue::Groups());
}

void TKalaEditForm::newGroup() {
  // The group the user had chosen comes back when no group is stored.
  const std::optional<qint64> chosen = Catalogue::KeyFromText(m_group->value());
  // Has to be set before the group editor is built, whose constructor reads it.
  IsNewKalaGroup = true;
  TLib::ShowDialog(new TKalaGroupForm);
  // The saved flag is needed beside the key: after a cancelled dialog EditKalaGroupId can still
  // hold the key of an earlier edit.
  const bool stored = KalaGroupSaved && EditKalaGroupId != 0;
  if (stored)
    PresetKalaGroupId = EditKalaGroupId;
  fillGroups();
  // With group 4 chosen and the dialog cancelled, 4 is selected again. With nothing chosen the
  // preset group is used, unless it is 0, which stands for none.
  if (stored || !chosen) {
    if (PresetKalaGroupId != 0)
      selectValue(m_group, PresetKalaGroupId);
  } else {
    selectValue(m_group, *chosen);
  }
}

bool TKalaEditForm::save() {
  if (!m_checks.runAll())
    return false;
  // The combo's values are group keys; a group that is gone is refused by the database.
  const qint64 group = Catalogue::KeyFromText(m_group->value()).value_or(0);
  const bool stored = storeOrRecord([&] {
    if (IsNewKala) {
      EditKalaId = Catalogue::InsertKala(group, m_name->text());
    } else {
      Catalogue::UpdateKala({EditKalaId, group, m_name->text()});
    }
  });
  // A failed store leaves the window open with the input in it and KalaSaved still false.
  if (!stored)
    return false;
  // The list form moves to this group after new goods, which may differ from the one it passed in.
  PresetKalaGroupId = group;
  KalaSaved = true;
  accept();
  return true;
}

#include "security/groupuserform.h"

#include "common/errorlog.h"
#include "common/zverror.h"
#include "controls/zvgrid.h"
#include "security/core/securityvalues.h"
#include "security/core/users_store.h"
#include "security/groupusereditform.h"
#include "security/securitymenuform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/listkeys.h"
#include "windowservices/messagedialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace EditorParts;

TGroupUserForm::TGroupUserForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("GroupUserForm"));
  setWindowTitle(QStringLiteral("لیست گروه‌هاي كاربري"));
  setLayoutDirection(Qt::RightToLeft);

  QAction *add = addCommand(this, "aNew", QStringLiteral("جدید"), [this] { newGroup(); });
  QAction *edit = addCommand(this, "aEdit", QStringLiteral("ویرایش"), [this] { editGroup(); });
  QAction *remove = addCommand(this, "aDelete", QStringLiteral("حذف"), [this] { deleteGroup(); });
  QAction *back = addCommand(this, "aReturn", QStringLiteral("بازگشت"), [this] { returnToMenu(); });

  m_count = new QLabel(this);
  m_count->setObjectName(QStringLiteral("CountLabel"));
  m_grid = new ZvGrid(this);
  m_grid->setObjectName(QStringLiteral("GroupUserGrid"));
  m_grid->setColumns({ZvGridColumn("GroupUserId", QStringLiteral("شماره"), 60),
                      ZvGridColumn("GroupName", QStringLiteral("گروه کاربری"), 200),
                      ZvGridColumn("Comment", QStringLiteral("شرح مسئولیت"), 360)});

  auto *layout = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  top->addWidget(headingLabel(this, QStringLiteral("لیست گروه‌های کاربری")));
  top->addSpacing(24);
  m_info = infoLabel(this);
  top->addWidget(m_info);
  top->addStretch();
  top->addWidget(commandButton(this, back));
  layout->addLayout(top);
  layout->addWidget(m_count);
  layout->addWidget(m_grid, 1);
  auto *buttons = new QHBoxLayout;
  for (QAction *action : {add, edit, remove})
    buttons->addWidget(commandButton(this, action));
  buttons->addStretch();
  layout->addLayout(buttons);

  // Insert, Enter and Delete in the list, and a double-click on a row, run the commands.
  (new ListKeys(this))->addGrid(m_grid, {add, edit, remove});
  loadGroups();
}

// Counts the rows the grid holds at this moment, so it has to follow each open or refresh.
void TGroupUserForm::showCount() {
  // The same wording as the user list's.
  m_count->setText(QStringLiteral("تعداد کاربران : ") + QString::number(m_grid->rowCount()));
}

// A failed open is recorded and not passed on, so the constructor and the commands carry on and
// the count shows whatever the grid then holds.
void TGroupUserForm::loadGroups() {
  const UsersStore::Statement groups = UsersStore::GroupsStatement();
  try {
    m_grid->open(groups.sql, groups.params);
  } catch (const ZvError &error) {
    TLib::ErrorRecorder_2(error);
  }
  showCount();
}

void TGroupUserForm::newGroup() {
  // The editor's constructor reads this value, so it must be set before the dialog is created; 0
  // makes it start with empty boxes.
  EditGroupId = 0;
  TLib::ShowDialog(new TGroupUserEditForm);
  loadGroups();
  // Still 0 when the dialog was left without saving. After saving code 12, for example, it is 12
  // and that row becomes the current one.
  if (EditGroupId > 0)
    m_grid->locate(QStringLiteral("GroupUserId"), EditGroupId);
}

void TGroupUserForm::editGroup() {
  if (m_grid->currentRow() < 0)
    return;
  EditGroupId = m_grid->currentValue(QStringLiteral("GroupUserId")).toLongLong();
  TLib::ShowDialog(new TGroupUserEditForm);
  // Unlike loadGroups, this keeps the place in the list; the count follows separately.
  TLib::Refresh_PreservePosition(m_grid);
  showCount();
}

void TGroupUserForm::deleteGroup() {
  if (m_grid->currentRow() < 0)
    return;
  const qint64 groupId = m_grid->currentValue(QStringLiteral("GroupUserId")).toLongLong();
  if (!TLib::Message(QStringLiteral("از حذف اطلاعات مطمئن هستيد ؟"), ZvMsgType::Warning, ZvMsgButton::YesNo))
    return;
  UsersStore::DeleteGroupResult result = UsersStore::DeleteGroupResult::Deleted;
  try {
    result = UsersStore::DeleteGroup(groupId);
  } catch (const ZvError &error) {
    TLib::ErrorRecorder(error, objectName(), windowTitle(), QStringLiteral("گروه کاربری "));
    return;
  }
  if (result == UsersStore::DeleteGroupResult::HasUsers) {
    TLib::Message(QStringLiteral("این گروه کاربری هنوز کاربر دارد و حذف نمی‌شود. ابتدا کاربران آن را به گروه "
                                 "دیگری ببرید یا حذف کنید."),
                  ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  }
  if (result == UsersStore::DeleteGroupResult::AdministratorsOnly) {
    TLib::Message(UsersStore::AdministratorsOnlyText(), ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  }
  if (result == UsersStore::DeleteGroupResult::Deleted)
    TLib::InformationLabel_2(m_info, QStringLiteral("یک ردیف حذف شد."), 1000, TLib::SuccessColor());
  loadGroups();
}

void TGroupUserForm::returnToMenu() {
  TLib::show(new TSecurityMenuForm);
}

/*
 * Lists users in a grid and runs the new, edit and delete commands on it. The chosen group goes
 * through filterGroup() into loadUsers(), which fills the grid and the count; the grid's current
 * row then decides whom editing and deleting concern. The editor is driven through the globals
 * EditUserId and NewUserGroupId, which have to be set before a TUserEditForm is constructed
 * because its constructor reads them.
 */
#include "security/userform.h"

#include "common/errorlog.h"
#include "common/zverror.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "security/core/securityvalues.h"
#include "security/core/users_store.h"
#include "security/securitymenuform.h"
#include "security/usereditform.h"
#include "security/usergrouplist.h"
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

TUserForm::TUserForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("UserForm"));
  setWindowTitle(QStringLiteral("لیست کاربران"));
  setLayoutDirection(Qt::RightToLeft);

  QAction *add = addCommand(this, "aNew", QStringLiteral("جدید"), [this] { newUser(); });
  QAction *edit = addCommand(this, "aEdit", QStringLiteral("ویرایش"), [this] { editUser(); });
  QAction *remove = addCommand(this, "aDelete", QStringLiteral("حذف"), [this] { deleteUser(); });
  QAction *back = addCommand(this, "aReturn", QStringLiteral("بازگشت"), [this] { returnToMenu(); });

  m_filter = new ZvCombo(this);
  m_filter->setObjectName(QStringLiteral("GroupFilterCombo"));
  m_filter->setEditable(false);
  m_filter->setMinimumWidth(200);
  TLib::CreateUserGroupList(m_filter);
  // The last entry takes the filter off again.
  m_filter->addValueItem(QStringLiteral("همه گروه‌ها"), QString());
  m_filter->setCurrentIndex(-1);

  m_count = new QLabel(this);
  m_count->setObjectName(QStringLiteral("CountLabel"));

  m_grid = new ZvGrid(this);
  m_grid->setObjectName(QStringLiteral("UserGrid"));
  // The first argument is the field name. UserId must stay among them, since editing, deleting and
  // finding a new user all read that column.
  m_grid->setColumns({ZvGridColumn("UserId", QStringLiteral("شماره"), 55),
                      ZvGridColumn("Name", QStringLiteral("نام"), 110),
                      ZvGridColumn("Family", QStringLiteral("نام خانوادگی"), 140),
                      ZvGridColumn("GroupName", QStringLiteral("گروه کاربری"), 130),
                      ZvGridColumn("UserName", QStringLiteral("نام کاربری"), 110).withDirection(Qt::LeftToRight)});

  auto *layout = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  top->addWidget(headingLabel(this, QStringLiteral("لیست کاربران")));
  top->addSpacing(24);
  m_info = infoLabel(this);
  top->addWidget(m_info);
  top->addStretch();
  top->addWidget(commandButton(this, back));
  layout->addLayout(top);

  auto *filterRow = new QHBoxLayout;
  auto *filterLabel = new QLabel(QStringLiteral("گروه کاربری :"), this);
  filterLabel->setObjectName(QStringLiteral("GroupFilterLabel"));
  filterRow->addWidget(filterLabel);
  filterRow->addWidget(m_filter);
  filterRow->addSpacing(24);
  filterRow->addWidget(m_count);
  filterRow->addStretch();
  layout->addLayout(filterRow);
  layout->addWidget(m_grid, 1);

  auto *buttons = new QHBoxLayout;
  for (QAction *action : {add, edit, remove})
    buttons->addWidget(commandButton(this, action));
  buttons->addStretch();
  layout->addLayout(buttons);

  // Connected only after the combo is filled and set to -1, so those index changes start no
  // queries. The call at the end of the constructor makes the first load, when grid and count
  // label exist.
  connect(m_filter, &QComboBox::currentIndexChanged, this, &TUserForm::loadUsers);
  // Insert, Enter and Delete in the list, and a double-click on a row, run the commands.
  (new ListKeys(this))->addGrid(m_grid, {add, edit, remove});
  loadUsers();
}

// A value of "3" gives 3, and one that is not a number gives 0. That cannot be mistaken for a real
// choice, because the list leaves group 0 out.
qint64 TUserForm::filterGroup() const {
  bool ok = false;
  const qint64 group = m_filter->value().toLongLong(&ok);
  return ok ? group : 0;
}

void TUserForm::loadUsers() {
  const UsersStore::Statement users = UsersStore::UsersStatement(filterGroup());
  try {
    m_grid->open(users.sql, users.params);
  } catch (const ZvError &error) {
    // The error is recorded and goes no further, so the window still opens; the count below then
    // follows whatever the grid holds.
    TLib::ErrorRecorder_2(error);
  }
  m_count->setText(QStringLiteral("تعداد کاربران : ") + QString::number(m_grid->rowCount()));
}

void TUserForm::newUser() {
  EditUserId = 0;
  // The editor starts with the group the list is filtered on, or with 0 when there is none.
  NewUserGroupId = filterGroup();
  TLib::ShowDialog(new TUserEditForm);
  loadUsers();
  // EditUserId is still 0 if the editor was left without saving; otherwise it is the new user's
  // code, and his row is looked up in the list just loaded.
  if (EditUserId > 0)
    m_grid->locate(QStringLiteral("UserId"), EditUserId);
}

void TUserForm::editUser() {
  if (m_grid->currentRow() < 0)
    return;
  EditUserId = m_grid->currentValue(QStringLiteral("UserId")).toLongLong();
  TLib::ShowDialog(new TUserEditForm);
  // Reads the rows again but keeps the place in the list, which matters when several users are
  // edited in turn.
  TLib::Refresh_PreservePosition(m_grid);
  // Counted again because an edit can move a user out of the filter: with 7 users of one group
  // shown, giving one of them another group leaves 6.
  m_count->setText(QStringLiteral("تعداد کاربران : ") + QString::number(m_grid->rowCount()));
}

void TUserForm::deleteUser() {
  if (m_grid->currentRow() < 0)
    return;
  // Read before the question is asked, so the answer applies to the row that was current when the
  // command was given.
  const qint64 userId = m_grid->currentValue(QStringLiteral("UserId")).toLongLong();
  if (!TLib::Message(QStringLiteral("از حذف اطلاعات مطمئن هستيد ؟"), ZvMsgType::Warning, ZvMsgButton::YesNo))
    return;
  UsersStore::DeleteUserResult result = UsersStore::DeleteUserResult::Deleted;
  try {
    // The signed-in user's code goes along so that the store can answer SignedIn for him.
    result = UsersStore::DeleteUser(userId, CurrentUserId);
  } catch (const ZvError &error) {
    TLib::ErrorRecorder(error, objectName(), windowTitle(), QStringLiteral("شماره کاربری"));
    return;
  }
  // Each refusal shows its reason and returns, leaving the list as it is; only Deleted goes on to
  // the reload.
  switch (result) {
  case UsersStore::DeleteUserResult::SignedIn:
    TLib::Message(QStringLiteral("کاربری که اکنون وارد برنامه شده است حذف نمی‌شود."), ZvMsgType::Error,
                  ZvMsgButton::Ok);
    return;
  case UsersStore::DeleteUserResult::LocksOut:
    TLib::Message(UsersStore::LockOutText(), ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  case UsersStore::DeleteUserResult::AdministratorsOnly:
    TLib::Message(UsersStore::AdministratorsOnlyText(), ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  case UsersStore::DeleteUserResult::Deleted:
    break;
  }
  loadUsers();
}

void TUserForm::returnToMenu() {
  TLib::show(new TSecurityMenuForm);
}

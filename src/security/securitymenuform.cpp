/*
 * Builds the users-and-security menu page and opens the page behind each of its entries. The
 * constructor first creates four actions and connects them to the slots, then lays out a heading
 * row with the return button and a centred block of entry buttons with hints. The slots do no work
 * of their own: each hands over to TLib, either with a newly created form or by asking for the
 * home page.
 */
#include "security/securitymenuform.h"

#include "security/groupuserform.h"
#include "security/permissionform.h"
#include "security/userform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/mainwindowhost.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace EditorParts;

TSecurityMenuForm::TSecurityMenuForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SecurityMenuForm"));
  setWindowTitle(QStringLiteral("امور کاربران"));
  setLayoutDirection(Qt::RightToLeft);

  QAction *users = addCommand(this, "aUserList", QStringLiteral("کاربران برنامه"));
  connect(users, &QAction::triggered, this, &TSecurityMenuForm::userList);
  QAction *groups = addCommand(this, "aGroupUserList", QStringLiteral("گروه‌های کاربری"));
  connect(groups, &QAction::triggered, this, &TSecurityMenuForm::groupUserList);
  QAction *rights = addCommand(this, "aPermission", QStringLiteral("دسترسی کاربران"));
  connect(rights, &QAction::triggered, this, &TSecurityMenuForm::permission);
  QAction *back = addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  connect(back, &QAction::triggered, this, &TSecurityMenuForm::returnToMenu);

  auto *layout = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  top->addWidget(headingLabel(this, QStringLiteral("امور کاربران")));
  top->addStretch();
  top->addWidget(commandButton(this, back));
  layout->addLayout(top);
  layout->addStretch(1);

  auto *entries = new QGridLayout;
  entries->setHorizontalSpacing(16);
  entries->setVerticalSpacing(18);
  // One row per entry, pairing an action with the object name and text of its hint. The actions
  // must exist before this point because their pointers are copied here. The return action is left
  // out, since its button already sits in the heading row.
  const struct {
    QAction *action;
    const char *label;
    QString text;
  } rows[] = {
      {users, "UserListHint", QStringLiteral("در این قسمت کاربران نرم‌افزار تعریف می‌شوند.")},
      {groups, "GroupUserListHint", QStringLiteral("در این قسمت نقش و نوع کاربران تعریف می‌شوند.")},
      {rights, "PermissionHint",
       QStringLiteral("در این قسمت دستری گروه‌های کاربری به فرم‌ها و کلید‌های هر فرم تنظیم می‌گردد .")},
  };
  int row = 0;
  for (const auto &entry : rows) {
    QPushButton *button = commandButton(this, entry.action);
    button->setMinimumSize(180, 44);
    QFont font = button->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 1);
    button->setFont(font);
    auto *hint = new QLabel(entry.text, this);
    hint->setObjectName(QString::fromLatin1(entry.label));
    hint->setWordWrap(true);
    entries->addWidget(button, row, 0);
    entries->addWidget(hint, row, 1);
    ++row;
  }
  entries->setColumnStretch(1, 1);
  // Stretch factors 1, 3 and 1 give the entries about three fifths of the width, with equal
  // margins on both sides.
  auto *centre = new QHBoxLayout;
  centre->addStretch(1);
  centre->addLayout(entries, 3);
  centre->addStretch(1);
  layout->addLayout(centre);
  // With 1 part of stretch above the entries and 2 below, they sit about a third of the way down
  // the spare height.
  layout->addStretch(2);
}

void TSecurityMenuForm::userList() {
  TLib::show(new TUserForm);
}

void TSecurityMenuForm::groupUserList() {
  TLib::show(new TGroupUserForm);
}

void TSecurityMenuForm::permission() {
  TLib::show(new TPermissionForm);
}

void TSecurityMenuForm::returnToMenu() {
  TLib::ShowHomePage();
}

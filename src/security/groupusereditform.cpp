#include "security/groupusereditform.h"

#include "common/zverror.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "security/core/securityvalues.h"
#include "security/core/users_store.h"
#include "windowservices/editorparts.h"
#include "windowservices/messagedialog.h"

#include <QAction>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

using namespace EditorParts;

TGroupUserEditForm::TGroupUserEditForm(QWidget *parent) : QDialog(parent) {
  setUpDialog(this, QStringLiteral("GroupUserEditForm"), QStringLiteral("گروه كاربري"));

  m_save = addCommand(this, "aSave", QStringLiteral("ذخیره"));
  connect(m_save, &QAction::triggered, this, [this] { save(); });
  m_return = addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  connect(m_return, &QAction::triggered, this, &QDialog::reject);

  m_code = new ZvEdit(this);
  m_code->setObjectName(QStringLiteral("CodeEdit"));
  m_code->setLayoutDirection(Qt::LeftToRight);
  m_code->setMaxLength(9);
  connect(m_code, &QLineEdit::textChanged, this, [this] { TLib::NumberEdit(m_code); });
  m_name = new ZvEdit(this);
  m_name->setObjectName(QStringLiteral("GroupNameEdit"));
  m_name->setMaxLength(50);
  m_name->setMinimumWidth(260);
  m_comment = new ZvEdit(this);
  m_comment->setObjectName(QStringLiteral("CommentEdit"));
  m_comment->setMaxLength(100);
  m_comment->setMinimumWidth(260);

  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("كد :"), m_code);
  form->addRow(QStringLiteral("گروه كاربري :"), m_name);
  form->addRow(QStringLiteral("وظايف و مسئوليت‌ها :"), m_comment);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(headingRow(this, QStringLiteral("گروه كاربري"), &m_info));
  layout->addLayout(form);
  layout->addLayout(saveReturnRow(this, m_save, m_return));

  // The duplicate look-up after the code's own check (the watch installed last runs first).
  onLeave(m_code, [this] { checkDuplicateCode(); });
  m_checks.setInfoLabel(m_info);
  m_checks.add(m_code, QStringLiteral("كد"),
               [this](int counter) { return TLib::CheckEdit(m_code, ZvEditType::Number, true, counter, 1); });
  m_checks.add(m_name, QStringLiteral("گروه كاربري"),
               [this](int counter) { return TLib::CheckEdit(m_name, ZvEditType::AllText, true, counter); });
  m_checks.add(m_comment, QStringLiteral("وظايف و مسئوليت‌ها"),
               [this](int counter) { return TLib::CheckEdit(m_comment, ZvEditType::AllText, false, counter); });
  new KeyPreview(this, [this](QKeyEvent *event, QWidget *receiver) {
    if (receiver != m_code || event->key() != Qt::Key_Insert ||
        (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    m_code->setText(QString::number(UsersStore::NextGroupId()));
    return true;
  });
  enterMovesToNextBox(this, m_save);
  TLib::InstallLetterNormalizer(this);

  if (EditGroupId >= 1) {
    if (std::optional<UsersStore::GroupRecord> group = UsersStore::LoadGroup(EditGroupId)) {
      m_groupId = group->GroupUserId;
      m_code->setText(QString::number(group->GroupUserId));
      m_name->setText(group->GroupName);
      m_comment->setText(group->Comment);
    }
  }
  m_code->setFocus();
}

// Text that is no number counts as passed here, because checkCode deals with it. m_groupId goes
// along so that an edited group is not compared with itself.
bool TGroupUserEditForm::checkDuplicateCode() {
  bool ok = false;
  const qint64 code = m_code->text().trimmed().toLongLong(&ok);
  if (!ok || !UsersStore::GroupIdTaken(code, m_groupId))
    return true;
  TLib::Message(QStringLiteral("کد وارد شده تکراری است."), ZvMsgType::Error, ZvMsgButton::Ok);
  // The focus is still moving to another widget while this runs, so it is fetched back from the
  // event loop once that move is over. Naming m_code as context drops the call if the box is
  // destroyed first.
  QTimer::singleShot(0, m_code, [this] { m_code->setFocus(); });
  return false;
}

bool TGroupUserEditForm::save() {
  // A red field: the frames and the message naming them say why.
  if (!m_checks.runAll())
    return false;

  const UsersStore::GroupRecord group{m_code->text().trimmed().toLongLong(), m_name->text(), m_comment->text()};
  UsersStore::SaveGroupResult result = UsersStore::SaveGroupResult::Saved;
  try {
    result = UsersStore::SaveGroup(group, m_groupId);
  } catch (const ZvError &) {
    TLib::Message(QStringLiteral("!!!امكان ذخيره درست اطلاعات وجود ندارد"), ZvMsgType::Warning, ZvMsgButton::Ok);
    return false;
  }
  if (result == UsersStore::SaveGroupResult::DuplicateCode) {
    TLib::Message(QStringLiteral("کد وارد شده تکراری است."), ZvMsgType::Error, ZvMsgButton::Ok);
    m_code->setFocus();
    return false;
  }
  if (result == UsersStore::SaveGroupResult::AdministratorsOnly) {
    TLib::Message(UsersStore::AdministratorsOnlyText(), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  if (result == UsersStore::SaveGroupResult::CodeNotPositive) {
    m_code->setFrameColor(TLib::InvalidFrameColor());
    return false;
  }
  EditGroupId = group.GroupUserId;
  accept();
  return true;
}

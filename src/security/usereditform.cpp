/*
 * Builds the dialog for one user, checks what was typed and hands it to UsersStore. The globals
 * EditUserId and NewUserGroupId carry the request in, so a caller sets them before constructing
 * the dialog; after a save EditUserId carries the stored code back. m_userId decides how
 * everything else behaves: while it is 0 a password is required and the picture slots return at
 * once. save() runs the field checks, then lets the store decide, and only then moves m_userId on.
 * Pictures take their own path through storePicture() and do not wait for a save.
 */
#include "security/usereditform.h"

#include "common/errorlog.h"
#include "common/pictures.h"
#include "common/zverror.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "security/core/securityvalues.h"
#include "security/core/users_store.h"
#include "security/usergrouplist.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

using namespace EditorParts;

namespace {
// Used both for the fixed box and for scaling the image into it, so a change here keeps the two in
// step.
const QSize kPictureSize(150, 200);

const QString &heading() {
  static const QString text = QStringLiteral("مشخصات کاربر");
  return text;
}

// Back to the field after a refused value, once the focus has settled elsewhere.
void refocus(QWidget *field) {
  // The field is also the timer's context object, so the queued call is dropped if the box is
  // destroyed before the event loop gets to it.
  QTimer::singleShot(0, field, [field] { field->setFocus(); });
}
} // namespace

// The actions come first because the buttons and rows are made from them, and the values come last
// because they need the filled group list and the finished boxes.
TUserEditForm::TUserEditForm(QWidget *parent) : QDialog(parent) {
  setUpDialog(this, QStringLiteral("UserEditForm"), heading());

  m_save = addCommand(this, "aSave", QStringLiteral("ذخیره"));
  connect(m_save, &QAction::triggered, this, [this] { save(); });
  m_return = addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  connect(m_return, &QAction::triggered, this, &QDialog::reject);
  m_pictureLoad = addCommand(this, "aPictureLoad", QStringLiteral("بارگذاری"));
  connect(m_pictureLoad, &QAction::triggered, this, &TUserEditForm::loadPicture);
  m_pictureDelete = addCommand(this, "aPictureDelete", QStringLiteral("حذف"));
  connect(m_pictureDelete, &QAction::triggered, this, &TUserEditForm::deletePicture);

  auto edit = [this](const char *name, int maxLength, bool leftToRight) {
    auto *box = new ZvEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(maxLength);
    box->setMinimumWidth(220);
    if (leftToRight)
      box->setLayoutDirection(Qt::LeftToRight);
    return box;
  };
  // Eighteen digits at most: even 999999999999999999 is below the qint64 limit of about 9.22e18,
  // so a typed code cannot overflow in toLongLong().
  m_code = edit("CodeEdit", 18, true);
  // textChanged also fires for setText(), so a code put in by the Insert key or from the record
  // passes through here as typed text does.
  connect(m_code, &QLineEdit::textChanged, this, [this] { TLib::NumberEdit(m_code); });
  m_name = edit("NameEdit", 20, false);
  m_family = edit("FamilyEdit", 30, false);
  m_userName = edit("UserNameEdit", 20, true);
  m_password = edit("PasswordEdit", 128, true);
  m_password->setEchoMode(QLineEdit::Password);
  m_group = new ZvCombo(this);
  m_group->setObjectName(QStringLiteral("GroupCombo"));
  m_group->setMinimumWidth(220);

  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("كد :"), m_code);
  form->addRow(QStringLiteral("نام :"), m_name);
  form->addRow(QStringLiteral("نام خانوادگي :"), m_family);
  form->addRow(QStringLiteral("نام كاربري :"), m_userName);
  form->addRow(QStringLiteral("كلمه عبور :"), m_password);
  form->addRow(QStringLiteral("گروه كاربري :"), m_group);

  m_picture = new QLabel(this);
  m_picture->setObjectName(QStringLiteral("UserImage"));
  m_picture->setFixedSize(kPictureSize);
  m_picture->setFrameShape(QFrame::Box);
  m_picture->setAlignment(Qt::AlignCenter);
  auto *pictureColumn = new QVBoxLayout;
  pictureColumn->addWidget(m_picture, 0, Qt::AlignHCenter);
  auto *pictureButtons = new QHBoxLayout;
  pictureButtons->addWidget(commandButton(this, m_pictureLoad));
  pictureButtons->addWidget(commandButton(this, m_pictureDelete));
  pictureColumn->addLayout(pictureButtons);
  pictureColumn->addStretch();

  auto *body = new QHBoxLayout;
  body->addLayout(form, 1);
  body->addSpacing(16);
  body->addLayout(pictureColumn);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(headingRow(this, heading(), &m_info));
  layout->addLayout(body);
  layout->addLayout(saveReturnRow(this, m_save, m_return));

  // The duplicate look-ups after a field's own check (the watch installed last runs first).
  onLeave(m_code, [this] { checkDuplicateCode(); });
  onLeave(m_userName, [this] { checkDuplicateUserName(); });
  m_checks.setInfoLabel(m_info);
  m_checks.setRefusalStyle(false, 3000);
  // The captures are copies because the checks run at each save, long after the constructor's
  // locals are gone.
  auto checked = [](ZvEdit *field, ZvEditType type, bool required, qint64 min) -> FieldCheckList::Check {
    return [field, type, required, min](int counter) {
      return TLib::CheckEdit(field, type, required, counter, min);
    };
  };
  // No number is below the smallest qint64, so this sets no lower limit for the text boxes; the
  // code box passes 1 instead.
  constexpr qint64 any = std::numeric_limits<qint64>::min();
  m_checks.add(m_code, QStringLiteral("کد"), checked(m_code, ZvEditType::Number, true, 1));
  m_checks.add(m_name, QStringLiteral("نام"), checked(m_name, ZvEditType::TextFarsi, true, any));
  m_checks.add(m_family, QStringLiteral("نام خانوادگی"), checked(m_family, ZvEditType::TextFarsi, true, any));
  m_checks.add(m_userName, QStringLiteral("نام کاربری"), checked(m_userName, ZvEditType::TextEnglish, true, any));
  // Only a new user must have a password: left empty, an existing user keeps his.
  m_checks.add(m_password, QStringLiteral("کلمه عبور"), [this](int counter) {
    // isNew() is asked at each run, not once here: when a new user has been stored and the dialog
    // stays open for his picture, a second save no longer requires a password.
    return TLib::CheckEdit(m_password, ZvEditType::TextEnglish, isNew(), counter);
  });
  m_checks.add(m_group, QStringLiteral("گروه کاربری"),
               [this](int counter) { return TLib::CheckCombo(m_group, true, counter); });
  // Insert in the code box: the next free code.
  new KeyPreview(this, [this](QKeyEvent *event, QWidget *receiver) {
    // The Insert key of the numeric keypad carries KeypadModifier, which is masked out, so it
    // counts as plain Insert. Shift+Insert and Ctrl+Insert keep their modifier and are not taken
    // here.
    if (receiver != m_code || event->key() != Qt::Key_Insert ||
        (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    // Only a proposal: the dialog reserves nothing, and SaveUser() can still answer DuplicateCode
    // if the number has been used meanwhile.
    m_code->setText(QString::number(UsersStore::NextUserId()));
    return true;
  });
  enterMovesToNextBox(this, m_save);
  TLib::InstallLetterNormalizer(this);

  // Must come before selectValue() below, which needs the entries to choose from.
  TLib::CreateUserGroupList(m_group);
  std::optional<UsersStore::UserRecord> user;
  if (EditUserId > 0)
    user = UsersStore::LoadUser(EditUserId);
  if (user) {
    // Set before the picture is read, which uses it as the key; from here on isNew() is false.
    m_userId = user->UserId;
    m_code->setText(QString::number(user->UserId));
    m_name->setText(user->Name);
    m_family->setText(user->Family);
    m_userName->setText(user->UserName);
    selectValue(m_group, user->GroupUserId);
    showPicture(TLib::LoadPicBytes(QStringLiteral("Users"), QStringLiteral("Pic"), QStringLiteral("UserId"),
                                   m_userId));
  } else {
    // Without a record m_userId stays 0 and the dialog creates a user. The global is made to
    // match, so afterwards it holds a code only if save() stored one.
    EditUserId = 0;
    selectValue(m_group, NewUserGroupId);
    // The placeholder picture of the program's own user 0, when there is one.
    showPicture(TLib::LoadPicBytes(QStringLiteral("Users"), QStringLiteral("Pic"), QStringLiteral("UserId"), 0));
  }
  m_code->setFocus();
}

void TUserEditForm::showEvent(QShowEvent *event) {
  // Only the first show reads the enabled states. A later one would find them switched off for a
  // new user, take that for a missing right, and keep the commands off even after he is stored.
  if (!m_shown) {
    // The rights were applied before showing: they stay the upper bound.
    m_shown = true;
    m_pictureLoadAllowed = m_pictureLoad->isEnabled();
    m_pictureDeleteAllowed = m_pictureDelete->isEnabled();
    enablePictureCommands(!isNew());
  }
  QDialog::showEvent(event);
}

// Both conditions must hold: with the right to load but not to delete, a call with true enables
// loading alone.
void TUserEditForm::enablePictureCommands(bool on) {
  m_pictureLoad->setEnabled(on && m_pictureLoadAllowed);
  m_pictureDelete->setEnabled(on && m_pictureDeleteAllowed);
}

void TUserEditForm::showPicture(const QByteArray &bytes) {
  QImage image;
  // Empty bytes and bytes that do not decode end the same way, with an empty box and no message.
  if (bytes.isEmpty() || !image.loadFromData(bytes, "JPEG")) {
    m_picture->clear();
    return;
  }
  // The image is stretched to fill the box: one of 600 by 600 is drawn as 150 by 200.
  m_picture->setPixmap(
      QPixmap::fromImage(image).scaled(kPictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Runs when the code box is left, where the result is ignored: a duplicate brings a message and
// the focus back, while the refusal that counts comes from SaveUser(). m_userId goes along because
// a user being changed already has his own code in the table.
bool TUserEditForm::checkDuplicateCode() {
  bool ok = false;
  const qint64 code = m_code->text().trimmed().toLongLong(&ok);
  // Text that is not a number counts as no duplicate; the required check at saving deals with it.
  if (!ok || !UsersStore::UserIdTaken(code, m_userId))
    return true;
  TLib::Message(QStringLiteral("کد کاربری وارد شده تکراری است."), ZvMsgType::Error, ZvMsgButton::Ok);
  refocus(m_code);
  return false;
}

bool TUserEditForm::checkDuplicateUserName() {
  // Taken without trimming, just as save() passes it on, so the look-up and the stored name agree.
  const QString name = m_userName->text();
  if (name.isEmpty() || !UsersStore::UserNameTaken(name, m_userId))
    return true;
  TLib::Message(QStringLiteral("نام کاربری وارد شده تکراری است."), ZvMsgType::Error, ZvMsgButton::Ok);
  refocus(m_userName);
  return false;
}

// True means stored, even if the dialog stays open. On false the dialog also stays open, with the
// typed values and m_userId as they were.
bool TUserEditForm::save() {
  if (!m_checks.runAll())
    return false;

  // Filled by position: code, user name, group, name, family. That is not the order on screen, and
  // two swapped texts would still compile.
  const UsersStore::UserRecord user{m_code->text().trimmed().toLongLong(), m_userName->text(),
                                    m_group->value().toLongLong(), m_name->text(), m_family->text()};
  UsersStore::SaveUserResult result = UsersStore::SaveUserResult::Saved;
  try {
    // m_userId is the code the user had so far, 0 for a new one. If user 5 gets the code 8, the
    // record says 8 and this argument says 5.
    result = UsersStore::SaveUser(user, m_userId, m_password->text());
  } catch (const ZvError &error) {
    TLib::ErrorRecorder(error, objectName(), heading(), QStringLiteral("کد کاربری "));
    return false;
  }

  auto refuse = [](ZvEdit *field, const QString &text) {
    TLib::Message(text, ZvMsgType::Error, ZvMsgButton::Ok);
    // Focus is set directly, unlike in refocus(), because this runs from a command and not in the
    // middle of a focus change.
    field->setFocus();
    return false;
  };
  // A result without its own case would drop out of the switch and be treated as stored, so a new
  // enumerator needs a case here.
  switch (result) {
  case UsersStore::SaveUserResult::Saved:
    break;
  case UsersStore::SaveUserResult::DuplicateCode:
    return refuse(m_code, QStringLiteral("کد کاربری وارد شده تکراری است."));
  case UsersStore::SaveUserResult::DuplicateName:
    return refuse(m_userName, QStringLiteral("نام کاربری وارد شده تکراری است."));
  case UsersStore::SaveUserResult::CodeNotPositive:
  case UsersStore::SaveUserResult::PasswordRequired:
    // The field checks keep these out; a red frame says where, should one slip through.
    (result == UsersStore::SaveUserResult::CodeNotPositive ? m_code : m_password)
        ->setFrameColor(TLib::InvalidFrameColor());
    TLib::InformationLabel_2(m_info, QStringLiteral("مواردی که با رنگ قرمز مشخص شده را اصلاح کنید."), 3000,
                             TLib::FailureColor());
    return false;
  case UsersStore::SaveUserResult::LocksOut:
    TLib::Message(UsersStore::LockOutText(), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  case UsersStore::SaveUserResult::OwnGroup:
    TLib::Message(UsersStore::OwnGroupText(), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  case UsersStore::SaveUserResult::AdministratorsOnly:
    TLib::Message(UsersStore::AdministratorsOnlyText(), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }

  // Stored: the typed password is not kept on screen.
  m_password->clear();
  // Both old values are read before m_userId changes. For a new user stored as 12, wasNew is true
  // and previousId 0, while isNew() is already false after the assignment.
  const bool wasNew = isNew();
  const qint64 previousId = m_userId;
  m_userId = user.UserId;
  EditUserId = m_userId;
  refreshSignedInUser(previousId);
  if (!wasNew) {
    accept();
    return true;
  }
  if (TLib::Message(QStringLiteral("آیا تصویر را می‌خواهید وارد کنید؟"), ZvMsgType::Information,
                    ZvMsgButton::YesNo)) {
    // The editor stays open on the stored user for his picture.
    enablePictureCommands(true);
    TLib::InformationLabel_2(m_info, QStringLiteral("اطلاعات ذخیره شد."), 3000, TLib::SuccessColor());
    return true;
  }
  accept();
  return true;
}

void TUserEditForm::refreshSignedInUser(qint64 previousId) {
  // The old code is compared because CurrentUserId still holds it: if signed-in user 5 becomes 8,
  // 5 matches and CurrentUserId then moves to 8. A previousId of 0 means a user just created, who
  // cannot be the one signed in.
  if (previousId == 0 || previousId != CurrentUserId)
    return;
  CurrentUserId = m_userId;
  try {
    UsersStore::RefreshCurrentUser();
  } catch (const ZvError &) {
    // The stored record stands; the main window shows the old name until the next sign-in.
    return;
  }
  TLib::DressForSignedInUser();
}

void TUserEditForm::loadPicture() {
  if (isNew())
    return;
  const QString path =
      Seams::getOpenFileName(this, QString(), QString(),
                             QStringLiteral("JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)"));
  if (path.isEmpty())
    return;
  QByteArray bytes;
  const UsersStore::PictureCheck check = UsersStore::ReadPictureFile(path, &bytes);
  if (check != UsersStore::PictureCheck::Ok) {
    // Nothing was stored: the box keeps the stored picture.
    TLib::InformationLabel_2(m_info,
                             QStringLiteral("تصویر ذخيره نشد. ") + UsersStore::PictureCheckText(check), 3000,
                             TLib::FailureColor());
    return;
  }
  // Stored first and shown afterwards, so the box does not show a picture that was not accepted.
  if (!storePicture(bytes))
    return;
  showPicture(bytes);
  TLib::InformationLabel_2(m_info, QStringLiteral("تصویر ذخيره شد."), 3000, TLib::SuccessColor());
  // The code does not change here, so the present one also serves as the previous one.
  refreshSignedInUser(m_userId);
}

// On false the user has already been told why, so callers simply return.
bool TUserEditForm::storePicture(const QByteArray &bytes) {
  switch (UsersStore::StoreUserPicture(m_userId, bytes)) {
  case UsersStore::StorePictureResult::Stored:
    return true;
  case UsersStore::StorePictureResult::AdministratorsOnly:
    // Refused before anything was written: the box keeps the stored picture.
    TLib::Message(UsersStore::AdministratorsOnlyText(), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  case UsersStore::StorePictureResult::Failed:
    break;
  }
  m_picture->clear();
  TLib::InformationLabel_2(m_info, QStringLiteral("تصویر ذخيره نشد."), 3000, TLib::FailureColor());
  return false;
}

void TUserEditForm::deletePicture() {
  if (isNew())
    return;
  // Removal is a store of empty bytes, so it meets the same refusals as loading a picture.
  if (!storePicture(QByteArray()))
    return;
  m_picture->clear();
  TLib::InformationLabel_2(m_info, QStringLiteral("تصویر حذف شد."), 3000, TLib::SuccessColor());
  refreshSignedInUser(m_userId);
}

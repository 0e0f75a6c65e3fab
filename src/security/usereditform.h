// The user editor: creates a user (EditUserId 0, group NewUserGroupId chosen)
// or changes the user EditUserId. The password box starts empty and is never
// filled from the record; left empty, an existing user keeps his password.
// The picture is stored at once by its own commands, once the user exists.
// Modal; every key is previewed (letter normalisation, Insert in the code box).
#pragma once

#include "windowservices/fieldchecklist.h"

#include <QDialog>

class QAction;
class QLabel;
class ZvCombo;
class ZvEdit;

class TUserEditForm : public QDialog {
  Q_OBJECT
public:
  explicit TUserEditForm(QWidget *parent = nullptr);

  int errorCounter() const { return m_checks.errorCounter(); }
  QLabel *pictureBox() const { return m_picture; }

public slots:
  // The "ذخیره" command: true when the user was stored.
  bool save();
  void loadPicture();
  void deletePicture();

protected:
  void showEvent(QShowEvent *event) override;

private:
  bool isNew() const { return m_userId == 0; }
  bool checkDuplicateCode();
  bool checkDuplicateUserName();
  void showPicture(const QByteArray &bytes);
  void enablePictureCommands(bool on);
  // Stores the picture (empty: none) in the user's row; a refusal or a failure is shown.
  bool storePicture(const QByteArray &bytes);
  // After a change of the signed-in user's own record: his values and the main window.
  void refreshSignedInUser(qint64 previousId);

  ZvEdit *m_code;
  ZvEdit *m_name;
  ZvEdit *m_family;
  ZvEdit *m_userName;
  ZvEdit *m_password;
  ZvCombo *m_group;
  QLabel *m_picture;
  QLabel *m_info;
  QAction *m_save;
  QAction *m_return;
  QAction *m_pictureLoad;
  QAction *m_pictureDelete;
  qint64 m_userId = 0; // the stored user the editor works on; 0 until a new one is stored
  // What the group's rights left the picture commands at (they also wait for the user to exist).
  bool m_pictureLoadAllowed = true;
  bool m_pictureDeleteAllowed = true;
  bool m_shown = false;
  FieldCheckList m_checks{nullptr, QStringLiteral("مواردی که با رنگ قرمز مشخص شده را اصلاح کنید.")};
};

// The user-group editor: creates a group (EditGroupId 0 or less) or changes the
// group EditGroupId; reports a new group's number through EditGroupId. Modal;
// Ctrl+S saves (as in every editor), Insert in the code box gives the next
// free number.
#pragma once

#include "windowservices/fieldchecklist.h"

#include <QDialog>

class QAction;
class QLabel;
class ZvEdit;

class TGroupUserEditForm : public QDialog {
  Q_OBJECT
public:
  explicit TGroupUserEditForm(QWidget *parent = nullptr);

  int errorCounter() const { return m_checks.errorCounter(); }

public slots:
  // The "ذخیره" command: true when the group was stored (the window then closes).
  bool save();

private:
  bool isNew() const { return m_groupId < 1; }
  bool checkDuplicateCode();

  ZvEdit *m_code;
  ZvEdit *m_name;
  ZvEdit *m_comment;
  QLabel *m_info;
  QAction *m_save;
  QAction *m_return;
  qint64 m_groupId = 0;
  FieldCheckList m_checks{nullptr, QStringLiteral("اطلاعات ورودی دارای اشکال است.")};
};

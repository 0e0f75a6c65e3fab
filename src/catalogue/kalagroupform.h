// The goods group editor: creates a group (IsNewKalaGroup) or changes the name
// of the group EditKalaGroupId; reports through KalaGroupSaved and, for a new
// group, EditKalaGroupId. Modal; the Enter key anywhere saves.
#pragma once

#include "windowservices/fieldchecklist.h"

#include <QDialog>

class QAction;
class QLabel;
class ZvEdit;

class TKalaGroupForm : public QDialog {
  Q_OBJECT
public:
  explicit TKalaGroupForm(QWidget *parent = nullptr);

  int errorCounter() const { return m_checks.errorCounter(); }

public slots:
  // The "ذخیره" command: true when the group was stored (the window then closes).
  bool save();

protected:
  void showEvent(QShowEvent *event) override;

private:

  ZvEdit *m_name;
  QLabel *m_info;
  QAction *m_save;
  QAction *m_return;
  FieldCheckList m_checks{nullptr, QStringLiteral("اطلاعات ورودی دارای اشکال است.")};
};

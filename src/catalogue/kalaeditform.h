// The goods editor: creates goods (IsNewKala, group PresetKalaGroupId
// preselected) or changes the goods EditKalaId; "+" creates a group on the
// spot. Reports through KalaSaved, EditKalaId (new goods) and
// PresetKalaGroupId (the group chosen).
#pragma once

#include "windowservices/fieldchecklist.h"

#include <QDialog>

class QAction;
class QLabel;
class ZvCombo;
class ZvEdit;

class TKalaEditForm : public QDialog {
  Q_OBJECT
public:
  explicit TKalaEditForm(QWidget *parent = nullptr);

  int errorCounter() const { return m_checks.errorCounter(); }

public slots:
  // The "ذخیره" command: true when the goods were stored (the window then closes).
  bool save();
  // The "+" command: a new group through the group editor.
  void newGroup();

private:
  void fillGroups();

  ZvEdit *m_name;
  ZvCombo *m_group;
  QLabel *m_info;
  QAction *m_save;
  QAction *m_newGroup;
  QAction *m_return;
  FieldCheckList m_checks{nullptr, QStringLiteral("اطلاعات ورودی دارای اشکال است.")};
};

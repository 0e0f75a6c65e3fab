// The goods group editor: creates a group (IsNewKalaGroup) or changes the name
// of the group EditKalaGroupId; reports through KalaGroupSaved and, for a new
// group, EditKalaGroupId. Modal; the Enter key anywhere saves.
#pragma once

#include <QDialog>

class QAction;
class QLabel;
class ZvEdit;

class TKalaGroupForm : public QDialog {
  Q_OBJECT
public:
  explicit TKalaGroupForm(QWidget *parent = nullptr);

  int errorCounter() const { return m_errorCounter; }

public slots:
  // The "ذخیره" command: true when the group was stored (the window then closes).
  bool save();

protected:
  void showEvent(QShowEvent *event) override;

private:
  void checkName();

  ZvEdit *m_name;
  QLabel *m_info;
  QAction *m_save;
  QAction *m_return;
  int m_errorCounter = 0;
};

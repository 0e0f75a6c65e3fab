// The backup window, docked in the main window: a backup of the database on
// demand, and the restore of an archive, which ends the program.
#pragma once

#include <QWidget>

class QAction;

class TBackUpRestoreForm : public QWidget {
  Q_OBJECT
public:
  explicit TBackUpRestoreForm(QWidget *parent = nullptr);

public slots:
  // "گرفتن پشتيبان": true when the archive was written.
  bool backUp();
  // "برگرداندن پشتيبان": true when the database was replaced (the program then closes).
  bool restore();

private:
  QAction *m_backUp = nullptr;
  QAction *m_restore = nullptr;
  QAction *m_back = nullptr;
};

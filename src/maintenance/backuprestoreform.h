// The backup window, docked in the main window: a backup of the database on
// demand, into the program's BackUp folder or a folder the user chose (a USB
// stick), remembered for the next time; and the restore of an archive, asked
// about by the archive's date, which ends the program. Both run on a worker
// thread behind a progress dialog.
#pragma once

#include <QWidget>

class QAction;
class QLineEdit;

class TBackUpRestoreForm : public QWidget {
  Q_OBJECT
public:
  explicit TBackUpRestoreForm(QWidget *parent = nullptr);

public slots:
  // "گرفتن پشتيبان": true when the archive was written.
  bool backUp();
  // "برگرداندن پشتيبان": true when the database was replaced (the program then closes).
  bool restore();
  // "انتخاب پوشه": the folder the backups go to, remembered per user.
  void chooseFolder();
  // "پوشه برنامه": back to the program's BackUp folder.
  void useProgramFolder();

public:
  // Where the next backup goes: the remembered folder, else the program's BackUp.
  static QString backupTarget();
  // The per-user setting that remembers the chosen folder.
  static constexpr const char *kFolderSetting = "BackupFolder";

private:
  void showFolder();

  QLineEdit *m_folder = nullptr;
  QAction *m_backUp = nullptr;
  QAction *m_restore = nullptr;
  QAction *m_back = nullptr;
  QAction *m_chooseFolder = nullptr;
  QAction *m_programFolder = nullptr;
};

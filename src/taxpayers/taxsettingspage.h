// The settings window's page "سامانه مودیان": the fiscal memory ID and the
// branch code; the taxpayer's private key and certificate (chosen as PEM
// files or a PKCS#12 bundle, copied into the program's private folder), and
// keeping that key without its password for runs nobody attends. Its commands
// are the window's actions (so the group's rights hold on them); the page
// checks and stores through the core.
#pragma once

#include <QWidget>

class QAction;
class QLabel;
class ZvEdit;

class TTaxSettingsPage : public QWidget {
  Q_OBJECT
public:
  TTaxSettingsPage(QAction *save, QAction *chooseKey, QAction *unprotectKey, QWidget *parent = nullptr);

  // Shows the stored values; false (and nothing shown) when they cannot be read.
  bool load();
  // Checks and stores; the problems are told in a message box. True when stored.
  bool save();
  // Picks the key and certificate through the file pickers, asks a protected
  // key's password, checks and copies them; a clear reason when they cannot be
  // taken (nothing changes then). True when stored.
  bool chooseKey();
  // After saying plainly what it means and a yes: rewrites the stored key
  // without its password. True when done.
  bool unprotectKey();

private:
  void showKey();

  QAction *m_unprotectKey = nullptr;
  QLabel *m_keyState = nullptr;
  ZvEdit *m_memoryId = nullptr;
  ZvEdit *m_branchCode = nullptr;
  QLabel *m_problems = nullptr;
};

// The settings window's page "سامانه مودیان": the fiscal memory ID and the
// branch code. Its save is the window's action (so the group's rights hold on
// it); the page checks and stores through the core.
#pragma once

#include <QWidget>

class QAction;
class QLabel;
class ZvEdit;

class TTaxSettingsPage : public QWidget {
  Q_OBJECT
public:
  TTaxSettingsPage(QAction *save, QWidget *parent = nullptr);

  // Shows the stored values; false (and nothing shown) when they cannot be read.
  bool load();
  // Checks and stores; the problems are told in a message box. True when stored.
  bool save();

private:
  ZvEdit *m_memoryId = nullptr;
  ZvEdit *m_branchCode = nullptr;
  QLabel *m_problems = nullptr;
};

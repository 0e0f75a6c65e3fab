// The settings window's page "صندوق و چک": the days ahead the due cheques are
// shown at sign-in, the low-stock notice at sign-in, and official quick sales.
// Its save is the window's action (so the group's rights hold on it).
#pragma once

#include <QWidget>

class QAction;
class QCheckBox;
class ZvEdit;

class TCounterSettingsPage : public QWidget {
  Q_OBJECT
public:
  TCounterSettingsPage(QAction *save, QWidget *parent = nullptr);

  // Shows the stored values; false when they cannot be read.
  bool load();
  // Checks and stores; a bad number of days is told in a message box. True when stored.
  bool save();

private:
  ZvEdit *m_days = nullptr;
  QCheckBox *m_lowStock = nullptr;
  QCheckBox *m_official = nullptr;
};

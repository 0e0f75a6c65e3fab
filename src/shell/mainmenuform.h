// The home page, docked in the main window after sign-in and by every docked
// window's back command.
#pragma once

#include <QWidget>

class TMainMenuForm : public QWidget {
  Q_OBJECT
public:
  explicit TMainMenuForm(QWidget *parent = nullptr);
};

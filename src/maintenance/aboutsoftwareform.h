// The program's about box: name, version, build date and credits. A click
// anywhere or Esc closes it.
#pragma once

#include <QDialog>

class TAboutSoftwareForm : public QDialog {
  Q_OBJECT
public:
  explicit TAboutSoftwareForm(QWidget *parent = nullptr);

protected:
  void mousePressEvent(QMouseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
};

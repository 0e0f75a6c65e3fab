// What the about boxes share: a white right-to-left dialog with a column of
// centred labels, closed by a click anywhere (labels included) or Esc.
#pragma once

#include <QDialog>

class QLabel;
class QVBoxLayout;

class TAboutBox : public QDialog {
  Q_OBJECT
protected:
  TAboutBox(const QString &objectName, const QString &title, QWidget *parent);

  QVBoxLayout *column() const { return m_column; }
  // Centres the label and adds it to the column; a click on it closes the box.
  QLabel *addLabel(QLabel *label);

  void mousePressEvent(QMouseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QVBoxLayout *m_column = nullptr;
};

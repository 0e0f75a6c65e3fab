/*
 * Builds the shared dialog shell and closes it on a mouse press, whether the press lands on the
 * bare surface or on a label. Labels passed to addLabel get this dialog as their event filter,
 * which is how their presses reach close().
 */
#include "maintenance/aboutbox.h"

#include "windowservices/picturecontrols.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

TAboutBox::TAboutBox(const QString &objectName, const QString &title, QWidget *parent) : QDialog(parent) {
  TLib::InitPictureResources();
  setObjectName(objectName);
  setWindowTitle(title);
  setLayoutDirection(Qt::RightToLeft);
  // close() then also deletes the dialog, so it has to be created with new and not used once
  // closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setMinimumWidth(420);

  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(28, 20, 28, 20);
}

QLabel *TAboutBox::addLabel(QLabel *label) {
  label->setAlignment(Qt::AlignCenter);
  label->installEventFilter(this);
  m_column->addWidget(label);
  return label;
}

void TAboutBox::mousePressEvent(QMouseEvent *event) {
  QDialog::mousePressEvent(event);
  close();
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonPress) {
    close();
    // Returning true ends the press here, so it does not travel on to mousePressEvent and close
    // the box twice.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

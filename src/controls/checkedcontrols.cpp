/*
 * Draws a coloured frame over three standard input controls and remembers its colour, which
 * doubles as the field's state for the checks. Each setter stores the colour and requests a
 * repaint; the paint override lets the base class draw first, then paints the frame on top.
 */
#include "controls/checkedcontrols.h"

#include <QEvent>
#include <QPainter>

namespace {
// Draws a 2-pixel frame of the given colour along the widget's edge.
void paintFrame(QWidget *widget, const QColor &color) {
  if (!color.isValid())
    return;
  QPainter painter(widget);
  QPen pen(color);
  pen.setWidth(2);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // The 2-pixel pen is centred on the rectangle's line, so an inset of 1 keeps the whole stroke
  // inside the widget.
  painter.drawRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1));
}
} // namespace

ZvEdit::ZvEdit(QWidget *parent) : QLineEdit(parent) {}

void ZvEdit::setFrameColor(const QColor &color) {
  if (m_frameColor == color)
    return;
  m_frameColor = color;
  update();
}

void ZvEdit::paintEvent(QPaintEvent *event) {
  QLineEdit::paintEvent(event);
  paintFrame(this, m_frameColor);
}

ZvMemo::ZvMemo(QWidget *parent) : QPlainTextEdit(parent) {}

void ZvMemo::setFrameColor(const QColor &color) {
  if (m_frameColor == color)
    return;
  m_frameColor = color;
  update();
}

bool ZvMemo::event(QEvent *event) {
  // The scroll area paints its own frame here (the text is on the viewport).
  const bool handled = QPlainTextEdit::event(event);
  if (event->type() == QEvent::Paint)
    paintFrame(this, m_frameColor);
  return handled;
}

ZvCombo::ZvCombo(QWidget *parent) : QComboBox(parent) {}

void ZvCombo::setFrameColor(const QColor &color) {
  if (m_frameColor == color)
    return;
  m_frameColor = color;
  update();
}

void ZvCombo::addValueItem(const QString &text, const QString &value) {
  addItem(text, value);
}

QString ZvCombo::value() const {
  // The index is -1 when nothing is selected, which gives an empty value.
  const int index = currentIndex();
  return index < 0 ? QString() : itemData(index).toString();
}

void ZvCombo::setValue(const QString &value) {
  for (int i = 0; i < count(); ++i)
    if (itemData(i).toString() == value) {
      setCurrentIndex(i);
      return;
    }
  // Drops the earlier selection, so value() does not go on reporting an old item.
  setCurrentIndex(-1);
}

void ZvCombo::paintEvent(QPaintEvent *event) {
  QComboBox::paintEvent(event);
  paintFrame(this, m_frameColor);
}

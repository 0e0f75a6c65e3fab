// The controls the field checks work on: each has a frame colour that can be
// read and set. An invalid colour (the default) means the toolkit's own frame,
// neither valid nor invalid.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>

// Single-line edit. dataBound chooses the rules of an edit bound to a record
// field (the range test of Number, e-mail check, digits only in NumberEdit)
// over those of a plain edit.
class ZvEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QColor frameColor READ frameColor WRITE setFrameColor)
  Q_PROPERTY(bool dataBound READ dataBound WRITE setDataBound)
public:
  explicit ZvEdit(QWidget *parent = nullptr);
  QColor frameColor() const { return m_frameColor; }
  void setFrameColor(const QColor &color);
  bool dataBound() const { return m_dataBound; }
  void setDataBound(bool on) { m_dataBound = on; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QColor m_frameColor;
  bool m_dataBound = true;
};

// Multi-line edit (bound to a record field).
class ZvMemo : public QPlainTextEdit {
  Q_OBJECT
  Q_PROPERTY(QColor frameColor READ frameColor WRITE setFrameColor)
public:
  explicit ZvMemo(QWidget *parent = nullptr);
  QColor frameColor() const { return m_frameColor; }
  void setFrameColor(const QColor &color);

protected:
  bool event(QEvent *event) override;

private:
  QColor m_frameColor;
};

// Combo box whose items each carry a hidden value string; the combo's value is
// the value of the selected item, empty when nothing is selected.
class ZvCombo : public QComboBox {
  Q_OBJECT
  Q_PROPERTY(QColor frameColor READ frameColor WRITE setFrameColor)
  Q_PROPERTY(QString value READ value WRITE setValue)
public:
  explicit ZvCombo(QWidget *parent = nullptr);
  QColor frameColor() const { return m_frameColor; }
  void setFrameColor(const QColor &color);

  void addValueItem(const QString &text, const QString &value);
  QString value() const;
  // Selects the first item holding the value; nothing selected when none does.
  void setValue(const QString &value);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QColor m_frameColor;
};

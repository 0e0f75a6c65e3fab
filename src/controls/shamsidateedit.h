// The Solar Hijri date edit: a text field holding yyyy/mm/dd with a drop-down
// month calendar. Typing is limited to digits and separators; a finished text
// is completed ("1403/1/5" -> "1403/01/05", "14030105" -> "1403/01/05") and
// checked with TLib::CheckDate. A refused text stays for correction but is
// marked: red text, the check's message as tool tip, isValid() false, and no
// dateChanged. dateChanged carries each newly accepted date ("" for an empty
// field where the window allows one).
#pragma once

#include <QLineEdit>

class ShamsiCalendarPopup;

class ShamsiDateEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(bool allowEmpty READ allowEmpty WRITE setAllowEmpty)
  Q_PROPERTY(QString date READ date NOTIFY dateChanged)
public:
  explicit ShamsiDateEdit(QWidget *parent = nullptr);
  ~ShamsiDateEdit() override;

  // Whether an empty field counts as a valid (empty) date. Off by default.
  bool allowEmpty() const { return m_allowEmpty; }
  void setAllowEmpty(bool allow);

  // The last accepted date ("" when the accepted state is empty).
  QString date() const { return m_date; }
  // The current text is an accepted date (or empty and allowed).
  bool isValid() const { return m_valid; }
  // CheckDate's message for a refused text; "" when valid or still incomplete.
  QString checkMessage() const { return m_message; }
  // The text is shown as refused.
  bool isMarked() const { return m_marked; }

  ShamsiCalendarPopup *popup();
  void showPopup();
  void hidePopup();

  // Persian and Arabic digits to Latin, any date separator to "/", and a
  // finished date completed to yyyy/mm/dd where it can be.
  static QString normalizeTyped(const QString &text);

  // Wide enough for a whole date beside the calendar button: a narrow window
  // squeezes other boxes first.
  QSize minimumSizeHint() const override;

signals:
  void dateChanged(const QString &date);

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  void onTextChanged(const QString &text);
  void onTextEdited(const QString &text);
  void finishEditing();
  void setMarked(bool marked);
  void onDatePicked(const QString &text);

  bool m_allowEmpty = false;
  bool m_valid = false;
  bool m_marked = false;
  QString m_date;
  QString m_message;
  ShamsiCalendarPopup *m_popup = nullptr;
};

/*
 * Turns free typing into a checked yyyy/mm/dd text. A validator filters and converts the
 * keystrokes, onTextEdited puts in the separators and onTextChanged judges the result;
 * finishEditing then completes short forms and marks what is still refused. A date picked in the
 * drop-down calendar enters through setText and so takes the same path through onTextChanged,
 * where the verdict and the last accepted date are set together.
 */
#include "controls/shamsidateedit.h"

#include "controls/fieldchecks.h"
#include "controls/shamsicalendar.h"

#include "common/calendar.h"
#include "common/zverror.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

#include <algorithm>

namespace {

using TLib::LatinDigit;

// Shared by the validator and normalizeTyped, so both agree on what divides a date. U+066B and
// U+066C are the Arabic decimal and thousands separators.
bool isSeparator(QChar c) {
  return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('\\') ||
         c == QChar(0x066B) || c == QChar(0x066C);
}

// Keystrokes: digits of any script and date separators, at most yyyy/mm/dd long.
class DateCharsValidator : public QValidator {
public:
  using QValidator::QValidator;
  // Converts the input in place, so the field itself shows Latin digits and "/". QLineEdit holds
  // back editingFinished on Enter while its validator answers less than Acceptable; answering
  // Intermediate for a partial date would keep finishEditing from completing or marking it.
  State validate(QString &input, int &) const override {
    int separators = 0;
    for (QChar &c : input) {
      c = LatinDigit(c);
      if (isSeparator(c)) {
        c = QLatin1Char('/');
        ++separators;
      } else if (!c.isDigit() || c.unicode() > 127) {
        // QChar::isDigit is also true for digits of other scripts, so one that LatinDigit leaves
        // as it is needs the 127 limit to be refused.
        return Invalid;
      }
    }
    if (input.size() > 10 || separators > 2)
      return Invalid;
    // Finished or not, the text is acceptable input; whether it is a date is
    // decided by the date check, which marks it.
    return Acceptable;
  }
};

QIcon dropDownIcon(const QPalette &palette) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = palette.color(QPalette::Text);
  p.setPen(QPen(ink, 1));
  p.setBrush(palette.base());
  p.drawRect(QRectF(2.5, 3.5, 11, 10));
  p.fillRect(QRectF(2.5, 3.5, 11, 3), ink);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      p.fillRect(QRectF(4.5 + c * 3, 8 + r * 2.5, 1.5, 1.5), ink);
  return QIcon(pixmap);
}

// Tests the shape alone: 1403/13/45 matches too, and whether such a day exists is left to the date
// check.
const QRegularExpression &completeDate() {
  static const QRegularExpression re(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}$"));
  return re;
}

} // namespace

ShamsiDateEdit::ShamsiDateEdit(QWidget *parent) : QLineEdit(parent) {
  setValidator(new DateCharsValidator(this));
  setMaxLength(10);
  // A date reads yyyy/mm/dd from left to right, also in a right-to-left window.
  setLayoutDirection(Qt::LeftToRight);
  setAlignment(Qt::AlignCenter);
  // The calendar button stands at the end of the field as the window reads it
  // (the left edge in a right-to-left window), although the digits run left to right.
  QAction *drop = addAction(dropDownIcon(palette()), QGuiApplication::layoutDirection() == Qt::RightToLeft
                                                         ? QLineEdit::LeadingPosition
                                                         : QLineEdit::TrailingPosition);
  drop->setObjectName(QStringLiteral("aShowCalendar"));
  connect(drop, &QAction::triggered, this, &ShamsiDateEdit::showPopup);
  connect(this, &QLineEdit::textChanged, this, &ShamsiDateEdit::onTextChanged);
  connect(this, &QLineEdit::textEdited, this, &ShamsiDateEdit::onTextEdited);
  connect(this, &QLineEdit::editingFinished, this, &ShamsiDateEdit::finishEditing);
  // The starting empty text raises no textChanged, so its verdict is worked out here by hand.
  onTextChanged(QString());
}

ShamsiDateEdit::~ShamsiDateEdit() = default;

void ShamsiDateEdit::setAllowEmpty(bool allow) {
  m_allowEmpty = allow;
  // The verdict on the present text depends on the flag. Allowing empty while the field is empty
  // makes it valid, and emits dateChanged("") if a date had been accepted before.
  onTextChanged(text());
}

QString ShamsiDateEdit::normalizeTyped(const QString &input) {
  QString text;
  for (QChar c : input) {
    c = LatinDigit(c);
    if (isSeparator(c))
      text += QLatin1Char('/');
    else if (!c.isSpace())
      text += c;
  }
  static const QRegularExpression digitsOnly(QStringLiteral("^\\d{8}$"));
  if (digitsOnly.match(text).hasMatch())
    return text.left(4) + QLatin1Char('/') + text.mid(4, 2) + QLatin1Char('/') + text.mid(6, 2);
  // The year must come first with four characters. 5/1/1403 fails that test and comes back with
  // just its characters converted.
  const QStringList parts = text.split(QLatin1Char('/'));
  if (parts.size() == 3 && parts[0].size() == 4 && !parts[1].isEmpty() && parts[1].size() <= 2 &&
      !parts[2].isEmpty() && parts[2].size() <= 2)
    return parts[0] + QLatin1Char('/') + parts[1].rightJustified(2, QLatin1Char('0')) + QLatin1Char('/') +
           parts[2].rightJustified(2, QLatin1Char('0'));
  return text;
}

void ShamsiDateEdit::onTextEdited(const QString &typed) {
  // While digits are typed at the end, the separators come by themselves.
  if (cursorPosition() != typed.size())
    return;
  // The separator arrives with the digit after it: "14030" becomes "1403/0" and "1403/011" becomes
  // "1403/01/1". Backspacing to "1403" or "1403/" matches neither pattern, so deleting is not
  // undone. setText raises no textEdited, so this does not call itself.
  static const QRegularExpression yearAndDigit(QStringLiteral("^(\\d{4})(\\d)$"));
  static const QRegularExpression monthAndDigit(QStringLiteral("^(\\d{4}/\\d{2})(\\d)$"));
  for (const QRegularExpression *re : {&yearAndDigit, &monthAndDigit}) {
    const QRegularExpressionMatch m = re->match(typed);
    if (m.hasMatch()) {
      const QString text = m.captured(1) + QLatin1Char('/') + m.captured(2);
      setText(text);
      setCursorPosition(int(text.size()));
      return;
    }
  }
}

void ShamsiDateEdit::onTextChanged(const QString &text) {
  QString accepted;
  bool valid = false;
  bool complete = true;
  m_message.clear();
  if (text.isEmpty()) {
    valid = m_allowEmpty;
    if (!valid)
      m_message = TLib::CheckDate(QString());
  } else if (completeDate().match(text).hasMatch()) {
    try {
      const QString answer = TLib::CheckDate(text);
      valid = answer == QLatin1String("ACCEPTED");
      if (!valid)
        m_message = answer;
    } catch (const ZvError &e) {
      m_message = e.message();
    }
    accepted = text;
  } else {
    complete = false; // still being typed: judged when editing finishes
  }
  m_valid = valid;
  // A whole date shows its state at once; a partial or emptied text is judged
  // when editing finishes.
  setMarked(complete && !valid && !text.isEmpty());
  // A refused or partial text leaves m_date at the last accepted date, and retyping that same date
  // is not reported. The members are set before the signal so that a slot reads the new state.
  if (valid && accepted != m_date) {
    m_date = accepted;
    emit dateChanged(m_date);
  }
}

void ShamsiDateEdit::finishEditing() {
  const QString normal = normalizeTyped(text());
  if (normal != text())
    setText(normal);
  // setText has already run onTextChanged, so m_valid belongs to the completed text. A partial
  // text has no message yet, because the check is not asked about it while typing; it is asked
  // now, before setMarked copies the message to the tool tip.
  if (!m_valid) {
    if (m_message.isEmpty() && !text().isEmpty()) {
      try {
        const QString answer = TLib::CheckDate(text());
        m_message = answer == QLatin1String("ACCEPTED") ? QString() : answer;
      } catch (const ZvError &e) {
        m_message = e.message();
      }
    }
    setMarked(true);
  }
}

void ShamsiDateEdit::setMarked(bool marked) {
  m_marked = marked;
  QPalette pal = palette();
  // The normal colour comes from the application's palette, since the field's own may still hold
  // the red.
  pal.setColor(QPalette::Text, marked ? QColor(200, 0, 0) : QPalette().color(QPalette::Text));
  setPalette(pal);
  setToolTip(marked ? m_message : QString());
}

void ShamsiDateEdit::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
    showPopup();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

ShamsiCalendarPopup *ShamsiDateEdit::popup() {
  if (!m_popup) {
    m_popup = new ShamsiCalendarPopup(this);
    // The field forces left-to-right on itself and a child would inherit that, so the popup is
    // given the application's direction.
    m_popup->setLayoutDirection(QGuiApplication::layoutDirection());
    connect(m_popup, &ShamsiCalendarPopup::datePicked, this, &ShamsiDateEdit::onDatePicked);
  }
  return m_popup;
}

void ShamsiDateEdit::showPopup() {
  ShamsiCalendarPopup *p = popup();
  // The month of the field's date when it names a real day, else today's.
  const QString t = normalizeTyped(text());
  if (completeDate().match(t).hasMatch()) {
    const int y = t.left(4).toInt(), m = t.mid(5, 2).toInt(), d = t.mid(8, 2).toInt();
    // The pattern lets a month 13 through, so the day is checked before the calendar is set to it.
    if (IsCalendarDateValid(CalendarKind::Shamsi, quint16(y), quint16(m), quint16(d)))
      p->setMonth(y, m, d);
  }
  // The size must be settled before the position: right-to-left, a 200 wide popup under a 120 wide
  // field starts at x = -80, so that the right edges meet.
  p->adjustSize();
  const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
  const QPoint below = mapToGlobal(QPoint(rtl ? width() - p->width() : 0, height()));
  p->move(below);
  p->show();
  p->setFocus();
}

void ShamsiDateEdit::hidePopup() {
  if (m_popup)
    m_popup->hide();
}

void ShamsiDateEdit::onDatePicked(const QString &picked) {
  hidePopup();
  setText(picked);
  // setText clears the modified flag, but a picked date is the user's change.
  setModified(true);
  setFocus();
}

QSize ShamsiDateEdit::minimumSizeHint() const {
  const QSize base = QLineEdit::minimumSizeHint();
  const QMargins margins = textMargins();
  // The date, the line edit's own side spacing, and the button (an icon as high as the text plus its spacing).
  const int text = fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00")) + margins.left() + margins.right();
  const int button = actions().isEmpty() ? 0 : fontMetrics().height() + 12;
  QStyleOptionFrame option;
  initStyleOption(&option);
  // The style adds its frame to the content. The base height already includes it, so just the
  // width of the result is used.
  const QSize needed = style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text + button + 4, base.height()), this);
  return QSize(std::max(base.width(), needed.width()), base.height());
}

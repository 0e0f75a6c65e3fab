/*
 * Turns the text of an edit, memo or combo into a verdict, colours the frame by it and returns the
 * adjusted count of red fields. The three check functions meet in applyVerdict, which takes the
 * field's earlier state from its frame colour, so the caller must pass the last returned counter
 * into the next check. The typing formatters work separately and write back a cleaned text with
 * its caret. The letter filter sits on the application, replaces a key press or committed text by
 * a normalised copy and swallows the first event.
 */
#include "controls/fieldchecks.h"

#include "common/calendar.h"
#include "common/zverror.h"
#include "controls/checkedcontrols.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Unchanged leaves both the frame and the counter as they were; it is the answer for kinds that
// have no rule for the control at hand.
enum class Verdict { Valid, Invalid, Unchanged };

Verdict verdict(bool valid) {
  return valid ? Verdict::Valid : Verdict::Invalid;
}

// Only a red frame counts: marking a red field green lowers the counter, marking
// a field that is not red red raises it; an unchanged outcome changes nothing.
template <class Control> int applyVerdict(Control *control, Verdict v, int errorCounter) {
  if (v == Verdict::Unchanged)
    return errorCounter;
  // The frame colour is the field's memory between checks. With a counter of 2, a red field that
  // becomes valid gives 1, and checking it again while green keeps 1. Changing a frame from
  // elsewhere would put the counter out of step.
  const bool wasRed = control->frameColor() == TLib::InvalidFrameColor();
  if (v == Verdict::Valid) {
    if (wasRed)
      --errorCounter;
    control->setFrameColor(TLib::ValidFrameColor());
  } else {
    if (!wasRed)
      ++errorCounter;
    control->setFrameColor(TLib::InvalidFrameColor());
  }
  return errorCounter;
}

// "Required: valid when test; not required: valid when empty or test".
Verdict emptyOr(bool required, bool empty, bool test) {
  // An optional field passes when empty whatever the test says, while a required one needs both
  // text and a passed test.
  return verdict(required ? (!empty && test) : (empty || test));
}

bool validDate(const QString &text) {
  try {
    return TLib::CheckDate(text) == QLatin1String("ACCEPTED");
  } catch (const ZvError &) {
    return false; // a piece that is not a number is not a date
  }
}

// The rules shared by the edits and the memo for one text.
Verdict checkText(const QString &text, ZvEditType type, bool required, bool dataBound, qint64 min,
                  qint64 max) {
  const int length = TLib::CounterStr(text);
  const bool empty = length == 0;
  switch (type) {
  case ZvEditType::AllText:
  case ZvEditType::Price:
  case ZvEditType::Decimal:
    return verdict(!required || !empty);
  case ZvEditType::TextFarsi:
    return emptyOr(required, empty, TLib::CheckFarsi(text));
  case ZvEditType::TextEnglish:
    return emptyOr(required, empty, TLib::CheckEnglish(text));
  case ZvEditType::Number: {
    // An optional number is accepted here whatever it holds, so the range counts for a required,
    // data-bound edit alone; both limits belong to the range.
    if (!required)
      return Verdict::Valid;
    if (empty)
      return Verdict::Invalid;
    if (!dataBound)
      return Verdict::Valid;
    bool ok = false;
    const qint64 value = TLib::TrimBlanks(text).toLongLong(&ok, 10);
    // Text that is no 64-bit integer is refused like a value out of range.
    return verdict(ok && min <= value && value <= max);
  }
  case ZvEditType::Tel:
    return emptyOr(required, empty, length == 7 || length == 8 || length == 11);
  case ZvEditType::Mobile:
    return emptyOr(required, empty, length == 11);
  case ZvEditType::Date:
    return emptyOr(required, empty, !empty && validDate(TLib::TrimBlanks(text)));
  case ZvEditType::Codemeli:
    return emptyOr(required, empty, TLib::CheckCodemeli(text));
  case ZvEditType::email:
    if (!dataBound)
      return Verdict::Unchanged;
    return emptyOr(required, empty, TLib::checkEmail(text));
  case ZvEditType::Sheba:
    return Verdict::Unchanged;
  case ZvEditType::TimeType:
    return emptyOr(required, empty, !empty && TLib::CheckTime(TLib::TrimBlanks(text)));
  case ZvEditType::TimeType2:
    // Presence only: required wants text, not required wants none.
    return verdict(required ? !empty : empty);
  }
  return Verdict::Unchanged;
}

void rewrite(ZvEdit *edit, const TLib::EditText &result) {
  // The formatters run from textChanged, and setText raises that signal again. Stopping on an
  // equal text ends the loop once the formatter has nothing left to change.
  if (edit->text() == result.text)
    return;
  edit->setText(result.text);
  // setText moves the caret to the end, so it is placed afterwards, held between 0 and the new
  // text's length.
  edit->setCursorPosition(qBound(0, result.caret, int(result.text.size())));
}

} // namespace

namespace TLib {

int CheckEdit(ZvEdit *Edit, ZvEditType EditType, bool Requier, int errorCounter, qint64 Min, qint64 Max) {
  return applyVerdict(Edit, checkText(Edit->text(), EditType, Requier, Edit->dataBound(), Min, Max),
                      errorCounter);
}

int CheckMemo(ZvMemo *Edit, ZvEditType EditType, bool Requier, int errorCounter) {
  // Other kinds leave the memo's frame and the counter alone. The 0, 0 range passed below is
  // unused by these three kinds.
  if (EditType != ZvEditType::AllText && EditType != ZvEditType::TextFarsi &&
      EditType != ZvEditType::TextEnglish)
    return errorCounter;
  return applyVerdict(Edit, checkText(Edit->toPlainText(), EditType, Requier, true, 0, 0), errorCounter);
}

int CheckCombo(ZvCombo *Combo, bool Requier, int errorCounter) {
  return applyVerdict(Combo, verdict(!Requier || !Combo->value().isEmpty()), errorCounter);
}

void NumberEdit(ZvEdit *Edit) {
  rewrite(Edit, NumberEditText(LatinDigits(Edit->text()), Edit->cursorPosition(), !Edit->dataBound()));
}

void PriceEdit(ZvEdit *Edit) {
  rewrite(Edit, PriceEditText(LatinDigits(Edit->text()), Edit->cursorPosition(), QLocale()));
}

void InstallLetterNormalizer(QWidget *window) {
  new LetterNormalizer(window, window);
}

} // namespace TLib

LetterNormalizer::LetterNormalizer(QWidget *scope, QObject *parent)
    : QObject(parent), m_scope(scope), m_wholeApplication(scope == nullptr) {
  qApp->installEventFilter(this);
}

LetterNormalizer::~LetterNormalizer() {
  // qApp is null once the application object is gone, which a filter without a parent can outlive.
  if (qApp)
    qApp->removeEventFilter(this);
}

bool LetterNormalizer::inScope(QObject *receiver) const {
  if (m_wholeApplication)
    return true;
  // The pointer clears itself when the window is destroyed. The separate whole-application flag
  // keeps that null from being taken for "every window".
  if (!m_scope || !receiver->isWidgetType())
    return false;
  auto *widget = static_cast<QWidget *>(receiver);
  return widget == m_scope || m_scope->isAncestorOf(widget);
}

bool LetterNormalizer::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    const QString normal = TLib::NormalizeLetters(key->text());
    if (normal != key->text() && inScope(watched)) {
      // The key goes on with the Arabic letters in place of the typed ones.
      QKeyEvent replaced(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(),
                         key->nativeVirtualKey(), key->nativeModifiers(), normal, key->isAutoRepeat(),
                         ushort(key->count()));
      // The copy passes through this filter again, but its text is already normal, so it goes on
      // to the control. Returning true then stops the typed event from arriving as well.
      QCoreApplication::sendEvent(watched, &replaced);
      event->setAccepted(replaced.isAccepted());
      return true;
    }
  } else if (event->type() == QEvent::InputMethod) {
    auto *im = static_cast<QInputMethodEvent *>(event);
    const QString normal = TLib::NormalizeLetters(im->commitString());
    if (normal != im->commitString() && inScope(watched)) {
      QInputMethodEvent replaced(im->preeditString(), im->attributes());
      // The replacement range is carried over so that the input method still replaces the same
      // characters around the caret.
      replaced.setCommitString(normal, im->replacementStart(), im->replacementLength());
      QCoreApplication::sendEvent(watched, &replaced);
      event->setAccepted(replaced.isAccepted());
      return true;
    }
  }
  return false;
}

// Field checks of the data-entry windows: a valid field gets a green frame, an
// invalid one a red frame, and every check returns the window's new count of
// red fields. Also the typing formatters and the letter normalisation.
#pragma once

#include "common/textchecks.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <limits>

class ZvEdit;
class ZvMemo;
class ZvCombo;
class QWidget;

namespace TLib {

inline QColor ValidFrameColor() {
  return QColor(0, 128, 0);
}
inline QColor InvalidFrameColor() {
  return QColor(255, 0, 0);
}

// Checks the edit by kind; data-bound and plain edits follow their own rules
// (ZvEdit::dataBound). Returns the new counter.
int CheckEdit(ZvEdit *Edit, ZvEditType EditType, bool Requier, int errorCounter,
              qint64 Min = std::numeric_limits<qint64>::min(),
              qint64 Max = std::numeric_limits<qint64>::max());
int CheckMemo(ZvMemo *Edit, ZvEditType EditType, bool Requier, int errorCounter);
int CheckCombo(ZvCombo *Combo, bool Requier, int errorCounter);

// Typing formatters, run from the edit's textChanged: digits only (and "-" in
// a plain edit) / money grouped in thousands. The caret keeps its distance
// from the end of the text. Persian and Arabic-Indic digits, as a Persian
// keyboard types them, become 0-9 instead of being dropped.
void NumberEdit(ZvEdit *Edit);
void PriceEdit(ZvEdit *Edit);

// Turns typed U+06CC and U+06A9 into U+064A and U+0643 for the window and
// everything inside it (the filter lives as long as the window).
void InstallLetterNormalizer(QWidget *window);

} // namespace TLib

// Event filter on the application that rewrites key presses and committed
// input-method text meant for one window (or for every window when none is
// given) before the control receives them.
class LetterNormalizer : public QObject {
  Q_OBJECT
public:
  // scope: the window whose keys are rewritten; null = the whole application.
  explicit LetterNormalizer(QWidget *scope, QObject *parent = nullptr);
  ~LetterNormalizer() override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool inScope(QObject *receiver) const;
  QPointer<QWidget> m_scope;
  bool m_wholeApplication;
};

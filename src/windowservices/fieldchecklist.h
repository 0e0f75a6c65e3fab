// The checks of an editor's fields, kept in one list so every editor marks,
// counts and reports its fields alike:
// - each field is checked when the user leaves it and again, in list order,
//   when the editor saves;
// - a refused save names the fields to mend in the information label;
// - once the last red field turns valid, that message goes away, so a red
//   "wrong input" never stands beside a later success;
// - a field may carry a warning (a hint under it that does not block the
//   save); a warned field gets the warning frame, never the green one.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

class QLabel;
class QWidget;

namespace TLib {
// The frame of a field whose value is accepted with a warning.
inline QColor WarningFrameColor() { return QColor(230, 130, 0); }
} // namespace TLib

class FieldCheckList {
public:
  // A check takes the editor's counter and returns the new one (TLib::CheckEdit and friends).
  using Check = std::function<int(int errorCounter)>;
  // A warning returns the hint to show, empty when there is none.
  using Warning = std::function<QString()>;

  // info: the editor's information label; the refusal is shown there (none:
  // the editor shows refusalText() its own way). invalidText: the editor's
  // wording of "wrong input", the field names follow it.
  explicit FieldCheckList(QLabel *info = nullptr, const QString &invalidText = invalidInputText());

  void setInfoLabel(QLabel *info);

  // Adds the field's check; caption names the field in the refusal ("نام کامل").
  // When active returns false the check is skipped (a field of the other kind).
  void add(QWidget *field, const QString &caption, Check check, std::function<bool()> active = {});
  // A warning of the field, shown in hint (hidden while empty).
  void addWarning(QWidget *field, QLabel *hint, Warning warning);
  // How the refusal shows in the label: red and blinking until the form is
  // valid (default), red and still, or for showMs milliseconds.
  void setRefusalStyle(bool blink, int showMs = 0) {
    m_blink = blink;
    m_showMs = showMs;
  }
  // Checks run when a field is left (default) or only at save.
  void setCheckOnLeave(bool on) { m_onLeave = on; }

  // The save's checks: every frame reset to green, then every check and warning
  // in order. True when nothing is red; otherwise the refusal naming the red
  // fields is shown (red, blinking) and false comes back.
  bool runAll();
  // Runs the check (and warning) of one field, as when it is left.
  void runOne(QWidget *field);
  // Frames back to the toolkit's own, counter 0, hints and the refusal hidden
  // (a record loaded anew).
  void reset();
  // Marks the field red from outside (a duplicate found by the store).
  void markInvalid(QWidget *field);

  int errorCounter() const { return m_errorCounter; }
  // The captions of the fields now red, in list order.
  QStringList invalidCaptions() const;
  // The text a refused save shows.
  QString refusalText() const;

  static const QString &invalidInputText();

private:
  struct Entry {
    QPointer<QWidget> field;
    QString caption;
    Check check;
    std::function<bool()> active;
  };
  struct Hint {
    QPointer<QWidget> field;
    QPointer<QLabel> label;
    Warning warning;
  };
  void runEntry(const Entry &entry);
  void runWarnings(QWidget *field);
  void afterLeave();
  void watch(QWidget *field);

  QPointer<QLabel> m_info;
  QString m_invalidText;
  QVector<Entry> m_entries;
  QVector<Hint> m_hints;
  QVector<QWidget *> m_watched;
  int m_errorCounter = 0;
  bool m_onLeave = true;
  bool m_refusalShown = false;
  bool m_blink = true;
  int m_showMs = 0;
  void showRefusal();
};

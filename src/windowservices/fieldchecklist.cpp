/*
 * Keeps a form's red frames, error counter and refusal message in step. Registering a check or
 * warning also hooks the field's leave event; a leave goes to runOne and a save to runAll, and
 * both run the checks before the warnings and then bring the message up to date. Which fields are
 * red is held only in their frameColor property, read back when captions are collected, while the
 * counter decides whether the form passes.
 */
#include "windowservices/fieldchecklist.h"

#include "controls/fieldchecks.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"

#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace {

// Every checked control (edit, memo, combo) has the frameColor property.
QColor frameOf(const QWidget *field) { return field->property("frameColor").value<QColor>(); }
void setFrame(QWidget *field, const QColor &colour) { field->setProperty("frameColor", colour); }

} // namespace

FieldCheckList::FieldCheckList(QLabel *info, const QString &invalidText) : m_info(info), m_invalidText(invalidText) {}

void FieldCheckList::setInfoLabel(QLabel *info) { m_info = info; }

const QString &FieldCheckList::invalidInputText() {
  static const QString text = QStringLiteral("اطلاعات ورودي اشكال دارد!");
  return text;
}

void FieldCheckList::watch(QWidget *field) {
  // A field with several checks, or a check and a warning, is hooked once; runOne finds all its
  // entries itself.
  if (m_watched.contains(field))
    return;
  m_watched.append(field);
  // m_onLeave is read at each leave, so switching it also affects fields added earlier.
  EditorParts::onLeave(field, [this, field] {
    if (m_onLeave)
      runOne(field);
  });
}

void FieldCheckList::add(QWidget *field, const QString &caption, Check check, std::function<bool()> active) {
  m_entries.append({field, caption, std::move(check), std::move(active)});
  watch(field);
}

void FieldCheckList::addWarning(QWidget *field, QLabel *hint, Warning warning) {
  m_hints.append({field, hint, std::move(warning)});
  if (hint)
    hint->hide();
  watch(field);
}

void FieldCheckList::runEntry(const Entry &entry) {
  // A skipped check leaves the frame and the counter as they are.
  if (!entry.field || (entry.active && !entry.active()))
    return;
  // The result replaces the counter, so a check has to hand back the running total and not its own
  // share: given 2 with nothing changed, it returns 2.
  m_errorCounter = entry.check(m_errorCounter);
}

void FieldCheckList::runWarnings(QWidget *field) {
  for (const Hint &hint : std::as_const(m_hints)) {
    if (!hint.field || (field && hint.field != field))
      continue;
    const QString text = hint.warning();
    if (hint.label) {
      hint.label->setText(text);
      hint.label->setVisible(!text.isEmpty());
    }
    // The checks must have run before this, since their red is read here.
    const QColor frame = frameOf(hint.field);
    if (frame == TLib::InvalidFrameColor())
      continue; // red wins
    if (!text.isEmpty())
      setFrame(hint.field, TLib::WarningFrameColor());
    else if (frame == TLib::WarningFrameColor())
      setFrame(hint.field, TLib::ValidFrameColor());
  }
}

void FieldCheckList::afterLeave() {
  // Without a refusal from this list the label is left alone, so other text the editor put there
  // stays.
  if (m_errorCounter == 0 && m_refusalShown && m_info) {
    TLib::InformationLabel(m_info, QString(), TLib::FailureColor(), false);
    m_info->hide();
    m_refusalShown = false;
  } else if (m_refusalShown && m_info && m_info->isVisible()) {
    // Still refused: the list of fields follows what is red now.
    showRefusal();
  }
}

void FieldCheckList::showRefusal() {
  // A positive duration takes precedence over m_blink. m_info is not tested here; the callers do
  // that.
  if (m_showMs > 0)
    TLib::InformationLabel_2(m_info, refusalText(), m_showMs, TLib::FailureColor());
  else
    TLib::InformationLabel(m_info, refusalText(), TLib::FailureColor(), m_blink);
}

void FieldCheckList::runOne(QWidget *field) {
  for (const Entry &entry : std::as_const(m_entries))
    if (entry.field == field)
      runEntry(entry);
  runWarnings(field);
  afterLeave();
}

bool FieldCheckList::runAll() {
  // Counter and frames start over together: markInvalid would not count a frame still red beside a
  // counter of 0.
  m_errorCounter = 0;
  for (const Entry &entry : std::as_const(m_entries))
    if (entry.field)
      setFrame(entry.field, TLib::ValidFrameColor());
  for (const Entry &entry : std::as_const(m_entries))
    runEntry(entry);
  runWarnings(nullptr);
  if (m_errorCounter == 0) {
    afterLeave();
    return true;
  }
  m_refusalShown = true;
  if (m_info)
    showRefusal();
  return false;
}

void FieldCheckList::reset() {
  m_errorCounter = 0;
  for (const Entry &entry : std::as_const(m_entries))
    if (entry.field)
      setFrame(entry.field, QColor());
  for (const Hint &hint : std::as_const(m_hints))
    if (hint.label)
      hint.label->hide();
  if (m_refusalShown && m_info) {
    TLib::InformationLabel(m_info, QString(), TLib::FailureColor(), false);
    m_info->hide();
  }
  m_refusalShown = false;
}

void FieldCheckList::markInvalid(QWidget *field) {
  // Only the change to red counts, so marking the same field twice adds 1, not 2.
  if (frameOf(field) != TLib::InvalidFrameColor())
    ++m_errorCounter;
  setFrame(field, TLib::InvalidFrameColor());
}

QStringList FieldCheckList::invalidCaptions() const {
  QStringList captions;
  // Two checks with the same caption name it once.
  for (const Entry &entry : m_entries)
    if (entry.field && frameOf(entry.field) == TLib::InvalidFrameColor() && !captions.contains(entry.caption))
      captions << entry.caption;
  return captions;
}

QString FieldCheckList::refusalText() const {
  const QStringList captions = invalidCaptions();
  if (captions.isEmpty())
    return m_invalidText;
  // With A and B red, the wording W becomes "W (A، B)".
  return m_invalidText + QStringLiteral(" (") + captions.join(QStringLiteral("، ")) + QStringLiteral(")");
}

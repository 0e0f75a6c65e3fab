/*
 * Carries the group's rights from RightsStore onto the QActions of a window. SecureForm and
 * SecureMenu find each listed action by objectName and hand it to applyRight, which stores the
 * verdict in a dynamic property of the action and hooks its enabledChanged signal once. The signal
 * handler and RefusedByRights both read that property, so they follow the rights applied last.
 */
#include "windowservices/rights.h"

#include "common/appvalues.h"
#include "common/zverror.h"
#include "security/core/rightsstore.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

namespace {
QAction *actionNamed(QWidget *window, const QString &name) {
  return window->findChild<QAction *>(name);
}

// What the rights refuse, on the action itself: the window may enable it later
// (a reload, another record, a save), and it is disabled again at once.
const char *const kRefused = "pelarinRefusedByRights";
const char *const kGuarded = "pelarinRightsGuard";

void applyRight(QAction *action, bool allowed) {
  // Set before setEnabled below: the handler reads this property, and a refusal left from earlier
  // would switch a newly allowed action off again at once.
  action->setProperty(kRefused, !allowed);
  // Applying rights again only changes the verdict; without this check another handler would be
  // connected each time.
  if (!action->property(kGuarded).toBool()) {
    action->setProperty(kGuarded, true);
    QObject::connect(action, &QAction::enabledChanged, action, [action](bool enabled) {
      // The nested setEnabled(false) emits the signal once more, now with enabled false, and the
      // chain ends there.
      if (enabled && action->property(kRefused).toBool())
        action->setEnabled(false);
    });
  }
  action->setEnabled(allowed);
}
} // namespace

namespace TLib {

bool SecureFormShow(QWidget *form, const QString &groupId) {
  return RightsStore::mayOpenForm(form->objectName(), groupId);
}

bool SecureForm(QWidget *form, const QString &groupId) {
  const QString name = form->objectName();
  if (name.contains(QLatin1Char('_'))) {
    Seams::messageBox(form->parentWidget(), QMessageBox::NoIcon, ProgramTitle(),
                      QStringLiteral("فرم تكراري ايجاد شده است") + QLatin1Char('\n') + name, QMessageBox::Ok);
    return false;
  }
  const QList<RightsStore::ActionRight> rights = RightsStore::formActionRights(name, groupId);
  for (const RightsStore::ActionRight &right : rights)
    if (QAction *action = actionNamed(form, right.actionName))
      applyRight(action, right.allowed);
  return true;
}

void SecureMenu(QWidget *mainForm, const QString &groupId) {
  // A ZvError raised while the rights are read is shown here and goes no further; SecureForm lets
  // it pass to its caller.
  try {
    const QList<RightsStore::ActionRight> rights = RightsStore::mainMenuRights(groupId);
    for (const RightsStore::ActionRight &right : rights)
      if (QAction *action = actionNamed(mainForm, right.actionName))
        applyRight(action, right.allowed);
  } catch (const ZvError &error) {
    Seams::messageBox(mainForm, QMessageBox::NoIcon, ProgramTitle(), error.message(), QMessageBox::Ok);
  }
}

bool RefusedByRights(const QAction *action) {
  return action && action->property(kRefused).toBool();
}

} // namespace TLib

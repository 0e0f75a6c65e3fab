/*
 * Carries the decisions of RightsStore over to windows: whether one may open, and which of its
 * actions are enabled. The window's objectName is the key for the first two functions, while the
 * main menu has a query of its own. Each right is matched to a QAction by name, and a right whose
 * action the window lacks is skipped.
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
  // Searches all descendants, not just direct children, and gives null when no action has the
  // name.
  return window->findChild<QAction *>(name);
}
} // namespace

namespace TLib {

bool SecureFormShow(QWidget *form, const QString &groupId) {
  return RightsStore::mayOpenForm(form->objectName(), groupId);
}

bool SecureForm(QWidget *form, const QString &groupId) {
  const QString name = form->objectName();
  // Checked before any right is read, so a refused copy keeps its actions as they were.
  if (name.contains(QLatin1Char('_'))) {
    Seams::messageBox(form->parentWidget(), QMessageBox::NoIcon, ProgramTitle(),
                      QStringLiteral("فرم تكراري ايجاد شده است") + QLatin1Char('\n') + name, QMessageBox::Ok);
    return false;
  }
  const QList<RightsStore::ActionRight> rights = RightsStore::formActionRights(name, groupId);
  for (const RightsStore::ActionRight &right : rights)
    if (QAction *action = actionNamed(form, right.actionName))
      action->setEnabled(right.allowed);
  return true;
}

void SecureMenu(QWidget *mainForm, const QString &groupId) {
  // A ZvError ends here with a message, and actions not yet reached keep their state; SecureForm
  // has no such handler and lets the error pass to its caller.
  try {
    const QList<RightsStore::ActionRight> rights = RightsStore::mainMenuRights(groupId);
    for (const RightsStore::ActionRight &right : rights)
      if (QAction *action = actionNamed(mainForm, right.actionName))
        action->setEnabled(right.allowed);
  } catch (const ZvError &error) {
    Seams::messageBox(mainForm, QMessageBox::NoIcon, ProgramTitle(), error.message(), QMessageBox::Ok);
  }
}

} // namespace TLib

/*
 * Isolates the main window's settings from the user's own and tears that window down completely
 * between tests.
 */
#include "gui/shell_fixture.h"

#include "common/settings.h"
#include "common/versioncheck.h"
#include "shell/mainform.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>

bool ShellTestSettings::install() {
  if (!m_folder.isValid())
    return false;
  // Must run before a QSettings object is created, since setPath() does not affect existing ones.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
  TLib::SaveSetting(QLatin1String(VersionCheck::kServerSetting), QStringLiteral("http://127.0.0.1:1"));
  TLib::SaveSetting(QLatin1String(VersionCheck::kTimeoutSetting), QStringLiteral("500"));
  return true;
}

void destroyMainForm() {
  delete MainForm;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Chores shared by the tests that start the main window: a private settings
// store with an unreachable update server, and freeing the main window.
#pragma once

#include <QTemporaryDir>

class ShellTestSettings {
public:
  // Points the per-user QSettings at a temporary folder and the version check at
  // a closed loopback port (it fails at once, with a 500 ms time-out). Call from
  // initTestCase as QVERIFY(settings.install()); false when the folder is missing.
  bool install();

private:
  QTemporaryDir m_folder;
};

// Deletes the main window and runs the deletions it left pending.
void destroyMainForm();

// What the windows need of the main window without knowing it: returning to
// the home page and dressing the window for the user who just signed in.
// The main window implements it and registers itself at creation; windows are
// docked into its page with TLib::show.
#pragma once

class TMainWindowHost {
public:
  virtual ~TMainWindowHost() = default;
  // Docks the home page, replacing the docked window.
  virtual void showHomePage() = 0;
  // Side panel, status bar and menu rights for the signed-in user.
  virtual void dressForSignedInUser() = 0;
};

namespace TLib {

// The main window registers itself (null when it goes).
void SetMainWindowHost(TMainWindowHost *host);
TMainWindowHost *MainWindowHost();

// Both do nothing while no main window is registered (windows tested alone).
void ShowHomePage();
void DressForSignedInUser();

} // namespace TLib

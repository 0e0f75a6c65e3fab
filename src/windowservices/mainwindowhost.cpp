/*
 * Keeps a borrowed pointer to the registered main window and forwards requests to it, or drops
 * them when null.
 */
#include "windowservices/mainwindowhost.h"

namespace {
TMainWindowHost *g_host = nullptr;
}

namespace TLib {

void SetMainWindowHost(TMainWindowHost *host) {
  g_host = host;
}

TMainWindowHost *MainWindowHost() {
  return g_host;
}

void ShowHomePage() {
  if (g_host)
    g_host->showHomePage();
}

void DressForSignedInUser() {
  if (g_host)
    g_host->dressForSignedInUser();
}

} // namespace TLib

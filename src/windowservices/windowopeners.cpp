/*
 * Keeps a table of callbacks, one per kind of window, that lets one subsystem open another's
 * window without including it; registering again replaces the earlier opener.
 */
#include "windowservices/windowopeners.h"

#include <map>

namespace {
// Built on first use, so an opener may be registered even during static initialisation.
std::map<TLib::CrossWindow, TLib::WindowOpener> &openers() {
  static std::map<TLib::CrossWindow, TLib::WindowOpener> registered;
  return registered;
}
} // namespace

namespace TLib {

void SetWindowOpener(CrossWindow which, WindowOpener opener) {
  if (opener)
    openers()[which] = std::move(opener);
  else
    openers().erase(which);
}

bool HasWindowOpener(CrossWindow which) {
  return openers().count(which) != 0;
}

bool OpenCrossWindow(CrossWindow which, int id) {
  const auto found = openers().find(which);
  if (found == openers().end())
    return false;
  // A copy: the opener may replace the registration while it runs.
  const WindowOpener opener = found->second;
  opener(id);
  return true;
}

} // namespace TLib

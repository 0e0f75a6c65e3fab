// Windows of one subsystem that open a window of another one: the invoice
// preview opens its customer's file, the customer file and the customer report
// open invoices. Going through these keeps the subsystems from including each
// other's windows both ways; the shell registers the real openers at start.
#pragma once

#include <functional>

namespace TLib {

enum class CrossWindow {
  PersonDoc,      // customer file for a customer id (docked)
  FactorPreview,  // invoice preview for an invoice id (modal)
  FactorNew,      // new invoice editor for a customer id (modal; 0 = none)
};

using WindowOpener = std::function<void(int id)>;

// An empty opener unregisters.
void SetWindowOpener(CrossWindow which, WindowOpener opener);
bool HasWindowOpener(CrossWindow which);
// Returns false when nothing is registered (a window tested alone).
bool OpenCrossWindow(CrossWindow which, int id);

} // namespace TLib

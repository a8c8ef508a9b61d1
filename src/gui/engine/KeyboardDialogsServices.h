#pragma once

#include "core/ServiceStore.h"

class CVariant;

// What the keyboard entry points ask of the common dialogs, built above the
// GUI engine. Called on the thread that asked for the input (the GUI thread
// or one that may block on a modal dialog), with no lock held.
struct KeyboardDialogsServices
{
  // Filled by: dialogs (WireDialogs).
  // Shows heading and text (strings or string ids) and waits for the user.
  // Empty: nothing is shown.
  CServiceSlot<void(const CVariant& heading, const CVariant& text)> showOK;
};

#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the skin's built-in commands ask of the GUI engine above them.
// Called on the thread that runs the command, with no lock held.
struct SkinBuiltinsServices
{
  // Filled by: gui/engine (WireGuiEngine).
  // Asks the user to type a text, starting from text; true with the typed
  // text when confirmed. Empty: false, there is no keyboard to ask.
  CServiceSlot<bool(std::string& text, const std::string& heading)> askText;
};

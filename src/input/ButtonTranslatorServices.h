#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the key maps and the input paths ask of the GUI engine, which is built
// above them. Called on the main thread with no lock of this subsystem held.
struct ButtonTranslatorServices
{
  // Filled by: commands (WireCommands).
  // Built-in command registry: whether the text, lower-cased, names a
  // registered command and gives at least the parameters it requires. Asked
  // for every action text of a key map that no action name matches. Empty:
  // no command is known, so such a text stays an unknown action (the one
  // error line of the action look-up says so).
  CServiceSlot<bool(const std::string& text)> hasBuiltinCommand;

  // Waits for: its fill from the window manager.
  // Window manager: the window that receives input (the topmost modal
  // dialog, else the active window). Read by the input paths before they
  // translate a key. Empty: 9999, no window.
  CServiceSlot<int()> getActiveWindowForInput{[] { return 9999; }};
};

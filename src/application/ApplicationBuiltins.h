#pragma once

#include "commands/Builtins.h"

// The application's built-in commands: quitting, the power commands, volume,
// mute, the disc tray and reloading the skin.
class CApplicationBuiltins
{
public:
  static BuiltinCommandMap GetOperations();
  // Registers them with CBuiltins; the process entry calls it once.
  static void Register();
};

#pragma once

#include "commands/Builtins.h"

// The application's built-in commands: quitting, the power commands, volume,
// mute, the disc tray, reloading the skin and reloading the RSS feeds; the
// music library's scan and clean-up.
class CApplicationBuiltins
{
public:
  static BuiltinCommandMap GetOperations();
  // Registers them with CBuiltins; the process entry calls it once.
  static void Register();
};

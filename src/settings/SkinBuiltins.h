#pragma once

#include "commands/Builtins.h"

// The built-in commands that set, toggle and reset the loaded skin's boolean
// and string settings.
class CSkinBuiltins
{
public:
  static BuiltinCommandMap GetOperations();
  // Registers them with CBuiltins; the process entry calls it once.
  static void Register();
};

#pragma once

#include "commands/Builtins.h"

// The music library's built-in commands beside the scanner.
class CMusicLibraryBuiltins
{
public:
  static BuiltinCommandMap GetOperations();
  static void Register();
};

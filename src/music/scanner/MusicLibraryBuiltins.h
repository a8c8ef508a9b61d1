#pragma once

#include "commands/Builtins.h"

#include <string>
#include <vector>

// The music library's built-in commands beside the scanner.
class CMusicLibraryBuiltins
{
public:
  // The music forms of exportlibrary; -1 for another library. A dispatcher
  // of the name that registered first hands its "music" calls here.
  static int ExportLibrary(const std::vector<std::string>& parameters);
  // The same forms under their own name, for callers without the
  // application's dispatcher.
  static BuiltinCommandMap GetOperations();
};

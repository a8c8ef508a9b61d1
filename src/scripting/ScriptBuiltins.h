#pragma once

#include "commands/Builtins.h"

// "RunScript(path or script add-on id[,argument...])" and
// "StopScript(path or script add-on id)".
class CScriptBuiltins
{
public:
  static BuiltinCommandMap GetOperations();
  static void Register();
};

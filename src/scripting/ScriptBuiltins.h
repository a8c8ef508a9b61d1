#pragma once

#include "commands/Builtins.h"

// "RunScript(path or script add-on id[,argument...])",
// "StopScript(path or script add-on id)" and
// "RunAddon(plug-in or script add-on id[,argument...])".
class CScriptBuiltins
{
public:
  static BuiltinCommandMap GetOperations();
  static void Register();
};

#pragma once

#include "commands/Builtins.h"

// "RunScript(script add-on id[,argument...])" (the program's own callers
// may also name a script inside an enabled add-on's folder),
// "StopScript(path or script add-on id)" and
// "RunAddon(plug-in or script add-on id[,argument...])".
class CScriptBuiltins
{
public:
  static BuiltinCommandMap GetOperations();
  static void Register();
};

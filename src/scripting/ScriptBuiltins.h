#pragma once

#include "commands/Builtins.h"

// "RunScript(script add-on id or script file[,argument...])" (a client
// names an add-on: the caller rule's), "StopScript(path or script add-on
// id)" and "RunAddon(plug-in or script add-on id[,argument...])".
class CScriptBuiltins
{
public:
  static BuiltinCommandMap GetOperations();
  // Whether the parameter is the id of an installed, enabled add-on with a
  // main file to run.
  static bool NamesAnAddon(const std::string& parameter);
  static void Register();
};

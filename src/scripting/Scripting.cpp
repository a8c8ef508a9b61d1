/*
 * Brings up scripting: the invocation manager, then the Python engine, then the script commands.
 */
#include "scripting/Scripting.h"

#include "scripting/ScriptBuiltins.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/VNPython.h"

void StartScripting()
{
  CScriptInvocationManager::GetInstance();
  VNPython::Get();
  CScriptBuiltins::Register();
}

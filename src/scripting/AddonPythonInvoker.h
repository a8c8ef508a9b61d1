#pragma once

#include "scripting/PythonInvoker.h"

// The invoker of every Python script: it brings in the registered script
// modules and sends the script's standard output to the log at DEBUG and its
// standard error at ERROR.
class CAddonPythonInvoker : public CPythonInvoker
{
public:
  explicit CAddonPythonInvoker(ILanguageInvocationHandler* handler) : CPythonInvoker(handler) {}

protected:
  ScriptModuleTable ModuleTable() const override { return RegisteredScriptModules(); }
  const char* StartupSource() const override;
};

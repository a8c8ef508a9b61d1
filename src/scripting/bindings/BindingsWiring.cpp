#include "scripting/bindings/BindingsWiring.h"

#include "scripting/ScriptModules.h"
#include "scripting/bindings/BindingModules.h"

void WireBindings()
{
  RegisterScriptModule("vrin", &PythonBindings::InitModule_vrin);
  RegisterScriptModule("vringui", &PythonBindings::InitModule_vringui);
  RegisterScriptModule("vrinplugin", &PythonBindings::InitModule_vrinplugin);
}

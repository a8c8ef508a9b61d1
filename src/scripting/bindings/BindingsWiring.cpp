/*
 * Joins the script bindings to the program by registration alone: module initialisers, an
 * interpreter cleanup and an object census are handed over as function pointers, and the
 * context-menu service gets a callback. No script is started by the wiring itself; the callback
 * does that later, through the script manager.
 */
#include "scripting/bindings/BindingsWiring.h"

#include "addons/AddonRecords.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "items/FileItem.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/ScriptModules.h"
#include "scripting/VNPython.h"
#include "scripting/bindings/BindingModules.h"
#include "scripting/bindings/ContextItemAddonInvoker.h"
#include "scripting/bindings/HTTPPythonWsgiInvoker.h"
#include "scripting/bindings/PythonBindings.h"

void WireBindings()
{
  RegisterScriptModule("vrin", &PythonBindings::InitModule_vrin);
  RegisterScriptModule("vringui", &PythonBindings::InitModule_vringui);
  RegisterScriptModule("vrinplugin", &PythonBindings::InitModule_vrinplugin);
  RegisterScriptModule("vrinaddon", &PythonBindings::InitModule_vrinaddon);
  RegisterScriptModule("vrinvfs", &PythonBindings::InitModule_vrinvfs);
  // A script's unrun callbacks hold its objects (windows among them): they
  // go with its interpreter, not at the process's end.
  RegisterInterpreterCleanup(&PythonBindings::DropQueuedCallbacks);
  RegisterScriptObjectCensus(&PythonBindings::HeldObjectsCensus);
  WireWsgiHandler();
  CServiceStore<ContextMenuServices>::Update([](ContextMenuServices& menus) {
    // Captures nothing and looks the manager up on each call, so it depends on no object that
    // lives only during the wiring. Both early exits give -1, with nothing started.
    menus.executeAsync = [](const std::string& library, const std::shared_ptr<ADDON::IAddon>& addon,
                            const std::shared_ptr<CFileItem>& item) {
      CScriptInvocationManager* manager = CScriptInvocationManager::Existing();
      if (!manager)
      {
        CLog::Log(LOGWARNING, "CContextMenuItem: no script runner is present, %s is not run",
                  library.c_str());
        return -1;
      }
      // The item is dereferenced for the invoker's copy, so null has to be turned away first.
      if (!item)
        return -1;
      auto invoker = std::make_shared<CContextItemAddonInvoker>(&VNPython::Get(), *item);
      return manager->ExecuteAsync(library, invoker, AddonRecordOf(addon), {});
    };
  });
}

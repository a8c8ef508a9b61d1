/*
 * Fills function tables that other libraries call, so that they reach scripts, add-on checks and
 * the Python engine through them. Slots that need the manager or the engine look it up when called
 * rather than when wired, so wiring may come before StartScripting. Until then they answer as a
 * failure would, or do nothing.
 */
#include "scripting/ScriptingWiring.h"

#include "addons/AddonsServices.h"
#include "commands/CallerRuleServices.h"
#include "core/ServiceStore.h"
#include "filesystem/protocols/ScriptInvocationServices.h"
#include "scripting/ScriptBuiltins.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/VNPython.h"
#include "windows/MediaWindowServices.h"

void WireScripting()
{
  CServiceStore<ScriptInvocationServices>::Update([](ScriptInvocationServices& scripts) {
    scripts.executeAsync = [](const std::string& scriptPath, const AddonRecordPtr& addon,
                              const std::vector<std::string>& arguments) {
      CScriptInvocationManager* manager = CScriptInvocationManager::Existing();
      // -1 is also what ExecuteAsync returns when it fails, so a caller needs one check for both.
      return manager ? manager->ExecuteAsync(scriptPath, addon, arguments) : -1;
    };
    scripts.isRunning = [](int scriptId) {
      CScriptInvocationManager* manager = CScriptInvocationManager::Existing();
      return manager && manager->IsRunning(scriptId);
    };
    scripts.stop = [](int scriptId, bool wait) {
      CScriptInvocationManager* manager = CScriptInvocationManager::Existing();
      return manager && manager->Stop(scriptId, wait);
    };
    scripts.stopScript = [](const std::string& scriptPath, bool wait) {
      CScriptInvocationManager* manager = CScriptInvocationManager::Existing();
      return manager && manager->Stop(scriptPath, wait);
    };
    scripts.isScriptRunning = [](const std::string& scriptPath) {
      CScriptInvocationManager* manager = CScriptInvocationManager::Existing();
      return manager && manager->IsScriptRunning(scriptPath);
    };
  });
  CServiceStore<CallerRuleServices>::Update([](CallerRuleServices& rule) {
    rule.isEnabledAddon = [](const std::string& id) { return CScriptBuiltins::NamesAnAddon(id); };
  });
  CServiceStore<AddonsServices>::Update([](AddonsServices& addons) {
    addons.onSettingsChanged = [](const std::string& addonId) {
      if (VNPython* engine = VNPython::Existing())
        engine->OnAddonSettingsSaved(addonId);
    };
  });
  CServiceStore<MediaWindowServices>::Update([](MediaWindowServices& windows) {
    windows.toggleScript = [](const std::string& library, const std::string& addonId) {
      CScriptInvocationManager* manager = CScriptInvocationManager::Existing();
      if (!manager)
        return false;
      // A first call starts the script, and a second one while it runs stops it; true means the
      // start or the stop was accepted.
      if (manager->IsScriptRunning(library))
        return manager->Stop(library);
      const AddonRecordPtr addon = GetServices<AddonServices>()->getAddon(addonId, 0, true);
      // The first script's id is 0, hence a comparison rather than a test for non-zero.
      return manager->ExecuteAsync(library, addon) >= 0;
    };
  });
}

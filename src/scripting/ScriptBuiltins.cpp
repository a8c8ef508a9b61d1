#include "scripting/ScriptBuiltins.h"

#include "addons/AddonMgr.h"
#include "commands/Builtins.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "scripting/ScriptInvocationManager.h"

namespace
{
// The script a parameter names: the main file of the enabled add-on with
// that id, else the path as given.
std::string ScriptFor(const std::string& parameter, AddonRecordPtr& addon)
{
  addon = GetServices<AddonServices>()->getAddon(parameter, 0, true);
  if (addon && !addon->libPath.empty())
    return CSpecialPaths::TranslatePath(addon->libPath);
  addon = nullptr;
  return CSpecialPaths::TranslatePath(parameter);
}

int RunScript(const std::vector<std::string>& parameters)
{
  AddonRecordPtr addon;
  // Whom it may run for is the caller rule's: a client's command names an
  // enabled add-on (NamesAnAddon), the program's own callers may also name
  // a script's file.
  const std::string script = ScriptFor(parameters[0], addon);
  std::vector<std::string> arguments{script};
  arguments.insert(arguments.end(), parameters.begin() + 1, parameters.end());
  CScriptInvocationManager* manager = CScriptInvocationManager::Existing();
  if (!manager || manager->ExecuteAsync(script, addon, arguments) < 0)
  {
    CLog::Log(LOGERROR, "RunScript: cannot run %s", parameters[0].c_str());
    return -1;
  }
  return 0;
}

int StopScript(const std::vector<std::string>& parameters)
{
  AddonRecordPtr addon;
  const std::string script = ScriptFor(parameters[0], addon);
  CScriptInvocationManager* manager = CScriptInvocationManager::Existing();
  return manager && manager->Stop(script) ? 0 : -1;
}
// A plug-in opens its folder in the window of what it provides, the other
// parameters as its query; a script runs with them.
int RunAddon(const std::vector<std::string>& parameters)
{
  ADDON::AddonPtr addon;
  if (!ADDON::CAddonMgr::GetInstance().GetAddon(parameters[0], addon, ADDON::ADDON_UNKNOWN, true) ||
      !addon)
  {
    CLog::Log(LOGERROR, "RunAddon: no enabled add-on %s", parameters[0].c_str());
    return -1;
  }
  if (addon->Type() == ADDON::ADDON_PLUGIN)
  {
    const char* window = addon->IsType(ADDON::ADDON_VIDEO)   ? "Videos"
                         : addon->IsType(ADDON::ADDON_AUDIO) ? "Music"
                         : addon->IsType(ADDON::ADDON_IMAGE) ? "Pictures"
                                                             : "Programs";
    std::string path = "plugin://" + addon->ID() + "/";
    if (parameters.size() > 1)
      path += "?" + TextUtils::Join(
                        std::vector<std::string>(parameters.begin() + 1, parameters.end()), "&");
    return CBuiltins::GetInstance().Execute(TextUtils::Format(
        "ActivateWindow(%s,%s,return)", window, TextUtils::QuoteParameter(path).c_str()));
  }
  if (addon->Type() == ADDON::ADDON_SCRIPT)
    return RunScript(parameters);
  CLog::Log(LOGERROR, "RunAddon: %s is neither a plug-in nor a script", parameters[0].c_str());
  return -1;
}

} // namespace

bool CScriptBuiltins::NamesAnAddon(const std::string& parameter)
{
  AddonRecordPtr addon;
  ScriptFor(parameter, addon);
  return addon != nullptr;
}

BuiltinCommandMap CScriptBuiltins::GetOperations()
{
  return {
      {"runscript", {1, &RunScript}},
      {"runaddon", {1, &RunAddon}},
      {"stopscript", {1, &StopScript}},
  };
}

void CScriptBuiltins::Register()
{
  CBuiltins::GetInstance().RegisterCommands(GetOperations());
}

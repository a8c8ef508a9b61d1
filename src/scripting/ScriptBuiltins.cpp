#include "scripting/ScriptBuiltins.h"

#include "addons/AddonMgr.h"
#include "commands/Builtins.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "scripting/ScriptInvocationManager.h"

#include <filesystem>

namespace
{
// A folder path as a prefix: the normal form with one final separator.
std::string FolderPrefix(const std::string& path)
{
  std::string folder = std::filesystem::path(path).lexically_normal().string();
  if (folder.empty() || folder.back() != '/')
    folder += '/';
  return folder;
}

// The enabled add-on whose own folder holds the file, as written: what an
// add-on's settings and scripts run of their own. Null for any other file.
AddonRecordPtr AddonHolding(const std::string& file)
{
  const std::string normal = std::filesystem::path(file).lexically_normal().string();
  for (const AddonRecordPtr& addon : GetServices<AddonServices>()->getAllAddons(true))
  {
    if (!addon || addon->path.empty())
      continue;
    const std::string folder = FolderPrefix(CSpecialPaths::TranslatePath(addon->path));
    if (folder.size() > 1 && normal.compare(0, folder.size(), folder) == 0)
      return addon;
  }
  return nullptr;
}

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

// Code runs only from an installed, enabled add-on: one named by its id,
// or, for the program's own callers (an add-on's settings and scripts, a
// key map), a file inside such an add-on's folder, run as it always was.
// A client names the add-on.
bool MayRun(const std::string& parameter, const std::string& script, const AddonRecordPtr& addon)
{
  if (addon)
    return true;
  const std::string& client = CBuiltins::Client();
  if (client.empty() && !script.empty() && XFILE::CFile::Exists(script, false) &&
      AddonHolding(script) != nullptr)
    return true;
  CLog::Log(LOGWARNING,
            "RunScript: refused %s, asked for by %s: only an enabled add-on runs, named by its id",
            CBuiltins::Shown(parameter).c_str(),
            client.empty() ? "the program (a key map, skin or favourite)" : client.c_str());
  return false;
}

int RunScript(const std::vector<std::string>& parameters)
{
  AddonRecordPtr addon;
  const std::string script = ScriptFor(parameters[0], addon);
  if (!MayRun(parameters[0], script, addon))
    return -1;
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

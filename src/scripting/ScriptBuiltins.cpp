#include "scripting/ScriptBuiltins.h"

#include "core/Log.h"
#include "core/ServiceStore.h"
#include "filesystem/File.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "scripting/ScriptInvocationManager.h"

namespace
{
// The script a parameter names: an existing file, else the main file of the
// enabled add-on with that id.
std::string ScriptFor(const std::string& parameter, AddonRecordPtr& addon)
{
  const std::string path = CSpecialPaths::TranslatePath(parameter);
  if (!path.empty() && XFILE::CFile::Exists(path, false))
    return path;
  addon = GetServices<AddonServices>()->getAddon(parameter, 0, true);
  if (addon && !addon->libPath.empty())
    return CSpecialPaths::TranslatePath(addon->libPath);
  return path;
}

int RunScript(const std::vector<std::string>& parameters)
{
  AddonRecordPtr addon;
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
} // namespace

BuiltinCommandMap CScriptBuiltins::GetOperations()
{
  return {
      {"runscript", {1, &RunScript}},
      {"stopscript", {1, &StopScript}},
  };
}

void CScriptBuiltins::Register()
{
  CBuiltins::GetInstance().RegisterCommands(GetOperations());
}

#include "scripting/ScriptModules.h"

#include <mutex>

namespace
{
std::mutex& TableLock()
{
  static std::mutex lock;
  return lock;
}

ScriptModuleTable& Table()
{
  static ScriptModuleTable table;
  return table;
}
} // namespace

void RegisterScriptModule(const std::string& name, ScriptModuleInit init)
{
  std::lock_guard<std::mutex> lock(TableLock());
  Table().emplace(name, init);
}

void UnregisterScriptModule(const std::string& name)
{
  std::lock_guard<std::mutex> lock(TableLock());
  Table().erase(name);
}

ScriptModuleTable RegisteredScriptModules()
{
  std::lock_guard<std::mutex> lock(TableLock());
  return Table();
}

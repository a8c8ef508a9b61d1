/*
 * Keeps the process-wide lists of what each interpreter gets at its start and runs at its end,
 * along with one optional census function. Readers copy a list under the lock and work on the
 * copy.
 */
#include "scripting/ScriptModules.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace
{
// Function-local, so it exists from first use, even when another file's static object registers.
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

std::atomic<ScriptObjectCensus> g_census{nullptr};

std::vector<ScriptModuleInit>& Cleanups()
{
  static std::vector<ScriptModuleInit> cleanups;
  return cleanups;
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

void RegisterInterpreterCleanup(ScriptModuleInit cleanup)
{
  std::lock_guard<std::mutex> lock(TableLock());
  if (std::find(Cleanups().begin(), Cleanups().end(), cleanup) == Cleanups().end())
    Cleanups().push_back(cleanup);
}

void RunInterpreterCleanups()
{
  // Run from a copy without the lock, so a cleanup may itself register another.
  std::vector<ScriptModuleInit> cleanups;
  {
    std::lock_guard<std::mutex> lock(TableLock());
    cleanups = Cleanups();
  }
  for (ScriptModuleInit cleanup : cleanups)
    if (cleanup)
      cleanup();
}

void RegisterScriptObjectCensus(ScriptObjectCensus census)
{
  g_census = census;
}

std::vector<std::string> ScriptObjectsLeft(long long interpreterId, bool ended, size_t most)
{
  // Read once, so the pointer tested is the one called.
  const ScriptObjectCensus census = g_census;
  return census ? census(interpreterId, ended, most) : std::vector<std::string>{};
}

/*
 * Runs the creation or upgrade of the program's databases one after the other and keeps each
 * outcome by base name in two maps under one lock. Initialize clears the maps and takes the add-on
 * database first; the others come from a table of member pointers that UpdateLaterDatabases walks.
 * UpdateDatabase marks a name Updating, runs the update, then records Ready or Failed for CanOpen
 * and FailureOf to read.
 */
#include "database/DatabaseManager.h"

#include "core/Log.h"
#include "database/Database.h"
#include "database/DatabaseServices.h"
#include "settings/AdvancedSettings.h"

#include <memory>

namespace
{

using Creator = CServiceSlot<std::unique_ptr<CDatabase>()> DatabaseServices::*;
using Settings = CDbConnectionSettings CAdvancedSettings::*;

struct DatabaseRow
{
  Creator create;
  // Null: the default connection.
  Settings settings;
};

// After the add-on database, in this order.
const DatabaseRow LaterDatabases[] = {
    {&DatabaseServices::createViewDatabase, nullptr},
    {&DatabaseServices::createTextureDatabase, nullptr},
    {&DatabaseServices::createMusicDatabase, &CAdvancedSettings::databaseMusic},
    {&DatabaseServices::createVideoDatabase, &CAdvancedSettings::databaseVideo},
    {&DatabaseServices::createPVRDatabase, &CAdvancedSettings::databaseTV},
    {&DatabaseServices::createEpgDatabase, &CAdvancedSettings::databaseEpg},
    {&DatabaseServices::createADSPDatabase, &CAdvancedSettings::databaseADSP},
};

} // namespace

CDatabaseManager& CDatabaseManager::GetInstance()
{
  static CDatabaseManager manager;
  return manager;
}

void CDatabaseManager::Initialize(bool addonsOnly)
{
  // Statuses of an earlier run must go first: a name left at Ready would let CanOpen answer true
  // before its new update has run.
  Deinitialize();

  const auto services = GetServices<DatabaseServices>();
  if (const std::unique_ptr<CDatabase> addons = services->createAddonDatabase())
    UpdateDatabase(*addons);
  if (!addonsOnly)
    UpdateLaterDatabases();
}

void CDatabaseManager::UpdateLaterDatabases()
{
  const auto services = GetServices<DatabaseServices>();
  CLog::Log(LOGDEBUG, "%s, updating databases...", "CDatabaseManager::Initialize");
  for (const DatabaseRow& row : LaterDatabases)
  {
    const std::unique_ptr<CDatabase> database = ((*services).*row.create)();
    if (!database)
      continue;
    // A null member pointer must not be applied to the settings object, so these rows rely on the
    // default argument of UpdateDatabase.
    if (row.settings == nullptr)
    {
      UpdateDatabase(*database);
      continue;
    }
    const CDbConnectionSettings settings = CAdvancedSettings::GetInstance().*row.settings;
    UpdateDatabase(*database, &settings);
  }
  CLog::Log(LOGDEBUG, "%s, updating databases... DONE", "CDatabaseManager::Initialize");
}

bool CDatabaseManager::CanOpen(const std::string& name)
{
  CScopedLock lock(m_section);
  const auto it = m_status.find(name);
  return it != m_status.end() && it->second == Ready;
}

std::string CDatabaseManager::FailureOf(const std::string& name)
{
  CScopedLock lock(m_section);
  const auto it = m_status.find(name);
  // A name is missing until its update begins, so after Initialize(true) the later databases land
  // here until UpdateLaterDatabases reaches them.
  if (it == m_status.end())
    return "it was not opened at start-up";
  if (it->second == Updating)
    return "it is still being created or upgraded";
  if (it->second == Failed)
  {
    // SetStatus writes both maps, so the entry exists here; only its text may be empty.
    const std::string& failure = m_failures[name];
    return failure.empty() ? std::string("its update failed") : failure;
  }
  return std::string();
}

void CDatabaseManager::Deinitialize()
{
  CScopedLock lock(m_section);
  m_status.clear();
  m_failures.clear();
}

void CDatabaseManager::UpdateDatabase(CDatabase& database, const CDbConnectionSettings* settings)
{
  const std::string name = database.GetBaseDBName();
  SetStatus(name, Updating);
  // Outside the lock: an upgrade can take long, and CanOpen must answer
  // meanwhile.
  const bool updated = database.Update(settings != nullptr ? *settings : CDbConnectionSettings());
  SetStatus(name, updated ? Ready : Failed, updated ? "" : database.FailureReason());
}

void CDatabaseManager::SetStatus(const std::string& name, Status status, const std::string& failure)
{
  CScopedLock lock(m_section);
  // Both maps change under one lock, so FailureOf cannot pair a new status with the reason of an
  // earlier one.
  m_status[name] = status;
  m_failures[name] = failure;
}

#include "database/DatabaseManager.h"
#include "database/Dataset.h"
#include "paths/PathUtils.h"
#include "settings/AdvancedSettings.h"
#include "video/database/VideoDatabase.h"

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{

struct IdleConnection
{
  std::unique_ptr<CVideoDatabase> database;
  std::string key;
};

// Few are kept: each holds its page cache, and the tree's listings seldom
// nest or run on many threads at once.
constexpr size_t MaxIdle = 2;

std::mutex& IdleLock()
{
  static std::mutex lock;
  return lock;
}

std::vector<IdleConnection>& Idle()
{
  static std::vector<IdleConnection> idle;
  return idle;
}

} // namespace

std::string CVideoDatabase::SharedKey()
{
  if (!IsOpen() || !m_sqlite)
    return std::string();
  CDbConnectionSettings settings = CAdvancedSettings::GetInstance().databaseVideo;
  InitSettings(settings);
  if (!m_sqlite)
    return std::string();
  // A file replaced under the same name (a restored or new profile) is
  // another database.
  const std::string file = PathUtils::AddFileToFolder(m_connection->GetHost(),
                                                      m_connection->GetDatabaseName());
  struct stat status
  {};
  if (stat(file.c_str(), &status) != 0)
    return std::string();
  return settings.type + '\n' + settings.host + '\n' + settings.name + '\n' + file + '\n' +
         std::to_string(status.st_dev) + ':' + std::to_string(status.st_ino);
}

std::unique_ptr<CVideoDatabase> CVideoDatabase::OpenShared()
{
  std::vector<IdleConnection> stale;
  std::unique_ptr<CVideoDatabase> found;
  {
    const std::lock_guard<std::mutex> hold(IdleLock());
    std::vector<IdleConnection>& idle = Idle();
    while (!idle.empty() && !found)
    {
      IdleConnection entry = std::move(idle.back());
      idle.pop_back();
      // While the manager does not let the database open (stopped, being
      // upgraded), no kept connection is used either.
      if (CDatabaseManager::GetInstance().CanOpen(entry.database->GetBaseDBName()) &&
          entry.database->SharedKey() == entry.key)
        found = std::move(entry.database);
      else
        stale.push_back(std::move(entry));
    }
  }
  for (IdleConnection& entry : stale)
    entry.database->Close();
  if (found)
    return found;
  auto database = std::make_unique<CVideoDatabase>();
  if (!database->Open())
    return nullptr;
  return database;
}

void CVideoDatabase::ReleaseShared(std::unique_ptr<CVideoDatabase> database)
{
  if (!database)
    return;
  // Only a connection left as a new one would be is kept.
  std::string key;
  if (database->IsOpen() && database->m_transactionDepth == 0 &&
      !database->m_connection->InTransaction())
  {
    database->ForgetPathId();
    database->m_dataset->Close();
    if (database->m_insertDataset)
      database->m_insertDataset->Close();
    key = database->SharedKey();
  }
  if (!key.empty())
  {
    const std::lock_guard<std::mutex> hold(IdleLock());
    if (Idle().size() < MaxIdle)
    {
      Idle().push_back(IdleConnection{std::move(database), std::move(key)});
      return;
    }
  }
  database->Close();
}

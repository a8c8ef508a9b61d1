/*
 * Keeps the registry of services to announce and passes changes on to the implementation behind
 * the do... methods. Publishing goes through a low-priority job, while removal, refresh and stop
 * call the implementation directly. m_lock guards both the registry and m_started, and the job
 * checks both again under it before each record.
 */
#include "network/zeroconf/Zeroconf.h"

#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "network/zeroconf/ZeroconfMDNS.h"

#include <mutex>

// Announces its private copy of records in identifier order. A record
// removed, or announcing stopped, before the job ran stays unannounced.
class CZeroconf::CPublish : public CJob
{
public:
  explicit CPublish(std::map<std::string, PublishInfo> entries) : m_entries(std::move(entries)) {}

  bool DoWork() override
  {
    CZeroconf* zeroconf = GetInstance();
    for (const auto& [identifier, info] : m_entries)
    {
      // Taken per record, so other callers get in between two announcements instead of waiting for
      // the whole map.
      CScopedLock lock(zeroconf->m_lock);
      if (zeroconf->m_started && zeroconf->m_registry.count(identifier) != 0)
        zeroconf->doPublishService(identifier, info.type, info.name, info.port, info.txt);
    }
    return true;
  }

  const char* GetType() const override { return "zeroconfpublish"; }

private:
  std::map<std::string, PublishInfo> m_entries;
};

CZeroconf* CZeroconf::GetInstance()
{
  static std::mutex creation;
  static CZeroconf* instance = nullptr;
  std::lock_guard<std::mutex> lock(creation);
  if (instance == nullptr)
    instance = new CZeroconfMDNS();
  return instance;
}

CZeroconf::CZeroconf() = default;

CZeroconf::~CZeroconf() = default;

bool CZeroconf::PublishService(const std::string& identifier, const std::string& type,
                               const std::string& name, unsigned int port, TxtEntries txt)
{
  CScopedLock lock(m_lock);
  PublishInfo info{type, name, port, std::move(txt)};
  // emplace leaves an existing entry alone. The registry gets a copy and the job the original;
  // true means registered, not yet announced.
  if (!m_registry.emplace(identifier, info).second)
    return false;
  if (m_started)
    QueuePublish({{identifier, std::move(info)}});
  return true;
}

bool CZeroconf::RemoveService(const std::string& identifier)
{
  CScopedLock lock(m_lock);
  // Once erased, a publish job still waiting skips this identifier.
  if (m_registry.erase(identifier) == 0)
    return false;
  if (m_started)
    return doRemoveService(identifier);
  return true;
}

bool CZeroconf::HasService(const std::string& identifier) const
{
  CScopedLock lock(m_lock);
  return m_registry.count(identifier) != 0;
}

bool CZeroconf::RefreshService(const std::string& identifier)
{
  CScopedLock lock(m_lock);
  if (m_registry.count(identifier) == 0 || !m_started)
    return false;
  return doRefreshService(identifier);
}

bool CZeroconf::Start()
{
  CScopedLock lock(m_lock);
  // The settings are the caller's: a start asked for by a change of
  // "services.zeroconf" is refused by that change, and one switch here
  // would run the change again from inside itself.
  if (!IsDaemonRunning())
    return false;
  // A repeated Start queues nothing; with the daemon gone it has returned false above and left
  // m_started as it was.
  if (m_started)
    return true;
  m_started = true;
  // The job gets a copy of the whole registry, so it can walk it without holding m_lock
  // throughout.
  QueuePublish(m_registry);
  return true;
}

void CZeroconf::Stop()
{
  CScopedLock lock(m_lock);
  if (!m_started)
    return;
  doStop();
  m_started = false;
}

bool CZeroconf::IsStarted() const
{
  CScopedLock lock(m_lock);
  return m_started;
}

void CZeroconf::QueuePublish(std::map<std::string, PublishInfo> entries)
{
  CJobManager::GetInstance().AddJob(new CPublish(std::move(entries)), nullptr, JobPriority::Low);
}

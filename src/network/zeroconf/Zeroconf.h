#pragma once

#include "core/CriticalSection.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// What the program announces on the local link by DNS-SD. The registry
// holds every record a server asked for, whether or not announcing is on;
// Start announces them all, Stop withdraws them and keeps the registry.
// Any thread. Lock order: the registry lock, then the implementation's.
class CZeroconf
{
public:
  using TxtEntries = std::vector<std::pair<std::string, std::string>>;

  static CZeroconf* GetInstance();

  virtual ~CZeroconf();
  CZeroconf(const CZeroconf&) = delete;
  CZeroconf& operator=(const CZeroconf&) = delete;

  // False, and nothing changes, when the identifier is registered already.
  bool PublishService(const std::string& identifier, const std::string& type,
                      const std::string& name, unsigned int port, TxtEntries txt);
  bool RemoveService(const std::string& identifier);
  bool HasService(const std::string& identifier) const;
  // Changes the record's TXT data so that listeners see it again.
  bool RefreshService(const std::string& identifier);

  // False without a daemon; the settings stay as they are.
  bool Start();
  void Stop();
  bool IsStarted() const;

  // Main thread: handles the results the library handed over.
  virtual void PumpResults() {}

  struct PublishInfo
  {
    std::string type;
    std::string name;
    unsigned int port = 0;
    TxtEntries txt;
  };

protected:
  CZeroconf();

  virtual bool doPublishService(const std::string& identifier, const std::string& type,
                                const std::string& name, unsigned int port,
                                const TxtEntries& txt) = 0;
  virtual bool doRefreshService(const std::string& identifier) = 0;
  virtual bool doRemoveService(const std::string& identifier) = 0;
  virtual void doStop() = 0;
  virtual bool IsDaemonRunning() { return true; }

private:
  class CPublish;

  void QueuePublish(std::map<std::string, PublishInfo> entries);

  mutable CCriticalSection m_lock;
  std::map<std::string, PublishInfo> m_registry;
  bool m_started = false;
};

#pragma once

#include "core/CriticalSection.h"
#include "jobs/Job.h"
#include "settings/lib/ISettingCallback.h"
#include "settings/lib/ISettingsHandler.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class CURL;
struct SettingsComponents;

// One host that may sleep: how to wake it and how long it counts as awake.
struct WakeUpEntry
{
  using Clock = std::chrono::steady_clock;

  // For hosts found by discovery: not due until one period has passed.
  static WakeUpEntry Discovered();

  std::string host; // compared ignoring ASCII case
  std::string mac;
  std::chrono::seconds timeout{300};
  int waitOnline = 40;
  int waitOnline2 = 40;
  int waitServices = 5;
  uint16_t pingPort = 0; // 0: ICMP echo
  uint16_t pingMode = 0; // bit 0: readability check on the TCP probe
  Clock::time_point nextWake = Clock::now();
};

// The process-wide wake-on-access object. The file and folder factories and
// the MySQL connection ask WakeUpHost on whatever thread they run; the lock
// guards the entries only, never a wait.
class CWakeOnAccess : public IJobCallback, public ISettingCallback, public ISettingsHandler
{
public:
  static constexpr const char* SettingId = "powermanagement.wakeonaccess";

  static CWakeOnAccess& GetInstance();
  static void AddToComponents(SettingsComponents& components);

  // True when the URL may be accessed: no host, nothing due, or woken.
  bool WakeUpHost(const CURL& url);
  bool WakeUpHost(const std::string& hostName, const std::string& reason);

  void QueueMACDiscoveryForHost(const std::string& host);
  void QueueMACDiscoveryForAllHosts();

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;
  void OnJobProgress(unsigned int, unsigned int, unsigned int, const CJob*) override {}
  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingsLoaded() override;

  // The translated path of special://profile/wakeonlan.xml.
  static std::string GetConfigFile();

  // A copy of the entries, in order.
  std::vector<WakeUpEntry> GetEntries() const;
  int GetNetInitSec() const { return m_netInitSec; }
  int GetNetSettleMs() const { return m_netSettleMs; }
  bool IsEnabled() const { return m_enabled; }

private:
  CWakeOnAccess() = default;

  void LoadFromXML();
  void SaveToXML();
  void SaveMACDiscoveryResult(const std::string& host, const std::string& mac);

  bool FindDueEntry(const std::string& host, WakeUpEntry& due);
  void RearmEntry(const std::string& host);
  bool RunWakeSequence(const WakeUpEntry& entry);

  std::vector<WakeUpEntry> m_entries;
  mutable CCriticalSection m_lock;
  int m_netInitSec = 20;
  int m_netSettleMs = 500;
  // Read and written without the lock, as a copy of the setting.
  bool m_enabled = false;
};

#pragma once

#include "core/CriticalSection.h"
#include "network/Network.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// One adapter as the system reported it at the last rebuild.
struct AdapterRecord
{
  std::string name;
  unsigned int index = 0;
  bool up = false;
  bool wireless = false;
  unsigned char mac[6] = {};
  std::string address = "0.0.0.0";
  std::string netmask = "0.0.0.0";
  std::string gateway = "0.0.0.0";
};

class CNetworkWin32;

class CNetworkInterfaceWin32 : public CNetworkInterface
{
public:
  explicit CNetworkInterfaceWin32(AdapterRecord adapter);

  std::string GetName() const override;
  bool IsEnabled() const override { return true; }
  bool IsConnected() const override;
  bool IsWireless() const override { return m_adapter.wireless; }
  std::string GetMacAddress() const override;
  void GetMacAddressRaw(unsigned char rawMac[6]) const override;
  bool GetHostMacAddress(uint32_t address, std::string& mac) const override;
  std::string GetCurrentIPAddress() const override { return m_adapter.address; }
  bool GetIPv4(uint32_t& address, uint32_t& netmask) const override;
  std::string GetCurrentNetmask() const override { return m_adapter.netmask; }
  std::string GetCurrentDefaultGateway() const override { return m_adapter.gateway; }
  std::string GetCurrentWirelessEssId() const override;
  std::vector<CWlanAccessPoint> GetAccessPoints() const override;
  void GetSettings(NetworkAssignment& assignment, std::string& ipAddress, std::string& networkMask,
                   std::string& defaultGateway, std::string& essId, std::string& key,
                   EncryptionMode& encryption) const override;
  void SetSettings(NetworkAssignment, const std::string&, const std::string&, const std::string&,
                   const std::string&, const std::string&, EncryptionMode) override
  {}

private:
  AdapterRecord m_adapter;
  uint32_t m_address4 = 0;
  uint32_t m_netmask4 = 0;
  bool m_ipv4Valid = false;
};

// The network object on the kernel's interfaces: getifaddrs and rtnetlink for
// the adapters, /etc/resolv.conf for the name servers.
class CNetworkWin32 : public CNetwork
{
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit CNetworkWin32(Clock clock = CoarseNow, std::string resolvConf = "/etc/resolv.conf");
  ~CNetworkWin32() override;

  // Rebuilt when the list is 5 seconds old or older.
  std::vector<NetworkInterfacePtr> GetInterfaceList() override;
  bool PingHost(uint32_t address, unsigned int timeoutMs) override;
  using CNetwork::PingHost;
  std::vector<std::string> GetNameServers() override;
  void SetNameServers(const std::vector<std::string>&) override {}

  // The adapters as the system reports them now, loopback left out.
  static std::vector<AdapterRecord> ReadAdapters();

  // The steady clock at the kernel's tick: the 5-second rule needs no finer
  // one, and it is read on every local-host test.
  static std::chrono::steady_clock::time_point CoarseNow();

protected:
  // Against the host name read with the list and kept as long as it is.
  bool IsOwnName(const std::string& name) override;
  bool IsOnOwnSubnet(uint32_t address) override;

private:
  void Rebuild();
  void RebuildWhenOld();

  // What the local-host and subnet tests compare, per interface.
  struct Compared
  {
    std::string address;
    uint32_t address4 = 0;
    uint32_t netmask4 = 0;
    bool subnetValid = false;
  };

  // One build of the list; never changed once made, so readers on other
  // threads hold it without the lock.
  struct Snapshot
  {
    std::vector<NetworkInterfacePtr> interfaces;
    std::vector<Compared> compared;
    std::string hostName;
    bool hostNameValid = false;
    std::chrono::steady_clock::time_point builtAt;
    // Unique across every network object of the process.
    uint64_t generation = 0;
  };

  std::chrono::steady_clock::time_point Now() const;
  // The newest build, held for the calling thread; valid until its next
  // call.
  const Snapshot& Current();

  // On the system's clock, a thread marks the list old when it turns 5
  // seconds, so the tests on every URL need not read the clock.
  void WatchAge();

  Clock m_clock;
  bool m_coarseClock = false;
  std::mutex m_ageLock;
  std::condition_variable m_ageWake;
  std::chrono::steady_clock::time_point m_watchedBuild;
  bool m_stopping = false;
  std::atomic<bool> m_old{false};
  std::thread m_ageWatch;
  std::string m_resolvConf;
  CCriticalSection m_section;
  std::shared_ptr<const Snapshot> m_snapshot;
  std::atomic<uint64_t> m_generation{0};
};

#pragma once

#include "core/CriticalSection.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// Finds the services other machines announce by DNS-SD: the types to
// browse, the services seen now, and the resolution of one to its host,
// address, port and TXT records. Any thread; results of the library are
// taken on the main thread by PumpResults.
class CZeroconfBrowser
{
public:
  class ZeroconfService
  {
  public:
    using tTxtRecordMap = std::map<std::string, std::string>;

    ZeroconfService() = default;
    ZeroconfService(const std::string& name, const std::string& type, const std::string& domain);

    bool operator==(const ZeroconfService& other) const
    {
      return m_name == other.m_name && m_type == other.m_type && m_domain == other.m_domain;
    }

    const std::string& GetName() const { return m_name; }
    const std::string& GetType() const { return m_type; }
    const std::string& GetDomain() const { return m_domain; }
    const std::string& GetIP() const { return m_ip; }
    int GetPort() const { return m_port; }
    const std::string& GetHostname() const { return m_hostname; }
    const tTxtRecordMap& GetTxtRecords() const { return m_txtrecords_map; }

    void SetName(const std::string& name) { m_name = name; }
    // Throws std::invalid_argument on an empty type; adds the final ".".
    void SetType(const std::string& type);
    void SetDomain(const std::string& domain) { m_domain = domain; }
    void SetIP(const std::string& ip) { m_ip = ip; }
    void SetPort(int port) { m_port = port; }
    void SetHostname(const std::string& hostname) { m_hostname = hostname; }
    void SetTxtEntries(const tTxtRecordMap& txt);

    // type@domain@name; "@" and "%" inside a part are %-escaped so any name
    // reads back the same.
    static std::string toPath(const ZeroconfService& service);
    // Throws std::invalid_argument on an empty text or fewer than two "@".
    static ZeroconfService fromPath(const std::string& path);

  private:
    std::string m_name;
    std::string m_type;
    std::string m_domain;
    std::string m_ip;
    int m_port = 0;
    std::string m_hostname;
    tTxtRecordMap m_txtrecords_map;
  };

  static CZeroconfBrowser* GetInstance();
  static bool HasInstance();
  static void DestroyInstance();
  // Main thread: PumpResults of the browser, when there is one.
  static void PumpInstance();

  virtual ~CZeroconfBrowser();
  CZeroconfBrowser(const CZeroconfBrowser&) = delete;
  CZeroconfBrowser& operator=(const CZeroconfBrowser&) = delete;

  bool AddServiceType(const std::string& type);
  bool RemoveServiceType(const std::string& type);
  void Start();
  void Stop();
  bool IsStarted() const;
  std::vector<ZeroconfService> GetFoundServices();
  bool ResolveService(ZeroconfService& service, double timeout = 1.0);

  // Main thread: handles the results the library handed over.
  virtual void PumpResults() {}

protected:
  CZeroconfBrowser();

  virtual bool doAddServiceType(const std::string& type) = 0;
  virtual bool doRemoveServiceType(const std::string& type) = 0;
  virtual std::vector<ZeroconfService> doGetFoundServices() = 0;
  virtual bool doResolveService(ZeroconfService& service, double timeout) = 0;

private:
  mutable CCriticalSection m_lock;
  std::set<std::string> m_types;
  bool m_started = false;
};

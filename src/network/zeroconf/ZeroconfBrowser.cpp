/*
 * Holds the set of service types to browse, the one browser instance and the path form of a
 * service. Types can be added before Start; once started, adding, removing, listing and resolving
 * go on to the do... methods under m_lock. A separate g_instanceLock guards creation, pumping and
 * deletion of the instance. A service becomes a path through toPath and comes back through
 * fromPath.
 */
#include "network/zeroconf/ZeroconfBrowser.h"

#include "core/Log.h"
#include "network/zeroconf/ZeroconfBrowserMDNS.h"

#include <mutex>
#include <stdexcept>

namespace
{
std::mutex g_instanceLock;
CZeroconfBrowser* g_instance = nullptr;

// Both characters must be escaped: "@" separates the parts and "%" starts an escape. "%40" in a
// name becomes "%2540", which Unescape turns back into "%40".
std::string Escape(const std::string& part)
{
  std::string escaped;
  for (const char c : part)
  {
    if (c == '@')
      escaped += "%40";
    else if (c == '%')
      escaped += "%25";
    else
      escaped += c;
  }
  return escaped;
}

std::string Unescape(const std::string& part)
{
  std::string text;
  for (size_t i = 0; i < part.size(); ++i)
  {
    // One pass from left to right, so decoded text is not decoded again. Near the end compare sees
    // fewer than three characters and does not match, so a cut-off "%4" is copied as it is.
    if (part.compare(i, 3, "%40") == 0)
    {
      text += '@';
      i += 2;
    }
    else if (part.compare(i, 3, "%25") == 0)
    {
      text += '%';
      i += 2;
    }
    else
      text += part[i];
  }
  return text;
}
} // namespace

CZeroconfBrowser::ZeroconfService::ZeroconfService(const std::string& name, const std::string& type,
                                                   const std::string& domain)
    : m_name(name), m_domain(domain)
{
  SetType(type);
}

void CZeroconfBrowser::ZeroconfService::SetType(const std::string& type)
{
  if (type.empty())
    throw std::invalid_argument("CZeroconfBrowser::ZeroconfService::SetType invalid type: " + type);
  // With the dot added where it is missing, "_smb._tcp" and "_smb._tcp." give equal services.
  m_type = type.back() == '.' ? type : type + ".";
}

void CZeroconfBrowser::ZeroconfService::SetTxtEntries(const tTxtRecordMap& txt)
{
  m_txtrecords_map = txt;
  CLog::Log(LOGDEBUG, "CZeroconfBrowser: dump txt-records");
  for (const auto& [key, value] : m_txtrecords_map)
  {
    // Shares announce their credentials as "u" and "p": never into the log.
    const bool credential = key == "u" || key == "p";
    CLog::Log(LOGDEBUG, "CZeroconfBrowser:  key: %s value: %s", key.c_str(),
              credential ? "<redacted>" : value.c_str());
  }
}

std::string CZeroconfBrowser::ZeroconfService::toPath(const ZeroconfService& service)
{
  return Escape(service.m_type) + "@" + Escape(service.m_domain) + "@" + Escape(service.m_name);
}

CZeroconfBrowser::ZeroconfService
CZeroconfBrowser::ZeroconfService::fromPath(const std::string& path)
{
  if (path.empty())
    throw std::invalid_argument("CZeroconfBrowser::ZeroconfService::fromPath input string empty!");
  const size_t first = path.find('@');
  const size_t second = first == std::string::npos ? first : path.find('@', first + 1);
  if (second == std::string::npos)
    throw std::invalid_argument("CZeroconfBrowser::ZeroconfService::fromPath invalid input path");
  // For "_smb._tcp.@local@A%40B" the separators are at 10 and 16, so the domain is substr(11, 5)
  // and the name reads "A@B". An empty type part throws in SetType.
  return ZeroconfService(Unescape(path.substr(second + 1)), Unescape(path.substr(0, first)),
                         Unescape(path.substr(first + 1, second - first - 1)));
}

CZeroconfBrowser* CZeroconfBrowser::GetInstance()
{
  std::lock_guard<std::mutex> lock(g_instanceLock);
  if (g_instance == nullptr)
    g_instance = new CZeroconfBrowserMDNS();
  return g_instance;
}

bool CZeroconfBrowser::HasInstance()
{
  std::lock_guard<std::mutex> lock(g_instanceLock);
  return g_instance != nullptr;
}

void CZeroconfBrowser::PumpInstance()
{
  std::lock_guard<std::mutex> lock(g_instanceLock);
  // Holding the lock over the pass keeps DestroyInstance from deleting the browser meanwhile.
  // PumpResults must not call GetInstance or HasInstance, as std::mutex is not recursive.
  if (g_instance != nullptr)
    g_instance->PumpResults();
}

void CZeroconfBrowser::DestroyInstance()
{
  std::lock_guard<std::mutex> lock(g_instanceLock);
  delete g_instance;
  g_instance = nullptr;
}

CZeroconfBrowser::CZeroconfBrowser()
    : m_types{"_smb._tcp.", "_ftp._tcp.", "_webdav._tcp.", "_nfs._tcp.", "_sftp-ssh._tcp."}
{}

CZeroconfBrowser::~CZeroconfBrowser() = default;

bool CZeroconfBrowser::AddServiceType(const std::string& type)
{
  CScopedLock lock(m_lock);
  // The type stays in the set even when its browse fails to begin, so a later Start tries it
  // again.
  if (!m_types.insert(type).second)
    return false;
  if (m_started)
    return doAddServiceType(type);
  return true;
}

bool CZeroconfBrowser::RemoveServiceType(const std::string& type)
{
  CScopedLock lock(m_lock);
  if (m_types.count(type) == 0)
    return false;
  if (m_started)
    return doRemoveServiceType(type);
  return true;
}

void CZeroconfBrowser::Start()
{
  CScopedLock lock(m_lock);
  if (m_started)
    return;
  m_started = true;
  for (const std::string& type : m_types)
    doAddServiceType(type);
}

void CZeroconfBrowser::Stop()
{
  CScopedLock lock(m_lock);
  if (!m_started)
    return;
  // m_started must still be true here, or RemoveServiceType would not reach the implementation. It
  // takes m_lock again, so the lock has to be re-entrant, and it leaves m_types unchanged, which
  // keeps this loop valid.
  for (const std::string& type : m_types)
    RemoveServiceType(type);
  m_started = false;
}

bool CZeroconfBrowser::IsStarted() const
{
  CScopedLock lock(m_lock);
  return m_started;
}

std::vector<CZeroconfBrowser::ZeroconfService> CZeroconfBrowser::GetFoundServices()
{
  CScopedLock lock(m_lock);
  if (m_started)
    return doGetFoundServices();
  CLog::Log(LOGDEBUG,
            "CZeroconfBrowser::GetFoundServices asked for services without browser running");
  return {};
}

bool CZeroconfBrowser::ResolveService(ZeroconfService& service, double timeout)
{
  CScopedLock lock(m_lock);
  // m_lock stays held while the implementation waits, so other calls that take it can block for
  // about the timeout.
  if (m_started)
    return doResolveService(service, timeout);
  return false;
}

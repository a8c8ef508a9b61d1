/*
 * Wakes sleeping servers before they are accessed and keeps the list of hosts with their MAC
 * addresses. An access looks up the host's entry; if its quiet time has run out, the wake sequence
 * waits for the network, probes the host, sends the wake packet and waits for an answer, and then
 * the quiet time starts again. The list comes from an XML file in the profile and grows through
 * background jobs that look up MAC addresses. Jobs and accesses meet at the entry list, which
 * m_lock guards; the long waits run on a copied entry without the lock.
 */
#include "network/wakeonaccess/WakeOnAccess.h"

#include "application/lib/MessengerServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogProgress.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "jobs/JobManager.h"
#include "network/DNSNameCache.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"
#include "network/wakeonaccess/WakeOnAccessServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <thread>

namespace
{
using Clock = WakeUpEntry::Clock;

// All bits set, so it reads the same in network and host byte order and survives ntohl unchanged.
constexpr uint32_t NoAddress = 0xFFFFFFFF;

std::string Text(uint32_t id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

bool IsGuiThread()
{
  return GetServices<MIVO::MESSAGING::MessengerServices>()->isApplicationThread();
}

// The host as an IPv4 address in network byte order; NoAddress when it does
// not resolve.
uint32_t HostToIP(const std::string& host)
{
  std::string dotted;
  if (!CDNSNameCache::Lookup(host, dotted))
    return NoAddress;
  in_addr address{};
  if (inet_pton(AF_INET, dotted.c_str(), &address) != 1)
    return NoAddress;
  return address.s_addr;
}

// With a ping port the probe goes to that port, and only there does readabilityCheck count. Port 0
// means a ping of the host itself through the network object, which fails when there is no
// network.
bool Probe(const WakeUpEntry& entry, unsigned int timeoutMs, bool readabilityCheck)
{
  const uint32_t address = HostToIP(entry.host);
  if (entry.pingPort != 0)
    return CNetwork::PingHost(address, entry.pingPort, timeoutMs, readabilityCheck);
  const auto network = NETWORK::GetNetwork();
  return network && network->PingHost(address, timeoutMs);
}

void Toast(int type, const std::string& caption, const std::string& text, unsigned int displayMs,
           unsigned int messageMs)
{
  CGUIDialogKaiToast::QueueNotification(type, caption, text, displayMs, true, messageMs);
}

// The GUI thread's nesting of wakes: a frame rendered during a wait may open
// a file on the same thread.
std::atomic<int> g_guiDepth{0};

enum class WaitResult
{
  TimedOut = 0,
  Canceled = 1,
  Success = 2,
};

// What a wait polls for. The base class is never satisfied, so waiting on a plain WaitCondition is
// a pause of the given length that can still be cancelled in the dialog.
class WaitCondition
{
public:
  virtual ~WaitCondition() = default;
  virtual bool Satisfied() { return false; }
};

// Satisfied once an interface has served the host's address for the settle time without a break
// between polls.
class NetworkStartWaiter : public WaitCondition
{
public:
  NetworkStartWaiter(int settleMs, std::string host) : m_settle(settleMs), m_host(std::move(host))
  {}

  bool Satisfied() override
  {
    const uint32_t address = ntohl(HostToIP(m_host));
    const auto network = NETWORK::GetNetwork();
    if (!network || !network->HasInterfaceForIP(address))
    {
      // Each failed poll moves the deadline on. With 500 ms to settle, an interface first seen 200
      // ms after the last failure has to hold for another 300 ms.
      m_deadline = Clock::now() + m_settle;
      return false;
    }
    return Clock::now() >= m_deadline;
  }

private:
  std::chrono::milliseconds m_settle;
  std::string m_host;
  // Past at first, so a network already up answers at once.
  Clock::time_point m_deadline{};
};

// Answers whether the host is up, in one of two ways. In the background a job probes and Satisfied
// only reads a flag, so it returns at once; otherwise Satisfied probes itself and may block for
// the length of a probe.
class PingResponseWaiter : public WaitCondition, public IJobCallback
{
public:
  PingResponseWaiter(bool probeInBackground, const WakeUpEntry& entry) : m_entry(entry)
  {
    if (probeInBackground)
      m_jobId = CJobManager::GetInstance().AddJob(new CHostProberJob(entry), this,
                                                  JobPriority::Low);
  }

  ~PingResponseWaiter() override
  {
    // The job would go on probing a silent host for good, so the end of the wait has to cancel it.
    if (m_jobId != 0)
      CJobManager::GetInstance().CancelJob(m_jobId);
  }

  // The job reports to this very object by address, so a copy would never hear from it and would
  // cancel the job of the first.
  PingResponseWaiter(const PingResponseWaiter&) = delete;
  PingResponseWaiter& operator=(const PingResponseWaiter&) = delete;

  bool Satisfied() override
  {
    // A job id of 0 stands for no job, which is the case when probing in the background was not
    // asked for.
    if (m_jobId != 0)
      return m_hostOnline;
    return Probe(m_entry, 2000, (m_entry.pingMode & 1) != 0);
  }

  void OnJobComplete(unsigned int, bool success, CJob*) override { m_hostOnline = success; }

private:
  class CHostProberJob : public CJob
  {
  public:
    // A copy: the waiter may go before the job notices its cancel.
    explicit CHostProberJob(WakeUpEntry entry) : m_entry(std::move(entry)) {}

    bool DoWork() override
    {
      // Leaves with true at the first answer and with false only after a cancel. The cancel is
      // looked at between probes, so it can take one probe, 2000 ms by the timeout given, to be
      // noticed.
      while (!ShouldCancel(0, 0))
      {
        if (Probe(m_entry, 2000, (m_entry.pingMode & 1) != 0))
          return true;
      }
      return false;
    }

  private:
    WakeUpEntry m_entry;
  };

  WakeUpEntry m_entry;
  unsigned int m_jobId = 0;
  std::atomic<bool> m_hostOnline{false};
};

// Runs the waits of one wake and shows them in a single progress dialog. Away from the GUI thread,
// or when the window is not found, m_dialog stays null and the same waits run without a display.
class WakeProgressDialog
{
public:
  explicit WakeProgressDialog(const std::string& heading)
  {
    if (!IsGuiThread())
      return;
    m_dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogProgress>(WindowDialogProgress);
    if (m_dialog == nullptr)
      return;
    m_dialog->SetHeading(heading);
    for (unsigned int line = 0; line < 3; ++line)
      m_dialog->SetLine(line, "");
  }

  ~WakeProgressDialog()
  {
    // The dialog is left open between the waits of one wake, so it is closed here and only if some
    // wait did open it.
    if (m_dialog != nullptr && m_dialog->IsDialogRunning())
      m_dialog->Close(false, 0, true, true);
  }

  // The destructor closes the dialog, so a copy would close it under the first object.
  WakeProgressDialog(const WakeProgressDialog&) = delete;
  WakeProgressDialog& operator=(const WakeProgressDialog&) = delete;

  bool HasDialog() const { return m_dialog != nullptr; }

  // Polls until the condition holds, the user cancels or the time is up. The clock is looked at
  // before the condition, so a condition met only after the limit still counts as timed out.
  WaitResult Wait(WaitCondition& condition, int seconds, const std::string& line)
  {
    if (m_dialog != nullptr)
    {
      m_dialog->SetLine(0, line);
      m_dialog->SetPercentage(1);
    }
    const auto limit = std::chrono::milliseconds(static_cast<int64_t>(seconds) * 1000);
    const auto start = Clock::now();
    while (true)
    {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                                                 start);
      // A limit of 0 skips the wait without asking the condition even once, and also keeps the
      // percentage below from dividing by zero.
      if (limit.count() == 0 || elapsed >= limit)
        return WaitResult::TimedOut;
      if (condition.Satisfied())
        return WaitResult::Success;
      if (m_dialog != nullptr)
      {
        // Opened only after the condition has failed once, so a wait that is satisfied at once
        // shows no dialog.
        if (!m_dialog->IsDialogRunning())
          m_dialog->Open("");
        if (m_dialog->IsCanceled())
          return WaitResult::Canceled;
        m_dialog->Progress();
        // After 5 s of 20 s this is 5000 * 100 / 20000 = 25. The first moments give 0, which the
        // clamp lifts to 1, the value the wait began with.
        const auto percent = static_cast<int>(elapsed.count() * 100 / limit.count());
        m_dialog->SetPercentage(std::clamp(percent, 1, 100));
      }
      // A short sleep keeps the dialog drawing and open to a cancel; without one, five polls a
      // second are enough.
      std::this_thread::sleep_for(std::chrono::milliseconds(m_dialog != nullptr ? 20 : 200));
    }
  }

private:
  CGUIDialogProgress* m_dialog = nullptr;
};

// Finds the MAC address for a host name off the calling thread. The result stays in the job, and
// the completion callback reads it from there.
class CMACDiscoveryJob : public CJob
{
public:
  explicit CMACDiscoveryJob(std::string host) : m_host(std::move(host)) {}

  bool DoWork() override
  {
    const uint32_t address = HostToIP(m_host);
    if (address == NoAddress)
    {
      CLog::Log(LOGERROR, "%s - can't determine ip of '%s'", "CMACDiscoveryJob::DoWork",
                m_host.c_str());
      return false;
    }
    const auto network = NETWORK::GetNetwork();
    if (!network)
      return false;
    // The host may be reachable through one interface only, so they are tried in turn and the
    // first answer wins.
    for (const NetworkInterfacePtr& iface : network->GetInterfaceList())
    {
      if (iface->GetHostMacAddress(address, m_mac))
        return true;
    }
    return false;
  }

  const std::string& GetHost() const { return m_host; }
  const std::string& GetMAC() const { return m_mac; }

private:
  std::string m_host;
  std::string m_mac;
};

// Reads into a wider integer with bounds that fit 16 bits, so the cast loses nothing. When the tag
// cannot be read, value keeps what the caller put there, normally its default.
bool ReadUInt16(const TiXmlNode* node, const char* tag, uint16_t& value)
{
  uint32_t read = value;
  if (!XmlHelpers::GetUInt(node, tag, read, 0, 65535))
    return false;
  value = static_cast<uint16_t>(read);
  return true;
}

// Keeps the list free of empty names and of repeats that differ only in case, so "NAS" and "nas"
// lead to one discovery. The first spelling stays.
void AddHost(std::vector<std::string>& hosts, const std::string& host)
{
  if (host.empty())
    return;
  for (const std::string& known : hosts)
  {
    if (TextUtils::EqualsNoCase(known, host))
      return;
  }
  hosts.push_back(host);
}

} // namespace

// A host whose MAC address was just found has been on the network a moment ago, so its quiet time
// starts now and the next access does not try to wake it.
WakeUpEntry WakeUpEntry::Discovered()
{
  WakeUpEntry entry;
  entry.nextWake = Clock::now() + entry.timeout;
  return entry;
}

CWakeOnAccess& CWakeOnAccess::GetInstance()
{
  static CWakeOnAccess instance;
  return instance;
}

void CWakeOnAccess::AddToComponents(SettingsComponents& components)
{
  components.wakeOnAccess = &GetInstance();
  components.wakeOnAccessHandler = &GetInstance();
}

std::string CWakeOnAccess::GetConfigFile()
{
  return CSpecialPaths::TranslatePath("special://profile/wakeonlan.xml");
}

// Returns a copy, so the caller can walk it without the lock while jobs change the list.
std::vector<WakeUpEntry> CWakeOnAccess::GetEntries() const
{
  CScopedLock lock(m_lock);
  return m_entries;
}

// A URL without a host, such as a local path, has nothing to wake and counts as success.
bool CWakeOnAccess::WakeUpHost(const CURL& url)
{
  const std::string& host = url.GetHostName();
  if (host.empty())
    return true;
  return WakeUpHost(host, url.Get());
}

// True means the access may go ahead, which includes a disabled feature, an unknown host and a
// host still in its quiet time. False comes only from a wake sequence that ran and failed.
bool CWakeOnAccess::WakeUpHost(const std::string& hostName, const std::string& reason)
{
  if (!m_enabled)
    return true;

  WakeUpEntry entry;
  if (!FindDueEntry(hostName, entry))
    return true;

  CLog::Log(LOGNOTICE, "WakeOnAccess [%s] trigged by accessing : %s", hostName.c_str(),
            CURL::GetRedacted(reason).c_str());

  const bool onGui = IsGuiThread();
  // Lowers the depth on every way out, but only for a call on the GUI thread, which is the only
  // one that raises it.
  struct DepthGuard
  {
    bool raised;
    ~DepthGuard()
    {
      if (raised)
        --g_guiDepth;
    }
  } depth{onGui};
  if (onGui)
  {
    const int level = ++g_guiDepth;
    if (level > 1)
      CLog::Log(LOGWARNING, "WakeOnAccess recursively called on gui-thread [%d]", level);
  }

  const bool woken = RunWakeSequence(entry);
  if (!woken)
    CLog::Log(LOGWARNING, "WakeOnAccess failed to bring up [%s] - there may be trouble ahead !",
              hostName.c_str());
  // Done after a failure too: otherwise each further access to a dead host would go through the
  // full waits again. The time counts from the end of the sequence, not from its start.
  RearmEntry(hostName);
  return woken;
}

// Looks for the first entry of that name, ignoring case, and copies it out only when a wake is
// due. The copy lets the caller wait for minutes without holding the lock.
bool CWakeOnAccess::FindDueEntry(const std::string& host, WakeUpEntry& due)
{
  CScopedLock lock(m_lock);
  for (WakeUpEntry& entry : m_entries)
  {
    if (!TextUtils::EqualsNoCase(entry.host, host))
      continue;
    const auto now = Clock::now();
    if (now < entry.nextWake)
    {
      // An access inside the quiet time extends it. With a timeout of 300 s, accesses at 0, 200
      // and 400 s never trigger a wake between them; one at 701 s does, as the last extension
      // ended at 700 s.
      entry.nextWake = now + entry.timeout;
      return false;
    }
    due = entry;
    return true;
  }
  return false;
}

// Looks the entry up again by name, because the list may have been reloaded or extended during the
// sequence; an entry that is gone is simply skipped.
void CWakeOnAccess::RearmEntry(const std::string& host)
{
  CScopedLock lock(m_lock);
  for (WakeUpEntry& entry : m_entries)
  {
    if (TextUtils::EqualsNoCase(entry.host, host))
    {
      entry.nextWake = Clock::now() + entry.timeout;
      return;
    }
  }
}

// Goes through the steps in order with one dialog for all of them. False means the network did not
// come up, the packet could not be sent, or the host did not answer in time or the user cancelled.
bool CWakeOnAccess::RunWakeSequence(const WakeUpEntry& entry)
{
  const std::string heading = TextUtils::Format(Text(13027).c_str(), entry.host.c_str());
  WakeProgressDialog dialog(heading);

  {
    NetworkStartWaiter waiter(m_netSettleMs, entry.host);
    if (dialog.Wait(waiter, m_netInitSec, Text(13028)) != WaitResult::Success)
    {
      const auto network = NETWORK::GetNetwork();
      // Only one case goes on after a failed wait: an interface is connected but the name does not
      // resolve. The wake packet needs just the MAC address, so sending it is still worth a try.
      if (!network || !network->GetFirstConnectedInterface() || HostToIP(entry.host) != NoAddress)
      {
        CLog::Log(LOGNOTICE, "WakeOnAccess timeout/cancel while waiting for network");
        return false;
      }
      CLog::Log(LOGWARNING,
                "WakeOnAccess timeout/cancel while waiting for network (proceeding anyway)");
    }
  }

  // One short probe spares a running host the packet and the waits that follow.
  if (Probe(entry, 500, false))
  {
    CLog::Log(LOGNOTICE, "WakeOnAccess success exit, server already running");
    return true;
  }

  if (!CNetwork::WakeOnLan(entry.mac))
  {
    CLog::Log(LOGERROR, "WakeOnAccess failed to send. (Is it blocked by firewall?)");
    // Away from the GUI thread the message is held back while something is playing, so background
    // accesses do not disturb it.
    if (IsGuiThread() || !GetServices<WakeOnAccessServices>()->isPlaying())
      Toast(CGUIDialogKaiToast::Error, heading, Text(13029), 5000, 1000);
    return false;
  }

  {
    // With a dialog the probing moves to a job, since a probe on this thread would freeze the
    // dialog for as long as it lasts.
    PingResponseWaiter waiter(dialog.HasDialog(), entry);
    WaitResult result = dialog.Wait(waiter, entry.waitOnline, Text(13030));
    // The second wait uses the same waiter, so the running job carries on. Waits of 40 s and 60 s
    // give the host up to 100 s in all, with a new text after the first 40. A cancel skips the
    // second wait.
    if (result == WaitResult::TimedOut)
      result = dialog.Wait(waiter, entry.waitOnline2, Text(13031));
    if (result != WaitResult::Success)
    {
      CLog::Log(LOGNOTICE, "WakeOnAccess timeout/cancel while waiting for response");
      return false;
    }
  }

  // The host answers by now, but its services may need longer. The result is not looked at:
  // running out of time is the normal end, and a cancel merely cuts the pause short.
  WaitCondition services;
  dialog.Wait(services, entry.waitServices, Text(13032));
  CLog::Log(LOGNOTICE, "WakeOnAccess sequence completed, server started");
  return true;
}

void CWakeOnAccess::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr || setting->GetId() != SettingId)
    return;
  const auto* flag = dynamic_cast<const CSettingBool*>(setting);
  if (flag == nullptr)
    return;
  // Set before the discovery is queued, because the queueing does nothing while the feature is
  // off.
  m_enabled = flag->GetValue();
  CLog::Log(LOGNOTICE, "WakeOnAccess - Enabled:%s", m_enabled ? "TRUE" : "FALSE");
  if (m_enabled)
    QueueMACDiscoveryForAllHosts();
}

// Holds the lock for the whole load, since LoadFromXML empties and refills the entries without
// taking it itself.
void CWakeOnAccess::OnSettingsLoaded()
{
  CScopedLock lock(m_lock);
  LoadFromXML();
}

// Replaces the entries, both network times and the enabled state. If the file cannot be loaded or
// has another root element, it returns before it touches any of them.
void CWakeOnAccess::LoadFromXML()
{
  static const char* const function = "CWakeOnAccess::LoadFromXML";
  const bool setting = CSettings::Get().GetBool(SettingId);
  const std::string file = GetConfigFile();

  CVRINTinyXML document;
  if (!document.LoadFile(file))
  {
    if (setting)
      CLog::Log(LOGNOTICE, "%s - unable to load:%s", function, file.c_str());
    return;
  }
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || !TextUtils::EqualsNoCase(root->Value(), "onaccesswakeup"))
  {
    CLog::Log(LOGERROR, "%s - XML file %s doesnt contain <onaccesswakeup>", function, file.c_str());
    return;
  }

  m_entries.clear();
  CLog::Log(LOGNOTICE, "WakeOnAccess - Load settings :");
  m_enabled = setting;
  CLog::Log(LOGNOTICE, "WakeOnAccess - Enabled:%s", m_enabled ? "TRUE" : "FALSE");

  // A file without them gets the defaults, not the values of the file before.
  m_netInitSec = 20;
  m_netSettleMs = 500;
  XmlHelpers::GetInt(root, "netinittimeout", m_netInitSec, 0, 300);
  CLog::Log(LOGNOTICE, "  -Network init timeout : [%d] sec", m_netInitSec);
  XmlHelpers::GetInt(root, "netsettletime", m_netSettleMs, 0, 5000);
  CLog::Log(LOGNOTICE, "  -Network settle time  : [%d] ms", m_netSettleMs);

  for (const TiXmlElement* wakeup = root->FirstChildElement("wakeup"); wakeup != nullptr;
       wakeup = wakeup->NextSiblingElement("wakeup"))
  {
    // Starts from the entry's defaults, so each optional tag that is absent leaves its default in
    // place. Host and MAC address are required; an entry without either is logged and skipped, and
    // the rest still load.
    WakeUpEntry entry;
    XmlHelpers::GetString(wakeup, "host", entry.host);
    XmlHelpers::GetString(wakeup, "mac", entry.mac);
    if (entry.host.empty())
    {
      CLog::Log(LOGERROR, "%s - Missing <host> tag or it's empty", function);
      continue;
    }
    if (entry.mac.empty())
    {
      CLog::Log(LOGERROR, "%s - Missing <mac> tag or it's empty", function);
      continue;
    }
    ReadUInt16(wakeup, "pingport", entry.pingPort);
    ReadUInt16(wakeup, "pingmode", entry.pingMode);
    // The XML holds plain seconds, so the duration goes through an int and back. The bounds run
    // from 10 s to 12 * 60 * 60 = 43200 s.
    int timeout = static_cast<int>(entry.timeout.count());
    XmlHelpers::GetInt(wakeup, "timeout", timeout, 10, 12 * 60 * 60);
    entry.timeout = std::chrono::seconds(timeout);
    XmlHelpers::GetInt(wakeup, "waitonline", entry.waitOnline, 0, 10 * 60);
    XmlHelpers::GetInt(wakeup, "waitonline2", entry.waitOnline2, 0, 10 * 60);
    XmlHelpers::GetInt(wakeup, "waitservices", entry.waitServices, 0, 5 * 60);

    CLog::Log(LOGNOTICE, "  Registering wakeup entry:");
    CLog::Log(LOGNOTICE, "    HostName        : %s", entry.host.c_str());
    CLog::Log(LOGNOTICE, "    MacAddress      : %s", entry.mac.c_str());
    CLog::Log(LOGNOTICE, "    PingPort        : %d", entry.pingPort);
    CLog::Log(LOGNOTICE, "    PingMode        : %d", entry.pingMode);
    CLog::Log(LOGNOTICE, "    Timeout         : %d (sec)", timeout);
    CLog::Log(LOGNOTICE, "    WaitForOnline   : %d (sec)", entry.waitOnline);
    CLog::Log(LOGNOTICE, "    WaitForOnlineEx : %d (sec)", entry.waitOnline2);
    CLog::Log(LOGNOTICE, "    WaitForServices : %d (sec)", entry.waitServices);
    m_entries.push_back(entry);
  }
}

// Writes under the same tags that LoadFromXML reads, so a new field has to be added in both. The
// caller must hold m_lock while the entries are walked. The next wake time is not saved; it has a
// meaning only on this run's clock.
void CWakeOnAccess::SaveToXML()
{
  CVRINTinyXML document;
  TiXmlElement rootElement("onaccesswakeup");
  TiXmlNode* root = document.InsertEndChild(rootElement);
  if (root == nullptr)
    return;
  XmlHelpers::SetInt(root, "netinittimeout", m_netInitSec);
  XmlHelpers::SetInt(root, "netsettletime", m_netSettleMs);
  for (const WakeUpEntry& entry : m_entries)
  {
    TiXmlElement wakeupElement("wakeup");
    TiXmlNode* wakeup = root->InsertEndChild(wakeupElement);
    if (wakeup == nullptr)
      continue;
    XmlHelpers::SetString(wakeup, "host", entry.host);
    XmlHelpers::SetString(wakeup, "mac", entry.mac);
    XmlHelpers::SetInt(wakeup, "pingport", entry.pingPort);
    XmlHelpers::SetInt(wakeup, "pingmode", entry.pingMode);
    XmlHelpers::SetInt(wakeup, "timeout", static_cast<int>(entry.timeout.count()));
    XmlHelpers::SetInt(wakeup, "waitonline", entry.waitOnline);
    XmlHelpers::SetInt(wakeup, "waitonline2", entry.waitOnline2);
    XmlHelpers::SetInt(wakeup, "waitservices", entry.waitServices);
  }
  // A crash while saving must not leave a half-written file.
  XFILE::CAtomicFileWriter::WriteXmlFile(GetConfigFile(), document);
}

// Hosts outside the local network are skipped, as a MAC address can be found only for neighbours
// on the same network. The result arrives in OnJobComplete.
void CWakeOnAccess::QueueMACDiscoveryForHost(const std::string& host)
{
  if (!m_enabled)
    return;
  if (PathUtils::IsHostOnLAN(host, true))
  {
    CJobManager::GetInstance().AddJob(new CMACDiscoveryJob(host), this, JobPriority::Low);
    return;
  }
  CLog::Log(LOGNOTICE, "%s - skip Mac discovery for non-local host '%s'",
            "CWakeOnAccess::QueueMACDiscoveryForHost", host.c_str());
}

// Gathers the hosts from the media sources, the MySQL databases and the targets of the path
// substitutions. They are collected first and queued afterwards, so a host used by many sources
// gets one job.
void CWakeOnAccess::QueueMACDiscoveryForAllHosts()
{
  std::vector<std::string> hosts;
  for (const char* type : {"video", "music", "files", "pictures", "programs"})
  {
    const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources(type);
    if (sources == nullptr)
      continue;
    for (const CMediaSource& source : *sources)
    {
      for (const std::string& path : source.paths)
        AddHost(hosts, CURL(path).GetHostName());
    }
  }
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  for (const CDbConnectionSettings* database : {&advanced.databaseVideo, &advanced.databaseMusic,
                                                &advanced.databaseEpg, &advanced.databaseTV})
  {
    // Other database types have no server to wake, so their host field is ignored.
    if (TextUtils::EqualsNoCase(database->type, "mysql"))
      AddHost(hosts, database->host);
  }
  for (const auto& substitution : advanced.pathSubstitutions)
    AddHost(hosts, CURL(substitution.second).GetHostName());

  for (const std::string& host : hosts)
    QueueMACDiscoveryForHost(host);
}

void CWakeOnAccess::OnJobComplete(unsigned int, bool success, CJob* job)
{
  // The cast holds because CMACDiscoveryJob is the only kind of job queued with this object as its
  // callback; the host probes report to their waiter. Another kind of job would need a check here.
  auto* discovery = static_cast<CMACDiscoveryJob*>(job);
  const std::string& host = discovery->GetHost();
  if (success)
  {
    // SaveMACDiscoveryResult and the save it starts both work on the entries and take no lock of
    // their own.
    CScopedLock lock(m_lock);
    SaveMACDiscoveryResult(host, discovery->GetMAC());
    return;
  }
  CLog::Log(LOGERROR, "%s - Mac discovery failed for host '%s'", "CWakeOnAccess::OnJobComplete",
            host.c_str());
  // The failure is logged in either case, but shown only while the feature is on, as it may have
  // been switched off since the job was queued.
  if (m_enabled)
    Toast(CGUIDialogKaiToast::Error, Text(13033),
          TextUtils::Format(Text(13036).c_str(), host.c_str()), 4000, 3000);
}

// Updates the host's entry or adds one, and writes the file only when something changed. Must be
// called with m_lock held.
void CWakeOnAccess::SaveMACDiscoveryResult(const std::string& host, const std::string& mac)
{
  static const char* const function = "CWakeOnAccess::SaveMACDiscoveryResult";
  CLog::Log(LOGNOTICE, "%s - Mac discovered for host '%s' -> '%s'", function, host.c_str(),
            mac.c_str());
  for (WakeUpEntry& entry : m_entries)
  {
    if (!TextUtils::EqualsNoCase(entry.host, host))
      continue;
    CLog::Log(LOGDEBUG, "%s - Update existing entry for host '%s'", function, host.c_str());
    // A known address that differs only in the case of its letters is no change: nothing is shown
    // or written.
    if (TextUtils::EqualsNoCase(entry.mac, mac))
      return;
    if (m_enabled)
      Toast(CGUIDialogKaiToast::Info, Text(13033),
            TextUtils::Format(Text(13034).c_str(), host.c_str()), 4000, 3000);
    // Only the address is replaced, so ports, timeouts and waits set in the file for this host
    // survive.
    entry.mac = mac;
    SaveToXML();
    return;
  }
  // Beyond the host and its address a new entry has the default values, and the save below puts
  // them into the file, where they can be edited.
  WakeUpEntry entry = WakeUpEntry::Discovered();
  entry.host = host;
  entry.mac = mac;
  m_entries.push_back(entry);
  CLog::Log(LOGDEBUG, "%s - Create new entry for host '%s'", function, host.c_str());
  if (m_enabled)
    Toast(CGUIDialogKaiToast::Info, Text(13033),
          TextUtils::Format(Text(13035).c_str(), host.c_str()), 4000, 3000);
  SaveToXML();
}

/*
 * Browses and resolves services with Avahi. A service browser reports on the poll thread,
 * BrowserCallback queues the report and posts the pump, and PumpResults on the main thread turns
 * the batch into the lists that doGetFoundServices copies. Resolving skips the queue: the caller
 * waits on a ResolveState that ResolveCallback fills. Impl::data guards the link, browsers and
 * lists and is taken before the poll lock; callbacks run with the poll lock held, so they must not
 * take data. Browse ids tie a queued report to the browser it came from.
 */
#include "network/zeroconf/ZeroconfBrowserMDNS.h"

#include "core/Log.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "network/DNSNameCache.h"
#include "network/zeroconf/AvahiLink.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>

namespace
{
// Goes through PumpInstance, not a browser pointer, so a message that arrives after
// DestroyInstance finds no instance and does nothing.
CMainThreadPump& Pump()
{
  static CMainThreadPump pump(&CZeroconfBrowser::PumpInstance);
  return pump;
}

// Avahi names types without the final dot.
std::string LibraryType(const std::string& type)
{
  // "_smb._tcp." becomes "_smb._tcp"; ZeroconfService::SetType puts the dot back on what Avahi
  // reports.
  return !type.empty() && type.back() == '.' ? type.substr(0, type.size() - 1) : type;
}

bool IsPrintable(const std::string& label)
{
  if (label.empty() || label.size() > CZeroconfBrowserMDNS::MaxLabelBytes)
    return false;
  for (const char c : label)
  {
    // char may be signed: without the cast the bytes of UTF-8 letters, 0x80 and up, would be
    // negative and count as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f)
      return false;
  }
  return true;
}

// What a resolver's callback writes; shared by the waiting caller and the
// poll thread under `lock`. The caller frees the resolver before it frees
// this, and no callback runs after the resolver is freed.
struct ResolveState
{
  std::mutex lock;
  std::condition_variable answered;
  // Three outcomes: done and found is an answer, done alone is a failure, neither is a timeout.
  bool done = false;
  bool found = false;
  std::string hostname;
  std::string ip;
  int port = 0;
  CZeroconfBrowser::ZeroconfService::tTxtRecordMap txt;
};

void ResolveCallback(AvahiServiceResolver* resolver, AvahiIfIndex /*interface*/,
                     AvahiProtocol /*protocol*/, AvahiResolverEvent event, const char* /*name*/,
                     const char* /*type*/, const char* /*domain*/, const char* hostName,
                     const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                     AvahiLookupResultFlags /*flags*/, void* userdata)
{
  auto* state = static_cast<ResolveState*>(userdata);
  std::lock_guard<std::mutex> lock(state->lock);
  // The first event decides; later ones, such as the same service on another interface, are
  // ignored.
  if (state->done)
    return;
  state->done = true;
  if (event != AVAHI_RESOLVER_FOUND)
  {
    CLog::Log(LOGERROR, "ZeroconfBrowserMDNS: ResolveCallback failed with error = %s",
              avahi_strerror(avahi_client_errno(avahi_service_resolver_get_client(resolver))));
    state->answered.notify_all();
    return;
  }
  state->found = true;
  if (hostName != nullptr && std::string(hostName).size() <= CZeroconfBrowserMDNS::MaxLabelBytes)
    state->hostname = hostName;
  state->port = port;
  // Any other address leaves ip empty, and doResolveService then looks the host name up.
  if (address != nullptr && address->proto == AVAHI_PROTO_INET)
  {
    char text[AVAHI_ADDRESS_STR_MAX];
    avahi_address_snprint(text, sizeof(text), address);
    state->ip = text;
  }
  // Avahi keeps the items last-to-first: walk them in the announced order so
  // the first item of a key wins.
  AvahiStringList* items = avahi_string_list_reverse(avahi_string_list_copy(txt));
  // The reversal above works in place, so it is done on a copy and leaves the library's list
  // alone. With "a=1" announced before "a=2", emplace keeps 1.
  for (AvahiStringList* item = items; item != nullptr; item = avahi_string_list_get_next(item))
  {
    if (state->txt.size() >= CZeroconfBrowserMDNS::MaxTxtEntries)
      break;
    char* key = nullptr;
    char* value = nullptr;
    size_t size = 0;
    if (avahi_string_list_get_pair(item, &key, &value, &size) != 0)
      continue;
    // value is null for an item without "=", which is kept with an empty value. A value can hold
    // zero bytes, so its size is passed on.
    state->txt.emplace(key, value != nullptr ? std::string(value, size) : std::string());
    avahi_free(key);
    avahi_free(value);
  }
  avahi_string_list_free(items);
  state->answered.notify_all();
}
} // namespace

struct CZeroconfBrowserMDNS::Impl
{
  struct Tag
  {
    Impl* impl = nullptr;
    uint64_t id = 0;
  };

  struct Browse
  {
    // On the heap so that its address, given to Avahi as userdata, stays the same when the Browse
    // moves into the map.
    std::unique_ptr<Tag> tag;
    AvahiServiceBrowser* browser = nullptr;
  };

  struct Result
  {
    uint64_t id = 0;
    int event = 0;
    std::string name;
    std::string type;
    std::string domain;
  };

  static void BrowserCallback(AvahiServiceBrowser* browser, AvahiIfIndex interface,
                              AvahiProtocol protocol, AvahiBrowserEvent event, const char* name,
                              const char* type, const char* domain, AvahiLookupResultFlags flags,
                              void* userdata);
  bool EnsureLink();
  size_t ServiceCount() const;

  CCriticalSection data;
  CAvahiLink link;
  std::map<std::string, Browse> browsers;
  // By browse id, so lists come in the order their types were browsed.
  std::map<uint64_t, std::vector<std::pair<ZeroconfService, int>>> discovered;
  // Ids are not reused, so a report from a freed browser cannot match a newer browse of the same
  // type.
  uint64_t nextId = 1;

  std::mutex resultsLock;
  std::deque<Result> results;
};

// Poll thread, poll lock held: only queues the report.
void CZeroconfBrowserMDNS::Impl::BrowserCallback(AvahiServiceBrowser* /*browser*/,
                                                 AvahiIfIndex /*interface*/,
                                                 AvahiProtocol /*protocol*/,
                                                 AvahiBrowserEvent event, const char* name,
                                                 const char* type, const char* domain,
                                                 AvahiLookupResultFlags /*flags*/, void* userdata)
{
  auto* tag = static_cast<Tag*>(userdata);
  if (event != AVAHI_BROWSER_NEW && event != AVAHI_BROWSER_REMOVE && event != AVAHI_BROWSER_FAILURE)
    return;
  Result result{tag->id, event, name != nullptr ? name : "", type != nullptr ? type : "",
                domain != nullptr ? domain : ""};
  {
    // At most 2048 (4 * 512) reports wait here. Returning without Post is enough, since each
    // report already queued is followed by its own.
    std::lock_guard<std::mutex> lock(tag->impl->resultsLock);
    // A flood of reports is cut, not kept: the lists are bounded anyway.
    if (tag->impl->results.size() >= 4 * MaxServices)
      return;
    tag->impl->results.push_back(std::move(result));
  }
  Pump().Post();
}

bool CZeroconfBrowserMDNS::Impl::EnsureLink()
{
  if (link.IsUsable())
    return true;
  // A client whose daemon went away took its browsers with it.
  for (auto& [type, browse] : browsers)
    browse.browser = nullptr;
  browsers.clear();
  // These lists hang on the ids of the browses just dropped; doGetFoundServices checks no ids and
  // would go on listing them.
  discovered.clear();
  std::string error;
  if (link.Open(error))
    return true;
  CLog::Log(link.DaemonMissing() ? LOGWARNING : LOGERROR,
            "ZeroconfBrowserMDNS: avahi_client_new failed with error = %s", error.c_str());
  return false;
}

size_t CZeroconfBrowserMDNS::Impl::ServiceCount() const
{
  size_t count = 0;
  for (const auto& [id, list] : discovered)
    count += list.size();
  return count;
}

CZeroconfBrowserMDNS::CZeroconfBrowserMDNS() : m_impl(std::make_unique<Impl>()) {}

CZeroconfBrowserMDNS::~CZeroconfBrowserMDNS()
{
  CScopedLock lock(m_impl->data);
  while (!m_impl->browsers.empty())
    doRemoveServiceType(m_impl->browsers.begin()->first);
  // Close waits for the poll thread while data is held; that cannot deadlock because the callbacks
  // do not take data.
  m_impl->link.Close();
}

bool CZeroconfBrowserMDNS::doAddServiceType(const std::string& type)
{
  CScopedLock lock(m_impl->data);
  if (!m_impl->EnsureLink())
    return false;
  // Checked after EnsureLink, which empties the map when it has to reopen: a type from the dead
  // link must be browsed anew.
  if (m_impl->browsers.count(type) != 0)
    return true;
  auto tag = std::make_unique<Impl::Tag>(Impl::Tag{m_impl.get(), m_impl->nextId++});
  AvahiServiceBrowser* browser = nullptr;
  {
    CPollLock pollLock(m_impl->link);
    // Browses every interface and both IP versions, so one service can be reported several times;
    // PumpResults counts the reports.
    browser = avahi_service_browser_new(m_impl->link.Client(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                        LibraryType(type).c_str(), nullptr, AvahiLookupFlags(0),
                                        &Impl::BrowserCallback, tag.get());
    if (browser == nullptr)
      CLog::Log(LOGERROR, "ZeroconfBrowserMDNS: avahi_service_browser_new returned (error = %s)",
                avahi_strerror(avahi_client_errno(m_impl->link.Client())));
  }
  if (browser == nullptr)
    return false;
  // A report may arrive before this line runs. It is just queued, and PumpResults needs data, held
  // here, to look its id up.
  m_impl->browsers[type] = Impl::Browse{std::move(tag), browser};
  return true;
}

bool CZeroconfBrowserMDNS::doRemoveServiceType(const std::string& type)
{
  CScopedLock lock(m_impl->data);
  const auto it = m_impl->browsers.find(type);
  if (it == m_impl->browsers.end())
    return false;
  m_impl->discovered.erase(it->second.tag->id);
  if (it->second.browser != nullptr && m_impl->link.IsOpen())
  {
    CPollLock pollLock(m_impl->link);
    // The browser goes before the map entry, because the entry owns the tag its callback reads.
    avahi_service_browser_free(it->second.browser);
  }
  // type may be the key of this very entry, as in the destructor, so it must not be read after the
  // erase.
  m_impl->browsers.erase(it);
  return true;
}

std::vector<CZeroconfBrowser::ZeroconfService> CZeroconfBrowserMDNS::doGetFoundServices()
{
  CScopedLock lock(m_impl->data);
  std::vector<ZeroconfService> services;
  for (const auto& [id, list] : m_impl->discovered)
    for (const auto& [service, count] : list)
      services.push_back(service);
  return services;
}

void CZeroconfBrowserMDNS::PumpResults()
{
  std::deque<Impl::Result> results;
  {
    std::lock_guard<std::mutex> lock(m_impl->resultsLock);
    // Swapping empties the queue in one step, so the poll thread can go on queueing while the
    // batch is handled.
    results.swap(m_impl->results);
  }
  bool changed = false;
  {
    CScopedLock lock(m_impl->data);
    for (const Impl::Result& result : results)
    {
      // Reports of a browser freed since (Stop, a removed type) are dropped.
      bool live = false;
      for (const auto& [type, browse] : m_impl->browsers)
        live = live || browse.tag->id == result.id;
      if (!live)
        continue;
      if (result.event == AVAHI_BROWSER_FAILURE)
      {
        CLog::Log(LOGERROR, "ZeroconfBrowserMDNS::BrowserCallback returned (error = %s)",
                  avahi_strerror(avahi_client_errno(m_impl->link.Client())));
        continue;
      }
      // An empty type stops here too, so the ZeroconfService constructor below does not throw.
      if (!IsPrintable(result.name) || !IsPrintable(result.type) || !IsPrintable(result.domain))
        continue;
      const ZeroconfService service(result.name, result.type, result.domain);
      auto& list = m_impl->discovered[result.id];
      auto found = list.begin();
      while (found != list.end() && !(found->first == service))
        ++found;
      if (result.event == AVAHI_BROWSER_NEW)
      {
        CLog::Log(LOGDEBUG,
                  "ZeroconfBrowserMDNS::BrowserCallback found service named: %s, type: %s, "
                  "domain: %s",
                  service.GetName().c_str(), service.GetType().c_str(),
                  service.GetDomain().c_str());
        // Counts sightings: two NEW reports, say for two interfaces, give 2; the first REMOVE
        // leaves 1 and the service listed, the second erases it. A new service beyond the limit of
        // 512, taken across all types, is not listed, and its REMOVE finds nothing.
        if (found != list.end())
          ++found->second;
        else if (m_impl->ServiceCount() < MaxServices)
          list.emplace_back(service, 1);
      }
      else
      {
        CLog::Log(LOGDEBUG,
                  "ZeroconfBrowserMDNS::BrowserCallback service named: %s, type: %s, domain: %s "
                  "disappeared",
                  service.GetName().c_str(), service.GetType().c_str(),
                  service.GetDomain().c_str());
        if (found != list.end() && --found->second <= 0)
          list.erase(found);
      }
      // Set for any accepted report, even one that changes just a count.
      changed = true;
    }
  }
  // One refresh for the whole batch: the queue is what "more coming" was.
  if (!changed)
    return;
  CGUIMessage message(GuiMsgNotifyAll, 0, 0, GuiMsgUpdatePath);
  message.SetStringParam("zeroconf://");
  CGUIWindowManager::GetInstance().SendThreadMessage(message);
  CLog::Log(LOGDEBUG, "ZeroconfBrowserMDNS::BrowserCallback sent gui update for path zeroconf://");
}

bool CZeroconfBrowserMDNS::doResolveService(ZeroconfService& service, double timeout)
{
  auto state = std::make_unique<ResolveState>();
  AvahiServiceResolver* resolver = nullptr;
  {
    CScopedLock lock(m_impl->data);
    if (!m_impl->EnsureLink())
      return false;
    CPollLock pollLock(m_impl->link);
    resolver = avahi_service_resolver_new(
        m_impl->link.Client(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, service.GetName().c_str(),
        LibraryType(service.GetType()).c_str(), service.GetDomain().c_str(), AVAHI_PROTO_INET,
        AvahiLookupFlags(0), &ResolveCallback, state.get());
    if (resolver == nullptr)
    {
      CLog::Log(LOGERROR, "ZeroconfBrowserMDNS: avahi_service_resolver_new returned (error = %s)",
                avahi_strerror(avahi_client_errno(m_impl->link.Client())));
      return false;
    }
  }
  {
    std::unique_lock<std::mutex> lock(state->lock);
    // data is not held during the wait, so PumpResults can go on. The predicate catches an answer
    // that came before the wait began.
    state->answered.wait_for(lock, std::chrono::duration<double>(timeout),
                             [&] { return state->done; });
  }
  {
    // The base lock keeps the link open meanwhile (every close runs under it
    // or in the destructor). Freed, the resolver calls back no more.
    CScopedLock lock(m_impl->data);
    CPollLock pollLock(m_impl->link);
    avahi_service_resolver_free(resolver);
  }
  // With the resolver freed, state needs no lock. An answer that came between the timeout and the
  // free still counts.
  if (!state->found)
  {
    if (!state->done)
      CLog::Log(LOGERROR, "ZeroconfBrowserMDNS::doResolveService no answer for %s within %.1f s",
                service.GetName().c_str(), timeout);
    return false;
  }
  // From here service is overwritten, even if the address lookup fails and the result is false;
  // the returns above leave it untouched.
  service.SetHostname(state->hostname);
  service.SetPort(state->port);
  service.SetTxtEntries(state->txt);
  service.SetIP(state->ip);
  if (service.GetIP().empty() && !service.GetHostname().empty())
  {
    CLog::Log(LOGWARNING,
              "ZeroconfBrowserMDNS: Could not resolve hostname %s falling back to CDNSNameCache",
              service.GetHostname().c_str());
    std::string address;
    if (CDNSNameCache::Lookup(service.GetHostname(), address))
      service.SetIP(address);
    else
      CLog::Log(LOGERROR, "ZeroconfBrowserMDNS: Could not resolve hostname %s",
                service.GetHostname().c_str());
  }
  return !service.GetIP().empty();
}

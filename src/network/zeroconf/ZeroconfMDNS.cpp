#include "network/zeroconf/ZeroconfMDNS.h"

#include "core/Log.h"
#include "network/zeroconf/AvahiLink.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>

#include <deque>
#include <mutex>
#include <set>

namespace
{
// A DNS TXT string is one length byte and "key=value".
constexpr size_t MaxTxtString = 255;

void PumpInstance()
{
  CZeroconf::GetInstance()->PumpResults();
}

// Lives as long as the process: a message may still name it at exit.
CMainThreadPump& Pump()
{
  static CMainThreadPump pump(&PumpInstance);
  return pump;
}

// The TXT list without `key`, then key=value appended.
AvahiStringList* WithPair(AvahiStringList* list, const char* key, const char* value)
{
  AvahiStringList* kept = nullptr;
  for (AvahiStringList* item = list; item != nullptr; item = avahi_string_list_get_next(item))
  {
    char* itemKey = nullptr;
    if (avahi_string_list_get_pair(item, &itemKey, nullptr, nullptr) == 0)
    {
      const bool same = std::string(itemKey) == key;
      avahi_free(itemKey);
      if (same)
        continue;
    }
    kept = avahi_string_list_add_arbitrary(kept, avahi_string_list_get_text(item),
                                           avahi_string_list_get_size(item));
  }
  avahi_string_list_free(list);
  // Avahi sends a list head last: `kept` came out reversed, and the pair put
  // at the head goes out after the others.
  return avahi_string_list_add_pair(avahi_string_list_reverse(kept), key, value);
}
} // namespace

struct CZeroconfMDNS::Impl
{
  // What the entry group's callback may read: changed only under the poll
  // lock, so the poll thread sees it whole.
  struct Group
  {
    Impl* impl = nullptr;
    std::string identifier;
    uint64_t serial = 0;
    std::string name;
    std::string type;
    unsigned int port = 0;
    AvahiStringList* txt = nullptr;
    AvahiEntryGroup* group = nullptr;
  };

  struct Announced
  {
    std::unique_ptr<Group> group;
    int updateCounter = 0;
  };

  struct Result
  {
    std::string identifier;
    uint64_t serial = 0;
    int state = 0;
    std::string name;
    std::string type;
    std::string detail;
  };

  static void GroupCallback(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata);
  bool AddService(Group& group, std::string& error);
  void Push(Result result);
  void Free(Announced& entry);

  CCriticalSection data;
  CAvahiLink link;
  std::map<std::string, Announced> announced;
  uint64_t nextSerial = 1;

  std::mutex resultsLock;
  std::deque<Result> results;

  // What PumpResults saw, for IsEstablished and AnnouncedName.
  mutable std::mutex seenLock;
  std::map<std::string, std::pair<uint64_t, std::string>> established;
};

void CZeroconfMDNS::Impl::Push(Result result)
{
  {
    std::lock_guard<std::mutex> lock(resultsLock);
    results.push_back(std::move(result));
  }
  Pump().Post();
}

bool CZeroconfMDNS::Impl::AddService(Group& group, std::string& error)
{
  int code = 0;
  // A name this daemon already serves for another client is refused at
  // once; a bounded number of alternatives is tried.
  for (int attempt = 0; attempt < 16; ++attempt)
  {
    code = avahi_entry_group_add_service_strlst(
        group.group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), group.name.c_str(),
        group.type.c_str(), nullptr, nullptr, static_cast<uint16_t>(group.port), group.txt);
    if (code != AVAHI_ERR_COLLISION)
      break;
    char* alternative = avahi_alternative_service_name(group.name.c_str());
    CLog::Log(LOGINFO, "ZeroconfMDNS: %s.%s Name in use, now announced as %s", group.name.c_str(),
              group.type.c_str(), alternative);
    group.name = alternative;
    avahi_free(alternative);
  }
  if (code == 0)
    code = avahi_entry_group_commit(group.group);
  if (code == 0)
    return true;
  error = avahi_strerror(code);
  return false;
}

// Poll thread, poll lock held: never the data lock here (the main thread may
// hold it while it waits for the poll lock).
void CZeroconfMDNS::Impl::GroupCallback(AvahiEntryGroup* entryGroup, AvahiEntryGroupState state,
                                        void* userdata)
{
  auto* group = static_cast<Group*>(userdata);
  // The first callback can come from inside avahi_entry_group_new, before
  // the group pointer is stored.
  if (group->group == nullptr)
    group->group = entryGroup;
  Result result{group->identifier, group->serial, state, group->name, group->type, {}};
  if (state == AVAHI_ENTRY_GROUP_COLLISION)
  {
    // Another host owns the name: take the library's alternative and try
    // again at once, as a browser would expect of us.
    char* alternative = avahi_alternative_service_name(group->name.c_str());
    result.detail = alternative;
    group->name = alternative;
    avahi_free(alternative);
    avahi_entry_group_reset(entryGroup);
    std::string error;
    if (!group->impl->AddService(*group, error))
      result.detail += " (" + error + ")";
  }
  else if (state == AVAHI_ENTRY_GROUP_FAILURE)
  {
    result.detail = avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(entryGroup)));
  }
  group->impl->Push(std::move(result));
}

void CZeroconfMDNS::Impl::Free(Announced& entry)
{
  {
    CPollLock lock(link);
    if (entry.group->group != nullptr && link.IsOpen())
      avahi_entry_group_free(entry.group->group);
    entry.group->group = nullptr;
  }
  avahi_string_list_free(entry.group->txt);
  entry.group->txt = nullptr;
}

CZeroconfMDNS::CZeroconfMDNS() : m_impl(std::make_unique<Impl>()) {}

CZeroconfMDNS::~CZeroconfMDNS()
{
  doStop();
}

bool CZeroconfMDNS::doPublishService(const std::string& identifier, const std::string& type,
                                     const std::string& name, unsigned int port,
                                     const TxtEntries& txt)
{
  CScopedLock lock(m_impl->data);
  if (!m_impl->link.IsUsable())
  {
    // A client whose daemon went away is dead; its groups went with it.
    for (auto& [id, entry] : m_impl->announced)
      avahi_string_list_free(entry.group->txt);
    m_impl->announced.clear();
    std::string error;
    if (!m_impl->link.Open(error))
    {
      CLog::Log(m_impl->link.DaemonMissing() ? LOGWARNING : LOGERROR,
                "ZeroconfMDNS: avahi_client_new failed with error = %s", error.c_str());
      return false;
    }
  }
  if (m_impl->announced.count(identifier) != 0)
    return true;

  CLog::Log(LOGDEBUG, "ZeroconfMDNS: identifier: %s type: %s name:%s port:%u", identifier.c_str(),
            type.c_str(), name.c_str(), port);
  auto group = std::make_unique<Impl::Group>();
  group->impl = m_impl.get();
  group->identifier = identifier;
  group->serial = m_impl->nextSerial++;
  group->name = name;
  group->type = type;
  group->port = port;
  AvahiStringList* list = nullptr;
  for (const auto& [key, value] : txt)
  {
    CLog::Log(LOGDEBUG, "ZeroconfMDNS: key:%s, value:%s", key.c_str(), value.c_str());
    // One length byte holds the whole string: a longer entry would be cut.
    if (key.empty() || key.size() + 1 + value.size() > MaxTxtString)
    {
      CLog::Log(LOGERROR, "ZeroconfMDNS: TXT entry %s of %s refused: longer than %zu bytes",
                key.c_str(), identifier.c_str(), MaxTxtString);
      continue;
    }
    list = avahi_string_list_add_pair(list, key.c_str(), value.c_str());
  }
  // Built head first, so it goes out in the caller's order.
  group->txt = list;

  std::string error;
  {
    CPollLock pollLock(m_impl->link);
    AvahiEntryGroup* entryGroup = avahi_entry_group_new(m_impl->link.Client(), &Impl::GroupCallback,
                                                        group.get());
    group->group = entryGroup;
    if (entryGroup == nullptr)
      error = avahi_strerror(avahi_client_errno(m_impl->link.Client()));
    else if (!m_impl->AddService(*group, error))
    {
      avahi_entry_group_free(entryGroup);
      group->group = nullptr;
    }
  }
  if (group->group == nullptr)
  {
    CLog::Log(LOGERROR, "ZeroconfMDNS: avahi_entry_group_add_service returned (error = %s)",
              error.c_str());
    avahi_string_list_free(group->txt);
    return false;
  }
  m_impl->announced[identifier] = Impl::Announced{std::move(group), 0};
  return true;
}

bool CZeroconfMDNS::doRefreshService(const std::string& identifier)
{
  CScopedLock lock(m_impl->data);
  const auto it = m_impl->announced.find(identifier);
  if (it == m_impl->announced.end() || !m_impl->link.IsUsable())
    return false;
  Impl::Announced& entry = it->second;
  Impl::Group& group = *entry.group;
  CPollLock pollLock(m_impl->link);
  group.txt = entry.updateCounter % 2 == 0 ? WithPair(group.txt, "vrindummy", "evendummy")
                                           : WithPair(group.txt, "vrindummy", "odddummy");
  ++entry.updateCounter;
  return avahi_entry_group_update_service_txt_strlst(
             group.group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
             group.name.c_str(), group.type.c_str(), nullptr, group.txt) == 0;
}

bool CZeroconfMDNS::doRemoveService(const std::string& identifier)
{
  CScopedLock lock(m_impl->data);
  const auto it = m_impl->announced.find(identifier);
  if (it == m_impl->announced.end())
    return false;
  m_impl->Free(it->second);
  m_impl->announced.erase(it);
  CLog::Log(LOGDEBUG, "ZeroconfMDNS: Removed service %s", identifier.c_str());
  return true;
}

void CZeroconfMDNS::doStop()
{
  CScopedLock lock(m_impl->data);
  CLog::Log(LOGDEBUG, "ZeroconfMDNS: Shutdown services");
  for (auto& [identifier, entry] : m_impl->announced)
  {
    m_impl->Free(entry);
    CLog::Log(LOGDEBUG, "ZeroconfMDNS: Removed service %s", identifier.c_str());
  }
  m_impl->announced.clear();
  m_impl->link.Close();
}

bool CZeroconfMDNS::IsDaemonRunning()
{
  CScopedLock lock(m_impl->data);
  std::string error = "the daemon went away";
  if (m_impl->link.IsUsable() || m_impl->link.Open(error))
  {
    CLog::Log(LOGDEBUG, "ZeroconfMDNS: Avahi version is %s", m_impl->link.Version().c_str());
    return true;
  }
  // A machine without the daemon is a set-up, not a fault: the user hears
  // of it when asking for announcements (the settings' refusal).
  CLog::Log(LOGWARNING,
            "ZeroconfMDNS: Zeroconf can't be started probably because the Avahi daemon isn't "
            "running (%s). Install and start avahi-daemon",
            error.c_str());
  return false;
}

void CZeroconfMDNS::PumpResults()
{
  std::deque<Impl::Result> results;
  {
    std::lock_guard<std::mutex> lock(m_impl->resultsLock);
    results.swap(m_impl->results);
  }
  for (const Impl::Result& result : results)
  {
    const char* name = result.name.c_str();
    const char* type = result.type.c_str();
    switch (result.state)
    {
      case AVAHI_ENTRY_GROUP_ESTABLISHED:
      {
        CLog::Log(LOGDEBUG, "ZeroconfMDNS: %s.%s now registered and active", name, type);
        std::lock_guard<std::mutex> lock(m_impl->seenLock);
        m_impl->established[result.identifier] = {result.serial, result.name};
        break;
      }
      case AVAHI_ENTRY_GROUP_COLLISION:
        CLog::Log(LOGINFO, "ZeroconfMDNS: %s.%s Name in use, now announced as %s", name, type,
                  result.detail.c_str());
        break;
      case AVAHI_ENTRY_GROUP_FAILURE:
        CLog::Log(LOGDEBUG, "ZeroconfMDNS: %s.%s error %s", name, type, result.detail.c_str());
        break;
      default:
        break;
    }
  }
}

bool CZeroconfMDNS::IsEstablished(const std::string& identifier) const
{
  uint64_t serial = 0;
  {
    std::lock_guard<std::mutex> lock(m_impl->seenLock);
    const auto it = m_impl->established.find(identifier);
    if (it == m_impl->established.end())
      return false;
    serial = it->second.first;
  }
  CScopedLock lock(m_impl->data);
  const auto it = m_impl->announced.find(identifier);
  return it != m_impl->announced.end() && it->second.group->serial == serial;
}

std::string CZeroconfMDNS::AnnouncedName(const std::string& identifier) const
{
  CScopedLock lock(m_impl->data);
  const auto it = m_impl->announced.find(identifier);
  if (it == m_impl->announced.end())
    return {};
  CPollLock pollLock(m_impl->link);
  return it->second.group->name;
}

/*
 * Turns host names into dotted IPv4 text, asking three sources in turn: the numeric parser, the
 * entries held in memory and the system resolver. One process-wide state holds two lists, fixed
 * and resolved, and its section guards both. Lookup does not hold that section while getaddrinfo
 * runs, so a slow name does not keep other threads from cached answers. What the resolver finds
 * goes into the resolved list, where later calls meet it through GetCached.
 */
#include "network/DNSNameCache.h"

#include "core/CriticalSection.h"
#include "core/Log.h"
#include "core/TextUtils.h"

#include <arpa/inet.h>
#include <atomic>
#include <deque>
#include <netdb.h>
#include <utility>
#include <vector>

namespace
{
using Entry = std::pair<std::string, std::string>;

struct CacheState
{
  CCriticalSection section;
  std::vector<Entry> fixed;
  std::deque<Entry> resolved;
  // Atomic because Lookup raises it and ResolverCalls reads it without taking the section.
  std::atomic<size_t> resolverCalls{0};
};

CacheState& State()
{
  static CacheState state;
  return state;
}

// The first match wins, so of two entries for one name the earlier one answers. Names are compared
// byte for byte, case included, and address stays untouched on a miss.
bool FindIn(const auto& entries, const std::string& hostName, std::string& address)
{
  for (const Entry& entry : entries)
  {
    if (entry.first == hostName)
    {
      address = entry.second;
      return true;
    }
  }
  return false;
}

void AddResolved(const std::string& hostName, const std::string& address)
{
  CacheState& state = State();
  CScopedLock lock(state.section);
  state.resolved.emplace_back(hostName, address);
  // Entry 1025 pushes out the first one, so the list is back at 1024 before the lock goes.
  while (state.resolved.size() > CDNSNameCache::MaxResolvedEntries)
    state.resolved.pop_front();
}
} // namespace

bool CDNSNameCache::Lookup(const std::string& hostName, std::string& address)
{
  if (hostName.empty() && address.empty())
    return false;
  address.clear();

  // The system's own parser decides what counts as a numeric address.
  const in_addr_t numeric = inet_addr(hostName.c_str());
  if (numeric != INADDR_NONE)
  {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&numeric);
    address = TextUtils::Format("%lu.%lu.%lu.%lu", static_cast<unsigned long>(bytes[0]),
                                static_cast<unsigned long>(bytes[1]),
                                static_cast<unsigned long>(bytes[2]),
                                static_cast<unsigned long>(bytes[3]));
    return true;
  }

  if (GetCached(hostName, address))
    return true;

  ++State().resolverCalls;
  addrinfo hints{};
  // Asks for IPv4 answers, which the cast to sockaddr_in below relies on.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* results = nullptr;
  if (!hostName.empty() && getaddrinfo(hostName.c_str(), nullptr, &hints, &results) == 0 &&
      results != nullptr)
  {
    const auto* first = reinterpret_cast<const sockaddr_in*>(results->ai_addr);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&first->sin_addr.s_addr);
    address = TextUtils::Format("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    freeaddrinfo(results);
    AddResolved(hostName, address);
    return true;
  }
  if (results != nullptr)
    freeaddrinfo(results);
  CLog::Log(LOGERROR, "Unable to lookup host: '%s'", hostName.c_str());
  return false;
}

bool CDNSNameCache::GetCached(const std::string& hostName, std::string& address)
{
  CacheState& state = State();
  CScopedLock lock(state.section);
  return FindIn(state.fixed, hostName, address) || FindIn(state.resolved, hostName, address);
}

void CDNSNameCache::Add(const std::string& hostName, const std::string& address)
{
  CacheState& state = State();
  CScopedLock lock(state.section);
  state.fixed.emplace_back(hostName, address);
}

void CDNSNameCache::Clear()
{
  CacheState& state = State();
  CScopedLock lock(state.section);
  state.fixed.clear();
  state.resolved.clear();
  state.resolverCalls = 0;
}

size_t CDNSNameCache::ResolverCalls()
{
  return State().resolverCalls;
}

size_t CDNSNameCache::ResolvedEntries()
{
  CacheState& state = State();
  CScopedLock lock(state.section);
  return state.resolved.size();
}

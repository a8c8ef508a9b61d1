#pragma once

#include <string>

// Host names resolved to dotted IPv4 addresses, remembered for the life of
// the process. Entries added by hand (the advanced settings' host entries)
// answer before resolved ones and are never dropped; resolved names are kept
// up to a cap, oldest dropped first. Failures are not cached. Any thread.
class CDNSNameCache
{
public:
  static constexpr size_t MaxResolvedEntries = 1024;

  // The dotted address of a host name (a numeric address as it stands);
  // false, logged, when it does not resolve.
  static bool Lookup(const std::string& hostName, std::string& address);
  static bool GetCached(const std::string& hostName, std::string& address);
  // A fixed entry for a host name.
  static void Add(const std::string& hostName, const std::string& address);

  // For tests: forgets every entry and counts no resolver call.
  static void Clear();
  static size_t ResolverCalls();
  static size_t ResolvedEntries();
};

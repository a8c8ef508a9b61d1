#pragma once

#include "core/ServiceStore.h"

#include <map>
#include <string>
#include <vector>

// One service the zeroconf browser knows: `path` is its path form (type,
// "@", domain, "@", name); address, port and TXT records only once resolved.
struct ZeroconfServiceRecord
{
  std::string path;
  std::string name;
  std::string type;
  std::string domain;
  std::string ip;
  int port = 0;
  std::map<std::string, std::string> txt;
};

// What zeroconf:// and live TV's back-end auto-configuration ask of the
// zeroconf browser above them. Called on their own threads, no lock held.
struct ZeroconfDirectoryServices
{
  // Filled by: network/zeroconf (WireZeroconf).
  // Starts browsing the registered service types; nothing when it runs.
  CServiceSlot<void()> startBrowsing;
  // Filled by: network/zeroconf (WireZeroconf).
  // Browses one more service type ("_x._tcp"); false when it was browsed
  // already or the browse could not start. Empty: false.
  CServiceSlot<bool(const std::string& type)> addServiceType{
      [](const std::string&) { return false; }};
  // Filled by: network/zeroconf (WireZeroconf).
  // Stops browsing a type added before; false when it was not. Empty: false.
  CServiceSlot<bool(const std::string& type)> removeServiceType{
      [](const std::string&) { return false; }};
  // Filled by: network/zeroconf (WireZeroconf).
  // The services found so far, in the browser's order. Empty: none.
  CServiceSlot<std::vector<ZeroconfServiceRecord>()> foundServices{
      [] { return std::vector<ZeroconfServiceRecord>(); }};
  // Filled by: network/zeroconf (WireZeroconf).
  // Resolves the service of a path form within `timeout` seconds into
  // `resolved`; false when it did not answer in time. A malformed path
  // throws std::invalid_argument. Empty: false, nothing resolves.
  CServiceSlot<bool(const std::string& path, double timeout, ZeroconfServiceRecord& resolved)>
      resolveService{[](const std::string&, double, ZeroconfServiceRecord&) { return false; }};
};

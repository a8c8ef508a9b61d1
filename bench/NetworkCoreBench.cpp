// The local-host and same-subnet tests on a warm interface list, against a
// plain loop over one getifaddrs snapshot making the same comparisons; and
// the list's rebuild against a bare getifaddrs and freeifaddrs.

#include "BenchMain.h"
#include "SideBySide.h"
#include "network/NetworkWin32.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace
{
// Times two pairs of lambdas, a plain one on raw system calls and one on CNetworkWin32, and keeps
// the ratio of each pair for the summary line. The query pair asks about the same 64 addresses on
// both sides, as text for the local-host test and as a number for the subnet test. Both sides read
// their interfaces before that timing starts, while the rebuild pair times the reading itself.
// main prints the two ratios once the benchmarks have run.
constexpr int Calls = 100000;

// Written by the two benchmarks and read by the summary in main; a benchmark filtered out on the
// command line leaves its ratio at 0.
double g_queryRatio = 0;
double g_rebuildRatio = 0;

// Names that pass every early test, so both sides reach the interfaces.
std::vector<std::string> Names()
{
  std::vector<std::string> names;
  for (int i = 0; i < 64; ++i)
    names.push_back("198.51.100." + std::to_string(i));
  return names;
}

struct PlainInterface
{
  char address[INET_ADDRSTRLEN];
  uint32_t address4;
  uint32_t mask4;
  bool connected;
};

// Returns an empty list when getifaddrs fails, and the plain loop then has just its string tests
// to run.
std::vector<PlainInterface> PlainSnapshot()
{
  std::vector<PlainInterface> list;
  ifaddrs* addrs = nullptr;
  if (getifaddrs(&addrs) != 0)
    return list;
  for (const ifaddrs* entry = addrs; entry != nullptr; entry = entry->ifa_next)
  {
    // ifa_addr may be null for an interface without an address, so that test has to come before
    // sa_family is read.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
        (entry->ifa_flags & IFF_LOOPBACK) != 0)
      continue;
    PlainInterface item{};
    const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    inet_ntop(AF_INET, &in->sin_addr, item.address, sizeof(item.address));
    // Host byte order, so that addresses and masks compare directly with the numeric constant in
    // the query loops.
    item.address4 = ntohl(in->sin_addr.s_addr);
    item.mask4 =
        entry->ifa_netmask != nullptr
            ? ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr)
            : 0;
    item.connected = (entry->ifa_flags & IFF_UP) != 0;
    list.push_back(item);
  }
  freeifaddrs(addrs);
  return list;
}

void BM_LocalHostAndSubnet(benchmark::State& state)
{
  CNetworkWin32 network;
  network.GetInterfaceList();
  const std::vector<std::string> names = Names();
  const std::vector<PlainInterface> snapshot = PlainSnapshot();
  // The buffer is zeroed and gethostname is given one byte less, so the name stays terminated even
  // when it is cut short.
  char hostName[129] = {};
  gethostname(hostName, sizeof(hostName) - 1);

  const auto plain = [&]() -> long {
    long count = 1;
    for (int i = 0; i < Calls; ++i)
    {
      const char* name = names[static_cast<size_t>(i) % names.size()].c_str();
      bool local = strncmp(name, "127.", 4) == 0 || strcmp(name, "::1") == 0 ||
                   strcasecmp(name, "localhost") == 0 || strcasecmp(name, hostName) == 0;
      for (size_t k = 0; !local && k < snapshot.size(); ++k)
        local = strcmp(snapshot[k].address, name) == 0;
      const uint32_t address = 0xC6336400u + static_cast<uint32_t>(i % 64);
      bool subnet = false;
      for (size_t k = 0; !subnet && k < snapshot.size(); ++k)
        subnet = snapshot[k].connected &&
                 (snapshot[k].mask4 & snapshot[k].address4) == (address & snapshot[k].mask4);
      count += (local ? 2 : 0) + (subnet ? 1 : 0);
    }
    return count;
  };
  const auto ours = [&]() -> long {
    long count = 1;
    for (int i = 0; i < Calls; ++i)
    {
      const bool local = network.IsLocalHost(names[static_cast<size_t>(i) % names.size()]);
      const bool subnet = network.HasInterfaceForIP(0xC6336400u + static_cast<uint32_t>(i % 64));
      count += (local ? 2 : 0) + (subnet ? 1 : 0);
    }
    return count;
  };
  g_queryRatio = bench::TimeSideBySide(state, plain, ours, "ratio");
}
BENCHMARK(BM_LocalHostAndSubnet)->Unit(benchmark::kMillisecond);

void BM_Rebuild(benchmark::State& state)
{
  const auto plain = []() -> long {
    long count = 1;
    for (int i = 0; i < 100; ++i)
    {
      // The entries are read and freed without being walked, which makes this the floor for a
      // rebuild.
      ifaddrs* addrs = nullptr;
      if (getifaddrs(&addrs) == 0)
      {
        ++count;
        freeifaddrs(addrs);
      }
    }
    return count;
  };
  const auto ours = []() -> long {
    long count = 1;
    for (int i = 0; i < 100; ++i)
      count += CNetworkWin32::ReadAdapters().empty() ? 0 : 1;
    return count;
  };
  g_rebuildRatio = bench::TimeSideBySide(state, plain, ours, "ratio");
}
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("NetworkCore: tests %.2fx the plain loop (goal <= 1.5x), rebuild %.2fx a bare "
                "getifaddrs (goal <= 2x)\n",
                g_queryRatio, g_rebuildRatio);
  });
}

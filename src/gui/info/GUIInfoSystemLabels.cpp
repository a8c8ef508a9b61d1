/*
 * Reads system figures from text files and the interface list, keeping nothing between calls. The
 * paths are parameters, so a caller can point a reader at another file or directory. A file that
 * cannot be opened leaves its text empty and raises no error. ReadNetworkDetails works in a fixed
 * order, since the interface it picks first decides which default route supplies the gateway.
 */
#include "gui/info/GUIInfoSystemLabels.h"

#include "core/TextUtils.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sstream>

namespace GUIINFO
{

namespace
{

// Null is accepted because getifaddrs may leave ifa_netmask null.
std::string Ipv4Text(const sockaddr* address)
{
  if (address == nullptr || address->sa_family != AF_INET)
    return "";
  char text[INET_ADDRSTRLEN] = {};
  const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
  return inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof(text)) != nullptr ? text : "";
}

// The kernel's route table keeps addresses as host-order hex of the
// network-order bytes.
std::string RouteAddressText(const std::string& hex)
{
  in_addr address{};
  // On a little-endian machine "0101A8C0" parses to 0x0101A8C0, stored as the bytes C0 A8 01 01,
  // which reads 192.168.1.1. A byte swap here would reverse it.
  address.s_addr = static_cast<in_addr_t>(std::strtoul(hex.c_str(), nullptr, 16));
  char text[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &address, text, sizeof(text)) != nullptr ? text : "";
}

} // namespace

std::string MemoryText(bool total, const std::string& meminfo)
{
  std::ifstream in(meminfo);
  const std::string wanted = total ? "MemTotal:" : "MemAvailable:";
  std::string key;
  unsigned long long kilobytes = 0;
  std::string unit;
  while (in >> key >> kilobytes)
  {
    // Takes the rest of the line; otherwise "kB" would be read as the next key and the failed
    // number after it would end the loop.
    std::getline(in, unit);
    if (key == wanted)
      return TextUtils::Format("%lluMB", kilobytes / 1024);
  }
  return "";
}

NetworkDetails ReadNetworkDetails(const std::string& routes, const std::string& resolver)
{
  NetworkDetails details;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0)
  {
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
      if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
          (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
        continue;
      // Copied into strings here, as the names and addresses belong to the list freed below.
      details.interfaceName = entry->ifa_name;
      details.address = Ipv4Text(entry->ifa_addr);
      details.netmask = Ipv4Text(entry->ifa_netmask);
      break;
    }
    freeifaddrs(list);
  }

  std::ifstream table(routes);
  std::string line;
  // The first line holds the column titles.
  std::getline(table, line);
  while (std::getline(table, line))
  {
    std::istringstream fields(line);
    std::string name, destination, gateway;
    if (!(fields >> name >> destination >> gateway))
      continue;
    // A zero destination marks the default route. It must leave through the chosen interface; with
    // none chosen, the first default route counts.
    if (destination == "00000000" &&
        (details.interfaceName.empty() || name == details.interfaceName))
    {
      details.gateway = RouteAddressText(gateway);
      break;
    }
  }

  std::ifstream names(resolver);
  while (std::getline(names, line))
  {
    std::istringstream fields(line);
    std::string keyword, server;
    if (!(fields >> keyword >> server) || keyword != "nameserver")
      continue;
    if (details.dns1.empty())
      details.dns1 = server;
    else if (details.dns2.empty())
    {
      details.dns2 = server;
      break;
    }
  }
  return details;
}

std::string CpuTemperatureText(const std::string& zones)
{
  std::error_code error;
  for (const auto& zone : std::filesystem::directory_iterator(zones, error))
  {
    if (zone.path().filename().string().rfind("thermal_zone", 0) != 0)
      continue;
    std::ifstream in(zone.path() / "temp");
    long milli = 0;
    // The file holds millidegrees and the division drops the remainder: 48700 gives 48°C. A zone
    // that cannot be read is passed over.
    if (in >> milli)
      return TextUtils::Format("%ld°C", milli / 1000);
  }
  return "";
}

} // namespace GUIINFO

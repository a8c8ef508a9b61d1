#pragma once

#include <string>

// The machine's own values for the system information labels: memory from
// /proc/meminfo, the first connected IPv4 interface, the default route,
// the name servers of /etc/resolv.conf, the processor's temperature. Any
// thread; each call reads afresh. "" where the machine has no answer.
namespace GUIINFO
{

struct NetworkDetails
{
  std::string interfaceName;
  std::string address;
  std::string netmask;
  std::string gateway;
  std::string dns1;
  std::string dns2;
};

// "<n>MB"; MemAvailable for free, MemTotal for total.
std::string MemoryText(bool total, const std::string& meminfo = "/proc/meminfo");
NetworkDetails ReadNetworkDetails(const std::string& routes = "/proc/net/route",
                                  const std::string& resolver = "/etc/resolv.conf");
// "<n>°C" from the first thermal zone; "" without one.
std::string CpuTemperatureText(const std::string& zones = "/sys/class/thermal");

} // namespace GUIINFO

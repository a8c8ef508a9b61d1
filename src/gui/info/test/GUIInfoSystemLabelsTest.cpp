// The system information labels through the info manager's names, against
// what the system's own tools say of the same machine.
#include "gui/info/GUIInfoSystemLabels.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIInfoLabels.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace
{

std::string Tool(const std::vector<std::string>& command)
{
  // Any non-zero exit gives an empty string, whatever the tool had printed by then, so the tests
  // below see either full output or none.
  std::string out;
  return testsupport::RunToolForOutput(command, out) == 0 ? out : std::string();
}

TEST(GUIInfoSystemLabels, NamesReachTheirIds)
{
  struct Case
  {
    const char* name;
    int id;
  };
  const Case cases[] = {
      {"system.freememory", GUIINFO::SYSTEM_FREE_MEMORY},
      {"system.screenresolution", GUIINFO::SYSTEM_SCREEN_RESOLUTION},
      {"system.osversioninfo", GUIINFO::SYSTEM_OS_VERSION_INFO},
      {"system.uptime", GUIINFO::SYSTEM_UPTIME},
      {"system.totaluptime", GUIINFO::SYSTEM_TOTALUPTIME},
      {"system.batterylevel", GUIINFO::SYSTEM_BATTERY_LEVEL},
      {"system.internetstate", GUIINFO::NETWORK_IS_CONNECTED},
      {"system.videoencoderinfo", GUIINFO::SYSTEM_VIDEO_ENCODER_INFO},
      {"system.cputemperature", GUIINFO::SYSTEM_CPU_TEMPERATURE},
      {"system.cpufrequency", GUIINFO::SYSTEM_CPUFREQUENCY},
      {"system.cpuusage", GUIINFO::SYSTEM_CPU_USAGE},
      {"network.ipaddress", GUIINFO::NETWORK_IP_ADDRESS},
      {"network.macaddress", GUIINFO::NETWORK_MAC_ADDRESS},
      {"network.linkstate", GUIINFO::NETWORK_LINK_STATE},
      {"network.subnetmask", GUIINFO::NETWORK_SUBNET_MASK},
      {"network.gatewayaddress", GUIINFO::NETWORK_GATEWAY_ADDRESS},
      {"network.dns1address", GUIINFO::NETWORK_DNS1_ADDRESS},
      {"network.dns2address", GUIINFO::NETWORK_DNS2_ADDRESS},
  };
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  // The name is streamed into each expectation because all rows share one source line; a mismatch
  // is reported by name and the loop goes on to the next row.
  for (const Case& c : cases)
    EXPECT_EQ(c.id, info.TranslateString(c.name)) << c.name;
  // No back-end runs: its labels answer nothing.
  EXPECT_EQ("", info.GetLabel(info.TranslateString("pvr.backendname")));
}

TEST(GUIInfoSystemLabels, TheMachineAnswersAsItsToolsDo)
{
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();

  // `ip -o -4 addr` lists the interfaces; the label is the first that is up
  // and not the loopback.
  const std::string address = info.GetLabel(GUIINFO::NETWORK_IP_ADDRESS);
  const std::string listed = Tool({"ip", "-o", "-4", "addr"});
  if (!address.empty())
  {
    EXPECT_NE(std::string::npos, listed.find(" " + address + "/")) << listed;
  }
  const std::string route = Tool({"ip", "route", "show", "default"});
  const std::string gateway = info.GetLabel(GUIINFO::NETWORK_GATEWAY_ADDRESS);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test; a
  // machine without a default route skips the check. With several default routes, the label has to
  // agree with the first one listed.
  if (route.rfind("default via ", 0) == 0)
  {
    EXPECT_EQ(0u, route.find("default via " + gateway + " ")) << route;
  }

  // `free -m` reads the same totals.
  std::istringstream free(Tool({"free", "-m"}));
  std::string line;
  // The first line holds the column headings and is dropped. The next one starts with the row
  // name, then the total, which the two extractions below take in that order.
  std::getline(free, line);
  std::string label;
  long total = 0;
  free >> label >> total;
  EXPECT_EQ(std::to_string(total) + "MB", info.GetLabel(GUIINFO::SYSTEM_TOTAL_MEMORY));
  EXPECT_NE("", info.GetLabel(GUIINFO::SYSTEM_FREE_MEMORY));

  // One usage entry per processor `nproc` counts, once the load was sampled.
  const unsigned processors = std::stoul(Tool({"nproc", "--all"}));
  std::string usage = info.GetLabel(GUIINFO::SYSTEM_CPU_USAGE);
  if (!usage.empty())
  {
    size_t entries = 0;
    // Each search restarts one character past the last hit, so hits at offsets 0 and 10 count two
    // and the search from 11 ends the loop.
    for (size_t at = usage.find("CPU"); at != std::string::npos; at = usage.find("CPU", at + 1))
      ++entries;
    EXPECT_EQ(processors, entries) << usage;
  }
}

TEST(GUIInfoSystemLabels, FilesOfOtherMachines)
{
  testsupport::CTempFolder folder("pemtar-sysinfo-labels");
  const std::string dir = folder.Folder();
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is read below.
  std::ofstream(dir + "meminfo") << "MemTotal:       16318480 kB\nMemFree:  1 kB\n"
                                    "MemAvailable:    8159240 kB\n";
  // 16318480 kB / 1024 is 15936.02, cut to whole megabytes. The free figure comes from
  // MemAvailable, 8159240 / 1024 = 7968; MemFree with its 1 kB would give 0.
  EXPECT_EQ("15936MB", GUIINFO::MemoryText(true, dir + "meminfo"));
  EXPECT_EQ("7968MB", GUIINFO::MemoryText(false, dir + "meminfo"));
  EXPECT_EQ("", GUIINFO::MemoryText(true, dir + "missing"));

  // The default route of the interface the address comes from.
  const std::string name = GUIINFO::ReadNetworkDetails().interfaceName;
  // Without a usable interface, a made-up name keeps the table the same shape.
  const std::string iface = name.empty() ? "zz9" : name;
  // Addresses are hexadecimal with the lowest byte first: 0100A8C0 reads backwards as C0.A8.00.01,
  // 192.168.0.1. A known interface must pass over the default route of "other" and its own row
  // with a non-zero destination; with no name, the first default route wins, giving 192.168.0.2.
  std::ofstream(dir + "route") << "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
                               << "other\t00000000\t0200A8C0\t0003\t0\t0\t0\t00000000\n"
                               << iface << "\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n"
                               << iface << "\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\n";
  // Comment and search lines are passed over, and the third server has no field to go to.
  std::ofstream(dir + "resolv") << "# comment\nsearch example\nnameserver 9.9.9.9\n"
                                   "nameserver 1.1.1.1\nnameserver 8.8.8.8\n";
  const GUIINFO::NetworkDetails details = GUIINFO::ReadNetworkDetails(dir + "route",
                                                                      dir + "resolv");
  EXPECT_EQ(name.empty() ? "192.168.0.2" : "192.168.0.1", details.gateway);
  EXPECT_EQ("9.9.9.9", details.dns1);
  EXPECT_EQ("1.1.1.1", details.dns2);

  // An output stream creates no directories, so the zone's folder has to exist first.
  std::filesystem::create_directories(dir + "thermal/thermal_zone0");
  // The value is in thousandths of a degree; 47500 gives 47, cut and not rounded to 48.
  std::ofstream(dir + "thermal/thermal_zone0/temp") << "47500\n";
  EXPECT_EQ("47°C", GUIINFO::CpuTemperatureText(dir + "thermal"));
  EXPECT_EQ("", GUIINFO::CpuTemperatureText(dir + "none"));
}

} // namespace

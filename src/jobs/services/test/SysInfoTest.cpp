#include "jobs/services/SysInfo.h"
#include "core/FrameClock.h"
#include "core/LocalizedStringServices.h"
#include "core/SystemClock.h"
#include "core/VRINTinyXML.h"
#include "gui/lib/GUIInfoLabels.h"
#include "jobs/services/CPUInfo.h"
#include "jobs/services/SysInfoServices.h"
#include "jobs/services/test/TempTree.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"

#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <gtest/gtest.h>

using jobs_test::TempTree;
using testsupport::Eventually;

namespace
{

LocalizedStringServices Strings()
{
  LocalizedStringServices strings;
  strings.getLocalizedString = [](uint32_t id) -> std::string {
    static const std::map<uint32_t, std::string> texts = {
        {160, "free"},    {161, "unavailable"}, {503, "busy"},        {12391, "minutes"},
        {12392, "hours"}, {12393, "days"},      {13296, "connected"}, {13297, "offline"},
        {20161, "total"}, {20162, "used"}};
    const auto it = texts.find(id);
    return it == texts.end() ? "" : it->second;
  };
  return strings;
}

struct Sources
{
  std::string deviceName;
  std::string hostName;
};

// The settings, network and render system answers, names from sources.
SysInfoServices ServicesOf(const Sources& sources)
{
  SysInfoServices services;
  services.getDeviceNameSetting = [&sources] { return sources.deviceName; };
  services.getHostName = [&sources] { return sources.hostName; };
  services.isInternetReachable = [] { return true; };
  services.getMacAddress = [] { return std::string("00:11:22:33:44:55"); };
  services.getRenderAdapterDescription = [] { return std::string("Test Adapter"); };
  return services;
}

class SysInfoTest : public ::testing::Test
{
protected:
private:
  testsupport::CScopedServices<LocalizedStringServices> m_strings{Strings()};
};

TEST_F(SysInfoTest, UpTimeInMinutesHoursAndDays)
{
  struct Case
  {
    int minutes;
    const char* text;
  };
  const Case cases[] = {
      {5, "5 minutes"}, {90, "1 hours, 30 minutes"}, {1500, "1 days, 1 hours, 0 minutes"}};
  CSysInfo info;
  const int thisRun = static_cast<int>(VrinThreads::SystemClockMillis() / 60000);
  for (const Case& c : cases)
  {
    info.SetTotalUptime(c.minutes - thisRun);
    EXPECT_EQ(c.text, info.GetSystemUpTime(true));
  }
  info.SetTotalUptime(-20);
  EXPECT_EQ(0, info.GetTotalUptime());
}

TEST_F(SysInfoTest, TheTotalUptimeTravelsWithTheSettingsFile)
{
  const struct
  {
    const char* file;
    int total; // after the load, from 7
  } cases[] = {
      {"<settings><general><systemtotaluptime>95</systemtotaluptime></general></settings>", 95},
      {"<settings><general><systemtotaluptime>-3</systemtotaluptime></general></settings>", 0},
      {"<settings><general/></settings>", 7},
      {"<settings/>", 7},
  };
  for (const auto& c : cases)
  {
    CSysInfo info;
    info.SetTotalUptime(7);
    CVRINTinyXML document;
    ASSERT_TRUE(document.Parse(c.file, std::string()));
    EXPECT_TRUE(info.Load(document.RootElement()));
    EXPECT_EQ(c.total, info.GetTotalUptime()) << c.file;
  }

  // Saved into the file's "general", which others write to as well.
  CSysInfo info;
  info.SetTotalUptime(1234);
  CVRINTinyXML saved;
  ASSERT_TRUE(saved.Parse("<settings><general><settinglevel>1</settinglevel></general></settings>",
                          std::string()));
  ASSERT_TRUE(info.Save(saved.RootElement()));
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  saved.Accept(&printer);
  EXPECT_EQ("<settings><general><settinglevel>1</settinglevel><systemtotaluptime>1234"
            "</systemtotaluptime></general></settings>",
            std::string(printer.CStr()));
}

TEST_F(SysInfoTest, FirmwarePlaceholdersReadAsEmpty)
{
  struct Case
  {
    const char* vendor;
    const char* product;
    const char* expectedVendor;
    const char* expectedProduct;
  };
  const Case cases[] = {
      {"ACME Corp\n", "Box 3000 \n", "ACME Corp", "Box 3000"},
      {"To Be Filled By O.E.M.\n", "System Product Name\n", "", ""},
      {"System manufacturer\n", "UNKNOWN\n", "", ""},
      {"Unidentified\n", "System manufacturer\n", "", "System manufacturer"},
      {nullptr, nullptr, "", ""},
  };
  for (const Case& c : cases)
  {
    TempTree tree;
    if (c.vendor)
      tree.Write("sys/class/dmi/id/sys_vendor", c.vendor);
    if (c.product)
      tree.Write("sys/class/dmi/id/product_name", c.product);
    CSysInfo info(tree.Roots());
    EXPECT_EQ(c.expectedVendor, info.GetManufacturerName());
    EXPECT_EQ(c.expectedProduct, info.GetModelName());
  }
}

TEST_F(SysInfoTest, OsNameFromOsRelease)
{
  struct Case
  {
    const char* release;
    std::string expected;
  };
  const Case cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"NAME='Tiny \"OS\"'\nVERSION=3.1\n", "Tiny \"OS\" 3.1"},
      {nullptr, CSysInfo().GetKernelName() + " unknown"},
  };
  for (const Case& c : cases)
  {
    TempTree tree;
    if (c.release)
      tree.Write("etc/os-release", c.release);
    EXPECT_EQ(c.expected, CSysInfo(tree.Roots()).GetOsPrettyNameWithVersion());
  }
}

TEST_F(SysInfoTest, DeviceNameAddsTheHostToTheApplicationsName)
{
  struct Case
  {
    const char* setting;
    const char* host;
    const char* expected;
  };
  const Case cases[] = {{"pemtar", "box", "pemtar (box)"},
                        {"Pemtar", "", "Pemtar ([unknown])"},
                        {"Living Room", "box", "Living Room"}};
  Sources sources;
  std::optional<testsupport::CScopedServices<SysInfoServices>> installed(std::in_place,
                                                                         ServicesOf(sources));
  CSysInfo info;
  for (const Case& c : cases)
  {
    sources.deviceName = c.setting;
    sources.hostName = c.host;
    EXPECT_EQ(c.expected, info.GetDeviceName());
  }
  installed.reset();
  EXPECT_EQ("", info.GetDeviceName());
}

TEST_F(SysInfoTest, KernelFactsFromTheMachineName)
{
  struct Case
  {
    const char* machine;
    int bitness;
    const char* family;
  };
  const Case cases[] = {{"x86_64", 64, "x86"},
                        {"i686", 32, "x86"},
                        {"aarch64", 64, "ARM"},
                        {"armv7l", 32, "ARM"},
                        {"ppc64le", 64, "unknown CPU family"},
                        {"weird", 0, "unknown CPU family"}};
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.bitness, CSysInfo::BitnessOfMachine(c.machine)) << c.machine;
    EXPECT_EQ(c.family, CSysInfo::CpuFamilyOfMachine(c.machine)) << c.machine;
  }
}

TEST_F(SysInfoTest, IdentityStringsOfThisBuild)
{
  CSysInfo info;
  utsname name{};
  ASSERT_EQ(0, uname(&name));
  EXPECT_EQ("Pemtar", CSysInfo::GetAppName());
  EXPECT_EQ("16.1 Git:20161028-40bf0ca", CSysInfo::GetVersion());
  EXPECT_EQ("Oct 29 2016", CSysInfo::GetBuildDate());
  EXPECT_EQ(name.sysname, info.GetKernelName());
  EXPECT_EQ(name.release, info.GetKernelVersionFull());
  const std::string version = info.GetKernelVersion();
  EXPECT_EQ(0u, info.GetKernelVersionFull().rfind(version, 0));
  EXPECT_EQ(std::string::npos, version.find_first_not_of("0123456789."));
  EXPECT_EQ(std::string("Pemtar/16.1 (") + name.sysname + " " + version + "; " + name.machine +
                ") Mivo_Fork_Pemtar/1.0 App_Bitness/" + std::to_string(sizeof(void*) * 8) +
                " Version/16.1-Git:20161028-40bf0ca",
            info.GetUserAgent());
  EXPECT_EQ("CPU: " + g_cpuInfo.GetCPUModel(), info.GetCPUModelText());
  std::cout << "User agent: " << info.GetUserAgent()
            << "\nOS: " << info.GetOsPrettyNameWithVersion() << "\nBuilt with "
            << CSysInfo::GetCompilerText() << " for " << CSysInfo::GetBuildPlatformName() << " "
            << CSysInfo::GetBuildPlatformVersionText() << " ("
            << CSysInfo::GetBuildPlatformVersion() << "), " << CSysInfo::GetBuildCpuFamily()
            << "\nFirmware: '" << info.GetManufacturerName() << "' '" << info.GetModelName()
            << "'\n";
}

TEST_F(SysInfoTest, DiskSpaceOfTheBlockDeviceFileSystems)
{
  TempTree tree;
  const std::string disk = tree.Root().string();
  // Once per device; memory and loop file systems do not count.
  tree.Write("proc/mounts", "/dev/fake0 " + disk + " ext4 rw 0 0\n" + "/dev/fake0 " + disk +
                                "/proc ext4 rw 0 0\n" +
                                "tmpfs /tmp tmpfs rw 0 0\n/dev/loop0 /snap squashfs ro 0 0\n");
  struct statvfs expected
  {};
  ASSERT_EQ(0, statvfs(disk.c_str(), &expected));
  const int totalMiB = static_cast<int>((uint64_t(expected.f_blocks) * expected.f_frsize) >> 20);

  CSysInfo info(tree.Roots());
  int total = 0, free = 0, used = 0, percentFree = 0, percentUsed = 0;
  ASSERT_TRUE(info.GetDiskSpace("", total, free, used, percentFree, percentUsed));
  EXPECT_EQ(totalMiB, total);
  EXPECT_EQ(total - free, used);
  EXPECT_EQ(100, percentFree + percentUsed);
  EXPECT_EQ(std::to_string(total) + " MB total", info.GetHddSpaceInfo(681));
  EXPECT_EQ(std::to_string(percentFree) + " % free", info.GetHddSpaceInfo(683));
  int value = -1;
  EXPECT_EQ("", info.GetHddSpaceInfo(value, 680, true));
  EXPECT_EQ(percentUsed, value);

  tree.Write("proc/mounts", "/dev/gone /no/such/folder ext4 rw 0 0\n");
  EXPECT_FALSE(info.GetDiskSpace("", total, free, used, percentFree, percentUsed));
  EXPECT_EQ("N/A", info.GetHddSpaceInfo(value, 679, true));
  EXPECT_EQ("unavailable", info.GetHddSpaceInfo(679));

  CSysInfo machine;
  ASSERT_TRUE(machine.GetDiskSpace("", total, free, used, percentFree, percentUsed));
  EXPECT_GT(total, 0);
  std::cout << "Disks: " << machine.GetHddSpaceInfo(681) << ", " << machine.GetHddSpaceInfo(679)
            << ", " << machine.GetHddSpaceInfo(682) << "\n";
}

// The texts the job gathers reach the info labels through the loader.
TEST_F(SysInfoTest, InfoLabelsComeFromTheRefreshJob)
{
  struct Case
  {
    bool battery;
    bool sources;
  };
  for (const Case c : {Case{true, true}, Case{false, false}})
  {
    TempTree tree;
    tree.Write("proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 1000.0\n\n");
    tree.Write("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "1800000\n");
    tree.Write("etc/os-release", "PRETTY_NAME=\"Fake OS 1\"\n");
    if (c.battery)
    {
      tree.Write("sys/class/power_supply/AC/type", "Mains\n");
      tree.Write("sys/class/power_supply/BAT0/type", "Battery\n");
      tree.Write("sys/class/power_supply/BAT0/capacity", "57\n");
    }
    Sources sources;
    const testsupport::CScopedServices<SysInfoServices> installed(c.sources ? ServicesOf(sources)
                                                                            : SysInfoServices());
    const CCPUInfo cpu(tree.Roots());
    CSysInfo info(tree.Roots(), &cpu);
    CFrameClock::AdvanceFrameClock(false, true, 0.0f, CFrameClock::GetFrameTime() + 5000);

    ASSERT_TRUE(Eventually([&] { return info.GetInfo(656) == "1800 MHz"; }));
    EXPECT_EQ(c.battery ? "57%" : "0%", info.GetInfo(714));
    EXPECT_EQ("Fake OS 1 (kernel: " + info.GetKernelName() + " " + info.GetKernelVersionFull() +
                  ")",
              info.GetInfo(667));
    EXPECT_EQ(c.sources ? "connected" : "offline", info.GetInfo(159));
    EXPECT_EQ(c.sources ? "00:11:22:33:44:55" : "", info.GetInfo(GUIINFO::NETWORK_MAC_ADDRESS));
    EXPECT_EQ(c.sources ? "GPU: Test Adapter" : "GPU: ", info.GetInfo(660));
    EXPECT_EQ(info.GetSystemUpTime(false), info.GetInfo(654));
    EXPECT_EQ("", info.GetInfo(1));
    EXPECT_EQ(c.sources, info.HasInternet());
  }
}

} // namespace

/*
 * Checks how the storage provider turns a mount table into media sources, change signals, usage
 * lines and eject results. The fixture writes a table into a temporary folder and installs a
 * StorageSystem that reads it, takes device facts from Describe and gets its optical drives from
 * UseDrives. That system is static state of the provider, so SetUp keeps the previous one and
 * TearDown puts it back. Some tests ask a provider directly, others go through CMediaManager and
 * expect the same sources. The mount table parser is tested on its own at the end.
 */
#include "platform/win32/Win32StorageProvider.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "platform/win32/MediaManager.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using testsupport::CTempFolder;

namespace
{

// A machine's mount table as a copy of /proc/mounts would show it.
const char* const kMounts = "sysfs /sys sysfs rw,nosuid 0 0\n"
                            "proc /proc proc rw 0 0\n"
                            "/dev/sda2 / ext4 rw,relatime 0 0\n"
                            "/dev/sda1 /pemtar-absent/efi vfat rw 0 0\n"
                            "tmpfs /run tmpfs rw 0 0\n"
                            "/dev/loop0 /snap/core/1 squashfs ro 0 0\n"
                            "/dev/sdb1 /media/user/KINGSTON vfat rw 0 0\n"
                            "/dev/sdc1 /media/user/My\\040Stick exfat rw 0 0\n"
                            "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
                            "server:/export /mnt/nfs nfs4 rw 0 0\n"
                            "//nas/share /mnt/smb cifs rw 0 0\n"
                            "/dev/sdd1 /media/user/KINGSTON vfat rw 0 0\n";

StorageDeviceInfo Describe(const std::string& device)
{
  // Two entries have no label on purpose: a fixed drive without one is named by its path, a
  // removable one by a localized text plus its path.
  static const std::map<std::string, StorageDeviceInfo> devices = {
      {"/dev/sda2", {StorageDeviceInfo::Fixed, "ROOT"}},
      {"/dev/sda1", {StorageDeviceInfo::Fixed, ""}},
      {"/dev/loop0", {StorageDeviceInfo::Fixed, "SNAP"}},
      {"/dev/sdb1", {StorageDeviceInfo::Removable, "KINGSTON"}},
      {"/dev/sdc1", {StorageDeviceInfo::Removable, ""}},
      {"/dev/sr0", {StorageDeviceInfo::Optical, "DISC"}},
      {"/dev/sdd1", {StorageDeviceInfo::Removable, "KINGSTON"}},
  };
  const auto found = devices.find(device);
  // The network mounts have no entry and would get a default info, yet they are expected as remote
  // drives, so that kind cannot come from this table.
  return found != devices.end() ? found->second : StorageDeviceInfo{};
}

class Win32StorageProviderTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    // Read before UseDrives replaces the static system; otherwise TearDown would put the test's
    // own system back.
    m_saved = CWin32StorageProvider::GetSystem();
    CSpecialPaths::SetHomePath(m_folder.Path("home") + "/");
    UseDrives({});
  }

  void TearDown() override { CWin32StorageProvider::SetSystem(m_saved); }

  // Can be called again inside a test. Managers made before that call have already been
  // initialized with the earlier list, so make a new one afterwards.
  void UseDrives(std::vector<std::string> opticalDrives)
  {
    StorageSystem system;
    system.mountsFile = m_folder.Write("mounts", kMounts);
    system.describeDevice = Describe;
    // Captures the vector by copy, because the callback outlives this call.
    system.listOpticalDrives = [opticalDrives] { return opticalDrives; };
    CWin32StorageProvider::SetSystem(system);
  }

  CTempFolder m_folder{"pemtar-storage"};
  // Localized texts come out as "L" plus their number, so an expected "L437" shows which text was
  // used, whatever the language.
  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("L")};
  StorageSystem m_saved;
  CMediaManager m_manager;
};

struct Expected
{
  const char* path;
  const char* name;
  int driveType;
};

// Compares in order. A wrong size ends this helper before the indexing, but the calling test
// carries on.
void ExpectSources(const std::vector<CMediaSource>& sources, const std::vector<Expected>& expected)
{
  ASSERT_EQ(sources.size(), expected.size());
  for (size_t i = 0; i < sources.size(); ++i)
  {
    EXPECT_EQ(sources[i].path, expected[i].path);
    EXPECT_EQ(sources[i].name, expected[i].name);
    EXPECT_EQ(sources[i].driveType, expected[i].driveType) << sources[i].path;
    EXPECT_TRUE(sources[i].ignore) << sources[i].path;
  }
}

TEST_F(Win32StorageProviderTest, MountedDrivesBecomeSources)
{
  m_manager.Initialize();
  std::vector<CMediaSource> local;
  m_manager.GetLocalDrives(local);
  ASSERT_FALSE(local.empty());
  // Home is the first entry and its path depends on the temporary folder, so it is checked alone
  // and removed before the fixed list is compared.
  EXPECT_EQ(local[0].path, CSpecialPaths::TranslatePath("special://home"));
  local.erase(local.begin());
  // Of the twelve rows, sysfs, proc, tmpfs and the squashfs loop mount give nothing, and the disc
  // is left out too. A label is added in parentheses, as in "/ (ROOT)". The efi path does not
  // exist but is still listed.
  ExpectSources(local, {{"/", "/ (ROOT)", CMediaSource::DriveTypeLocal},
                        {"/pemtar-absent/efi", "/pemtar-absent/efi", CMediaSource::DriveTypeLocal},
                        {"/mnt/nfs", "/mnt/nfs", CMediaSource::DriveTypeRemote},
                        {"/mnt/smb", "/mnt/smb", CMediaSource::DriveTypeRemote}});

  std::vector<CMediaSource> removable;
  m_manager.GetRemovableDrives(removable);
  // Three removable rows give two sources, since /dev/sdd1 repeats the mount point of /dev/sdb1.
  // The \040 in the table has become a space.
  ExpectSources(removable, {{"/media/user/KINGSTON", "KINGSTON", CMediaSource::DriveTypeRemovable},
                            {"/media/user/My Stick", "L437 (/media/user/My Stick)",
                             CMediaSource::DriveTypeRemovable}});
}

TEST_F(Win32StorageProviderTest, HomeComesFirst)
{
  CWin32StorageProvider provider(m_manager);
  std::vector<CMediaSource> local;
  provider.GetLocalDrives(local);
  ASSERT_FALSE(local.empty());
  EXPECT_EQ(local[0].path, m_folder.Path("home") + "/");
  EXPECT_EQ(local[0].name, "L21440");
  EXPECT_EQ(local[0].driveType, CMediaSource::DriveTypeLocal);
  EXPECT_TRUE(local[0].ignore);
}

TEST_F(Win32StorageProviderTest, MountTableChangesAreDrivesChanges)
{
  CWin32StorageProvider provider(m_manager);
  provider.Initialize();
  // Initialize has to take the current table as the baseline, or this first call would report the
  // existing mounts as new.
  EXPECT_FALSE(provider.DispatchDriveChanges(&m_manager));

  m_folder.Write("mounts", std::string(kMounts) + "/dev/sde1 /media/user/NEW vfat rw 0 0\n");
  EXPECT_TRUE(provider.DispatchDriveChanges(&m_manager));
  // A change is reported once: the call above made the longer table the new baseline. Removing the
  // row again counts as a change too.
  EXPECT_FALSE(provider.DispatchDriveChanges(&m_manager));
  m_folder.Write("mounts", kMounts);
  EXPECT_TRUE(provider.DispatchDriveChanges(&m_manager));
}

TEST_F(Win32StorageProviderTest, OpticalDrivesAtStartUp)
{
  // The log level is process-wide, so the old value is kept and set again at the end.
  const int level = CLog::GetLogLevel();
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  {
    testsupport::CLogCapture log;
    CMediaManager manager;
    manager.Initialize();
    EXPECT_FALSE(manager.HasOpticalDrive());
    EXPECT_TRUE(log.Has("CWin32StorageProvider::Initialize: No optical drive found."));
    EXPECT_EQ(manager.GetDiscPath(), "");
  }

  UseDrives({"/dev/pemtar-absent-drive", "/dev/sr0"});
  CMediaManager manager;
  manager.Initialize();
  EXPECT_TRUE(manager.HasOpticalDrive());
  // An empty path stands for the first listed drive, even though that device does not exist; its
  // status is then "not ready".
  EXPECT_EQ(manager.TranslateDevicePath("", true), "/dev/pemtar-absent-drive");
  EXPECT_EQ(manager.GetDriveStatus(), CMediaManager::DRIVE_NOT_READY);
  // The flag picks the direction: false gives the mount point, true the device, both matched
  // through the /dev/sr0 row.
  EXPECT_EQ(manager.TranslateDevicePath("/dev/sr0", false), "/media/cdrom");
  EXPECT_EQ(manager.TranslateDevicePath("/media/cdrom", true), "/dev/sr0");
  CLog::SetLogLevel(level);
}

TEST_F(Win32StorageProviderTest, UsageAndEject)
{
  CWin32StorageProvider provider(m_manager);
  const std::vector<std::string> usage = provider.DiskUsage();
  // Only "/" of the fixed drives exists on every machine.
  ASSERT_EQ(usage.size(), 1u);
  // The amount differs between machines, so just the start and the end of the line are compared.
  EXPECT_TRUE(TextUtils::StartsWith(usage[0], "/ ")) << usage[0];
  EXPECT_TRUE(TextUtils::EndsWith(usage[0], " MB L160")) << usage[0];

  // An empty path, a missing one and a plain file that is no mount point all have to be refused.
  for (const std::string& path :
       std::vector<std::string>{"", "/nonexistent/drive", m_folder.Write("file", "x")})
    EXPECT_FALSE(provider.Eject(path)) << path;
}

// The machine's own mount table through udev: whatever it holds, the
// listing keeps to its kinds.
TEST_F(Win32StorageProviderTest, ThisMachinesDrives)
{
  CWin32StorageProvider::SetSystem({});
  CWin32StorageProvider provider(m_manager);
  provider.Initialize();
  std::vector<CMediaSource> local;
  provider.GetLocalDrives(local);
  ASSERT_FALSE(local.empty());
  EXPECT_EQ(local[0].name, "L21440");
  std::vector<CMediaSource> removable;
  provider.GetRemovableDrives(removable);
  for (const CMediaSource& source : local)
  {
    EXPECT_TRUE(source.driveType == CMediaSource::DriveTypeLocal ||
                source.driveType == CMediaSource::DriveTypeRemote)
        << source.path;
    EXPECT_FALSE(source.path.empty());
  }
  for (const CMediaSource& source : removable)
    EXPECT_EQ(source.driveType, CMediaSource::DriveTypeRemovable) << source.path;
  // The result is not checked, because real mounts may change between the calls.
  provider.DispatchDriveChanges(&m_manager);
}

TEST(MountTableTest, FieldsAreDecoded)
{
  CTempFolder folder("pemtar-mounts");
  const std::string file = folder.Write("mounts",
                                        "/dev/sdb1 /media/a\\040b\\011c\\134d vfat rw 0 0\n"
                                        "short line\n"
                                        "\n"
                                        "/dev/sdc1 /media/tail\\04 vfat rw 0 0\n");
  const std::vector<MountEntry> mounts = CWin32StorageProvider::ReadMounts(file);
  // "short line" has too few fields and the blank line has none, so four lines give two entries.
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[0].device, "/dev/sdb1");
  // The octal escapes \040, \011 and \134 become a space, a tab and a backslash.
  EXPECT_EQ(mounts[0].mountPoint, "/media/a b\tc\\d");
  EXPECT_EQ(mounts[0].type, "vfat");
  // Two digits are no complete escape, so the text stays as it is.
  EXPECT_EQ(mounts[1].mountPoint, "/media/tail\\04");
  EXPECT_TRUE(CWin32StorageProvider::ReadMounts(folder.Path("absent")).empty());
}

} // namespace

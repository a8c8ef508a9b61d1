#include "platform/win32/MediaManager.h"
#include "core/LocalizedStringServices.h"
#include "platform/win32/MediaManagerServices.h"
#include "settings/lib/SettingAddonServices.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "platform/win32/AutorunMediaJob.h"
#include "platform/win32/Win32StorageProvider.h"
#include "settings/Settings.h"
#include "settings/lib/SettingAddon.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedBuiltins.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using testsupport::CLogCapture;
using testsupport::CTempFolder;

namespace
{

// Texts that show which string was asked for; 33040 is a format.
class TestStrings
{
public:
  std::string Get(uint32_t id) const
  {
    if (id == 33040)
      return format;
    return "L" + std::to_string(id);
  }
  std::string format = "%s servers";
};

// A provider whose first optical drive is a device that need not exist.
class FakeDriveProvider : public IStorageProvider
{
public:
  FakeDriveProvider(CMediaManager& manager, std::string drive) : m_manager(manager), m_drive(drive)
  {}
  void Initialize() override
  {
    if (!m_drive.empty())
      m_manager.SetHasOpticalDrive();
  }
  void Stop() override {}
  void GetLocalDrives(std::vector<CMediaSource>&) override {}
  void GetRemovableDrives(std::vector<CMediaSource>&) override {}
  std::string FirstOpticalDevice() override { return m_drive; }
  bool Eject(const std::string&) override { return false; }
  std::vector<std::string> DiskUsage() override { return {}; }
  bool DispatchDriveChanges(IStorageEventsCallback*) override { return changes-- > 0; }

  int changes = 0;

private:
  CMediaManager& m_manager;
  std::string m_drive;
};

struct Toast
{
  int type;
  std::string caption;
  std::string description;
  unsigned int displayTime;
  bool withSound;
  unsigned int messageTime;
};

std::mutex g_lock;
std::vector<Toast> g_toasts;
std::vector<std::string> g_commands;
std::vector<std::string> g_headings;
std::vector<std::string> g_entries;
int g_choice = -1;
std::atomic<int> g_wakeUps{0};
std::atomic<int> g_sourcesChanged{0};

MediaManagerServices RecordingServices()
{
  MediaManagerServices services;
  services.queueToast = [](int type, const std::string& caption, const std::string& description,
                           unsigned int displayTime, bool withSound, unsigned int messageTime) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_toasts.push_back({type, caption, description, displayTime, withSound, messageTime});
  };
  services.wakeUpScreenSaverAndDPMS = [] { ++g_wakeUps; };
  services.selectFromList = [](const std::string& heading,
                               const std::vector<std::string>& entries) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_headings.push_back(heading);
    g_entries = entries;
    return g_choice;
  };
  services.notifySourcesChanged = [] { ++g_sourcesChanged; };
  return services;
}

class MediaManagerTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    std::filesystem::create_directories(m_folder / "profile");
    CSpecialPaths::SetProfilePath(m_folder.Path("profile") + "/");
    m_installedStrings.Update([this](LocalizedStringServices& strings) {
      strings.getLocalizedString = [this](uint32_t id) { return m_strings.Get(id); };
    });
    m_services.emplace(RecordingServices());
    m_system = CWin32StorageProvider::GetSystem();
    std::lock_guard<std::mutex> lock(g_lock);
    g_toasts.clear();
    g_commands.clear();
    g_headings.clear();
    g_entries.clear();
    g_choice = -1;
    g_sourcesChanged = 0;
  }

  void TearDown() override
  {
    CWin32StorageProvider::SetSystem(m_system);
    m_services.reset();
  }

  std::string SourcesFile() const { return m_folder.Path("profile/mediasources.xml"); }

  void UseMounts(const std::string& table)
  {
    StorageSystem system = m_system;
    system.mountsFile = m_folder.Write("mounts", table);
    CWin32StorageProvider::SetSystem(system);
  }

  CTempFolder m_folder{"pemtar-media"};
  TestStrings m_strings;
  testsupport::CScopedServices<LocalizedStringServices> m_installedStrings;
  StorageSystem m_system;
  CMediaManager m_manager;
  std::optional<testsupport::CScopedServices<MediaManagerServices>> m_services;
  // The windows the autorun question opens, by their parameters.
  testsupport::CScopedBuiltins m_windows{
      {{"activatewindow", {1, [](const std::vector<std::string>& parameters) {
                             std::lock_guard<std::mutex> lock(g_lock);
                             g_commands.push_back(TextUtils::Join(parameters, "|"));
                             return 0;
                           }}}}};
};

std::vector<int> Ids(const std::vector<CMediaManager::Location>& locations)
{
  std::vector<int> ids;
  for (const auto& location : locations)
    ids.push_back(location.id);
  return ids;
}

TEST_F(MediaManagerTest, LocationsKeepTheirIdsThroughEdits)
{
  m_folder.Write("profile/mediasources.xml", R"(<MediaSources>
  <network>
    <location id="5">smb://nas/films/</location>
    <location id="0">nfs://server/music</location>
    <location id="7"/>
    <location id="2">upnp://renderer/</location>
    <location>smb://noid/</location>
  </network>
  <network><location id="9">smb://second/</location></network>
</MediaSources>)");

  ASSERT_TRUE(m_manager.LoadSources());
  EXPECT_EQ(Ids(m_manager.GetLocations()), (std::vector<int>{5, 0, 2, 0}));
  EXPECT_TRUE(m_manager.HasLocation("NFS://server/music/"));
  EXPECT_FALSE(m_manager.HasLocation("smb://second/"));

  ASSERT_TRUE(m_manager.RemoveLocation("nfs://server/music/"));
  EXPECT_FALSE(m_manager.RemoveLocation("nfs://server/music"));
  ASSERT_TRUE(m_manager.SetLocationPath("SMB://NAS/FILMS", "smb://nas/movies/"));
  EXPECT_FALSE(m_manager.SetLocationPath("smb://absent/", "smb://x/"));
  ASSERT_TRUE(m_manager.AddNetworkLocation("smb://new/"));
  EXPECT_EQ(Ids(m_manager.GetLocations()), (std::vector<int>{5, 2, 0, 3}));

  // What was saved reads back the same.
  CVRINTinyXML saved;
  ASSERT_TRUE(saved.LoadFile(SourcesFile()));
  EXPECT_STREQ(saved.RootElement()->Value(), "mediasources");
  const std::vector<CMediaManager::Location> before = m_manager.GetLocations();
  CMediaManager reader;
  ASSERT_TRUE(reader.LoadSources());
  const std::vector<CMediaManager::Location> after = reader.GetLocations();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i)
  {
    EXPECT_EQ(after[i].id, before[i].id);
    EXPECT_EQ(after[i].path, before[i].path);
  }
  EXPECT_EQ(after[0].path, "smb://nas/movies/");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder / "profile"),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file left behind";
}

TEST_F(MediaManagerTest, UnreadableLocationFiles)
{
  const struct
  {
    const char* content; // null: no file
    bool logged;
  } cases[] = {
      {nullptr, false},
      {"<sources><network><location id=\"1\">smb://a/</location></network></sources>", true},
      {"<mediasources><network>", false},
  };
  for (const auto& c : cases)
  {
    m_manager.AddNetworkLocation("smb://stale/");
    std::filesystem::remove(SourcesFile());
    if (c.content != nullptr)
      m_folder.Write("profile/mediasources.xml", c.content);
    CLogCapture log;
    EXPECT_FALSE(m_manager.LoadSources());
    EXPECT_TRUE(m_manager.GetLocations().empty());
    EXPECT_EQ(log.Has("Error loading " + std::string("special://profile/mediasources.xml") +
                      ", Line 1 ()"),
              c.logged)
        << log.Text();
  }
}

// The file browser lists the locations and then adds one: a file that did not
// read must not be replaced by a list holding only the new location.
TEST_F(MediaManagerTest, AddingALocationKeepsAFileThatDidNotRead)
{
  const std::string good =
      "<mediasources><network><location id=\"0\">smb://nas/films/</location>"
      "<location id=\"1\">nfs://server/music/</location></network></mediasources>";
  const struct
  {
    const char* name;
    std::string content;
  } cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"not xml", "films and music {"},
      {"wrong root", "<sources><network><location>smb://a/</location></network></sources>"},
      {"binary", std::string("\x00\xff\x13<\x80\x7f", 6)},
      {"empty", ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(m_folder / "profile");
    std::filesystem::create_directories(m_folder / "profile");
    m_folder.Write("profile/mediasources.xml", c.content);

    std::vector<CMediaSource> listed;
    m_manager.GetNetworkLocations(listed);
    ASSERT_TRUE(m_manager.AddNetworkLocation("smb://new/"));

    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder / "profile"))
    {
      if (entry.path().filename().string().starts_with("mediasources.xml.unreadable-"))
        aside.push_back(entry.path().string());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(testsupport::ReadFile(aside[0]), c.content);

    CMediaManager reader;
    ASSERT_TRUE(reader.LoadSources());
    ASSERT_EQ(reader.GetLocations().size(), 1u);
    EXPECT_EQ(reader.GetLocations()[0].path, "smb://new/");

    // Once saved, the new file is the one that is read and written.
    m_manager.GetNetworkLocations(listed);
    ASSERT_TRUE(m_manager.AddNetworkLocation("smb://other/"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder / "profile"),
                            std::filesystem::directory_iterator()),
              2);
  }

  // A file that is simply missing has nothing to keep.
  std::filesystem::remove_all(m_folder / "profile");
  std::filesystem::create_directories(m_folder / "profile");
  std::vector<CMediaSource> listed;
  m_manager.GetNetworkLocations(listed);
  ASSERT_TRUE(m_manager.AddNetworkLocation("smb://new/"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder / "profile"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(MediaManagerTest, NetworkLocationsEndWithTheAutomaticRoots)
{
  m_folder.Write("profile/mediasources.xml",
                 "<mediasources><network><location id=\"1\">smb://user:secret@nas/share/"
                 "</location></network></mediasources>");
  for (const char* format : {"%s servers", "%n%s %s %d"})
  {
    m_strings.format = format;
    std::vector<CMediaSource> locations;
    m_manager.GetNetworkLocations(locations, false);
    ASSERT_EQ(locations.size(), 5u);
    EXPECT_EQ(locations[0].path, "smb://user:secret@nas/share/");
    EXPECT_EQ(locations[0].name.find("secret"), std::string::npos) << locations[0].name;
    EXPECT_FALSE(locations[0].ignore);

    const struct
    {
      const char* path;
      std::string name;
    } roots[] = {{"smb://", "L20171"},
                 {"nfs://", "L20259"},
                 {"upnp://", format == std::string("%s servers") ? "UPnP servers" : "%nUPnP %s %d"},
                 {"zeroconf://", "L20262"}};
    for (size_t i = 0; i < 4; ++i)
    {
      EXPECT_EQ(locations[i + 1].path, roots[i].path);
      EXPECT_EQ(locations[i + 1].name, roots[i].name);
      EXPECT_TRUE(locations[i + 1].ignore);
    }
  }
}

TEST_F(MediaManagerTest, DevicePathsTranslateThroughTheMountTable)
{
  UseMounts("/dev/sr9 /media/cd\\040rom iso9660 ro 0 0\n"
            "/dev/sdb1 /media/usb vfat rw 0 0\n");
  m_manager.SetStorageProvider(std::make_unique<FakeDriveProvider>(m_manager, "/dev/sr9"));
  m_manager.Initialize();

  const struct
  {
    const char* path;
    bool asDevice;
    const char* expected;
  } cases[] = {
      {"cdda://local", true, "/dev/sr9"}, {"cdda://local/", false, "/media/cd rom"},
      {"", false, "/media/cd rom"},       {"/media/cd rom/", true, "/dev/sr9"},
      {"/media/usb/", true, "/dev/sdb1"}, {"/dev/sdb1", false, "/media/usb"},
      {"/dev/sr8/", true, "/dev/sr8"},    {"/media/usb", false, "/media/usb"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(m_manager.TranslateDevicePath(c.path, c.asDevice), c.expected)
        << c.path << (c.asDevice ? " as device" : "");
  EXPECT_EQ(m_manager.GetDiscPath(), "/media/cd rom");
  EXPECT_EQ(m_manager.GetDriveStatus(), CMediaManager::DRIVE_NOT_READY) << "no such drive";
}

TEST_F(MediaManagerTest, DriveEventsNotifyTheWindows)
{
  auto provider = std::make_unique<FakeDriveProvider>(m_manager, "");
  FakeDriveProvider& fake = *provider;
  m_manager.SetStorageProvider(std::move(provider));
  m_manager.Initialize();
  EXPECT_FALSE(m_manager.HasOpticalDrive());

  m_manager.ProcessDriveEvents();
  EXPECT_EQ(g_sourcesChanged.load(), 0);
  fake.changes = 1;
  m_manager.ProcessDriveEvents();
  m_manager.ProcessDriveEvents();
  EXPECT_EQ(g_sourcesChanged.load(), 1);
}

TEST_F(MediaManagerTest, RemovalToasts)
{
  m_manager.OnStorageSafelyRemoved("Stick");
  m_manager.OnStorageUnsafelyRemoved("Card");
  std::lock_guard<std::mutex> lock(g_lock);
  ASSERT_EQ(g_toasts.size(), 2u);
  EXPECT_EQ(g_toasts[0].type, 1);
  EXPECT_EQ(g_toasts[0].caption, "L13023");
  EXPECT_EQ(g_toasts[0].description, "Stick");
  EXPECT_FALSE(g_toasts[0].withSound);
  EXPECT_EQ(g_toasts[1].type, 2);
  EXPECT_EQ(g_toasts[1].caption, "L13022");
  EXPECT_TRUE(g_toasts[1].withSound);
  for (const Toast& toast : g_toasts)
  {
    EXPECT_EQ(toast.displayTime, 5000u);
    EXPECT_EQ(toast.messageTime, 1000u);
  }
}

TEST_F(MediaManagerTest, AutorunQuestionOpensTheChosenWindow)
{
  const struct
  {
    const char* label;
    const char* path;
    int choice;
    const char* heading;
    const char* window; // the parameters ActivateWindow gets; "" for none
  } cases[] = {
      {"Stick", "/media/usb", 0, "Stick", "VideoFiles|/media/usb"},
      {"", "/media/usb", 1, "L21331", "MusicFiles|/media/usb"},
      {"Stick", "/media/usb", 2, "Stick", "Pictures|/media/usb"},
      {"Stick", "/media/usb", 3, "Stick", "FileManager|/media/usb"},
      {"Stick", "/media/usb", 7, "Stick", "FileManager|/media/usb"},
      {"Stick", "/media/usb", -1, "Stick", ""},
      // Quoted in the command, the path arrives whole.
      {"Odd", "/media/a, b)\"c", 1, "Odd", "MusicFiles|/media/a, b)\"c"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.path + std::string(" ") + std::to_string(c.choice));
    {
      std::lock_guard<std::mutex> lock(g_lock);
      g_choice = c.choice;
      g_commands.clear();
      g_headings.clear();
    }
    CAutorunMediaJob job(c.label, c.path);
    EXPECT_TRUE(job.DoWork());
    std::lock_guard<std::mutex> lock(g_lock);
    EXPECT_EQ(g_headings, std::vector<std::string>{c.heading});
    EXPECT_EQ(g_entries, (std::vector<std::string>{"L21332", "L21333", "L21334", "L21335"}));
    EXPECT_EQ(g_commands.empty() ? "" : g_commands.front(), c.window);
  }
  EXPECT_GE(g_wakeUps.load(), 7);
}

// The process's settings, from the shipped definitions, for the autorun choices.
class MediaManagerSettingsTest : public MediaManagerTest
{
protected:
  static void SetUpTestSuite()
  {
    MediaManagerTest::SetUpTestSuite();
    CSettings& settings = CSettings::Get();
    if (settings.IsInitialized())
      return;
    static CTempFolder vrin("pemtar-media-vrin");
    std::filesystem::create_directories(vrin / "system");
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              vrin / "system/settings");
    CSpecialPaths::SetVrinPath(vrin.Folder());
    CServiceStore<SettingAddonServices>::Update([](SettingAddonServices& t) {
      t.translateAddonType = [](const std::string& point) { return point.empty() ? 0 : 1; };
    });
    settings.Initialize();
  }

  void SetUp() override
  {
    MediaManagerTest::SetUp();
    ASSERT_TRUE(CSettings::Get().IsInitialized());
    m_autoAction = CSettings::Get().GetInt(CSettings::SETTING_AUDIOCDS_AUTOACTION);
    m_autorun = CSettings::Get().GetBool(CSettings::SETTING_DVDS_AUTORUN);
  }

  void TearDown() override
  {
    CSettings::Get().SetInt(CSettings::SETTING_AUDIOCDS_AUTOACTION, m_autoAction);
    CSettings::Get().SetBool(CSettings::SETTING_DVDS_AUTORUN, m_autorun);
    MediaManagerTest::TearDown();
  }

  int m_autoAction = 0;
  bool m_autorun = false;
};

TEST_F(MediaManagerSettingsTest, InsertedStorageToastsOrAsks)
{
  CSettings& settings = CSettings::Get();
  ASSERT_TRUE(settings.SetInt(CSettings::SETTING_AUDIOCDS_AUTOACTION, 0));
  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_DVDS_AUTORUN, false));
  CMediaManager& manager = CMediaManager::GetInstance();
  manager.OnStorageAdded("Stick", "/media/usb");
  {
    std::lock_guard<std::mutex> lock(g_lock);
    ASSERT_EQ(g_toasts.size(), 1u);
    EXPECT_EQ(g_toasts[0].type, 1);
    EXPECT_EQ(g_toasts[0].caption, "L13021");
    EXPECT_EQ(g_toasts[0].description, "Stick");
    EXPECT_FALSE(g_toasts[0].withSound);
  }

  const struct
  {
    int autoAction;
    bool autorun;
  } asking[] = {{2, false}, {0, true}, {1, false}};
  for (const auto& c : asking)
  {
    {
      std::lock_guard<std::mutex> lock(g_lock);
      g_choice = 2;
      g_commands.clear();
    }
    ASSERT_TRUE(settings.SetInt(CSettings::SETTING_AUDIOCDS_AUTOACTION, c.autoAction));
    ASSERT_TRUE(settings.SetBool(CSettings::SETTING_DVDS_AUTORUN, c.autorun));
    manager.OnStorageAdded("Stick", "/media/usb");
    EXPECT_TRUE(testsupport::Eventually([] {
      std::lock_guard<std::mutex> lock(g_lock);
      return !g_commands.empty();
    }));
    std::lock_guard<std::mutex> lock(g_lock);
    EXPECT_EQ(g_commands.front(), "Pictures|/media/usb");
    EXPECT_EQ(g_toasts.size(), 1u) << "no toast when asking";
  }
}

} // namespace

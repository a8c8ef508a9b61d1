/*
 * Checks that after WireServices the service tables, fetched with GetServices, answer from the
 * objects that own the data: settings, window system, application, add-on manager, databases and
 * so on. A typical test wires, fetches a table, calls a slot and compares the answer with what the
 * owner says directly, or sets a value on one side and reads it on the other. Many owners are
 * process-wide singletons made on first use, so the checks of the empty answers come before the
 * owner is made, often behind a test for whether it already exists. For the same reason paths,
 * flags, lookups and lists that a test changes are put back or cleared at its end. Tests that need
 * files, databases, discs or HTTP build them in a temporary folder.
 */
#include "application/ServiceWiring.h"
#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/kinds/SkinInfo.h"
#include "addons/test/AddonTestFolders.h"
#include "application/SaveFileStateServices.h"
#include "audio/dsp/ActiveAEDSPProcess.h"
#include "audio/dsp/AudioDSPManagerServices.h"
#include "audio/streams/AudioDSPServices.h"
#include "core/AutoBuffer.h"
#include "dialogs/DialogsServices.h"
#include "filesystem/ProtocolFactoryServices.h"
#include "filesystem/util/SubtitleServices.h"
#include "jobs/services/SysInfo.h"
#include "jobs/services/SysInfoServices.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"
#include "paths/URLServices.h"
#include "rendering/TextureBundleServices.h"
#include "rendering/gui/TextureManagerServices.h"
#include "settings/AdvancedSettingsServices.h"
#include "settings/MediaSettings.h"
#include "testsupport/HttpTestServers.h"
#include "windows/MediaWindowServices.h"

#include "application/ApplicationPlayer.h"
#include "items/FileItem.h"
#include "player/audioonly/PAPlayer.h"
#include "player/dvdplayer/DVDPlayer.h"
#include "player/selection/PlayerCoreFactory.h"

#include "application/AddonLookup.h"
#include "application/Application.h"
#include "application/ApplicationBuiltins.h"
#include "application/ApplicationPowerHandling.h"
#include "application/ApplicationPowerServices.h"
#include "application/ApplicationServices.h"
#include "application/CommandLineServices.h"
#include "application/LangInfo.h"
#include "application/PasswordManager.h"
#include "application/TestPatternWindow.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "commands/Builtins.h"
#include "commands/BuiltinsServices.h"
#include "commands/CallerRule.h"
#include "core/Archive.h"
#include "core/DateTimeServices.h"
#include "core/FileAccessServices.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/Variant.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "database/Dataset.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/CurlServices.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/DirectoryPromptServices.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/addons/AddonsDirectoryServices.h"
#include "filesystem/library/LibraryServices.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/protocols/MultiPathDirectoryServices.h"
#include "filesystem/protocols/NetworkShareServices.h"
#include "filesystem/protocols/OpticalDriveServices.h"
#include "filesystem/protocols/PluginDirectoryServices.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/RSSDirectoryServices.h"
#include "filesystem/protocols/RarManager.h"
#include "filesystem/protocols/RarManagerServices.h"
#include "filesystem/protocols/SAPServices.h"
#include "filesystem/protocols/SFTPSession.h"
#include "filesystem/protocols/ShoutcastFile.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/StackDirectoryServices.h"
#include "filesystem/protocols/lib/test/RarBuilder.h"
#include "filesystem/protocols/lib/test/RarFixtures.h"
#include "filesystem/sources/SourcesDirectoryServices.h"
#include "filesystem/sources/VirtualDirectory.h"
#include "filesystem/util/DriveServices.h"
#include "filesystem/util/Util.h"
#include "filesystem/util/UtilServices.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/LocalizeStrings.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/engine/GUIControlFactoryServices.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/GraphicContextLink.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "input/ButtonTranslator.h"
#include "input/keyboard/KeyboardLayoutManager.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"
#include "input/manager/InputManagerServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/FileItemListServices.h"
#include "items/ItemLabelFormatterServices.h"
#include "items/MediaSource.h"
#include "items/SortUtilsServices.h"
#include "items/StreamDetailsServices.h"
#include "jobs/Job.h"
#include "jobs/services/FileUtilsServices.h"
#include "jobs/services/RssManagerServices.h"
#include "paths/PathServices.h"
#include "paths/URL.h"
#include "pictures/PictureThumbServices.h"
#include "pictures/lib/TextureCache.h"
#include "platform/win32/MediaManager.h"
#include "platform/win32/MediaManagerServices.h"
#include "platform/win32/PowerManagerServices.h"
#include "platform/win32/Win32UtilServices.h"
#include "platform/win32/WinEventsServices.h"
#include "platform/win32/WinSystemWin32.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "player/core/PlayerCoreServices.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/streams/inputs/DVDInputStreamBluray.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlayContainer.h"
#include "player/video/RenderManager.h"
#include "player/videoplayer/RadioDataServices.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistPlayerServices.h"
#include "pvr/addons/PVRClient.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemServices.h"
#include "rendering/gui/GUIFontManager.h"
#include "rendering/gui/TextureManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/AdvancedSettingsServices.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/DisplaySettings.h"
#include "settings/DisplaySettingsServices.h"
#include "settings/MediaSettingsServices.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingAddonServices.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/AddonFixtures.h"
#include "testsupport/DiscImages.h"
#include "testsupport/ImageDriveProvider.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/TestControl.h"
#include "testsupport/VfsWiring.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/thumbs/VideoThumbLoader.h"
#include "video/windows/VideoWindowsServices.h"
#include "windows/TopWindowsServices.h"
#include "windows/ViewStateSettings.h"
#include "windows/WindowsServices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <limits>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

// The program's wiring connects each table to the subsystem that answers it.
TEST(ServiceWiring, PathSlotsAnswerFromTheirSubsystems)
{
  WireServices();
  WireServices(); // a second call changes nothing

  // The expected values are read from the advanced settings at the moment of comparison, so these
  // checks hold for whatever lists are set, including lists left empty, and not for fixed
  // defaults.
  const auto paths = GetServices<PathServices>();
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  EXPECT_EQ(paths->getPictureExtensions().Text(), advanced.pictureExtensions);
  EXPECT_EQ(paths->getMusicExtensions().Text(), advanced.GetMusicExtensions());
  EXPECT_EQ(paths->getVideoExtensions().Text(), advanced.videoExtensions);
  EXPECT_EQ(paths->getSubtitleExtensions().Text(), advanced.subtitleExtensions);
  EXPECT_EQ(paths->getPathSubstitutions(), advanced.pathSubstitutions);

  testsupport::CTempFolder folder("pemtar-wiring");
  // The temp path is shared by the whole process. The checks up to the restore are EXPECTs, which
  // carry on after a failure, so the old path is put back even when one of them fails.
  const std::string saved = CSpecialPaths::GetPath("temp");
  CSpecialPaths::SetTempPath(folder.Folder());
  EXPECT_EQ(paths->translatePath("special://temp/a.txt"),
            CSpecialPaths::TranslatePath("special://temp/a.txt"));
  CSpecialPaths::SetTempPath(saved);

  std::vector<std::string> files;
  ASSERT_TRUE(paths->getStackedFiles("stack:///a/b.avi , /a/c.avi", files));
  EXPECT_EQ(files, (std::vector<std::string>{"/a/b.avi", "/a/c.avi"}));
  EXPECT_EQ(paths->getFirstStackedFile("stack:///a/b.avi , /a/c.avi"), "/a/b.avi");
}

// The network slots answer empty until the application creates the network
// object and again after it is gone; host entries of the advanced settings
// reach the name cache that the path helpers ask.
TEST(ServiceWiring, NetworkSlotsAnswerFromTheNetworkObjectOnceItExists)
{
  WireServices();
  const auto application = GetServices<ApplicationServices>();
  const auto paths = GetServices<PathServices>();
  const auto urls = GetServices<URLServices>();
  const auto sysInfo = GetServices<SysInfoServices>();
  // The array is zero-filled and gethostname is told of one byte less than its size, 128 of 129,
  // so the name stays terminated even if the host name is cut off.
  char name[129] = {};
  ASSERT_EQ(0, gethostname(name, sizeof(name) - 1));

  // Run both before the network object is made and after it is deleted. The table pointers are
  // fetched once and kept, so the answers can change only if the slots look up the network object
  // at each call.
  const auto expectEmpty = [&] {
    EXPECT_FALSE(urls->isLocalHost("localhost"));
    // 0x7F000001 is the loopback address written as a number, the one interface a machine can be
    // expected to have, so a false here comes from the missing network object.
    EXPECT_FALSE(paths->hasInterfaceForAddress(0x7F000001));
    EXPECT_EQ("", application->getHostName());
    EXPECT_EQ("", sysInfo->getHostName());
    EXPECT_EQ("", sysInfo->getMacAddress());
    // Two tables ask the same question and want opposite answers while no network object exists:
    // the protocol factory takes the network as available, the subtitle code as not available. One
    // shared default for both would break one of them.
    EXPECT_TRUE(GetServices<ProtocolFactoryServices>()->isNetworkAvailable());
    EXPECT_FALSE(GetServices<SubtitleServices>()->isNetworkAvailable());
  };
  expectEmpty();

  // From here the same table pointers as before must give real answers, among them the local host
  // test for both the fixed name and the machine's own name.
  application->createNetwork();
  EXPECT_TRUE(urls->isLocalHost("localhost"));
  EXPECT_TRUE(urls->isLocalHost(name));
  EXPECT_EQ(name, application->getHostName());
  EXPECT_EQ(name, sysInfo->getHostName());
  const auto network = NETWORK::GetNetwork();
  // An ASSERT, because the next statements call through the pointer and the test cannot go on
  // without it.
  ASSERT_NE(nullptr, network);
  const auto first = network->GetFirstConnectedInterface();
  // A machine with no connected interface is allowed: first is then null, the expected MAC address
  // is the empty string and, further down, isNetworkConnected must be false.
  EXPECT_EQ(first ? first->GetMacAddress() : "", sysInfo->getMacAddress());
  EXPECT_EQ(network->IsAvailable(), GetServices<SubtitleServices>()->isNetworkAvailable());
  EXPECT_EQ(network->IsAvailable(), GetServices<MediaWindowServices>()->isNetworkUp());
  EXPECT_EQ(first != nullptr, GetServices<DialogsServices>()->isNetworkConnected());
  // A slot that had kept the object or its last answer would still return the host name in the
  // second round of empty checks.
  application->deleteNetwork();
  expectEmpty();

  // Short address forms are expanded without any network object: the last part fills the bytes
  // that remain, so 10 and 1 become the four bytes 10, 0, 0 and 1.
  EXPECT_EQ("10.0.0.1", paths->lookupHost("10.1"));
  // The .invalid domain is reserved and never resolves through DNS, so the address can come back
  // only from the entry added here.
  GetServices<AdvancedSettingsServices>()->addHostEntry("wiringbox.invalid", "198.51.100.4");
  EXPECT_EQ("198.51.100.4", paths->lookupHost("wiringbox.invalid"));
}

// The player's timing line subtracts the render manager's display latency,
// read from the advanced settings.
TEST(ServiceWiring, ThePlayerSubtractsTheRenderManagersDisplayLatency)
{
  WireServices();
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  // The latency lives in process-wide settings and is copied into the render manager by
  // UpdateDisplayLatency. Both steps are needed on the way in and again on the way out; restoring
  // the setting alone would leave 250 in the render manager.
  const float saved = advanced.videoDefaultLatency;
  advanced.videoDefaultLatency = 250.0f;
  CVRINRenderManager::Get().UpdateDisplayLatency();
  // Declared before the player that is given it, and so still alive when the player is destroyed
  // at the end of the inner block.
  IPlayerCallback callback;
  std::string info;
  {
    CDVDPlayer player(callback);
    player.GetGeneralInfo(info);
  }
  advanced.videoDefaultLatency = saved;
  CVRINRenderManager::Get().UpdateDisplayLatency();
  // The setting is in milliseconds and the line shows seconds: 250 / 1000 = 0.250, subtracted from
  // zero gives -0.250. The text is searched for, not compared whole, since the line carries other
  // figures too.
  EXPECT_NE(info.find("ad:-0.250"), std::string::npos) << info;
}

// A Blu-ray input's graphics become one forced group of image copies in the
// player's overlays (the input reuses its own images), and a title-set
// change drops them.
TEST(ServiceWiring, BlurayMenuGraphicsBecomeTheOverlaysOfThePlayer)
{
  WireServices();
  const auto player = GetServices<DVDPlayerServices>();
  // A picture of two by two pixels, one byte each, that index the palette. Position, size, source
  // size, pixels and palette all get distinct values, so that a field lost or swapped in the copy
  // shows up in the comparison.
  auto image = std::make_shared<BlurayOverlayImage>();
  image->data = {0, 1, 1, 0};
  image->linesize = 2;
  image->palette.assign(256, 0);
  image->palette[1] = 0xFFFF0000;
  image->x = 10;
  image->y = 20;
  image->width = 2;
  image->height = 2;
  image->sourceWidth = 1920;
  image->sourceHeight = 1080;
  // A separate copy of the image whose palette is then emptied. Indexed pixels without a palette
  // cannot be drawn, so this one must be left out: two images go into the group and one member
  // comes out.
  auto unusable = std::make_shared<BlurayOverlayImage>(*image);
  unusable->palette.clear();
  BlurayOverlayGroup group;
  group.startTime = 900000.0;
  group.images = {image, unusable};

  CDVDOverlayContainer overlays;
  player->addOverlay(overlays, group);
  // Together these two lines drop the last owners of the source image. What is checked from here
  // on must therefore be the overlay's own memory; an overlay that merely pointed at the image
  // would now read freed bytes.
  group.images.clear();
  image.reset();
  ASSERT_EQ(overlays.GetSize(), 1u);
  const CDVDOverlay* added = overlays.Overlays()[0];
  ASSERT_TRUE(added->IsOverlayType(OverlayType::Group));
  EXPECT_TRUE(added->forced);
  EXPECT_EQ(added->startTime, 900000.0);
  // The downcasts here and below are unchecked at run time. They rest on the IsOverlayType
  // assertions just before them, so an assertion must stay ahead of its cast.
  const auto& members = static_cast<const CDVDOverlayGroup*>(added)->overlays;
  ASSERT_EQ(members.size(), 1u);
  ASSERT_TRUE(members[0]->IsOverlayType(OverlayType::Image));
  const auto* copy = static_cast<const CDVDOverlayImage*>(members[0]);
  // Comparing the fields as one vector prints all the values on a mismatch. The last one, 256, is
  // the number of palette entries taken from the size of the source palette.
  EXPECT_EQ(std::vector<int>({copy->x, copy->y, copy->width, copy->height, copy->sourceWidth,
                              copy->sourceHeight, copy->paletteColors}),
            std::vector<int>({10, 20, 2, 2, 1920, 1080, 256}));
  // The explicit length of 4 is needed: the pixel data starts with a zero byte, and a string built
  // without a length would end there and compare nothing.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy->data), 4), std::string("\0\1\1\0", 4));
  EXPECT_EQ(copy->palette[1], 0xFFFF0000u);

  player->clearOverlays(overlays);
  EXPECT_EQ(overlays.GetSize(), 0u);
}

// Device objects reach the window system once it exists; asking never
// makes it.
TEST(ServiceWiring, DeviceObjectsReachTheWindowSystemOnceItExists)
{
  WireServices();
  const auto d3d = GetServices<D3DResourceServices>();
  // The window system is a singleton that stays for the process. If another test made it first,
  // the empty answers can no longer be seen, so that part is passed over and the rest still runs.
  if (CWinSystemWin32DX::GetCreatedInstance() == nullptr)
  {
    EXPECT_EQ(nullptr, d3d->getRenderSystem());
    // Asked again after the slot was called: the first check shows the answer is null, this one
    // that asking did not bring the window system to life.
    EXPECT_EQ(nullptr, CWinSystemWin32DX::GetCreatedInstance());
  }
  CWinSystemWin32DX& system = CWinSystemWin32DX::GetInstance();
  // The cast to the base class matters: a base's address can differ from that of the whole object
  // when a class has several bases, and the slot returns the base pointer.
  EXPECT_EQ(static_cast<CRenderSystemDX*>(&system), d3d->getRenderSystem());
}

// The graphic context draws on and sizes the window system once it exists.
TEST(ServiceWiring, GraphicContextReachesTheWindowSystemOnceItExists)
{
  WireServices();
  const auto context = GetServices<GraphicContextServices>();
  // The same guard as for the device objects: the two null answers can be seen only while nothing
  // in the process has made the window system.
  if (CWinSystemWin32DX::GetCreatedInstance() == nullptr)
  {
    EXPECT_EQ(nullptr, context->getRenderSystem());
    EXPECT_EQ(nullptr, context->getWinSystem());
  }
  CWinSystemWin32DX& system = CWinSystemWin32DX::GetInstance();
  // One object is handed out under two roles, as the render system to draw with and as the window
  // system to size. Each expected pointer is cast to the type that the slot is compared as.
  EXPECT_EQ(context->getRenderSystem(), static_cast<CRenderSystemBase*>(&system));
  EXPECT_EQ(context->getWinSystem(), static_cast<CWinSystemWin32*>(&system));
  // Without a playing application no video plays.
  EXPECT_FALSE(context->isPlayingVideo());
}

// The window procedure and the utilities read and set the application's
// flags once it exists; before, they answer as nothing filled them.
TEST(ServiceWiring, PlatformSlotsAnswerFromTheApplicationOnceItExists)
{
  WireServices();
  const auto events = GetServices<WinEventsServices>();
  const auto util = GetServices<Win32UtilServices>();
  // These checks need a process in which nobody has asked for the application yet. Once it is made
  // it stays, and the answers come from its flags.
  if (CApplication::GetCreatedInstance() == nullptr)
  {
    // Both setters have nowhere to store the value and must drop it quietly. The next check shows
    // that: the GUI still counts as rendered although false was just set.
    events->setRenderGUI(false);
    events->setAppFocused(false);
    EXPECT_TRUE(events->getRenderGUI());
    EXPECT_TRUE(util->usePlatformDirectories());
    EXPECT_EQ(nullptr, CApplication::GetCreatedInstance());
  }

  CApplication& app = CApplication::GetInstance();
  // The flags belong to the one application object that later tests use too, so they are saved
  // here and written back after the loop.
  const bool render = app.m_renderGUI;
  const bool focused = app.m_AppFocused;
  const bool platform = app.UsePlatformDirectories();
  // The three values force a change in both directions, false to true and true to false, whatever
  // the flags held at the start. A setter or getter stuck on one value fails in at least one
  // round.
  for (const bool value : {false, true, false})
  {
    SCOPED_TRACE(value);
    events->setRenderGUI(value);
    EXPECT_EQ(value, app.m_renderGUI.load());
    EXPECT_EQ(value, events->getRenderGUI());
    events->setAppFocused(value);
    EXPECT_EQ(value, app.m_AppFocused.load());
    // This flag is checked the other way round: it is set on the application and read through the
    // slot, since the table is used here just to ask for it.
    app.SetPlatformDirectories(value);
    EXPECT_EQ(value, util->usePlatformDirectories());
  }
  app.m_renderGUI = render;
  app.m_AppFocused = focused;
  app.SetPlatformDirectories(platform);
}

// The window system answers the display settings from its registration until
// it is destroyed; before and after, every slot answers empty.
TEST(ServiceWiring, DisplaySettingsSlotsAnswerFromTheRegisteredWindowSystem)
{
  WireServices();
  CDisplaySettings& table = CDisplaySettings::Get();
  // The display table is shared by the process, so it is emptied first and again at the end. In
  // between it holds exactly the three modes added below.
  table.Clear();
  for (const auto& [width, height, rate] :
       {std::tuple{1920, 1080, 60.0f}, {1920, 1080, 50.0f}, {1280, 720, 60.0f}})
  {
    // Of the three modes, 1920 x 1080 at 60 Hz goes into the fixed desktop entry and the other two
    // are appended. The refresh rate and screen are set by hand because the constructor is not
    // given them.
    CDisplayResolution mode(0.0f, width, height, std::to_string(width));
    mode.screen = 0;
    mode.refreshRate = rate;
    if (width == 1920 && rate == 60.0f)
      table.SetResolutionInfo(ResDesktop, mode);
    else
      table.AddResolutionInfo(mode);
  }

  const auto display = GetServices<DisplaySettingsServices>();
  // Two candidate rates, with the desktop entry placed second. A default that just took the first
  // of the list would return index 17 and not the desktop's.
  const std::vector<DisplayRefreshRate> rates = {{50.0f, 17}, {60.0f, ResDesktop}};
  // The text passed in tells the two rounds apart in a failure message. updateResolutions has no
  // result to compare; it is called to show that it can run with no window system registered.
  const auto expectEmpty = [&](const char* when) {
    EXPECT_FALSE(display->canDoWindowed()) << when;
    display->updateResolutions();
    EXPECT_EQ(display->getNumScreens(), 0) << when;
    // The result is tested as present or absent here, and dereferenced further down. No window
    // system gives no answer at all, which differs from a window system that found no modes.
    EXPECT_FALSE(display->screenResolutions(0, 60.0f)) << when;
    EXPECT_TRUE(display->refreshRates(0, 1920, 1080, 0).empty()) << when;
    EXPECT_FALSE(display->defaultRefreshRate(0, rates)) << when;
  };

  expectEmpty("before");
  {
    // The block sets the lifetime of the window system. Nothing unregisters it by hand: its
    // destruction at the closing brace has to end the registration, and the second round of empty
    // checks depends on that.
    CWinSystemWin32 system;
    system.RegisterWithDisplaySettings();
    EXPECT_EQ(display->canDoWindowed(), system.CanDoWindowed());
    EXPECT_EQ(display->getNumScreens(), system.GetNumScreens());

    const auto modes = display->screenResolutions(0, 60.0f);
    // The static functions of the base class read the same display table directly, which gives a
    // second way to the answer that does not pass through the slots.
    const auto systemModes = CWinSystemBase::ScreenResolutions(0, 60.0f);
    ASSERT_TRUE(modes);
    ASSERT_EQ(modes->size(), systemModes.size());
    // Two empty lists would be equal as well, so the list is also required to hold something. The
    // same is done for the refresh rates.
    EXPECT_FALSE(systemModes.empty());
    for (size_t i = 0; i < systemModes.size(); ++i)
    {
      EXPECT_EQ((*modes)[i].screenWidth, systemModes[i].screenWidth) << i;
      EXPECT_EQ((*modes)[i].screenHeight, systemModes[i].screenHeight) << i;
      EXPECT_EQ((*modes)[i].flags, systemModes[i].flags) << i;
      EXPECT_EQ((*modes)[i].index, systemModes[i].index) << i;
    }

    // The arguments are screen, width, height and flags. With the table above, the two modes of
    // 1920 x 1080, at 50 and 60 Hz, are the ones that fit the requested size.
    const auto wiredRates = display->refreshRates(0, 1920, 1080, 0);
    const auto systemRates = CWinSystemBase::RefreshRates(0, 1920, 1080, 0);
    ASSERT_EQ(wiredRates.size(), systemRates.size());
    EXPECT_FALSE(systemRates.empty());
    for (size_t i = 0; i < systemRates.size(); ++i)
    {
      EXPECT_EQ(wiredRates[i].refreshRate, systemRates[i].refreshRate) << i;
      EXPECT_EQ(wiredRates[i].index, systemRates[i].index) << i;
    }

    const auto standard = display->defaultRefreshRate(0, rates);
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->index, CWinSystemBase::DefaultRefreshRate(0, rates).index);
    // The desktop mode was stored at 60 Hz, so of the rates 50 and 60 the second is the default,
    // and its index is the desktop entry's.
    EXPECT_EQ(standard->index, ResDesktop);
  }
  expectEmpty("after");
  table.Clear();
}

// The application settings from the project's definitions, initialised and
// not loaded yet (while advancedsettings.xml is read into them).
class ServiceWiringSettings : public settingstest::ShippedSettingsTest
{};

// The GUI's creation loads the shipped key maps from the system folder; the
// clean-up forgets them.
TEST_F(ServiceWiringSettings, TheShippedKeyMapsLoadFromTheSystemFolder)
{
  WireServices();
  CButtonTranslator& translator = CButtonTranslator::GetInstance();
  // The key is made from its name in the same way a key map names it, so the lookup does not
  // depend on a numeric key code written here.
  const CKey up(CButtonTranslator::TranslateKeyboardString("up"), 0);

  EXPECT_FALSE(translator.Load()) << "no key map in the system folder yet";
  // The shipped folder is linked into the test's system folder and not copied, so the files read
  // are the very ones in the source tree. The first Load above had to fail because the link was
  // not there yet.
  std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "keymaps",
                                            Path("vrin/system/keymaps"));
  ASSERT_TRUE(translator.Load());
  // The number is what the shipped maps bind to the up key in the global section. It has to be
  // changed here when that binding changes. After Clear the same lookup must fall back to 0.
  EXPECT_EQ(3, translator.GetGlobalAction(up).GetID());
  translator.Clear();
  EXPECT_EQ(0, translator.GetGlobalAction(up).GetID());
}

// The settings' load reads the shipped player configuration; the player
// wrapper creates the chosen core through it.
TEST_F(ServiceWiringSettings, ThePlayerWrapperCreatesTheConfiguredPlayers)
{
  WireServices();
  // The configuration has to be in place before OnSettingsLoaded, which is the call that reads it.
  // Linking it afterwards would leave the factory without the shipped players.
  std::filesystem::create_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "playercorefactory.xml",
                                  Path("vrin/system/playercorefactory.xml"));
  CPlayerCoreFactory& factory = CPlayerCoreFactory::GetInstance();
  factory.OnSettingsLoaded();
  // No such song exists on disk. The choice is made from the path and the MIME type given here,
  // without the file being opened.
  CFileItem song("/music/song.flac", false);
  song.SetMimeType("audio/flac");
  EXPECT_EQ(factory.GetDefaultPlayer(song), factory.GetPlayerCore("PAPlayer"));

  // The callback outlives the wrapper because it is declared first and locals are destroyed in
  // reverse order.
  IPlayerCallback callback;
  CApplicationPlayer wrapper;
  wrapper.CreatePlayer(factory.GetDefaultPlayer(song), callback);
  // The wrapper hides which core it made, so the type of the inner object is asked with
  // dynamic_cast, which gives null both for a wrong type and for no player at all.
  EXPECT_NE(dynamic_cast<PAPlayer*>(wrapper.GetInternal().get()), nullptr);
  // Each player is closed before the next is created, and the last one before the wrapper goes
  // away, so no core is left holding the callback.
  wrapper.ClosePlayer();
  // Here the core is picked by its number and not through a file item, which checks the second of
  // the two ways a player can be named.
  wrapper.CreatePlayer(1, callback);
  EXPECT_NE(dynamic_cast<CDVDPlayer*>(wrapper.GetInternal().get()), nullptr);
  wrapper.ClosePlayer();
}

// Create loads the shipped keyboard layouts from the system folder.
TEST_F(ServiceWiringSettings, TheShippedKeyboardLayoutsLoadFromTheSystemFolder)
{
  WireServices();
  // Without a layout folder Load reports failure and does not pass silently with no layouts. The
  // link made next turns the same call into a success.
  EXPECT_FALSE(CKeyboardLayoutManager::GetInstance().Load()) << "no layout in the system folder";
  std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) /
                                                "keyboardlayouts",
                                            Path("vrin/system/keyboardlayouts"));
  ASSERT_TRUE(CKeyboardLayoutManager::GetInstance().Load());
  // One layout is looked up by name, and the total is not compared, so that layouts can be added
  // to the shipped folder without touching this test.
  EXPECT_EQ(1u, CKeyboardLayoutManager::GetInstance().GetLayouts().count("English QWERTY"));
  // The manager is a singleton and would otherwise carry the loaded layouts into later tests.
  CKeyboardLayoutManager::GetInstance().Unload();
}

// The label formatter reads the extension setting of the initialised
// settings, and its titles from the path utilities.
TEST_F(ServiceWiringSettings, LabelFormatterSlotsAnswerFromSettingsAndPaths)
{
  WireServices();
  const auto labels = GetServices<ItemLabelFormatterServices>();
  // Both values are tried in turn: a slot that always gave the same answer, or that read the
  // setting just once, would fail in one of the two rounds.
  for (const bool on : {true, false})
  {
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_FILELISTS_SHOWEXTENSIONS, on));
    EXPECT_EQ(labels->showFileExtensions(), on);
  }
  // A folder's title is its last path part without the trailing slash, so "/media/music/Album/"
  // gives "Album". The second argument says that the path is a folder.
  EXPECT_EQ(labels->getTitleFromPath("/media/music/Album/", true), "Album");
}

// Plug-in scripts' sort methods read the list settings as they stand.
TEST_F(ServiceWiringSettings, PluginFolderReadsTheListSettings)
{
  WireServices();
  const auto plugins = GetServices<PluginDirectoryServices>();
  CSettings& settings = CSettings::Get();
  for (const bool on : {true, false})
  {
    // SetBool reports whether the value was taken. It is asserted because a refused change would
    // make the comparison below one against an old value.
    ASSERT_TRUE(settings.SetBool(CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING, on));
    EXPECT_EQ(plugins->getSettingBool(CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING), on);
  }
  // The format holds percent signs and a space and must arrive unchanged; the slot returns the raw
  // setting and does not fill in its placeholders.
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_MUSICFILES_TRACKFORMAT, "%N %T"));
  EXPECT_EQ(plugins->getSettingString(CSettings::SETTING_MUSICFILES_TRACKFORMAT), "%N %T");
}

// Feed listings read the bandwidth setting and the advanced feed size limit.
TEST_F(ServiceWiringSettings, FeedSlotsAnswerFromTheSettings)
{
  WireServices();
  const auto feeds = GetServices<RSSDirectoryServices>();
  ASSERT_TRUE(CSettings::Get().SetInt(CSettings::SETTING_NETWORK_BANDWIDTH, 2000));
  EXPECT_EQ(feeds->getBandwidth(), 2000);

  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  // Puts the defaults in place, so that the first limit compared is the default one: 64 * 1024 *
  // 1024 = 67108864 bytes. Starting the product with a size_t keeps the whole of it in that type.
  advanced.Initialize();
  EXPECT_EQ(feeds->getMaxFeedSize(), size_t{64} * 1024 * 1024);
  advanced.maxFeedSize = 1000;
  EXPECT_EQ(feeds->getMaxFeedSize(), 1000u);
  // Resets the limit. The advanced settings are shared, and a limit of 1000 bytes left behind
  // would apply to feeds read by later tests.
  advanced.Initialize();
}

// The lower layers reach the graphic context once it exists; the wiring
// never creates it.
TEST(ServiceWiring, GraphicContextLinkAnswersFromTheGraphicContext)
{
  WireServices();
  const auto link = GetServices<GraphicContextLink>();
  // Checks that need a process without a graphic context. They include the two setters below,
  // which must do nothing and, as the last check of the block shows, must not make the context in
  // order to store a value.
  if (CGraphicContext::Created() == nullptr)
  {
    EXPECT_EQ(link->guiLock(), nullptr);
    EXPECT_EQ(link->getStereoMode(), 0);
    link->setNextStereoMode(RenderStereoModeSplitHorizontal);
    link->setVideoResolution(ResDesktop, true);
    // Callers use the transform without a null check of their own, so even with no context the
    // link hands out a real object, marked as the identity.
    ASSERT_NE(link->getFinalTransform(), nullptr);
    EXPECT_TRUE(link->getFinalTransform()->identity);
    EXPECT_EQ(CGraphicContext::Created(), nullptr);
  }

  CGraphicContext& context = CGraphicContext::GetInstance();
  EXPECT_EQ(CGraphicContext::Created(), &context);
  EXPECT_EQ(link->guiLock(), &context);
  // Addresses are compared, not contents: the link has to point at the context's own matrix, so
  // that later changes to it are seen by whoever asks.
  EXPECT_EQ(link->getFinalTransform(), &context.GetGUIMatrix());

  // This thread stands for the main thread, so that applying a mode or a
  // resolution runs here rather than waiting for a main loop.
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger;
  messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
    table.isApplicationThread = [] { return true; };
  });
  // The mode in force is kept so that it can be set again through the link once the checks are
  // done.
  const RenderStereoMode saved = context.GetStereoMode();
  link->setNextStereoMode(RenderStereoModeSplitHorizontal);
  link->setNextStereoMode(RenderStereoModeUndefined); // never stored
  EXPECT_EQ(context.GetNextStereoMode(), RenderStereoModeSplitHorizontal);
  // setNextStereoMode just notes the mode; Flip is what makes it current. That is why
  // getStereoMode is asked after this call and why the restore below needs a Flip of its own.
  context.Flip({});
  EXPECT_EQ(link->getStereoMode(), RenderStereoModeSplitHorizontal);
  link->setNextStereoMode(saved);
  context.Flip({});
  EXPECT_EQ(link->getStereoMode(), saved);

  link->setVideoResolution(ResWindow, true);
  EXPECT_EQ(context.GetVideoResolution(), ResWindow);
}

// The messenger asks the application only once its Create stage has run;
// before, no thread is the main thread and nothing stops.
TEST(ServiceWiring, MessengerAsksTheApplicationOnceCreated)
{
  WireServices();
  // Created is not the same question as GetCreatedInstance. Merely asking for the instance, as
  // other tests here do, must leave Created null; it waits for the application's Create stage.
  ASSERT_EQ(CApplication::Created(), nullptr);
  const auto messenger = GetServices<MIVO::MESSAGING::MessengerServices>();
  // A false answer alone would not show much, since a slot that nobody filled could give it too.
  // Checking that the slots are filled shows that the answers below come from the wiring.
  EXPECT_TRUE(messenger->isApplicationThread.IsFilled());
  EXPECT_TRUE(messenger->isStopping.IsFilled());
  EXPECT_FALSE(messenger->isApplicationThread());
  EXPECT_FALSE(messenger->isStopping());
  EXPECT_EQ(CApplication::Created(), nullptr);
}

// Commands are known to the key maps and run for the lower layers; before
// the application exists a window command runs on the caller's thread.
TEST(ServiceWiring, BuiltinSlotsAnswerFromTheRegistry)
{
  WireServices();
  // Registers the commands with the registry that the key maps ask. Without this step even "Quit"
  // would be unknown to the translator.
  CApplicationBuiltins::Register();
  ASSERT_EQ(CApplication::Created(), nullptr);
  // The third row is the same command as the second without its argument: a command that needs a
  // parameter does not count as known when it is missing, so a key map line with that slip is
  // refused.
  for (const auto& [text, known] : {std::pair{"Quit", true},
                                    {"SetVolume(10)", true},
                                    {"SetVolume", false},
                                    {"NoSuchCommand", false}})
  {
    // Reset in each round, so that the action number of a known command cannot carry over and hide
    // that an unknown one left the variable alone.
    int action = ActionNone;
    EXPECT_EQ(CButtonTranslator::TranslateActionString(text, action), known) << text;
    EXPECT_EQ(action, known ? ActionBuiltinFunction : ActionNone) << text;
  }

  const auto builtins = GetServices<BuiltinsServices>();
  // An empty result means that the command was not handed to a GUI thread, which leaves the caller
  // to run it. The command named here is therefore not carried out by this call.
  EXPECT_EQ(builtins->runOnGuiThread("Quit", CCaller()), std::nullopt);
  EXPECT_EQ(builtins->getShutdownState(), 0) << "no settings yet";
}

// The command line, the media settings and the application's steps reach
// the one play queue; without an application its questions about the
// player answer "nothing plays".
TEST(ServiceWiring, PlayQueueSlotsReachTheQueue)
{
  WireServices();
  ASSERT_EQ(CApplication::Created(), nullptr);
  PLAYLIST::CPlayListPlayer& queue = PLAYLIST::CPlayListPlayer::GetInstance();
  // The queue lives for the whole process, so the list is emptied first; the size of 1 expected
  // below counts on that.
  queue.ClearPlaylist(PLAYLIST::PlaylistVideo);

  const auto commandLine = GetServices<CommandLineServices>();
  CFileItemList items;
  // The constructor is given the label, the path is set on the line after. The item is shared with
  // the list and used again further down for playFile.
  auto item = std::make_shared<CFileItem>("clip");
  item->SetPath("/clip.mkv");
  items.Add(item);
  commandLine->addToPlaylist(PLAYLIST::PlaylistVideo, items);
  EXPECT_EQ(1, commandLine->getPlaylistSize(PLAYLIST::PlaylistVideo));
  commandLine->setCurrentPlaylist(PLAYLIST::PlaylistVideo);
  EXPECT_EQ(PLAYLIST::PlaylistVideo, commandLine->getCurrentPlaylist());
  // Three tables of different libraries ask for the current list. Each must report the video list
  // set through the command line's table, which shows that they share one queue.
  EXPECT_EQ(PLAYLIST::PlaylistVideo, GetServices<ApplicationServices>()->currentPlaylist());
  EXPECT_EQ(PLAYLIST::PlaylistVideo, GetServices<WindowsServices>()->getCurrentPlaylist());
  EXPECT_FALSE(commandLine->isPartyModeEnabled());

  const auto media = GetServices<MediaSettingsServices>();
  // Repeat and shuffle are written through the media settings' table and read elsewhere, repeat on
  // the queue itself and shuffle through the command line's table. Both are switched off again
  // afterwards.
  media->setPlaylistRepeat(PLAYLIST::PlaylistVideo, PLAYLIST::RepeatAll);
  EXPECT_EQ(PLAYLIST::RepeatAll, queue.GetRepeat(PLAYLIST::PlaylistVideo));
  media->setPlaylistShuffle(PLAYLIST::PlaylistVideo, true);
  EXPECT_TRUE(commandLine->isShuffled(PLAYLIST::PlaylistVideo));
  media->setPlaylistShuffle(PLAYLIST::PlaylistVideo, false);
  media->setPlaylistRepeat(PLAYLIST::PlaylistVideo, PLAYLIST::RepeatOff);

  const auto players = GetServices<PlaylistPlayerServices>();
  EXPECT_TRUE(players->isPlaying.IsFilled());
  EXPECT_FALSE(players->isPlaying());
  EXPECT_FALSE(players->hasPlayer());
  // Compared with the window manager's own answer and not a fixed number, because which window is
  // active depends on what ran earlier in the process.
  EXPECT_EQ(CGUIWindowManager::GetInstance().GetActiveWindow(), players->getActiveWindow());
  // Without an application nothing starts.
  EXPECT_EQ(0, players->playFile(*item, false));
  // Playing was refused, and the refusal must not touch the queue: the item added above is still
  // its one entry.
  EXPECT_EQ(1, commandLine->getPlaylistSize(PLAYLIST::PlaylistVideo));

  GetServices<ApplicationServices>()->clearPlaylists();
  EXPECT_EQ(0, commandLine->getPlaylistSize(PLAYLIST::PlaylistVideo));
  // Clearing the lists does not by itself have to change which list is current, so that is put
  // back as well for the tests that follow.
  commandLine->setCurrentPlaylist(PLAYLIST::PlaylistNone);
}

// The program's window table registers the player's dialogs with their
// modality and load type, and the shut-down deletes them.
TEST(ServiceWiring, TheWindowTableHoldsThePlayerDialogs)
{
  WireServices();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  // Fills the manager with the program's built-in windows. They are kept until DestroyWindows, so
  // pointers from GetWindow must not be used after that call.
  manager.CreateWindows();
  struct Row
  {
    int id;
    bool modal;
    CGUIWindow::LOAD_TYPE load;
  };
  // A dialog moved to another load type or changed between modal and non-modal fails on its own
  // row. The seek bar, the volume bar and the mute sign are the non-modal ones, loaded when the
  // GUI starts.
  const Row rows[] = {
      {WindowDialogSeekBar, false, CGUIWindow::LOAD_ON_GUI_INIT},
      {WindowDialogSlider, true, CGUIWindow::KEEP_IN_MEMORY},
      {WindowDialogVolumeBar, false, CGUIWindow::LOAD_ON_GUI_INIT},
      {WindowDialogMuteBug, false, CGUIWindow::LOAD_ON_GUI_INIT},
      {WindowDialogPlayerControls, true, CGUIWindow::KEEP_IN_MEMORY},
      {WindowDialogSubMenu, true, CGUIWindow::LOAD_EVERY_TIME},
      {WindowDialogShutdownMenu, true, CGUIWindow::KEEP_IN_MEMORY},
      {WindowDialogTextViewer, true, CGUIWindow::KEEP_IN_MEMORY},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.id);
    const CGUIWindow* window = manager.GetWindow(row.id);
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(window->IsDialog());
    EXPECT_EQ(row.modal, window->IsModalDialog());
    EXPECT_EQ(row.load, window->GetLoadType());
  }
  manager.DestroyWindows();
  EXPECT_EQ(nullptr, manager.GetWindow(WindowDialogSeekBar));
}

// The screens around the menus are built in with their load policies and
// stacking; the application answers their questions.
TEST(ServiceWiring, TheTopWindowsAreBuiltInAndAnswerTheApplication)
{
  WireServices();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.CreateWindows();
  // One expected window: its id, whether it is a dialog, when it is loaded, and its render order,
  // which decides how it stacks over the others.
  struct Row
  {
    int id;
    bool dialog;
    CGUIWindow::LOAD_TYPE load;
    int order;
  };
  // Normal screens share order 0. The three overlays sit at the top of the int range: the dimming
  // at 2147483647, the largest 32-bit value, the pointer one below and the debug text two below,
  // so the dimming also covers the other two.
  const Row rows[] = {
      {WindowHome, false, CGUIWindow::KEEP_IN_MEMORY, 0},
      {WindowLoginScreen, false, CGUIWindow::KEEP_IN_MEMORY, 0},
      {WindowWeather, false, CGUIWindow::KEEP_IN_MEMORY, 0},
      {WindowScreensaver, false, CGUIWindow::LOAD_EVERY_TIME, 0},
      {WindowStartupSplash, false, CGUIWindow::LOAD_ON_GUI_INIT, 0},
      {WindowStartup, false, CGUIWindow::LOAD_EVERY_TIME, 0},
      {WindowPointer, true, CGUIWindow::LOAD_ON_GUI_INIT, 2147483646},
      {WindowDebugInfo, true, CGUIWindow::LOAD_EVERY_TIME, 2147483645},
      {WindowScreensaverDim, true, CGUIWindow::LOAD_EVERY_TIME, 2147483647},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.id);
    const CGUIWindow* window = manager.GetWindow(row.id);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(row.dialog, window->IsDialog());
    // None of these windows is modal, not even the three that are dialogs: they lie over the other
    // screens without taking the input away from them.
    EXPECT_FALSE(window->IsModalDialog());
    EXPECT_EQ(row.load, window->GetLoadType());
    EXPECT_EQ(row.order, window->GetRenderOrder());
  }
  manager.DestroyWindows();

  CApplicationPowerHandling& power = CApplicationPowerHandling::GetInstance();
  // The lock state is a plain member of an object shared by the process, so it is saved and
  // written back around the check.
  const int lock = power.m_iScreenSaveLock;
  GetServices<TopWindowsServices>()->setScreensaverLockState(-1);
  EXPECT_EQ(-1, power.m_iScreenSaveLock);
  power.m_iScreenSaveLock = lock;
  EXPECT_FALSE(GetServices<TopWindowsServices>()->isPlaying());
  // The slot is looked at and not called; calling it would bring up the splash window.
  EXPECT_TRUE(GetServices<ApplicationServices>()->activateSplashWindow.IsFilled());
}

// The plug-in folder asks the application only once it exists; until then
// it waits on no main thread and nothing stops it.
TEST(ServiceWiring, PluginFolderAsksTheApplicationOnceCreated)
{
  WireServices();
  ASSERT_EQ(CApplication::Created(), nullptr);
  // The two questions are the ones a script's folder asks while it waits. They are checked as
  // filled first, because an unfilled slot could answer false as well.
  const auto plugins = GetServices<PluginDirectoryServices>();
  EXPECT_TRUE(plugins->isApplicationThread.IsFilled());
  EXPECT_TRUE(plugins->isApplicationStopping.IsFilled());
  EXPECT_FALSE(plugins->isApplicationThread());
  EXPECT_FALSE(plugins->isApplicationStopping());
  // Asked again at the end to show that the two calls did not start the application on their way
  // to an answer.
  EXPECT_EQ(CApplication::Created(), nullptr);
}

// A plug-in path or a feed entry naming an add-on that is not installed
// goes to the add-on installer.
TEST(ServiceWiring, InstallRequestsGoToTheAddonInstaller)
{
  WireServices();
  // Just the presence of the slots is checked. Neither is called, so no install is started and no
  // dialog is needed.
  EXPECT_TRUE(GetServices<PluginDirectoryServices>()->installModal.IsFilled());
  EXPECT_TRUE(GetServices<RssManagerServices>()->installModal.IsFilled());
}

// The add-on folders ask the skin's textures for category icons, the
// videodb:// folders for their default icons.
TEST(ServiceWiring, AddonTypesAndVersionsAnswerFromTheAddonSystem)
{
  WireServices();
  const auto addons = GetServices<AddonServices>();
  EXPECT_EQ("vrin.gui.skin", addons->translateType(2, false));
  // Names are matched with their case: the lower-case name gives its type number, while the same
  // name in capitals on the next line is unknown and gives 0.
  EXPECT_EQ(6, addons->typeFromName("vrin.python.weather"));
  EXPECT_EQ(0, addons->typeFromName("VRIN.PYTHON.WEATHER"));
  EXPECT_EQ("DefaultAddonScreensaver.png", addons->getTypeIcon(14));
  // A tilde sorts before the end of the string, so a release candidate is older than its release.
  // The next line needs numeric comparison of the parts: 9 is less than 10, although "1.9" comes
  // after "1.10" as text.
  EXPECT_TRUE(addons->isVersionLower("1.0~rc1", "1.0"));
  EXPECT_TRUE(addons->isVersionLower("1.9", "1.10"));
  // The number before the colon is an epoch and outweighs the rest, so "1:0.1" is newer than
  // "9.9", which has none and counts as 0.
  EXPECT_FALSE(addons->isVersionLower("1:0.1", "9.9"));
  // Setting definitions may name a type with the mivo prefix and not the vrin one used above; the
  // translation has to accept that spelling as well.
  EXPECT_EQ(23, GetServices<SettingAddonServices>()->translateAddonType("mivo.resource.language"));
}

TEST(ServiceWiring, AddonFoldersAskTheTextureManager)
{
  WireServices();
  // Both sides are asked at the same moment, so the comparison holds whether or not a skin with
  // this texture is loaded.
  EXPECT_EQ(GetServices<AddonsDirectoryServices>()->hasTexture("DefaultAddonLookAndFeel.png"),
            CGUITextureManager::GetInstance().HasTexture("DefaultAddonLookAndFeel.png"));
  // With no skin loaded both sides may well answer false, and an unfilled slot could do the same,
  // hence the separate check that the slot is filled.
  EXPECT_TRUE(GetServices<VideoDatabaseServices>()->hasTexture.IsFilled());
  EXPECT_EQ(GetServices<VideoDatabaseServices>()->hasTexture("DefaultGenre.png"),
            CGUITextureManager::GetInstance().HasTexture("DefaultGenre.png"));
}

// The addons:// listings of repositories and searches read the add-on
// database once the database manager made it.
TEST(ServiceWiring, AddonFoldersListTheAddonDatabase)
{
  WireServices();
  const testsupport::CTempFolder folder("pemtar-wiring-addondb");
  // Sends the databases to the temporary folder. It is declared after that folder and so destroyed
  // before it, while the folder still exists.
  dbtest::CScopedDatabaseFolder databases(folder);
  WireAddons();
  const auto directory = GetServices<AddonsDirectoryServices>();
  AddonRecords before;
  // The databases have not been set up yet. The slot must report failure here, and not an empty
  // list passed off as success.
  EXPECT_FALSE(directory->getRepositoryAddons("repo.a", before));

  CDatabaseManager::GetInstance().Initialize(true);
  {
    // The inner block ends this connection to the database before the slots under test open one of
    // their own.
    CAddonDatabase database;
    ASSERT_TRUE(database.Open());
    ADDON::AddonProps props("plugin.found", ADDON::ADDON_PLUGIN, "1.2.0", "1.0.0");
    props.name = "Found it";
    // The dependency does double duty: its id must appear in the record's set of dependencies, and
    // because it names the Python interface, its version becomes the record's pythonApiVersion.
    props.dependencies = {{"vrin.python", {ADDON::AddonVersion("2.0.0"), false}}};
    // AddRepository returns a number above 0 when the repository was stored. Asserted, since the
    // listings below are meaningless without the row.
    ASSERT_GT(database.AddRepository("repo.a",
                                     {ADDON::CAddonMgr::GetInstance().AddonFromProps(props)}, "sum",
                                     ADDON::AddonVersion("1.0.0")),
              0);
  }

  // One way of listing: a call that fills the records and gives its status, with the status and
  // the ids it should produce.
  struct Case
  {
    const char* name;
    std::function<bool(AddonRecords&)> list;
    bool result;
    std::vector<std::string> ids;
  };
  // The cases differ in how failure looks. A repository that is not stored answers false, whereas
  // a search without a hit succeeds with nothing in it. The two must not be mixed up by code that
  // calls the slots.
  const Case cases[] = {
      {"a checked repository",
       [&](AddonRecords& out) { return directory->getRepositoryAddons("repo.a", out); },
       true,
       {"plugin.found"}},
      {"an unknown repository",
       [&](AddonRecords& out) { return directory->getRepositoryAddons("repo.b", out); },
       false,
       {}},
      {"all repositories",
       [&](AddonRecords& out) {
         // This slot returns the records themselves and has no status, so the lambda supplies true
         // to fit the table and the list of ids is the real check. The two searches below do the
         // same.
         out = directory->getAllRepositoryAddons();
         return true;
       },
       true,
       {"plugin.found"}},
      {"a search that matches",
       [&](AddonRecords& out) {
         out = directory->searchAddons("Found");
         return true;
       },
       true,
       {"plugin.found"}},
      {"a search that does not",
       [&](AddonRecords& out) {
         out = directory->searchAddons("absent");
         return true;
       },
       true,
       {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    AddonRecords records;
    EXPECT_EQ(c.result, c.list(records));
    std::vector<std::string> ids;
    // One add-on is stored in the database, so whatever a case lists must be that one, and its
    // fields can be checked here for all cases alike.
    for (const AddonRecordPtr& record : records)
    {
      ids.push_back(record->id);
      EXPECT_EQ("1.2.0", record->version);
      EXPECT_EQ(ADDON::ADDON_PLUGIN, record->type);
      EXPECT_TRUE(record->isPluginSource);
      EXPECT_EQ(std::set<std::string>{"vrin.python"}, record->dependencies);
      EXPECT_EQ("2.0.0", record->pythonApiVersion);
    }
    EXPECT_EQ(c.ids, ids);
  }
  // Closes the database manager while the temporary folder is still there; the folder's object is
  // destroyed when the function returns.
  CDatabaseManager::GetInstance().Deinitialize();
}

// The add-on slots answer from the add-on manager as the application starts
// it: its disabled set and what it may disable, the offers newer than what
// is installed, an enabled add-on for the setting conditions and the
// screensaver, the whole record behind a listed item; the stop forgets the
// set and the profile's reload reads it again.
TEST(ServiceWiring, TheAddonSlotsAnswerFromTheManager)
{
  WireServices();
  const addonstest::CAddonFolders roots;
  const testsupport::CTempFolder folder("pemtar-wiring-addonmgr");
  dbtest::CScopedDatabaseFolder databases(folder);
  WireAddons();
  CDatabaseManager::GetInstance().Initialize(true);
  // The same metadata goes into all three manifests. Its summary is looked for near the end of the
  // test, to prove that a listed item is filled from the manifest and not from the short record
  // passed in.
  const std::string metadata = "<extension point=\"vrin.addon.metadata\"><platform>all</platform>"
                               "<summary>What one does</summary></extension>";
  // Three kinds of add-on, each with a part to play: the plug-in gets disabled, the screensaver is
  // looked up by the settings and the power handling, and the PVR client is offered in a newer
  // version.
  for (const auto& [id, extension] :
       {std::pair{"plugin.one", "<extension point=\"vrin.python.pluginsource\" library=\"a.py\"/>"},
        std::pair{"screensaver.mine",
                  "<extension point=\"vrin.ui.screensaver\" library=\"s.py\"/>"},
        std::pair{"pvr.user", "<extension point=\"vrin.pvrclient\" library_linux=\"p.so\"/>"}})
  {
    roots.AddAddon("home", id,
                   std::string("<addon id=\"") + id + "\" name=\"" + id + "\" version=\"1.0.0\">" +
                       extension + metadata + "</addon>");
  }
  // The manifests have to be written and the databases initialised before this call, because the
  // manager finds the add-ons and reads the disabled set as it starts.
  ASSERT_TRUE(GetServices<ApplicationServices>()->startAddonManager());

  const auto addons = GetServices<AddonServices>();
  EXPECT_FALSE(addons->isDisabled("plugin.one"));
  // Disabling a known add-on succeeds and shows at once in isDisabled. An id that is not
  // installed, on the next line, is refused.
  EXPECT_TRUE(addons->disableAddon("plugin.one"));
  EXPECT_FALSE(addons->disableAddon("no.such"));
  EXPECT_TRUE(addons->isDisabled("plugin.one"));
  // The last argument asks for enabled add-ons only: with true the disabled plug-in is not found,
  // with false it is. The type 0 puts no limit on the kind of add-on.
  EXPECT_EQ(nullptr, addons->getAddon("plugin.one", 0, true));
  ASSERT_NE(nullptr, addons->getAddon("plugin.one", 0, false));
  const AddonRecords disabled = addons->getAllAddons(false);
  ASSERT_EQ(1u, disabled.size());
  EXPECT_EQ("plugin.one", disabled[0]->id);
  {
    CAddonDatabase database;
    ASSERT_TRUE(database.Open());
    // The same id as an installed add-on at version 2.0.0, against the 1.0.0 in the manifest.
    // Being offered by a repository at a higher version is what makes it outdated.
    ADDON::AddonProps newer("pvr.user", ADDON::ADDON_PVRCLIENT, "2.0.0", "1.0.0");
    ASSERT_GT(database.AddRepository("repo.a",
                                     {ADDON::CAddonMgr::GetInstance().AddonFromProps(newer)}, "sum",
                                     ADDON::AddonVersion("1.0.0")),
              0);
  }
  // Exactly one entry: the plug-in and the screensaver are installed too, but no repository offers
  // anything newer for them.
  const AddonRecords outdated = addons->getOutdatedAddons();
  ASSERT_EQ(1u, outdated.size());
  EXPECT_EQ("pvr.user", outdated[0]->id);
  // A back-end add-on is made as a live-TV client, not yet created.
  ADDON::AddonPtr backEnd;
  ASSERT_TRUE(
      ADDON::CAddonMgr::GetInstance().GetAddon("pvr.user", backEnd, ADDON::ADDON_PVRCLIENT, false));
  // The manager hands out the general add-on type. The cast gives null if it made a plain add-on
  // where a PVR client was due, which the following assertion catches.
  const auto client = std::dynamic_pointer_cast<PVR::CPVRClient>(backEnd);
  ASSERT_NE(nullptr, client);
  EXPECT_FALSE(client->IsReady());

  // Starts as true because the expected answer is false: that way the check below shows that the
  // call really wrote to it.
  bool hasSettings = true;
  const auto conditions = GetServices<ApplicationSettingConditionsServices>();
  EXPECT_TRUE(
      conditions->getEnabledAddon("screensaver.mine", ADDON::ADDON_SCREENSAVER, hasSettings));
  EXPECT_FALSE(hasSettings);
  // The plug-in is installed and of the right type, but was disabled above, and the conditions
  // accept enabled add-ons alone.
  EXPECT_FALSE(conditions->getEnabledAddon("plugin.one", ADDON::ADDON_PLUGIN, hasSettings));
  // Starts with a value that cannot be right, so that the empty string expected afterwards proves
  // that findScreensaver stored its result. The screensaver's manifest gives nothing to put there.
  std::string level = "stale";
  const auto power = GetServices<ApplicationPowerServices>();
  EXPECT_TRUE(power->findScreensaver("screensaver.mine", level));
  EXPECT_EQ("", level);
  EXPECT_FALSE(power->findScreensaver("screensaver.gone", level));

  CFileItem item;
  // Holds no more than id, version and type, as a listing might. The summary can therefore reach
  // the item only through the installed add-on that these fields point to.
  AddonRecord listed;
  listed.id = "plugin.one";
  listed.version = "1.0.0";
  listed.type = ADDON::ADDON_PLUGIN;
  GetServices<AddonsDirectoryServices>()->setItemProperties(listed, item);
  EXPECT_EQ("What one does", item.GetProperty("Addon.Summary").asString());

  GetServices<ApplicationServices>()->releaseAddons();
  // The add-on was disabled a moment ago, yet the answer is false: with the set forgotten, nothing
  // counts as disabled until it is read again.
  EXPECT_FALSE(addons->isDisabled("plugin.one"));
  EXPECT_EQ(nullptr, addons->getAddon("pvr.user", 0, true));
  // The set comes back although memory was cleared, so disableAddon must have stored it in the
  // database. This is what keeps an add-on disabled over a restart.
  GetServices<ApplicationServices>()->reloadAddons();
  EXPECT_TRUE(addons->isDisabled("plugin.one"));
  // The add-ons are released before the databases are closed, the reverse of the order in which
  // both were started.
  GetServices<ApplicationServices>()->releaseAddons();
  CDatabaseManager::GetInstance().Deinitialize();
}

// The built-in screensavers are named as the shipped add-ons name them, so
// the screensaver setting shows which one is in use.
TEST_F(ServiceWiringSettings, TheBuiltInScreensaversHaveTheirNames)
{
  WireServices();
  // The lookup is one per process. The earlier one is kept so that the last line can put it back.
  const auto previous = ADDON::GetAddonLookup();
  // A lookup that reads the folder of shipped add-ons, so the names compared come from the real
  // manifests. The slash is added because the roots are given as folder paths with a closing
  // slash.
  ADDON::SetAddonLookup(std::make_shared<ADDON::CAddonManagerLookup>(
      std::vector<std::string>{std::string(PEMTAR_ADDONS_DIR) + "/"}));
  const auto addons = GetServices<AddonServices>();
  for (const auto& [id, name] : {std::pair{"screensaver.vrin.builtin.dim", "Dim"},
                                 std::pair{"screensaver.vrin.builtin.black", "Black"}})
  {
    // Asks for an enabled add-on of the screensaver type, so an id that exists under another type
    // would not be accepted.
    const AddonRecordPtr addon = addons->getAddon(id, ADDON::ADDON_SCREENSAVER, true);
    ASSERT_NE(addon, nullptr) << id;
    EXPECT_EQ(name, addon->name);
  }
  ADDON::SetAddonLookup(previous);
}

// addons:// lists what the add-on lookup finds: the shipped add-ons that
// have a type, each once under its first extension's type, all enabled;
// the system add-ons without an extension are not listed.
TEST_F(ServiceWiringSettings, EveryShippedAddonWithATypeIsListedEnabled)
{
  WireServices();
  const auto previous = ADDON::GetAddonLookup();
  ADDON::SetAddonLookup(std::make_shared<ADDON::CAddonManagerLookup>(
      std::vector<std::string>{std::string(PEMTAR_ADDONS_DIR) + "/"}));
  const auto addons = GetServices<AddonServices>();
  std::map<std::string, int> listed;
  // emplace reports in its second value whether the id was new. An add-on that is listed twice,
  // for instance once per extension, fails here under its own id and is not hidden by the map.
  for (const AddonRecordPtr& addon : addons->getAllAddons(true))
    EXPECT_TRUE(listed.emplace(addon->id, addon->type).second) << addon->id;
  // The complete list, compared as a whole: an add-on added to or removed from the shipped set
  // needs its line here, and one that appears under another type fails as well.
  const std::map<std::string, int> shipped = {
      {"audioencoder.pemtar.flac", ADDON::ADDON_AUDIOENCODER},
      {"audioencoder.pemtar.lame", ADDON::ADDON_AUDIOENCODER},
      {"audioencoder.pemtar.vorbis", ADDON::ADDON_AUDIOENCODER},
      {"audioencoder.vrin.builtin.aac", ADDON::ADDON_AUDIOENCODER},
      {"audioencoder.vrin.builtin.wma", ADDON::ADDON_AUDIOENCODER},
      {"metadata.pemtar.local.movies", ADDON::ADDON_SCRAPER_MOVIES},
      {"metadata.pemtar.local.musicvideos", ADDON::ADDON_SCRAPER_MUSICVIDEOS},
      {"metadata.pemtar.local.tvshows", ADDON::ADDON_SCRAPER_TVSHOWS},
      {"pvr.pemtar.filetv", ADDON::ADDON_PVRCLIENT},
      {"resource.language.en_gb", ADDON::ADDON_RESOURCE_LANGUAGE},
      {"resource.uisounds.pemtar", ADDON::ADDON_RESOURCE_UISOUNDS},
      {"screensaver.vrin.builtin.black", ADDON::ADDON_SCREENSAVER},
      {"screensaver.vrin.builtin.dim", ADDON::ADDON_SCREENSAVER},
      {"skin.pemtar", ADDON::ADDON_SKIN},
      {"webinterface.default", ADDON::ADDON_WEB_INTERFACE}};
  EXPECT_EQ(shipped, listed);
  // With false the slot lists the disabled add-ons. Nothing is disabled here, so the list has to
  // be empty.
  EXPECT_TRUE(addons->getAllAddons(false).empty());
  ADDON::SetAddonLookup(previous);
}

// The subtitle font row shows its default: the default names one of the
// fonts that ship, as the font list finds them.
TEST_F(ServiceWiringSettings, TheSubtitleFontDefaultIsAFontThatShips)
{
  WireServices();
  // The build puts the shipped media beside the add-ons' share folder.
  std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_ADDONS_DIR).parent_path() /
                                                "share/pemtar/media",
                                            Path("vrin/media"));
  // GetSetting returns the general setting type. The cast is unchecked and relies on this id being
  // defined as a string setting.
  const auto* font = static_cast<const CSettingString*>(
      CSettings::Get().GetSetting("subtitles.font"));
  ASSERT_NE(font, nullptr);
  StringSettingOptions options;
  std::string current;
  GUIFontManager::ListFontFileOptions(font, options, current, nullptr);
  // An option is a label and a value, and for fonts both are the file name, so the default is
  // searched for as a pair of itself. A default that is not in the list would leave the settings
  // row without a matching entry.
  EXPECT_NE(std::find(options.begin(), options.end(),
                      StringSettingOption(font->GetDefault(), font->GetDefault())),
            options.end())
      << font->GetDefault();
}

// Video thumbnails for the picture loader, the bookmarks and the file
// information come from the video art loader and land in the texture cache.
TEST(ServiceWiring, VideoThumbnailsComeFromTheArtLoader)
{
  WireServices();
  // The file does not exist and need not: the URL and the job are made from the path alone, and
  // the job is never run.
  const CFileItem clip("/pictures/clip.mp4", false);
  const auto pictures = GetServices<PictureThumbServices>();
  EXPECT_EQ(pictures->getEmbeddedThumbURL(clip), CVideoThumbLoader::EmbeddedThumbUrl(clip));
  // The slot returns a bare pointer that the caller has to delete; the unique_ptr takes that over
  // at once.
  std::unique_ptr<CJob> extractor(pictures->createThumbExtractor(clip, "/list/clip.mp4", "t"));
  ASSERT_TRUE(extractor);
  EXPECT_STREQ("mediaflags", extractor->GetType());
  // The item inside the job carries the second path, the one it has in the listing, and not the
  // path of the clip that is read. The picture loader needs it to find the list entry the finished
  // thumbnail belongs to.
  const std::shared_ptr<CFileItem> extracted = pictures->extractedItem(*extractor);
  ASSERT_TRUE(extracted);
  EXPECT_EQ("/list/clip.mp4", extracted->GetPath());

  std::unique_ptr<CJob> chapter(
      GetServices<VideoWindowsServices>()->createChapterThumbJob("/m/a.mkv", "t", 5000));
  ASSERT_TRUE(chapter);
  EXPECT_STREQ("mediaflags", chapter->GetType());
  // The path of a cached file must come out the same as from the texture cache itself, or the
  // player would look for a stored picture in the wrong place.
  EXPECT_EQ(GetServices<DVDPlayerServices>()->cachedPathOf("a/b.jpg"),
            CTextureCache::GetCachedPath("a/b.jpg"));
}

// The libraries register their folders in their own wiring, so the
// program's start and its tests list videodb:// and .xsp files alike.
TEST(ServiceWiring, LibraryFoldersRegisterWithTheDirectoryFactory)
{
  WireServices();
  using XFILE::DirectoryImplementation;
  // An implementation that nobody registered yields no object. The number in the message is the
  // enum value, as the enum has no text of its own to print.
  for (const DirectoryImplementation implementation :
       {DirectoryImplementation::VideoDatabase, DirectoryImplementation::SmartPlaylist,
        DirectoryImplementation::MusicDatabase})
  {
    const std::unique_ptr<XFILE::IDirectory> directory(
        XFILE::CDirectoryFactory::CreateImplementation(implementation));
    EXPECT_TRUE(directory) << static_cast<int>(implementation);
  }
}

// Reading and writing whole files through the core's table, with the three outcomes of a read:
// done, too large for the limit, and not there.
TEST(ServiceWiring, CoreFileAccessGoesThroughTheFileSystem)
{
  WireServices();
  // The file system finds its handlers in a registry, and this fills it. The slots alone would
  // have nothing to open the files with.
  XFILE::RegisterBuiltinProtocols();
  testsupport::CTempFolder folder("pemtar-wiring-files");
  const std::string present = folder.Write("a.txt", "bytes");

  const auto files = GetServices<FileAccessServices>();
  std::string bytes;
  std::string charset;
  EXPECT_EQ(files->readFile(present, bytes, charset, FileAccessServices::NoLimit),
            FileAccessServices::ReadResult::Read);
  EXPECT_EQ(bytes, "bytes");
  // The file is five bytes long, so this pins down the limit as inclusive: 5 is still read, 4 on
  // the next line is too large.
  EXPECT_EQ(files->readFile(present, bytes, charset, 5), FileAccessServices::ReadResult::Read);
  EXPECT_EQ(files->readFile(present, bytes, charset, 4), FileAccessServices::ReadResult::TooLarge);
  // After a refused read the buffer is empty. It held the five bytes of the previous call, so a
  // caller that ignores the result does not go on with old content.
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(
      files->readFile(folder.Folder() + "none.txt", bytes, charset, FileAccessServices::NoLimit),
      FileAccessServices::ReadResult::Missing);
  // The file name is appended directly, as Folder ends with a slash. The result is then read back
  // without the slots, so that an error in writing cannot be hidden by the same error in reading.
  ASSERT_TRUE(files->writeFile(folder.Folder() + "b.txt", "written"));
  EXPECT_EQ(testsupport::ReadFile(folder.Folder() + "b.txt"), "written");
}

// Made only by its own accessor, the language information answers the date
// and time formatting, sorting and the stream details from then on.
TEST(ServiceWiring, DateTimeSortingAndStreamsAskTheLanguageInformationOnceItExists)
{
  WireServices();
  const auto dateTime = GetServices<DateTimeServices>();
  const auto sorting = GetServices<SortUtilsServices>();
  const auto streams = GetServices<StreamDetailsServices>();
  const auto player = GetServices<PlayerCoreServices>();
  // Once something has asked for the language information it stays for the process, so the empty
  // answers can be checked only in a process where that has not happened.
  if (CLangInfo::GetCreatedInstance() == nullptr)
  {
    EXPECT_TRUE(sorting->getSortTokens().empty());
    EXPECT_EQ(streams->getSubtitleLanguage(), "");
    EXPECT_EQ(player->preferredAudioLanguage(), "");
    EXPECT_EQ(dateTime->getDateFormat(true), "");
    EXPECT_EQ(dateTime->getTimeFormat(), "");
    EXPECT_EQ(dateTime->getMeridiemSymbol(true), "");
    // None of the six questions above may have created the object. Only its own accessor does,
    // which is called next.
    EXPECT_EQ(CLangInfo::GetCreatedInstance(), nullptr);
  }

  const CLangInfo& info = CLangInfo::GetInstance();
  EXPECT_EQ(dateTime->getDateFormat(true), info.GetLongDateFormat());
  EXPECT_EQ(dateTime->getDateFormat(false), info.GetShortDateFormat());
  EXPECT_EQ(dateTime->getTimeFormat(), info.GetTimeFormat());
  // The flag means the afternoon: true gives the PM symbol and false the AM one. Swapped values
  // would show every time on the wrong half of the day.
  EXPECT_EQ(dateTime->getMeridiemSymbol(true),
            CLangInfo::MeridiemSymbolToString(CLangInfo::MeridiemSymbolPM));
  EXPECT_EQ(dateTime->getMeridiemSymbol(false),
            CLangInfo::MeridiemSymbolToString(CLangInfo::MeridiemSymbolAM));
  EXPECT_EQ(sorting->getSortTokens(), info.GetSortTokens());
  EXPECT_EQ(streams->getSubtitleLanguage(), info.GetSubtitleLanguage());
  EXPECT_FALSE(streams->getSubtitleLanguage().empty());
  // No audio language chosen: the interface language's code.
  EXPECT_EQ(player->preferredAudioLanguage(),
            info.GetAudioLanguage().empty() ? info.GetLanguageCode() : info.GetAudioLanguage());
  // Not empty even when no audio language is set, because the code of the interface language steps
  // in. The comparison above alone would also accept two empty strings.
  EXPECT_FALSE(player->preferredAudioLanguage().empty());
}

// One table, the application's, answers every library that shows text.
TEST(ServiceWiring, LocalizedStringsReadTheApplicationsTable)
{
  WireServices();
  XFILE::RegisterBuiltinProtocols();
  testsupport::CTempFolder folder("pemtar-wiring");
  CLocalizeStrings& table = CLocalizeStrings::GetApplicationStrings();
  // Loads a single text with an id into the table. The text contains a format placeholder, which
  // has to pass through the slot untouched.
  ASSERT_TRUE(table.LoadXmlFile(
      folder.Write("strings.xml", "<strings><string id=\"13553\">%.1f s</string></strings>")));

  const auto strings = GetServices<LocalizedStringServices>();
  EXPECT_EQ("%.1f s", strings->getLocalizedString(13553));
  // Goes the way a GUI message takes: it is given the id alone and must fetch the text through its
  // own library's link to the strings.
  CGUIMessage message(GuiMsgLabelSet, 0, 0);
  message.SetLabel(13553);
  EXPECT_EQ("%.1f s", message.GetLabel()) << "a GUI library reads the same table";
  // An id without a text reads as none, not as its number.
  EXPECT_EQ("", strings->getLocalizedString(1));
  // Empties the shared table for later tests and, with the check that follows, shows that the slot
  // reads the table at each call and keeps no copy.
  table.RemoveAll();
  EXPECT_EQ("", GetServices<LocalizedStringServices>()->getLocalizedString(13553));
}

// The item list cache is opened, written, read and deleted through its table. The special path has
// to lead to the temporary folder set for the test.
TEST(ServiceWiring, ItemListCacheFilesLiveInTheTemporaryFolder)
{
  WireServices();
  XFILE::RegisterBuiltinProtocols();
  testsupport::CTempFolder folder("pemtar-wiring-cache");
  const std::string saved = CSpecialPaths::GetPath("temp");
  CSpecialPaths::SetTempPath(folder.Folder());

  const auto lists = GetServices<FileItemListServices>();
  {
    // The file is owned by the block. Leaving the block closes it, and only then is the content on
    // disk compared.
    std::unique_ptr<IArchiveFile> file = lists->openCacheForWrite("special://temp/a.fi");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("abc", 3), 3);
  }
  EXPECT_EQ(testsupport::ReadFile(folder.Folder() + "a.fi"), "abc");
  // The handle is a temporary that is gone at the end of the statement, so the file is closed
  // again before the next line deletes it.
  EXPECT_NE(lists->openCacheForRead("special://temp/a.fi"), nullptr);
  EXPECT_TRUE(lists->deleteCache("special://temp/a.fi"));
  // The path that opened a moment ago now gives null. A missing cache file is an ordinary answer
  // that the caller has to expect.
  EXPECT_EQ(lists->openCacheForRead("special://temp/a.fi"), nullptr);
  CSpecialPaths::SetTempPath(saved);
}

// The advanced settings answer from their first Initialize on.
TEST(ServiceWiring, FileSystemSlotsAnswerFromTheAdvancedSettings)
{
  WireServices();
  const auto special = GetServices<SpecialPathServices>();
  const auto stacks = GetServices<StackDirectoryServices>();
  const auto util = GetServices<UtilServices>();
  // Before the first Initialize the slots fall back on built-in rules: no log folder of its own,
  // the stacking rules of the directory code and the cleaning rules of CUtil.
  if (!CAdvancedSettings::HasBeenInitialized())
  {
    EXPECT_EQ(special->getLogFolder(), std::nullopt);
    EXPECT_EQ(stacks->getVideoStackRegExps(), XFILE::DefaultVideoStackRegExps());
    EXPECT_EQ(util->getVideoCleanExpressions().strings, CUtil::VideoCleanExpressions().strings);
  }

  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  advanced.Initialize();
  // Each value set from here on differs from the built-in ones, so a slot that still gave its
  // fallback after Initialize would be noticed.
  advanced.logFolder = "/var/log/pemtar/";
  advanced.videoStackRegExps = {"(.*)(cd[0-9])(.*)(\\..*)$"};
  EXPECT_EQ(special->getLogFolder(), std::optional<std::string>("/var/log/pemtar/"));
  EXPECT_EQ(stacks->getVideoStackRegExps(), advanced.videoStackRegExps);
  advanced.videoCleanDateTimeRegExp = "(.*)([0-9]{4})";
  advanced.videoCleanStringRegExps = {"A", "B"};
  EXPECT_EQ(util->getVideoCleanExpressions().dateTime, advanced.videoCleanDateTimeRegExp);
  EXPECT_EQ(util->getVideoCleanExpressions().strings, advanced.videoCleanStringRegExps);
  // An unload keeps the lists in place.
  advanced.OnSettingsUnloaded();
  EXPECT_EQ(special->getLogFolder(), std::optional<std::string>("/var/log/pemtar/"));
}

// An "ICY" answer of the HTTP client reopens as internet radio.
TEST(ServiceWiring, RadioAnswersReopenAsShoutcastFiles)
{
  WireServices();
  // The slot returns a new file that the caller owns. The unique_ptr deletes it after the type
  // check; nothing is opened.
  std::unique_ptr<XFILE::IFile> file(GetServices<CurlServices>()->createShoutcastFile());
  EXPECT_NE(dynamic_cast<XFILE::CShoutcastFile*>(file.get()), nullptr);
}

// A folder of two multi-volume RAR sets lists one folder per set, at its
// first volume, whose members list; the later volumes are not shown.
TEST(ServiceWiring, AFolderOfRarVolumeSetsListsOneArchivePerSet)
{
  // Defines the variable with the fixtures' folder, and skips the test on machines that do not
  // have the archives.
  RAR_FIXTURES_OR_SKIP(fixtures);
  WireServices();
  XFILE::RegisterBuiltinProtocols();
  const testsupport::CTempFolder folder("pemtar-wiring-rarsets");
  int volumes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fixtures))
  {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 looks at the start of the name and nowhere else, so this is a test for
    // a prefix. It picks the volumes of the two sets out of the other fixtures in the folder.
    if (name.rfind("rar_multivolume_multiple_files.part", 0) == 0 ||
        name.rfind("rar_multivolume_uncompressed_files.part", 0) == 0)
    {
      std::filesystem::copy_file(entry.path(), folder.Root() / name);
      ++volumes;
    }
  }
  // Counts the volumes of both sets together. If some were missing, listing the members would fail
  // further down for a reason that has nothing to do with the wiring.
  ASSERT_EQ(volumes, 16);

  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory(folder.Folder(), items));
  std::vector<std::string> labels;
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItem& item = *items[i];
    labels.push_back(item.GetLabel());
    EXPECT_TRUE(item.m_bIsFolder) << item.GetLabel();
    // The entry is shown as a folder but its path has changed from a plain file to an archive URL,
    // which is what lets the next listing open it.
    EXPECT_EQ(item.GetPath().rfind("rar://", 0), 0u) << item.GetPath();
    CFileItemList members;
    EXPECT_TRUE(XFILE::CDirectory::GetDirectory(item.GetPath(), members)) << item.GetPath();
    // Both sets hold several files. Seeing more than one shows that the listing is that of the
    // archive's content and not just the archive itself.
    EXPECT_GT(members.Size(), 1) << item.GetPath();
  }
  // The order in which the folder is listed is not what is checked here, so the labels are sorted
  // before they are compared.
  std::sort(labels.begin(), labels.end());
  // The sets number their volumes differently, one with part1 and the other with part01. Both must
  // be recognised as first volumes, and the remaining 14 of the 16 files are hidden.
  EXPECT_EQ(labels, (std::vector<std::string>{"rar_multivolume_multiple_files.part1.rar",
                                              "rar_multivolume_uncompressed_files.part01.rar"}));
}

// Subtitles are searched in RAR archives through the manager, its copies
// go below the cache folder, and the orderly shutdown removes them.
TEST(ServiceWiring, RarSlotsListArchivesAndPurgeTheCopies)
{
  testsupport::WireVfs();
  WireServices();
  const testsupport::CTempFolder folder("pemtar-wiring-rar");
  const std::string archive = folder.Write(
      "subs.rar", rartest::Archive({{"film.srt", "1"}, {"extra/film.en.srt", "2"}}));

  std::vector<std::string> found;
  // Both members count for "film": one has exactly that name, the other sits in a subfolder and
  // has a language code before the extension. The list holds what was found, the return value how
  // many.
  EXPECT_EQ(CUtil::ScanArchiveForAssociatedItems(archive, "film", {".srt"}, found), 2);

  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  advanced.Initialize();
  // Points the cache below the temporary folder, so that the copy made next does not land in the
  // real cache. It is put back to the special temp path at the end.
  advanced.cachePath = folder.Folder() + "cache/";
  EXPECT_EQ(GetServices<RarManagerServices>()->getCachePath(), folder.Folder() + "cache/");

  std::string copy;
  // Extracts the member to a file and stores the path of that file in copy. The flag marks it as
  // one that the manager may delete later.
  ASSERT_TRUE(CRarManager::GetInstance().CacheMember(copy, archive, "film.srt", RARFILE_AUTODELETE,
                                                     folder.Folder() + "cache/", 1));
  // Releasing gives up the use of the copy but does not delete it, as the next check shows. The
  // deletion belongs to the application's clean-up, called after that.
  CRarManager::GetInstance().ReleaseMember(archive, "film.srt");
  ASSERT_TRUE(std::filesystem::exists(copy));
  CApplication::ClearCachedFiles();
  EXPECT_FALSE(std::filesystem::exists(copy));
  advanced.cachePath = "special://temp/";
}

} // namespace

namespace
{

// The sources as shown ask the media manager: an audio CD in the drive (a
// BIN/CUE image here) is shown as "Audio-CD" at cdda://local/.
TEST(ServiceWiring, SourcesAndDrivesAnswerFromTheMediaManager)
{
  WireServices();
  testsupport::WireVfs();
  testsupport::CTempFolder folder("pemtar-wiring-disc");
  // An image with a single audio track, 150 sectors long. The result is used as the drive's path
  // from here on.
  const std::string image = testsupport::WriteImage(folder, "album", {{true, 150, ""}});
  CMediaManager& manager = CMediaManager::GetInstance();
  // The provider takes the place of the real drives and must be set before Initialize, which looks
  // for the drives and their discs through it.
  manager.SetStorageProvider(std::make_unique<testsupport::ImageDriveProvider>(manager, image));
  manager.Initialize();

  const auto sources = GetServices<SourcesDirectoryServices>();
  EXPECT_TRUE(sources->hasOpticalDrive());
  EXPECT_TRUE(sources->isAudioDisc(image));
  EXPECT_EQ(sources->getDiskLabel(image), manager.GetDiskLabel(image));
  EXPECT_EQ(sources->getDiscPath(), manager.GetDiscPath());
  EXPECT_TRUE(GetServices<DriveServices>()->hasCdInfo());
  // The drive has disc information, but its first track is audio, so the test for a video CD has
  // to say no and not merely lack an answer.
  EXPECT_FALSE(GetServices<DriveServices>()->isFirstTrackVideoCD());

  XFILE::CVirtualDirectory directory;
  // The source is set up with the path and the name of the drive. What comes back from GetSources
  // must show the disc instead: another path and a label for the medium.
  CMediaSource drive;
  drive.name = "Drive";
  drive.path = image;
  drive.driveType = CMediaSource::DriveTypeOptical;
  directory.SetSources({drive});
  std::vector<CMediaSource> shown;
  directory.GetSources(shown);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].path, "cdda://local/");
  EXPECT_EQ(shown[0].mediaLabel, "Audio-CD");

  // The number of sources is compared with the settings, whatever they hold, while an unknown type
  // gives no value at all. No sources of a type and no such type are two different answers.
  const std::optional<std::vector<CMediaSource>> video = sources->getSources("video");
  ASSERT_TRUE(video.has_value());
  EXPECT_EQ(video->size(), CMediaSourceSettings::Get().GetSources("video")->size());
  EXPECT_FALSE(sources->getSources("nosuch").has_value());
  EXPECT_EQ(sources->hasTexture("DefaultRemovableDisk.png"),
            CGUITextureManager::GetInstance().HasTexture("DefaultRemovableDisk.png"));
  // Stops the singleton before the folder with the disc image is removed at the end of the test.
  manager.Stop();
}

// The disc protocols read the media manager's drive: an ISO image through
// iso9660:// and a BIN/CUE image through cdda://.
TEST(ServiceWiring, DiscProtocolsReadTheMediaManagersDrive)
{
  WireServices();
  testsupport::WireVfs();
  testsupport::CTempFolder folder("pemtar-wiring-discs");
  CMediaManager& manager = CMediaManager::GetInstance();

  const std::string iso = testsupport::MakeIso(folder, "data", "PEMTAR_DATA", {"-R"});
  manager.SetStorageProvider(std::make_unique<testsupport::ImageDriveProvider>(manager, iso));
  manager.Initialize();
  const auto drive = GetServices<OpticalDriveServices>();
  // An empty device path stands for the default drive, which here is the image file that the
  // provider offers.
  EXPECT_EQ(drive->translateDevicePath(""), iso);
  CFileItemList items;
  // Bypasses the directory cache, because the disc in the drive is exchanged in the middle of the
  // test and an old listing must not be served for it.
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("iso9660://", items, "", XFILE::LIST_BYPASS_CACHE));
  ASSERT_EQ(items.Size(), 1);
  EXPECT_EQ(items[0]->GetPath(), "iso9660://readme.txt");
  XFILE::CFile file;
  ASSERT_TRUE(file.Open("iso9660://readme.txt"));
  // The buffer is filled with zeros and is larger than the file, so the 19 bytes read end in a
  // zero and can be compared as a string.
  char text[64] = {};
  EXPECT_EQ(file.Read(text, sizeof(text)), 19);
  EXPECT_STREQ(text, "a file on the disc\n");
  file.Close();
  // The manager is stopped before it gets a new provider, and started again afterwards, so that it
  // reads the second disc afresh.
  manager.Stop();

  // Two audio tracks of different length, 160 and 170 sectors, so that a size or a position taken
  // from the wrong track is noticed.
  const std::string cue = testsupport::WriteImage(folder, "album",
                                                  {{true, 160, ""}, {true, 170, ""}});
  manager.SetStorageProvider(std::make_unique<testsupport::ImageDriveProvider>(manager, cue));
  manager.Initialize();
  ASSERT_NE(manager.GetCdInfo(), nullptr);
  EXPECT_TRUE(drive->hasCdInfo("cdda://local/"));
  EXPECT_EQ(drive->getCdInfo("")->trackCount, 2);
  items.Clear();
  ASSERT_TRUE(
      XFILE::CDirectory::GetDirectory("cdda://local/", items, "", XFILE::LIST_BYPASS_CACHE));
  ASSERT_EQ(items.Size(), 2);
  EXPECT_EQ(items[1]->GetPath(), "cdda://local/02.cdda");
  // An audio sector holds 2352 bytes, so the second track has 170 * 2352 = 399840 of them. With
  // the first track's length it would be 376320.
  EXPECT_EQ(items[1]->m_dwSize, 170 * 2352);
  ASSERT_TRUE(file.Open("cdda://local/02.cdda"));
  std::vector<char> sector(2352);
  ASSERT_EQ(file.Read(sector.data(), sector.size()), 2352);
  // The second track follows the 160 sectors of the first, so its data starts at byte 160 * 2352 =
  // 376320 of the image. The sector read through the protocol is compared with the bytes at that
  // place.
  EXPECT_EQ(std::string(sector.data(), sector.size()),
            testsupport::ReadFile(folder / "album.bin").substr(160 * 2352, 2352));
  file.Close();
  // The information about the disc is dropped from the singleton as well, so that later tests do
  // not find an audio CD.
  manager.RemoveCdInfo();
  manager.Stop();
}

// The multi-path helpers answer the path slots; members' write support is
// the CUtil rule's.
TEST(ServiceWiring, MultiPathSlotsAnswerFromTheMultiPathDirectory)
{
  WireServices();
  const auto paths = GetServices<PathServices>();
  const std::string url = "multipath://%2ftmp%2fa%2f/smb%3a%2f%2fhost%2fb%2f/";
  EXPECT_EQ(paths->getFirstMultiPath(url), "/tmp/a/");
  std::vector<std::string> members;
  EXPECT_TRUE(paths->getMultiPaths(url, members));
  EXPECT_EQ(members, (std::vector<std::string>{"/tmp/a/", "smb://host/b/"}));
  const auto multipath = GetServices<MultiPathDirectoryServices>();
  // A local folder can be written to, while a disc image's file system is read-only. The answer is
  // given per member, so a multi-path can hold both kinds.
  EXPECT_TRUE(multipath->supportsWriteFileOperations("/tmp/a/"));
  EXPECT_FALSE(multipath->supportsWriteFileOperations("iso9660://a/"));
}

} // namespace

// The shares ask the password manager, and the application's passes prune
// and drop the SFTP sessions.
TEST(ServiceWiring, NetworkSharesAnswerFromThePasswordManagerAndTheApplicationSteps)
{
  testsupport::WireVfs();
  WireServices();
  const testsupport::CTempFolder profile("pemtar-wiring-shares");
  ASSERT_TRUE(profile.IsValid());
  const std::string oldProfile = CSpecialPaths::GetPath("profile");
  const std::string oldMaster = CSpecialPaths::GetPath("masterprofile");
  // Both profile paths are moved to the temporary folder. They are shared by the process and are
  // put back at the end, after the passwords have been cleared.
  CSpecialPaths::SetProfilePath(profile.Folder());
  CSpecialPaths::SetMasterProfilePath(profile.Folder());
  CPasswordManager::GetInstance().Clear();
  // Stores the login found in the URL for the share "films" on that server and port.
  CPasswordManager::GetInstance().SaveAuthenticatedURL(CURL("smb://user:pw@server:1445/films/"),
                                                       false);

  const auto shares = GetServices<NetworkShareServices>();
  CURL saved("smb://server:1445/films/a.avi");
  // The URL asked for has no login and points to a file within the share. Server, port and share
  // fit the stored entry, so user name and password are filled in.
  EXPECT_TRUE(shares->authenticateURL(saved));
  EXPECT_EQ(saved.GetUserName(), "user");
  EXPECT_EQ(saved.GetPassWord(), "pw");
  CURL otherShare("smb://server:1445/music/");
  // The same server and port but another share: a login must not be passed on to a share it was
  // not given for.
  EXPECT_FALSE(shares->authenticateURL(otherShare));
  // No dialog yet: the prompt is cancelled.
  EXPECT_FALSE(GetServices<DirectoryPromptServices>()->promptForAuthentication(otherShare));

  // Nothing serves SFTP on the loopback port 22 in the tests: the
  // session fails, and is shared and dropped all the same.
  CApplication& application = CApplication::GetInstance();
  const auto session = CSFTPSessionManager::AcquireSession(CURL("sftp://nobody@127.0.0.1/"));
  // The session was used just now, so this pass has to leave it alone; the next line gets the same
  // session again.
  application.ProcessSlow();
  EXPECT_EQ(CSFTPSessionManager::AcquireSession(CURL("sftp://nobody@127.0.0.1/")), session);
  // Moves the clock 91001 ms ahead in place of waiting. The next slow pass then finds the session
  // unused for long enough to drop it, and a new one is made on request.
  VrinThreads::test::SetSystemClockOffset(90001 + 1000);
  application.ProcessSlow();
  // The offset applies to the whole process and is taken back at once, before more sessions are
  // made with a time in the future.
  VrinThreads::test::SetSystemClockOffset(0);
  const auto fresh = CSFTPSessionManager::AcquireSession(CURL("sftp://nobody@127.0.0.1/"));
  EXPECT_NE(fresh, session);
  // Two ways in which sessions are dropped regardless of their age: the application's clean-up and
  // the power manager's slot for closing the network shares. A function object holds either.
  const std::function<void()> drops[] = {&CApplication::ClearCachedFiles,
                                         GetServices<PowerManagerServices>()->closeNetworkShares};
  for (const auto& drop : drops)
  {
    // Acquired inside the loop, so that each of the two ways has a live session to drop and the
    // second does not profit from the first.
    const auto before = CSFTPSessionManager::AcquireSession(CURL("sftp://nobody@127.0.0.1/"));
    drop();
    EXPECT_NE(CSFTPSessionManager::AcquireSession(CURL("sftp://nobody@127.0.0.1/")), before);
  }

  CPasswordManager::GetInstance().Clear();
  CSpecialPaths::SetProfilePath(oldProfile);
  CSpecialPaths::SetMasterProfilePath(oldMaster);
}

// The slow pass frees the GUI textures released more than 5 s ago, and the
// idle wait wakes for the first of them.
TEST(ServiceWiring, TheSlowPassFreesTexturesReleasedFiveSecondsAgo)
{
  testsupport::WireVfs();
  WireServices();
  const testsupport::CTempFolder folder("pemtar-wiring-textures");
  ASSERT_TRUE(folder.IsValid());
  // One pixel, as PNG.
  constexpr unsigned char Png[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
      0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
      0x9c, 0x63, 0x10, 0x50, 0x30, 0xf8, 0x0f, 0x00, 0x02, 0x04, 0x01, 0x60, 0x8d, 0xbc,
      0xbb, 0x71, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  const std::string picture = folder.Folder() + "released.png";
  // The stream is a temporary and is closed at the end of the statement, so the picture is
  // complete on disk before the texture manager loads it.
  std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(Png), sizeof(Png));

  CGUITextureManager& textures = CGUITextureManager::GetInstance();
  // The value that MillisUntilUnusedFreed gives when no released texture is waiting. Any other
  // value is the time left until the first is due.
  constexpr unsigned int None = std::numeric_limits<unsigned int>::max();
  ASSERT_EQ(textures.Load(picture).size(), 1u);
  // Ends the single use that Load began. The texture is not freed now but put on the list of
  // unused ones with the time of its release.
  textures.ReleaseTexture(picture);
  CApplication& application = CApplication::GetInstance();
  application.ProcessSlow();
  EXPECT_NE(textures.MillisUntilUnusedFreed(5000), None) << "freed before its time";
  // One millisecond beyond the limit of 5000, so the texture is just old enough for the following
  // pass.
  VrinThreads::test::SetSystemClockOffset(5001);
  application.ProcessSlow();
  // Real time is restored before the manager is asked again; what was freed stays freed, so the
  // answer does not depend on the offset.
  VrinThreads::test::SetSystemClockOffset(0);
  EXPECT_EQ(textures.MillisUntilUnusedFreed(5000), None) << "still held";
}

// The engine's labels and conditions reach the info manager once the
// application's Create has registered it as a messenger receiver.
TEST(ServiceWiring, InfoSlotsAnswerFromTheInfoManagerOnceRegistered)
{
  WireServices();
  const auto info = GetServices<GUIInfoManagerServices>();
  MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&CGUIInfoManager::GetInstance());
  // The $INFO[...] wrapper is taken off and the name inside is translated to the number of the
  // info.
  EXPECT_EQ(info->translateString("$INFO[System.Time]"), GUIINFO::SYSTEM_TIME);
  const INFO::InfoPtr condition = info->registerCondition("!false", 0);
  ASSERT_NE(condition, nullptr);
  EXPECT_TRUE(condition->Get());
  // In conditions a plus sign means "and" and an exclamation mark "not", so this reads: true and
  // not false.
  EXPECT_TRUE(info->evaluateBool("true + !false", 0, nullptr));
  EXPECT_EQ(info->registerSkinVariable("HomeHint", 0), 0); // no skin loaded
  // The condition keeps the value worked out by Get. Resetting the cache marks it as out of date,
  // and it would be evaluated again on its next use.
  info->resetCache();
  EXPECT_TRUE(condition->NeedsUpdate());
  // Stored through the slot and read on the manager. The line after the check overwrites it, so
  // that this window does not remain noted as the next one.
  info->storeNextWindowId(10004);
  EXPECT_EQ(CGUIInfoManager::GetCreatedInstance()->GetNextWindowId(), 10004);
  info->storeNextWindowId(9999);
  // Tells the manager that container 50 moves forward; 1 is the direction that the "onnext"
  // condition asks about. The cache is reset afterwards because that result was kept.
  info->setContainerMoving(50, 1);
  EXPECT_TRUE(info->evaluateBool("container(50).onnext", 0, nullptr));
  info->resetCache();
  // Just the success of the call is checked. The width itself depends on the screen and has no
  // fixed value to compare.
  int width = -1;
  EXPECT_TRUE(info->getInt(width, GUIINFO::SYSTEM_SCREEN_WIDTH, 0, nullptr));

  // The library's nodes show by the info manager's conditions.
  const auto library = GetServices<LibraryServices>();
  // Both outcomes are needed: a library slot without an evaluator behind it could give the same
  // answer to either condition.
  EXPECT_TRUE(library->evaluateCondition("!false"));
  EXPECT_FALSE(library->evaluateCondition("false"));

  // A current-item message nobody took frees its item (the leak check sees
  // it otherwise); other payloads stay with the slot's other owners.
  GetServices<MIVO::MESSAGING::MessengerServices>()->discardPayload(
      MIVO::MESSAGING::AppMessage(AppMsgUpdateCurrentItem, 0, 0, new CFileItem("/a.mp3", false)));
}

// The info manager's window and control infos read the window manager's
// windows: the focused window's when the context window is none.
TEST(ServiceWiring, InfoWindowSlotsReadTheWindowManager)
{
  WireServices();
  MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&CGUIInfoManager::GetInstance());
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  constexpr int Id = 13001;
  // The window is handed to the manager and the button to the window, both as bare pointers. They
  // stay usable until Delete at the end of the test, and not beyond it.
  auto* window = new CGUIWindow(Id, "Test.xml");
  auto* button = new testsupport::CTestControl(Id, 7, 0, 0, 10, 10);
  window->AddControl(button);
  window->SetProperty("heading", "Hello");
  windows.Add(window);

  const auto info = GetServices<GUIInfoManagerServices>();
  info->resetCache();
  // The window is named in the label itself, so the context window may be 0 here. The conditions
  // on control 7 name no window and need the id passed in.
  EXPECT_EQ(info->getLabel(info->translateString("Window(13001).Property(heading)"), 0, nullptr),
            "Hello");
  EXPECT_TRUE(info->evaluateBool("control.isvisible(7)", Id, nullptr));
  EXPECT_FALSE(info->evaluateBool("control.hasfocus(7)", Id, nullptr));
  // The window has no control 8. A control that does not exist counts as not visible and is not an
  // error.
  EXPECT_FALSE(info->evaluateBool("control.isvisible(8)", Id, nullptr));
  button->SetFocus(true);
  // Needed because the same condition was evaluated a few lines above and its false was kept.
  // Without the reset the new focus would not be noticed.
  info->resetCache();
  EXPECT_TRUE(info->evaluateBool("control.hasfocus(7)", Id, nullptr));
  // The window was added but never activated: being known to the manager, having controls and
  // having focus do not make it the active one.
  EXPECT_FALSE(info->evaluateBool("window.isactive(13001)", 0, nullptr));
  windows.Delete(Id);
}

// The slots that waited for the window manager reach it, and the built-in
// windows whose classes exist are made and deleted again.
TEST(ServiceWiring, WindowManagerSlotsReachTheWindowManager)
{
  WireServices();
  // Notes the first parameter of each broadcast message in the order of arrival and ignores other
  // messages. It returns false, so it does not claim a message as handled.
  struct CListener : IMsgTargetCallback
  {
    bool OnMessage(CGUIMessage& message) override
    {
      if (message.GetMessage() == GuiMsgNotifyAll)
        heard.push_back(message.GetParam1());
      return false;
    }
    std::vector<int> heard;
  };
  // The window manager keeps its listeners for the process: this one must
  // outlive the test for the suites that run after it.
  static CListener listener;
  // The object is static and would still hold the messages of an earlier run when the test is
  // repeated in one process.
  listener.heard.clear();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.AddMsgTarget(&listener);

  GetServices<GraphicContextServices>()->notifyAllWindows(GuiMsgRendererLost);
  GetServices<RenderSystemServices>()->notifyAllWindows(GuiMsgRendererReset);
  GetServices<MediaManagerServices>()->notifySourcesChanged();
  // Three notices were sent but two have arrived. The two about the renderer are delivered at
  // once, the one about the sources waits in the queue for DispatchThreadMessages.
  EXPECT_EQ(listener.heard, (std::vector<int>{GuiMsgRendererLost, GuiMsgRendererReset}));
  manager.DispatchThreadMessages();
  EXPECT_EQ(listener.heard.back(), GuiMsgUpdateSources) << "sources change on the GUI thread";
  // Announced sessions update their folder's listing, on the GUI thread too.
  GetServices<SAPServices>()->notifyPathUpdated("sap://");
  // Still the earlier message: the notice from the announcements has been queued and not delivered
  // on the caller's thread.
  EXPECT_EQ(listener.heard.back(), GuiMsgUpdateSources);
  manager.DispatchThreadMessages();
  EXPECT_EQ(listener.heard.back(), GuiMsgUpdatePath);
  // The radio-data thread's note waits for the GUI thread to hand it out.
  std::thread([] { GetServices<RadioDataServices>()->notifyRadioDataChanged(); }).join();
  // The thread has been joined, so its notice has certainly been sent. That it is not heard yet
  // shows that it went into the queue and did not call the listener from the foreign thread.
  EXPECT_EQ(listener.heard.back(), GuiMsgUpdatePath);
  manager.DispatchThreadMessages();
  EXPECT_EQ(listener.heard.back(), GuiMsgRadioDataChanged);

  const auto messenger = GetServices<MIVO::MESSAGING::MessengerServices>();
  // Makes a copy on the heap and returns it as an untyped pointer, so that the message can travel
  // as a payload after the original, a temporary here, is gone. The caller owns the copy until it
  // is passed on or discarded.
  void* copy = messenger->copyGuiMessage(CGUIMessage(GuiMsgClicked, 1, 2, 3));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<CGUIMessage*>(copy)->GetParam1(), 3);
  // The payload is untyped, so the message number tells the slot what it has to delete. With
  // another number the copy would not be recognised as a GUI message.
  messenger->discardPayload(
      MIVO::MESSAGING::AppMessage(MIVO::MESSAGING::AppMsgGuiMessage, 0, 0, copy));

  testsupport::CLogCapture log;
  // An int is no dialog and no set of dialog options. The manager has to find that out without
  // using the payload as such, drop the message and write one line to the log for each.
  int payload = 0;
  for (uint32_t id : {MIVO::MESSAGING::AppMsgGuiAddonDialog, MIVO::MESSAGING::AppMsgGuiDialogYesNo})
  {
    MIVO::MESSAGING::AppMessage message(id, 1, 1, &payload);
    manager.OnApplicationMessage(&message);
  }
  EXPECT_EQ(log.Count("not an add-on dialog, message dropped"), 1u);
  EXPECT_EQ(log.Count("no yes/no dialog yet"), 1u);

  manager.CreateWindows();
  ASSERT_NE(manager.GetWindow(10000), nullptr);
  EXPECT_EQ(manager.GetWindow(10000)->GetProperty("xmlfile").asString(), "Home.xml");
  EXPECT_EQ(manager.GetWindow(10000)->GetLoadType(), CGUIWindow::KEEP_IN_MEMORY);
  auto* pattern = dynamic_cast<CTestPatternWindow*>(manager.GetWindow(10008));
  ASSERT_NE(pattern, nullptr);
  // The direction keys step through the five patterns, wrapping around.
  pattern->OnAction(CAction(3));
  // The patterns are numbered 0 to 4. Action 3 steps back from 0 and wraps around to 4; action 4,
  // sent next, steps forward from 4 and wraps around to 0.
  EXPECT_EQ(pattern->GetPattern(), 4);
  pattern->OnAction(CAction(4));
  EXPECT_EQ(pattern->GetPattern(), 0);
  ASSERT_NE(manager.GetWindow(10035), nullptr);
  EXPECT_EQ(manager.GetWindow(10035)->GetLoadType(), CGUIWindow::LOAD_EVERY_TIME);
  // Deletes the windows, so the pattern pointer must not be used from here on. The lookups below
  // show that the manager no longer knows the three ids.
  manager.DestroyWindows();
  for (int id : {10000, 10008, 10035})
    EXPECT_EQ(manager.GetWindow(id), nullptr) << id;
}

// The item is a class of a lower layer that holds a layout without knowing how to delete it, so
// the deletion goes through a slot that the wiring fills.
TEST(ServiceWiring, ListItemsDeleteTheLayoutsTheyOwn)
{
  WireServices();
  CGUIListItem item;
  item.SetLayout(new CGUIListItemLayout());
  // The leak check sees a layout the item does not delete.
  item.FreeMemory();
  // Besides deleting the layout the item must forget the pointer, or its own destruction at the
  // end of the test would delete the layout a second time.
  EXPECT_EQ(nullptr, item.GetLayout());
}

// Both text prompts are wired, but there is no keyboard dialog to open. Each has to behave as if
// the user had cancelled it.
TEST(ServiceWiring, TextPromptsOpenTheKeyboardAndAreCancelledWithoutIt)
{
  WireServices();
  const auto prompts = GetServices<DirectoryPromptServices>();
  const auto files = GetServices<FileUtilsServices>();
  ASSERT_TRUE(prompts->showKeyboard.IsFilled());
  ASSERT_TRUE(files->showKeyboardInput.IsFilled());
  // The string is both the text offered and the place for the answer. A cancelled prompt must
  // leave it alone, which is checked after both calls.
  std::string text = "kept";
  EXPECT_FALSE(prompts->showKeyboard(CVariant("Name"), text));
  EXPECT_FALSE(files->showKeyboardInput(text, "Name", true));
  EXPECT_EQ(text, "kept");
}

// Small slots that read a flag or ask for a lock or a wake-up. They have to give harmless answers
// while there are no profiles and nothing is asleep.
TEST(ServiceWiring, LockAndInactivitySlotsAnswerFromTheirOwners)
{
  WireServices();
  // A global flag, saved because other tests depend on who counts as the master user.
  const bool wasMaster = g_passwordManager.bMasterUser;
  g_passwordManager.bMasterUser = true;
  EXPECT_TRUE(GetServices<ApplicationSettingConditionsServices>()->isMasterUser());
  g_passwordManager.bMasterUser = wasMaster;
  // No profiles yet: nothing is locked.
  EXPECT_TRUE(GetServices<GUIWindowManagerServices>()->checkMenuLock(10034));
  // Nothing sleeps: input wakes nothing and is not used up.
  EXPECT_FALSE(GetServices<InputManagerServices>()->wakeUpScreenSaverAndDPMS(false));
}

TEST(ServiceWiring, AudioDspSlotsReachTheDspManager)
{
  WireServices();
  // The manager is not running: no chain, nothing processed, nothing saved
  // as processed, and no window of it to open.
  int streamId = -1;
  std::shared_ptr<ActiveAE::CActiveAEDSPProcess> process;
  AEAudioFormat format;
  // An ordinary format: stereo, float samples, 48000 per second in blocks of 480 frames, which is
  // 10 ms. As the format is valid, the refusal below is due to the manager not running.
  format.m_dataFormat = AE_FMT_FLOAT;
  format.m_sampleRate = 48000;
  format.m_channelLayout = CAEChannelInfo(AE_CH_LAYOUT_2_0);
  format.m_frames = 480;
  AEAudioFormat chainOutput;
  EXPECT_FALSE(GetServices<AudioDSPServices>()->createDSPs(
      streamId, process, format, format, false, AE_QUALITY_MEDIUM, 0, 0, 0, false, chainOutput));
  // The process pointer must stay empty when no chain was made, since the caller takes it as the
  // sign of whether there is sound processing to go through.
  EXPECT_EQ(nullptr, process);
  // Called with no chain and no buffers: a false tells the caller to go on with the sound as it
  // is, and the delay added is 0.
  EXPECT_FALSE(GetServices<AudioDSPServices>()->processDSPs(nullptr, nullptr, nullptr));
  EXPECT_EQ(0.0f, GetServices<AudioDSPServices>()->dspDelay(nullptr));
  EXPECT_FALSE(GetServices<SaveFileStateServices>()->isAudioDspProcessing());
  EXPECT_FALSE(GetServices<AudioDSPManagerServices>()->hasPlayer());
  EXPECT_FALSE(
      GetServices<AudioDSPManagerServices>()->activateWindow(WindowDialogAudioDspManager, {""}));
  // Stopping a manager that never started does nothing.
  GetServices<ApplicationServices>()->setAudioDspState(false, false);
}

// The database manager gets its databases from a table and so does not depend on the library's
// class. Name and schema numbers show that the right class was made.
TEST(ServiceWiring, TheDatabaseManagerMakesTheVideoLibrary)
{
  WireServices();
  const std::unique_ptr<CDatabase> videos = GetServices<DatabaseServices>()->createVideoDatabase();
  ASSERT_NE(nullptr, videos);
  EXPECT_STREQ("ZeVozora", videos->GetBaseDBName());
  // The numbers are those of the library's current schema and of the oldest one it can update
  // from. A change of the schema has to be repeated here.
  EXPECT_EQ(100, videos->GetSchemaVersion());
  EXPECT_EQ(75, videos->GetMinSchemaVersion());
}

TEST(ServiceWiring, ViewStateSlotsAnswerFromTheViewStateSettingsAndTheViewDatabase)
{
  WireServices();
  const std::unique_ptr<CDatabase> views = GetServices<DatabaseServices>()->createViewDatabase();
  ASSERT_NE(nullptr, views);
  EXPECT_STREQ("ViewModes", views->GetBaseDBName());
  EXPECT_EQ(6, views->GetSchemaVersion());

  CViewStateSettings& settings = CViewStateSettings::GetInstance();
  const int saved = settings.GetSettingLevel();
  // Written through the slot and read on the settings; then the same the other way round with
  // another level, so that neither direction can pass by chance.
  GetServices<GUIPasswordServices>()->setSettingLevel(3);
  EXPECT_EQ(3, settings.GetSettingLevel());
  settings.SetSettingLevel(2);
  EXPECT_EQ(2, GetServices<GUIPasswordServices>()->getSettingLevel());
  settings.SetSettingLevel(saved);
}

// The HTTP client introduces itself with the agent the system information
// builds: the program, its version and the kernel it runs on.
TEST(ServiceWiring, TheHttpClientSendsTheSystemsUserAgent)
{
  WireServices();
  XFILE::RegisterBuiltinProtocols();
  // The start-up order: the wiring first, then the advanced settings' defaults.
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  // Clears the mark so that Initialize works as at a first start, now that the wiring can supply
  // the user agent. An agent set before the wiring would lack the system information.
  advanced.initialized = false;
  advanced.Initialize();
  const std::string agent = g_sysinfo.GetUserAgent();
  EXPECT_EQ(agent, advanced.userAgent);
  // The kernel name has to open the part in brackets and be followed by a space, after which its
  // version is expected.
  EXPECT_NE(std::string::npos, agent.find(" (" + g_sysinfo.GetKernelName() + " ")) << agent;

  testsupport::CTempFolder folder("pemtar-agent");
  const std::string script = folder.Path("agent.py");
  // A small server that sends back the User-Agent header it received as the body. It asks for port
  // 0, so the system picks a free one, and prints the number at once so that the test can read it.
  // The stream is closed at the end of the statement, before the script is started.
  std::ofstream(script) << R"(import http.server
class Echo(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = self.headers.get('User-Agent', '').encode()
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Echo)
print('PORT %d' % server.server_address[1], flush=True)
server.serve_forever()
)";
  testsupport::CPythonServer server(script);
  ASSERT_TRUE(server.Running());
  XFILE::CFile file;
  CAutoBuffer body;
  ASSERT_GT(file.LoadFile(CURL(server.Url("agent")), body), 0);
  // The body is raw bytes without a closing zero, so the string is built with its size. This
  // compares what really went over the connection, not just the setting.
  EXPECT_EQ(agent, std::string(body.get(), body.size()));
}

// The system information's internet test asks the advanced settings'
// check address, then the fallback one, over HTTP.
TEST(ServiceWiring, TheInternetTestAsksTheCheckAddresses)
{
  WireServices();
  XFILE::RegisterBuiltinProtocols();
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  // As in the test of the user agent: the mark is cleared so that the settings start from their
  // defaults, whatever an earlier test left.
  advanced.initialized = false;
  advanced.Initialize();
  testsupport::CTempFolder folder("pemtar-internet");
  const std::string script = folder.Path("check.py");
  // Answers 200 for the path /up and 404 for anything else, to GET and HEAD alike, so the test
  // does not depend on which of the two the check uses. No body is sent.
  std::ofstream(script) << R"(import http.server
class Check(http.server.BaseHTTPRequestHandler):
    def answer(self):
        self.send_response(200 if self.path == '/up' else 404)
        self.send_header('Content-Length', '0')
        self.end_headers()
    do_GET = answer
    do_HEAD = answer
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Check)
print('PORT %d' % server.server_address[1], flush=True)
server.serve_forever()
)";
  testsupport::CPythonServer server(script);
  ASSERT_TRUE(server.Running());
  struct Case
  {
    std::string first;
    std::string fallback;
    bool reached;
  };
  // The first address alone is enough, the second helps when the first fails, and two failures
  // mean no internet. An answer of 404 counts as a failure although a server was reached.
  for (const Case& c :
       {Case{"up", "gone", true}, Case{"gone", "up", true}, Case{"gone", "gone", false}})
  {
    advanced.internetCheckUrl = server.Url(c.first);
    advanced.internetCheckFallbackUrl = server.Url(c.fallback);
    EXPECT_EQ(c.reached, GetServices<SysInfoServices>()->isInternetReachable()) << c.first;
  }
  // Brings back the default check addresses. The server ends with the test, and addresses that
  // point to it would fail from then on.
  advanced.initialized = false;
  advanced.Initialize();
}

// Slots whose owners landed late answer from them: the media settings, the
// removable storage, the loaded skin, the dialogs and the window system.
TEST(ServiceWiring, LateOwnersAnswerTheirSlots)
{
  WireServices();

  const auto subtitles = GetServices<SubtitleServices>();
  const int savedState = CMediaSettings::Get().GetSubtitleFolderState();
  // Each state is set through the slot, read on the settings and read again through the slot,
  // which covers both directions. The earlier state is put back afterwards.
  for (const int state : {CUtil::SubtitleFolderDisabled, CUtil::SubtitleFolderUsable})
  {
    subtitles->setSubtitleFolderState(state);
    EXPECT_EQ(state, CMediaSettings::Get().GetSubtitleFolderState());
    EXPECT_EQ(state, subtitles->getSubtitleFolderState());
  }
  CMediaSettings::Get().SetSubtitleFolderState(savedState);

  // Drives have no letters here.
  for (const char* drive : {"D:", "D:\\", ""})
    EXPECT_FALSE(GetServices<PathServices>()->isOpticalDrive(drive)) << drive;

  // The skin's folder and theme follow the loaded skin.
  const auto textures = GetServices<TextureManagerServices>();
  const auto bundles = GetServices<TextureBundleServices>();
  const auto savedSkin = ADDON::CurrentSkin();
  // Without a skin both slots give an empty string and do not fail; the code that loads textures
  // may ask before any skin is loaded.
  ADDON::SetCurrentSkin(nullptr);
  EXPECT_EQ("", textures->getSkinPath());
  EXPECT_EQ("", bundles->getSkinTheme());
  // A skin made from a descriptor alone. Its folder does not exist, which is no obstacle, because
  // just the path is asked for and nothing is loaded from it.
  ADDON::CAddonDescriptor descriptor;
  descriptor.id = "skin.wired";
  descriptor.type = ADDON::ADDON_SKIN;
  descriptor.path = "/skins/skin.wired/";
  ADDON::SetCurrentSkin(ADDON::SkinFromDescriptor(descriptor));
  EXPECT_EQ(ADDON::CurrentSkin()->Path(), textures->getSkinPath());
  // The theme comes from a setting and not from the skin, but is answered only while a skin is
  // loaded, as the empty answer above shows.
  EXPECT_EQ(SkinThemeSetting(), bundles->getSkinTheme());
  ADDON::SetCurrentSkin(savedSkin);

  // Without a window there is nothing to restore, and asking from another
  // thread never waits.
  GetServices<PowerManagerServices>()->restoreAndRaiseWindow();
  std::thread helper([] {
    GetServices<Win32UtilServices>()->minimizeAppWindow();
    GetServices<Win32UtilServices>()->restoreAppWindow();
  });
  // The main thread waits here and handles no messages. Had one of the two calls waited for the
  // main thread, neither thread would ever go on.
  helper.join();
  // The DSP manager's notice waits for the main thread.
  EXPECT_TRUE(GetServices<AudioDSPManagerServices>()->queueOkDialog(15048, 15049, 0, 0));
  // Hands out what is queued, so that the notice does not stay in the queue of the shared
  // messenger for a later test.
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
}

// The GUI API check of the control factory, the top windows' debugging flag
// and the settings' skin file condition answer from the loaded skin.
TEST(ServiceWiring, TheSkinSlotsAnswerFromTheLoadedSkin)
{
  WireServices();
  XFILE::RegisterBuiltinProtocols();
  testsupport::CTempFolder folder("pemtar-wired-skin");
  const std::filesystem::path skin = std::filesystem::path(folder.Folder()) / "skin.wired";
  // The manifest carries the three things that are asked for below: the GUI API version 5.3.0, the
  // debugging flag and the folder 720p as the default resolution, in which the one window file
  // lies.
  testsupport::WriteAddonFile(
      skin / "addon.xml",
      "<addon id=\"skin.wired\" version=\"1.0.0\" name=\"Wired\"><requires><import "
      "addon=\"vrin.gui\" version=\"5.3.0\"/></requires><extension point=\"vrin.gui.skin\" "
      "debugging=\"true\"><res width=\"1280\" height=\"720\" folder=\"720p\" "
      "default=\"true\"/></extension>" +
          testsupport::MetadataExtension() + "</addon>");
  testsupport::WriteAddonFile(skin / "720p/Home.xml", "<window/>");
  const auto descriptor = ADDON::CAddonManagerLookup::ReadDescriptor(skin.string(),
                                                                     ADDON::ADDON_SKIN);
  ASSERT_NE(descriptor, nullptr);

  const auto controls = GetServices<GUIControlFactoryServices>();
  const auto top = GetServices<TopWindowsServices>();
  const auto conditions = GetServices<ApplicationSettingConditionsServices>();
  const auto saved = ADDON::CurrentSkin();
  ADDON::SetCurrentSkin(nullptr);
  // Without a skin nothing is below the required version, even a very high one, so no
  // compatibility handling is switched on by accident.
  EXPECT_FALSE(controls->isSkinGuiApiBelow("9.0.0"));
  EXPECT_FALSE(top->isSkinDebugging());

  const auto loaded = ADDON::SkinFromDescriptor(*descriptor);
  // The skin is started before it is made the current one, so what asks for the current skin finds
  // it ready.
  loaded->Start();
  ADDON::SetCurrentSkin(loaded);
  // Versions are compared number by number: 3 is less than 10, although "5.10.0" would come before
  // "5.3.0" as text. The next line shows that an equal version is not below.
  EXPECT_TRUE(controls->isSkinGuiApiBelow("5.10.0"));
  EXPECT_FALSE(controls->isSkinGuiApiBelow("5.3.0"));
  EXPECT_TRUE(top->isSkinDebugging());
  EXPECT_TRUE(conditions->skinHasFile("skin.wired", "Home.xml"));
  // Three cases for the condition: a file that the skin has, one that it lacks, and a skin that is
  // not the loaded one. The last must be false even for a file name that exists in the loaded
  // skin.
  EXPECT_FALSE(conditions->skinHasFile("skin.wired", "Startup.xml"));
  EXPECT_FALSE(conditions->skinHasFile("skin.nowhere", "Home.xml"));
  ADDON::SetCurrentSkin(saved);
}

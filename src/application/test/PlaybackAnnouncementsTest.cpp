// A film played in this process by the real player through the program's
// wiring, with a listener on the announcement bus.

#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "audio/engine/AEEngineAccess.h"
#include "commands/AnnouncementManager.h"
#include "core/Variant.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "gui/engine/GUIWindowManager.h"
#include "items/FileItem.h"
#include "player/selection/PlayerCoreFactory.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using MIVO::MESSAGING::MessengerServices;

namespace
{

// The player announcements the bus carried, in order, with their item.
class CPlayerBus : public ANNOUNCEMENT::IAnnouncer
{
public:
  CPlayerBus() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CPlayerBus() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    if (flag != ANNOUNCEMENT::Player || sender != "vrin")
      return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seen.push_back({message, data["item"]["file"].asString()});
  }
  std::vector<std::pair<std::string, std::string>> Seen()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
  }
  bool Has(const std::string& message)
  {
    for (const auto& [name, file] : Seen())
      if (name == message)
        return true;
    return false;
  }

private:
  std::mutex m_mutex;
  std::vector<std::pair<std::string, std::string>> m_seen;
};

class PlaybackAnnouncementsTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    WireServices();
    XFILE::RegisterBuiltinProtocols();
    CFFmpegRegistration::Register();
    // The player's reports reach the application as window messages, as
    // after the skin's start-up.
    CGUIWindowManager::GetInstance().AddMsgTarget(&CApplication::GetInstance());
  }

  void SetUp() override
  {
    if (!testsupport::HaveTool("ffmpeg"))
      GTEST_SKIP() << "ffmpeg is needed";
    LoadedSettingsTest::SetUp();
    // This thread is the application's: its messages are run here.
    const std::thread::id main = std::this_thread::get_id();
    m_messenger.Update([main](MessengerServices& table) {
      table.isApplicationThread = [main] { return std::this_thread::get_id() == main; };
    });
    CAdvancedSettings::GetInstance().Initialize();
    std::filesystem::create_symlink(std::filesystem::path(PEMTAR_DATA_DIR) /
                                        "playercorefactory.xml",
                                    Path("vrin/system/playercorefactory.xml"));
    CPlayerCoreFactory::GetInstance().OnSettingsLoaded();
    // The sound goes to the engine's file sink.
    CAdvancedSettings::GetInstance().audioFileSinkFolder = m_sink.Root().string();
    ASSERT_TRUE(
        CSettings::Get().SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, "FILE:sound.raw"));
    ASSERT_TRUE(CAEEngineAccess::LoadEngine());
    ASSERT_TRUE(CAEEngineAccess::StartEngine());
  }

  void TearDown() override
  {
    CApplication::GetInstance().GetAppPlayer().ClosePlayer();
    CAEEngineAccess::UnloadEngine();
    CAdvancedSettings::GetInstance().audioFileSinkFolder.clear();
    LoadedSettingsTest::TearDown();
  }

  testsupport::CTempFolder m_sink{"pemtar-announcements-sink"};
  testsupport::CScopedServices<MessengerServices> m_messenger{
      MessengerServices(*CServiceStore<MessengerServices>::Get())};

  // Runs the application's and the windows' messages until `done` holds or the limit passes.
  static bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s)
  {
    return testsupport::Eventually(
        [&] {
          MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
          CGUIWindowManager::GetInstance().DispatchThreadMessages();
          return done();
        },
        limit);
  }
};

// Pause, resume, a seek, a change of speed and a stop each reach the bus in
// that order, each naming the film.
TEST_F(PlaybackAnnouncementsTest, ThePlayersEventsReachTheBusInOrderWithTheItem)
{
  testsupport::CTempFolder folder("pemtar-announcements");
  const std::string film = folder.Path("film.mkv");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=1000:sample_rate=48000:duration=20", "-c:a",
                                     "flac", "-y", film}));
  testsupport::CLogCapture log;
  CPlayerBus bus;
  CApplication& app = CApplication::GetInstance();
  CFileItem item(film, false);
  item.SetContentLookup(false);
  ASSERT_EQ(1, app.PlayFile(item)) << log.Text();
  ASSERT_TRUE(Until([&] { return bus.Has("OnPlay") && app.GetAppPlayer().GetTime() > 500; }))
      << log.Text();

  app.GetAppPlayer().Pause();
  ASSERT_TRUE(Until([&] { return bus.Has("OnPause"); }));
  app.GetAppPlayer().Pause();
  ASSERT_TRUE(Until([&] { return bus.Seen().size() >= 3; }));
  app.GetAppPlayer().SeekTime(10000);
  ASSERT_TRUE(Until([&] { return bus.Has("OnSeek"); }));
  app.GetAppPlayer().SetPlaySpeed(2, false);
  ASSERT_TRUE(Until([&] { return bus.Has("OnSpeedChanged"); }));
  app.StopPlaying();
  ASSERT_TRUE(Until([&] { return bus.Has("OnStop"); }));

  std::vector<std::string> names;
  for (const auto& [name, file] : bus.Seen())
  {
    names.push_back(name);
    EXPECT_EQ(film, file) << name;
  }
  EXPECT_EQ((std::vector<std::string>{"OnPlay", "OnPause", "OnPlay", "OnSeek", "OnSpeedChanged",
                                      "OnStop"}),
            names);
}

} // namespace

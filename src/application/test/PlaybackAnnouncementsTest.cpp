// A film played in this process by the real player through the program's
// wiring, with a listener on the announcement bus.

#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "audio/engine/AEEngineAccess.h"
#include "commands/AnnouncementManager.h"
#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "gui/engine/GUIWindowManager.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/RpcCore.h"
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
  // Adds itself by pointer, so the bus object must outlive its registration. The destructor's body
  // takes it off the bus while the mutex and the list still exist, since members are destroyed
  // only after that body.
  CPlayerBus() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CPlayerBus() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    // Dropping everything else lets a test count entries: the size of Seen() is the number of
    // player events, whatever other announcements passed.
    if (flag != ANNOUNCEMENT::Player || sender != "vrin")
      return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seen.push_back({message, data["item"]["file"].asString()});
  }
  // Hands out a copy made under the lock, so a caller can walk it while another announcement is
  // being appended.
  std::vector<std::pair<std::string, std::string>> Seen()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
  }
  bool Has(const std::string& message)
  {
    // The lock is taken inside Seen(). Taking it here as well would lock a non-recursive mutex
    // twice on one thread.
    for (const auto& [name, file] : Seen())
      if (name == message)
        return true;
    return false;
  }

private:
  std::mutex m_mutex;
  std::vector<std::pair<std::string, std::string>> m_seen;
};

// Every announcement the bus carried, as a client would be sent it.
class CWholeBus : public ANNOUNCEMENT::IAnnouncer
{
public:
  CWholeBus() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CWholeBus() override { ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this); }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string&, const std::string& message,
                const CVariant& data) override
  {
    // Joins flag and message into one name, so Player with "OnPlay" becomes "Player.OnPlay", the
    // form that Has() is asked for. The entry is built before the lock, which then covers the
    // append alone.
    CVariant entry(CVariant::VariantTypeObject);
    entry["name"] = std::string(ANNOUNCEMENT::AnnouncementFlagToString(flag)) + "." + message;
    entry["data"] = data;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seen.push_back(entry);
  }
  bool Has(const std::string& name)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_seen.arrayBegin(); it != m_seen.arrayEnd(); ++it)
      if ((*it)["name"].asString() == name)
        return true;
    return false;
  }
  std::string Text()
  {
    // Holds the lock for the whole write, so the text is one consistent state of the list even if
    // announcements are still arriving.
    std::lock_guard<std::mutex> lock(m_mutex);
    return CJsonWriter::Write(m_seen, true);
  }

private:
  std::mutex m_mutex;
  CVariant m_seen{CVariant::VariantTypeArray};
};

class PlaybackAnnouncementsTest : public testsupport::LoadedSettingsTest
{
protected:
  // Runs once, before any fixture object exists. That order matters: the m_messenger member
  // dereferences the stored service table while the fixture is being constructed.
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
    // GoogleTest calls TearDown after a skip or a failed assertion in SetUp too, so the steps
    // there also run when no engine was started.
    if (!testsupport::HaveTool("ffmpeg"))
      GTEST_SKIP() << "ffmpeg is needed";
    LoadedSettingsTest::SetUp();
    // This thread is the application's: its messages are run here.
    const std::thread::id main = std::this_thread::get_id();
    // The id is captured by value because the function outlives this SetUp call and may be asked
    // from other threads, each of which gets false.
    m_messenger.Update([main](MessengerServices& table) {
      table.isApplicationThread = [main] { return std::this_thread::get_id() == main; };
    });
    CAdvancedSettings::GetInstance().Initialize();
    // Throws if the link already exists, so the path has to be new for each test.
    std::filesystem::create_symlink(std::filesystem::path(PEMTAR_DATA_DIR) /
                                        "playercorefactory.xml",
                                    Path("vrin/system/playercorefactory.xml"));
    CPlayerCoreFactory::GetInstance().OnSettingsLoaded();
    // The sound goes to the engine's file sink.
    CAdvancedSettings::GetInstance().audioFileSinkFolder = m_sink.Root().string();
    // Device and folder are both set before the engine is loaded and started, so it comes up on
    // the file sink and needs no sound card.
    ASSERT_TRUE(
        CSettings::Get().SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, "FILE:sound.raw"));
    ASSERT_TRUE(CAEEngineAccess::LoadEngine());
    ASSERT_TRUE(CAEEngineAccess::StartEngine());
  }

  void TearDown() override
  {
    // A test that failed halfway can leave its film playing. The player is closed first, while the
    // engine it plays through is still loaded.
    CApplication::GetInstance().GetAppPlayer().ClosePlayer();
    CAEEngineAccess::UnloadEngine();
    // The settings object is a singleton that outlives this fixture, while the sink's folder
    // belongs to the fixture; clearing the path keeps it from reaching a later test.
    CAdvancedSettings::GetInstance().audioFileSinkFolder.clear();
    LoadedSettingsTest::TearDown();
  }

  testsupport::CTempFolder m_sink{"pemtar-announcements-sink"};
  // Starts from a copy of the wired table, so SetUp replaces one entry and the others stay as the
  // program has them.
  testsupport::CScopedServices<MessengerServices> m_messenger{
      MessengerServices(*CServiceStore<MessengerServices>::Get())};

  // Runs the application's and the windows' messages until `done` holds or the limit passes.
  static bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s)
  {
    return testsupport::Eventually(
        [&] {
          // No other loop runs here, so a test that merely slept would never see the player's
          // reports. Both queues are emptied before the condition is checked, so it sees their
          // effects in the same try.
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
  // Twenty seconds leave room for every step: after the seek to 10 s, ten seconds of film remain,
  // about five at double speed, so the stop comes before the film's own end.
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=1000:sample_rate=48000:duration=20", "-c:a",
                                     "flac", "-y", film}));
  testsupport::CLogCapture log;
  // Listens before the film is started, otherwise the first OnPlay could be missed.
  CPlayerBus bus;
  CApplication& app = CApplication::GetInstance();
  CFileItem item(film, false);
  item.SetContentLookup(false);
  ASSERT_EQ(1, app.PlayFile(item)) << log.Text();
  ASSERT_TRUE(Until([&] { return bus.Has("OnPlay") && app.GetAppPlayer().GetTime() > 500; }))
      << log.Text();

  app.GetAppPlayer().Pause();
  ASSERT_TRUE(Until([&] { return bus.Has("OnPause"); }));
  // Pause toggles, so this second call resumes, which the bus reports as another OnPlay.
  app.GetAppPlayer().Pause();
  // Has("OnPlay") has been true since the start, so the resume is recognised by count: OnPlay,
  // OnPause, OnPlay make three.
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
  // Compares the whole list, so a repeated or additional player event fails the test just as a
  // missing one does.
  EXPECT_EQ((std::vector<std::string>{"OnPlay", "OnPause", "OnPlay", "OnSeek", "OnSpeedChanged",
                                      "OnStop"}),
            names);
}

// What the bus carries while a film plays and the volume changes is what
// the notifications of the service description promise a client.
TEST_F(PlaybackAnnouncementsTest, AnnouncementsHoldToTheirNotifications)
{
  testsupport::CTempFolder folder("pemtar-notifications");
  const std::string film = folder.Path("film.mp4");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "testsrc=duration=3:size=320x240:rate=25", "-f", "lavfi", "-i",
                                     "sine=frequency=440:sample_rate=48000:duration=3", "-c:v",
                                     "mpeg4", "-c:a", "aac", "-shortest", "-y", film}));
  JSONRPC::CRpcCore::Initialize();
  JSONRPC::CLocalTransport transport(JSONRPC::Response | JSONRPC::Announcing);
  const std::string reply = transport.Handle(
      R"({"jsonrpc":"2.0","method":"JSONRPC.Introspect","params":{"filterbytransport":false},"id":1})");
  const CVariant document = CJsonParser::Parse(reply.data(), reply.size())["result"];
  // An error reply has no result to take the description from; stopping here shows that reply
  // instead of a confusing failure in the later check.
  ASSERT_TRUE(document.isMember("notifications")) << reply;

  testsupport::CLogCapture log;
  CWholeBus bus;
  CApplication& app = CApplication::GetInstance();
  CFileItem item(film, false);
  item.SetContentLookup(false);
  ASSERT_EQ(1, app.PlayFile(item)) << log.Text();
  // The film lasts only three seconds, so 300 ms of playing is enough before the first pause.
  ASSERT_TRUE(Until([&] { return bus.Has("Player.OnPlay") && app.GetAppPlayer().GetTime() > 300; }))
      << log.Text();
  app.GetAppPlayer().Pause();
  ASSERT_TRUE(Until([&] { return bus.Has("Player.OnPause"); }));
  // The resume is not waited for: this test checks what announcements contain, not their order.
  app.GetAppPlayer().Pause();
  app.GetAppPlayer().SeekTime(1500);
  ASSERT_TRUE(Until([&] { return bus.Has("Player.OnSeek"); }));
  app.OnAction(CAction(ActionVolumeDown, 1.0f));
  ASSERT_TRUE(Until([&] { return bus.Has("Application.OnVolumeChanged"); })) << bus.Text();
  app.StopPlaying();
  ASSERT_TRUE(Until([&] { return bus.Has("Player.OnStop"); }));

  const std::string documentPath = folder.Write("introspect.json",
                                                CJsonWriter::Write(document, true));
  const std::string announcements = folder.Write("announcements.json", bus.Text());
  std::string report;
  // The script compares the two files and must exit with 0; what it prints lands in report and is
  // shown with the recorded announcements on failure.
  EXPECT_EQ(0, testsupport::RunToolForOutput(
                   {"/usr/bin/python3",
                    std::string(PEMTAR_SOURCE_DIR) + "/src/jsonrpc/test/AnnouncementCheck.py",
                    documentPath, announcements},
                   report))
      << report << bus.Text();
}

} // namespace

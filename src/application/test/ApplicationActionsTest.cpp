/*
 * Checks how the application turns actions, remote commands and messages into calls on the player,
 * the volume and the services table. The fixture replaces entries of three service tables with
 * lambdas that note their calls in m_calls, and puts a recorder in the application's place as
 * message receiver. A test typically sends an action or message to the shared application object,
 * then compares m_calls, the scripted player's fields or the messages drained by Posted. Because
 * that application object outlives each test, SetUp, Play and TearDown reset the state the tests
 * depend on.
 */
#include "application/Application.h"
#include "application/ApplicationBuiltins.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPlayerServices.h"
#include "application/ApplicationServices.h"
#include "application/IActionListener.h"
#include "application/ServiceWiring.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "commands/Builtins.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "input/lib/Action.h"
#include "player/IPlayer.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace MIVO::MESSAGING;
namespace fs = std::filesystem;

namespace
{

// A playing file whose speed, pause and seeks the test reads.
class CScriptedPlayer : public IPlayer
{
public:
  void CloseFile(bool) override {}
  bool IsPlaying() const override { return true; }
  // Toggles as the real action does, so a second pause action resumes; a test that sends an odd
  // number of pauses leaves the player paused.
  void Pause() override { paused = !paused; }
  bool IsPaused() const override { return paused; }
  bool HasVideo() const override { return video; }
  bool HasAudio() const override { return true; }
  void Seek(bool, bool, bool) override {}
  void GetAudioInfo(std::string&) override {}
  void GetVideoInfo(std::string&) override {}
  void GetGeneralInfo(std::string&) override {}
  void SetSpeed(int newSpeed) override { speed = newSpeed; }
  void SeekTime(int64_t ms) override { seekTo = ms; }
  int64_t GetTime() override { return time; }

  bool paused = false;
  bool video = true;
  int speed = 1;
  // Starts at -1 so that a restart, which seeks to 0, can be told from no seek at all.
  int64_t seekTo = -1;
  // Milliseconds, like the argument of SeekTime; tests set it to place the playback before or
  // after the point where "previous" restarts the item.
  int64_t time = 0;
};

class CNoCallback : public IPlayerCallback
{};

// Claims one action.
class CClaimingListener : public IActionListener
{
public:
  explicit CClaimingListener(int id) : m_id(id) {}
  bool OnAction(const CAction& action) override { return action.GetID() == m_id; }

private:
  int m_id;
};

// Records the application messages posted while it is the receiver.
class CRecorder : public IMessageTarget
{
public:
  int GetMessageMask() override { return static_cast<int>(AppMsgMaskApplication); }
  // Keeps only the message type, as the message belongs to the messenger and its pointer is not
  // held after the call.
  void OnApplicationMessage(AppMessage* message) override { ids.push_back(message->dwMessage); }
  std::vector<uint32_t> ids;
};

class ApplicationActionsTest : public testsupport::LoadedSettingsTest
{
protected:
  // Runs once for the whole suite. The registered commands live in a singleton, so the test's own
  // command may not capture a fixture, which is gone after one test; it counts in the static
  // s_local instead. The comma expression counts the run and then returns 0 as the result.
  static void SetUpTestSuite()
  {
    WireServices();
    XFILE::RegisterBuiltinProtocols();
    CApplicationBuiltins::Register();
    CBuiltins::GetInstance().RegisterCommands({
        {"testlocal", {0, [](const std::vector<std::string>&) { return ++s_local, 0; }}},
    });
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // Static, so the count of an earlier test in the same process would otherwise carry over.
    s_local = 0;
    // The id is taken here and captured by value, so the check answers true on the test's thread
    // and false on another one.
    const std::thread::id main = std::this_thread::get_id();
    m_messenger.Update([main](MessengerServices& table) {
      table.isApplicationThread = [main] { return std::this_thread::get_id() == main; };
    });
    // These lambdas capture the fixture, so the table must not be called once the fixture is
    // destroyed. Those that return a value use the comma operator to note the call first and then
    // report success.
    m_application.Update([this](ApplicationServices& table) {
      table.executeScriptAsync = [this](const std::string& path) {
        m_calls.push_back("script " + path);
      };
      table.playFile = [this](const CFileItem&) { return m_calls.push_back("play"), true; };
      table.changeVideoRating = [this](CFileItem&, int step) {
        m_calls.push_back("video rating " + std::to_string(step));
      };
      table.changeSongRating = [this](CFileItem&, int step) {
        m_calls.push_back("song rating " + std::to_string(step));
      };
      // Reads the member at call time, so a test can change the answer midway without another
      // Update.
      table.canPowerDown = [this](bool) { return m_canPowerDown; };
      table.suspendAudioEngine = [this] { return m_calls.push_back("suspend"), true; };
      table.resumeAudioEngine = [this] { return m_calls.push_back("resume"), true; };
      table.controlNetworkServices = [this](bool start) {
        m_calls.push_back(start ? "network up" : "network down");
      };
    });
    CAppMessenger::Get().RegisterReceiver(&m_recorder);
  }

  void TearDown() override
  {
    // The player is closed while m_callback and the replaced tables still exist, since they are
    // members that die only after TearDown.
    App().GetAppPlayer().ClosePlayer();
    CAppMessenger::Get().Cleanup();
    // m_recorder dies with the fixture, so the application takes back its place as receiver before
    // the messenger could call a dead object.
    CAppMessenger::Get().RegisterReceiver(&App());
    LoadedSettingsTest::TearDown();
  }

  static CApplication& App() { return CApplication::GetInstance(); }

  // Starts playback with a player the test can inspect. The factory must be in the table before
  // CreatePlayer asks for it. It hands out the same shared player on each call, so the returned
  // pointer and the application's player are one object.
  std::shared_ptr<CScriptedPlayer> Play()
  {
    auto player = std::make_shared<CScriptedPlayer>();
    m_players.Update([player](ApplicationPlayerServices& table) {
      table.createPlayer = [player](int, IPlayerCallback&) { return player; };
    });
    App().GetAppPlayer().CreatePlayer(1, m_callback);
    // The speed belongs to the shared application object, so it is put back to normal here; the
    // speed steps in the tests count from 1.
    App().GetAppPlayer().m_playSpeed = 1;
    return player;
  }

  // Clears the record first, then delivers the queue, so the result holds what was still queued
  // plus what that delivery sends. A second call does not return the same messages again.
  std::vector<uint32_t> Posted()
  {
    m_recorder.ids.clear();
    CAppMessenger::Get().ProcessMessages();
    return m_recorder.ids;
  }

  static inline int s_local = 0;
  testsupport::CScopedServices<MessengerServices> m_messenger{
      MessengerServices(*CServiceStore<MessengerServices>::Get())};
  testsupport::CScopedServices<ApplicationServices> m_application{
      ApplicationServices(*CServiceStore<ApplicationServices>::Get())};
  testsupport::CScopedServices<ApplicationPlayerServices> m_players{
      ApplicationPlayerServices(*CServiceStore<ApplicationPlayerServices>::Get())};
  CNoCallback m_callback;
  CRecorder m_recorder;
  std::vector<std::string> m_calls;
  bool m_canPowerDown = true;
};

TEST(ApplicationSpeedTest, FastForwardAndRewindStepAndWrapToNormal)
{
  // Feeds each speed back in as the next start, so the result has one entry more than steps.
  // Forward from -8 gives -4, -2 and then 1: the walk passes from -2 straight to normal speed,
  // without -1 or 0.
  const auto walk = [](int start, bool forward, int steps) {
    std::vector<int> speeds{start};
    for (int i = 0; i < steps; ++i)
      speeds.push_back(CApplication::NextPlaySpeed(speeds.back(), forward));
    return speeds;
  };
  EXPECT_EQ(walk(1, true, 6), (std::vector<int>{1, 2, 4, 8, 16, 32, 1}));
  EXPECT_EQ(walk(1, false, 6), (std::vector<int>{1, -2, -4, -8, -16, -32, 1}));
  EXPECT_EQ(walk(-8, true, 3), (std::vector<int>{-8, -4, -2, 1}));
  EXPECT_EQ(walk(8, false, 3), (std::vector<int>{8, 4, 2, 1}));

  struct Analog
  {
    float amount;
    bool rewind;
    int speed;
  };
  // A small amount gives normal speed in both directions: 0.05 with rewind yields 1, not -1.
  for (const Analog& c : {Analog{0.5f, false, 8}, Analog{0.2f, false, 2}, Analog{0.05f, false, 1},
                          Analog{0.2f, true, -2}, Analog{0.05f, true, 1}, Analog{1.0f, true, -32}})
    EXPECT_EQ(CApplication::AnalogPlaySpeed(c.amount, c.rewind), c.speed) << c.amount;
}

TEST_F(ApplicationActionsTest, SpeedPauseAndVolumeActionsDriveThePlayer)
{
  const auto player = Play();
  std::vector<int> speeds;
  for (int i = 0; i < 6; ++i)
  {
    EXPECT_TRUE(App().OnAction(CAction(ActionFastForward)));
    speeds.push_back(player->speed);
  }
  // The sixth step wraps from 32 to 1, which leaves the player at normal speed for the rewind
  // below.
  EXPECT_EQ(speeds, (std::vector<int>{2, 4, 8, 16, 32, 1}));

  // "play" while fast-forwarding goes back to normal speed; "playpause" at
  // normal speed pauses, and again resumes.
  App().OnAction(CAction(ActionRewind));
  EXPECT_EQ(player->speed, -2);
  App().OnAction(CAction(ActionPlay));
  EXPECT_EQ(player->speed, 1);
  App().OnAction(CAction(ActionPlayPause));
  EXPECT_TRUE(player->paused);
  App().OnAction(CAction(ActionFastForward)); // no speed change while paused
  EXPECT_EQ(player->speed, 1);
  App().OnAction(CAction(ActionPlayPause));
  EXPECT_FALSE(player->paused);
  App().OnAction(CAction(ActionAnalogForward, 0.5f));
  EXPECT_EQ(player->speed, 8);
  App().OnAction(CAction(ActionAnalogRewind, 0.2f));
  // The amount alone sets the analog speed: 0.2 backwards gives -2 although the player was running
  // at 8.
  EXPECT_EQ(player->speed, -2);
  App().OnAction(CAction(ActionPause));
  EXPECT_TRUE(player->paused);

  CApplicationVolumeHandling& volume = App().GetAppVolume();
  volume.SetVolume(0.5f, false);
  App().OnAction(CAction(ActionVolumeUp, 1.0f));
  EXPECT_FLOAT_EQ(volume.GetVolumeRatio(), 0.5f + 1.0f / 90.0f);
  CAction repeated(ActionVolumeDown, 2.0f);
  App().OnAction(repeated);
  // The step grows with the square of the amount in these two cases: 1.0 moved the level by 1/90,
  // 2.0 moves it by 4/90. From about 0.511 the level falls to about 0.467.
  EXPECT_FLOAT_EQ(volume.GetVolumeRatio(), 0.5f + 1.0f / 90.0f - 4.0f / 90.0f);
  EXPECT_FALSE(volume.IsMuted());
  App().OnAction(CAction(ActionMute));
  EXPECT_TRUE(volume.IsMuted());
  App().OnAction(CAction(ActionVolumeUp, 1.0f)); // a volume step unmutes
  EXPECT_FALSE(volume.IsMuted());

  // The rating actions step the video's rating, or the song's while audio
  // alone plays.
  EXPECT_TRUE(App().OnAction(CAction(ActionIncreaseRating)));
  EXPECT_TRUE(App().OnAction(CAction(ActionDecreaseRating)));
  // HasVideo now answers false while HasAudio stays true, which is how the rating action comes to
  // choose the song.
  player->video = false;
  EXPECT_TRUE(App().OnAction(CAction(ActionIncreaseRating)));
  EXPECT_EQ(m_calls,
            (std::vector<std::string>{"video rating 1", "video rating -1", "song rating 1"}));
}

// Mute only toggles, and the mute indicator shows the state; the volume bar
// follows volume steps alone. One opened by mute never closed again, as only
// volume actions rearm its timer.
TEST_F(ApplicationActionsTest, MuteTogglesWithoutTheVolumeBar)
{
  std::vector<int> shown;
  // Adds to the table that SetUp filled; the entries set there stay in place.
  m_application.Update([&shown](ApplicationServices& table) {
    table.showVolumeBar = [&shown](const CAction& action) { shown.push_back(action.GetID()); };
  });
  CApplicationVolumeHandling& volume = App().GetAppVolume();
  volume.SetVolume(0.5f, false);

  EXPECT_TRUE(App().OnAction(CAction(ActionMute)));
  EXPECT_TRUE(volume.IsMuted());
  EXPECT_TRUE(App().OnAction(CAction(ActionMute)));
  EXPECT_FALSE(volume.IsMuted());
  EXPECT_TRUE(shown.empty());

  EXPECT_TRUE(App().OnAction(CAction(ActionVolumeUp, 1.0f)));
  EXPECT_EQ(shown, std::vector<int>{ActionVolumeUp});
}

// The steps after the windows, in their order: "next" and an early
// "previous" go to the playlist player, a late "previous" restarts the item,
// "stop" stops unless a listener claims it first.
TEST_F(ApplicationActionsTest, PlaylistStopAndListenerStepsKeepTheirOrder)
{
  m_application.Update([this](ApplicationServices& table) {
    table.playlistPlayerAction = [this](const CAction& action) {
      const int id = action.GetID();
      // Answering false leaves an action unclaimed, so that "stop" can still reach stopPlaying.
      if (id != ActionNextItem && id != ActionPrevItem)
        return false;
      m_calls.push_back("playlist " + std::to_string(id));
      return true;
    };
    table.stopPlaying = [this] { m_calls.push_back("stop"); };
  });
  const auto player = Play();

  EXPECT_TRUE(App().OnAction(CAction(ActionNextItem)));
  player->time = 1000;
  EXPECT_TRUE(App().OnAction(CAction(ActionPrevItem)));
  // At 1000 ms "previous" went to the playlist player, so no seek was made; at 5000 ms below it
  // seeks to 0 and adds no playlist call.
  EXPECT_EQ(player->seekTo, -1);
  player->time = 5000;
  EXPECT_TRUE(App().OnAction(CAction(ActionPrevItem)));
  EXPECT_EQ(player->seekTo, 0);
  EXPECT_TRUE(App().OnAction(CAction(ActionStop)));

  CClaimingListener listener(ActionStop);
  App().RegisterActionListener(&listener);
  EXPECT_TRUE(App().OnAction(CAction(ActionStop)));
  // The listener is a local variable, so it has to be unregistered before the test returns.
  App().UnregisterActionListener(&listener);
  // Next and the early previous give the ids 14 and 15. There is one "stop" for two stop actions,
  // because the listener claimed the second.
  EXPECT_EQ(m_calls, (std::vector<std::string>{"playlist 14", "playlist 15", "stop"}));
}

TEST_F(ApplicationActionsTest, RemoteCallersRunOnlyWhatIsAllowedForThem)
{
  struct Case
  {
    const char* text;
    bool local;
    bool remote;
  };
  // A remote's command is the caller rule's: "Mute" is a remote's, the test's
  // own command is not.
  const Case cases[] = {
      {"TestLocal", true, false},
      {"Mute", true, true},
      {"/home/user/script.py", true, false},
      {"/music/song.mp3", true, false},
      {"pause", true, true},
      {"nothing at all", false, false},
  };
  // "Mute" runs once for the remote caller and once for the local one, and two toggles must bring
  // back this state.
  const bool muted = App().GetAppVolume().IsMuted();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(App().ExecuteRemoteAction(c.text), c.remote);
    EXPECT_EQ(App().ExecuteVRINAction(c.text), c.local);
  }
  // Each text was tried by both callers, so one run of the test command, one script and one play
  // show that a refused remote call had no effect, beyond returning false.
  EXPECT_EQ(s_local, 1);
  EXPECT_EQ(App().GetAppVolume().IsMuted(), muted) << "muted twice";
  EXPECT_EQ(m_calls, (std::vector<std::string>{"script /home/user/script.py", "play"}));

  // A power-down command is swallowed while the PVR manager refuses.
  m_canPowerDown = false;
  // The command still counts as handled, so the caller gets true although no message is posted.
  EXPECT_TRUE(App().ExecuteVRINAction("Reboot"));
  EXPECT_TRUE(Posted().empty());
  m_canPowerDown = true;
  EXPECT_TRUE(App().ExecuteVRINAction("Reboot"));
  EXPECT_EQ(Posted(), (std::vector<uint32_t>{AppMsgReboot}));
}

TEST_F(ApplicationActionsTest, ShutdownStatesAndMessagesWithoutTheirSubsystem)
{
  struct State
  {
    int value;
    std::vector<uint32_t> posted;
  };
  const State states[] = {
      {0, {AppMsgQuit}}, {1, {AppMsgPowerOff}}, {2, {AppMsgHibernate}}, {3, {AppMsgSuspend}},
      {4, {}},           {5, {AppMsgMinimize}}};
  for (const State& state : states)
  {
    // An assertion that ends the test, as a setting that failed to change would let the check
    // below judge the previous state.
    ASSERT_TRUE(
        CSettings::Get().SetInt(CSettings::SETTING_POWERMANAGEMENT_SHUTDOWNSTATE, state.value));
    App().HandleShutdownMessage();
    EXPECT_EQ(Posted(), state.posted) << state.value;
  }

  testsupport::CLogCapture log;
  // Zero comes last, so the shared application is left with idle shutdown allowed.
  for (int param : {7, 0})
  {
    AppMessage inhibit(AppMsgIdleShutdownInhibit, param, 0, nullptr);
    App().OnApplicationMessage(&inhibit);
    EXPECT_EQ(App().IsIdleShutdownInhibited(), param != 0);
  }
  // The log prints the full number in decimal: the mask is 1073741824, and adding 0x0C gives
  // 1073741836.
  AppMessage unhandled(AppMsgMaskApplication + 0x0C);
  App().OnApplicationMessage(&unhandled);
  EXPECT_TRUE(
      log.Has("CApplication::OnApplicationMessage: Unhandled threadmessage sent, 1073741836"))
      << log.Text();
  // The DSP manager answers its message; with DSP add-ons switched off it
  // only logs that it starts.
  AppMessage dsp(AppMsgSetAudioDspState, 1, 0, nullptr);
  App().OnApplicationMessage(&dsp);
  EXPECT_EQ(log.Count("waits for the audio DSP"), 0u);
  EXPECT_EQ(log.Count("ActiveAE DSP - starting"), 1u);
  // The slideshow exists: its message no longer waits.
  AppMessage picture(AppMsgShowPicture, -1, -1, nullptr, "/pictures/a.jpg");
  App().OnApplicationMessage(&picture);
  EXPECT_EQ(log.Count("waits for the slide show"), 0u);
}

// The network services' start asked before the loop has drawn waits for
// the next pass, so that the first frame does not wait for it; a stop
// meanwhile drops it, and without drawing it is not held at all.
TEST_F(ApplicationActionsTest, NetworkServicesStartAfterTheLoopsFirstPass)
{
  // The first parameter chooses the direction: 0 starts the services, 1 stops them.
  AppMessage up(AppMsgNetworkServices, 0, 0, nullptr);
  AppMessage down(AppMsgNetworkServices, 1, 0, nullptr);
  App().SetRenderGUI(true);
  App().OnApplicationMessage(&up);
  EXPECT_TRUE(m_calls.empty());
  App().OnApplicationMessage(&down);
  App().Process();
  // One entry after the pass shows that the stop ran at once and that the held start was dropped,
  // not merely delayed.
  EXPECT_EQ(m_calls, (std::vector<std::string>{"network down"}));

  App().OnApplicationMessage(&up);
  // Still one entry: this second start is being held as well.
  EXPECT_EQ(m_calls.size(), 1u);
  App().SetRenderGUI(false);
  App().Process();
  EXPECT_EQ(m_calls, (std::vector<std::string>{"network down", "network up"}));
  // With drawing off the start runs inside the message call, so no Process is needed before the
  // check.
  App().OnApplicationMessage(&up);
  EXPECT_EQ(m_calls, (std::vector<std::string>{"network down", "network up", "network up"}));
}

TEST_F(ApplicationActionsTest, ExternalProgramsGetTheirArgumentsWithoutAShell)
{
  // Blanks separate arguments unless quoted. An empty pair of quotes still makes an argument,
  // quoted text joins the word it touches, so e"f g" becomes "ef g", and a semicolon is an
  // ordinary character.
  EXPECT_EQ(CApplication::SplitCommandLine(R"(  prog "a b"  c;d "" e"f g" )"),
            (std::vector<std::string>{"prog", "a b", "c;d", "", "ef g"}));

  testsupport::CTempFolder folder("pemtar-program");
  const fs::path root = folder.Folder();
  // A shell would cut "x;touch" in two and expand "$(id)". Files with exactly these names appear
  // only if touch receives the text unchanged.
  const std::string command = "touch \"" + (root / "with space").string() + "\" " +
                              (root / "x;touch").string() + " " + (root / "y").string() + " " +
                              (root / "$(id)").string();
  AppMessage run(AppMsgRunExternalProgram, 1, -1, nullptr, command);
  App().OnApplicationMessage(&run);
  // Checked right after the message returns, so the call has to wait for the program to end.
  EXPECT_TRUE(fs::exists(root / "with space"));
  EXPECT_TRUE(fs::exists(root / "x;touch"));
  EXPECT_TRUE(fs::exists(root / "y"));
  EXPECT_TRUE(fs::exists(root / "$(id)"));
  // The audio engine is suspended before the program runs and resumed after it, once each.
  EXPECT_EQ(m_calls, (std::vector<std::string>{"suspend", "resume"}));
  EXPECT_FALSE(CApplication::RunExternalProgram("/no/such/program", true));
}

} // namespace

// The UPnP player through the program's wiring against gmediarender (a
// real renderer, libupnp and GStreamer with fake sinks) on a private link:
// a network namespace of the test thread's own, loopback and upnp0,
// 192.0.2.40, multicast on. The media is a WAV made by ffmpeg, which the
// program's media server serves to the renderer.

#include "network/upnp/player/UPnPPlayer.h"
#include "application/Application.h"
#include "application/lib/ApplicationMessenger.h"
#include "core/FrameClock.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "network/services/NetworkServices.h"
#include "network/upnp/MediaBrowser.h"
#include "network/upnp/UPnP.h"
#include "network/upnp/UPnPRendererHost.h"
#include "player/selection/PlayerCoreFactory.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/UPnPServerServices.h"
#include "testsupport/YesNoAnswers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using UPNP::CUPnP;
using UPNP::CUPnPPlayer;
using namespace std::chrono_literals;

namespace
{
// Set on upnp0 with a /24 prefix, so the gateway of the default route in SetUp counts as on the
// link.
constexpr const char* LinkAddress = "192.0.2.40";
constexpr const char* RendererUuid = "5a1e2c3d-0000-4000-8000-00000000a208";
// Both the name gmediarender announces and the key by which the player selection finds it, so the
// two uses must agree.
constexpr const char* RendererName = "Test Renderer";

// A tool left running (in the test thread's namespace) until the end of the
// scope, its output in a file.
class CBackgroundTool
{
public:
  // args[0] has to be a full path, because posix_spawn does not search PATH. The argument pointers
  // borrow from args, which outlives the call.
  CBackgroundTool(const std::vector<std::string>& args, const std::string& output)
  {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added: stdout is already the file here, so stderr follows it
    // there. The other way round, stderr would go to the test's own stdout.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The pid is unspecified after a failed spawn, so it goes back to -1 and the destructor leaves
    // it alone.
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~CBackgroundTool()
  {
    // kill() with 0 or -1 would signal the whole process group or every process within reach.
    if (m_pid <= 0)
      return;
    // A process halted by SIGSTOP keeps SIGTERM pending until it is continued, and the waitpid
    // below would then never return. A test that fails between its SIGSTOP and SIGCONT gets here
    // in that state.
    kill(m_pid, SIGCONT);
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  pid_t Pid() const { return m_pid; }

private:
  pid_t m_pid = -1;
};

// Counts the reports from the player. The counters are atomic, so a report from another thread can
// be counted while the test reads them.
struct CCallback : IPlayerCallback
{
  void OnPlayBackStarted() override { ++started; }
  void OnPlayBackEnded() override { ++ended; }
  void OnPlayBackStopped() override { ++stopped; }
  std::atomic<int> started{0}, ended{0}, stopped{0};
};

// Returns an empty string when the file cannot be opened. The renderer's log is read while it is
// still being written, so the text is what has arrived so far.
std::string ReadAll(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test gets a network namespace, a gmediarender process and running UPnP services of its own.
// A skipped SetUp still leads to TearDown, so the members' initial values have to mean "nothing to
// undo".
class UPnPPlayerTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    if (geteuid() != 0)
      GTEST_SKIP() << "needs root, for a private network namespace";
    if (!testsupport::HaveTool("gmediarender"))
      GTEST_SKIP() << "needs gmediarender";
    // Network namespaces belong to threads, hence thread-self and not self. The open descriptor is
    // the way back in TearDown, and O_CLOEXEC keeps it out of the tools started below.
    m_saved = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(m_saved, 0);
    // Moves only the calling thread. Threads and processes that it creates from here on inherit
    // the new namespace, so the renderer and the services must be started after this.
    ASSERT_EQ(0, unshare(CLONE_NEWNET));
    // A new namespace has its loopback down and no routes. The order matters: the default route is
    // accepted only once upnp0 is up and has an address that covers the gateway. Nothing has to
    // answer at the gateway; the route only gives multicast and other outside destinations a way
    // out through upnp0.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"ip", "link", "set", "lo", "up"},
          {"ip", "link", "add", "upnp0", "type", "ifb"},
          {"ip", "addr", "add", std::string(LinkAddress) + "/24", "dev", "upnp0"},
          {"ip", "link", "set", "upnp0", "multicast", "on", "up"},
          {"ip", "route", "add", "default", "via", "192.0.2.1"}})
      ASSERT_EQ(0, testsupport::RunTool(command)) << command[1] << " " << command[2];
    // The links must exist before the settings are first used below. Creating a link does not
    // create its parent folders, so the base SetUp has to come first.
    for (const char* folder : {"settings", "library"})
      std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / folder,
                                                Path(std::string("vrin/system/") + folder));
    // 200 seconds of quiet sound, small enough at 8 kHz.
    std::filesystem::create_directories(Path("www"));
    // One channel of 16-bit samples makes 8000 * 2 * 200 bytes, about 3.2 MB. The positions and
    // the total time expected in the tests rest on the 200 seconds.
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                       "sine=frequency=440:sample_rate=8000:duration=200", "-ac",
                                       "1", Path("www/tone.wav")}));
    m_tone = Path("www/tone.wav");
    // sync=true makes the fake sink consume the sound at clock speed, so the position moves as in
    // real playback; without it the track would rush to its end. The log goes to stdout and so
    // into renderer.log, which the tests search.
    m_renderer = std::make_unique<CBackgroundTool>(
        std::vector<std::string>{"/usr/bin/gmediarender", "-I", "upnp0", "-u", RendererUuid, "-f",
                                 RendererName, "--gstout-audiopipe", "fakesink sync=true",
                                 "--gstout-videosink", "fakesink", "--logfile", "stdout"},
        Path("renderer.log"));

    ASSERT_TRUE(testsupport::StartUPnPServerServices());
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_SERVICES_UPNPSERVER, true));
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_SERVICES_UPNPCONTROLLER, true));
    CNetworkServices::GetInstance().Start();
    ASSERT_TRUE(CUPnP::GetInstance()->IsControllerStarted());
    // The renderer found is a player of the player selection.
    ASSERT_TRUE(testsupport::Eventually(
        [] { return CPlayerCoreFactory::GetInstance().GetPlayerCore(RendererName) > 0; }, 30s))
        << ReadAll(Path("renderer.log"));
  }

  // Also runs after a skip or a failed assertion in SetUp, so each step copes with what was never
  // started. The program's services stop while the renderer is still there, and the thread leaves
  // the namespace last.
  void TearDown() override
  {
    testsupport::StopUPnPServerServices();
    m_renderer.reset();
    if (m_saved >= 0)
    {
      // Without this the next test on this thread would start out in this test's namespace.
      setns(m_saved, CLONE_NEWNET);
      close(m_saved);
    }
    // The time-out is static and would otherwise stay shortened for the tests that follow.
    CUPnPPlayer::s_timeoutMs = 10000;
    SpecialRootsTest::TearDown();
  }

  // The core is looked up by name again on each attempt, because it can vanish and come back
  // between two of them. Returns null when no attempt succeeds in time.
  std::shared_ptr<IPlayer> MakePlayer(CCallback& callback)
  {
    // A renderer of an earlier test may still be saying goodbye.
    std::shared_ptr<IPlayer> player;
    testsupport::Eventually([&] {
      CPlayerCoreFactory& factory = CPlayerCoreFactory::GetInstance();
      player = factory.CreatePlayer(factory.GetPlayerCore(RendererName), callback);
      return player != nullptr;
    });
    return player;
  }

  CFileItem Tone() const
  {
    CFileItem item(m_tone, false);
    item.SetLabel("Tone");
    item.SetMimeType("audio/wav");
    return item;
  }

  // The main loop's part: the frame clock moves and the player does its
  // work, until the condition holds.
  static bool Follow(IPlayer& player, const std::function<bool()>& condition,
                     std::chrono::milliseconds limit = 20s)
  {
    // The condition is checked after the player's work, so it sees what that work has just brought
    // in. The result is false when the limit passes first.
    return testsupport::Eventually(
        [&] {
          CFrameClock::AdvanceFrameClock(true, false, 60.0f);
          player.DoAudioWork();
          std::this_thread::sleep_for(20ms);
          return condition();
        },
        limit);
  }

  std::string m_tone;
  std::unique_ptr<CBackgroundTool> m_renderer;
  // -1 means the thread never left its first namespace.
  int m_saved = -1;
};
} // namespace

// Open sends SetAVTransportURI and Play, then the start offset; the times
// come from GetPositionInfo; pause, seek and stop reach the renderer, and
// attaching needs a renderer that plays.
TEST_F(UPnPPlayerTest, PlaysOnTheRendererAndFollowsIt)
{
  // The player keeps a reference to its callback, so the callback is declared first and destroyed
  // last.
  CCallback callback;
  std::shared_ptr<IPlayer> player = MakePlayer(callback);
  ASSERT_TRUE(player);
  // Nothing known yet.
  EXPECT_EQ(0, player->GetTime());
  EXPECT_EQ(0, player->GetTotalTime());
  // With a total of 0 the result must still be a plain 0, not the NaN of 0 / 0.
  EXPECT_EQ(0.0f, player->GetPercentage());

  ASSERT_TRUE(player->OpenFile(Tone(), {})) << ReadAll(Path("renderer.log"));
  // Checked without waiting: the start has been reported by the time OpenFile returns.
  EXPECT_EQ(1, callback.started);
  // The URI sent is the media server's for the file.
  EXPECT_NE(ReadAll(Path("renderer.log")).find("/tone.wav"), std::string::npos);
  // Both times come from polling and may still be 0 just after opening, so the test waits for the
  // two together.
  ASSERT_TRUE(Follow(*player, [&] { return player->GetTime() > 0 && player->GetTotalTime() > 0; }))
      << ReadAll(Path("renderer.log"));
  // Milliseconds: 200 s is 200000, with one second of leeway because the renderer reports whole
  // seconds.
  EXPECT_NEAR(200000, player->GetTotalTime(), 1000);
  EXPECT_TRUE(player->IsPlaying());

  // A second player attaches to what plays (it lives to the end: closing
  // it would stop the renderer).
  CCallback other;
  std::shared_ptr<IPlayer> attached = MakePlayer(other);
  // An empty path asks to attach to whatever is playing. The end of this test shows the same call
  // failing on a stopped renderer.
  ASSERT_TRUE(attached->OpenFile(CFileItem("", false), {})) << ReadAll(Path("renderer.log"));
  EXPECT_EQ(1, other.started);

  // Pause is a toggle; the second call further down resumes.
  player->Pause();
  ASSERT_TRUE(Follow(*player, [&] { return player->IsPaused(); }));
  // Whole seconds: 90.7 s is 0:01:30, and paused it stays there.
  player->SeekTime(90700);
  // An exact match is possible only because the renderer is paused; while playing, the position
  // could pass 90000 between two polls.
  ASSERT_TRUE(Follow(*player, [&] { return player->GetTime() == 90000; })) << player->GetTime();
  // Longer than one second, so a renderer that was secretly playing on would show a different
  // whole second afterwards.
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(Follow(*player, [&] { return player->IsPaused(); }));
  EXPECT_EQ(90000, player->GetTime());
  player->Pause();
  // A time above 90000 shows that playback went on from the place sought, not from the start.
  ASSERT_TRUE(Follow(*player, [&] {
    return player->IsPlaying() && !player->IsPaused() && player->GetTime() > 90000;
  }));

  // 50 % of 200 s.
  player->SeekPercentage(50.0f);
  // Half of 200000 ms is 100000. The ten seconds above it allow for sound played before a poll
  // reports the new position.
  ASSERT_TRUE(Follow(*player, [&] {
    return player->GetTime() >= 100000 && player->GetTime() < 110000;
  })) << player->GetTime();

  // The stop question answered no: closing leaves the renderer playing.
  testsupport::CYesNoAnswers& question = testsupport::CYesNoAnswers::Registered();
  question.answer = testsupport::CYesNoAnswers::Cancelled;
  question.asked = 0;
  std::atomic<bool> handled{false};
  // OnAction blocks until the question is answered, and the answer needs this thread to process
  // the application's messages. Called from here it would wait for itself, so it gets its own
  // thread.
  std::thread asker([&] {
    EXPECT_FALSE(player->OnAction(CAction(ActionStop)));
    handled = true;
  });
  EXPECT_TRUE(testsupport::Eventually([&] {
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    return handled.load();
  }));
  asker.join();
  EXPECT_EQ(1, question.asked);
  player->CloseFile(false);
  // The player reports its stop to the callback although the renderer plays on.
  EXPECT_EQ(1, callback.stopped);
  CCallback still;
  std::shared_ptr<IPlayer> again = MakePlayer(still);
  // Attaching works only with a renderer that plays, so success proves that the close above left
  // it running.
  ASSERT_TRUE(again->OpenFile(CFileItem("", false), {}));
  // Its own close stops it.
  again->CloseFile(false);
  // Stopped: attaching fails now.
  CCallback late;
  std::shared_ptr<IPlayer> attacher = MakePlayer(late);
  EXPECT_FALSE(attacher->OpenFile(CFileItem("", false), {}));
  EXPECT_EQ(0, late.started);
}

// A renderer that stops answering ends the playback within the time-out
// while the main loop's calls stay quick; opening on it fails in time.
TEST_F(UPnPPlayerTest, ASilentRendererFailsWithinTheTimeOut)
{
  // Short enough to wait out in a test; TearDown restores the longer value.
  CUPnPPlayer::s_timeoutMs = 2000;
  CCallback callback;
  std::shared_ptr<IPlayer> player = MakePlayer(callback);
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->OpenFile(Tone(), {})) << ReadAll(Path("renderer.log"));
  // A position above 0 shows that polls were being answered before the renderer falls silent.
  ASSERT_TRUE(Follow(*player, [&] { return player->GetTime() > 0; }));

  // A halted process keeps its sockets open, so connections and requests go unanswered. Killing it
  // would have them refused at once, and no time-out would be tested.
  ASSERT_EQ(0, kill(m_renderer->Pid(), SIGSTOP));
  const auto since = std::chrono::steady_clock::now();
  std::chrono::nanoseconds slowest{0};
  ASSERT_TRUE(Follow(
      *player,
      [&] {
        // Times just the three calls, leaving out the 20 ms sleep in Follow. The slowest round is
        // kept, since a single blocked call is enough to freeze the main loop.
        const auto before = std::chrono::steady_clock::now();
        player->DoAudioWork();
        player->IsPlaying();
        player->GetTime();
        slowest = std::max(slowest, std::chrono::steady_clock::now() - before);
        return callback.stopped > 0;
      },
      15s));
  // The 2 s time-out with room to spare. Follow's own limit of 15 s is wider, so a late end shows
  // up here as a measured time.
  EXPECT_LT(std::chrono::steady_clock::now() - since, 6s);
  // Losing the renderer counts as stopped, not as the track having reached its end.
  EXPECT_EQ(0, callback.ended);
  // Far below the 2 s time-out, so a call that waited on the network would be caught.
  EXPECT_LT(slowest, 200ms);
  // Closing does not wait on it again.
  const auto closing = std::chrono::steady_clock::now();
  player->CloseFile(false);
  // Less than one time-out, so even a single wait on the silent renderer would fail this.
  EXPECT_LT(std::chrono::steady_clock::now() - closing, 1s);

  // Opening on it gives up after the first step's time-out.
  CCallback second;
  // A halted renderer says no goodbye, so the player selection still offers it.
  std::shared_ptr<IPlayer> another = MakePlayer(second);
  const auto opening = std::chrono::steady_clock::now();
  EXPECT_FALSE(another->OpenFile(Tone(), {}));
  // At 2 s a step, waiting out four steps would already be too long.
  EXPECT_LT(std::chrono::steady_clock::now() - opening, 8s);
  EXPECT_EQ(0, second.started);

  // Awake again, it answers what is still asked before the kit goes.
  ASSERT_EQ(0, kill(m_renderer->Pid(), SIGCONT));
  std::this_thread::sleep_for(1s);
}

namespace
{
// A renderer of the program's own kit standing in for other makers': it
// answers with the state it is given and records the transport actions.
class CStandInRenderer : public UPNP::CUPnPRendererHost
{
public:
  CStandInRenderer(const std::string& name, const std::string& manufacturer,
                   const std::string& sink, const std::string& state)
      : CUPnPRendererHost(name,
                          "5a1e2c3d-0000-4000-8000-00000000b20" + name.substr(name.size() - 1), 0),
        m_sink(sink), m_state(state)
  {
    m_Manufacturer = manufacturer;
  }
  // Returns a copy made under the lock, because the kit's threads may add calls while the test
  // looks at the list.
  std::vector<std::string> Calls()
  {
    std::lock_guard lock(m_lock);
    return m_calls;
  }
  // Filled in while the kit handles an action. The tests read them without the lock, so only after
  // the player call that sent the action has returned with its answer.
  std::string m_uri, m_meta, m_nextUri, m_nextMeta;
  std::atomic<bool> m_refuseNext{false};
  // What a renderer moving on to another track reports.
  void ChangeTrack(const std::string& uri, const std::string& meta)
  {
    PLT_Service* service = nullptr;
    if (FindServiceByType(AVTransportType, service) != NPT_SUCCESS)
      return;
    // Sets the state variables directly, since no action from the player stands behind such a
    // change.
    SetValue(*service, "CurrentTrackURI", uri);
    SetValue(*service, "CurrentTrackMetaData", meta);
  }

protected:
  int SetupServices() override
  {
    // The base call creates the services; before it there would be nothing to find, and the values
    // set below replace the ones it gave.
    const int result = CUPnPRendererHost::SetupServices();
    PLT_Service* service = nullptr;
    if (FindServiceByType(ConnectionManagerType, service) == NPT_SUCCESS)
      SetValue(*service, "SinkProtocolInfo", m_sink);
    if (FindServiceByType(AVTransportType, service) == NPT_SUCCESS)
      SetValue(*service, "TransportState", m_state);
    return result;
  }
  int OnSetAVTransportURI(PLT_Action& action) override
  {
    // Record takes the same non-recursive mutex, so it has to finish before the lock below is
    // taken; inside it the thread would deadlock.
    Record("SetAVTransportURI");
    std::lock_guard lock(m_lock);
    m_uri = action.GetArgumentValue("CurrentURI");
    m_meta = action.GetArgumentValue("CurrentURIMetaData");
    return NPT_SUCCESS;
  }
  int OnSetNextAVTransportURI(PLT_Action& action) override
  {
    Record("SetNextAVTransportURI");
    std::lock_guard lock(m_lock);
    m_nextUri = action.GetArgumentValue("NextURI");
    m_nextMeta = action.GetArgumentValue("NextURIMetaData");
    // A refused item is still recorded and stored, so a test can tell a refusal from an action
    // that never arrived.
    return m_refuseNext ? NPT_FAILURE : NPT_SUCCESS;
  }
  int OnSetVolume(PLT_Action& action) override
  {
    // Channel and volume are joined into one entry, such as "SetVolume Master 42", so a test can
    // match the whole call as one string.
    Record("SetVolume " + action.GetArgumentValue("Channel") + " " +
           action.GetArgumentValue("DesiredVolume"));
    return NPT_SUCCESS;
  }
  int OnPlay(PLT_Action&) override { return Transport("Play", "PLAYING"); }
  int OnStop(PLT_Action&) override { return Transport("Stop", "STOPPED"); }

private:
  void Record(const std::string& call)
  {
    std::lock_guard lock(m_lock);
    m_calls.push_back(call);
  }
  // Records the call and then moves the transport state, so that a player polling after Play finds
  // PLAYING and after Stop finds STOPPED.
  int Transport(const std::string& call, const std::string& state)
  {
    Record(call);
    PLT_Service* service = nullptr;
    if (FindServiceByType(AVTransportType, service) != NPT_SUCCESS)
      return NPT_FAILURE;
    SetValue(*service, "TransportState", state);
    return NPT_SUCCESS;
  }
  // Guards the list of calls and the four strings filled by the URI actions.
  std::mutex m_lock;
  std::vector<std::string> m_calls;
  std::string m_sink, m_state;
};

// The same private link as above, but the renderer runs inside the test process in a second kit,
// so gmediarender is not needed.
class UPnPPlayerStandInTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    if (geteuid() != 0)
      GTEST_SKIP() << "needs root, for a private network namespace";
    // Started before the services, so that the text TearDown prints after a failure covers their
    // start too.
    CaptureLog();
    m_saved = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(m_saved, 0);
    ASSERT_EQ(0, unshare(CLONE_NEWNET));
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"ip", "link", "set", "lo", "up"},
          {"ip", "link", "add", "upnp0", "type", "ifb"},
          {"ip", "addr", "add", std::string(LinkAddress) + "/24", "dev", "upnp0"},
          {"ip", "link", "set", "upnp0", "multicast", "on", "up"},
          {"ip", "route", "add", "default", "via", "192.0.2.1"}})
      ASSERT_EQ(0, testsupport::RunTool(command)) << command[1] << " " << command[2];
    for (const char* folder : {"settings", "library"})
      std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / folder,
                                                Path(std::string("vrin/system/") + folder));
    std::filesystem::create_directories(Path("media"));
    // The content is never decoded; the .mkv ending is what makes it a Matroska video.
    std::ofstream(Path("media/Film.mkv")) << "not really a film";
    ASSERT_TRUE(testsupport::StartUPnPServerServices());
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_SERVICES_UPNPSERVER, true));
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_SERVICES_UPNPCONTROLLER, true));
    CNetworkServices::GetInstance().Start();
    ASSERT_TRUE(CUPnP::GetInstance()->IsControllerStarted());
  }

  void TearDown() override
  {
    // Null when SetUp was skipped, when the test never got as far as Start, or when it has already
    // stopped and reset the kit.
    if (m_kit)
      m_kit->Stop();
    testsupport::StopUPnPServerServices();
    if (m_saved >= 0)
    {
      setns(m_saved, CLONE_NEWNET);
      close(m_saved);
    }
    // A failed exchange says in the log which step went wrong.
    if (HasFailure())
      std::cout << LogText();
    SpecialRootsTest::TearDown();
  }

  // The kit is a member so that the renderer stays up after this returns. A test that calls this
  // again must stop the previous kit first. Null means the kit did not start or the renderer was
  // not found in time.
  std::shared_ptr<IPlayer> Start(const std::shared_ptr<CStandInRenderer>& renderer,
                                 const std::string& name, CCallback& callback)
  {
    m_kit = std::make_unique<PLT_UPnP>();
    if (m_kit->AddDevice(renderer) != NPT_SUCCESS || m_kit->Start() != NPT_SUCCESS)
      return nullptr;
    std::shared_ptr<IPlayer> player;
    testsupport::Eventually([&] {
      CPlayerCoreFactory& factory = CPlayerCoreFactory::GetInstance();
      player = factory.CreatePlayer(factory.GetPlayerCore(name), callback);
      return player != nullptr;
    });
    return player;
  }

  std::unique_ptr<PLT_UPnP> m_kit;
  int m_saved = -1;
};
} // namespace

// The resource chosen follows the renderer's sink and maker, the metadata
// stays the item's; only a renderer that plays is stopped first.
TEST_F(UPnPPlayerStandInTest, ResourceChoiceAndStopFirst)
{
  // The first two rows share a sink that names video/x-mkv while the item is video/x-matroska:
  // only the Samsung renderer is taken to accept it. In the third row the wildcard accepts the
  // item for any maker, and the PLAYING state brings the extra Stop.
  const struct
  {
    const char* manufacturer;
    const char* sink;
    const char* state;
    bool opens;
    std::vector<std::string> calls;
  } cases[] = {
      {"Samsung Electronics",
       "http-get:*:video/x-mkv:*",
       "NO_MEDIA_PRESENT",
       true,
       {"SetAVTransportURI", "Play"}},
      {"Another maker", "http-get:*:video/x-mkv:*", "STOPPED", false, {}},
      {"Another maker",
       "http-get:*:video/*:*",
       "PLAYING",
       true,
       {"Stop", "SetAVTransportURI", "Play"}},
  };
  int index = 0;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.manufacturer) + " " + c.state);
    // Each its own device: the next is not confused with one going away.
    const std::string name = "Stand-in " + std::to_string(++index);
    auto renderer = std::make_shared<CStandInRenderer>(name, c.manufacturer, c.sink, c.state);
    CCallback callback;
    {
      // The inner scope destroys the player before its renderer's kit is stopped below.
      std::shared_ptr<IPlayer> player = Start(renderer, name, callback);
      ASSERT_TRUE(player);
      EXPECT_EQ(c.opens, player->OpenFile(CFileItem(Path("media/Film.mkv"), false), {}));
      // Compares the whole list, so order counts and an extra action fails too. For the row that
      // does not open, the empty list shows that the refusal came before anything was sent.
      EXPECT_EQ(c.calls, renderer->Calls());
      if (c.opens)
      {
        EXPECT_NE(renderer->m_uri.find("Film.mkv"), std::string::npos) << renderer->m_uri;
        // The Samsung row is chosen through x-mkv, yet the metadata must still carry the item's
        // own type.
        EXPECT_NE(renderer->m_meta.find(":video/x-matroska:"), std::string::npos);
        EXPECT_EQ(renderer->m_meta.find("x-mkv"), std::string::npos);
      }
    }
    m_kit->Stop();
    m_kit.reset();
  }
}

// The next item goes to the renderer by its own path with its DIDL-Lite and
// waits for the answer; the volume goes as a whole percentage.
TEST_F(UPnPPlayerStandInTest, QueuesTheNextItemAndSetsTheVolume)
{
  auto renderer = std::make_shared<CStandInRenderer>("Stand-in 4", "Another maker",
                                                     "http-get:*:video/*:*", "NO_MEDIA_PRESENT");
  CCallback callback;
  std::shared_ptr<IPlayer> player = Start(renderer, "Stand-in 4", callback);
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->OpenFile(CFileItem(Path("media/Film.mkv"), false), {}));

  const std::string next = Path("media/Next.mkv");
  std::ofstream(next) << "the next film";
  CFileItem item(next, false);
  // The markup characters check the escaping: the title has to arrive as text within the
  // DIDL-Lite, not as elements of it.
  item.SetLabel("Next & <b>film</b>");
  EXPECT_TRUE(player->QueueNextFile(item));
  EXPECT_EQ(renderer->m_nextUri, next);
  EXPECT_NE(renderer->m_nextMeta.find("<dc:title>Next &amp; &lt;b&gt;film&lt;/b&gt;</dc:title>"),
            std::string::npos)
      << renderer->m_nextMeta;
  // No MIME type was set on the item, so the video class has to come from the file itself.
  EXPECT_NE(renderer->m_nextMeta.find("object.item.videoItem"), std::string::npos);
  renderer->m_refuseNext = true;
  // The same item fails now, so the result is the renderer's answer and not merely that the action
  // was sent.
  EXPECT_FALSE(player->QueueNextFile(item));

  // 0.427 is 42.7 percent and goes out as 42: the fraction is cut off, not rounded.
  for (const auto& [level, sent] :
       {std::pair{0.427f, "SetVolume Master 42"}, {1.0f, "SetVolume Master 100"}})
  {
    player->SetVolume(level);
    // SetVolume returns nothing to wait on, so the test polls the recorded calls. The binding is
    // copied into the capture by name because C++17 does not let a lambda capture a structured
    // binding directly.
    EXPECT_TRUE(testsupport::Eventually([&, sent = sent] {
      const std::vector<std::string> calls = renderer->Calls();
      return std::find(calls.begin(), calls.end(), sent) != calls.end();
    })) << sent;
  }
}

// A renderer that moves on to another track makes that the application's
// playing item, as the main loop's player work finds it.
TEST_F(UPnPPlayerStandInTest, ATrackChangeOnTheRendererIsThePlayingItem)
{
  auto renderer = std::make_shared<CStandInRenderer>("Stand-in 5", "Another maker",
                                                     "http-get:*:video/*:*", "NO_MEDIA_PRESENT");
  CCallback callback;
  std::shared_ptr<IPlayer> player = Start(renderer, "Stand-in 5", callback);
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->OpenFile(CFileItem(Path("media/Film.mkv"), false), {}));

  // Nothing serves this address; the test only needs the text to turn up again as the item's path.
  const std::string uri = "http://192.0.2.77/other.mkv";
  renderer->ChangeTrack(
      uri, "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">"
           "<item id=\"7\" parentID=\"0\" restricted=\"1\"><dc:title>The Other Film</dc:title>"
           "<upnp:class>object.item.videoItem.movie</upnp:class>"
           "<res protocolInfo=\"http-get:*:video/x-matroska:*\">" +
               uri + "</res></item></DIDL-Lite>");
  CApplication& application = CApplication::GetInstance();
  // The steps of Follow are written out here because that helper belongs to the other fixture.
  EXPECT_TRUE(testsupport::Eventually([&] {
    CFrameClock::AdvanceFrameClock(true, false, 60.0f);
    player->DoAudioWork();
    std::this_thread::sleep_for(20ms);
    return application.CurrentFileItem().GetPath() == uri;
  })) << application.CurrentFileItem().GetPath();
  EXPECT_EQ(application.CurrentFileItem().GetLabel(), "The Other Film");
  // Handles what is still queued while the player and the services exist, ahead of TearDown.
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
}

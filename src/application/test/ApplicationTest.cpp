/*
 * Drives the application's run loop, start, frame pacing, report lines, splash choice, server
 * switches, audio notifications and shutdown, and checks them by recorded calls, log text and
 * files on disk. The loop tests use a fake whose steps write marks into a string, so one
 * comparison covers both order and count. The later tests work on process-wide state: the
 * singletons, the special paths, the services table and the sound event source. They therefore
 * save what they replace and put it back, or use a scope object, because the next test runs in the
 * same process. Where a callback arrives on another thread, the test counts with atomics and waits
 * with a time limit.
 */
#include "application/Application.h"
#include "application/ApplicationServices.h"
#include "application/ServiceWiring.h"
#include "application/Splash.h"
#include "application/VNApplicationEx.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "core/Context.h"
#include "core/Exception.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "platform/win32/SoundDeviceMonitor.h"
#include "platform/win32/Win32PowerSyscall.h"
#include "platform/win32/test/SoundEventQueue.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/OwnProcess.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Records the steps of each pass; stops, renders or throws where told.
class CFakeApplication : public CVNApplicationEx
{
public:
  // None is the resting value of throwIn. The overrides hand Do only the other three values, so a
  // fake left at None throws nothing.
  enum class Step
  {
    None,
    Process,
    FrameMove,
    Render
  };

  void Process() override { Do(Step::Process, "P"); }
  void FrameMove(bool processEvents, bool processGUI) override
  {
    // The mark keeps both arguments: "Feg" is a call with events and GUI, "Fe" one with events but
    // no GUI. The expected strings below thus check the flags as well as the order.
    Do(Step::FrameMove, std::string("F") + (processEvents ? "e" : "") + (processGUI ? "g" : ""));
  }
  void Render() override { Do(Step::Render, "R"); }
  bool Initialize() override { return initializeResult; }
  bool Cleanup() override
  {
    // A "C" at the end of calls shows that Run got as far as the clean-up; its absence shows that
    // an exception left the loop first.
    calls += "C";
    return true;
  }

  std::string calls;
  // Counted when Process runs, so the number already includes the current pass when FrameMove or
  // Render looks at it.
  int passes = 0;
  // The first pass in which stopIn may raise the stop flag, counted from 1. Later passes qualify
  // too, so a loop that ignored the flag once would still see it set.
  int stopAfterPasses = 1;
  Step stopIn = Step::Process;
  Step throwIn = Step::None;
  // Chooses the exception type for throwIn: the project's UncheckedException when true,
  // std::runtime_error when false. The loop is expected to log the two differently.
  bool throwUnchecked = false;
  bool initializeResult = true;

private:
  // The order matters here. The mark is written before a throw, so the failing step still shows in
  // calls, and the pass is counted before the stop test, so stopAfterPasses = 1 with stopIn =
  // Process stops in the very first pass.
  void Do(Step step, const std::string& mark)
  {
    calls += mark;
    if (step == Step::Process)
      ++passes;
    // Does not look at the pass count: the throw comes the first time the loop reaches this step.
    if (step == throwIn)
    {
      if (throwUnchecked)
        throw VrinCommons::UncheckedException("broken step %d", 1);
      throw std::runtime_error("broken step");
    }
    if (step == stopIn && passes >= stopAfterPasses)
      m_bStop = true;
  }
};

TEST(ApplicationRunTest, PassesRunTheStepsInOrderUntilTheStopFlag)
{
  struct Case
  {
    // Shown by SCOPED_TRACE, so that a failure inside the shared loop names its row.
    const char* name;
    bool renderGUI;
    CFakeApplication::Step stopIn;
    int passes;
    const char* calls;
  };
  // Reading the first row: pass 1 gives "P", "Feg", "R"; pass 2 raises the flag in Process, so
  // only "P" is added before the clean-up's "C". Together that is "PFegRPC". The flag is thus
  // honoured between steps and not just at the end of a pass.
  const Case cases[] = {
      {"stop in Process skips the rest", true, CFakeApplication::Step::Process, 2, "PFegRPC"},
      {"stop in FrameMove skips Render", true, CFakeApplication::Step::FrameMove, 1, "PFegC"},
      {"stop in Render", true, CFakeApplication::Step::Render, 2, "PFegRPFegRC"},
      {"no GUI: FrameMove without GUI, no Render", false, CFakeApplication::Step::FrameMove, 2,
       "PFePFeC"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    testsupport::CLogCapture log;
    CFakeApplication app;
    app.m_renderGUI = c.renderGUI;
    // A value other than zero, so that the check on Run's result can't pass on a default.
    app.m_ExitCode = 7;
    app.stopIn = c.stopIn;
    app.stopAfterPasses = c.passes;
    EXPECT_EQ(7, app.Run());
    EXPECT_EQ(c.calls, app.calls);
    // The three lines are searched in one text because their order counts: the clean-up notice has
    // to fall between the start and the end of the run. The ASSERTs come first since npos, the
    // largest size_t, would make the comparisons below misleading.
    const std::string text = log.Text();
    const size_t running = text.find("NOTICE: Running the application...");
    const size_t destroy = text.find("NOTICE: destroy");
    const size_t stopped = text.find("NOTICE: application stopped...");
    ASSERT_NE(std::string::npos, running);
    ASSERT_NE(std::string::npos, destroy);
    ASSERT_NE(std::string::npos, stopped);
    EXPECT_LT(running, destroy);
    EXPECT_LT(destroy, stopped);
  }
}

TEST(ApplicationRunTest, AnExceptionInAStepIsLoggedWithItsNameAndEndsTheLoop)
{
  struct Case
  {
    CFakeApplication::Step throwIn;
    bool unchecked;
    const char* logged;
    const char* calls;
  };
  // The first three rows expect a line naming the step that threw. The last expects the
  // exception's own line, with its %d filled in as 1, because an UncheckedException carries its
  // own message. No row ends in "C".
  const Case cases[] = {
      {CFakeApplication::Step::Process, false, "ERROR: exception in CApplication::Process()", "P"},
      {CFakeApplication::Step::FrameMove, false, "ERROR: exception in CApplication::FrameMove()",
       "PFeg"},
      {CFakeApplication::Step::Render, false, "ERROR: exception in CApplication::Render()",
       "PFegR"},
      {CFakeApplication::Step::Render, true,
       "EXCEPTION Thrown (UncheckedException) : broken step 1", "PFegR"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.logged);
    VRIN::Context context; // exceptions log through it
    testsupport::CLogCapture log;
    CFakeApplication app;
    app.m_renderGUI = true;
    // Keeps the stop flag out of the way. stopIn is still Process, so with the default of 1 the
    // first Process would end the loop before FrameMove or Render could throw.
    app.stopAfterPasses = 5;
    app.throwIn = c.throwIn;
    app.throwUnchecked = c.unchecked;
    if (c.unchecked)
      EXPECT_THROW(app.Run(), VrinCommons::UncheckedException);
    else
      EXPECT_THROW(app.Run(), std::runtime_error);
    // No clean-up and no end lines: the caller ends the process.
    EXPECT_EQ(c.calls, app.calls);
    // The exception has already left Run here, so the line must have been written before it was
    // passed on to the caller.
    EXPECT_TRUE(log.Has(c.logged)) << log.Text();
    EXPECT_FALSE(log.Has("application stopped..."));
  }
}

TEST(ApplicationRunTest, PassesThatDrawNothingArePaddedToTheMinimum)
{
  CFakeApplication app;
  // Without the GUI the loop skips Render, which makes each of these passes one that draws
  // nothing.
  app.m_renderGUI = false;
  app.stopIn = CFakeApplication::Step::FrameMove;
  app.stopAfterPasses = 4;
  // The steady clock is not moved by changes to the system time, so the measured span can't shrink
  // under the test.
  const auto start = std::chrono::steady_clock::now();
  app.Run();
  // The expected minimum is three times MinimumIdlePassMs less 3 ms of tolerance for rounding in
  // sleeps and clocks. There is no upper bound, as a busy machine may stretch any sleep.
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Three padded passes before the stopping one; only the lower bound is sure.
  EXPECT_GE(elapsed, std::chrono::milliseconds(3 * CVNApplicationEx::MinimumIdlePassMs - 3));
}

TEST(ApplicationRunTest, CreateResetsTheFlagsAndReportsAFailedInitialize)
{
  for (const bool initialize : {true, false})
  {
    SCOPED_TRACE(initialize);
    testsupport::CLogCapture log;
    CFakeApplication app;
    // Each member starts at the opposite of what Create should leave, so the checks fail if Create
    // does not touch it. They are made for both results: a failed Initialize must not leave the
    // flags stale.
    app.m_bStop = true;
    app.m_AppFocused = false;
    app.m_ExitCode = 3;
    app.initializeResult = initialize;
    EXPECT_EQ(initialize, app.Create());
    EXPECT_FALSE(app.m_bStop);
    EXPECT_TRUE(app.m_AppFocused);
    EXPECT_EQ(0, app.m_ExitCode);
    // Compares two booleans: the error line must be there when Initialize failed and must be
    // absent when it succeeded.
    EXPECT_EQ(!initialize, log.Has("ERROR: VNAppEx: Call to Initialize() failed!"));
  }
}

TEST(ApplicationPacingTest, FrameTimeLimitingAndVsyncHintFollowThePlaybackState)
{
  struct Case
  {
    const char* name;
    FramePacingInput input;
    FramePacing expected;
  };
  // Positional builders keep each row on a line or two. The order is vsync mode, external player,
  // low frame rate, full-screen video, measured fps, refresh rate.
  auto in = [](int vsync, bool external, bool low, bool video, float fps, float refresh) {
    FramePacingInput input;
    input.vsyncMode = vsync;
    input.externalPlayerCase = external;
    input.lowFrameRate = low;
    input.fullScreenVideo = video;
    input.measuredFps = fps;
    input.refreshRate = refresh;
    return input;
  };
  // The order is limitFrames, vsyncHint, frameTimeMs, resetScreenSaver. The frame time is filled
  // in even where limitFrames is false, so the decision must set it in both cases.
  auto out = [](bool limit, bool vsync, unsigned frame, bool screensaver) {
    FramePacing pacing;
    pacing.limitFrames = limit;
    pacing.vsyncHint = vsync;
    pacing.frameTimeMs = frame;
    pacing.resetScreenSaver = screensaver;
    return pacing;
  };
  // Several rows differ from the first in one input to show what decides. At a refresh rate of 60,
  // a measured 180 fps counts as vsync not working and turns the limit on, while 95 fps, also
  // above the refresh rate, does not. Full-screen video lifts the limit even with the low frame
  // rate and 180 fps set, but the external player case comes before video and gives 1000 ms plus
  // the screen saver reset.
  const Case cases[] = {
      {"GUI with working vsync", in(2, false, false, false, 60, 60), out(false, true, 10, false)},
      {"GUI, vsync off", in(0, false, false, false, 60, 60), out(true, false, 10, false)},
      {"GUI, vsync only for video", in(1, false, false, false, 60, 60),
       out(true, false, 10, false)},
      {"GUI, vsync left to the driver", in(3, false, false, false, 60, 60),
       out(false, true, 10, false)},
      {"vsync not working", in(2, false, false, false, 180, 60), out(true, false, 10, false)},
      {"fast but under 100 fps", in(2, false, false, false, 95, 60), out(false, true, 10, false)},
      {"window system limits", in(2, false, true, false, 60, 60), out(true, true, 200, false)},
      {"external player without focus", in(2, true, false, false, 60, 60),
       out(true, true, 1000, true)},
      {"external player wins over video", in(2, true, false, true, 60, 60),
       out(true, true, 1000, true)},
      {"full-screen video", in(2, false, true, true, 180, 60), out(false, true, 10, false)},
      {"full-screen video, vsync off", in(0, false, false, true, 60, 60),
       out(false, false, 10, false)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const FramePacing pacing = CApplication::DecideFramePacing(c.input);
    // The fields are compared one by one so that a failure tells which part of the decision is
    // wrong.
    EXPECT_EQ(c.expected.limitFrames, pacing.limitFrames);
    EXPECT_EQ(c.expected.vsyncHint, pacing.vsyncHint);
    EXPECT_EQ(c.expected.frameTimeMs, pacing.frameTimeMs);
    EXPECT_EQ(c.expected.resetScreenSaver, pacing.resetScreenSaver);
  }
}

TEST(ApplicationPacingTest, AFrameThatDrewNothingIsPresentedOnlyWithinTheTimeOut)
{
  // rendered says whether the frame drew anything, timeout how long an empty frame is still
  // presented, and since the time passed, in the same unit as timeout.
  struct Case
  {
    bool rendered;
    int timeout;
    unsigned since;
    bool flip;
  };
  // A drawn frame is presented whatever the time. For an empty one, -1 means no time limit, 0
  // means not at all, and a positive value is an exclusive bound: with 100, a since of 99 still
  // flips and 100 does not.
  const Case cases[] = {
      {true, 0, 5000, true},  {false, -1, 5000, true},  {false, 0, 0, false},
      {false, 100, 99, true}, {false, 100, 100, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.rendered << " " << c.timeout << " " << c.since);
    EXPECT_EQ(c.flip, CApplication::ShouldFlip(c.rendered, c.timeout, c.since));
  }
}

TEST(ApplicationReportTest, MachineAndProcessorLines)
{
  EXPECT_EQ("Running on ACME Box 3 with Debian 12, kernel: Linux x86 64-bit version 6.1.0",
            CApplication::MachineLine("ACME", "Box 3", "Debian 12", "Linux", "x86", 64, "6.1.0"));
  // With a maker but no model the word "device" stands in, so the sentence still reads.
  EXPECT_EQ("Running on ACME device with Debian 12, kernel: Linux x86 64-bit version 6.1.0",
            CApplication::MachineLine("ACME", "", "Debian 12", "Linux", "x86", 64, "6.1.0"));
  // Without a maker the model is dropped as well: "Box 3" is passed in but must not appear.
  EXPECT_EQ("Running on Debian 12, kernel: Linux ARM 32-bit version 6.1.0",
            CApplication::MachineLine("", "Box 3", "Debian 12", "Linux", "ARM", 32, "6.1.0"));
  // One core takes the singular; other counts take the plural.
  EXPECT_EQ("Host CPU: EPYC, 1 core available", CApplication::CpuLine("EPYC", 1));
  EXPECT_EQ("Host CPU: EPYC, 8 cores available", CApplication::CpuLine("EPYC", 8));
  // An empty processor name changes the whole form of the line, so no bare "Host CPU:" with
  // nothing after it is printed.
  EXPECT_EQ("4 CPU cores available", CApplication::CpuLine("", 4));
}

TEST(ApplicationSplashTest, TheUsersOwnPictureWinsOverTheShippedOne)
{
  testsupport::WireVfs();
  testsupport::CTempFolder home("pemtar-splash-home");
  testsupport::CTempFolder install("pemtar-splash-install");
  // The special paths are shared by the whole process. The old values are kept and set back at the
  // end, or later tests would look into folders that have been removed.
  const std::string previousHome = CSpecialPaths::GetPath("home");
  const std::string previousInstall = CSpecialPaths::GetPath("vrin");
  CSpecialPaths::SetHomePath(home.Folder());
  CSpecialPaths::SetVrinPath(install.Folder());
  install.Write("media/Splash.png", "shipped");

  // Only the shipped picture exists at this point, so this is the fallback. The next write adds
  // the user's own one, and the same call must then change its answer, which also rules out a
  // choice remembered from the first call.
  EXPECT_EQ("special://vrin/media/Splash.png", CSplash::ChoosePicture());
  home.Write("media/Splash.png", "own");
  EXPECT_EQ("special://home/media/Splash.png", CSplash::ChoosePicture());

  CSpecialPaths::SetHomePath(previousHome);
  CSpecialPaths::SetVrinPath(previousInstall);
}

TEST(ApplicationServerTest, EachServiceKindSwitchesItsSettingAndSaves)
{
  testsupport::WireVfs();
  testsupport::CLogCapture log;
  testsupport::CTempFolder root("pemtar-servers");
  std::filesystem::create_directories(root / "install/system");
  // The install path is about to point into the temporary folder. The link makes the settings
  // folder of the data directory available below it, without copying it.
  std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                            root / "install/system/settings");
  std::filesystem::create_directories(root / "profile");
  const std::string previousInstall = CSpecialPaths::GetPath("vrin");
  const std::string previousProfile = CSpecialPaths::GetPath("masterprofile");
  CSpecialPaths::SetVrinPath(root.Path("install/"));
  CSpecialPaths::SetMasterProfilePath(root.Path("profile/"));
  // Initialised after the paths are switched, so that the definitions come from the linked folder
  // and guisettings.xml is written to the temporary profile.
  CSettings& settings = CSettings::Get();
  ASSERT_TRUE(settings.Initialize());

  struct Case
  {
    ESERVERS kind;
    const char* setting;
  };
  // Seven kinds map to six settings, since services.esenabled appears twice. The effect of that
  // sharing is checked after the loop.
  const Case cases[] = {
      {ES_WEBSERVER, "services.webserver"},     {ES_AIRPLAYSERVER, "services.airplay"},
      {ES_JSONRPCSERVER, "services.esenabled"}, {ES_UPNPRENDERER, "services.upnprenderer"},
      {ES_UPNPSERVER, "services.upnpserver"},   {ES_EVENTSERVER, "services.esenabled"},
      {ES_ZEROCONF, "services.zeroconf"},
  };
  CApplication& app = CApplication::GetInstance();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.setting);
    // On comes before off, so the second round has to change a setting that the first one has just
    // turned on.
    for (const bool on : {true, false})
    {
      // Removed before every call, so that finding the file afterwards proves that this call
      // saved, and not an earlier one.
      std::filesystem::remove(root / "profile/guisettings.xml");
      EXPECT_TRUE(app.StartServer(c.kind, on));
      EXPECT_EQ(on, settings.GetBool(c.setting));
      EXPECT_TRUE(std::filesystem::exists(root / "profile/guisettings.xml"));
    }
  }
  // The JSON-RPC server and the event server share one setting.
  app.StartServer(ES_JSONRPCSERVER, true);
  EXPECT_TRUE(settings.GetBool("services.esenabled"));
  app.StartServer(ES_EVENTSERVER, false);
  EXPECT_FALSE(settings.GetBool("services.esenabled"));

  // An unknown kind changes nothing but still saves.
  std::filesystem::remove(root / "profile/guisettings.xml");
  // 99 lies outside the named kinds. The call reports failure, yet the file removed just above
  // must be back.
  EXPECT_FALSE(app.StartServer(static_cast<ESERVERS>(99), true));
  EXPECT_TRUE(std::filesystem::exists(root / "profile/guisettings.xml"));

  // The settings are shut down while the paths still point at the temporary profile; only then are
  // the real paths set back.
  settings.Uninitialize();
  CSpecialPaths::SetVrinPath(previousInstall);
  CSpecialPaths::SetMasterProfilePath(previousProfile);
}

// Read straight after each notification, so the callback must have run by the time the client's
// method returns. The test calls the client on its own thread, which is why a plain int is enough.
int g_deviceChanges = 0;

// The power events of a suspend and of the wake-up after it.
class CPowerEvents : public IPowerEventsCallback
{
public:
  // The handlers do nothing: the test needs the events to be taken off the queue, not acted on.
  void OnSleep() override {}
  void OnWake() override {}
  void OnLowBattery() override {}
};

TEST(ApplicationAudioNotificationTest, ChangesAreLoggedAndPassedOnUnlessSuspendingOrDefaultsOnly)
{
  // The scope starts from a copy of the current services, so only the device-change callback
  // differs while this test runs.
  testsupport::CScopedServices<ApplicationServices> scope(*GetServices<ApplicationServices>());
  scope.Update([](ApplicationServices& services) {
    services.audioDeviceChange = [] { ++g_deviceChanges; };
  });
  // The platform's suspend flag, set as the login manager's signal sets it
  // and taken back as the main loop dispatches it.
  CWin32PowerSyscall power(nullptr, CWin32PowerSyscall::Capabilities());
  CPowerEvents events;
  // Raising the flag takes one static call. Clearing it means dispatching until no event is left,
  // because a single dispatch might leave a later one waiting and carry the suspended state into
  // the next round.
  const auto setSuspending = [&](bool suspending) {
    if (suspending)
      CWin32PowerSyscall::SetOnSuspend();
    else
      while (power.DispatchPowerEvents(&events))
      {}
  };

  using Client = CMMNotificationClient;
  struct Case
  {
    const char* logged;
    bool passedOn;
    // A plain function pointer, so the lambdas in the table must not capture anything. The client
    // is handed in, and the long returned is the status, 0 for success.
    long (*notify)(Client& client);
  };
  // passedOn tells whether the engine's callback is expected when the machine is awake. Added,
  // removed and state changes are passed on; the property change and the default changes with flow
  // eRender or eCapture are only logged. The state 3 and the flow 7 match no name and print as
  // question marks, and both rows expect the callback.
  const Case cases[] = {
      {"CMMNotificationClient::OnDeviceAdded: Added device: {0.0.0}.\u00e9", true,
       [](Client& c) { return c.OnDeviceAdded(L"{0.0.0}.\u00e9"); }},
      {"CMMNotificationClient::OnDeviceRemoved: Removed device: hw:1", true,
       [](Client& c) { return c.OnDeviceRemoved(L"hw:1"); }},
      {"CMMNotificationClient::OnDeviceStateChanged: New device state is DEVICE_STATE_UNPLUGGED",
       true,
       [](Client& c) { return c.OnDeviceStateChanged(L"hw:1", Client::DEVICE_STATE_UNPLUGGED); }},
      {"CMMNotificationClient::OnDeviceStateChanged: New device state is DEVICE_STATE_?????", true,
       [](Client& c) { return c.OnDeviceStateChanged(L"hw:1", 3); }},
      {"CMMNotificationClient::OnDefaultDeviceChanged: New default device: flow = eRender, role = "
       "eConsole",
       false,
       [](Client& c) { return c.OnDefaultDeviceChanged(Client::eRender, Client::eConsole, L"x"); }},
      {"CMMNotificationClient::OnDefaultDeviceChanged: New default device: flow = eCapture, role = "
       "eMultimedia",
       false,
       [](Client& c) {
         return c.OnDefaultDeviceChanged(Client::eCapture, Client::eMultimedia, L"x");
       }},
      {"CMMNotificationClient::OnDefaultDeviceChanged: New default device: flow = ?????, role = "
       "eCommunications",
       true, [](Client& c) { return c.OnDefaultDeviceChanged(7, Client::eCommunications, L"x"); }},
      {"CMMNotificationClient::OnPropertyValueChanged: Changed device property of hw:1 is "
       "{a45c254e-df1c-4efd-8020-67d146a850e0}#14",
       false,
       [](Client& c) {
         // Each part of the key has its own value, so a swapped field or byte shows in the text.
         // The first two bytes of rest print as the fourth group, 8020, the other six as the last
         // group, and pid follows the # sign.
         Client::PropertyKey key;
         key.data1 = 0xa45c254e;
         key.data2 = 0xdf1c;
         key.data3 = 0x4efd;
         const unsigned char rest[8] = {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0};
         std::copy(rest, rest + 8, key.data4);
         key.pid = 14;
         return c.OnPropertyValueChanged(L"hw:1", key);
       }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.logged);
    testsupport::CLogCapture log;
    // The lines looked for are written at debug level and would be filtered out at a higher one.
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    for (const bool suspending : {false, true})
    {
      setSuspending(suspending);
      g_deviceChanges = 0;
      Client client;
      EXPECT_EQ(0, c.notify(client));
      // One callback is expected only for a row that is passed on while awake. In the suspended
      // round the count must stay 0 for all rows, though the call itself still returns 0.
      EXPECT_EQ(c.passedOn && !suspending ? 1 : 0, g_deviceChanges);
    }
    EXPECT_TRUE(log.Has(std::string("DEBUG: ") + c.logged)) << log.Text();
  }
  // The last round ended with the flag raised, and the flag belongs to the process, so it is
  // cleared for the tests that follow.
  setSuspending(false);
}

// While the process entry's client is registered, the sound cards' events
// reach it on the monitor's thread and the engine re-examines its devices;
// unregistering joins that thread. The events come from a queue of the
// test's own: a machine without udev's daemon sends none.
TEST(ApplicationAudioNotificationTest, SoundCardEventsReachTheRegisteredClient)
{
  WireServices();
  testsupport::CScopedServices<ApplicationServices> scope(*GetServices<ApplicationServices>());
  // Incremented on the monitor's thread and read on this one, hence atomic.
  std::atomic<int> changes{0};
  scope.Update([&changes](ApplicationServices& services) {
    services.audioDeviceChange = [&changes] { ++changes; };
  });
  auto queue = std::make_shared<soundtest::CSoundEventQueue>();
  ASSERT_TRUE(queue->IsOpen());
  // Set before registering, because registering starts the monitor that asks the factory for its
  // source. The queue is shared: the test keeps its end for pushing while the source reads from
  // the other.
  CSoundDeviceMonitor::SetSourceFactory(
      [queue] { return std::make_unique<soundtest::CQueueSource>(queue); });
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  const auto services = GetServices<ApplicationServices>();
  const char* const card = "/sys/devices/pci0000:00/0000:00:1f.3/sound/card0";

  CMMNotificationClient client;
  // Registering the same client twice succeeds both times but must not start a second thread,
  // which would deliver each event twice.
  ASSERT_TRUE(services->registerAudioNotifications(&client));
  EXPECT_TRUE(services->registerAudioNotifications(&client)) << "registered once";
  EXPECT_EQ(1, soundtest::ThreadsNamed(CSoundDeviceMonitor::ThreadName));
  // Four events are pushed but three changes are expected: the card's add, change and remove
  // count, and the pcm device below the card is ignored. Without that filter one plugged card
  // would trigger several device scans.
  queue->Push("add", "card0", card);
  queue->Push("add", "pcmC0D0p", std::string(card) + "/pcmC0D0p");
  queue->Push("change", "card0", card);
  queue->Push("remove", "card0", card);
  EXPECT_TRUE(testsupport::Eventually([&] { return changes == 3; }));
  // Since unregistering joins the thread, the thread count can be checked at once, without
  // waiting.
  services->unregisterAudioNotifications(&client);
  EXPECT_EQ(0, soundtest::ThreadsNamed(CSoundDeviceMonitor::ThreadName));
  // Pushed when nobody listens any more: the count must stay at 3 and card1 must not reach the
  // log. The second unregister shows that repeating it does no harm.
  queue->Push("add", "card1", "/sys/devices/usb1/sound/card1");
  services->unregisterAudioNotifications(&client);
  EXPECT_EQ(3, changes);
  CSoundDeviceMonitor::SetSourceFactory(nullptr);

  const std::string text = log.Text();
  EXPECT_TRUE(log.Has(std::string("CMMNotificationClient::OnDeviceAdded: Added device: ") + card))
      << text;
  EXPECT_TRUE(log.Has("CMMNotificationClient::OnDeviceStateChanged: New device state is "
                      "DEVICE_STATE_ACTIVE"))
      << text;
  EXPECT_TRUE(
      log.Has(std::string("CMMNotificationClient::OnDeviceRemoved: Removed device: ") + card))
      << text;
  EXPECT_FALSE(log.Has("card1")) << text;

  // udev's own monitor: its thread runs while registered; whether udev's
  // daemon sends anything is the machine's affair.
  ASSERT_TRUE(services->registerAudioNotifications(&client)) << "this machine has libudev";
  EXPECT_EQ(1, soundtest::ThreadsNamed(CSoundDeviceMonitor::ThreadName));
  services->unregisterAudioNotifications(&client);
  EXPECT_EQ(0, soundtest::ThreadsNamed(CSoundDeviceMonitor::ThreadName));
}

// A start that ends early leaves the first files it saved on disk once its
// teardown returns, not only when the process's statics go.
TEST(ApplicationStopTest, AStartThatEndsEarlyEndsWithItsPendingSavesOnDisk)
{
  testsupport::CTempFolder folder("pemtar-app-commits");
  const std::string settings = folder.Path("guisettings.xml");
  const std::string profiles = folder.Path("profiles.xml");
  {
    // While this object lives, writes may be left pending instead of being committed to disk one
    // by one. The block ends its life before the teardown is called.
    const XFILE::CAtomicFileWriter::CCommitLater later;
    // Twenty versions, 'a' to 't', of 256 KiB each go to one path. Only the last may remain, so
    // pending writes of the same file have to keep their order.
    for (char version = 'a'; version <= 't'; ++version)
      ASSERT_TRUE(XFILE::CAtomicFileWriter::WriteFile(settings, std::string(256 * 1024, version)));
    ASSERT_TRUE(XFILE::CAtomicFileWriter::WriteFile(profiles, "<profiles/>"));
  }
  // A fresh services table without any owner wired in, as in a start that ended early. The
  // teardown has to cope with the gaps.
  const testsupport::CScopedServices<ApplicationServices> scope;
  CApplication::GetInstance().StopStartupWork();
  // Compared with == inside EXPECT_TRUE so that a failure does not print two strings of 256 KiB.
  EXPECT_TRUE(testsupport::ReadFile(settings) == std::string(256 * 1024, 't'));
  EXPECT_EQ("<profiles/>", testsupport::ReadFile(profiles));
}

// A job that waits for the main thread's answer (a progress dialog it
// opens) when the stop begins gets no answer from it: it is released, so the
// stop's wait for the jobs ends.
TEST(ApplicationStopTest, AJobWaitingForTheMainThreadDoesNotHoldUpTheStop)
{
  // The stop ends the job manager for good, and the tests after it in this
  // process need it: the test runs itself again, alone.
  if (testsupport::RanInOwnProcess("PEMTAR_APP_STOP_CHILD"))
    return;
  // Static because the local job class and the lambdas without captures can't reach automatic
  // variables; atomic because the job's thread and this one share them.
  static std::atomic<bool> stopping{false};
  static std::atomic<bool> sending{false};
  static std::atomic<int> answer{0};
  const testsupport::CScopedServices<ApplicationServices> scope;
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger;
  messenger.Update([](MIVO::MESSAGING::MessengerServices& services) {
    // Answering false for every thread makes SendMsg take the path of a foreign thread, which
    // queues the message and waits. Nothing in this test handles the queue.
    services.isApplicationThread = [] { return false; };
    services.isStopping = [] { return stopping.load(); };
  });
  class CAsksTheMainThread : public CJob
  {
  public:
    bool DoWork() override
    {
      // Set before the call, since the call does not return until the sender is released. It
      // therefore proves only that the job is about to send, which is why the test sleeps a little
      // after seeing it.
      sending = true;
      answer = MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgCallback);
      return true;
    }
  };
  ASSERT_NE(0U, CJobManager::GetInstance().AddJob(new CAsksTheMainThread(), nullptr));
  ASSERT_TRUE(testsupport::Eventually([] { return sending.load(); }, std::chrono::seconds(20)));
  // Time for the message to be queued and its sender to wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  // Raised before the stop begins: the waiting sender looks at this state to learn that no answer
  // will come.
  stopping = true;
  // Runs on a thread of its own, so that a stop that hangs becomes a failed check after 30 seconds
  // instead of a test that never ends.
  auto stop = std::async(std::launch::async,
                         [] { CApplication::GetInstance().StopBackgroundWork(); });
  const bool ended = stop.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  EXPECT_TRUE(ended) << "the stop waits for a job that waits for the main thread";
  // If the stop is stuck, the messenger's own clean-up frees the sender. Otherwise the get() below
  // would block for good and hide the failure.
  if (!ended)
    MIVO::MESSAGING::CAppMessenger::Get().Cleanup();
  stop.get();
  // The start value is 0, so -1 shows that SendMsg did return, with the result for a message that
  // was not answered.
  EXPECT_EQ(-1, answer.load());
}

// Cleanup runs each owner's step in order: the window manager's windows,
// the remote control, the strings and the key maps always go; a step whose
// owner is not built yet is neither run nor logged.
TEST(ApplicationStopTest, CleanupRunsTheOwnersThatExistAndLogsOnlyThem)
{
  // Static so that the callbacks, which capture nothing, can append to it. It outlives a round and
  // is cleared at the start of each.
  static std::vector<std::string> calls;
  const std::vector<std::string> order = {"releaseAddons", "deleteEventServer", "clearPlaylists",
                                          "deleteNetwork"};
  testsupport::WireVfs();
  testsupport::CTempFolder folder("pemtar-cleanup");
  folder.Write("system/keymaps/keyboard.xml",
               "<keymap><global><keyboard><up>Up</up></keyboard></global></keymap>");
  const std::string previousInstall = CSpecialPaths::GetPath("vrin");
  CSpecialPaths::SetVrinPath(folder.Folder());
  const CKey up(CButtonTranslator::TranslateKeyboardString("up"), 0);
  for (const bool owners : {false, true})
  {
    SCOPED_TRACE(owners);
    calls.clear();
    // Starts with no callbacks set, which is the round without owners. The other round fills in
    // the four below.
    testsupport::CScopedServices<ApplicationServices> scope;
    if (owners)
    {
      scope.Update([](ApplicationServices& services) {
        services.releaseAddons = [] { calls.push_back("releaseAddons"); };
        services.deleteEventServer = [] { calls.push_back("deleteEventServer"); };
        services.clearPlaylists = [] { calls.push_back("clearPlaylists"); };
        services.deleteNetwork = [] { calls.push_back("deleteNetwork"); };
      });
    }
    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    // The window, the string and the key map are set up anew in each round, because the Cleanup of
    // the round before has removed them.
    windows.Add(new CGUIWindow(13001, "Test.xml"));
    ASSERT_TRUE(CLocalizeStrings::GetApplicationStrings().LoadXmlFile(
        folder.Write("strings.xml", "<strings><string id=\"13553\">%.1f s</string></strings>")));
    ASSERT_TRUE(CButtonTranslator::GetInstance().Load());
    // The key must give action 3 now, or the 0 expected after Cleanup would prove nothing.
    ASSERT_EQ(3, CButtonTranslator::GetInstance().GetGlobalAction(up).GetID());

    // Opened after the set-up, so the text holds what Cleanup logs and not the lines of the
    // loading above.
    testsupport::CLogCapture log;
    EXPECT_TRUE(CApplication::GetInstance().Cleanup());
    // Compares order as well as content; without owners the list must be empty.
    EXPECT_EQ(calls, owners ? order : std::vector<std::string>());
    EXPECT_EQ(windows.GetWindow(13001), nullptr);
    EXPECT_EQ(CLocalizeStrings::GetApplicationStrings().Get(13553), "");
    EXPECT_EQ(0, CButtonTranslator::GetInstance().GetGlobalAction(up).GetID());
    EXPECT_TRUE(log.Has("closing down remote control service")) << log.Text();
    EXPECT_TRUE(log.Has("unload sections")) << log.Text();
  }
  CSpecialPaths::SetVrinPath(previousInstall);
  CAdvancedSettings::GetInstance().Initialize();
}

} // namespace

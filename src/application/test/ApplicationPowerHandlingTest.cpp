/*
 * Drives the power handling with a clock the tests set by hand and checks when the screensaver,
 * the idle shutdown and the display's power saving start and end. A test moves the time with At,
 * which runs one slow pass, then reads the state from the power object, the recorded announcements
 * or the recorded display calls. The player, the scan state and the screensaver lookup come from
 * service tables whose functions use the fixture's members, so a test steers them by changing a
 * member. The application, the announcer list and the window manager are process-wide, so TearDown
 * has to undo what SetUp and the tests put there.
 */
#include "application/ApplicationPowerHandling.h"

#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPlayerServices.h"
#include "application/ApplicationPowerServices.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "application/lib/MessengerServices.h"
#include "commands/AnnouncementManager.h"
#include "core/Variant.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "jobs/services/AlarmClock.h"
#include "platform/win32/DPMSSupport.h"
#include "player/IPlayer.h"
#include "settings/lib/Setting.h"
#include "testsupport/BareWindow.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/Xvfb.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

constexpr unsigned int Minute = 60000;

// Keeps announcements that carry the GUI flag and come from "vrin". The two lists do not run in
// step: a message without a "shuttingdown" field goes into heard alone, so the same index in both
// need not mean the same message.
class CAnnouncements : public ANNOUNCEMENT::IAnnouncer
{
public:
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    if (flag != ANNOUNCEMENT::GUI || sender != "vrin")
      return;
    heard.push_back(message);
    if (data.isMember("shuttingdown"))
      shuttingDown.push_back(data["shuttingdown"].asBoolean());
  }
  std::vector<std::string> heard;
  std::vector<bool> shuttingDown;
};

// Stands in for the application's message handling.
class CShutdownReceiver : public MIVO::MESSAGING::IMessageTarget
{
public:
  int GetMessageMask() override { return static_cast<int>(MIVO::MESSAGING::AppMsgMaskApplication); }
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override
  {
    if (message->dwMessage == MIVO::MESSAGING::AppMsgShutdown)
      ++shutdowns;
  }
  int shutdowns = 0;
};

using testsupport::CBareWindow;

// The file the application's player wrapper plays: video, audio or both,
// paused or not, as the test sets them.
class CPlayingFile : public IPlayer
{
public:
  void CloseFile(bool) override {}
  // A paused file still counts as playing, so a test sets video or audio and, where it matters,
  // paused as well.
  bool IsPlaying() const override { return video || audio; }
  void Pause() override { paused = !paused; }
  bool IsPaused() const override { return paused; }
  bool HasVideo() const override { return video; }
  bool HasAudio() const override { return audio; }
  void Seek(bool, bool, bool) override {}
  void GetAudioInfo(std::string&) override {}
  void GetVideoInfo(std::string&) override {}
  void GetGeneralInfo(std::string&) override {}

  bool video = false;
  bool audio = false;
  bool paused = false;
};

class CNoCallback : public IPlayerCallback
{};

// A display that saves power, as the X server's DPMS would switch it.
class CStandInDpms : public CDPMSSupport
{
public:
  // The log is borrowed, so it has to be alive whenever power saving is switched on or off.
  explicit CStandInDpms(std::vector<std::string>* log) : m_log(log)
  {
    // The modes are known from construction on, without asking a display. The test expects the
    // first one listed, STANDBY, to be the one used.
    m_supportedModes = {STANDBY, SUSPEND, OFF};
  }

protected:
  bool SetPowerSaving(PowerSavingMode mode) override
  {
    // The mode's name goes into the log, so an entry reads "saving STANDBY" and shows which mode
    // was picked as well as when.
    m_log->push_back(std::string("saving ") + GetModeName(mode));
    return true;
  }
  bool ClearPowerSaving() override
  {
    m_log->push_back("on");
    return true;
  }

private:
  std::vector<std::string>* m_log;
};

class ApplicationPowerHandlingTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A failed ASSERT in the base's SetUp returns from that function alone; without this check the
    // rest would run on settings that were not loaded.
    if (HasFatalFailure())
      return;
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
    // The functions read m_scanning and m_dimSetting when they are called, so a test can change
    // either one in the middle.
    m_services.Update([this](ApplicationPowerServices& table) {
      table.isMusicScanning = [this] { return m_scanning; };
      // Two ids count as installed, and the return value says so. The dim one gets m_dimSetting as
      // its level, which the power handling turns round: 20 gives a dimming of 100 - 20 = 80.
      table.findScreensaver = [this](const std::string& id, std::string& level) {
        level = id == "screensaver.vrin.builtin.dim" ? m_dimSetting : "";
        return id == "screensaver.vrin.builtin.dim" || id == "screensaver.vrin.builtin.black";
      };
    });
    m_players.Update([this](ApplicationPlayerServices& table) {
      // The application's player and the fixture share one object, so setting m_file->video
      // changes what the application believes is playing.
      table.createPlayer = [this](int, IPlayerCallback&) { return m_file; };
    });
    // Comes after the table is filled, because the player object is made by the createPlayer
    // function set there.
    App().GetAppPlayer().CreatePlayer(1, m_callback);
    App().m_renderGUI = true;
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(&m_announcements);
    // Three minutes is the idle limit the tests count with: input at 1000 makes the screensaver
    // due at 1000 + 180000 = 181000.
    CSettings::Get().SetInt("screensaver.time", 3);
    // Takes the current m_now, 1000, as the last input. Without it the idle count would not have a
    // known start.
    m_power.ResetScreenSaver();
  }

  void TearDown() override
  {
    // The singletons outlive the fixture. The announcer in particular was added by address and
    // must be taken out before m_announcements is destroyed.
    App().GetAppPlayer().ClosePlayer();
    // A test that ends early with a dark display would otherwise leave drawing switched off for
    // the next one.
    App().m_renderGUI = true;
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(&m_announcements);
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DestroyWindows();
    manager.ClearWindowHistory();
    LoadedSettingsTest::TearDown();
  }

  // One slow pass at that time.
  void At(unsigned int ms)
  {
    // The clock is set before the pass, as m_power reads m_now through its lambda. Time jumps
    // straight to ms; no passes run for the time between.
    m_now = ms;
    m_power.ProcessSlow();
  }

  static CApplication& App() { return CApplication::GetInstance(); }
  // Whether the application draws the GUI.
  static bool Rendering() { return App().m_renderGUI; }

  // In milliseconds. It starts at 1000, which is why the tests write their times as 1000 plus the
  // idle span.
  unsigned int m_now = 1000;
  std::shared_ptr<CPlayingFile> m_file = std::make_shared<CPlayingFile>();
  bool m_scanning = false;
  std::string m_dimSetting = "20"; // the dim screensaver's "level"
  // Must stay below m_now: members are initialised in the order declared, and the clock function
  // given here reads m_now.
  CApplicationPowerHandling m_power{[this] { return m_now; }};
  CAnnouncements m_announcements;
  CNoCallback m_callback;
  // The three service tables are declared last and so destroyed first, before the members their
  // functions refer to.
  testsupport::CScopedServices<ApplicationPowerServices> m_services;
  testsupport::CScopedServices<ApplicationPlayerServices> m_players;
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
};

TEST_F(ApplicationPowerHandlingTest, ScreensaverStartsAfterIdleTimeAndInputWakesIt)
{
  // At 180000 the idle time is 179000, one second short of the limit; the next pass, at 182000, is
  // one second past it.
  At(1000 + 3 * Minute - 1000);
  EXPECT_FALSE(m_power.IsScreenSaverActive());
  At(1000 + 3 * Minute + 1000);
  ASSERT_TRUE(m_power.IsScreenSaverActive());
  EXPECT_EQ(m_power.ScreenSaverId(), "screensaver.vrin.builtin.dim");
  EXPECT_FLOAT_EQ(m_power.GetDimScreenSaverLevel(), 80.0f) << "level 20";

  // The key that wakes it is used up; the next one is not.
  EXPECT_TRUE(m_power.WakeUpScreenSaverAndDPMS(false));
  EXPECT_FALSE(m_power.IsScreenSaverActive());
  EXPECT_FLOAT_EQ(m_power.GetDimScreenSaverLevel(), 0.0f);
  EXPECT_FALSE(m_power.WakeUpScreenSaverAndDPMS(false));
  EXPECT_EQ(m_announcements.heard,
            (std::vector<std::string>{"OnScreensaverActivated", "OnScreensaverDeactivated"}));
  // Two announcements were heard but one flag: of the pair, one carries "shuttingdown", and its
  // value is false.
  EXPECT_EQ(m_announcements.shuttingDown, std::vector<bool>{false});

  // Input restarts the count.
  At(1000 + 5 * Minute);
  // The count now starts at 301000, so the pass at seven minutes sees two idle minutes of the
  // three needed.
  m_power.ResetScreenSaver();
  At(1000 + 7 * Minute);
  EXPECT_FALSE(m_power.IsScreenSaverActive());

  // Unpaused video keeps it off, and wakes one that runs.
  m_file->video = true;
  At(1000 + 20 * Minute);
  EXPECT_FALSE(m_power.IsScreenSaverActive());
  m_file->video = false;
  // Four minutes after the last pass with video, so the screensaver is due even if the video
  // itself restarted the count.
  At(1000 + 24 * Minute);
  ASSERT_TRUE(m_power.IsScreenSaverActive());
  m_file->video = true;
  At(1000 + 24 * Minute + 500);
  EXPECT_FALSE(m_power.IsScreenSaverActive());
}

// An idle loop sleeps until the next of these is due, and the slow pass
// that then runs finds it due.
TEST_F(ApplicationPowerHandlingTest, TheNextTimerDueIsWhatAnIdleLoopSleepsFor)
{
  // The largest unsigned value is the answer for "no timer is running", so a caller must not add
  // it to a time.
  constexpr unsigned int None = std::numeric_limits<unsigned int>::max();
  At(1000 + Minute);
  // One of three minutes has passed, which leaves 3 - 1 = 2.
  EXPECT_EQ(2 * Minute, m_power.MillisUntilDue());
  At(1000 + 3 * Minute + 10);
  ASSERT_TRUE(m_power.IsScreenSaverActive());
  EXPECT_EQ(None, m_power.MillisUntilDue()) << "nothing further without power saving";

  // The idle shutdown counts from the last input as well.
  CSettings::Get().SetInt("powermanagement.shutdowntime", 5);
  EXPECT_TRUE(m_power.WakeUpScreenSaverAndDPMS(false));
  m_power.ResetScreenSaver();
  At(m_now + Minute);
  // After one idle minute the screensaver is due in two and the shutdown in four; the smaller one
  // is returned.
  EXPECT_EQ(2 * Minute, m_power.MillisUntilDue()) << "the screensaver first";
  At(m_now + 2 * Minute + 10);
  ASSERT_TRUE(m_power.IsScreenSaverActive());
  // Idle for three minutes and 10 ms of five, hence two minutes less 10 ms. The late pass does not
  // push the shutdown back.
  EXPECT_EQ(2 * Minute - 10, m_power.MillisUntilDue()) << "then the shutdown";
  CSettings::Get().SetInt("powermanagement.shutdowntime", 0);
}

TEST_F(ApplicationPowerHandlingTest, TheScreensaverChosen)
{
  struct Case
  {
    std::string mode;
    bool pausedVideo;
    bool dimOnPause;
    std::string id;
    float level;
  };
  // The second row is the one replacement: paused video with dim on pause swaps black for dim at
  // 100 - 20 = 80. The third row shows that the setting is needed as well as the pause.
  const Case cases[] = {
      {"screensaver.vrin.builtin.black", false, true, "screensaver.vrin.builtin.black", 100.0f},
      {"screensaver.vrin.builtin.black", true, true, "screensaver.vrin.builtin.dim", 80.0f},
      {"screensaver.vrin.builtin.black", true, false, "screensaver.vrin.builtin.black", 100.0f},
      // Not installed: active, dimming fully, no window.
      {"screensaver.not.installed", false, true, "", 100.0f},
  };
  for (const Case& c : cases)
  {
    CSettings::Get().SetString("screensaver.mode", c.mode);
    CSettings::Get().SetBool("screensaver.usedimonpause", c.dimOnPause);
    m_file->video = c.pausedVideo;
    // The video has to be paused here, since a running one holds the screensaver off.
    m_file->paused = c.pausedVideo;
    m_power.ActivateScreenSaver(false);
    EXPECT_TRUE(m_power.IsScreenSaverActive()) << c.mode;
    EXPECT_EQ(m_power.ScreenSaverId(), c.id) << c.mode;
    EXPECT_FLOAT_EQ(m_power.GetDimScreenSaverLevel(), c.level) << c.mode;
    EXPECT_FALSE(CGUIWindowManager::GetInstance().IsWindowActive(12900));
    // Ends the screensaver so that the next row starts from an inactive one. It returns true as
    // every row dimmed by more than 0.
    EXPECT_TRUE(m_power.WakeUpScreenSaverAndDPMS(false));
  }

  // A dim screensaver at level 100 darkened nothing: the key that ends it is
  // not swallowed.
  m_dimSetting = "100";
  CSettings::Get().SetString("screensaver.mode", "screensaver.vrin.builtin.dim");
  m_power.ActivateScreenSaver(false);
  EXPECT_FLOAT_EQ(m_power.GetDimScreenSaverLevel(), 0.0f);
  // The rows above left their own announcements; clearing them lets the check see this one wake-up
  // alone.
  m_announcements.heard.clear();
  EXPECT_FALSE(m_power.WakeUpScreenSaverAndDPMS(false));
  EXPECT_FALSE(m_power.IsScreenSaverActive());
  EXPECT_EQ(m_announcements.heard, std::vector<std::string>{"OnScreensaverDeactivated"});
}

TEST_F(ApplicationPowerHandlingTest, MusicVisualisationInsteadWhileAudioPlays)
{
  CGUIWindowManager::GetInstance().Add(new CBareWindow(12006, ""));
  CSettings::Get().SetBool("screensaver.usemusicvisinstead", true);
  CSettings::Get().SetString("musicplayer.visualisation", "visualization.bars");
  // The setting may refuse the value. The audio half of the test would then have no visualisation
  // to start, so it is skipped.
  if (CSettings::Get().GetString("musicplayer.visualisation").empty())
    GTEST_SKIP() << "the visualisation setting takes installed add-ons only";

  m_file->video = true;
  m_power.ActivateScreenSaver(false);
  EXPECT_TRUE(m_power.IsScreenSaverActive()) << "video: not the visualisation";
  EXPECT_FALSE(CGUIWindowManager::GetInstance().IsWindowActive(12006));
  m_power.WakeUpScreenSaverAndDPMS(false);

  m_file->video = false;
  m_file->audio = true;
  // The same call as with video, yet now window 12006 opens and the screensaver does not count as
  // active.
  m_power.ActivateScreenSaver(false);
  EXPECT_FALSE(m_power.IsScreenSaverActive());
  EXPECT_TRUE(CGUIWindowManager::GetInstance().IsWindowActive(12006));
}

TEST_F(ApplicationPowerHandlingTest, IdleShutdownWaitsForTheLibraryScan)
{
  // Static because the messenger gets its address and the application is registered again at the
  // end only if one was created; a local could be gone while still registered.
  static CShutdownReceiver receiver;
  receiver.shutdowns = 0;
  MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&receiver);
  CSettings::Get().SetInt("powermanagement.shutdowntime", 30);
  CSettings::Get().SetString("screensaver.mode", "");

  m_scanning = true;
  // Both passes lie beyond the 30 minutes, but each finds a scan running and starts the count
  // anew, last at minute 40.
  At(1000 + 31 * Minute);
  At(1000 + 40 * Minute);
  m_scanning = false;
  At(1000 + 41 * Minute);
  // 29 minutes after the last pass that saw the scan, so no shutdown may be posted yet.
  At(1000 + 69 * Minute);
  // The shutdown is posted as a message, so the receiver counts it only once the queue is worked
  // off.
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
  EXPECT_EQ(receiver.shutdowns, 0) << "30 minutes count from the end of the scan";
  At(1000 + 71 * Minute);
  // A second pass beyond the limit: the count below must still be one, so the shutdown is not
  // posted again.
  At(1000 + 72 * Minute);
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
  EXPECT_EQ(receiver.shutdowns, 1);

  // Waking from sleep starts the count again and ends the sleep timer.
  CAlarmClock::GetInstance().Start("shutdowntimer", 600.0f, "Shutdown", true);
  m_power.ResetShutdownTimers();
  EXPECT_FALSE(CAlarmClock::GetInstance().HasAlarm("shutdowntimer"));

  if (CApplication* application = CApplication::Created())
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(application);
}

TEST_F(ApplicationPowerHandlingTest, WithoutTheDpmsExtensionThereAreNoModes)
{
  // Debian's Xvfb has no DPMS extension.
  testsupport::CXvfb xvfb;
  ASSERT_TRUE(xvfb.Running());
  // Has to come before InitializeDPMS, which would otherwise look at whatever display the
  // environment named before.
  xvfb.Export();
  testsupport::CLogCapture log;
  m_power.InitializeDPMS();
  EXPECT_FALSE(m_power.HasDPMSModes());
  EXPECT_FALSE(CSettings::Get().GetSetting("powermanagement.displaysoff")->MeetsRequirements());
  EXPECT_NE(log.Text().find("DPMS: supported power-saving modes:"), std::string::npos);
  EXPECT_EQ(log.Text().find("STANDBY"), std::string::npos) << log.Text();

  CSettings::Get().SetInt("powermanagement.displaysoff", 1);
  CSettings::Get().SetString("screensaver.mode", "");
  // Five idle minutes against a limit of one: the automatic way is tried first, then the manual
  // one, and neither darkens the display.
  At(1000 + 5 * Minute);
  EXPECT_FALSE(m_power.IsDPMSActive());
  EXPECT_FALSE(m_power.ToggleDPMS(true));
  EXPECT_TRUE(Rendering());
}
TEST_F(ApplicationPowerHandlingTest, DisplayPowerSavingAutomaticAndManual)
{
  std::vector<std::string> display;
  m_power.InitializeDPMS(std::make_unique<CStandInDpms>(&display));
  ASSERT_TRUE(m_power.HasDPMSModes());
  CSettings::Get().SetInt("powermanagement.displaysoff", 5);

  // After the screensaver, the display goes off; the screensaver is left.
  At(1000 + 4 * Minute);
  EXPECT_TRUE(m_power.IsScreenSaverActive());
  // One second past the display's limit of five minutes. The screensaver's three had passed before
  // the previous pass.
  At(1000 + 5 * Minute + 1000);
  EXPECT_TRUE(m_power.IsDPMSActive());
  EXPECT_FALSE(m_power.IsScreenSaverActive());
  EXPECT_FALSE(Rendering()) << "no GUI is drawn for a dark screen";
  EXPECT_EQ(display, std::vector<std::string>{"saving STANDBY"});

  // Automatic: any input switches it back, and the key is used up.
  EXPECT_TRUE(m_power.WakeUpScreenSaverAndDPMS(false));
  EXPECT_FALSE(m_power.IsDPMSActive());
  EXPECT_TRUE(Rendering());
  EXPECT_EQ(display, (std::vector<std::string>{"saving STANDBY", "on"}));

  // Manual: stays on when a key is pressed, until switched off by hand.
  EXPECT_TRUE(m_power.ToggleDPMS(true));
  EXPECT_FALSE(m_power.WakeUpScreenSaverAndDPMS(false));
  EXPECT_TRUE(m_power.IsDPMSActive());
  EXPECT_FALSE(m_power.ToggleDPMS(false)) << "not by the timer either";
  EXPECT_TRUE(m_power.ToggleDPMS(true));
  EXPECT_FALSE(m_power.IsDPMSActive());

  // The screensaver's end is announced late: IsScreenSaverActive was false once the display went
  // dark, yet OnScreensaverDeactivated follows OnDPMSDeactivated at the wake-up. The last pair
  // comes from the manual switching.
  const std::vector<std::string> expected = {"OnScreensaverActivated", "OnDPMSActivated",
                                             "OnDPMSDeactivated",      "OnScreensaverDeactivated",
                                             "OnDPMSActivated",        "OnDPMSDeactivated"};
  EXPECT_EQ(m_announcements.heard, expected);
}
} // namespace

/*
 * Runs built-in commands as text and checks what they ask of the application. Commands go through
 * CBuiltins, and those that post a message are seen by a recorder registered for the application's
 * mask, while volume and mute act directly on the application and are watched through its level
 * and its announcements. The last tests follow commands into the skin loader and the feed manager,
 * and go the other way round, from an application message to a command.
 */
#include "application/ApplicationBuiltins.h"
#include "application/Application.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "commands/AnnouncementManager.h"
#include "commands/Builtins.h"
#include "commands/BuiltinsServices.h"
#include "core/Variant.h"
#include "jobs/services/RssManager.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace MIVO::MESSAGING;

namespace
{

// Stands in for the application as the receiver of application messages.
class CMessageRecorder : public IMessageTarget
{
public:
  int GetMessageMask() override { return static_cast<int>(AppMsgMaskApplication); }
  void OnApplicationMessage(AppMessage* message) override
  {
    // Copies the two values the tests compare, so nothing refers to the message after delivery.
    messages.emplace_back(message->dwMessage, message->param1);
  }
  std::vector<std::pair<uint32_t, int>> messages;
};

class VolumeRecorder : public ANNOUNCEMENT::IAnnouncer
{
public:
  // Other announcements are passed over, so the list holds one entry for each volume change
  // announced.
  void Announce(ANNOUNCEMENT::AnnouncementFlag, const std::string&, const std::string& message,
                const CVariant& data) override
  {
    if (message == "OnVolumeChanged")
      volumes.push_back(data["volume"].asDouble());
  }
  std::vector<double> volumes;
};

// Each test runs in a process of its own, so the recorder is the only
// receiver of its mask there.
class ApplicationBuiltinsTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // Static because the messenger keeps its address across all tests of the suite; a fixture
    // member would be gone after the first one.
    static CMessageRecorder recorder;
    CAppMessenger::Get().RegisterReceiver(&recorder);
    s_recorder = &recorder;
    CApplicationBuiltins::Register();
  }
  void SetUp() override
  {
    // Drops messages still queued, so that the first Run of a test does not deliver them as its
    // own. The recorder was registered before this, and Run relies on it still being the receiver.
    CAppMessenger::Get().Cleanup();
    s_recorder->messages.clear();
  }
  void TearDown() override { CAppMessenger::Get().Cleanup(); }

  // Executes one command, checks its return code, then drains the queue. Posted messages reach the
  // recorder only in ProcessMessages, so the returned copy is empty without that call. A wrong
  // code is reported but does not stop the test.
  static std::vector<std::pair<uint32_t, int>> Run(const std::string& command, int result = 0)
  {
    s_recorder->messages.clear();
    EXPECT_EQ(CBuiltins::GetInstance().Execute(command), result) << command;
    CAppMessenger::Get().ProcessMessages();
    return s_recorder->messages;
  }

  static inline CMessageRecorder* s_recorder = nullptr;
  testsupport::CScopedServices<BuiltinsServices> m_services;
};

TEST_F(ApplicationBuiltinsTest, QuitAndThePowerCommandsAskTheApplication)
{
  using Messages = std::vector<std::pair<uint32_t, int>>;
  EXPECT_EQ(Run("Quit"), (Messages{{AppMsgQuit, -1}}));
  EXPECT_EQ(Run("powerdown"), (Messages{{AppMsgPowerOff, -1}}));
  EXPECT_EQ(Run("Hibernate"), (Messages{{AppMsgHibernate, -1}}));
  EXPECT_EQ(Run("Suspend"), (Messages{{AppMsgSuspend, -1}}));
  EXPECT_EQ(Run("Reboot"), (Messages{{AppMsgReboot, -1}}));
  EXPECT_EQ(Run("restart"), (Messages{{AppMsgReboot, -1}}));
  EXPECT_EQ(Run("Reset"), (Messages{{AppMsgSystemReset, -1}}));

  // "Shutdown" does what the user chose it to mean.
  const Messages byState[] = {{{AppMsgQuit, -1}},
                              {{AppMsgPowerOff, -1}},
                              {{AppMsgHibernate, -1}},
                              {{AppMsgSuspend, -1}},
                              {{AppMsgReboot, -1}},
                              {{AppMsgMinimize, -1}},
                              {}};
  // The states index byState, so the loop's upper bound and the table's length must change
  // together. State 4 expects a reboot, and state 6 expects no message.
  for (int state = 0; state <= 6; ++state)
  {
    m_services.Update(
        [state](BuiltinsServices& table) { table.getShutdownState = [state] { return state; }; });
    EXPECT_EQ(Run("ShutDown"), byState[state]) << state;
  }
}

TEST_F(ApplicationBuiltinsTest, SetVolumeAndMuteChangeTheLevelAndAnnounceIt)
{
  CApplicationVolumeHandling& volume = CApplication::GetInstance().GetAppVolume();
  // "Mute" toggles, so the test needs a known start. Done before the announcer is added, this
  // leaves no extra entry in its list.
  volume.UnMute();
  VolumeRecorder announcements;
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(&announcements);

  EXPECT_TRUE(Run("SetVolume(50)").empty());
  EXPECT_FLOAT_EQ(volume.GetVolumeRatio(), 0.5f);
  // The bar is asked for only with the second argument, and the parameter follows the direction:
  // 89 when the level falls from 50 to 25, 88 when it rises from 25 to 75.
  EXPECT_EQ(Run("SetVolume(25, showVolumeBar)"),
            (std::vector<std::pair<uint32_t, int>>{{AppMsgShowVolumeBar, 89}}));
  EXPECT_EQ(Run("setvolume(75,showvolumebar)"),
            (std::vector<std::pair<uint32_t, int>>{{AppMsgShowVolumeBar, 88}}));
  // A word, a trailing sign, "nan" and a missing value are each refused with -1. The level stays
  // at 0.75 and nothing is announced.
  for (const char* bad : {"SetVolume(loud)", "SetVolume(50%)", "SetVolume(nan)", "SetVolume"})
    Run(bad, -1);
  EXPECT_FLOAT_EQ(volume.GetVolumeRatio(), 0.75f);

  EXPECT_FALSE(volume.IsMuted());
  Run("Mute");
  EXPECT_TRUE(volume.IsMuted());
  Run("mute");
  EXPECT_FALSE(volume.IsMuted());

  // The announcer is a local variable, so it must be removed before it goes out of scope.
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(&announcements);
  // Announced in percent. Muting and unmuting each announce the unchanged level, which gives the
  // last two 75s.
  EXPECT_EQ(announcements.volumes, (std::vector<double>{50, 25, 75, 75, 75}));
}

// The skin commands run the application's skin loader: with no skin
// installed, a reload names the skin it could not load.
TEST_F(ApplicationBuiltinsTest, SkinCommandsRunTheSkinLoader)
{
  testsupport::CLogCapture log;
  Run("reloadskin");
  Run("ReloadSkin(confirm)");
  EXPECT_EQ(log.Count("failed to load requested skin"), 2u) << log.Text();
  Run("UnloadSkin");
  EXPECT_TRUE(log.Has("Unloading old skin")) << log.Text();
}

TEST_F(ApplicationBuiltinsTest, TheApplicationRunsTheCommandOfItsMessage)
{
  std::vector<std::string> ran;
  BuiltinCommandMap probe = {{"test.probe", {1, [&](const std::vector<std::string>& parameters) {
                                               ran = parameters;
                                               return 3;
                                             }}}};
  CBuiltins::GetInstance().RegisterCommands(probe);

  AppMessage message(AppMsgExecuteBuiltIn, -1, -1, nullptr, R"(Test.Probe("a, b"))");
  // Preset to a value the command does not return, so reading 3 proves that the application wrote
  // the command's result back.
  message.result = std::make_shared<int>(-7);
  CApplication::GetInstance().OnApplicationMessage(&message);
  EXPECT_EQ(*message.result, 3);
  // The quotes keep the comma inside one argument, and "Test.Probe" finds the command registered
  // in lower case.
  EXPECT_EQ(ran, std::vector<std::string>{"a, b"});
  // The handler refers to the local vector, so it may not stay registered after the test.
  CBuiltins::GetInstance().UnregisterCommands(probe);
}

// Without a feeds file the reload fails and leaves the tickers off.
TEST_F(ApplicationBuiltinsTest, RefreshRssReloadsTheFeeds)
{
  CRssManager& feeds = CRssManager::GetInstance();
  feeds.Start();
  // Without an active start, the check after the reload would pass even if the command did
  // nothing.
  ASSERT_TRUE(feeds.IsActive());
  Run("RefreshRSS");
  EXPECT_FALSE(feeds.IsActive());
}

} // namespace

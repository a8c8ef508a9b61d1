/*
 * Drives the stereoscopics manager from outside. The plain tests feed tables of names, commands
 * and file names to its static functions. The fixture tests load real settings and put lambdas in
 * place of the render system lookup, the info queries and the dialogs; these read and write
 * fixture members, so a test describes a video or queues an answer, triggers an action or message,
 * then reads the resulting mode and what was asked or announced. The manager, the settings and the
 * graphic context are singletons, so SetUp has to reset the choices and the next mode before each
 * fixture test.
 */
#include "gui/engine/StereoscopicsManager.h"

#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "application/lib/MessengerServices.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/StereoscopicsServices.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "rendering/RenderSystemDX.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ShippedStrings.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Manager = CStereoscopicsManager;

TEST(StereoscopicsNamesTest, NamesAndVideoStringsBothWays)
{
  struct Case
  {
    std::string name;
    int mode;
    std::string normalized;
  };
  // A known name can still mean off: "block_rl" gives 0, while an unknown or empty name gives -1.
  // Normalizing keeps what it does not know, so "foo" stays "foo", but an empty name becomes
  // "mono". Matching is case sensitive, as the "SBS" row shows.
  const Case cases[] = {
      {"sbs", 2, "split_vertical"},
      {"side_by_side", 2, "split_vertical"},
      {"tab", 1, "split_horizontal"},
      {"interlaced", 6, "row_interleaved"},
      {"left_right", 2, "split_vertical"},
      {"checkerboard_lr", 7, "checkerboard"},
      {"block_rl", 0, "off"},
      {"mono", 0, "mono"},
      {"", -1, "mono"},
      {"foo", -1, "foo"},
      {"SBS", -1, "SBS"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(Manager::ConvertStringToGuiStereoMode(c.name), c.mode) << c.name;
    EXPECT_EQ(Manager::NormalizeStereoMode(c.name), c.normalized) << c.name;
  }
  // Video strings are a separate vocabulary: "sbs" is mode 2 as a GUI name but unknown here. The
  // order of the halves does not matter to the mode, so "bottom_top" is 1 just as "top_bottom" is.
  EXPECT_EQ(Manager::ConvertVideoToGuiStereoMode("sbs"), -1) << "not a video string";
  EXPECT_EQ(Manager::ConvertVideoToGuiStereoMode("bottom_top"), 1);

  // The index is the mode number, so this order must follow the mode values: entry 2 is
  // "split_vertical", entry 9 "monoscopic".
  const char* canonical[] = {"off",
                             "split_horizontal",
                             "split_vertical",
                             "anaglyph_cyan_red",
                             "anaglyph_green_magenta",
                             "anaglyph_yellow_blue",
                             "row_interleaved",
                             "checkerboard",
                             "hardware_based",
                             "monoscopic"};
  for (int mode = 0; mode < 10; ++mode)
    EXPECT_EQ(Manager::ConvertGuiStereoModeToString(mode), canonical[mode]);
  // The first two values sit just outside the valid range 0 to 9. The mode is printed on failure
  // because the expected text is empty and would not tell the cases apart.
  for (int mode : {-1, 10, 100, 999})
    EXPECT_EQ(Manager::ConvertGuiStereoModeToString(mode), "") << mode;
}

TEST(StereoscopicsNamesTest, CommandWordsInAnyCase)
{
  struct Case
  {
    std::string command, parameter;
    int id;
    std::string name;
  };
  // Fixed words become an action of their own with no name. A mode name becomes a set action that
  // carries the name in lower case, which matters because the name lookup is case sensitive:
  // "Left_Right" has to arrive as "left_right". An unknown parameter or another command gives id
  // 0.
  const Case cases[] = {
      {"SetStereoMode", "Toggle", ActionStereoModeToggle, ""},
      {"setstereomode", "NEXT", ActionStereoModeNext, ""},
      {"SETSTEREOMODE", "previous", ActionStereoModePrevious, ""},
      {"SetStereoMode", "select", ActionStereoModeSelect, ""},
      {"SetStereoMode", "ToMono", ActionStereoModeToMono, ""},
      {"SetStereoMode", "over_under", ActionStereoModeSet, "over_under"},
      {"SetStereoMode", "Left_Right", ActionStereoModeSet, "left_right"},
      {"SetStereoMode", "sideways", 0, ""},
      {"SetVolume", "toggle", 0, ""},
  };
  for (const Case& c : cases)
  {
    const CAction action = Manager::ConvertActionCommandToAction(c.command, c.parameter);
    EXPECT_EQ(action.GetID(), c.id) << c.command << " " << c.parameter;
    EXPECT_EQ(action.GetName(), c.name) << c.parameter;
  }
}

TEST(StereoscopicsNamesTest, FileNameDetectionAndAnInvalidExpression)
{
  // The expressions used for detection are fields of this singleton, so it is initialized before
  // the first lookup.
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  advanced.Initialize();
  // A file name needs both a 3D tag and a layout tag. "Movie.3D.mkv" lacks the layout and
  // "Movie.SBS.mkv" lacks the 3D tag, so both are mono. Results are video strings such as
  // "left_right", not GUI mode names.
  const struct
  {
    const char* file;
    const char* mode;
  } cases[] = {{"Movie.3D.SBS.mkv", "left_right"},
               {"Movie 3d htab.mkv", "top_bottom"},
               {"Movie.3D.mkv", "mono"},
               {"Movie.SBS.mkv", "mono"},
               {"Movie-3d_HSBS.mkv", "left_right"}};
  for (const auto& c : cases)
    EXPECT_EQ(Manager::DetectStereoModeByString(c.file), c.mode) << c.file;

  testsupport::CLogCapture log;
  const std::string saved = advanced.stereoscopicRegexSBS;
  // The group is never closed, so the expression cannot compile. Detection must then fall back to
  // mono and log the expression instead of failing.
  advanced.stereoscopicRegexSBS = "[-. _](sbs";
  EXPECT_EQ(Manager::DetectStereoModeByString("Movie.3D.SBS.mkv"), "mono");
  // The singleton outlives this test, so the working expression goes back before anything else
  // runs.
  advanced.stereoscopicRegexSBS = saved;
  EXPECT_NE(log.Text().find("CStereoscopicsManager::DetectStereoModeByString: Invalid RegExp for "
                            "matching 3d SBS content:'[-. _](sbs'"),
            std::string::npos)
      << log.Text();
}

// Records the ids of the messages meant for the playlist player, in order of arrival. Only the id
// is copied, so the list does not depend on how long a message lives.
class CPlayerReceiver : public MIVO::MESSAGING::IMessageTarget
{
public:
  int GetMessageMask() override
  {
    return static_cast<int>(MIVO::MESSAGING::AppMsgMaskPlaylistPlayer);
  }
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override
  {
    received.push_back(message->dwMessage);
  }
  std::vector<uint32_t> received;
};

// A render system that claims only the given modes.
class CStereoRenderSystem : public CRenderSystemDX
{
public:
  // An empty set refuses every mode, off included, which the wrapping test uses to make a search
  // come back to its start.
  bool SupportsStereo(RenderStereoMode mode) const override { return supported.count(mode) != 0; }
  std::set<int> supported;
};

struct Notification
{
  std::string heading, text;
};

// Fixture for the tests that change modes. Tests steer it through m_stereoVideo, m_videoMode,
// m_answers and the render system's set of modes, and read the results from the other members.
class StereoscopicsManagerTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before building on the folders it made.
    if (HasFatalFailure())
      return;
    // Links the shipped setting definitions into the test's own root. This must come before
    // Initialize, which fails the test if it cannot load.
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              Path("vrin/system/settings"));
    SettingsComponents components;
    components.stereoscopicsManager = &Manager::GetInstance();
    // Set before Initialize so that the manager is already known when the settings start up.
    CSettings::SetComponents(components);
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    Manager::GetInstance().ResetUserChoices();
    CGraphicContext::GetInstance().SetNextStereoMode(RenderStereoModeOff);

    // Mode 8, hardware based, is left out on purpose so that tests can see it skipped or refused.
    m_renderSystem.supported = {0, 1, 2, 3, 4, 5, 6, 7, 9};
    m_context.Update([this](GraphicContextServices& table) {
      // Hands out the member itself, so a test can change the supported set midway without wiring
      // the table again.
      table.getRenderSystem = [this] { return &m_renderSystem; };
    });
    m_info.Update([this](GUIInfoManagerServices& table) {
      // Just this one expression can be true, and only while the test pretends that a 3D video is
      // playing.
      table.evaluateBool = [this](const std::string& expression, int, const CGUIListItem*) {
        return expression == "videoplayer.isstereoscopic" && m_stereoVideo;
      };
      // Label 311 returns the layout string the test chose; other labels are empty.
      table.getLabel = [this](int info, int, std::string*) {
        return info == 311 ? m_videoMode : std::string();
      };
    });
    m_dialogs.Update([this](StereoscopicsServices& table) {
      table.queueNotification = [this](const std::string& heading, const std::string& text,
                                       unsigned int, bool, unsigned int) {
        m_notifications.push_back({heading, text});
      };
      // Stands in for the selection dialog. Headings pile up, while entries and selection show the
      // latest dialog only. Answers are used from the front: {2, 0} gives 2 to the first dialog
      // and 0 to the second. With none left it returns -1, which means cancelled.
      table.selectEntry = [this](const std::string& heading,
                                 const std::vector<std::string>& entries, int selected) {
        m_asked.push_back(heading);
        m_entries = entries;
        m_selected = selected;
        if (m_answers.empty())
          return -1;
        const int answer = m_answers.front();
        m_answers.erase(m_answers.begin());
        return answer;
      };
    });
  }

  void TearDown() override
  {
    // TearDown also runs after a SetUp that stopped early, when the settings may not be
    // initialized.
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    CSettings::SetComponents({});
    SpecialRootsTest::TearDown();
  }

  static int Mode() { return Manager::GetInstance().GetStereoMode(); }
  static void Act(int id) { Manager::GetInstance().OnAction(CAction(id)); }
  static void Message(int message)
  {
    CGUIMessage msg(message, 0, 0);
    EXPECT_FALSE(Manager::GetInstance().OnMessage(msg)) << "never consumed";
  }

  CStereoRenderSystem m_renderSystem;
  bool m_stereoVideo = false;
  std::string m_videoMode;
  std::vector<Notification> m_notifications;
  std::vector<std::string> m_asked;
  std::vector<std::string> m_entries;
  // Stays at -2 until a dialog opens, so it differs from any index and from -1.
  int m_selected = -2;
  std::vector<int> m_answers;
  // The three service tables are declared after the members their lambdas use, so they are
  // destroyed first.
  testsupport::CScopedServices<GraphicContextServices> m_context;
  testsupport::CScopedServices<GUIInfoManagerServices> m_info;
  testsupport::CScopedServices<StereoscopicsServices> m_dialogs;
};

TEST_F(StereoscopicsManagerTest, NextAndPreviousWrapOverTheSupportedModes)
{
  Manager& manager = Manager::GetInstance();
  EXPECT_EQ(manager.GetNextSupportedStereoMode(RenderStereoModeMonoscopic, 1), 0);
  EXPECT_EQ(manager.GetNextSupportedStereoMode(RenderStereoModeCheckerboard, 1), 9)
      << "hardware stereo is skipped";
  // A step of 9 over ten modes is one step back: from 9, (9 + 9) % 10 is 8, which is unsupported,
  // then (8 + 9) % 10 is 7.
  EXPECT_EQ(manager.GetNextSupportedStereoMode(RenderStereoModeMonoscopic, 9), 7);
  m_renderSystem.supported = {0, 9};
  EXPECT_EQ(manager.GetNextSupportedStereoMode(RenderStereoModeOff, 1), 9);
  EXPECT_EQ(manager.GetNextSupportedStereoMode(RenderStereoModeOff, 9), 9);
  m_renderSystem.supported = {};
  EXPECT_EQ(manager.GetNextSupportedStereoMode(RenderStereoModeSplitVertical, 1), 2)
      << "back where it started";

  m_renderSystem.supported = {0, 1, 2, 3, 4, 5, 6, 7, 9};
  // From off, next gives 1; the first previous returns to 0 and the second wraps round to 9.
  Act(ActionStereoModeNext);
  EXPECT_EQ(Mode(), 1);
  Act(ActionStereoModePrevious);
  Act(ActionStereoModePrevious);
  EXPECT_EQ(Mode(), 9);
}

// A setting change reaches the graphic context for the next present and
// shows one notification; an unsupported or repeated mode changes nothing.
TEST_F(StereoscopicsManagerTest, ModeChangesReachTheGraphicContextOnce)
{
  Manager& manager = Manager::GetInstance();
  manager.SetStereoMode(RenderStereoModeSplitVertical);
  EXPECT_EQ(Mode(), 2);
  EXPECT_EQ(CGraphicContext::GetInstance().GetNextStereoMode(), RenderStereoModeSplitVertical);
  manager.SetStereoMode(RenderStereoModeSplitVertical);
  EXPECT_EQ(m_notifications.size(), 1u);

  // Mode 8 is unsupported and -1 is automatic's opposite case, a value outside the modes; both
  // leave 2 in force.
  manager.SetStereoMode(RenderStereoModeHardwareBased);
  manager.SetStereoMode(static_cast<RenderStereoMode>(-1));
  EXPECT_EQ(Mode(), 2);

  // Automatic: the playing video's layout, or off without a 3D video.
  m_stereoVideo = true;
  m_videoMode = "top_bottom";
  manager.SetStereoMode(RenderStereoModeAutomatic);
  EXPECT_EQ(Mode(), 1);
  m_stereoVideo = false;
  manager.SetStereoMode(RenderStereoModeAutomatic);
  EXPECT_EQ(Mode(), 0);
  // The context still shows off until a present: nothing new to announce.
  EXPECT_EQ(m_notifications.size(), 2u);

  // A set action carries the mode as its name. An unknown name still counts as handled but changes
  // nothing, while an unrelated action id is refused so that others can take it.
  Manager::GetInstance().OnAction(CAction(ActionStereoModeSet, 1.0f, 0.0f, "interlaced"));
  EXPECT_EQ(Mode(), 6);
  EXPECT_TRUE(Manager::GetInstance().OnAction(CAction(ActionStereoModeSet, 1.0f, 0.0f, "foo")));
  EXPECT_EQ(Mode(), 6);
  EXPECT_FALSE(Manager::GetInstance().OnAction(CAction(1)));
}

TEST_F(StereoscopicsManagerTest, ToggleAndToMonoReturnToTheUsersChoice)
{
  // The preferred mode is 3 and the later choice is 2, so the resulting number shows which of them
  // a toggle used.
  CSettings::Get().SetInt("videoscreen.preferedstereoscopicmode", 3);
  Act(ActionStereoModeToggle);
  EXPECT_EQ(Mode(), 3) << "no choice yet: the preferred mode";
  Act(ActionStereoModeToggle);
  EXPECT_EQ(Mode(), 0);

  Manager::GetInstance().OnAction(CAction(ActionStereoModeSet, 1.0f, 0.0f, "sbs"));
  Act(ActionStereoModeToggle);
  EXPECT_EQ(Mode(), 0);
  Act(ActionStereoModeToggle);
  EXPECT_EQ(Mode(), 2) << "the user's last 3D mode";

  // The first call goes from 2 to monoscopic, the second goes back to the 2 it came from.
  Act(ActionStereoModeToMono);
  EXPECT_EQ(Mode(), 9);
  Act(ActionStereoModeToMono);
  EXPECT_EQ(Mode(), 2);

  // A stop (quitting 3D by default) clears the choice: toggling from off
  // takes the preferred mode, not the last one, which only backs up off.
  Message(GuiMsgPlaybackStopped);
  EXPECT_EQ(Mode(), 0);
  Act(ActionStereoModeToggle);
  EXPECT_EQ(Mode(), 3);
}

TEST_F(StereoscopicsManagerTest, UserChoiceListsTheSupportedModesAndAutomatic)
{
  m_renderSystem.supported = {0, 2, 9};
  CSettings::Get().SetInt("videoscreen.stereoscopicmode", 2);
  // Entry numbers are not mode numbers: index 1 is automatic, and monoscopic, mode 9, sits at
  // index 3. The single answer picks automatic; the second dialog finds no answer left and is
  // cancelled.
  m_answers = {1};
  Act(ActionStereoModeSelect);
  EXPECT_EQ(m_entries.size(), 4u) << "off, automatic, split, mono";
  EXPECT_EQ(m_selected, 2);
  EXPECT_EQ(Mode(), 0) << "automatic without a 3D video";
  Act(ActionStereoModeSelect);
  EXPECT_EQ(Mode(), 0) << "cancelled: unchanged";
}

TEST_F(StereoscopicsManagerTest, PlaybackPromptsPauseAskAndResume)
{
  // Stands in for the playlist player; the messenger keeps receivers for good.
  static CPlayerReceiver player;
  // A static initializer runs once per process, so repeating the test does not register the
  // receiver twice.
  static const bool registered = [] {
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&player);
    return true;
  }();
  ASSERT_TRUE(registered);
  std::vector<uint32_t>& sent = player.received;
  // The receiver is static too, so ids from an earlier run would otherwise still be in the list.
  sent.clear();
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger;
  messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
    // Claims to be the application thread so that messages are delivered at once; the test reads
    // them straight after the call and never pumps a queue.
    table.isApplicationThread = [] { return true; };
  });

  // The preferred mode 1 differs from the video's mode 2, so ending in 2 shows that the video's
  // own entry was taken.
  CSettings::Get().SetInt("videoscreen.preferedstereoscopicmode", 1);
  CSettings::Get().SetInt("videoplayer.stereoscopicplaybackmode", 0);

  // No 3D video: nothing is asked.
  Message(GuiMsgPlaybackStarted);
  EXPECT_TRUE(m_asked.empty());

  m_stereoVideo = true;
  m_videoMode = "left_right";
  m_answers = {2};
  Message(GuiMsgPlaybackStarted);
  ASSERT_EQ(m_asked.size(), 1u);
  EXPECT_EQ(m_entries.size(), 4u) << "preferred, mono, the video's mode, choose another";
  EXPECT_EQ(Mode(), 2) << "the video's own mode";
  EXPECT_EQ(sent, (std::vector<uint32_t>{MIVO::MESSAGING::AppMsgMediaPause,
                                         MIVO::MESSAGING::AppMsgMediaUnpause}));

  // Stopped with "quit on stop": back to off; the next start asks again,
  // and "choose another" opens the mode list.
  CSettings::Get().SetBool("videoplayer.quitstereomodeonstop", true);
  Message(GuiMsgPlaybackStopped);
  EXPECT_EQ(Mode(), 0);
  m_videoMode = "top_bottom";
  // The video's mode is now 1, the same as the preferred one, so it gets no entry of its own.
  // Index 2, which was the video's mode before, is now "choose another", and the 0 answers the
  // mode list that follows.
  m_answers = {2, 0};
  Message(GuiMsgPlaybackStarted);
  EXPECT_EQ(m_asked.size(), 3u) << "the question, then the mode list";
  EXPECT_EQ(Mode(), 0) << "the list's first entry is off";

  // Playback mode 2: monoscopic, without a question.
  Message(GuiMsgPlaybackStopped);
  CSettings::Get().SetInt("videoplayer.stereoscopicplaybackmode", 2);
  Message(GuiMsgPlaybackStarted);
  EXPECT_EQ(Mode(), 9);
  // Still the three dialogs from before, so this start opened none.
  EXPECT_EQ(m_asked.size(), 3u);
}

} // namespace

// The names a user reads for the two split modes: top and bottom halves are
// over and under, left and right halves side by side.
TEST_F(StereoscopicsManagerTest, SplitModesAreNamedByTheirHalves)
{
  // The labels come from the string table, so nothing below can hold unless the shipped English
  // file loads.
  ASSERT_TRUE(CLocalizeStrings::GetApplicationStrings().LoadPoFile(
      testsupport::ShippedEnglishFile(), true));
  EXPECT_EQ("Over and under",
            Manager::GetInstance().GetLabelForStereoMode(RenderStereoModeSplitHorizontal));
  EXPECT_EQ("Side by side",
            Manager::GetInstance().GetLabelForStereoMode(RenderStereoModeSplitVertical));
  // The table is shared by the whole process, so it is emptied again for the tests that follow.
  CLocalizeStrings::GetApplicationStrings().RemoveAll();
}

// The smart playlist editor under a private X server, driven by real keys
// from a window's "new smart playlist" entry: two year rules typed through
// the on-screen keyboard, the name asked at OK, and the file written.

#include "dialogs/GUIDialogKeyboardGeneric.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/library/GUIDialogSmartPlaylistEditor.h"
#include "dialogs/library/GUIDialogSmartPlaylistRule.h"
#include "dialogs/library/LibraryDialogsWiring.h"
#include "dialogs/library/test/KeyWindowFixture.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "input/ButtonTranslator.h"
#include "input/keyboard/KeyboardLayoutManager.h"
#include "input/manager/InputManager.h"
#include "input/manager/InputManagerServices.h"
#include "platform/win32/WinEventsWin32.h"
#include "platform/win32/WinSystemWin32.h"
#include "playlists/smart/SmartPlayList.h"
#include "settings/DisplaySettings.h"
#include "settings/SettingUtils.h"
#include "settings/Settings.h"
#include "settings/lib/SettingList.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/XvfbVideo.h"
#include "windows/MediaWindowServices.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Drives several dialogs that open over one another. A step names the window it is for and, if it
// matters, the control that must have the focus; RunStep holds it back until both are right, so
// the test can queue everything before the editor opens.
class SmartPlaylistEditorXvfbTest : public dialogtest::DialogTest
{
protected:
  static void SetUpTestSuite()
  {
    DialogTest::SetUpTestSuite();
    ASSERT_TRUE(s_video.Start());
  }
  static void TearDownTestSuite() { s_video.Stop(); }

  void SetUp() override
  {
    DialogTest::SetUp();
    for (const char* file : {"SmartPlaylistEditor.xml", "SmartPlaylistRule.xml", "DialogSelect.xml",
                             "DialogKeyboard.xml", "DialogOK.xml"})
    {
      // Copies of the shipped layouts, because the steps rely on where the arrow keys lead in
      // them.
      std::ifstream shipped(std::string(PEMTAR_DATA_DIR) + "/addons/skin.pemtar/1080i/" + file);
      std::stringstream skin;
      skin << shipped.rdbuf();
      std::ofstream(m_folder.Folder() + file) << skin.str();
    }
    WriteWindow("Home.xml", "<controls/>");

    std::string pattern =
        (std::filesystem::temp_directory_path() / "pemtar-editor-xvfb-XXXXXX").string();
    // The X characters are replaced in the string itself, so the folder's name is known after this
    // call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    // The video folder under playlists is where the test later looks for the written file.
    for (const char* dir : {"vrin/system/keymaps", "profile", "master", "playlists/video",
                            "playlists/music", "playlists/mixed"})
      std::filesystem::create_directories(m_root / dir);
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              m_root / "vrin/system/settings");
    CSpecialPaths::SetVrinPath((m_root / "vrin").string() + "/");
    CSpecialPaths::SetProfilePath((m_root / "profile").string() + "/");
    CSpecialPaths::SetMasterProfilePath((m_root / "master").string() + "/");
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
    // Points the playlists setting into the temporary folder, so that the editor's file is written
    // there.
    ASSERT_TRUE(CSettings::Get().SetString(CSettings::SETTING_SYSTEM_PLAYLISTSPATH,
                                           (m_root / "playlists").string() + "/"));
    ASSERT_TRUE(CKeyboardLayoutManager::GetInstance().Load(std::string(PEMTAR_DATA_DIR) +
                                                           "/keyboardlayouts"));
    auto* layouts = dynamic_cast<CSettingList*>(
        CSettings::Get().GetSetting(CSettings::SETTING_LOCALE_KEYBOARDLAYOUTS));
    ASSERT_NE(nullptr, layouts);
    // Loading makes the layouts known; this chooses the one the on-screen keyboard is to offer.
    ASSERT_TRUE(CSettingUtils::SetList(layouts, {CVariant("English QWERTY")}));

    // Return and Enter are mapped to different actions. The steps press controls with Return and
    // confirm typed text with the keypad's Enter.
    std::ofstream(m_root / "vrin/system/keymaps/keyboard.xml")
        << "<keymap><global><keyboard><up>Up</up><down>Down</down><left>Left</left>"
           "<right>Right</right><return>Select</return><enter>Enter</enter>"
           "<escape>Back</escape></keyboard></global></keymap>";
    ASSERT_TRUE(CButtonTranslator::GetInstance().Load());

    WireLibraryDialogs();
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(new CGUIDialogOK());
    manager.Add(new CGUIDialogSelect());
    manager.Add(new CGUIDialogKeyboardGeneric());
    manager.Add(new CGUIDialogSmartPlaylistEditor());
    manager.Add(new CGUIDialogSmartPlaylistRule());
    manager.Add(new CGUIWindow(WindowHome, "Home.xml"));
    // An ordinary window is made active first, for the editor to open over.
    manager.ActivateWindow(WindowHome);

    ASSERT_NO_FATAL_FAILURE(m_keys.Open("pemtar-editor"));

    // Each frame delivers the X events, then runs the next step once its
    // window shows with the focus where the step expects it.
    m_frames.onFrame = [this](int) {
      CWinEventsWin32::Get().PumpMessages();
      RunStep();
      CGUIWindowManager::GetInstance().AfterRender();
    };
  }

  void TearDown() override
  {
    // The callback uses this fixture's steps, so it goes before the windows and the X connection
    // are taken down.
    m_frames.onFrame = nullptr;
    DialogTest::TearDown();
    m_keys.Close();
    CButtonTranslator::GetInstance().Clear();
    CDisplaySettings::Get().Clear();
    CKeyboardLayoutManager::GetInstance().Unload();
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    std::error_code ignored;
    // The check covers a SetUp that failed before the folder was made, and the error code keeps a
    // failed removal from throwing.
    if (!m_root.empty())
      std::filesystem::remove_all(m_root, ignored);
  }

  // Once the window is the top modal dialog with the control focused, the
  // keys go to the X server.
  void Keys(int window, int focused, std::vector<std::string> keys)
  {
    // The empty last member marks a step whose keys are sent once, in one go.
    m_steps.push_back({window, focused, std::move(keys), nullptr});
  }

  void RunStep()
  {
    // A limit on frames instead of time. The failure is reported on frame 3001 alone, while
    // closing the top dialog goes on in the frames after it until the modal calls have returned.
    if (++m_framesRun > 3000)
    {
      if (m_framesRun == 3001)
        ADD_FAILURE() << "no step for the top dialog "
                      << CGUIWindowManager::GetInstance().GetTopMostModalDialogID(true)
                      << ", steps left " << m_steps.size() << ", focus "
                      << (m_steps.empty() || CGUIWindowManager::GetInstance().GetWindow(
                                                 m_steps.front().window) == nullptr
                              ? -1
                              : CGUIWindowManager::GetInstance()
                                    .GetWindow(m_steps.front().window)
                                    ->GetFocusedControlID());
      if (CGUIWindow* top = CGUIWindowManager::GetInstance().GetTopMostDialog())
        top->Close(true);
      return;
    }
    if (m_steps.empty())
      return;
    const Step& step = m_steps.front();
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    CGUIWindow* window = manager.GetWindow(step.window);
    // The step waits for its dialog to run, to have been processed and to be the top modal one. A
    // focus of 0 accepts any control.
    if (window == nullptr || !window->IsDialogRunning() || !window->HasProcessed() ||
        manager.GetTopMostModalDialogID(true) != step.window ||
        (step.focused != 0 && window->GetFocusedControlID() != step.focused))
      return;
    // Keys sent while a dialog above is still closing would go to it.
    for (const auto& [other, depth] : Depths)
    {
      const CGUIWindow* open = manager.GetWindow(other);
      if (other != step.window && depth >= Depth(step.window) && open != nullptr &&
          open->IsDialogRunning())
        return;
    }
    std::vector<std::string> args = {"xdotool", "key", "--delay", "40"};
    // The reference above is to the front of the queue and dies with it, so the step is copied
    // before it can be removed.
    const Step taken = step;
    if (taken.done)
    {
      // The condition is asked first; once it holds, the step ends without another key.
      if (taken.done(*window))
      {
        m_steps.pop_front();
        return;
      }
      // One key at a time, with frames between for it to arrive.
      if (m_framesRun % 8 == 0)
      {
        EXPECT_EQ(0, testsupport::RunTool({"xdotool", "key", taken.keys[0]}));
      }
      return;
    }
    // Removed before the keys are sent, so they go out once even though the dialog may still look
    // the same in the next frame.
    m_steps.pop_front();
    // A first entry of "type" is a marker and no key: {"type", "1979"} becomes text typed
    // character by character. Otherwise the entries are key names.
    if (taken.keys.size() == 2 && taken.keys[0] == "type")
      args = {"xdotool", "type", "--delay", "40", taken.keys[1]};
    else
      args.insert(args.end(), taken.keys.begin(), taken.keys.end());
    EXPECT_EQ(0, testsupport::RunTool(args));
  }

  // Presses the key until done says so.
  void Until(int window, std::function<bool(CGUIWindow&)> done, const std::string& key)
  {
    // Focus 0 leaves the condition to decide, which it must, as the focus may move while the key
    // repeats.
    m_steps.push_back({window, 0, {key}, std::move(done)});
  }
  static int Value(CGUIWindow& window, int control)
  {
    // The control answers in the message itself, so the selected value is read from its first
    // parameter after the window has handled it.
    CGUIMessage message(GuiMsgItemSelected, window.GetID(), control);
    window.OnMessage(message);
    return message.GetParam1();
  }

  // The steps of one year rule: the field and operator spins pressed
  // through their "up" arrows, the value typed on the keyboard, then OK.
  void YearRule(int op, const std::string& year)
  {
    const int rule = WindowDialogSmartPlaylistRule;
    Keys(rule, 15, {"Right"});
    // Return is pressed on the arrow until the spin shows the year field, so the steps do not
    // depend on where the field stands in the list.
    Until(
        rule, [](CGUIWindow& dialog) { return Value(dialog, 15) == FieldYear; }, "Return");
    // Down leads to the operator spin and Right to its arrow, where the same kind of repetition
    // finds the operator.
    Keys(rule, 15, {"Down", "Right"});
    Until(
        rule, [op](CGUIWindow& dialog) { return Value(dialog, 16) == op; }, "Return");
    // From the operator down to the value, where Return opens the keyboard. The two steps after it
    // belong to that dialog and wait for it.
    Keys(rule, 16, {"Down", "Return"});
    Keys(WindowDialogKeyboard, 0, {"type", year});
    Keys(WindowDialogKeyboard, 0, {"KP_Enter"});
    // Waits until the keyboard has closed and the focus is on the value again, then goes down to
    // OK and confirms the rule.
    Keys(rule, 17, {"Down", "Return"});
  }

  // How deep each dialog opens over the editor.
  static constexpr std::pair<int, int> Depths[] = {{WindowDialogSmartPlaylistEditor, 0},
                                                   {WindowDialogSmartPlaylistRule, 1},
                                                   {WindowDialogOk, 1},
                                                   {WindowDialogKeyboard, 2},
                                                   {WindowDialogSelect, 2}};
  static int Depth(int window)
  {
    for (const auto& [id, depth] : Depths)
      if (id == window)
        return depth;
    // A window not in the table counts as the editor's level, so a step for it would wait for all
    // the other dialogs listed.
    return 0;
  }

  struct Step
  {
    int window;
    // Control that must have the focus, or 0 for any.
    int focused;
    std::vector<std::string> keys;
    // When set, the first key is repeated until this returns true; when empty, all the keys are
    // sent together.
    std::function<bool(CGUIWindow&)> done;
  };

  static testsupport::CXvfbVideo s_video;
  std::deque<Step> m_steps;
  int m_framesRun = 0;
  std::filesystem::path m_root;
  librarytest::CKeyWindow m_keys;
};

testsupport::CXvfbVideo SmartPlaylistEditorXvfbTest::s_video;

TEST_F(SmartPlaylistEditorXvfbTest, KeysMakeAnEightiesMoviePlaylist)
{
  // From the type spin down to the rules and right to "add rule".
  Keys(WindowDialogSmartPlaylistEditor, 22, {"Down", "Right", "Return"});
  // Both operators exclude their year, so greater than 1979 and less than 1990 select 1980 to
  // 1989.
  YearRule(CDatabaseQueryRule::OPERATOR_GREATER_THAN, "1979");
  // No focus is named here; Return relies on the focus being back on the add button after the
  // first rule dialog closes.
  Keys(WindowDialogSmartPlaylistEditor, 0, {"Return"});
  YearRule(CDatabaseQueryRule::OPERATOR_LESS_THAN, "1990");
  // Down from the rule buttons through match, order and group to OK.
  Until(
      WindowDialogSmartPlaylistEditor,
      [](CGUIWindow& editor) { return editor.GetFocusedControlID() == 20; }, "Down");
  // OK on a playlist without a name opens the keyboard, which the next two steps answer.
  Keys(WindowDialogSmartPlaylistEditor, 20, {"Return"});
  Keys(WindowDialogKeyboard, 0, {"type", "Eighties"});
  Keys(WindowDialogKeyboard, 0, {"KP_Enter"});

  // The call returns when the editor is done; the queued steps run in the frames drawn meanwhile.
  // That is why they are all set up before it.
  EXPECT_TRUE(GetServices<MediaWindowServices>()->createSmartPlaylist("video"));
  EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " steps left";

  // The typed name becomes the file's name, in the folder for the kind of playlist asked for.
  const std::string path = (m_root / "playlists/video/Eighties.xsp").string();
  CSmartPlaylist written;
  // The file is read back into a fresh playlist, so the checks below concern what was written and
  // not what the editor held in memory.
  ASSERT_TRUE(written.Load(path)) << m_log.Text();
  EXPECT_EQ("movies", written.GetType());
  // Matching all rules is what joins the two limits to one decade; matching any of them would
  // accept every year.
  EXPECT_TRUE(written.GetMatchAllRules());
  const auto& rules = written.GetRuleCombination().m_rules;
  ASSERT_EQ(2u, rules.size());
  EXPECT_EQ(FieldYear, rules[0]->m_field);
  EXPECT_EQ(CDatabaseQueryRule::OPERATOR_GREATER_THAN, rules[0]->m_operator);
  EXPECT_EQ(std::vector<std::string>{"1979"}, rules[0]->m_values);
  EXPECT_EQ(FieldYear, rules[1]->m_field);
  EXPECT_EQ(CDatabaseQueryRule::OPERATOR_LESS_THAN, rules[1]->m_operator);
  EXPECT_EQ(std::vector<std::string>{"1990"}, rules[1]->m_values);
  // xmllint returns 0 for well-formed XML, a check that does not depend on the program's own
  // parser.
  EXPECT_EQ(0, testsupport::RunTool({"xmllint", "--noout", path}));
}

} // namespace

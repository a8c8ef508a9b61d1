// An edit field typed into through the real road: X key events under Xvfb,
// the window procedure, the input manager's typing path and the field.

#include "gui/controls/GUIEditControl.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "input/manager/InputManager.h"
#include "input/manager/InputManagerServices.h"
#include "input/test/KeymapTestSupport.h"
#include "platform/win32/WinEventsWin32.h"
#include "platform/win32/WinSystemWin32.h"
#include "settings/DisplaySettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/MessageWindow.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/XvfbVideo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace
{

// Forward is a free function with no fixture to ask, so it finds the manager here. The pointer is
// set before the window is created and cleared after the window is gone; in between tests it is
// null and Forward reports events as not handled.
CInputManager* g_input = nullptr;

bool Forward(WinEvent& event)
{
  return g_input && g_input->OnEvent(event);
}

// True only when the tool exits with 0. The output is handed over on failure too, so a caller that
// needs the text has to check it itself.
bool Tool(const std::vector<std::string>& args, std::string* output = nullptr)
{
  std::string text;
  const int code = testsupport::RunToolForOutput(args, text, true);
  if (output)
    *output = text;
  return code == 0;
}

class EditFieldXvfbTest : public inputtest::KeymapTreeTest
{
protected:
  // One X server serves the whole suite, while the window, the manager and the field are built
  // anew for each test.
  static void SetUpTestSuite()
  {
    KeymapTreeTest::SetUpTestSuite();
    ASSERT_TRUE(s_video.Start());
  }
  static void TearDownTestSuite() { s_video.Stop(); }

  void SetUp() override
  {
    KeymapTreeTest::SetUp();
    // A map that binds no key: whatever the field receives must then come from the typing path and
    // not from a mapping.
    Write("vrin/system/keymaps/keyboard.xml", "<keymap><global><keyboard/></global></keymap>");
    CButtonTranslator::GetInstance().Load();

    // The field's window counts the changes of its text.
    m_window = new testsupport::CMessageWindow(WindowHome, [this](CGUIMessage& message) {
      // Only a click message whose first parameter is 0 counts as a change of text; other messages
      // pass uncounted.
      if (message.GetMessage() == GuiMsgClicked && message.GetParam1() == 0)
        ++m_textChanges;
      return true;
    });
    m_edit = new CGUIEditControl(WindowHome, 5, 0, 0, 300, 40, CTextureInfo(), CTextureInfo(),
                                 CTextStyle(), "");
    // The fixture keeps a plain pointer to the field and deletes only the window in TearDown, so
    // m_edit must not be used once m_window is gone.
    m_window->AddControl(m_edit);
    m_edit->SetFocus(true);
    InputManagerServices services;
    services.onAction = [this](const CAction& action) { return m_edit->OnAction(action); };
    m_services.emplace(services);

    m_manager = std::make_unique<CInputManager>();
    m_manager->SetWindowSource([] { return WindowHome; });
    // Set before CreateNewWindow, because events can reach Forward as soon as the window exists.
    g_input = m_manager.get();

    CDisplaySettings::Get().Clear();
    m_system = std::make_unique<CWinSystemWin32>();
    ASSERT_TRUE(m_system->InitWindowSystem());
    CDisplayResolution res = CDisplaySettings::Get().GetResolutionInfo(ResWindow);
    res.width = 640;
    res.height = 400;
    ASSERT_TRUE(m_system->CreateNewWindow("pemtar-edit", false, res, &Forward));
    // With --sync the search waits until a window of that name exists, then prints the matching
    // IDs one to a line.
    Tool({"xdotool", "search", "--sync", "--name", "^pemtar-edit$"}, &m_id);
    // Keeps the first ID: "123\n456\n" becomes "123". Without a line break find gives npos and the
    // whole text stays.
    m_id = m_id.substr(0, m_id.find('\n'));
    ASSERT_FALSE(m_id.empty());
    // xdotool sends keys to the window with the focus, so typing must wait until the focus has
    // really moved.
    ASSERT_TRUE(Tool({"xdotool", "windowfocus", "--sync", m_id}));
    Pump();
    // Changes counted while the window was set up do not belong to the test.
    m_textChanges = 0;
  }

  void TearDown() override
  {
    testsupport::StopProcess(m_clipboardOwner);
    // The order matters: the window goes first, while Forward can still reach a living manager,
    // then the pointer, then the manager. The services follow before the window with the field is
    // deleted, since onAction calls into m_edit.
    m_system.reset();
    g_input = nullptr;
    m_manager.reset();
    m_services.reset();
    delete m_window;
    CDisplaySettings::Get().Clear();
    CButtonTranslator::GetInstance().Clear();
    KeymapTreeTest::TearDown();
  }

  static void Pump() { CWinEventsWin32::Get().PumpMessages(); }

  // Sends the keys and pumps until the field holds the text.
  bool TypeUntil(const std::vector<std::string>& xdotool, const std::string& text)
  {
    // Pumping and comparing alternate until the text matches or the time runs out. If the field
    // already holds the text, the first round ends the wait, whether or not the new keys have
    // arrived.
    std::vector<std::string> args = {"xdotool"};
    args.insert(args.end(), xdotool.begin(), xdotool.end());
    if (!Tool(args))
      return false;
    return testsupport::Eventually([&] {
      Pump();
      return m_edit->GetLabel2() == text;
    });
  }

  static testsupport::CXvfbVideo s_video;
  testsupport::CMessageWindow* m_window = nullptr;
  CGUIEditControl* m_edit = nullptr;
  int m_textChanges = 0;
  pid_t m_clipboardOwner = -1;
  std::optional<testsupport::CScopedServices<InputManagerServices>> m_services;
  std::unique_ptr<CInputManager> m_manager;
  std::unique_ptr<CWinSystemWin32> m_system;
  std::string m_id;
};

testsupport::CXvfbVideo EditFieldXvfbTest::s_video;

TEST_F(EditFieldXvfbTest, TypedKeysEditTheText)
{
  ASSERT_TRUE(TypeUntil({"type", "--delay", "20", "helo"}, "helo"));
  // One change for each of the four typed characters.
  EXPECT_EQ(4, m_textChanges);
  // The cursor goes from 4 back to 3, the "l" lands before the "o" and moves it on to 4 again.
  ASSERT_TRUE(TypeUntil({"key", "--delay", "20", "Left", "l"}, "hello"));
  EXPECT_EQ(4u, m_edit->GetCursorPosition());
  // Delete takes the "h" at the cursor without moving it, so the "H" is inserted at position 0.
  ASSERT_TRUE(TypeUntil({"key", "--delay", "20", "Home", "Delete", "H"}, "Hello"));
  ASSERT_TRUE(TypeUntil({"key", "--delay", "20", "End", "BackSpace", "BackSpace"}, "Hel"));
  ASSERT_TRUE(TypeUntil({"type", "--delay", "20", "p me"}, "Help me"));
  EXPECT_EQ(7u, m_edit->GetCursorPosition());
}

// The shipped key map sends Backspace back everywhere else; while typing
// it still deletes.
TEST_F(EditFieldXvfbTest, WithTheShippedKeyMapBackspaceDeletes)
{
  const std::string map = testsupport::ReadFile(std::filesystem::path(PEMTAR_DATA_DIR) /
                                                "keymaps/keyboard.xml");
  ASSERT_FALSE(map.empty());
  // Replaces the empty map from SetUp; the translator sees the new file only after another Load.
  Write("vrin/system/keymaps/keyboard.xml", map);
  ASSERT_TRUE(CButtonTranslator::GetInstance().Load());
  ASSERT_TRUE(TypeUntil({"type", "--delay", "20", "helo"}, "helo"));
  ASSERT_TRUE(TypeUntil({"key", "--delay", "20", "BackSpace"}, "hel"));
}

TEST_F(EditFieldXvfbTest, CtrlVPastesTheClipboardAtTheCursor)
{
  const std::string file = m_root.Write("clip.txt", "abc");
  // An X selection is served by the process that owns it, so xclip has to stay alive until the
  // paste. With -quiet it stays in the foreground and the kept ID is that of the owner, which
  // TearDown stops.
  m_clipboardOwner = testsupport::Spawn(
      {"/usr/bin/xclip", "-quiet", "-selection", "clipboard", "-i", file});
  ASSERT_GT(m_clipboardOwner, 0);
  // xclip takes the selection some time after it starts; pasting earlier could find nothing.
  ASSERT_TRUE(testsupport::Eventually([] { return CWinSystemWin32::GetClipboardText() == "abc"; }));

  ASSERT_TRUE(TypeUntil({"type", "--delay", "20", "xy"}, "xy"));
  // The text does not change here, so this may return before Left is handled. Events keep their
  // order, so Left still takes effect before the paste that follows.
  ASSERT_TRUE(TypeUntil({"key", "Left"}, "xy"));
  m_textChanges = 0;
  ASSERT_TRUE(TypeUntil({"key", "ctrl+v"}, "xabcy"));
  // The cursor stood at 1, between "x" and "y", and moves on by the three pasted characters.
  EXPECT_EQ(4u, m_edit->GetCursorPosition());
  // The paste is one change of the text, however many characters it brings.
  EXPECT_EQ(1, m_textChanges);
}

} // namespace

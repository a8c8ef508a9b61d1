// The window manager on the real window system and render system under a
// private X server: a key typed with xdotool travels through the window
// procedure, a key table and the messenger to the home window, moves the
// focus, and the next frame redraws the two controls only.

#include "gui/engine/GUIWindowManager.h"

#include "application/lib/ApplicationMessenger.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "input/lib/Action.h"
#include "platform/win32/WinEventsWin32.h"
#include "rendering/gui/TextureManager.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/TextureTestFiles.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/XvfbWindow.h"

#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// The height and width are exactly half the skin's, so skin coordinates land on whole pixels: a
// left edge of 100 is drawn at 50.
constexpr int kWidth = 640, kHeight = 360;
// Both carry full alpha, because the pixel reader of the test forces alpha to 0xFF before it
// compares.
constexpr uint32_t kFocused = 0xFFFF0000, kUnfocused = 0xFF0000FF;

// The test's key table: key symbols of the window procedure to actions.
const std::map<int, int> kKeys = {{273, 3}, {274, 4}};

// Turns a known key into an action for the window that is active when the key arrives, and reports
// other events as unhandled. The new CAction goes out with the message and is not freed here.
bool OnEvent(WinEvent& event)
{
  if (event.type != WinEventKeyDown)
    return false;
  const auto found = kKeys.find(event.key.keysym.sym);
  if (found == kKeys.end())
    return false;
  MIVO::MESSAGING::CAppMessenger& messenger = MIVO::MESSAGING::CAppMessenger::Get();
  messenger.PostMsg(MIVO::MESSAGING::AppMsgGuiAction,
                    CGUIWindowManager::GetInstance().GetActiveWindowID(), -1,
                    new CAction(found->second));
  return true;
}

// Red while focused, blue otherwise.
class CFocusControl : public windowtest::CTypedControl
{
public:
  using CTypedControl::CTypedControl;
  // The colour is set before the base class runs, so the pass that notices a focus change already
  // works with the new colour.
  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override
  {
    m_diffuseColor = CInfoColor(HasFocus() ? kFocused : kUnfocused);
    CTypedControl::Process(currentTime, dirtyregions);
  }
};

// One X server lasts for the whole suite, while the window, the texture and the control creator
// are made anew for each test.
class WindowManagerXvfbTest : public windowtest::WindowTest
{
protected:
  static void SetUpTestSuite()
  {
    // This static function hides the base's of the same name, so the base wiring has to be called
    // by hand.
    WindowTest::SetUpTestSuite();
    ASSERT_TRUE(testsupport::CXvfbWindow::StartServer());
  }
  static void TearDownTestSuite() { testsupport::CXvfbWindow::StopServer(); }

  void SetUp() override
  {
    WindowTest::SetUp();
    // Comes after the base SetUp, which registers its own creator for images; the base TearDown
    // unregisters the type again.
    CGUIControlFactory::RegisterCreator(GuiControlImage, [](const auto& values) -> CGUIControl* {
      CTextureInfo texture;
      texture.filename = "white.png";
      return new CFocusControl(values, GuiControlImage, texture);
    });
    std::filesystem::create_directories(m_folder.Root() / "media");
    // Sixteen white texels: white leaves the control's diffuse colour unchanged on the screen.
    ASSERT_TRUE(texturetest::WritePng(m_folder.Folder() + "media/white.png", 4, 4,
                                      std::vector<uint32_t>(16, 0xFFFFFFFF)));
    CGUITextureManager::GetInstance().SetTexturePath(m_folder.Folder());

    ASSERT_NO_FATAL_FAILURE(m_window.Open("pemtar-home", kWidth, kHeight, &OnEvent));
  }

  void TearDown() override
  {
    // Controls go first, then the textures they drew with, and the window they were rendered to
    // last.
    WindowTest::TearDown();
    CGUITextureManager::GetInstance().Cleanup();
    CGUITextureManager::GetInstance().SetTexturePath("");
    m_window.Close();
    CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = m_algorithm;
  }

  std::vector<uint32_t> Frame(unsigned int time) { return m_window.Frame(time); }

  // Read when the fixture is constructed, before the test body changes the setting, so TearDown
  // can put it back.
  const int m_algorithm = CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions;
  testsupport::CXvfbWindow m_window;
};

TEST_F(WindowManagerXvfbTest, AKeyMovesTheFocusAndRedrawsTheTwoControlsOnly)
{
  // Skin units are 1280 x 720: half a pixel each on this screen.
  WriteWindow("Home.xml", R"(<defaultcontrol>1</defaultcontrol><controls>
      <control type="image" id="1"><left>100</left><top>100</top><width>200</width><height>100</height><ondown>2</ondown></control>
      <control type="image" id="2"><left>100</left><top>400</top><width>200</width><height>100</height><onup>1</onup></control>
    </controls>)");
  // The two controls in pixels: 100 to 300 across becomes 50 to 150, and 400 to 500 down becomes
  // 200 to 250.
  const CRect rects[] = {CRect(50, 50, 150, 100), CRect(50, 200, 150, 250)};
  CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = 1;
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Initialize();
  manager.Add(new CGUIWindow(10000, "Home.xml"));
  manager.ActivateWindow(10000);
  manager.MarkDirty();

  std::vector<uint32_t> before;
  for (unsigned int time = 0; time < 5; ++time)
    before = Frame(time);
  ASSERT_EQ(before.size(), static_cast<size_t>(kWidth * kHeight));
  const auto at = [](const std::vector<uint32_t>& pixels, int x, int y) {
    // Pixels lie row by row: (100, 75) is element 75 * 640 + 100 = 48100.
    return pixels[static_cast<size_t>(y) * kWidth + x] | 0xFF000000u;
  };
  EXPECT_EQ(at(before, 100, 75), kFocused);
  EXPECT_EQ(at(before, 100, 225), kUnfocused);
  EXPECT_EQ(at(before, 300, 300), 0xFF000000u);

  std::string id;
  ASSERT_EQ(
      testsupport::RunToolForOutput({"xdotool", "search", "--sync", "--name", "^pemtar-home$"}, id),
      0);
  // The search prints one id per line; the first is taken, or the whole text if it has no newline.
  id = id.substr(0, id.find('\n'));
  ASSERT_EQ(testsupport::RunTool({"xdotool", "windowfocus", "--sync", id}), 0);
  ASSERT_EQ(testsupport::RunTool({"xdotool", "key", "Down"}), 0);
  std::vector<uint32_t> after;
  unsigned int time = 5;
  // The key arrives at its own pace, so frames are drawn with rising times until the focus has
  // moved.
  ASSERT_TRUE(testsupport::Eventually([&] {
    after = Frame(time++);
    return manager.GetWindow(10000)->GetFocusedControlID() == 2;
  }));
  // The focus may have moved late in the last polled frame; one more frame is drawn wholly with
  // the new focus.
  after = Frame(time++);

  EXPECT_EQ(at(after, 100, 75), kUnfocused);
  EXPECT_EQ(at(after, 100, 225), kFocused);
  int changedOutside = 0;
  int changedInside = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
    {
      if (at(before, x, y) == at(after, x, y))
        continue;
      // Pixels are judged by their centres: column 149 (149.5) is inside a right edge of 150,
      // column 150 is not.
      const CPoint point(x + 0.5f, y + 0.5f);
      const auto in = [&point](const CRect& rect) {
        return point.x >= rect.x1 && point.x < rect.x2 && point.y >= rect.y1 && point.y < rect.y2;
      };
      const bool inside = in(rects[0]) || in(rects[1]);
      ++(inside ? changedInside : changedOutside);
    }
  EXPECT_EQ(changedOutside, 0);
  // Each control covers 100 by 50 pixels; 90 by 40 leaves room for its edges.
  EXPECT_GT(changedInside, 2 * 90 * 40);
}

} // namespace

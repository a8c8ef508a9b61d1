// The C test library's own window under a private X server: the library is
// loaded and created by the real loader, registers the GUI group through its
// root table, opens its window from its skin file with images next to it,
// fills the list and draws with GLES into its rendering control; a select on
// a list item reaches the library and Back closes the window.
#include "addons/binary/gui/GUIAddonWindow.h"
#include "addons/binary/gui/test/AddonGUITestFixture.h"
#include "gui/GraphicContext.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "rendering/gui/TextureManager.h"
#include "testsupport/TextureTestFiles.h"
#include "testsupport/XvfbWindow.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;

constexpr int Width = 1280;
constexpr int Height = 720;

class AddonWindowXvfbTest : public guiaddontest::AddonGUITest
{
protected:
  static void SetUpTestSuite()
  {
    AddonGUITest::SetUpTestSuite();
    ASSERT_TRUE(testsupport::CXvfbWindow::StartServer());
  }
  static void TearDownTestSuite() { testsupport::CXvfbWindow::StopServer(); }

  void SetUp() override
  {
    AddonGUITest::SetUp();
    ASSERT_NO_FATAL_FAILURE(m_screen.Open("pemtar-addon-window", Width, Height, nullptr));
    if (IsSkipped())
      return;
    WriteWindow("Home.xml", "<controls/>");
    CGUIWindowManager::GetInstance().Add(new CGUIWindow(WindowHome, "Home.xml"));
    CGUIWindowManager::GetInstance().ActivateWindow(WindowHome);

    // The add-on's folder: its library, its skin file and the images the
    // file names, in the media folder beside the resolution folders.
    m_folder2 = m_root / "addon.gui.test";
    fs::copy(fs::path(PEMTAR_TEST_DATA) / "addon.gui.test", m_folder2, fs::copy_options::recursive);
    fs::copy_file(PEMTAR_TEST_GUI_ADDON, m_folder2 / "gui_addon.so");
    const fs::path media = m_folder2 / "resources/skins/Default/media";
    fs::create_directories(media);
    ASSERT_TRUE(texturetest::WritePng((media / "addonbackground.png").string(), 4, 4,
                                      std::vector<uint32_t>(16, 0xFF202050)));
    ASSERT_TRUE(texturetest::WritePng((media / "addonrow.png").string(), 4, 4,
                                      std::vector<uint32_t>(16, 0xFF606060)));
    ASSERT_TRUE(texturetest::WritePng((media / "addonrowfocus.png").string(), 4, 4,
                                      std::vector<uint32_t>(16, 0xFFE0A020)));
    m_profile = m_root / "profile";
    fs::create_directories(m_profile);

    ADDON::AddonProps props("addon.gui.test", ADDON::ADDON_SCREENSAVER, "1.0.0", "1.0.0");
    props.name = "GUI Library";
    props.author = "Tester";
    props.path = m_folder2.string();
    props.libname = "gui_addon.so";
    m_library = std::make_unique<guiaddontest::CTestAddon>(props);
  }

  void TearDown() override
  {
    m_library.reset();
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DeInitialize();
    manager.DestroyWindows();
    CGUITextureManager::GetInstance().Cleanup();
    m_screen.Close();
    AddonGUITest::TearDown();
  }

  bool Create()
  {
    m_profileText = m_profile.string();
    m_record = SCR_PROPS{};
    m_record.name = "GUI Library";
    m_record.profile = m_profileText.c_str();
    m_library->SetProps(&m_record);
    return m_library->Create() == ADDON_STATUS_OK;
  }

  std::vector<uint32_t> Frames(int n)
  {
    std::vector<uint32_t> frame;
    for (int i = 0; i < n; ++i)
      frame = m_screen.Frame(m_time += 20, 0xFF000000, true);
    return frame;
  }

  static uint32_t At(const std::vector<uint32_t>& frame, int x, int y)
  {
    return frame[static_cast<size_t>(y) * Width + x] & 0xFFFFFF;
  }

  testsupport::CXvfbWindow m_screen;
  fs::path m_folder2;
  fs::path m_profile;
  std::string m_profileText;
  SCR_PROPS m_record{};
  std::unique_ptr<guiaddontest::CTestAddon> m_library;
  unsigned int m_time = 100000;
};

TEST_F(AddonWindowXvfbTest, TheLibrarysWindowShowsItsListAndDrawingAndAnswersClicks)
{
  ASSERT_TRUE(Create()) << m_log.Text();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  const int id = manager.GetActiveWindow();
  ASSERT_EQ(WindowAddonStart, id) << m_log.Text();
  CGUIWindow* window = manager.GetWindow(id);
  ASSERT_NE(nullptr, window);

  std::vector<uint32_t> frame = Frames(10);
  fs::create_directories("/tmp/shots-binaddongui");
  texturetest::WritePng("/tmp/shots-binaddongui/addon-window.png", Width, Height, frame);

  // The list holds what the library added; the drawing is the library's
  // green at the rendering control's centre (700 + 200, 100 + 150).
  auto* addonWindow = dynamic_cast<ADDON::CGUIAddonWindow*>(window);
  ASSERT_NE(nullptr, addonWindow);
  EXPECT_EQ(3, addonWindow->GetListSize());
  ASSERT_NE(nullptr, window->GetCurrentListItem());
  EXPECT_EQ("Bass boost", window->GetCurrentListItem()->GetLabel());
  const uint32_t drawn = At(frame, 900, 250);
  EXPECT_NEAR(0x00, (drawn >> 16) & 0xFF, 2);
  EXPECT_NEAR(0xCC, (drawn >> 8) & 0xFF, 2);
  EXPECT_NEAR(0x33, drawn & 0xFF, 2);
  // The images beside the file draw: the background where nothing covers
  // it, the focused row and the one below it.
  struct Case
  {
    const char* image;
    int x;
    int y;
    uint32_t colour;
  };
  for (const Case& c : {Case{"background", 1200, 650, 0x202050},
                        Case{"focused row", 100, 100, 0xE0A020}, Case{"row", 100, 160, 0x606060}})
    EXPECT_EQ(c.colour, At(frame, c.x, c.y)) << c.image;
  // They are looked up beside the file only while the window runs.
  EXPECT_EQ("", CGUITextureManager::GetInstance().GetTexturePath("addonbackground.png"));

  // Down to the second item, select: the library writes the click.
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.OnAction(CAction(ActionMoveDown));
    manager.OnAction(CAction(ActionSelectItem));
  }
  Frames(2);
  std::ifstream clicks(m_profile / "clicks.txt");
  std::stringstream text;
  text << clicks.rdbuf();
  EXPECT_EQ("click 50 1\n", text.str());

  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.OnAction(CAction(ActionNavBack));
  }
  Frames(2);
  EXPECT_EQ(WindowHome, manager.GetActiveWindow());
  m_library->Destroy();
  EXPECT_EQ(nullptr, manager.GetWindow(id));
}

} // namespace

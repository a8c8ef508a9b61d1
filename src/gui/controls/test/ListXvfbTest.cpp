// A list in a window of its own under a private X server, browsed with real
// keys through the input manager and the shipped key maps, and with the
// real mouse; each step is checked on the pixels read back from llvmpipe at
// 1920 x 1080. The last frame is kept as "list-window.png".
#include "application/lib/ApplicationMessenger.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIListContainer.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "gui/lib/GUIMessage.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "input/manager/InputManager.h"
#include "input/manager/InputManagerServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "platform/win32/WinEventsWin32.h"
#include "rendering/gui/GUIFontManager.h"
#include "rendering/gui/TextureManager.h"
#include "testsupport/Eventually.h"
#include "testsupport/TextureTestFiles.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/XvfbWindow.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

constexpr int kWidth = 1920, kHeight = 1080;
// Both colours are opaque ARGB, red for a plain row and blue for the focused one. Neither occurs
// in the black background or the white label text, so one sampled pixel tells which layout a row
// was drawn with.
constexpr uint32_t kRow = 0xFFFF0000, kFocused = 0xFF0000FF;
// The list in screen pixels: skin units of 1280 x 720 are 1.5 pixels.
constexpr int kLeft = 150, kTop = 150, kRowHeight = 90, kRows = 8;

// The window takes a plain function as its event callback, so the input manager is reached through
// this pointer. It is set as the last step of SetUp and cleared as the first step of TearDown.
CInputManager* g_input = nullptr;

// Events that arrive before the input manager exists, or after it has been detached, are reported
// as not handled.
bool Forward(WinEvent& event)
{
  return g_input != nullptr && g_input->OnEvent(event);
}

// Remembers the clicks its controls report.
class CClickWindow : public CGUIWindow
{
public:
  using CGUIWindow::CGUIWindow;
  bool OnMessage(CGUIMessage& message) override
  {
    // Keeps the sender and the first parameter, which the test compares with the action that
    // caused the click. The message still goes on to the base class, so recording changes nothing
    // in how the window reacts.
    if (message.GetMessage() == GuiMsgClicked)
      clicks.emplace_back(message.GetSenderId(), message.GetParam1());
    return CGUIWindow::OnMessage(message);
  }
  std::vector<std::pair<int, int>> clicks;
};

class ListXvfbTest : public windowtest::WindowTest
{
protected:
  // One X server serves the whole suite, while each test opens and closes its own window on it.
  static void SetUpTestSuite()
  {
    WindowTest::SetUpTestSuite();
    ASSERT_TRUE(testsupport::CXvfbWindow::StartServer());
  }
  static void TearDownTestSuite() { testsupport::CXvfbWindow::StopServer(); }

  void SetUp() override
  {
    WindowTest::SetUp();
    RegisterGUIControls();
    m_items.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    // Gives the label an info id and ties that id to a getter, so that $INFO[ListItem.Label] in
    // the window's XML yields the label of the item whose row is being drawn.
    const int label = m_info.AddInfo("ListItem.Label");
    m_info.SetItemLabel(label, [](const CFileItem& item) { return item.GetLabel(); });

    // The shipped key maps, as the system folder holds them.
    for (const char* folder : {"vrin/system", "master", "profile"})
      std::filesystem::create_directories(m_folder.Root() / folder);
    // The link itself must not exist yet, only its parent folder, which is why the loop above
    // stops at vrin/system. Linking reads the real key maps without copying them.
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "keymaps",
                                              m_folder.Root() / "vrin/system/keymaps");
    CSpecialPaths::SetVrinPath(m_folder.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(m_folder.Path("master") + "/");
    CSpecialPaths::SetProfilePath(m_folder.Path("profile") + "/");
    ASSERT_TRUE(CButtonTranslator::GetInstance().Load());

    std::filesystem::create_directories(m_folder.Root() / "media");
    // Sixteen pixels of a single colour stay that colour however far the texture is stretched, so
    // the place where a row is sampled does not depend on scaling.
    for (const auto& [name, colour] : {std::pair{"row.png", kRow}, {"focus.png", kFocused}})
      ASSERT_TRUE(texturetest::WritePng(m_folder.Folder() + "media/" + name, 4, 4,
                                        std::vector<uint32_t>(16, colour)));
    CGUITextureManager::GetInstance().SetTexturePath(m_folder.Folder());

    // A fatal failure or a skip inside Open returns only from Open. The macro ends SetUp on a
    // failure, and the check after it ends SetUp on a skip, before anything that needs the window
    // is built.
    ASSERT_NO_FATAL_FAILURE(m_window.Open("pemtar-list", kWidth, kHeight, &Forward));
    if (IsSkipped())
      return;
    ASSERT_NE(nullptr, GUIFontManager::GetInstance().LoadFont(
                           "font13", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0xFFFFFFFF,
                           0, 40, 0));

    InputManagerServices input;
    // Closes the loop from key to control: what the input manager makes of a key or a mouse event
    // goes to the window manager as an action.
    input.onAction = [](const CAction& action) {
      return CGUIWindowManager::GetInstance().OnAction(action);
    };
    // The services go in before the manager is created and come out after it is destroyed;
    // TearDown and the order of the two members both keep to this.
    m_inputServices.emplace(std::move(input));
    m_input = std::make_unique<CInputManager>();
    // The id is that of the window the test adds and activates.
    m_input->SetWindowSource([] { return 10000; });
    m_input->Mouse().SetResolution(kWidth, kHeight);
    // Until the keys are done: the pointer starts over the list.
    m_input->Mouse().SetEnabled(false);
    // From here on Forward passes events on, so the manager must be fully set up by now.
    g_input = m_input.get();
  }

  void TearDown() override
  {
    // Cleared first, so that an event delivered during the rest of the teardown cannot reach a
    // manager that is about to go.
    g_input = nullptr;
    WindowTest::TearDown();
    for (int type : {GuiContainerList, GuiControlListGroup, GuiControlListLabel,
                     GuiControlFadeLabel, GuiControlMultiSelect})
      CGUIControlFactory::UnregisterCreator(type);
    // GoogleTest also runs TearDown after SetUp was skipped or failed, when both of these may
    // still be empty; reset does nothing then.
    m_input.reset();
    m_inputServices.reset();
    CButtonTranslator::GetInstance().Clear();
    GUIFontManager::GetInstance().Clear();
    CGUITextureManager::GetInstance().Cleanup();
    CGUITextureManager::GetInstance().SetTexturePath("");
    m_window.Close();
  }

  std::vector<uint32_t> Frame()
  {
    // Time is simulated: each frame is 100 ms after the one before, however fast the loop runs,
    // and it is not set back within a test.
    m_time += 100;
    return m_window.Frame(m_time, 0xFF000000);
  }

  // The rows whose middle shows the focused texture, left of the label.
  static std::vector<int> FocusedRows(const std::vector<uint32_t>& pixels)
  {
    std::vector<int> rows;
    for (int row = 0; row < kRows; ++row)
    {
      // Row 0 is sampled at y = 150 + 45 = 195 and row 7 at 150 + 630 + 45 = 825. The x is 154,
      // while the label starts 20 skin units in, at 180, so text cannot cover the sample. Alpha is
      // forced to opaque before comparing, so only the colour counts.
      const int y = kTop + row * kRowHeight + kRowHeight / 2;
      if ((pixels[static_cast<size_t>(y) * kWidth + kLeft + 4] | 0xFF000000u) == kFocused)
        rows.push_back(row);
    }
    return rows;
  }

  // Runs xdotool, then frames until the list's selection is the expected
  // one and the view has settled; the focused rows then.
  std::vector<int> Step(const std::vector<std::string>& command, int selected)
  {
    // The tool is another process, and its event reaches the window through the X server at an
    // unknown moment. Frames are therefore drawn until the selection matches rather than a fixed
    // number of times.
    EXPECT_EQ(0, testsupport::RunTool(command));
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(testsupport::Eventually([&] {
      pixels = Frame();
      return m_list->GetSelectedItem() == selected;
    })) << command.back()
        << ": " << m_list->GetSelectedItem();
    // Another 500 ms of simulated time, so that the pixels are read after the change and not in
    // the middle of it.
    for (int i = 0; i < 5; ++i)
      pixels = Frame();
    m_last = pixels;
    return FocusedRows(pixels);
  }

  // The y of a point inside a row, in window pixels as xdotool wants it: row 3 gives 150 + 270 +
  // 40 = 460, and the row spans 420 to 509.
  std::string Point(int row) const { return std::to_string(kTop + row * kRowHeight + 40); }

  unsigned int m_time = 0;
  // Points into the window's control tree and is not owned here; it is null until the test has
  // looked the control up.
  CGUIListContainer* m_list = nullptr;
  std::vector<uint32_t> m_last;
  testsupport::CScopedServices<GUIListItemServices> m_items;
  testsupport::CXvfbWindow m_window;
  std::optional<testsupport::CScopedServices<InputManagerServices>> m_inputServices;
  std::unique_ptr<CInputManager> m_input;
};

TEST_F(ListXvfbTest, KeysAndTheMouseBrowseAListAndItsFocusedRowShows)
{
  // List 50 starts empty and is filled by a message; its 480 units hold eight rows of 60, the 8 of
  // kRows, and a scroll time of 0 makes it jump instead of glide. List 51 carries its own items,
  // and its default names the item id 2, not a position. Its left edge, 800 units, is pixel 1200.
  WriteWindow("Home.xml", R"(<defaultcontrol>50</defaultcontrol><controls>
      <control type="list" id="50"><left>100</left><top>100</top><width>600</width><height>480</height>
        <scrolltime>0</scrolltime>
        <itemlayout width="600" height="60">
          <control type="image"><width>600</width><height>60</height><texture>row.png</texture></control>
          <control type="label"><left>20</left><width>560</width><height>60</height>
            <font>font13</font><textcolor>FFFFFFFF</textcolor><label>$INFO[ListItem.Label]</label></control>
        </itemlayout>
        <focusedlayout width="600" height="60">
          <control type="image"><width>600</width><height>60</height><texture>focus.png</texture></control>
          <control type="label"><left>20</left><width>560</width><height>60</height>
            <font>font13</font><textcolor>FFFFFFFF</textcolor><label>$INFO[ListItem.Label]</label></control>
        </focusedlayout>
      </control>
      <control type="list" id="51"><left>800</left><top>100</top><width>300</width><height>480</height>
        <itemlayout width="300" height="60">
          <control type="image"><width>300</width><height>60</height><texture>row.png</texture></control>
        </itemlayout>
        <focusedlayout width="300" height="60">
          <control type="image"><width>300</width><height>60</height><texture>focus.png</texture></control>
        </focusedlayout>
        <content>
          <item id="1" label="One">one</item><item id="2" label="Two">two</item><item id="3" label="Three">three</item>
          <default>2</default>
        </content>
      </control>
    </controls>)");
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Initialize();
  auto* window = new CClickWindow(10000, "Home.xml");
  manager.Add(window);
  manager.ActivateWindow(10000);
  m_list = dynamic_cast<CGUIListContainer*>(window->GetControl(50));
  ASSERT_NE(nullptr, m_list);

  // Sorted labels, because the typing steps below depend on their positions: Banana is 2, Beet 3,
  // Berry 4 and Elder 7. Twenty items over eight rows also leave room to page and scroll.
  CFileItemList files;
  for (const char* label :
       {"Apple", "Apricot", "Banana", "Beet", "Berry", "Cherry", "Date",  "Elder", "Fig",  "Grape",
        "Guava", "Kiwi",    "Lemon",  "Lime", "Mango", "Melon",  "Olive", "Peach", "Pear", "Plum"})
    files.Add(std::make_shared<CFileItem>(std::string(label)));
  CGUIMessage bind(GuiMsgLabelBind, 10000, 50, 0, 0, &files);
  window->OnMessage(bind);
  ASSERT_EQ(20u, m_list->GetItems().size());
  // A list takes the focus only once it has items.
  CGUIMessage focus(GuiMsgSetfocus, 10000, 50);
  window->OnMessage(focus);
  ASSERT_TRUE(m_list->HasFocus());

  std::vector<uint32_t> pixels;
  for (int i = 0; i < 5; ++i)
    pixels = Frame();
  EXPECT_EQ(std::vector<int>{0}, FocusedRows(pixels));
  // The label draws in its row.
  int white = 0;
  // Scans the part of row 0 where the text begins, x from 180 to 449 and y from 170 to 219, and
  // counts pure white pixels. The threshold asks for real glyphs, not a stray pixel.
  for (int x = kLeft + 30; x < kLeft + 300; ++x)
    for (int y = kTop + 20; y < kTop + 70; ++y)
      white += (pixels[static_cast<size_t>(y) * kWidth + x] & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(white, 100);
  // The static list shows its three items, its default one in the cursor row.
  std::vector<uint32_t> staticRows;
  // x = 1210 lies 10 pixels inside the static list. The samples are at y = 195, 285, 375 and 465;
  // the fourth is below the last of the three items and must show the black background.
  for (int row = 0; row < 4; ++row)
    staticRows.push_back(pixels[static_cast<size_t>(kTop + row * kRowHeight + 45) * kWidth + 1210] |
                         0xFF000000u);
  EXPECT_EQ((std::vector<uint32_t>{kRow, kFocused, kRow, 0xFF000000u}), staticRows);

  std::string id;
  // The name is anchored at both ends so that only an exact title matches, and --sync waits until
  // such a window exists. The output can hold several lines, of which the first id is used.
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"xdotool", "search", "--sync", "--name", "^pemtar-list$"}, id));
  id = id.substr(0, id.find('\n'));
  // xdotool sends keys without a window argument to whichever window has the X input focus, so the
  // focus has to be set before the first key.
  ASSERT_EQ(0, testsupport::RunTool({"xdotool", "windowfocus", "--sync", id}));
  for (int i = 0; i < 5; ++i)
    Frame();

  // Each step starts from the state the last one left, so their order matters. Next moves a page
  // of eight, from item 0 to 8, with the offset following to 8. End selects 19 in the bottom row,
  // which puts the offset at 19 - 7 = 12.
  EXPECT_EQ(std::vector<int>{1}, Step({"xdotool", "key", "Down"}, 1));
  EXPECT_EQ(std::vector<int>{0}, Step({"xdotool", "key", "Up"}, 0));
  EXPECT_EQ(std::vector<int>{0}, Step({"xdotool", "key", "Next"}, 8));
  EXPECT_EQ(8, m_list->GetOffset());
  EXPECT_EQ(std::vector<int>{7}, Step({"xdotool", "key", "End"}, 19));
  // Shifted letters type into a list: "b", then "be" together.
  EXPECT_EQ(std::vector<int>{0}, Step({"xdotool", "key", "shift+b"}, 2));
  EXPECT_EQ(std::vector<int>{1}, Step({"xdotool", "key", "shift+e"}, 3));
  // Back ends the typing: "e" alone then.
  ASSERT_EQ(0, testsupport::RunTool({"xdotool", "key", "BackSpace"}));
  // Had the typed text still been "be", another "e" would not lead to Elder. Item 7 in row 5 means
  // the offset is still 2, as it was after "b".
  EXPECT_EQ(std::vector<int>{5}, Step({"xdotool", "key", "shift+e"}, 7));

  m_input->Mouse().SetEnabled(true);
  const int offset = m_list->GetOffset();
  // With the offset at 2, hovering over row 3 must select item 5 and over row 5 item 7. Moving the
  // pointer alone is enough to change the selection.
  EXPECT_EQ(std::vector<int>{3},
            Step({"xdotool", "mousemove", "--window", id, "400", Point(3)}, offset + 3));
  EXPECT_EQ(
      std::vector<int>{5},
      Step({"xdotool", "mousemove", "--window", id, "400", Point(5), "click", "1"}, offset + 5));
  // Comparing the whole vector also proves that neither the keys nor the hovering before it
  // reported a click.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{50, ActionMouseLeftClick}}), window->clicks);
  // Button 5 is the wheel turned down in X. One notch moves the view by one item.
  ASSERT_EQ(0, testsupport::RunTool({"xdotool", "click", "5"}));
  ASSERT_TRUE(testsupport::Eventually([&] {
    Frame();
    return m_list->GetOffset() == offset + 1;
  }));
  texturetest::WritePng("list-window.png", kWidth, kHeight, Frame());
}

} // namespace

// The containers, the group list and the text box in a window of their own
// on the real window and render systems under a private X server, browsed
// with keys typed by xdotool and with its mouse, and read back from the
// frame. The last frame is kept as "containers-xvfb.png" beside the test.
#include "application/lib/ApplicationMessenger.h"
#include "gui/controls/GUIBaseContainer.h"
#include "gui/controls/GUIControlGroupList.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUITextBox.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "platform/win32/WinEventsWin32.h"
#include "rendering/gui/GUIFontManager.h"
#include "rendering/gui/TextureManager.h"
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

constexpr int kWidth = 1280, kHeight = 720;
constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// The test's key table: the window procedure's key symbols to actions.
const std::map<int, int> kKeys = {{273, 3}, {274, 4}, {275, 2}, {276, 1}};

// The action is made with new by OnEvent() and not deleted here, because it travels on as the
// payload of the posted message. It is addressed to whatever window is active when the event
// arrives.
void Post(CAction* action)
{
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(
      MIVO::MESSAGING::AppMsgGuiAction, CGUIWindowManager::GetInstance().GetActiveWindowID(), -1,
      action);
}

// Keys through the table; left clicks and the wheel as pointer actions at
// the pointer's place.
bool OnEvent(WinEvent& event)
{
  if (event.type == WinEventKeyDown)
  {
    const auto found = kKeys.find(event.key.keysym.sym);
    if (found == kKeys.end())
      return false;
    Post(new CAction(found->second));
    return true;
  }
  if (event.type != WinEventMouseButtonDown)
    return false;
  const std::map<int, int> buttons = {{WinButtonLeft, ActionMouseLeftClick},
                                      {WinButtonWheelUp, ActionMouseWheelUp},
                                      {WinButtonWheelDown, ActionMouseWheelDown}};
  const auto found = buttons.find(event.button.button);
  if (found == buttons.end())
    return false;
  // The action carries the pointer's place from the event, so the click can reach the control
  // under the pointer.
  Post(new CAction(found->second, 0u, event.button.x, event.button.y, 0.0f, 0.0f));
  return true;
}

// Succeeds when the tool exits with 0. The text is handed over on failure too, so a caller has to
// test the result first.
bool Tool(const std::vector<std::string>& args, std::string* output = nullptr)
{
  std::string text;
  const int code = testsupport::RunToolForOutput(args, text, true);
  if (output != nullptr)
    *output = text;
  return code == 0;
}

// A row or cell: blue, red when focused, drawn a little smaller than its
// layout so that neighbours stay apart.
std::string Layouts(int width, int height)
{
  const std::string size = "width=\"" + std::to_string(width) + "\" height=\"" +
                           std::to_string(height) + "\"";
  // A 200 by 50 row gets a 190 by 40 image, which leaves 10 black pixels to the right and below.
  // The pixels sampled by the test are chosen inside the image.
  const std::string image = "<control type=\"image\"><width>" + std::to_string(width - 10) +
                            "</width><height>" + std::to_string(height - 10) + "</height><texture>";
  return "<itemlayout " + size + ">" + image + "blue.png</texture></control></itemlayout>" +
         "<focusedlayout " + size + ">" + image + "red.png</texture></control></focusedlayout>";
}

// Opens a window on a private X server with plain red and blue textures, so that the state of an
// item can be told from a single pixel: red is focused, blue is not, black is empty. Input comes
// in as real X events through OnEvent(), and Frame() draws the answer into m_pixels, which At()
// and Count() read.
class GUIContainersXvfbTest : public windowtest::WindowTest
{
protected:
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
    m_layouts.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    std::filesystem::create_directories(m_folder.Root() / "media");
    // Sixteen equal pixels stay one colour at whatever size they are stretched to. The files go
    // into media/ below the texture path set next.
    for (const auto& [name, colour] : {std::pair{"red.png", kRed}, {"blue.png", kBlue}})
      ASSERT_TRUE(texturetest::WritePng(m_folder.Folder() + "media/" + name, 4, 4,
                                        std::vector<uint32_t>(16, colour)));
    CGUITextureManager::GetInstance().SetTexturePath(m_folder.Folder());

    ASSERT_NO_FATAL_FAILURE(m_window.Open("pemtar-containers", kWidth, kHeight, &OnEvent));
    // A skip raised inside Open() only leaves that function, so it has to be checked here before
    // the rest of the setup runs.
    if (IsSkipped())
      return;
    // The text box asks for this font by name, so it has to be loaded before the window XML is.
    ASSERT_NE(nullptr, GUIFontManager::GetInstance().LoadFont(
                           "font13", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0xFFFFFFFF,
                           0, 30, 0));
  }

  void TearDown() override
  {
    WindowTest::TearDown();
    for (int type : {GuiContainerFixedList, GuiContainerWrapList, GuiContainerPanel,
                     GuiControlGroupList, GuiControlTextBox, GuiControlFadeLabel,
                     GuiControlMultiSelect, GuiContainerList, GuiControlListGroup})
      CGUIControlFactory::UnregisterCreator(type);
    // Fonts and textures go while the window they were made for is still open.
    GUIFontManager::GetInstance().Clear();
    CGUITextureManager::GetInstance().Cleanup();
    CGUITextureManager::GetInstance().SetTexturePath("");
    m_window.Close();
  }

  std::vector<uint32_t> Frame()
  {
    // The clock is the test's own: each frame is 20 later, however long the drawing takes.
    m_time += 20;
    m_pixels = m_window.Frame(m_time, kBlack, true);
    return m_pixels;
  }

  // Frames until the condition holds, then a few more for the scrolls.
  bool FramesUntil(const std::function<bool()>& done)
  {
    // Each poll draws a frame, so waiting is also what keeps events and scrolls moving. The 20
    // frames after it take the clock on by 400, and m_pixels then holds the last of them.
    const bool met = testsupport::Eventually([&] {
      Frame();
      return done();
    });
    for (int i = 0; i < 20; ++i)
      Frame();
    return met;
  }

  // The condition should be false before the key is sent; otherwise the wait may end before the
  // key has arrived. If xdotool fails, no frame is drawn.
  bool Key(const std::string& key, const std::function<bool()>& done)
  {
    return Tool({"xdotool", "key", key}) && FramesUntil(done);
  }

  uint32_t At(int x, int y) const
  {
    // Rows follow each other with kWidth pixels each. Alpha is forced to opaque, so a comparison
    // depends on red, green and blue only. Needs an earlier Frame() and a point inside the window.
    return m_pixels[static_cast<size_t>(y) * kWidth + x] | 0xFF000000u;
  }

  int Count(const CRect& box, uint32_t colour) const
  {
    int count = 0;
    for (int y = static_cast<int>(box.y1); y < static_cast<int>(box.y2); ++y)
      for (int x = static_cast<int>(box.x1); x < static_cast<int>(box.x2); ++x)
        count += At(x, y) == colour;
    return count;
  }

  static void Bind(CGUIWindow& window, int id, int count)
  {
    CFileItemList items;
    for (int i = 0; i < count; ++i)
      items.Add(std::make_shared<CFileItem>("item " + std::to_string(i)));
    // The message points at a local list, so it is delivered by a direct call; posted, it could
    // outlive the list.
    CGUIMessage bind(GuiMsgLabelBind, 0, id, 0, 0, &items);
    window.OnMessage(bind);
  }

  testsupport::CScopedServices<GUIListItemServices> m_layouts;
  testsupport::CXvfbWindow m_window;
  unsigned int m_time = 0;
  std::vector<uint32_t> m_pixels;
};

TEST_F(GUIContainersXvfbTest, KeysAndTheMouseBrowseEachContainer)
{
  std::string text;
  for (int line = 1; line <= 12; ++line)
    text += "Line " + std::to_string(line) + (line < 12 ? "[CR]" : "");
  WriteWindow("Home.xml", R"(<defaultcontrol>10</defaultcontrol><controls>
      <control type="fixedlist" id="10"><left>0</left><top>0</top><width>200</width><height>250</height>
        <focusposition>2</focusposition><onright>20</onright>)" +
                              Layouts(200, 50) + R"(</control>
      <control type="panel" id="20"><left>250</left><top>0</top><width>300</width><height>200</height>
        <onleft>10</onleft><onright>30</onright>)" +
                              Layouts(100, 100) + R"(</control>
      <control type="wraplist" id="30"><left>600</left><top>0</top><width>200</width><height>250</height>
        <focusposition>1</focusposition><onleft>20</onleft><onright>40</onright>)" +
                              Layouts(200, 50) + R"(</control>
      <control type="grouplist" id="40"><left>850</left><top>0</top><width>200</width><height>200</height>
        <itemgap>0</itemgap><onleft>30</onleft>
        <control type="button" id="41"><width>200</width><height>60</height><texturefocus>red.png</texturefocus><texturenofocus>blue.png</texturenofocus><pulseonselect>false</pulseonselect></control>
        <control type="button" id="42"><width>200</width><height>60</height><texturefocus>red.png</texturefocus><texturenofocus>blue.png</texturenofocus><pulseonselect>false</pulseonselect></control>
        <control type="button" id="43"><width>200</width><height>60</height><texturefocus>red.png</texturefocus><texturenofocus>blue.png</texturenofocus><pulseonselect>false</pulseonselect></control>
        <control type="button" id="44"><width>200</width><height>60</height><texturefocus>red.png</texturefocus><texturenofocus>blue.png</texturenofocus><pulseonselect>false</pulseonselect></control>
        <control type="button" id="45"><width>200</width><height>60</height><texturefocus>red.png</texturefocus><texturenofocus>blue.png</texturenofocus><pulseonselect>false</pulseonselect></control>
      </control>
      <control type="textbox" id="50"><left>0</left><top>300</top><width>600</width><height>120</height>
        <font>font13</font><textcolor>FFFFFFFF</textcolor><label>)" +
                              text + R"(</label></control>
    </controls>)");
  CGUIWindow* window = OpenHome();
  ASSERT_NE(nullptr, window);
  // The static casts below have no check of their own and rely on this one.
  ASSERT_NO_FATAL_FAILURE(ExpectControlTypes(*window, {{10, GuiContainerFixedList},
                                                       {20, GuiContainerPanel},
                                                       {30, GuiContainerWrapList},
                                                       {40, GuiControlGroupList},
                                                       {50, GuiControlTextBox}}));
  auto* fixed = static_cast<CGUIBaseContainer*>(window->GetControl(10));
  auto* panel = static_cast<CGUIBaseContainer*>(window->GetControl(20));
  auto* wrap = static_cast<CGUIBaseContainer*>(window->GetControl(30));
  auto* group = static_cast<CGUIControlGroupList*>(window->GetControl(40));
  auto* box = static_cast<CGUITextBox*>(window->GetControl(50));
  Bind(*window, 10, 10);
  Bind(*window, 20, 5);
  Bind(*window, 30, 3);
  // The list had no items to take focus with when the window opened.
  CGUIMessage focus(GuiMsgSetfocus, 10000, 10);
  window->OnMessage(focus);
  // Past the scroll that brings the first item to the focus row.
  for (int i = 0; i < 30; ++i)
    Frame();

  std::string id;
  ASSERT_TRUE(Tool({"xdotool", "search", "--sync", "--name", "^pemtar-containers$"}, &id));
  // The tool prints one id per line; only the first is kept, without its line break.
  id = id.substr(0, id.find('\n'));
  // Key() names no window, so the keys go to whichever has the X focus.
  ASSERT_TRUE(Tool({"xdotool", "windowfocus", "--sync", id}));

  // The fixed list: the first item sits on the focus row, empty rows above.
  EXPECT_EQ(kRed, At(100, 125));
  // Rows are 50 high, so 125 is in row 2, the focus row. Item 0 there leaves rows 0 and 1 empty
  // and puts item 1 on row 3.
  EXPECT_EQ(kBlack, At(100, 25));
  EXPECT_EQ(kBlue, At(100, 175));
  for (int step = 1; step <= 3; ++step)
    ASSERT_TRUE(Key("Down", [&] { return fixed->GetSelectedItem() == step; })) << step;
  EXPECT_EQ(kRed, At(100, 125)) << "the focus stays on its row";
  EXPECT_EQ(kBlue, At(100, 25)) << "the items scrolled under it";

  // The panel: a grid of three by two, the last row partly filled.
  ASSERT_TRUE(Key("Right", [&] { return window->GetFocusedControlID() == 20; }));
  // The panel starts at 250 and the image is 90 wide, so 250 + 45 is the middle of cell 0.
  EXPECT_EQ(kRed, At(295, 45));
  ASSERT_TRUE(Key("Right", [&] { return panel->GetSelectedItem() == 1; }));
  ASSERT_TRUE(Key("Down", [&] { return panel->GetSelectedItem() == 4; }));
  // Down from 1 is one row of three on: item 4 in column 1, row 1, at 250 + 100 + 45 and 100 + 45.
  // Five items leave the cell beside it black.
  EXPECT_EQ(kRed, At(395, 145));
  EXPECT_EQ(kBlack, At(495, 145)) << "no sixth cell";
  // The empty cell to the right is no stop: on to the wrapping list.
  ASSERT_TRUE(Key("Right", [&] { return window->GetFocusedControlID() == 30; }));

  // The wrapping list: up from the first item is the last.
  EXPECT_EQ(0, wrap->GetSelectedItem());
  ASSERT_TRUE(Key("Up", [&] { return wrap->GetSelectedItem() == 2; }));
  EXPECT_EQ(kRed, At(695, 70));
  EXPECT_EQ(kBlue, At(695, 20)) << "the copies fill the rows";
  // Rows 1 and 4 show the same real item, 2, one red and one blue: a copy has a focus state of its
  // own.
  EXPECT_EQ(kBlue, At(695, 220));

  // The group list: down the stack until its end scrolls into view.
  ASSERT_TRUE(Key("Right", [&] { return window->GetFocusedControlID() == 41; }));
  for (int button = 42; button <= 45; ++button)
    ASSERT_TRUE(Key("Down", [&] { return window->GetFocusedControlID() == button; })) << button;
  // Five buttons of 60 make 300 in a view of 200, so the end is at 100. Button 45 then covers 140
  // to 200, and y 10 falls on the lower part of button 42.
  EXPECT_EQ(100.0f, group->GetScrollValue());
  EXPECT_EQ(kRed, At(950, 170));
  EXPECT_EQ(kBlue, At(950, 10));

  // The mouse: a click on the panel's third cell, the wheel over the stack.
  ASSERT_TRUE(Tool({"xdotool", "mousemove", "--window", id, "495", "45", "click", "1"}));
  ASSERT_TRUE(FramesUntil([&] { return panel->GetSelectedItem() == 2; }));
  EXPECT_EQ(20, window->GetFocusedControlID());
  EXPECT_EQ(kRed, At(495, 45));
  // Button 4 is the wheel turned up in X. How far one notch goes is left open; the stack only has
  // to move back.
  ASSERT_TRUE(Tool({"xdotool", "mousemove", "--window", id, "950", "100", "click", "4"}));
  ASSERT_TRUE(FramesUntil([&] { return group->GetScrollValue() < 100.0f; }));

  // The text box: twelve lines, four on a page, drawn inside its clip.
  EXPECT_EQ(12u, box->GetLineCount());
  const unsigned int perPage = box->GetItemsPerPage();
  ASSERT_GT(perPage, 0u);
  // Only whole lines count. With four on a page the number of pages is (12 + 4 - 1) / 4 = 3,
  // rounded up.
  EXPECT_EQ(static_cast<unsigned int>(120 / box->GetItemHeight()), perPage);
  EXPECT_EQ(std::to_string((12 + perPage - 1) / perPage), box->GetLabel(374));
  // Only fully white pixels are counted, not the blended edges of the letters, so the lower limit
  // is modest. The 50 rows below the box must have none, or text would be running out of its clip.
  EXPECT_GT(Count(CRect(0, 300, 600, 420), 0xFFFFFFFF), 100);
  EXPECT_EQ(0, Count(CRect(0, 420, 600, 470), 0xFFFFFFFF));
  texturetest::WritePng("containers-xvfb.png", kWidth, kHeight, m_pixels);
}

} // namespace

// The view control over real list and panel containers of a window loaded
// from its skin file, drawn on headless EGL (llvmpipe) and read back; the
// messages are those the parent window receives.
#include "windows/GUIViewControl.h"
#include "core/LocalizedStringServices.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/controls/IGUIContainer.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/controls/test/HeadlessScreen.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "testsupport/TextureTestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace rendertest;

// Each of the four views draws one colour of its own, so this fourth colour lets a pixel count
// tell which view is on screen.
constexpr uint32_t Yellow = 0xFFFFFF00;

// One message as the parent window saw it. The defaulted equality compares every field, so
// comparing two vectors checks the number and order of messages as well as their contents.
struct Received
{
  int message;
  int sender;
  int control;
  int param1;
  std::string label;

  bool operator==(const Received& other) const = default;
};

// GoogleTest prints the values of a failed comparison through this operator, which it finds
// because it shares a namespace with the struct.
std::ostream& operator<<(std::ostream& out, const Received& r)
{
  return out << "{" << r.message << ", " << r.sender << ", " << r.control << ", " << r.param1
             << ", \"" << r.label << "\"}";
}

// Records the view messages it receives, then handles them as any window
// does; a test may answer the selection query itself.
class CViewWindow : public CGUIWindow
{
public:
  using CGUIWindow::CGUIWindow;
  // Listed messages are recorded before the base window handles them, so the entries stand in
  // order of arrival with the param1 the sender gave. Messages not listed go straight to the base
  // window.
  bool OnMessage(CGUIMessage& message) override
  {
    const int id = message.GetMessage();
    // With an answer function set, the reply is written into the message and the base window is
    // not asked, so the real container has no say. The entry gets a fixed param1 of -100 instead
    // of the answer.
    if (id == GuiMsgItemSelected && answerSelected)
    {
      message.SetParam1(answerSelected());
      received.push_back({id, message.GetSenderId(), message.GetControlId(), -100, ""});
      return true;
    }
    if (id == GuiMsgLabelBind || id == GuiMsgItemSelected || id == GuiMsgItemSelect ||
        id == GuiMsgSetfocus || id == GuiMsgLabelReset || id == GuiMsgSetLabels ||
        id == GuiMsgLabelSet)
    {
      std::string label = message.GetLabel();
      // The labels travel behind the message's pointer, so they are flattened to text at once and
      // the record holds no pointer. Two entries become, for instance, "View: List=0;View:
      // Icons=1;".
      if (id == GuiMsgSetLabels)
        for (const auto& [text, value] : *static_cast<const SpinLabels*>(message.GetPointer()))
          label += text + "=" + std::to_string(value) + ";";
      received.push_back(
          {id, message.GetSenderId(), message.GetControlId(), message.GetParam1(), label});
    }
    const bool handled = CGUIWindow::OnMessage(message);
    // For the selection query param1 carries the reply, which exists only after handling. Writing
    // it to the last entry relies on the query causing no other recorded message in this window.
    if (id == GuiMsgItemSelected)
      received.back().param1 = message.GetParam1();
    return handled;
  }

  // Grows through the whole test, so a test clears it just before the step whose messages it
  // compares.
  std::vector<Received> received;
  // An empty function leaves the query to the base window; assigning nullptr brings that behaviour
  // back.
  std::function<int()> answerSelected;
};

constexpr const char* Views = R"(<defaultcontrol>50</defaultcontrol><controls>
  %VIEW%
</controls>)";

// Builds the XML of one container. All views share the same rectangle, so only the colour tells
// them apart, and both layouts use the same texture so that a focused row looks like the others. A
// null condition leaves the visible element out.
std::string View(const char* type, int id, const char* viewType, const char* label,
                 const char* texture, const char* visible)
{
  std::string xml = "<control type=\"" + std::string(type) + "\" id=\"" + std::to_string(id) +
                    "\"><left>100</left><top>100</top><width>400</width><height>400</height>"
                    "<viewtype label=\"" +
                    label + "\">" + viewType + "</viewtype><scrolltime>0</scrolltime>";
  if (visible != nullptr)
    xml += std::string("<visible>") + visible + "</visible>";
  for (const char* layout : {"itemlayout", "focusedlayout"})
    xml += std::string("<") + layout +
           " width=\"400\" height=\"40\"><control type=\"image\"><width>400</width>"
           "<height>40</height><texture>" +
           texture + "</texture></control></" + layout + ">";
  return xml + "</control>";
}

// Sets up a window with four containers and one image, ten items, and a view control that knows
// all five controls. Two of the containers depend on skin conditions, which the tests switch to
// hide them.
class GUIViewControlTest : public windowtest::WindowTest, protected CHeadlessScreen
{
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    RegisterGUIControls();
    m_listItems.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    // Just string 534 has text, so the expected button labels are that pattern with the view's
    // label put in, such as "View: List".
    m_strings.Update([](LocalizedStringServices& strings) {
      strings.getLocalizedString = [](uint32_t id) {
        return id == 534 ? std::string("View: %s") : std::string();
      };
    });
    m_info.SetCondition("Skin.HasSetting(list)", true);
    m_info.SetCondition("Skin.HasSetting(big)", true);

    ASSERT_NO_FATAL_FAILURE(OpenScreen(m_folder, m_log));
    for (const auto& [name, colour] : {std::pair{"red.png", kRed},
                                       {"blue.png", kBlue},
                                       {"green.png", kGreen},
                                       {"yellow.png", Yellow}})
      ASSERT_TRUE(texturetest::WritePng(m_folder.Folder() + "media/" + name, 4, 4,
                                        std::vector<uint32_t>(16, colour)));

    // The views stand in the order 50, 51, 52, 53, which the tests for stepping and fallback count
    // on. Image 60 is small and far from the views, so its red does not disturb the pixel counts.
    std::string body = Views;
    body.replace(
        body.find("%VIEW%"), 6,
        View("list", 50, "list", "List", "red.png", "Skin.HasSetting(list)") +
            View("panel", 51, "icon", "Icons", "blue.png", nullptr) +
            View("panel", 52, "bigicon", "Big icons", "green.png", "Skin.HasSetting(big)") +
            View("list", 53, "info", "Info", "yellow.png", nullptr) +
            R"(<control type="image" id="60"><left>1200</left><top>700</top><width>8</width>)"
            R"(<height>8</height><texture>red.png</texture></control>)");
    WriteWindow("Home.xml", body);

    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Initialize();
    // The manager receives the window; the fixture keeps the bare pointer to look into it and does
    // not delete it.
    m_window = new CViewWindow(10000, "Home.xml");
    manager.Add(m_window);
    manager.ActivateWindow(10000);

    for (int i = 0; i < 10; ++i)
    {
      auto item = std::make_shared<CFileItem>("/media/item" + std::to_string(i), false);
      m_items.Add(item);
    }
    // These two paths differ in case and in the trailing slash, which gives the path lookup
    // something to confuse.
    m_items.Get(3)->SetPath("/media/films");
    m_items.Get(4)->SetPath("/media/Films/");

    m_view.Reset();
    m_view.SetParentWindow(10000);
    // The image goes in along with the real views, so that a test can check it is not accepted as
    // one.
    for (int id : {50, 51, 52, 53, 60})
      m_view.AddView(m_window->GetControl(id));
    // The window has no control 2. Messages for the view button are therefore checked only through
    // the window's record.
    m_view.SetViewControlID(2);
  }

  void TearDown() override
  {
    WindowTest::TearDown();
    // The factory is reached through static calls and outlives the fixture, so these creators are
    // taken out again once the windows are gone.
    for (int type : {GuiContainerList, GuiContainerPanel, GuiControlListGroup})
      CGUIControlFactory::UnregisterCreator(type);
    CloseScreen();
  }

  // Runs one whole frame under the graphics lock and returns its pixels. The clock advances 16 on
  // each call, and the buffer is cleared to black first so that colours of an earlier frame cannot
  // be counted.
  std::vector<uint32_t> Frame()
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    CScopedLock lock(CGraphicContext::GetInstance());
    m_time += 16;
    manager.Process(m_time);
    manager.FrameMove();
    EXPECT_TRUE(m_rs.BeginRender());
    m_rs.ClearBuffers(kBlack);
    manager.Render();
    manager.AfterRender();
    return m_rs.ReadBackBuffer(0, 0, kWidth, kHeight);
  }

  // Yields null for a control that is no container, such as 60. The callers use the result
  // unchecked, so they pass 50 to 53 only.
  IGUIContainer* Container(int id) const
  {
    return dynamic_cast<IGUIContainer*>(m_window->GetControl(id));
  }

  // Before the items, which free their layouts through it.
  testsupport::CScopedServices<GUIListItemServices> m_listItems;
  testsupport::CScopedServices<LocalizedStringServices> m_strings;
  unsigned int m_time = 0;
  CViewWindow* m_window = nullptr;
  CFileItemList m_items;
  CGUIViewControl m_view;
};

TEST_F(GUIViewControlTest, ChoosesAViewByModeAndFallsBack)
{
  struct Case
  {
    bool list;
    bool big;
    int mode;
    int chosen;
    uint32_t colour;
  };
  // A mode holds the view type in its upper 16 bits and a control id in the lower 16: (4 << 16) |
  // 60 is 262204, type 4 with id 60. A plain 51 has type 0 and so asks for the id alone.
  const Case cases[] = {
      {true, true, (4 << 16) | 60, 52, kGreen}, // the type without its id
      {true, false, 4 << 16, 51, kBlue}, // big icons fall back to icons
      {true, false, 10 << 16, 53, Yellow}, // big info to info
      {true, true, 7 << 16, 50, kRed}, // no wrap view: the list
      {false, false, 7 << 16, 51, kBlue}, // no list either: the first
      {true, true, (9 << 16) | 50, 53, Yellow}, // the id is of another type
      {true, true, 51, 51, kBlue}, // any type, that id
      {true, true, 0x10000, 50, kRed}, // any list view
      {true, false, (4 << 16) | 52, 51, kBlue}, // a hidden view is never chosen
  };
  m_view.SetItems(m_items);
  // The rows share one view control, so each starts from the view the row before it left. The
  // conditions are set before the choice because visibility decides which views qualify.
  for (const Case& c : cases)
  {
    const std::string name = std::to_string(c.mode);
    m_info.SetCondition("Skin.HasSetting(list)", c.list);
    m_info.SetCondition("Skin.HasSetting(big)", c.big);
    m_view.SetCurrentView(c.mode);
    EXPECT_EQ(c.chosen, m_view.GetCurrentControl()) << name;
    std::vector<uint32_t> pixels;
    // Only the last of three frames is judged, which gives the switch time to reach the screen.
    for (int i = 0; i < 3; ++i)
      pixels = Frame();
    for (int id : {50, 51, 52, 53})
      EXPECT_EQ(id == c.chosen, Container(id)->IsVisible()) << name << " " << id;
    const CRect box(160, 160, 740, 740);
    // The box is measured in screen pixels. It has 580 * 580 = 336400 of them, so more than 302760
    // must show the chosen colour, while the loop below allows no pixel of another view.
    EXPECT_GT(Count(pixels, box, c.colour), 580 * 580 * 9 / 10) << name;
    for (uint32_t other : {kRed, kBlue, kGreen, Yellow})
    {
      if (other != c.colour)
      {
        EXPECT_EQ(0, Count(pixels, box, other)) << name << " " << std::hex << other;
      }
    }
  }
  // The last row left the big view hidden: it still counts as a known control, but it has no view
  // mode to report.
  EXPECT_TRUE(m_view.HasControl(52));
  EXPECT_FALSE(m_view.HasControl(60)) << "an image is no view";
  EXPECT_EQ(0, m_view.GetViewModeByID(52)) << "hidden";
  EXPECT_EQ((2 << 16) | 51, m_view.GetViewModeByID(51));
}

TEST_F(GUIViewControlTest, SwitchingKeepsSelectionAndFocus)
{
  m_view.SetItems(m_items);
  m_window->received.clear();
  m_view.SetCurrentView(0x10000);
  const std::string labels = "View: List=0;View: Icons=1;View: Big icons=2;View: Info=3;";
  // With no earlier view there is no selection to ask for, so the items are bound with -1. The
  // number after each label is the view's position, and the label message follows the list it
  // belongs to.
  EXPECT_EQ((std::vector<Received>{{GuiMsgLabelBind, 10000, 50, -1, ""},
                                   {GuiMsgSetLabels, 10000, 2, 0, labels},
                                   {GuiMsgLabelSet, 10000, 2, 0, "View: List"}}),
            m_window->received);

  // The current view again: shown, but nothing is sent.
  m_window->received.clear();
  m_view.SetCurrentView((1 << 16) | 50);
  EXPECT_TRUE(m_window->received.empty()) << m_window->received.size();

  m_window->received.clear();
  m_view.SetFocused();
  EXPECT_EQ((std::vector<Received>{{GuiMsgSetfocus, 10000, 50, 0, ""}}), m_window->received);
  Frame();
  ASSERT_TRUE(Container(50)->HasFocus());
  m_view.SetSelectedItem(7);
  EXPECT_EQ(7, m_view.GetSelectedItem());
  EXPECT_EQ("/media/item7", m_view.GetSelectedItemPath());
  m_window->received.clear();
  m_view.SetCurrentView(2 << 16);
  // The old view is asked for its selection first, then the new one is bound with the 7 it gave.
  // Focus is passed on because the old view had it, and the button ends at position 1.
  EXPECT_EQ((std::vector<Received>{{GuiMsgItemSelected, 10000, 50, 7, ""},
                                   {GuiMsgLabelBind, 10000, 51, 7, ""},
                                   {GuiMsgSetfocus, 10000, 51, 0, ""},
                                   {GuiMsgSetLabels, 10000, 2, 1, labels},
                                   {GuiMsgLabelSet, 10000, 2, 0, "View: Icons"}}),
            m_window->received);
  EXPECT_TRUE(Container(51)->HasFocus());
  EXPECT_FALSE(Container(50)->HasFocus());
  EXPECT_EQ(7, m_view.GetSelectedItem());
  EXPECT_EQ(nullptr, Container(50)->GetListItem(0)) << "the old view was reset";
}

TEST_F(GUIViewControlTest, SelectionAnswersAndPaths)
{
  m_view.SetItems(m_items);
  m_view.SetCurrentView(0x10000);

  struct Answer
  {
    int given;
    int expected;
  };
  // Ten items make 9 the last valid index. An answer of 10 or -3 lies outside the list and has to
  // come back as -1 with an empty path.
  for (const Answer a : {Answer{9, 9}, {10, -1}, {-3, -1}, {0, 0}})
  {
    // The row is captured by copy, because the window keeps the function after the loop variable
    // is gone.
    m_window->answerSelected = [a] { return a.given; };
    EXPECT_EQ(a.expected, m_view.GetSelectedItem()) << a.given;
    EXPECT_EQ(a.expected < 0 ? "" : m_items.Get(a.expected)->GetPath(),
              m_view.GetSelectedItemPath());
  }
  m_window->answerSelected = nullptr;

  struct Select
  {
    std::string path;
    int selected;
  };
  // A trailing slash makes no difference on either side, but case does: "/media/films/" finds item
  // 3, stored without a slash, and "/media/Films" finds item 4, stored with one. A mere prefix
  // such as "/media/item" matches nothing, and then no message is sent.
  const Select selects[] = {
      {"/media/films/", 3},
      {"/media/Films", 4},
      {"/media/item2/", 2},
      {"/media/FILMS/", -1},
      {"", -1},
      {"/media/item", -1},
  };
  for (const Select& s : selects)
  {
    m_window->received.clear();
    m_view.SetSelectedItem(s.path);
    const std::vector<Received> expected =
        s.selected < 0 ? std::vector<Received>()
                       : std::vector<Received>{{GuiMsgItemSelect, 10000, 50, s.selected, ""}};
    EXPECT_EQ(expected, m_window->received) << s.path;
  }
  m_window->received.clear();
  // The indices just outside 0 to 9 must be dropped without a message.
  for (int index : {-1, 10})
    m_view.SetSelectedItem(index);
  EXPECT_TRUE(m_window->received.empty());
}

TEST_F(GUIViewControlTest, NextViewModesWrap)
{
  m_info.SetCondition("Skin.HasSetting(big)", false);
  EXPECT_EQ(0, m_view.GetNextViewMode(1)) << "no visible view before the first choice";
  m_view.SetCurrentView(0x10000);
  EXPECT_EQ((9 << 16) | 53, m_view.GetNextViewMode(-1));
  EXPECT_EQ((2 << 16) | 51, m_view.GetNextViewMode(1));
  // Hiding 52 leaves three views: 50, 51 and 53. Three steps come back to the start, and -4 from
  // position 0 wraps to position 2, which is 53.
  EXPECT_EQ((1 << 16) | 50, m_view.GetNextViewMode(3));
  EXPECT_EQ((9 << 16) | 53, m_view.GetNextViewMode(-4));
  // Unlike stepping, a number does not wrap: 7 would wrap to position 1, yet the first view is
  // expected.
  EXPECT_EQ((1 << 16) | 50, m_view.GetViewModeNumber(7));
  EXPECT_EQ((9 << 16) | 53, m_view.GetViewModeNumber(2));

  m_view.Reset();
  EXPECT_EQ(-1, m_view.GetCurrentControl());
  EXPECT_EQ(0, m_view.GetNextViewMode(1));
  EXPECT_EQ(0, m_view.GetViewModeNumber(0));
  m_window->received.clear();
  // After the reset no view is left to choose, so choosing, focusing and clearing must send the
  // window nothing.
  m_view.SetCurrentView(0x10000);
  m_view.SetFocused();
  m_view.Clear();
  EXPECT_TRUE(m_window->received.empty());
  EXPECT_EQ(-1, m_view.GetSelectedItem());
}

} // namespace

/*
 * Drives a vertical list container through moves, page keys, typed letters, messages and static
 * content, and checks which item ends up selected. Most tests get their list from Make(), which
 * goes through XML and the control factory, and then call the list directly. What the list sends
 * out is caught by the fixture's service callbacks and message window and stored in vectors for
 * the test to compare. The selected item is the offset, the first row in view, plus the cursor,
 * the row within the view. Scrolling and typing depend on time, so tests pass in a growing time or
 * advance the frame clock.
 */
#include "gui/controls/GUIListContainer.h"

#include "core/FrameClock.h"
#include "core/VRINTinyXML.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/SkinActionServices.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtilsServices.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/MessageWindow.h"
#include "testsupport/ScopedServices.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Stands in for the surroundings of a list: the control registry, the item and info services, the
// action table and the parent window. The list under test has id 50, its window 10000 and its page
// control 60, and messages must carry these ids to get through.
class GUIListContainerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(), false);
    // Make() creates its list through the factory, so the creators have to be registered before a
    // test body runs.
    RegisterGUIControls();
    m_items.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    m_info.Update([this](GUIInfoManagerServices& info) {
      info.setContainerMoving = [this](int, int value) { moves.push_back(value); };
    });
    // Starts well past the current frame time, so that step times counted from 0 still lie ahead
    // of whatever earlier tests left on the clock.
    m_base = CFrameClock::GetFrameTime() + 10000;
    m_actions.Update([this](SkinActionServices& table) {
      table.sendMessage = [this](CGUIMessage& message, int) {
        const std::shared_ptr<CFileItem> item = message.GetItem();
        // Records the action and the item it was sent with, for example "Nine() nine". Without an
        // item the action stands alone, as in "Focused()".
        commands.push_back(message.GetStringParam() + (item ? " " + item->GetLabel() : ""));
        return true;
      };
      table.sendThreadMessage = [this](const CGUIMessage& message, int) {
        commands.push_back(message.GetStringParam());
      };
    });
  }
  void TearDown() override
  {
    // The registry is static and outlives the fixture, so the list creators are taken out again
    // here.
    CGUIControlFactory::UnregisterCreator(GuiContainerList);
    CGUIControlFactory::UnregisterCreator(GuiControlListGroup);
  }

  // A vertical list 400 wide, made by the factory, with rows of 40 holding
  // the row controls given.
  std::unique_ptr<CGUIListContainer> Make(int rows, int count, const std::string& extra = "",
                                          const std::string& row = "")
  {
    // The focused layout is 300 wide against 400 for the others, so tests can tell which of the
    // two a point was checked against. The height is a whole number of rows: 4 rows make 160.
    const std::string xml = "<control type=\"list\" id=\"50\"><width>400</width><height>" +
                            std::to_string(rows * 40) +
                            "</height><itemlayout width=\"400\" height=\"40\">" + row +
                            "</itemlayout><focusedlayout width=\"300\" height=\"40\">" + row +
                            "</focusedlayout>" + extra + "</control>";
    CVRINTinyXML document;
    document.Parse(xml);
    CGUIControlFactory factory;
    std::unique_ptr<CGUIControl> control(
        factory.Create(10000, CRect(0, 0, 1920, 1080), document.RootElement()));
    EXPECT_NE(nullptr, control);
    EXPECT_EQ(GuiContainerList, control->GetControlType());
    // The cast relies on the type checked just above. release() hands the control over, so that
    // exactly one pointer owns it.
    std::unique_ptr<CGUIListContainer> list(static_cast<CGUIListContainer*>(control.release()));
    for (int i = 0; i < count; ++i)
    {
      auto item = std::make_shared<CGUIListItem>();
      item->SetLabel("item " + std::to_string(i));
      list->AddItem(item);
    }
    // The rows per page follow from the layout, here 160 / 40 = 4, so this has to run before a
    // test relies on offsets.
    list->UpdateLayout();
    EXPECT_EQ(rows, list->GetItemsPerPage());
    return list;
  }

  // Lets the view settle at a later frame.
  static void Settle(CGUIListContainer& list, unsigned int& now)
  {
    CDirtyRegionList dirty;
    // The time is the caller's own variable, so repeated calls keep moving forward by 1000 and
    // never repeat a frame.
    now += 1000;
    list.DoProcess(now, dirty);
  }

  // Binds items of these labels, the first selected.
  static void Bind(CGUIListContainer& list, const std::vector<std::string>& labels)
  {
    CFileItemList files;
    for (const std::string& label : labels)
      files.Add(std::make_shared<CFileItem>(label));
    // The message carries a pointer to the local item list, so it must be handled before this
    // function returns. The items themselves are shared and live on in the container.
    CGUIMessage bind(GuiMsgLabelBind, 0, 50, 0, 0, &files);
    list.OnMessage(bind);
  }

  // The frame clock only moves forward, and other tests move it too.
  void AdvanceTo(unsigned int now) const
  {
    // The list reads typing times from the frame clock, so this is called before the action that
    // is to happen at that time.
    CFrameClock::AdvanceFrameClock(true, true, 0.0f, m_base + now);
  }

  unsigned int m_base = 0;
  // Values given to setContainerMoving: the sign is the direction, and 2 rather than 1 means the
  // view scrolls as well.
  std::vector<int> moves;
  std::vector<int> clicks;
  // One entry per message to control 60: the message id followed by its two parameters.
  std::vector<std::vector<int>> pageControl;
  std::vector<std::string> commands;
  // Members are destroyed in reverse order, so the services and the window below go before the
  // vectors their callbacks write to.
  testsupport::CScopedServices<GUIListItemServices> m_items;
  testsupport::CScopedServices<GUIInfoManagerServices> m_info;
  testsupport::CScopedServices<SkinActionServices> m_actions;
  // The lists' window, 10000.
  testsupport::CMessageWindow m_window{
      10000, [this](CGUIMessage& message) {
        if (message.GetMessage() == GuiMsgClicked)
          clicks.push_back(message.GetParam1());
        // The page control's side: what the list tells
        // control 60.
        if (message.GetControlId() == 60)
          pageControl.push_back({message.GetMessage(), message.GetParam1(), message.GetParam2()});
        return true;
      }};
};

// The default names item id 9, which is the second entry, so tests expect index 1 and not 9.
constexpr const char* StaticContent = R"(<defaultcontrol>9</defaultcontrol><content>
  <item id="7"><label>seven</label><onclick>Seven()</onclick></item>
  <item id="9"><label>nine</label><onclick>Nine()</onclick></item>
</content>)";

} // namespace

TEST_F(GUIListContainerTest, WrappingRecordsTheMoveAndWhetherTheViewStillScrolls)
{
  auto list = Make(4, 10);
  EXPECT_EQ(IGUIContainer::VIEW_TYPE_LIST, list->GetType());
  list->SelectItem(9);
  unsigned int now = 0;
  Settle(*list, now);
  // 10 items less 4 rows gives a last offset of 6, and item 9 sits in row 9 - 6 = 3.
  EXPECT_EQ(6, list->GetOffset());
  EXPECT_EQ(3, list->GetCursor());

  moves.clear();
  // The argument allows wrapping: from item 9 the list goes back to item 0 at the top.
  EXPECT_TRUE(list->MoveDown(true));
  EXPECT_EQ(0, list->GetSelectedItem());
  EXPECT_EQ(0, list->GetOffset());
  EXPECT_EQ(2, moves.back());

  Settle(*list, now);
  EXPECT_TRUE(list->MoveUp(true));
  EXPECT_EQ(6, list->GetOffset());
  EXPECT_EQ(3, list->GetCursor());
  EXPECT_EQ(-2, moves.back());

  // Three items fit into four rows, so wrapping moves the cursor alone and the recorded value is 1
  // or -1 instead of 2 or -2.
  auto shortList = Make(4, 3);
  moves.clear();
  shortList->SelectItem(2);
  shortList->MoveDown(true);
  EXPECT_EQ(1, moves.back());
  shortList->MoveUp(true);
  EXPECT_EQ(2, shortList->GetSelectedItem());
  EXPECT_EQ(-1, moves.back());
  EXPECT_FALSE(shortList->HasNextPage());

  auto empty = Make(4, 0);
  // With no items a move without wrapping fails. With wrapping it counts as handled, and offset
  // and cursor must stay at 0 instead of becoming -1.
  EXPECT_FALSE(empty->MoveDown(false));
  EXPECT_TRUE(empty->MoveDown(true));
  EXPECT_TRUE(empty->MoveUp(true));
  EXPECT_EQ(0, empty->GetOffset());
  EXPECT_EQ(0, empty->GetCursor());
}

// The row that lost the focus keeps its focused layout, processed every
// frame for its unfocus animation: once the move has settled no frame marks
// anything. A focused layout made again for the focused row takes the focus.
TEST_F(GUIListContainerTest, ASettledListMarksNothingFrameAfterFrame)
{
  auto list = Make(3, 5, "",
                   "<control type=\"label\"><width>200</width><height>40</height>"
                   "</control>");
  list->SetFocus(true);
  unsigned int now = 0;
  Settle(*list, now);
  ASSERT_TRUE(list->MoveDown(false));
  // Gives the scroll and the unfocus animation time to end, since frames during them may rightly
  // mark regions.
  for (int frame = 0; frame < 3; ++frame)
    Settle(*list, now);
  ASSERT_NE(nullptr, list->GetItems()[0]->GetFocusedLayout());
  for (int frame = 0; frame < 3; ++frame)
  {
    CDirtyRegionList dirty;
    // Steps of 40 are like ordinary frames, and a fresh region list each time shows what that
    // single frame marked.
    now += 40;
    list->DoProcess(now, dirty);
    EXPECT_TRUE(dirty.empty()) << "frame " << frame << " marked " << dirty.size();
  }

  const auto& focused = list->GetItems()[1];
  ASSERT_NE(nullptr, focused->GetFocusedLayout());
  EXPECT_TRUE(focused->GetFocusedLayout()->GetGroup().HasFocus());
  // Drops the item's layouts while it is still selected, so the next frame has to make the focused
  // one again and pass the list's focus on to it.
  focused->FreeMemory(true);
  Settle(*list, now);
  ASSERT_NE(nullptr, focused->GetFocusedLayout());
  EXPECT_TRUE(focused->GetFocusedLayout()->GetGroup().HasFocus());
}

TEST_F(GUIListContainerTest, PageKeysMoveTheCursorAtTheEnds)
{
  auto list = Make(4, 10);
  list->SetFocus(true);
  EXPECT_TRUE(list->OnAction(CAction(6)));
  EXPECT_EQ(4, list->GetOffset());
  // A full page from 4 would give 8, but the offset stops at 10 - 4 = 6 and the cursor stays in
  // row 0.
  EXPECT_TRUE(list->OnAction(CAction(6)));
  EXPECT_EQ(6, list->GetOffset());
  EXPECT_EQ(0, list->GetCursor());
  EXPECT_FALSE(list->HasNextPage());
  EXPECT_TRUE(list->HasPreviousPage());
  // With no page left to turn, the key moves the cursor to the last row instead: 6 + 3 = 9.
  list->OnAction(CAction(6));
  EXPECT_EQ(6, list->GetOffset());
  EXPECT_EQ(9, list->GetSelectedItem());

  // Paging up takes the offset from 6 to 2 and then to 0, with the cursor staying in row 3. Just
  // the third key brings it to the top.
  list->OnAction(CAction(5));
  list->OnAction(CAction(5));
  EXPECT_EQ(0, list->GetOffset());
  EXPECT_EQ(3, list->GetCursor());
  list->OnAction(CAction(5));
  EXPECT_EQ(0, list->GetCursor());
}

TEST_F(GUIListContainerTest, SelectingBelowTheViewMakesTheItemTheLastRow)
{
  auto list = Make(4, 10);
  // Item 7 lies below the view, so the view moves just far enough: 7 - 3 = 4. Item 1 then lies
  // above it and becomes the first row.
  list->SelectItem(7);
  EXPECT_EQ(3, list->GetCursor());
  EXPECT_EQ(4, list->GetOffset());
  list->SelectItem(1);
  EXPECT_EQ(0, list->GetCursor());
  EXPECT_EQ(1, list->GetOffset());
  // Item 2 is already in view, which starts at 1, so the cursor alone moves.
  list->SelectItem(2);
  EXPECT_EQ(1, list->GetCursor());
  // Valid items end at 9, so this request is ignored and item 2 stays selected.
  list->SelectItem(10);
  EXPECT_EQ(2, list->GetSelectedItem());
}

TEST_F(GUIListContainerTest, AnalogScrollStepsEveryPointFourOfSquaredAmount)
{
  auto list = Make(4, 10);
  list->SetFocus(true);
  // An amount of 0.5 adds 0.25 once squared. The first action stays below 0.4, the second reaches
  // 0.5 and makes one step.
  const CAction half(112, 0.5f);
  EXPECT_FALSE(list->OnAction(half));
  EXPECT_EQ(0, list->GetSelectedItem());
  EXPECT_TRUE(list->OnAction(half));
  EXPECT_EQ(1, list->GetCursor());
  // 0.1 is left over: the next half makes 0.35, short of a step.
  EXPECT_FALSE(list->OnAction(half));
}

TEST_F(GUIListContainerTest, APointFindsItsRowInsideTheLayout)
{
  auto list = Make(4, 3);
  CPoint itemPoint;
  // Row 0 is the focused row, 300 wide.
  EXPECT_EQ(0, list->GetCursorFromPoint(CPoint(100, 20), &itemPoint));
  EXPECT_EQ(-1, list->GetCursorFromPoint(CPoint(350, 20)));
  // A y of 90 falls into row 2, which starts at 80, so the point within the item has a y of 10.
  // Row 2 is not focused and is 400 wide, so an x of 350 is inside.
  EXPECT_EQ(2, list->GetCursorFromPoint(CPoint(350, 90), &itemPoint));
  EXPECT_EQ(10.0f, itemPoint.y);
  // Below the last item there is no row.
  EXPECT_EQ(-1, list->GetCursorFromPoint(CPoint(100, 130)));
  EXPECT_FALSE(list->SelectItemFromPoint(CPoint(100, 130)));
  EXPECT_TRUE(list->SelectItemFromPoint(CPoint(100, 50)));
  EXPECT_EQ(1, list->GetSelectedItem());

  CGUIMessage reset(GuiMsgLabelReset, 0, 50);
  list->OnMessage(reset);
  EXPECT_EQ(0, list->GetCursor());
}

TEST_F(GUIListContainerTest, ACloneSharesTheItemsButNotTheLayouts)
{
  auto list = Make(4, 10);
  list->SelectItem(5);
  std::unique_ptr<CGUIListContainer> copy(list->Clone());
  // Compares shared pointers, so equal means the very same items and not just equal labels.
  EXPECT_EQ(list->GetItems(), copy->GetItems());
  EXPECT_EQ(5, copy->GetSelectedItem());
  unsigned int now = 0;
  Settle(*copy, now);
  EXPECT_NE(nullptr, copy->GetItems()[5]->GetFocusedLayout());
  // The copy has to keep working once the original is gone, so nothing it uses may belong to the
  // original.
  list.reset();
  Settle(*copy, now);
}

TEST_F(GUIListContainerTest, BindResetAndSelectMessages)
{
  auto list = Make(4, 0);
  CFileItemList files;
  for (const char* label : {"Apple", "Banana", "Berry", "Beet", "Cherry", "Date"})
    files.Add(std::make_shared<CFileItem>(std::string(label)));
  // The first parameter is the item to select. Item 5 of 6 is the last row, so the offset becomes
  // 6 - 4 = 2.
  CGUIMessage bind(GuiMsgLabelBind, 0, 50, 5, 0, &files);
  EXPECT_TRUE(list->OnMessage(bind));
  ASSERT_EQ(6u, list->GetItems().size());
  EXPECT_EQ(files.Get(0), list->GetItems()[0]);
  EXPECT_EQ(5, list->GetSelectedItem());
  EXPECT_EQ(2, list->GetOffset());

  // The answer comes back in the message itself, in its first parameter.
  CGUIMessage selected(GuiMsgItemSelected, 0, 50);
  EXPECT_TRUE(list->OnMessage(selected));
  EXPECT_EQ(5, selected.GetParam1());
  CGUIMessage select(GuiMsgItemSelect, 0, 50, 1);
  EXPECT_TRUE(list->OnMessage(select));
  EXPECT_EQ(1, list->GetSelectedItem());
  // The value is relative to the current item: 1 + 2 = 3.
  CGUIMessage move(GuiMsgMoveOffset, 0, 50, 2);
  EXPECT_TRUE(list->OnMessage(move));
  EXPECT_EQ(3, list->GetSelectedItem());

  CGUIMessage reset(GuiMsgLabelReset, 0, 50);
  EXPECT_TRUE(list->OnMessage(reset));
  EXPECT_TRUE(list->GetItems().empty());
  EXPECT_EQ(0, list->GetOffset());
}

TEST_F(GUIListContainerTest, StaticContentFillsTheListAndItsClicksRunTheSkinsActionsFirst)
{
  auto list = Make(4, 0, StaticContent);
  list->AllocResources();
  ASSERT_EQ(2u, list->GetItems().size());
  EXPECT_EQ(1, list->GetSelectedItem());
  // The provider alone fills the list.
  CFileItemList files;
  files.Add(std::make_shared<CFileItem>(std::string("bound")));
  CGUIMessage bind(GuiMsgLabelBind, 0, 50, 0, 0, &files);
  list->OnMessage(bind);
  EXPECT_EQ(2u, list->GetItems().size());

  EXPECT_TRUE(list->OnClick(7)); // "select"
  // With an onclick of its own the list runs that one, and the item's Nine() does not run for this
  // click.
  auto skinned = Make(4, 0, std::string(StaticContent) + "<onclick>Skin()</onclick>");
  skinned->AllocResources();
  EXPECT_TRUE(skinned->OnClick(7));
  EXPECT_EQ((std::vector<std::string>{"Nine() nine", "Skin() nine"}), commands);
  // Static content was set up by AllocResources, so the tests pair it with FreeResources before
  // the list goes.
  list->FreeResources(true);
  skinned->FreeResources(true);

  // Without a "defaultcontrol" the content's own default stands.
  auto own = Make(4, 0,
                  R"(<content><item id="7" label="seven">x</item><item id="9" label="nine">x</item>
                     <default>9</default></content>)");
  own->AllocResources();
  EXPECT_EQ(1, own->GetSelectedItem());
  own->FreeResources(true);
}

TEST_F(GUIListContainerTest, TypedLettersSearchTogetherWithinASecond)
{
  auto list = Make(4, 0);
  Bind(*list, {"Apple", "B", "Banana", "Berry", "Beet", "Cherry", "Elder"});
  struct Step
  {
    int action;
    unsigned int time;
    int selected;
    const char* match;
  };
  const int typed = ActionTypedCharacter;
  // "bE" finds Berry at 3 regardless of case, as the first match in list order. The e at 2000
  // comes 1500 after the last letter and starts afresh. The q finds nothing, and the w 200 later
  // stands alone rather than making "qw"; neither moves the selection.
  const Step steps[] = {
      {typed | 'b', 0, 1, "b"},
      // A bare modifier key is no action and keeps the typing going.
      {ActionNone, 100, 1, "b"},
      // "B" is shorter than what was typed, so it no longer matches.
      {typed | 'E', 500, 3, "bE"},
      {typed | 'e', 2000, 6, "e"},
      {typed | 'q', 5000, 6, "q"},
      {typed | 'w', 5200, 6, "w"},
      // Any other action starts the typing afresh.
      {140, 5300, 6, "w"},
      {typed | 'a', 5400, 0, "a"},
  };
  for (const Step& step : steps)
  {
    AdvanceTo(step.time);
    EXPECT_EQ(step.action != ActionNone, list->OnAction(CAction(step.action)));
    EXPECT_EQ(step.selected, list->GetSelectedItem()) << step.time;
    EXPECT_EQ(step.match, list->GetTypedText()) << step.time;
  }
}

TEST_F(GUIListContainerTest, LettersAreWholeCharacters)
{
  auto list = Make(4, 0);
  // The hex escapes are the UTF-8 bytes of a small o with two dots. The l after them is no hex
  // digit, so the escape ends there.
  Bind(*list, {"apple", "Avocado", "Cherry", "Date", "Oat", "\xC3\xB6l"});
  const std::vector<std::pair<int, std::string>> index = {
      {0, "A"}, {2, "C"}, {3, "D"}, {4, "O"}, {5, "\xC3\x96"}};
  EXPECT_EQ(index, list->GetLetterIndex());

  // A typed character beyond ASCII arrives as its Latin-1 code.
  EXPECT_TRUE(list->OnAction(CAction(ActionTypedCharacter | 0xF6)));
  EXPECT_EQ(5, list->GetSelectedItem());
  EXPECT_EQ("\xC3\xB6", list->GetTypedText());

  struct Step
  {
    int action;
    int selected;
  };
  // Starting at item 5, "prevletter" visits the index entries 4, 3, 2 and 0 and then stays.
  // "jumpsms2" goes through A and C in turn, since no label starts with B; a key with a single
  // letter present stays on it.
  const Step steps[] = {
      {141, 4}, {141, 3}, {141, 2}, {141, 0}, {141, 0}, // "prevletter"
      {140, 2}, {142, 0}, // "nextletter", "jumpsms2"
      {142, 2}, {143, 3}, {143, 3}, {146, 4}, // "jumpsms2" C, "jumpsms3" D, "jumpsms6" O
      {146, 4},
  };
  for (size_t i = 0; i < std::size(steps); ++i)
  {
    EXPECT_TRUE(list->OnAction(CAction(steps[i].action)));
    EXPECT_EQ(steps[i].selected, list->GetSelectedItem()) << i;
  }
  // From inside the run of A the step goes to the start of that same run, not to an earlier
  // letter.
  list->SelectItem(1);
  EXPECT_TRUE(list->OnAction(CAction(141)));
  EXPECT_EQ(0, list->GetSelectedItem());

  // Runs of one first character, of either case, and of empty labels.
  auto runs = Make(4, 0);
  Bind(*runs, {"", "an", "and", "Ant", "", "", "b", "B", "\xC3\xB6", "\xC3\x96l"});
  // The empty label at the start gets no entry, while the later run of empty labels does. Upper
  // and lower case share one entry, also for the two-byte letter.
  const std::vector<std::pair<int, std::string>> runIndex = {
      {1, "A"}, {4, ""}, {6, "B"}, {8, "\xC3\x96"}};
  EXPECT_EQ(runIndex, runs->GetLetterIndex());
}

TEST_F(GUIListContainerTest, PagesInfoAndOtherActions)
{
  auto empty = Make(4, 0);
  // Known actions count as handled even on an empty list, so they must cope with having no item to
  // select.
  EXPECT_TRUE(empty->OnAction(CAction(160))); // "lastpage"
  EXPECT_TRUE(empty->OnAction(CAction(142)));
  EXPECT_TRUE(empty->OnAction(CAction(ActionTypedCharacter | 'x')));
  EXPECT_FALSE(empty->OnAction(CAction(ActionNone)));

  auto list = Make(4, 10);
  EXPECT_TRUE(list->OnAction(CAction(160)));
  EXPECT_EQ(9, list->GetSelectedItem());
  EXPECT_TRUE(list->OnAction(CAction(159))); // "firstpage"
  EXPECT_EQ(0, list->GetSelectedItem());
  // Without "oninfo" the info action is a click, as is any other action.
  EXPECT_TRUE(list->OnAction(CAction(11)));
  EXPECT_TRUE(list->OnAction(CAction(7)));
  EXPECT_TRUE(list->OnAction(CAction(79)));
  // The window receives the action's own id as the parameter of the click.
  EXPECT_EQ((std::vector<int>{11, 7, 79}), clicks);
}

TEST_F(GUIListContainerTest, FocusSelectsAnAlwaysDefaultItemAndRunsTheFocusActions)
{
  auto list = Make(4, 0,
                   R"(<defaultcontrol always="true">9</defaultcontrol><content>
    <item id="7"><label>seven</label><onclick>Seven()</onclick></item>
    <item id="9"><label>nine</label><onclick>Nine()</onclick></item>
  </content><onfocus>Focused()</onfocus><onunfocus>Left()</onunfocus>)");
  list->AllocResources();
  // Moves off the default first, so that the focus has something to put right.
  list->SelectItem(0);
  list->SetFocus(true);
  EXPECT_EQ(1, list->GetSelectedItem());
  list->SetFocus(false);
  EXPECT_EQ((std::vector<std::string>{"Focused()", "Left()"}), commands);
  // The default item is focused anyway: nothing to save.
  std::vector<CControlState> states;
  list->SaveStates(states);
  EXPECT_TRUE(states.empty());
  list->FreeResources(true);
}

namespace
{

// Needs loaded settings, as the test switches one of them, but builds its list directly and not
// through the factory.
class GUIListContainerArticlesTest : public testsupport::LoadedSettingsTest
{
protected:
  testsupport::CScopedServices<SortUtilsServices> m_sort{[] {
    SortUtilsServices table;
    table.getSortTokens = [] { return std::set<std::string>{"the "}; };
    return table;
  }()};
};

} // namespace

TEST_F(GUIListContainerArticlesTest, TypingSkipsTheLanguagesArticlesWhenTheSettingSaysSo)
{
  for (const bool ignore : {false, true})
  {
    ASSERT_TRUE(
        CSettings::Get().SetBool(CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING, ignore));
    // A new list each round keeps selection and typed text from carrying over to the next.
    CGUIListContainer list(10000, 50, 0, 0, 400, 160, 1, CSmoothScroller(200, nullptr), 0);
    CFileItemList files;
    for (const char* label : {"Apple", "The Berry", "Thyme"})
      files.Add(std::make_shared<CFileItem>(std::string(label)));
    CGUIMessage bind(GuiMsgLabelBind, 0, 50, 0, 0, &files);
    list.OnMessage(bind);
    list.OnAction(CAction(ActionTypedCharacter | 'b'));
    // With the setting on, "The Berry" is searched as "Berry" and found at 1. With it off no label
    // starts with b, so item 0 stays selected.
    EXPECT_EQ(ignore ? 1 : 0, list.GetSelectedItem());
  }
}

TEST_F(GUIListContainerTest, APageControlIsToldTheRangeAndOffsetAndMovesTheList)
{
  auto list = Make(4, 20, "<pagecontrol>60</pagecontrol>");
  // The reset message carries the page size and the number of items.
  EXPECT_EQ((std::vector<int>{GuiMsgLabelReset, 4, 20}), pageControl.back());
  unsigned int now = 0;
  Settle(*list, now);
  EXPECT_EQ((std::vector<int>{GuiMsgItemSelect, 0, 0}), pageControl.back());

  CGUIMessage fromPageControl(GuiMsgPageChange, 60, 50, 10);
  EXPECT_TRUE(list->OnMessage(fromPageControl));
  Settle(*list, now);
  EXPECT_EQ(10, list->GetOffset());
  // The offset is reported back to the page control once the view has settled on it.
  EXPECT_EQ((std::vector<int>{GuiMsgItemSelect, 10, 0}), pageControl.back());
  // Only its own page control moves it.
  CGUIMessage fromOther(GuiMsgPageChange, 61, 50, 2);
  EXPECT_FALSE(list->OnMessage(fromOther));
  EXPECT_EQ(10, list->GetOffset());

  // Focus with a row number selects that row of the view.
  CGUIMessage focusRow(GuiMsgSetfocus, 0, 50, 3);
  list->OnMessage(focusRow);
  // Row numbers in the message count from 1: 10 + 3 - 1 = 12. A row of 30 would give 39 and is
  // held to the last item, 19.
  EXPECT_EQ(12, list->GetSelectedItem());
  CGUIMessage beyond(GuiMsgSetfocus, 0, 50, 30);
  list->OnMessage(beyond);
  EXPECT_EQ(19, list->GetSelectedItem());
}

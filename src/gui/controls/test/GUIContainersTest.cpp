// The fixed list, the wrapping list and the panel, made by the factory from
// skin XML with items of their own.
#include "core/VRINTinyXML.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIFixedListContainer.h"
#include "gui/controls/GUIPanelContainer.h"
#include "gui/controls/GUIWrappingListContainer.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "testsupport/MessageWindow.h"
#include "testsupport/ScopedServices.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

struct SentMessage
{
  int message;
  int sender;
  int control;
  int param1;
  int param2;
};

// Each test builds its container from skin XML with Make() or Fixed() and calls it directly. What
// the container tells the outside ends up in two logs: sent for messages to window 10000, moves
// for the values given to setContainerMoving.
class GUIContainersTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(), false);
    RegisterGUIControls();
    m_items.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    m_info.Update([this](GUIInfoManagerServices& info) {
      info.setContainerMoving = [this](int, int value) { moves.push_back(value); };
    });
  }
  void TearDown() override
  {
    // The factory's creators are not tied to the fixture and would stay registered after the test.
    for (int type :
         {GuiContainerFixedList, GuiContainerWrapList, GuiContainerPanel, GuiControlListGroup})
      CGUIControlFactory::UnregisterCreator(type);
  }

  // A container of the type with the given extra elements, layouts of
  // itemWidth x itemHeight and count items.
  template<class T>
  std::unique_ptr<T> Make(const std::string& type, const std::string& extra, float width,
                          float height, int count, int itemWidth = 400, int itemHeight = 40)
  {
    const std::string layout = "width=\"" + std::to_string(itemWidth) + "\" height=\"" +
                               std::to_string(itemHeight) + "\"";
    const std::string xml = "<control type=\"" + type + "\" id=\"50\"><width>" +
                            std::to_string(width) + "</width><height>" + std::to_string(height) +
                            "</height>" + extra + "<itemlayout " + layout + "/><focusedlayout " +
                            layout + "/></control>";
    CVRINTinyXML document;
    document.Parse(xml);
    CGUIControlFactory factory;
    std::unique_ptr<CGUIControl> control(
        factory.Create(10000, CRect(0, 0, 1920, 1080), document.RootElement()));
    EXPECT_NE(nullptr, control);
    auto* typed = dynamic_cast<T*>(control.get());
    EXPECT_NE(nullptr, typed);
    // Ownership passes from the base pointer to the typed one; without the release both would
    // delete the same control.
    control.release();
    std::unique_ptr<T> container(typed);
    for (int i = 0; i < count; ++i)
    {
      auto item = std::make_shared<CGUIListItem>();
      item->SetLabel("item " + std::to_string(i));
      container->AddItem(item);
    }
    container->UpdateLayout();
    return container;
  }

  // Rows are 40 high, the default item height of Make(), so five rows give a height of 200. The
  // focus may stand on rows focus - movement to focus + movement.
  std::unique_ptr<CGUIFixedListContainer> Fixed(int focus, int movement, int rows, int count)
  {
    return Make<CGUIFixedListContainer>("fixedlist",
                                        "<focusposition>" + std::to_string(focus) +
                                            "</focusposition><movement>" +
                                            std::to_string(movement) + "</movement>",
                                        400, rows * 40, count);
  }

  // The caller keeps the clock in now; it is moved on before the pass. The dirty regions are
  // thrown away.
  static void Frame(CGUIControl& control, unsigned int& now, unsigned int step = 1000)
  {
    CDirtyRegionList dirty;
    now += step;
    control.DoProcess(now, dirty);
  }

  std::vector<int> moves;
  // Declared before m_window, whose callback fills it, so it is built earlier and destroyed later.
  std::vector<SentMessage> sent;
  testsupport::CScopedServices<GUIListItemServices> m_items;
  testsupport::CScopedServices<GUIInfoManagerServices> m_info;
  // The containers' window, 10000.
  testsupport::CMessageWindow m_window{
      10000, [this](CGUIMessage& message) {
        sent.push_back({message.GetMessage(), message.GetSenderId(), message.GetControlId(),
                        message.GetParam1(), message.GetParam2()});
        return true;
      }};
};

} // namespace

TEST_F(GUIContainersTest, FixedListKeepsTheFocusInItsRangeAndShowsNoRowsBeyondIt)
{
  // Item = cursor + offset. With movement 1 the cursor may stand on rows 1 to 3, so the offset
  // runs from -1 (item 0 on row 1) to 9 - 3 = 6 (item 9 on row 3). With movement 0 it runs from -2
  // to 7.
  const struct
  {
    int movement;
    int item;
    int cursor;
    int offset;
  } cases[] = {
      {0, 0, 2, -2}, {0, 5, 2, 3}, {0, 9, 2, 7}, {1, 0, 1, -1},
      {1, 1, 2, -1}, {1, 2, 2, 0}, {1, 8, 2, 6}, {1, 9, 3, 6},
  };
  for (const auto& c : cases)
  {
    auto list = Fixed(2, c.movement, 5, 10);
    EXPECT_EQ(GuiContainerFixedList, list->GetControlType());
    list->SelectItem(c.item);
    EXPECT_EQ(c.item, list->GetSelectedItem());
    EXPECT_EQ(c.cursor, list->GetCursor()) << c.movement << " " << c.item;
    EXPECT_EQ(c.offset, list->GetOffset()) << c.movement << " " << c.item;
    // A negative offset only means empty rows above the first item, so it does not count as a
    // previous page.
    EXPECT_EQ(c.offset > 0, list->HasPreviousPage());
  }

  auto still = Fixed(2, 0, 5, 10);
  still->SelectItem(0);
  EXPECT_TRUE(still->MoveDown(false));
  EXPECT_EQ(2, still->GetCursor());
  EXPECT_EQ(-1, still->GetOffset());

  auto drifting = Fixed(2, 1, 5, 10);
  drifting->SelectItem(1);
  // The offset is already at its lowest, -1, so the rest of the scroll takes the cursor from 2 to
  // 1. The scroll by 50 ends likewise at the other side, on 6 + 3 = item 9.
  drifting->Scroll(-5);
  EXPECT_EQ(1, drifting->GetCursor());
  EXPECT_EQ(-1, drifting->GetOffset());
  drifting->Scroll(50);
  EXPECT_EQ(3, drifting->GetCursor());
  EXPECT_EQ(6, drifting->GetOffset());
  EXPECT_FALSE(drifting->HasNextPage());
  EXPECT_EQ(2, drifting->GetCurrentPage());
}

TEST_F(GUIContainersTest, FixedListNarrowsItsRangeAndClampsTheFocusPosition)
{
  auto shortList = Fixed(2, 2, 5, 3);
  int minCursor = 0;
  int maxCursor = 0;
  // Movement 2 alone would allow rows 0 to 4. Three items need just three rows, so the range
  // shrinks around the focus row to 1 to 3; with no items it is the focus row alone.
  shortList->GetFocusRange(minCursor, maxCursor);
  EXPECT_EQ(1, minCursor);
  EXPECT_EQ(3, maxCursor);
  auto empty = Fixed(2, 2, 5, 0);
  empty->GetFocusRange(minCursor, maxCursor);
  EXPECT_EQ(2, minCursor);
  EXPECT_EQ(2, maxCursor);

  auto tooLow = Fixed(9, 0, 4, 10);
  // Focus position 9 is beyond a view of four rows; ValidateOffset() brings it back to the last
  // row, 3.
  tooLow->ValidateOffset();
  EXPECT_EQ(3, tooLow->GetFocusPosition());
  EXPECT_EQ(3, tooLow->GetCursor());
}

TEST_F(GUIContainersTest, FixedListStepsAndWraps)
{
  auto list = Fixed(2, 0, 5, 10);
  list->SetFocus(true);
  list->SelectItem(0);
  // 1 exceeds 0.4 twice and leaves 0.2: 0.16 more is not a step, 0.09 is.
  EXPECT_TRUE(list->OnAction(CAction(112, 1.0f)));
  EXPECT_EQ(2, list->GetSelectedItem());
  // The amount is added squared: 0.2 + 0.4 * 0.4 = 0.36 stays under 0.4, then 0.3 * 0.3 makes it
  // 0.45.
  EXPECT_FALSE(list->OnAction(CAction(112, 0.4f)));
  EXPECT_TRUE(list->OnAction(CAction(112, 0.3f)));
  EXPECT_EQ(3, list->GetSelectedItem());
  // Item 3 stands at offset 1. A page is five rows, so 1 goes to 6, the next page is cut off at 7,
  // and paging back gives 7 - 5 = 2.
  EXPECT_TRUE(list->OnAction(CAction(6)));
  EXPECT_EQ(6, list->GetOffset());
  EXPECT_TRUE(list->OnAction(CAction(6)));
  EXPECT_EQ(7, list->GetOffset());
  EXPECT_TRUE(list->OnAction(CAction(5)));
  EXPECT_EQ(2, list->GetOffset());

  unsigned int now = 0;
  list->SelectItem(9);
  // Run a pass first, so that whatever the jump to item 9 reports is in moves before it is
  // cleared.
  Frame(*list, now);
  moves.clear();
  EXPECT_FALSE(list->MoveDown(false));
  EXPECT_TRUE(list->MoveDown(true));
  EXPECT_EQ(0, list->GetSelectedItem());
  EXPECT_EQ(-2, list->GetOffset());
  ASSERT_FALSE(moves.empty());
  // The reported direction is that of the move, not of the offset: going down from item 9 to 0
  // takes the offset from 7 to -2 and still gives 2.
  EXPECT_EQ(2, moves.back());
  Frame(*list, now);
  EXPECT_TRUE(list->MoveUp(true));
  EXPECT_EQ(9, list->GetSelectedItem());
  EXPECT_EQ(-2, moves.back());
}

TEST_F(GUIContainersTest, FixedListPointerSelectsInsideTheRangeAndScrollsBeyondIt)
{
  auto list = Fixed(2, 1, 5, 10);
  list->SelectItem(5);
  // Rows 1 .. 3 take the pointer, less a fifth of a row at each end.
  EXPECT_EQ(-1, list->GetCursorFromPoint(CPoint(10, 45)));
  // Row 1 covers 40 to 80 and a fifth of a row is 8, so it answers from 48; row 3 ends at 160 and
  // answers until 152.
  EXPECT_EQ(1, list->GetCursorFromPoint(CPoint(10, 50)));
  EXPECT_EQ(3, list->GetCursorFromPoint(CPoint(10, 150)));
  EXPECT_EQ(-1, list->GetCursorFromPoint(CPoint(10, 155)));
  EXPECT_EQ(-1, list->GetCursorFromPoint(CPoint(450, 100)));
  EXPECT_TRUE(list->SelectItemFromPoint(CPoint(10, 130)));
  EXPECT_EQ(3, list->GetCursor());

  // Held at the top edge: a row every few frames.
  const int offset = list->GetOffset();
  int calls = 0;
  // Calls before the step add up without moving anything and still return true. The limit of 100
  // keeps a list that does not scroll from hanging the test.
  while (list->GetOffset() == offset && calls < 100)
  {
    EXPECT_TRUE(list->SelectItemFromPoint(CPoint(10, 0)));
    ++calls;
  }
  EXPECT_EQ(offset - 1, list->GetOffset());
  // (1.2 rows)^2 / 4 = 0.36 a call: the third passes 1.
  EXPECT_EQ(3, calls);
}

TEST_F(GUIContainersTest, WrappingListCopiesItemsToFillTheView)
{
  auto list = Make<CGUIWrappingListContainer>("wraplist", "<focusposition>2</focusposition>", 400,
                                              200, 3);
  EXPECT_EQ(GuiContainerWrapList, list->GetControlType());
  // Three items cannot fill five rows, so the whole set is copied once, giving six entries.
  // GetWrapCopies() counts copied entries, not rounds, and GetItemCount() leaves them out.
  list->ValidateOffset();
  EXPECT_EQ(3, list->GetWrapCopies());
  EXPECT_EQ(6u, list->GetItems().size());
  EXPECT_EQ(3u, list->GetItemCount());
  EXPECT_NE(list->GetItems()[0], list->GetItems()[3]);
  EXPECT_EQ(list->GetItems()[0]->GetLabel(), list->GetItems()[3]->GetLabel());
  EXPECT_EQ("3", list->GetLabel(359));

  // The index is offset + cursor taken modulo the three real items: -1 + 2 = 1. After the moves
  // below, 8 + 2 = 10 gives 1 as well.
  list->ScrollToOffset(-1);
  EXPECT_EQ(-1, list->GetOffset());
  EXPECT_EQ(1, list->GetSelectedItem());
  EXPECT_EQ(1, list->ItemIndex(-1, 2));

  // Past the last real item comes the first; the offset is never clamped.
  list->SelectItem(2);
  EXPECT_EQ(0, list->GetOffset());
  EXPECT_TRUE(list->MoveDown(false));
  EXPECT_EQ(0, list->GetSelectedItem());
  for (int i = 0; i < 7; ++i)
    EXPECT_TRUE(list->MoveDown(false));
  EXPECT_EQ(8, list->GetOffset());
  EXPECT_EQ(1, list->GetSelectedItem());
  EXPECT_EQ(2, list->GetCursor());

  // Reset() has to drop the copies with the items. With no items there is no count to take a
  // remainder by, and the index falls back to 0.
  list->Reset();
  EXPECT_EQ(0, list->GetWrapCopies());
  EXPECT_TRUE(list->GetItems().empty());
  list->ValidateOffset();
  EXPECT_TRUE(list->GetItems().empty());
  EXPECT_EQ(0, list->GetSelectedItem());
  EXPECT_EQ(0, list->ItemIndex(5, 2));

  auto full = Make<CGUIWrappingListContainer>("wraplist", "", 400, 200, 6);
  full->ValidateOffset();
  EXPECT_EQ(0, full->GetWrapCopies());
}

TEST_F(GUIContainersTest, WrappingListTellsItsPageControlRealItemNumbers)
{
  auto list = Make<CGUIWrappingListContainer>(
      "wraplist", "<focusposition>2</focusposition><pagecontrol>60</pagecontrol>", 400, 200, 3);
  sent.clear();
  unsigned int now = 0;
  list->ScrollToOffset(5);
  Frame(*list, now);
  Frame(*list, now);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(GuiMsgItemSelect, sent.back().message);
  EXPECT_EQ(60, sent.back().control);
  // Item 7 of six entries is entry 1, real item 1.
  EXPECT_EQ(1, sent.back().param1);

  list->SetPageControlRange();
  EXPECT_EQ(GuiMsgLabelReset, sent.back().message);
  EXPECT_EQ(5, sent.back().param1);
  EXPECT_EQ(3, sent.back().param2);

  // The page control asks for item 2: the offset that puts it on row 2.
  CGUIMessage page(GuiMsgPageChange, 60, 50, 2);
  EXPECT_TRUE(list->OnMessage(page));
  EXPECT_EQ(0, list->GetOffset());
  EXPECT_EQ(2, list->GetSelectedItem());
}

TEST_F(GUIContainersTest, WrappingListPointerHeldOffTheFocusRowScrollsEveryTwentyFrames)
{
  auto list = Make<CGUIWrappingListContainer>("wraplist", "<focusposition>1</focusposition>", 400,
                                              200, 3);
  list->ValidateOffset();
  // On the focused row, with half a row of slack.
  EXPECT_TRUE(list->SelectItemFromPoint(CPoint(10, 25)));
  // The focus row 1 covers 40 to 80; half a row of slack makes that 20 to 100, so 25 and 95 both
  // count and nothing scrolls.
  EXPECT_TRUE(list->SelectItemFromPoint(CPoint(10, 95)));
  EXPECT_EQ(0, list->GetOffset());
  EXPECT_FALSE(list->SelectItemFromPoint(CPoint(450, 190)));

  // 2.5 rows below the focus row, limited to 1: 0.05 a frame.
  int frames = 0;
  while (list->GetOffset() == 0 && frames < 100)
  {
    EXPECT_TRUE(list->SelectItemFromPoint(CPoint(10, 180)));
    ++frames;
  }
  EXPECT_EQ(1, list->GetOffset());
  // 1 / 0.05 is 20, but adding 0.05 in floating point may reach 1 a frame sooner or later.
  EXPECT_NEAR(20, frames, 1);
}

TEST_F(GUIContainersTest, PanelGridAndTwoDimensionalMoves)
{
  auto panel = Make<CGUIPanelContainer>("panel", "", 500, 300, 12, 100, 100);
  EXPECT_EQ(GuiContainerPanel, panel->GetControlType());
  EXPECT_EQ(IGUIContainer::VIEW_TYPE_ICON, panel->GetType());
  EXPECT_EQ(5, panel->GetCellsPerRow());
  // For a panel this counts rows, 300 / 100 = 3, not cells. Twelve items at five per row also make
  // three rows, the last holding only 10 and 11.
  EXPECT_EQ(3, panel->GetItemsPerPage());
  EXPECT_EQ(3, panel->GetRowCount());
  EXPECT_FALSE(panel->HasNextPage());

  // Below 8 would be 13, which does not exist, but there is a row below, so the last item 11 is
  // taken. Wrapping up from 2 aims at column 2 of the last row, 12, and again ends at 11. Sideways
  // wraps stay in the row: 4 to 0, 5 to 9, and 10 to 11 in the short one.
  const struct
  {
    const char* move;
    bool wrap;
    int from;
    bool result;
    int to;
  } cases[] = {
      {"down", false, 8, true, 11},    {"down", false, 6, true, 11},  {"down", false, 1, true, 6},
      {"down", false, 11, false, 11},  {"down", true, 11, true, 1},   {"up", false, 7, true, 2},
      {"up", false, 2, false, 2},      {"up", true, 2, true, 11},     {"up", true, 0, true, 10},
      {"right", false, 11, false, 11}, {"right", true, 11, true, 10}, {"right", false, 3, true, 4},
      {"right", true, 4, true, 0},     {"left", false, 5, false, 5},  {"left", true, 10, true, 11},
      {"left", true, 5, true, 9},      {"left", false, 9, true, 8},
  };
  for (const auto& c : cases)
  {
    panel->SetCursor(c.from);
    bool result = false;
    const std::string move = c.move;
    if (move == "down")
      result = panel->MoveDown(c.wrap);
    else if (move == "up")
      result = panel->MoveUp(c.wrap);
    else if (move == "right")
      result = panel->MoveRight(c.wrap);
    else
      result = panel->MoveLeft(c.wrap);
    EXPECT_EQ(c.result, result) << c.move << " " << c.wrap << " from " << c.from;
    EXPECT_EQ(c.to, panel->GetSelectedItem()) << c.move << " " << c.wrap << " from " << c.from;
  }

  // Clicks: an empty cell of the last row selects nothing.
  panel->SetCursor(0);
  EXPECT_EQ(7, panel->GetCursorFromPoint(CPoint(250, 150)));
  EXPECT_EQ(-1, panel->GetCursorFromPoint(CPoint(350, 250)));
  EXPECT_FALSE(panel->SelectItemFromPoint(CPoint(350, 250)));
  EXPECT_EQ(0, panel->GetCursor());
  EXPECT_TRUE(panel->SelectItemFromPoint(CPoint(150, 250)));
  EXPECT_EQ(11, panel->GetSelectedItem());
  // Item 11 is 2 * 5 + 1: 367 gives the row, 368 the column.
  EXPECT_EQ("2", panel->GetLabel(367));
  EXPECT_EQ("1", panel->GetLabel(368));
  EXPECT_TRUE(panel->GetCondition(367, 2));
  EXPECT_TRUE(panel->GetCondition(368, 1));
}

TEST_F(GUIContainersTest, PanelScrollsByRowsAndSelectsOutsideTheView)
{
  auto panel = Make<CGUIPanelContainer>("panel", "", 500, 300, 23, 100, 100);
  EXPECT_EQ(5, panel->GetRowCount());
  EXPECT_TRUE(panel->HasNextPage());
  // Only the cells in view get layouts; the focused one its focused layout.
  panel->SetFocus(true);
  panel->SetCursor(6);
  unsigned int now = 0;
  Frame(*panel, now);
  for (int i = 0; i < 23; ++i)
  {
    const auto& item = panel->GetItems()[i];
    // Three rows of five are in view, items 0 to 14; item 6 has the focused layout in place of the
    // plain one.
    EXPECT_EQ(i < 15 && i != 6, item->GetLayout() != nullptr) << i;
    EXPECT_EQ(i == 6, item->GetFocusedLayout() != nullptr) << i;
  }
  panel->SetFocus(false);
  panel->SelectItem(22);
  // The offset counts rows, the cursor cells: five rows less three in view allow at most 2, and 22
  // - 2 * 5 = 12.
  EXPECT_EQ(2, panel->GetOffset());
  EXPECT_EQ(12, panel->GetCursor());
  EXPECT_FALSE(panel->HasNextPage());
  EXPECT_TRUE(panel->HasPreviousPage());
  panel->SelectItem(3);
  EXPECT_EQ(0, panel->GetOffset());
  EXPECT_EQ(3, panel->GetCursor());

  // Cell 13 is in the bottom row, so down scrolls a row and keeps the cursor: 1 * 5 + 13 = 18.
  panel->SetCursor(13);
  EXPECT_TRUE(panel->MoveDown(false));
  EXPECT_EQ(1, panel->GetOffset());
  EXPECT_EQ(18, panel->GetSelectedItem());
  EXPECT_TRUE(panel->MoveDown(false));
  // The cell below (23) is empty: the last item.
  EXPECT_EQ(2, panel->GetOffset());
  EXPECT_EQ(22, panel->GetSelectedItem());

  panel->SetFocus(true);
  // A page that cannot scroll further moves the cursor instead: the first action 5 brings the
  // offset to 0, the second selects the first item. Action 6 does the same towards the end.
  EXPECT_TRUE(panel->OnAction(CAction(5)));
  EXPECT_EQ(0, panel->GetOffset());
  EXPECT_TRUE(panel->OnAction(CAction(5)));
  EXPECT_EQ(0, panel->GetCursor());
  EXPECT_TRUE(panel->OnAction(CAction(6)));
  EXPECT_EQ(2, panel->GetOffset());
  EXPECT_TRUE(panel->OnAction(CAction(6)));
  EXPECT_EQ(22, panel->GetSelectedItem());
}

TEST_F(GUIContainersTest, HorizontalPanelSwapsKeysAndInfos)
{
  auto panel = Make<CGUIPanelContainer>("panel", "<orientation>horizontal</orientation>", 500, 300,
                                        12, 100, 100);
  // Columns of three scroll horizontally, five on a page.
  EXPECT_EQ(3, panel->GetCellsPerRow());
  EXPECT_EQ(5, panel->GetItemsPerPage());
  panel->SetFocus(true);
  panel->SetCursor(0);
  EXPECT_TRUE(panel->OnDown());
  EXPECT_EQ(1, panel->GetCursor());
  EXPECT_TRUE(panel->OnRight());
  EXPECT_EQ(4, panel->GetCursor());
  EXPECT_TRUE(panel->OnUp());
  EXPECT_EQ(3, panel->GetCursor());
  EXPECT_TRUE(panel->OnLeft());
  EXPECT_EQ(0, panel->GetCursor());
  // Cursor 7: column 2 along the scroll, row 1 across it.
  panel->SetCursor(7);
  // The numbers still stand for row and column on the screen: 7 is 2 * 3 + 1, column 2 and row 1.
  EXPECT_EQ("1", panel->GetLabel(367));
  EXPECT_EQ("2", panel->GetLabel(368));
  EXPECT_EQ(7, panel->GetCursorFromPoint(CPoint(250, 150)));
}

TEST_F(GUIContainersTest, PanelAnalogThresholdFollowsThePageHeight)
{
  auto panel = Make<CGUIPanelContainer>("panel", "", 500, 400, 40, 100, 100);
  EXPECT_EQ(4, panel->GetItemsPerPage());
  panel->SetFocus(true);
  const CAction down(112, 1.0f);
  // Each call adds 1.0 squared. Two of them are not enough and the third is, so the threshold for
  // four rows lies between 2 and 3, well above the 0.4 of the fixed list.
  EXPECT_FALSE(panel->OnAction(down));
  EXPECT_FALSE(panel->OnAction(down));
  EXPECT_TRUE(panel->OnAction(down));
  EXPECT_EQ(1, panel->GetOffset());
  panel->SetCursor(2);
  // 2.0 squared is 4 and passes the threshold in one call; the rest carries over, which lets the
  // 1.0 below step where a first 1.0 could not.
  const CAction up(111, 2.0f);
  EXPECT_TRUE(panel->OnAction(up));
  EXPECT_EQ(0, panel->GetOffset());
  // At the top a step moves one cell, not one row.
  EXPECT_TRUE(panel->OnAction(CAction(111, 1.0f)));
  EXPECT_EQ(1, panel->GetCursor());
}

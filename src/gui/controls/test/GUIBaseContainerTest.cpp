/*
 * Exercises the base container through a small subclass whose cursor stays trivial, so that
 * paging, scrolling, layout caching, provider refreshes, key repeat, pointer input and auto-scroll
 * can each be checked alone. The fixture wires the item and info services before a test body runs,
 * and a replaced info service records reported container moves as pairs. Tests fill a container
 * with 40-pixel rows, drive it with scroll calls, actions, pointer events or process passes, then
 * read back offsets, labels or recorded calls. Process times are passed in by hand, so the results
 * don't depend on real time.
 */
#include "gui/controls/GUIBaseContainer.h"

#include "core/FrameClock.h"
#include "core/VRINTinyXML.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/controls/IListProvider.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/lib/GUIInfoLabels.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"
#include "input/lib/PointerEventRecord.h"
#include "items/FileItem.h"
#include "testsupport/ScopedServices.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// The base with the simplest cursor: a selection puts the item on the first
// row.
class CTestContainer : public CGUIBaseContainer
{
public:
  explicit CTestContainer(float height, int cacheItems = 4, int orientation = 1)
      : CGUIBaseContainer(10000, 50, 0, 0, 400, height, orientation, CSmoothScroller(200, nullptr),
                          cacheItems)
  {}
  CTestContainer* Clone() const override { return nullptr; }
  // Each request is recorded before the range check, so a negative item shows up in selections
  // while cursor and offset stay as they were. For item 3 the cursor is 0 and the offset 3, which
  // keeps the selected index, offset plus cursor, at 3.
  void SelectItem(int item) override
  {
    selections.push_back(item);
    if (item < 0)
      return;
    SetCursor(0);
    SetOffset(item);
  }
  // Counts the step without moving anything, so a test can tell how many steps the base asked for
  // while the offset stays put. Returning true reports that the step succeeded.
  bool MoveDown(bool wrap) override
  {
    ++downs;
    lastWrap = wrap;
    return true;
  }
  bool MoveUp(bool wrap) override
  {
    ++ups;
    lastWrap = wrap;
    return true;
  }
  std::vector<int> selections;
  int downs = 0;
  int ups = 0;
  bool lastWrap = false;
};

// A provider whose next item set the test hands it.
class CHandedProvider : public IListProvider
{
public:
  CHandedProvider() : IListProvider(10000) {}
  // Reports a change once: the exchange clears the flag as it is read. A test must set changed
  // again for each refresh, and must fill next before that.
  bool Update(bool) override { return std::exchange(changed, false); }
  void Fetch(std::vector<std::shared_ptr<CGUIListItem>>& items) override { items = next; }
  bool OnClick(const std::shared_ptr<CGUIListItem>&) override { return false; }
  bool AlwaysFocusDefaultItem() const override { return always; }
  std::vector<std::shared_ptr<CGUIListItem>> next;
  bool changed = false;
  bool always = false;
};

// Loads a single layout from an XML fragment and returns it as a list of one. The focused argument
// goes with the kind of element passed in, as the two calls in Fill show.
std::vector<CGUIListItemLayout> Layouts(const std::string& xml, bool focused)
{
  CVRINTinyXML document;
  document.Parse(xml);
  std::vector<CGUIListItemLayout> layouts(1);
  layouts.front().LoadLayout(document.RootElement(), 10000, focused);
  return layouts;
}

std::vector<std::shared_ptr<CGUIListItem>> Items(int count)
{
  std::vector<std::shared_ptr<CGUIListItem>> items;
  for (int i = 0; i < count; ++i)
  {
    auto item = std::make_shared<CFileItem>();
    item->SetLabel("item " + std::to_string(i));
    items.push_back(item);
  }
  return items;
}

class GUIBaseContainerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(), false);
    // Items create and drop their layouts through these services, so they are wired before a test
    // adds any item.
    m_items.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    // Stores the control id with the signed value, so a test can check both who moved and in which
    // direction.
    m_info.Update([this](GUIInfoManagerServices& info) {
      info.setContainerMoving = [this](int control, int value) {
        moves.emplace_back(control, value);
      };
    });
  }

  // Rows of 40 and a focused row of the given size.
  static void Fill(CTestContainer& container, int count, float focusedHeight = 40)
  {
    // Both layouts are set before items are added and UpdateLayout runs, because the page size
    // comes from the row heights: a height of 400 with rows of 40 gives 10 items per page. Items
    // already in the container are kept, and the new ones go after them.
    container.SetLayouts(
        Layouts(R"(<itemlayout width="400" height="40"/>)", false),
        Layouts("<focusedlayout width=\"400\" height=\"" + std::to_string(focusedHeight) + "\"/>",
                true));
    for (const auto& item : Items(count))
      container.AddItem(item);
    container.UpdateLayout();
  }

  // An item counts when it holds either kind of layout, so a focused row that has only its focused
  // layout isn't missed.
  static std::vector<int> WithLayouts(const CTestContainer& container)
  {
    std::vector<int> indices;
    const auto& items = container.GetItems();
    for (size_t i = 0; i < items.size(); ++i)
    {
      if (items[i]->GetLayout() != nullptr || items[i]->GetFocusedLayout() != nullptr)
        indices.push_back(static_cast<int>(i));
    }
    return indices;
  }

  // Both ends are included: Range(48, 63) has 16 entries.
  static std::vector<int> Range(int first, int last)
  {
    std::vector<int> range;
    for (int i = first; i <= last; ++i)
      range.push_back(i);
    return range;
  }

  // Control id first, then the reported direction and distance: positive towards the end of the
  // list, negative towards its start.
  std::vector<std::pair<int, int>> moves;
  testsupport::CScopedServices<GUIListItemServices> m_items;
  testsupport::CScopedServices<GUIInfoManagerServices> m_info;
};

} // namespace

TEST_F(GUIBaseContainerTest, OnlyTheRowsInViewAndTheCacheHoldLayouts)
{
  CTestContainer container(400);
  Fill(container, 100);
  EXPECT_EQ(10, container.GetItemsPerPage());
  CDirtyRegionList dirty;
  // Row 54 comes first so that the second scroll runs backwards and has to release rows laid out
  // further down.
  container.ScrollToOffset(54);
  container.DoProcess(1000, dirty);
  container.ScrollToOffset(50);
  container.DoProcess(2000, dirty);
  EXPECT_EQ(50, container.GetOffset());
  // Rows 50 to 59 are in view. The window adds two rows before them and four after, 16 in all,
  // with a cache of 4.
  EXPECT_EQ(Range(48, 63), WithLayouts(container));
}

// Layouts are freed without walking the list: what was laid out anywhere,
// and what came in already laid out, still goes when it leaves the window.
TEST_F(GUIBaseContainerTest, LayoutsLeaveWithTheirRowsWhereverTheyWere)
{
  CTestContainer container(400);
  Fill(container, 1000);
  CDirtyRegionList dirty;
  unsigned int time = 1000;
  // The offsets mix far jumps in both directions with single steps, so rows laid out around 0, 500
  // and 990 must all have been released by the end. At offset 22 the view is 22 to 31, and two
  // rows on each side give 20 to 33.
  for (const int offset : {0, 500, 990, 20, 21, 22})
  {
    container.ScrollToOffset(offset);
    container.DoProcess(time += 1000, dirty);
  }
  EXPECT_EQ(Range(20, 33), WithLayouts(container));

  // An item laid out by another list, appended far beyond the window.
  CTestContainer other(400);
  Fill(other, 10);
  other.DoProcess(time += 1000, dirty);
  // The layout belongs to the shared item and not to the list, so the first container receives it
  // already laid out, at index 1000 while its view starts at 22.
  const auto laidOut = other.GetItems()[3];
  ASSERT_NE(laidOut->GetLayout(), nullptr);
  container.AddItem(laidOut);
  container.DoProcess(time += 1000, dirty);
  EXPECT_EQ(laidOut->GetLayout(), nullptr);
}

// A focused row of 600 in a view of 400 leaves no room for ordinary rows, yet the page size must
// not fall to zero or below.
TEST_F(GUIBaseContainerTest, AFocusedRowLargerThanTheViewLeavesOneItemPerPage)
{
  CTestContainer container(400);
  Fill(container, 5, 600);
  EXPECT_EQ(1, container.GetItemsPerPage());
}

TEST_F(GUIBaseContainerTest, ListItemsByOffsetWrapOnlyWhenAsked)
{
  CTestContainer container(400);
  Fill(container, 30);
  const auto& items = container.GetItems();
  // With the selection at 0, offset -1 lies before the list: the wrap flag turns it into the last
  // item, and without the flag there is no item.
  EXPECT_EQ(items.back(), container.GetListItem(-1, GUIINFO::INFOFLAG_LISTITEM_WRAP));
  EXPECT_EQ(nullptr, container.GetListItem(-1));
  EXPECT_EQ(items[1], container.GetListItem(1));

  container.ScrollToOffset(5);
  CDirtyRegionList dirty;
  container.DoProcess(1000, dirty);
  container.SetCursor(2);
  // The selected index is 5 + 2 = 7, so a relative offset of 1 gives item 8. Counted by position
  // it starts from the first visible row instead, 5 + 1 = 6.
  EXPECT_EQ(items[8], container.GetListItem(1));
  EXPECT_EQ(items[6], container.GetListItem(1, GUIINFO::INFOFLAG_LISTITEM_POSITION));
  // The absolute flag wins over the position flag.
  EXPECT_EQ(items[1], container.GetListItem(1, GUIINFO::INFOFLAG_LISTITEM_POSITION |
                                                   GUIINFO::INFOFLAG_LISTITEM_ABSOLUTE));

  // With no items at all, even offset 0 has to give null instead of indexing the list.
  CTestContainer empty(400);
  EXPECT_EQ(nullptr, empty.GetListItem(0));
}

TEST_F(GUIBaseContainerTest, AParentFolderItemIsNotCounted)
{
  CTestContainer container(400);
  auto parent = std::make_shared<CFileItem>("..", true);
  parent->SetLabel("..");
  // The parent item is added before Fill so that it takes index 0. The container then holds 25
  // items, of which 24 are counted.
  container.AddItem(parent);
  Fill(container, 24);
  EXPECT_TRUE(container.GetCondition(341, 0));
  EXPECT_EQ("24", container.GetLabel(359));
  EXPECT_EQ("0", container.GetLabel(364));
  // Index 1 is the first real item, so its number reads 1 and not 2; with the parent selected the
  // same label read 0.
  container.SelectItem(1);
  EXPECT_EQ("1", container.GetLabel(364));
  EXPECT_EQ("3", container.GetLabel(374));
  EXPECT_EQ("0", container.GetLabel(369));
  EXPECT_EQ("", container.GetLabel(1));
}

TEST_F(GUIBaseContainerTest, AProviderRefreshKeepsTheSelectedItemByIdentity)
{
  CTestContainer container(400);
  // Sets the layouts but adds no items, leaving the content to the provider.
  Fill(container, 0);
  auto provider = std::make_unique<CHandedProvider>();
  // The container takes ownership below. This raw pointer remains usable only as long as the
  // container keeps that provider.
  CHandedProvider* handed = provider.get();
  container.SetListProvider(std::move(provider));

  const auto items = Items(6);
  handed->next = items;
  handed->changed = true;
  // The visibility pass is what asks the provider for changes and fetches the new set.
  container.UpdateVisibility();
  container.SelectItem(3);

  // Moved to the front: selected at its new place.
  handed->next = {items[3], items[0], items[1]};
  handed->changed = true;
  container.UpdateVisibility();
  EXPECT_EQ(0, container.GetSelectedItem());
  EXPECT_EQ(items[3], container.GetListItem(0));

  // Dropped while the selection lay past the new end: the last item.
  container.SelectItem(2);
  handed->next = {items[0]};
  handed->changed = true;
  container.UpdateVisibility();
  EXPECT_EQ(0, container.selections.back());

  std::vector<CControlState> states;
  container.SaveStates(states);
  ASSERT_EQ(1u, states.size());
  EXPECT_EQ(50, states[0].m_id);
  // A provider that always focuses its default item leaves no position worth restoring, so no
  // state is saved.
  handed->always = true;
  states.clear();
  container.SaveStates(states);
  EXPECT_TRUE(states.empty());
}

TEST_F(GUIBaseContainerTest, ALongJumpAnimatesOnlyItsLastRows)
{
  CTestContainer container(8 * 40);
  Fill(container, 200);
  ASSERT_EQ(8, container.GetItemsPerPage());
  container.ScrollToOffset(100);
  // From 0 to 100 the scroll position is first put at row 98, 3920 pixels, and only the last two
  // rows are animated. The offset is already the target, and the reported move is the remaining 2.
  EXPECT_EQ(98 * 40.0f, container.GetScrollValue());
  EXPECT_EQ(100, container.GetOffset());
  EXPECT_EQ((std::vector<std::pair<int, int>>{{50, 2}}), moves);

  // A request past the end is clamped to the last full page: 200 - 8 = 192. The following jump
  // back to 99 again leaves two rows to animate, reported as -2.
  container.ScrollToOffset(1000);
  EXPECT_EQ(192, container.GetOffset());
  container.ScrollToOffset(99);
  EXPECT_EQ(-2, moves.back().second);
}

TEST_F(GUIBaseContainerTest, AListShorterThanAPageStaysAtItsStart)
{
  CTestContainer container(400);
  Fill(container, 3);
  // Three rows on a page of ten would put the last page at 3 - 10 = -7, so the upper limit must
  // itself be held at 0.
  for (int requested : {-5, 0, 2, 50})
  {
    container.ScrollToOffset(requested);
    EXPECT_EQ(0, container.GetOffset()) << requested;
  }
  EXPECT_TRUE(moves.empty());
}

TEST_F(GUIBaseContainerTest, NoMoveIsReportedRightAfterAReset)
{
  CTestContainer container(400);
  Fill(container, 50);
  container.Reset();
  for (const auto& item : Items(50))
    container.AddItem(item);
  // The offset changes at once, but the scroll is silent until a process pass has run after the
  // reset. The second scroll comes after such a pass and is reported.
  container.ScrollToOffset(10);
  EXPECT_EQ(10, container.GetOffset());
  EXPECT_TRUE(moves.empty());
  CDirtyRegionList dirty;
  container.DoProcess(1000, dirty);
  container.ScrollToOffset(12);
  EXPECT_EQ(1u, moves.size());
}

TEST_F(GUIBaseContainerTest, AHeldKeySpeedsUpToTheWholeListInSevenSeconds)
{
  CTestContainer container(400);
  // 700 rows in seven seconds are 100 a second, which is two rows in each 20 ms frame and 20 over
  // the ten frames below.
  Fill(container, 700);
  container.SetFocus(true);
  const CAction down(4, "down", CKey(0xF001, 3000));
  // The frame clock never goes back: start past wherever it stands.
  unsigned int now = CFrameClock::GetFrameTime() + 100000;
  CFrameClock::AdvanceFrameClock(true, true, 50.0f, now);
  // A press that is not held starts the count afresh.
  container.OnAction(CAction(4, "down", CKey(0xF001, 0)));
  container.downs = 0;
  for (int frame = 0; frame < 10; ++frame)
  {
    now += 20;
    CFrameClock::AdvanceFrameClock(true, true, 50.0f, now);
    EXPECT_TRUE(container.OnAction(down));
  }
  // Two rows a frame, give or take the rounding of the accumulator.
  EXPECT_NEAR(20, container.downs, 1);

  // Just past the threshold: ten rows a second.
  container.downs = 0;
  const CAction early(4, "down", CKey(0xF001, 101));
  // Fifty frames of 20 ms make one second. At this rate a frame earns only a fifth of a row, so
  // the fractions have to carry over from frame to frame.
  for (int frame = 0; frame < 50; ++frame)
  {
    now += 20;
    CFrameClock::AdvanceFrameClock(true, true, 50.0f, now);
    container.OnAction(early);
  }
  EXPECT_NEAR(10, container.downs, 1);

  // Across the orientation a held key is not accelerated.
  container.downs = 0;
  container.OnAction(CAction(1, "left", CKey(0xF002, 3000)));
  EXPECT_EQ(0, container.downs + container.ups);

  container.SetFocus(false);
  EXPECT_FALSE(container.OnAction(down));
  EXPECT_EQ(0, container.downs);
}

TEST_F(GUIBaseContainerTest, APanSettlesOnTheNearestRow)
{
  // A drag of 2.5 rows is 100 pixels and settles forward on row 3; 2.4 rows are 96 pixels and
  // settle back on row 2. The direction is the sign of that last correction, not of the drag.
  struct Case
  {
    float rows;
    int settled;
    int direction;
  };
  for (const Case& c : {Case{2.5f, 3, 1}, Case{2.4f, 2, -1}})
  {
    SCOPED_TRACE(c.rows);
    CTestContainer container(400);
    Fill(container, 50);
    moves.clear();
    CDirtyRegionList dirty;
    container.DoProcess(1000, dirty);
    EXPECT_EQ(4, container.OnMouseEvent(CPoint(), CPointerEventRecord(500)));
    container.OnMouseEvent(CPoint(), CPointerEventRecord(504, 0, 0, 0, -c.rows * 40));
    container.OnMouseEvent(CPoint(), CPointerEventRecord(599));
    EXPECT_EQ(c.settled, container.GetOffset());
    // Following the pointer is not reported as a move; only the settling scroll at the end is.
    ASSERT_EQ(1u, moves.size());
    EXPECT_GT(moves[0].second * c.direction, 0);
  }
}

TEST_F(GUIBaseContainerTest, TheWheelScrollsByOneRow)
{
  CTestContainer container(400);
  Fill(container, 50);
  EXPECT_EQ(EventResultHandled, container.OnMouseEvent(CPoint(), CPointerEventRecord(105)));
  EXPECT_EQ(1, container.GetOffset());
  container.OnMouseEvent(CPoint(), CPointerEventRecord(104));
  EXPECT_EQ(0, container.GetOffset());
  EXPECT_EQ(EventResultUnhandled, container.OnMouseEvent(CPoint(), CPointerEventRecord(300)));
}

TEST_F(GUIBaseContainerTest, AutoScrollMovesOncePerPeriodWhileItsConditionHolds)
{
  auto condition = std::make_shared<bool>(true);
  // Reads a flag shared with the test, so the condition can be flipped after the container has
  // taken it.
  struct CFlag : INFO::InfoBool
  {
    explicit CFlag(std::shared_ptr<bool> flag) : InfoBool("flag", 0), value(std::move(flag)) {}
    void Update(const CGUIListItem*) override { m_value = *value; }
    std::shared_ptr<bool> value;
  };
  auto info = std::make_shared<CFlag>(condition);
  m_info.Update([info](GUIInfoManagerServices& table) {
    // Returns the same condition whatever the expression. It has to be in place before
    // SetAutoScrolling is given the XML that names one.
    table.registerCondition = [info](const std::string&, int) -> INFO::InfoPtr {
      info->SetDirty();
      return info;
    };
  });
  CVRINTinyXML document;
  document.Parse(R"(<control><autoscroll time="5000" reverse="false">flag</autoscroll></control>)");
  CTestContainer container(400);
  Fill(container, 50);
  container.SetAutoScrolling(document.RootElement());

  CDirtyRegionList dirty;
  for (unsigned int now = 20; now <= 20000; now += 20)
  {
    // The flag is marked dirty each frame so that the condition is evaluated afresh and not
    // answered from its last value.
    info->SetDirty();
    container.Process(now, dirty);
  }
  // Reversed by the attribute's presence alone.
  EXPECT_EQ(0, container.downs);
  // The frames span 20 to 20000, or 19980 ms, just short of four periods of 5000, hence three
  // moves.
  EXPECT_EQ(3, container.ups);

  *condition = false;
  for (unsigned int now = 20020; now <= 40000; now += 20)
  {
    info->SetDirty();
    container.Process(now, dirty);
  }
  EXPECT_EQ(3, container.ups);
}

/*
 * Checks a scroll bar from three sides: the size and place of its bar, paging by actions and
 * messages, and clicks and drags on the track. Page size, item count and offset reach the control
 * as messages, and a Step follows so that the layout is current before it is read. Offset changes
 * made by the user come back as page-change notifications, which Reports filters out of the
 * messages recorded in m_sent.
 */
#include "gui/controls/GUIScrollBar.h"
#include "gui/controls/test/ValueControlTest.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"

#include <memory>

#include <gtest/gtest.h>

namespace
{

class GUIScrollBarTest : public ValueControlTest
{
protected:
  // A vertical track of 400 at y 100.
  std::unique_ptr<CGUIScrollBar> Bar(int pageSize, int numItems, int orientation = 1,
                                     bool showOnePage = true)
  {
    auto bar = std::make_unique<CGUIScrollBar>(
        1, 60, 10, 100, orientation ? 20 : 400, orientation ? 400 : 20, CTextureInfo(),
        CTextureInfo(), CTextureInfo(), CTextureInfo(), CTextureInfo(), orientation, showOnePage);
    CGUIMessage range(GuiMsgLabelReset, 50, 60, pageSize, numItems);
    bar->OnMessage(range);
    bar->AllocResources();
    Step(*bar);
    return bar;
  }
  static void At(CGUIScrollBar& bar, int offset)
  {
    CGUIMessage select(GuiMsgItemSelect, 50, 60, offset);
    bar.OnMessage(select);
    Step(bar);
  }
  // Keeps just the page changes that name control 60, in the order sent; param2 is the new offset.
  std::vector<int> Reports() const
  {
    std::vector<int> offsets;
    for (const SentMessage& sent : m_sent)
      if (sent.message == GuiMsgNotifyAll && sent.param1 == GuiMsgPageChange && sent.control == 60)
        offsets.push_back(sent.param2);
    return offsets;
  }
};

TEST_F(GUIScrollBarTest, TheBarShowsTheShareAndPlaceOfThePage)
{
  // The length is the page's share of the track: 10 of 100 items gives 400 * 0.1 = 40. The place
  // is the offset's share: 45 of 100 gives 180 below the start at 100. One item of 1000 would give
  // 0.4 and is raised to 8.
  const struct
  {
    int pageSize, numItems, offset;
    float length, position;
  } cases[] = {
      {10, 100, 0, 40, 100},
      {10, 100, 45, 40, 100 + 180},
      {10, 100, 90, 40, 100 + 360},
      // Never shorter than the nib image and 8.
      {1, 1000, 0, 8, 100},
      {0, 0, 0, 8, 100},
      // All of it fits: the bar fills the track from its start.
      {100, 100, 0, 400, 100},
      // A page larger than the content keeps the bar inside its track.
      {20, 10, 5, 400, 100},
  };
  for (const auto& c : cases)
  {
    auto bar = Bar(c.pageSize, c.numItems);
    At(*bar, c.offset);
    EXPECT_FLOAT_EQ(c.length, bar->GetBar().GetHeight()) << c.pageSize << "/" << c.numItems;
    EXPECT_FLOAT_EQ(c.position, bar->GetBar().GetYPosition()) << c.pageSize << "/" << c.numItems;
  }

  auto hidden = Bar(100, 100, 1, false);
  EXPECT_FALSE(hidden->IsVisible());
  EXPECT_TRUE(Bar(10, 100, 1, false)->IsVisible());
}

TEST_F(GUIScrollBarTest, PageMovesStopAtTheEnds)
{
  auto bar = Bar(10, 100);
  // A page of 10 from 85 would reach 95, but the last offset is 100 - 10 = 90. The two moves after
  // that change nothing, so 90 is reported once.
  At(*bar, 85);
  EXPECT_TRUE(bar->OnAction(CAction(4)));
  EXPECT_EQ(90, bar->GetOffset());
  EXPECT_FALSE(bar->Move(1));
  CGUIMessage pageDown(GuiMsgPageDown, 50, 60);
  EXPECT_TRUE(bar->OnMessage(pageDown));
  EXPECT_EQ(std::vector<int>{90}, Reports());
  EXPECT_EQ(1, m_sent.front().sender) << "from the window";

  // Across the bar the direction navigates instead.
  m_sent.clear();
  auto horizontal = Bar(10, 100, 0);
  horizontal->SetFocus(true);
  horizontal->OnAction(CAction(3));
  EXPECT_TRUE(Reports().empty());
  ASSERT_EQ(1u, m_sent.size());
  EXPECT_EQ(GuiMsgMove, m_sent[0].message);
  EXPECT_TRUE(horizontal->OnAction(CAction(2)));
  EXPECT_EQ(10, horizontal->GetOffset());
  // The answer to this gesture depends on the orientation: 16 for the horizontal bar, 8 for the
  // vertical one.
  EXPECT_EQ(16, horizontal->OnMouseEvent(CPoint(0, 0), CPointerEventRecord(ActionGestureNotify)));
  EXPECT_EQ(8, bar->OnMouseEvent(CPoint(0, 0), CPointerEventRecord(ActionGestureNotify)));
}

TEST_F(GUIScrollBarTest, ClicksAndCapturedDragsSetTheOffset)
{
  auto bar = Bar(10, 100);
  // At y 300 the middle of the 40 long bar goes under the pointer: (300 - 100 - 20) / 400 * 100 =
  // 45. The ends are clamped to 0 and 90.
  const struct
  {
    float y;
    int offset;
  } clicks[] = {{100, 0}, {500, 90}, {300, 45}};
  for (const auto& click : clicks)
  {
    EXPECT_EQ(EventResultHandled,
              bar->OnMouseEvent(CPoint(15, click.y), CPointerEventRecord(ActionMouseLeftClick)));
    EXPECT_EQ(click.offset, bar->GetOffset()) << click.y;
  }
  // The track ends at y 500, so this click misses it.
  EXPECT_EQ(EventResultUnhandled,
            bar->OnMouseEvent(CPoint(15, 600), CPointerEventRecord(ActionMouseLeftClick)));

  m_sent.clear();
  // The x of 500 and two of the y values lie off the track. The drag still sets the offset,
  // clamped to 0 or 90.
  const struct
  {
    float y;
    unsigned int state;
    int offset;
  } drag[] = {{300, 1, 45}, {-200, 2, 0}, {900, 2, 90}, {300, 3, 45}};
  for (const auto& step : drag)
  {
    bar->OnMouseEvent(CPoint(500, step.y),
                      CPointerEventRecord(ActionMouseDrag, 500, step.y, 0, 0, step.state));
    EXPECT_EQ(step.offset, bar->GetOffset()) << step.y;
  }
  const std::vector<SentMessage> captures = Sent(GuiMsgExclusiveMouse);
  // The first message claims the mouse for control 60, the second gives it up with sender 0.
  ASSERT_EQ(2u, captures.size());
  EXPECT_EQ(60, captures[0].sender);
  EXPECT_EQ(0, captures[1].sender);
  EXPECT_EQ((std::vector<int>{0, 90, 45}), Reports()) << "45 was already the offset at the start";

  // A bar that fills its track stays at the start.
  auto full = Bar(100, 100);
  EXPECT_FALSE(full->SetFromPosition(CPoint(15, 300)));
  EXPECT_EQ(0, full->GetOffset());
}

} // namespace

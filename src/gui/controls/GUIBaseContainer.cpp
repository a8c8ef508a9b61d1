/*
 * Base behaviour of scrolling item lists. m_offset is the row the view is heading for, m_scroller
 * the animated position that catches up with it, and m_cursor the place of the selection within
 * the page. Items arrive from a list provider, polled in UpdateVisibility, or through a bind
 * message. In each frame Process advances the scroller and prepares a layout for the rows in and
 * near the view, and Render then walks the same rows with the same arithmetic. Input ends in
 * moves, scrolls or selections, which feed those same fields.
 */
#include "gui/controls/GUIBaseContainer.h"

#include "core/CharsetConverter.h"
#include "core/FrameClock.h"
#include "core/NumberUtils.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/controls/IListProvider.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace
{

// The format must take a 64-bit argument. 32 bytes are ample for one with its sign, and snprintf
// cuts off longer text.
std::string Format(const char* format, long long value)
{
  char text[32];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

// The first layout whose condition holds wins. If none does, the first one is used, so the result
// is null only for an empty list.
CGUIListItemLayout* ChooseLayout(std::vector<CGUIListItemLayout>& layouts)
{
  for (CGUIListItemLayout& layout : layouts)
  {
    if (layout.CheckCondition())
      return &layout;
  }
  return layouts.empty() ? nullptr : &layouts.front();
}

} // namespace

CGUIBaseContainer::CGUIBaseContainer(int parentID, int controlID, float posX, float posY,
                                     float width, float height, int orientation,
                                     const CSmoothScroller& scroller, int preloadItems)
    : IGUIContainer(parentID, controlID, posX, posY, width, height), m_orientation(orientation),
      m_scroller(scroller), m_cacheItems(preloadItems), m_scrollTimer(true),
      m_lastScrollStartTimer(true), m_pageChangeTimer(true), m_matchTimer(true),
      m_scrollDuration(scroller.GetDuration())
{}

// Written out member by member: a new member must be added here, or copies start with its default.
// The items are shared with the original, and the list provider is not carried over.
CGUIBaseContainer::CGUIBaseContainer(const CGUIBaseContainer& other)
    : IGUIContainer(other), m_renderOffset(other.m_renderOffset),
      m_analogScrollCount(other.m_analogScrollCount), m_lastHoldTime(other.m_lastHoldTime),
      m_orientation(other.m_orientation), m_itemsPerPage(other.m_itemsPerPage),
      m_items(other.m_items), m_lastItem(other.m_lastItem), m_pageControl(other.m_pageControl),
      m_layouts(other.m_layouts), m_focusedLayouts(other.m_focusedLayouts),
      m_scroller(other.m_scroller), m_wasReset(other.m_wasReset),
      m_letterOffsets(other.m_letterOffsets), m_autoScrollCondition(other.m_autoScrollCondition),
      m_autoScrollMoveTime(other.m_autoScrollMoveTime),
      m_autoScrollDelayTime(other.m_autoScrollDelayTime),
      m_autoScrollIsReversed(other.m_autoScrollIsReversed),
      m_lastRenderTime(other.m_lastRenderTime), m_cursor(other.m_cursor), m_offset(other.m_offset),
      m_cacheItems(other.m_cacheItems), m_scrollTimer(other.m_scrollTimer),
      m_lastScrollStartTimer(other.m_lastScrollStartTimer),
      m_pageChangeTimer(other.m_pageChangeTimer), m_clickActions(other.m_clickActions),
      m_focusActions(other.m_focusActions), m_unfocusActions(other.m_unfocusActions),
      m_matchTimer(other.m_matchTimer), m_matchTimerRunning(other.m_matchTimerRunning),
      m_match(other.m_match), m_scrollItemsPerFrame(other.m_scrollItemsPerFrame),
      m_scrollDuration(other.m_scrollDuration), m_scrollTimerRunning(other.m_scrollTimerRunning),
      m_lastScrollStartRunning(other.m_lastScrollStartRunning),
      m_pageChangeRunning(other.m_pageChangeRunning)
{
  // The chosen layouts point into the copied vectors, at the same places.
  if (other.m_layout != nullptr)
    m_layout = &m_layouts[other.m_layout - other.m_layouts.data()];
  if (other.m_focusedLayout != nullptr)
    m_focusedLayout = &m_focusedLayouts[other.m_focusedLayout - other.m_focusedLayouts.data()];
}

CGUIBaseContainer::~CGUIBaseContainer()
{
  // Destroys the provider first, while the other members still exist.
  m_listProvider.reset();
}

// Has to run before the layouts are chosen: adding to the vectors may move their elements, and
// m_layout and m_focusedLayout point straight into them.
void CGUIBaseContainer::LoadLayouts(const TiXmlElement* element)
{
  for (const TiXmlElement* child = element->FirstChildElement("itemlayout"); child != nullptr;
       child = child->NextSiblingElement("itemlayout"))
    m_layouts.emplace_back().LoadLayout(child, GetParentID(), false);
  for (const TiXmlElement* child = element->FirstChildElement("focusedlayout"); child != nullptr;
       child = child->NextSiblingElement("focusedlayout"))
    m_focusedLayouts.emplace_back().LoadLayout(child, GetParentID(), true);
}

void CGUIBaseContainer::SetLayouts(std::vector<CGUIListItemLayout> layouts,
                                   std::vector<CGUIListItemLayout> focusedLayouts)
{
  // Both point into the vectors replaced below. Being null also makes the next CalculateLayout see
  // a change and work out the page size again.
  m_layout = nullptr;
  m_focusedLayout = nullptr;
  m_layouts = std::move(layouts);
  m_focusedLayouts = std::move(focusedLayouts);
}

void CGUIBaseContainer::LoadListProvider(const TiXmlElement* element, int defaultItem,
                                         bool defaultAlways)
{
  m_listProvider = IListProvider::CreateFromXml(element, GetParentID());
  // Without a "defaultcontrol" of its own the container keeps the default
  // that its content names.
  if (m_listProvider != nullptr && element->FirstChildElement("defaultcontrol") != nullptr)
    m_listProvider->SetDefaultItem(defaultItem, defaultAlways);
}

void CGUIBaseContainer::SetListProvider(std::unique_ptr<IListProvider> provider)
{
  m_listProvider = std::move(provider);
}

void CGUIBaseContainer::ChooseLayouts()
{
  m_layout = ChooseLayout(m_layouts);
  m_focusedLayout = ChooseLayout(m_focusedLayouts);
}

void CGUIBaseContainer::CalculateLayout()
{
  CGUIListItemLayout* oldLayout = m_layout;
  CGUIListItemLayout* oldFocusedLayout = m_focusedLayout;
  ChooseLayouts();
  if (m_layout == nullptr || m_focusedLayout == nullptr)
    return;
  if (oldLayout == m_layout && oldFocusedLayout == m_focusedLayout)
    return;

  const float viewLength = m_orientation == 1 ? m_height : m_width;
  // One row is the focused one and the rest have the plain size: a view of 700 with a focused row
  // of 100 and plain rows of 50 gives 12, and 13 with the focused row. A focused row larger than
  // the view gives a negative number, which counts as a page of one.
  const float rows = std::trunc((viewLength - m_focusedLayout->Size(m_orientation)) /
                                m_layout->Size(m_orientation));
  // Layout sizes are at least 1 and bounded, so the quotient fits an int.
  m_itemsPerPage = rows < 0.0f ? 1 : static_cast<int>(rows) + 1;
  // The same offset lies elsewhere once the row size changes, so the position jumps there without
  // an animation.
  m_scroller.SetValue(m_offset * m_layout->Size(m_orientation));
}

void CGUIBaseContainer::UpdateLayout(bool refreshAllItems)
{
  if (refreshAllItems)
  {
    // The items hold layouts copied from the earlier choice; once freed, they are made again from
    // the new one in ProcessItem.
    for (const ItemPtr& item : m_items)
      item->FreeMemory();
  }
  CalculateLayout();
  SetPageControlRange();
  MarkDirtyRegion();
}

void CGUIBaseContainer::UpdateVisibility(const CGUIListItem* item)
{
  CGUIControl::UpdateVisibility(item);
  // Asks the base class and not this class's own CanFocus, which refuses an empty container that
  // is not updating. With that one, such a container would never poll its provider and so never
  // fill.
  if (!IsVisible() && !CGUIControl::CanFocus())
    return;
  // A new choice is made once a layout in use no longer meets its condition, not when another one
  // starts to.
  if ((m_layout != nullptr && !m_layout->CheckCondition()) ||
      (m_focusedLayout != nullptr && !m_focusedLayout->CheckCondition()))
  {
    // The page size may change with the layout, so the selection is remembered as an item index
    // and applied again afterwards.
    const int selected = GetSelectedItem();
    UpdateLayout(true);
    SelectItem(selected);
  }
  UpdateListProvider();
}

void CGUIBaseContainer::UpdateListProvider(bool forceRefresh)
{
  if (m_listProvider == nullptr)
    return;
  if (m_listProvider->Update(forceRefresh))
  {
    const int selected = GetSelectedItem();
    // Serves as an identity only. Reset may release the item, so it is compared but not
    // dereferenced from there on.
    const CGUIListItem* selectedObject = selected >= 0 &&
                                                 selected < static_cast<int>(m_items.size())
                                             ? m_items[selected].get()
                                             : nullptr;
    Reset();
    m_listProvider->Fetch(m_items);
    ForgetLaidOut();
    SetPageControlRange();
    bool found = false;
    // The selection follows its item: if the object at index 4 comes back at 6, then 6 is
    // selected. At an unchanged index nothing needs doing.
    for (size_t i = 0; selectedObject != nullptr && i < m_items.size(); ++i)
    {
      if (m_items[i].get() != selectedObject)
        continue;
      found = true;
      if (static_cast<int>(i) != selected)
      {
        SelectItem(static_cast<int>(i));
        break;
      }
    }
    // The selected item is gone and the list has become shorter: an index of 9 with 6 items left
    // moves to 5. An index still in range is kept and then shows another item.
    if (!found && selected >= static_cast<int>(m_items.size()))
      SelectItem(static_cast<int>(m_items.size()) - 1);
    SetInvalid();
  }
  // Runs even when the provider reports no change, so the cost of building the index counts on
  // each call.
  BuildLetterIndex();
}

std::pair<int, int> CGUIBaseContainer::GetCacheCounts() const
{
  // Gives the extra rows to prepare before and after the view. While scrolling they all go to the
  // side being moved to; at rest they are split, and an odd number loses one: 5 gives 2 and 2.
  if (m_scroller.GetDelta() > 0.0f)
    return {0, m_cacheItems};
  if (m_scroller.GetDelta() < 0.0f)
    return {m_cacheItems, 0};
  return {m_cacheItems / 2, m_cacheItems / 2};
}

// Frees the layouts outside the rows from keepStart to keepEnd, both included. The remembered
// range bounds the loops, so a long list is not walked in each frame. With 10 to 30 laid out and
// 15 to 35 to keep, only 10 to 14 are freed.
void CGUIBaseContainer::FreeItemLayouts(int keepStart, int keepEnd)
{
  const int count = static_cast<int>(m_items.size());
  if (keepStart < keepEnd)
  {
    const int low = std::max(m_laidOutLow, 0);
    const int high = std::min(m_laidOutHigh, count - 1);
    for (int i = low; i < std::min(keepStart, high + 1); ++i)
      m_items[i]->FreeMemory();
    for (int i = std::max(keepEnd + 1, low); i <= high; ++i)
      m_items[i]->FreeMemory();
    // From here on nothing outside this window holds a layout; NoteLaidOut widens the range again
    // as rows are processed.
    m_laidOutLow = std::max(keepStart, 0);
    m_laidOutHigh = keepEnd;
    return;
  }
  // A window across the wrap: what it keeps are two runs at the ends.
  for (int i = std::max(keepEnd + 1, 0); i < std::min(keepStart, count); ++i)
    m_items[i]->FreeMemory();
  // One range cannot describe two runs, so the next call has to consider the whole list.
  ForgetLaidOut();
}

void CGUIBaseContainer::NoteLaidOut(int index)
{
  m_laidOutLow = std::min(m_laidOutLow, index);
  m_laidOutHigh = std::max(m_laidOutHigh, index);
}

// Forgetting means assuming that any item may hold a layout. That is the cautious state whenever
// the items were replaced or the range is unknown.
void CGUIBaseContainer::ForgetLaidOut()
{
  m_laidOutLow = 0;
  m_laidOutHigh = std::numeric_limits<int>::max();
}

void CGUIBaseContainer::DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  CGUIControl::DoProcess(currentTime, dirtyregions);
  // For 200 ms after a move by the page control the container counts as scrolling; GetCondition
  // reads this flag.
  if (m_pageChangeRunning && m_pageChangeTimer.GetElapsedMilliseconds() > 200.0f)
  {
    m_pageChangeTimer.Stop();
    m_pageChangeRunning = false;
  }
  // Cleared after the frame's processing, so a ScrollToOffset between a Reset and this point
  // places the list without reporting a move.
  m_wasReset = false;
  // A hidden container begins its waiting time afresh when it is shown again.
  if (!IsVisible() && m_autoScrollMoveTime != 0)
    m_autoScrollDelayTime = 0;
}

void CGUIBaseContainer::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // Automatic scrolling may move the offset, so it comes before the offset is validated, and both
  // come before the scroller advances and the rows are placed.
  UpdateAutoScrolling(currentTime);
  ValidateOffset();
  if (m_bInvalidated)
    UpdateLayout();
  if (m_layout == nullptr || m_focusedLayout == nullptr)
    return;

  UpdateScrollOffset(currentTime);

  const float size = m_layout->Size(m_orientation);
  const float focusedSize = m_focusedLayout->Size(m_orientation);
  // Rounded down, not toward zero, because the position can be negative: -30 with rows of 50
  // belongs to row -1, not to row 0.
  const int first = static_cast<int>(std::floor(m_scroller.GetValue() / size));
  const auto [before, after] = GetCacheCounts();

  // With fewer items than the window holds, all of them may stay laid out and nothing is freed.
  if (static_cast<int>(m_items.size()) > m_itemsPerPage + before + after)
    FreeItemLayouts(ItemIndex(first - before, 0), ItemIndex(first + m_itemsPerPage + 1 + after, 0));

  CPoint origin(m_posX + m_renderOffset.x, m_posY + m_renderOffset.y);
  float pos = m_orientation == 1 ? origin.y : origin.x;
  // Reaches past the visible edge by the rows prepared ahead, so that the loop processes those
  // too.
  const float end = (m_orientation == 1 ? m_posY + m_height : m_posX + m_width) + after * size;

  // Puts the first row where the scroller has it: with rows of 50, a position of 120 and no rows
  // before, first is 2 and the start lies 20 before the edge.
  pos += (first - before) * size - m_scroller.GetValue();
  // The scroller counts all rows at the plain size, so a focused row ahead of the first one shifts
  // the start by its extra size.
  if (m_offset + m_cursor < first)
    pos += focusedSize - size;

  for (int current = first - before; pos < end && !m_items.empty(); ++current)
  {
    const int index = ItemIndex(current, 0);
    if (index >= static_cast<int>(m_items.size()))
      break;
    const bool focused = current == m_offset + m_cursor;
    // A negative index is an empty place before the first item: it is not processed but still
    // takes up its space.
    if (index >= 0)
    {
      NoteLaidOut(index);
      ItemPtr item = m_items[index];
      if (m_orientation == 1)
        ProcessItem(origin.x, pos, item, focused, currentTime, dirtyregions);
      else
        ProcessItem(pos, origin.y, item, focused, currentTime, dirtyregions);
    }
    pos += focused ? focusedSize : size;
  }

  // Rounding down gives the row being left while the list moves toward higher rows, so the page
  // control is told the one being entered.
  UpdatePageControl(m_scroller.GetDelta() > 0.0f ? first + 1 : first);
  // UpdateAutoScrolling measures the time between frames from this.
  m_lastRenderTime = currentTime;
  CGUIControl::Process(currentTime, dirtyregions);
}

// Gives an item the layouts it lacks and processes them at the row's place. The focused row has a
// layout of its own, and m_lastItem remembers which row had it last, so that a change of focus can
// be told from a mere further frame.
void CGUIBaseContainer::ProcessItem(float posX, float posY, ItemPtr& item, bool focused,
                                    unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  if (m_layout == nullptr || m_focusedLayout == nullptr)
    return;
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetOrigin(posX, posY);
  if (m_bInvalidated)
    item->SetInvalid();

  if (focused)
  {
    // A layout made again for the same row (the layouts were freed) takes
    // the focus as a newly focused row's does.
    const bool made = item->GetFocusedLayout() == nullptr;
    if (made)
      item->SetFocusedLayout(new CGUIListItemLayout(*m_focusedLayout));
    CGUIListItemLayout* layout = item->GetFocusedLayout();
    const bool newlyFocused = item != m_lastItem || made;
    // 0 means that no sub-item has the focus. A newly focused row starts from there, and a
    // container without focus shows none.
    if (newlyFocused || !HasFocus())
      layout->SetFocusedSubItem(0);
    if (newlyFocused && HasFocus())
    {
      // The row may still be playing the animation of losing focus from an earlier visit, which
      // must not go on now that it has it again.
      layout->GetGroup().ResetAnimation(AnimTypeUnfocus);
      int subItem = 1;
      // The choice among a row's sub-items carries over from the row that had the focus before:
      // leaving one row on its second sub-item lands on the second of the next. A 0 there becomes
      // 1.
      if (m_lastItem != nullptr && m_lastItem->GetFocusedLayout() != nullptr)
        subItem = m_lastItem->GetFocusedLayout()->GetFocusedSubItem();
      layout->SetFocusedSubItem(subItem != 0 ? subItem : 1);
    }
    layout->Process(item.get(), m_parentID, currentTime, dirtyregions);
    m_lastItem = item;
  }
  else
  {
    if (item->GetFocusedLayout() != nullptr)
      item->GetFocusedLayout()->SetFocusedSubItem(0);
    if (item->GetLayout() == nullptr)
      item->SetLayout(new CGUIListItemLayout(*m_layout));
    // The focused layout is still processed after the focus has left, since its unfocus animation
    // needs the time to pass; RenderItem shows it until that has ended.
    if (item->GetFocusedLayout() != nullptr)
      item->GetFocusedLayout()->Process(item.get(), m_parentID, currentTime, dirtyregions);
    item->GetLayout()->Process(item.get(), m_parentID, currentTime, dirtyregions);
  }
  context.RestoreOrigin();
}

// Places the rows by the same steps as Process. The two have to be changed together, or rows would
// be drawn elsewhere than where they were processed.
void CGUIBaseContainer::Render()
{
  if (m_layout == nullptr || m_focusedLayout == nullptr)
    return;

  const float size = m_layout->Size(m_orientation);
  const float focusedSize = m_focusedLayout->Size(m_orientation);
  const int first = static_cast<int>(std::floor(m_scroller.GetValue() / size));
  const auto [before, after] = GetCacheCounts();

  CGraphicContext& context = CGraphicContext::GetInstance();
  // Without a clip region nothing is drawn, and RestoreClipRegion is reached only after a
  // successful set.
  if (!context.SetClipRegion(m_posX, m_posY, m_width, m_height))
    return;

  CPoint origin(m_posX + m_renderOffset.x, m_posY + m_renderOffset.y);
  float pos = m_orientation == 1 ? origin.y : origin.x;
  const float end = (m_orientation == 1 ? m_posY + m_height : m_posX + m_width) + after * size;
  pos += (first - before) * size - m_scroller.GetValue();
  if (m_offset + m_cursor < first)
    pos += focusedSize - size;

  float focusedPos = 0.0f;
  CGUIListItem* focusedItem = nullptr;
  for (int current = first - before; pos < end && !m_items.empty(); ++current)
  {
    const int index = ItemIndex(current, 0);
    if (index >= static_cast<int>(m_items.size()))
      break;
    const bool focused = current == m_offset + m_cursor;
    if (index >= 0)
    {
      CGUIListItem* item = m_items[index].get();
      if (focused)
      {
        focusedPos = pos;
        focusedItem = item;
      }
      else if (m_orientation == 1)
        RenderItem(origin.x, pos, item, false);
      else
        RenderItem(pos, origin.y, item, false);
    }
    pos += focused ? focusedSize : size;
  }
  // Last, so that a larger focused row overlaps its neighbours.
  if (focusedItem != nullptr)
  {
    if (m_orientation == 1)
      RenderItem(origin.x, focusedPos, focusedItem, true);
    else
      RenderItem(focusedPos, origin.y, focusedItem, true);
  }
  context.RestoreClipRegion();
}

void CGUIBaseContainer::RenderItem(float posX, float posY, CGUIListItem* item, bool focused)
{
  if (m_layout == nullptr || m_focusedLayout == nullptr)
    return;
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetOrigin(posX, posY);
  // A row that has lost the focus goes on showing its focused layout while the unfocus animation
  // runs, then the plain one. A row without the layout it needs draws nothing.
  CGUIListItemLayout* focusedLayout = item->GetFocusedLayout();
  if (focused)
  {
    if (focusedLayout != nullptr)
      focusedLayout->Render();
  }
  else if (focusedLayout != nullptr && focusedLayout->GetGroup().IsAnimating(AnimTypeUnfocus))
    focusedLayout->Render();
  else if (item->GetLayout() != nullptr)
    item->GetLayout()->Render();
  context.RestoreOrigin();
}

// The upper end is negative for a list shorter than a page: 3 rows on a page of 5 give -2. Callers
// have to deal with that. A false result would tell ScrollToOffset not to limit the offset at all.
bool CGUIBaseContainer::GetOffsetRange(int& minOffset, int& maxOffset)
{
  minOffset = 0;
  maxOffset = GetRowCount() - m_itemsPerPage;
  return true;
}

// Brings the offset and the scroller back into 0 to maxOffset. A position out of range is
// corrected on its own only at rest, so a running animation is not cut short. Needs a chosen
// layout.
void CGUIBaseContainer::ClampOffset(int maxOffset)
{
  const float size = m_layout->Size(m_orientation);
  if (m_offset > maxOffset ||
      (!m_scroller.IsScrolling() && m_scroller.GetValue() > maxOffset * size))
  {
    const int offset = std::max(maxOffset, 0);
    if (offset != m_offset)
      MarkDirtyRegion();
    m_offset = offset;
    m_scroller.SetValue(m_offset * size);
  }
  if (m_offset < 0 || (!m_scroller.IsScrolling() && m_scroller.GetValue() < 0.0f))
  {
    if (m_offset != 0)
      MarkDirtyRegion();
    m_offset = 0;
    m_scroller.SetValue(0.0f);
  }
}

void CGUIBaseContainer::SetOffset(int offset)
{
  if (m_offset != offset)
    MarkDirtyRegion();
  m_offset = offset;
}

void CGUIBaseContainer::Scroll(int amount)
{
  // A scroll by hand restarts the wait for the next automatic one.
  m_autoScrollDelayTime = 0;
  ScrollToOffset(m_offset + amount);
}

void CGUIBaseContainer::ScrollToOffset(int offset)
{
  int minOffset = 0;
  int maxOffset = 0;
  if (GetOffsetRange(minOffset, maxOffset))
  {
    // A list shorter than a page has no room to scroll; its range ends at
    // the start rather than before it.
    maxOffset = std::max(maxOffset, minOffset);
    offset = std::clamp(offset, minOffset, maxOffset);
  }
  const float size = ItemSize();
  // The animation covers at most a quarter of a page. With 12 rows a page the range is 3: going
  // from row 0 to row 40, the list jumps to row 37 and slides the last three, so long jumps take
  // no longer than short ones.
  const int range = std::max(m_itemsPerPage / 4, 1);
  const float target = offset * size;
  if (target < m_scroller.GetValue() - range * size)
    m_scroller.SetValue((offset + range) * size);
  if (target > m_scroller.GetValue() + range * size)
    m_scroller.SetValue((offset - range) * size);
  m_scroller.ScrollTo(target);
  m_lastScrollStartTimer.Reset();
  m_lastScrollStartTimer.Start();
  m_lastScrollStartRunning = true;
  // Placing a list right after a Reset is not a move by the user, so neither the move nor the
  // scroll time is recorded.
  if (!m_wasReset)
  {
    if (offset != m_offset)
    {
      // The sign tells the direction, and the size whether the list is still sliding there (2) or
      // already in place (1).
      const int value = m_scroller.IsScrolling() ? 2 : 1;
      GetServices<GUIInfoManagerServices>()->setContainerMoving(
          GetID(), offset - m_offset > 0 ? value : -value);
    }
    if (m_scroller.IsScrolling())
    {
      // Not restarted while it runs, so it measures the whole run of successive scrolls and not
      // just the latest step.
      if (!m_scrollTimerRunning)
      {
        m_scrollTimer.Reset();
        m_scrollTimer.Start();
        m_scrollTimerRunning = true;
      }
    }
    else
    {
      m_scrollTimer.Stop();
      m_scrollTimerRunning = false;
    }
  }
  // Comes last, because the report above compares the new offset with the old one.
  SetOffset(offset);
}

void CGUIBaseContainer::UpdateScrollOffset(unsigned int currentTime)
{
  if (m_scroller.Update(currentTime))
  {
    MarkDirtyRegion();
    return;
  }
  // The run ends only when the list is at rest and 200 ms have passed since the last start, so
  // quick single steps join into one scroll.
  if (m_lastScrollStartRunning && m_lastScrollStartTimer.GetElapsedMilliseconds() >= 200.0f)
  {
    m_scrollTimer.Stop();
    m_scrollTimerRunning = false;
    m_lastScrollStartTimer.Stop();
    m_lastScrollStartRunning = false;
  }
}

void CGUIBaseContainer::AllocResources()
{
  CGUIControl::AllocResources();
  // The page size must be known before the provider's default item is selected below.
  CalculateLayout();
  if (m_listProvider != nullptr)
  {
    UpdateListProvider(true);
    SelectItem(m_listProvider->GetDefaultItem());
  }
}

void CGUIBaseContainer::FreeResources(bool immediately)
{
  CGUIControl::FreeResources(immediately);
  if (m_listProvider != nullptr)
  {
    // When freeing is not immediate the items stay, so the list can still be drawn.
    if (immediately)
      Reset();
    m_listProvider->Reset(immediately);
  }
  m_scroller.Stop();
}

void CGUIBaseContainer::Reset()
{
  m_wasReset = true;
  m_items.clear();
  ForgetLaidOut();
  m_lastItem.reset();
  m_autoScrollDelayTime = 0;
}

bool CGUIBaseContainer::CanFocus() const
{
  if (!CGUIControl::CanFocus())
    return false;
  // A container whose provider is still listing accepts the focus while empty, so the focus need
  // not go elsewhere just because the items arrive later.
  return !m_items.empty() || (m_listProvider != nullptr && m_listProvider->IsUpdating());
}

void CGUIBaseContainer::SetFocus(bool focus)
{
  if (focus != m_bHasFocus)
  {
    SetInvalid();
    // With no last item, ProcessItem treats the selected row as newly focused and sets its
    // sub-item again.
    m_lastItem.reset();
  }
  CGUIControl::SetFocus(focus);
}

bool CGUIBaseContainer::FirstIsParentFolder() const
{
  if (m_items.empty() || !m_items.front()->IsFileItem())
    return false;
  return static_cast<const CFileItem*>(m_items.front().get())->IsParentFolder();
}

std::string CGUIBaseContainer::GetDescription() const
{
  const int selected = GetSelectedItem();
  if (selected < 0 || selected >= static_cast<int>(m_items.size()))
    return "";
  const CGUIListItem& item = *m_items[selected];
  if (item.m_bIsFolder)
    return "[" + item.GetLabel() + "]";
  return item.GetLabel();
}

int CGUIBaseContainer::GetCurrentPage() const
{
  if (m_itemsPerPage <= 0)
    return 1;
  // The last page is often a partial one and needs rounding up: 25 rows with 10 a page and an
  // offset of 15 show the end, so this is page 3, while the division below would say 2.
  if (m_offset + m_itemsPerPage >= GetRowCount())
    return (GetRowCount() + m_itemsPerPage - 1) / m_itemsPerPage;
  return m_offset / m_itemsPerPage + 1;
}

std::string CGUIBaseContainer::GetLabel(int info) const
{
  switch (info)
  {
    case GUIINFO::CONTAINER_NUM_ITEMS:
    {
      const size_t count = GetItemCount();
      // The entry leading to the parent folder is not counted as an item.
      return Format("%llu",
                    static_cast<long long>(FirstIsParentFolder() && count > 0 ? count - 1 : count));
    }
    case GUIINFO::CONTAINER_CURRENT_ITEM:
      // Numbers start at 1. A parent folder entry takes index 0, so the index is then already the
      // right number.
      return Format("%lli", GetSelectedItem() + (FirstIsParentFolder() ? 0 : 1));
    case GUIINFO::CONTAINER_POSITION:
      return Format("%lli", m_cursor);
    case GUIINFO::CONTAINER_NUM_PAGES:
    {
      const unsigned int pages = static_cast<unsigned int>(GetRowCount() + m_itemsPerPage - 1) /
                                 static_cast<unsigned int>(m_itemsPerPage);
      return Format("%llu", pages);
    }
    case GUIINFO::CONTAINER_CURRENT_PAGE:
      return Format("%llu", static_cast<unsigned int>(GetCurrentPage()));
    default:
      return "";
  }
}

bool CGUIBaseContainer::GetCondition(int condition, int data) const
{
  switch (condition)
  {
    case GUIINFO::CONTAINER_HAS_PARENT_ITEM:
      return FirstIsParentFolder();
    case GUIINFO::CONTAINER_IS_UPDATING:
      return m_listProvider != nullptr && m_listProvider->IsUpdating();
    case GUIINFO::CONTAINER_SCROLLING:
      // The run must last longer than one animation, and at least 300 ms, so a single step does
      // not count as scrolling.
      return (m_scrollTimerRunning && m_scrollTimer.GetElapsedMilliseconds() >
                                          static_cast<float>(std::max(m_scrollDuration, 300u))) ||
             m_pageChangeRunning;
    case GUIINFO::CONTAINER_ROW:
      // In a vertical list the cursor is the row. A horizontal list has just one row, so the
      // condition holds for any number; the column case mirrors this.
      return m_orientation == 1 ? data == m_cursor : true;
    case GUIINFO::CONTAINER_COLUMN:
      return m_orientation == 0 ? data == m_cursor : true;
    case GUIINFO::CONTAINER_POSITION:
      return data == m_cursor;
    case GUIINFO::CONTAINER_HAS_NEXT:
      return HasNextPage();
    case GUIINFO::CONTAINER_HAS_PREVIOUS:
      return HasPreviousPage();
    case GUIINFO::CONTAINER_SUBITEM:
    {
      const CGUIListItemLayout* layout = GetFocusedLayout();
      return layout != nullptr && layout->GetFocusedSubItem() == data;
    }
    default:
      return false;
  }
}

void CGUIBaseContainer::SaveStates(std::vector<CControlState>& states)
{
  // A container that returns to its default item on focus has no selection worth restoring.
  if (m_listProvider != nullptr && m_listProvider->AlwaysFocusDefaultItem())
    return;
  states.emplace_back(GetID(), GetSelectedItem());
}

bool CGUIBaseContainer::OnMouseOver(const CPoint& point)
{
  SelectItemFromPoint(CPoint(point.x - m_posX, point.y - m_posY));
  return CGUIControl::OnMouseOver(point);
}

CGUIBaseContainer::ItemPtr CGUIBaseContainer::GetListItem(int offset, unsigned int flags) const
{
  if (m_items.empty() || m_layout == nullptr)
    return nullptr;
  int index = GetSelectedItem() + offset;
  // The offset counts from the selected item unless a flag names another base: the first row in
  // view, or the start of the list. If both flags are given, the second test wins.
  if ((flags & GUIINFO::INFOFLAG_LISTITEM_POSITION) != 0)
    index = ItemIndex(static_cast<int>(m_scroller.GetValue() / m_layout->Size(m_orientation)),
                      offset);
  if ((flags & GUIINFO::INFOFLAG_LISTITEM_ABSOLUTE) != 0)
    index = ItemIndex(0, offset);
  const int count = static_cast<int>(m_items.size());
  if ((flags & GUIINFO::INFOFLAG_LISTITEM_WRAP) != 0)
  {
    // The remainder keeps the sign of the index: with 5 items, -1 stays -1 and becomes 4 by the
    // addition.
    index %= count;
    if (index < 0)
      index += count;
  }
  if (index < 0 || index >= count)
    return nullptr;
  return m_items[index];
}

CGUIListItemLayout* CGUIBaseContainer::GetFocusedLayout() const
{
  const ItemPtr item = GetListItem(0);
  return item != nullptr ? item->GetFocusedLayout() : nullptr;
}

// Checks only the side across the scrolling direction. A layout size of 1 or less sets no limit.
bool CGUIBaseContainer::InsideLayout(const CGUIListItemLayout* layout, const CPoint& point) const
{
  if (layout == nullptr)
    return false;
  if (m_orientation == 1 && layout->GetWidth() > 1.0f && point.x > layout->GetWidth())
    return false;
  if (m_orientation == 0 && layout->GetHeight() > 1.0f && point.y > layout->GetHeight())
    return false;
  return true;
}

bool CGUIBaseContainer::OnAction(const CAction& action)
{
  const int id = action.GetID();
  // Typed characters come as IDs from this value up, with the character in the low byte, so they
  // must be caught before the ID is compared with any action.
  if (id >= ActionTypedCharacter)
  {
    JumpToTypedText(static_cast<char32_t>(id & 0xFF), false);
    return true;
  }
  // An empty action, such as a bare modifier key, is nothing to take; it
  // must not end the typing that the modifier is part of.
  if (id == ActionNone)
    return false;
  // Typing starts afresh after any other action.
  m_matchTimer.Stop();
  m_matchTimerRunning = false;

  switch (id)
  {
    case ActionMoveLeft:
    case ActionMoveRight:
    case ActionMoveUp:
    case ActionMoveDown:
    case ActionPreviousMenu:
    case ActionNavBack:
      return OnMoveAction(action);
    case ActionShowInfo:
      // If no information is shown, the action goes on as a click with its own ID.
      return OnInfo() || OnClick(id);
    case ActionNextLetter:
      JumpToNextLetter();
      return true;
    case ActionPrevLetter:
      JumpToPreviousLetter();
      return true;
    case ActionJumpSms2:
    case ActionJumpSms2 + 1:
    case ActionJumpSms2 + 2:
    case ActionJumpSms2 + 3:
    case ActionJumpSms2 + 4:
    case ActionJumpSms2 + 5:
    case ActionJumpSms2 + 6:
    case ActionJumpSms9:
      // Turns the action into the digit on the key, 2 to 9; this relies on the eight action IDs
      // being consecutive.
      JumpByPhoneKey(id - ActionJumpSms2 + 2);
      return true;
    case ActionFirstPage:
      SelectItem(0);
      return true;
    case ActionLastPage:
      if (!m_items.empty())
        SelectItem(static_cast<int>(m_items.size()) - 1);
      return true;
    default:
      return OnClick(id);
  }
}

bool CGUIBaseContainer::OnMoveAction(const CAction& action)
{
  const int id = action.GetID();
  if (!HasFocus())
    return false;

  const bool alongOrientation = m_orientation == 1
                                    ? (id == ActionMoveUp || id == ActionMoveDown)
                                    : (id == ActionMoveLeft || id == ActionMoveRight);
  const unsigned int now = CFrameClock::GetFrameTime();
  // After 100 ms a held key moves the list by time and no longer by key repeats. The speed grows
  // evenly and is full after 3 seconds.
  if (action.GetHoldTime() > 100 && alongOrientation)
  {
    const float speed = std::min(1.0f, (action.GetHoldTime() - 100) / 2900.0f);
    // At most 50 ms count for one step, so a stalled frame or a first hold after a long pause does
    // not throw the list far ahead.
    const unsigned int frame = std::min(now - m_lastHoldTime, 50u);
    const float seconds = frame * 0.001f;
    // Full speed is 30 rows a second or the whole list in 7 seconds, whichever is more. With 1000
    // rows and a frame of 20 ms that is about 2.9 rows, against 0.6. At least 10 rows a second are
    // moved.
    const float maxSpeed = std::max(30.0f * seconds, seconds * GetRowCount() / 7.0f);
    const float minSpeed = 10.0f * seconds;
    m_scrollItemsPerFrame += std::max(minSpeed, speed * maxSpeed);
    m_lastHoldTime = now;
    // Whole rows are moved now and the fraction stays for the next frame, so slow speeds add up
    // correctly. These moves do not wrap: a held key stops at the end of the list.
    while (m_scrollItemsPerFrame >= 1.0f)
    {
      if (id == ActionMoveLeft || id == ActionMoveUp)
        MoveUp(false);
      else
        MoveDown(false);
      m_scrollItemsPerFrame -= 1.0f;
    }
    return true;
  }
  m_lastHoldTime = now;
  m_scrollItemsPerFrame = 0.0f;
  return CGUIControl::OnAction(action);
}

// Moving past an end wraps round when the skin sends that direction back to this container or
// gives it no action that applies now. Otherwise the move fails there and the caller navigates
// away.
bool CGUIBaseContainer::WrapsFor(int actionID) const
{
  const CSkinActionList actions = GetNavigateAction(actionID);
  return actions.GetNavigation() == GetID() || !actions.HasActionsMeetingCondition();
}

bool CGUIBaseContainer::OnUp()
{
  if (m_orientation == 1 && MoveUp(WrapsFor(ActionMoveUp)))
    return true;
  return Navigate(ActionMoveUp);
}

bool CGUIBaseContainer::OnDown()
{
  if (m_orientation == 1 && MoveDown(WrapsFor(ActionMoveDown)))
    return true;
  return Navigate(ActionMoveDown);
}

bool CGUIBaseContainer::OnLeft()
{
  return OnSideways(ActionMoveLeft, false);
}

bool CGUIBaseContainer::OnRight()
{
  return OnSideways(ActionMoveRight, true);
}

bool CGUIBaseContainer::OnSideways(int action, bool forward)
{
  const bool wrap = WrapsFor(action);
  if (m_orientation == 0)
  {
    if (forward ? MoveDown(wrap) : MoveUp(wrap))
      return true;
    return Navigate(action);
  }
  // Across the list's direction the step first goes through the sub-items of the focused row; only
  // when there is none further does the focus leave the container.
  CGUIListItemLayout* focused = GetFocusedLayout();
  if (focused != nullptr && (forward ? focused->MoveRight() : focused->MoveLeft()))
    return true;
  return Navigate(action);
}

void CGUIBaseContainer::SetAutoScrolling(const TiXmlElement* element)
{
  const TiXmlElement* scroll = element->FirstChildElement("autoscroll");
  if (scroll == nullptr)
    return;
  // A missing or unreadable time leaves the value as it was.
  scroll->QueryIntAttribute("time", &m_autoScrollMoveTime);
  if (scroll->Attribute("reverse") != nullptr)
    m_autoScrollIsReversed = true;
  if (scroll->FirstChild() != nullptr && scroll->FirstChild()->Value() != nullptr &&
      *scroll->FirstChild()->Value() != '\0')
    m_autoScrollCondition = GetServices<GUIInfoManagerServices>()->registerCondition(
        scroll->FirstChild()->Value(), GetParentID());
}

void CGUIBaseContainer::UpdateAutoScrolling(unsigned int currentTime)
{
  if (m_autoScrollCondition == nullptr || !m_autoScrollCondition->Get())
  {
    // The waiting time counts only while the condition holds without a break.
    m_autoScrollDelayTime = 0;
    return;
  }
  // Before the first processed frame there is no earlier time to measure from.
  if (m_lastRenderTime != 0)
    m_autoScrollDelayTime += currentTime - m_lastRenderTime;
  // Also waits for a running scroll to end, so that automatic steps do not pile up.
  if (m_autoScrollDelayTime > static_cast<unsigned int>(std::max(m_autoScrollMoveTime, 0)) &&
      !m_scroller.IsScrolling())
  {
    m_autoScrollDelayTime = 0;
    if (m_autoScrollIsReversed)
      MoveUp(true);
    else
      MoveDown(true);
  }
}

EventResult CGUIBaseContainer::OnMouseEvent(const CPoint& point, const CPointerEventRecord& event)
{
  const float size = ItemSize();
  switch (event.m_id)
  {
    case ActionMouseLeftClick:
    case ActionMouseRightClick:
    case ActionMouseMiddleClick:
    case ActionMouseDoubleClick:
      if (!SelectItemFromPoint(CPoint(point.x - m_posX, point.y - m_posY)))
        return EventResultUnhandled;
      OnClick(event.m_id);
      return EventResultHandled;
    case ActionMouseWheelUp:
      Scroll(-1);
      return EventResultHandled;
    case ActionMouseWheelDown:
      Scroll(1);
      return EventResultHandled;
    case ActionGestureNotify:
      return static_cast<EventResult>(m_orientation == 1 ? 4 : 2);
    case ActionGestureBegin:
    {
      // The end of the gesture sends the same message with 0 in place of this ID, so the two have
      // to stay paired.
      CGUIMessage message(GuiMsgExclusiveMouse, GetID(), GetParentID());
      SendWindowMessage(message);
      return EventResultHandled;
    }
    case ActionGesturePan:
    {
      // The rows follow the finger: a drag of 10 toward the start, an offset of -10, raises the
      // position by 10.
      m_scroller.SetValue(m_scroller.GetValue() -
                          (m_orientation == 1 ? event.m_offsetY : event.m_offsetX));
      const int offset = NumberUtils::RoundInt(m_scroller.GetValue() / size);
      // With this timer stopped, UpdateScrollOffset cannot end the scroll time while the finger
      // rests in the middle of a pan.
      m_lastScrollStartTimer.Stop();
      m_lastScrollStartRunning = false;
      m_scrollTimer.Start();
      m_scrollTimerRunning = true;
      SetOffset(offset);
      ValidateOffset();
      return EventResultHandled;
    }
    case ActionGestureEnd:
    {
      CGUIMessage message(GuiMsgExclusiveMouse, 0, GetParentID());
      SendWindowMessage(message);
      m_scrollTimer.Stop();
      m_scrollTimerRunning = false;
      // At a position of 3.4 rows the nearest is 3. The offset is first set to 4 and then scrolled
      // to 3, which is reported as a move back; from 2.7 it goes by way of 2 and is reported as a
      // move forward.
      const float rows = m_scroller.GetValue() / size;
      const int nearest = NumberUtils::RoundInt(rows);
      // From the far side, so that the settle is reported as a move.
      SetOffset(rows > nearest ? nearest + 1 : nearest - 1);
      ScrollToOffset(nearest);
      return EventResultHandled;
    }
    default:
      return EventResultUnhandled;
  }
}

bool CGUIBaseContainer::OnClick(int actionID)
{
  int subItem = 0;
  if (actionID == ActionSelectItem || actionID == ActionMouseLeftClick)
  {
    // With a provider the click is dealt with here and counts as handled even when nothing is
    // selected; the window gets no click message.
    if (m_listProvider != nullptr)
    {
      const int selected = GetSelectedItem();
      if (selected >= 0 && selected < static_cast<int>(m_items.size()))
      {
        // Actions that the skin gives the container take precedence over the item's own. They
        // receive a null item if the selected one is not a file item.
        if (m_clickActions.HasActions())
          m_clickActions.ExecuteActions(0, GetParentID(),
                                        std::dynamic_pointer_cast<CFileItem>(m_items[selected]));
        else
          m_listProvider->OnClick(m_items[selected]);
      }
      return true;
    }
    const CGUIListItemLayout* focused = GetFocusedLayout();
    subItem = focused != nullptr ? focused->GetFocusedSubItem() : 0;
  }
  CGUIMessage message(GuiMsgClicked, GetID(), GetParentID(), actionID, subItem);
  return SendWindowMessage(message);
}

bool CGUIBaseContainer::OnMessage(CGUIMessage& message)
{
  if (message.GetControlId() != GetID())
    return CGUIControl::OnMessage(message);

  switch (message.GetMessage())
  {
    case GuiMsgLabelBind:
      // A container with a provider does not let a window replace its items.
      if (m_listProvider != nullptr || message.GetPointer() == nullptr)
        break;
      {
        Reset();
        const auto* list = static_cast<const CFileItemList*>(message.GetPointer());
        for (int i = 0; i < list->Size(); ++i)
          m_items.push_back(list->Get(i));
        // The order matters: the layout sets the page size, and the selection made last depends on
        // it.
        UpdateLayout(true);
        BuildLetterIndex();
        SelectItem(message.GetParam1());
      }
      return true;
    case GuiMsgLabelReset:
      if (m_listProvider != nullptr)
        break;
      Reset();
      SetPageControlRange();
      return true;
    case GuiMsgSetfocus:
      // The parameter is a place on the page counted from 1: with an offset of 20, a 3 selects
      // item 22. 0 keeps the selection.
      if (message.GetParam1() != 0)
        SelectItem(
            std::min(m_offset + message.GetParam1() - 1, static_cast<int>(m_items.size()) - 1));
      break;
    case GuiMsgItemSelected:
      message.SetParam1(GetSelectedItem());
      return true;
    case GuiMsgItemSelect:
      SelectItem(message.GetParam1());
      return true;
    case GuiMsgPageChange:
      // Several page controls may send this; only the container's own one moves it, and only while
      // it is visible.
      if (message.GetSenderId() != m_pageControl || !IsVisible())
        break;
      if (message.GetParam1() != m_offset)
      {
        m_pageChangeTimer.Reset();
        m_pageChangeTimer.Start();
        m_pageChangeRunning = true;
      }
      ScrollToOffset(message.GetParam1());
      return true;
    case GuiMsgRefreshList:
      for (const ItemPtr& item : m_items)
        item->SetInvalid();
      break;
    case GuiMsgMoveOffset:
      // Just one of the two loops runs, depending on the sign: -3 moves up three times.
      for (int i = message.GetParam1(); i < 0; ++i)
        MoveUp(true);
      for (int i = message.GetParam1(); i > 0; --i)
        MoveDown(true);
      return true;
    default:
      break;
  }
  return CGUIControl::OnMessage(message);
}

void CGUIBaseContainer::SetPageControlRange()
{
  if (m_pageControl == 0)
    return;
  // For the page control this message carries its range: the rows on a page and the rows in all.
  CGUIMessage message(GuiMsgLabelReset, GetID(), m_pageControl, m_itemsPerPage, GetRowCount());
  SendWindowMessage(message);
}

void CGUIBaseContainer::UpdatePageControl(int offset)
{
  if (m_pageControl == 0)
    return;
  CGUIMessage message(GuiMsgItemSelect, GetID(), m_pageControl, offset);
  SendWindowMessage(message);
}

void CGUIBaseContainer::OnFocus()
{
  if (m_listProvider != nullptr && m_listProvider->AlwaysFocusDefaultItem())
    SelectItem(m_listProvider->GetDefaultItem());
  if (m_focusActions.HasActions())
    m_focusActions.ExecuteActions(GetID(), GetParentID());
}

void CGUIBaseContainer::OnUnFocus()
{
  if (m_unfocusActions.HasActions())
    m_unfocusActions.ExecuteActions(GetID(), GetParentID());
}

namespace
{

std::wstring ToWide(const std::string& text)
{
  std::wstring wide;
  CCharsetConverter::Utf8ToWide(text, wide, false);
  return wide;
}

// Folds only a to z; other letters have to match as typed.
wchar_t FoldAscii(wchar_t c)
{
  return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c;
}

// Whole characters, so a multi-byte one is never split; a label shorter
// than the typed text never matches.
bool StartsWithTyped(const std::wstring& label, const std::wstring& typed)
{
  if (label.size() < typed.size())
    return false;
  for (size_t i = 0; i < typed.size(); ++i)
  {
    if (FoldAscii(label[i]) != FoldAscii(typed[i]))
      return false;
  }
  return true;
}

bool IgnoreArticles()
{
  return CSettings::HasBeenInitialized() &&
         CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING);
}

} // namespace

// Records the index and upper-case first character of each run of items that begin alike, in list
// order. The letter and phone key jumps search these entries instead of the items.
void CGUIBaseContainer::BuildLetterIndex()
{
  m_letterOffsets.clear();
  std::string current;
  // A sorted listing holds long runs of one first character: only a new
  // one is converted.
  std::optional<wchar_t> previous;
  for (size_t i = 0; i < m_items.size(); ++i)
  {
    const std::wstring& sortLabel = m_items[i]->GetSortLabel();
    const std::optional<wchar_t> raw = sortLabel.empty() ? std::nullopt
                                                         : std::optional<wchar_t>(sortLabel[0]);
    // The check of i keeps the first item from being taken for a repeat, since an empty label has
    // the same value as the initial one.
    if (i > 0 && previous == raw)
      continue;
    previous = raw;
    std::wstring first = sortLabel.empty() ? std::wstring() : sortLabel.substr(0, 1);
    TextUtils::ToUpper(first);
    std::string letter;
    CCharsetConverter::WideToUtf8(first, letter, false);
    // Different characters can share an upper-case form: an "a" followed by an "A" stays one run.
    if (letter == current)
      continue;
    current = letter;
    m_letterOffsets.emplace_back(static_cast<int>(i), current);
  }
}

void CGUIBaseContainer::JumpToNextLetter()
{
  const int selected = GetSelectedItem();
  // Entries are in rising order, so the first one beyond the selection is the next letter. In the
  // last run nothing happens.
  for (const auto& [index, letter] : m_letterOffsets)
  {
    if (index > selected)
    {
      SelectItem(index);
      return;
    }
  }
}

void CGUIBaseContainer::JumpToPreviousLetter()
{
  const int selected = GetSelectedItem();
  // From inside a run this goes to the run's own start first. With runs at 0, 10 and 20, item 15
  // leads to 10, and 10 leads to 0.
  for (auto entry = m_letterOffsets.rbegin(); entry != m_letterOffsets.rend(); ++entry)
  {
    if (entry->first < selected)
    {
      SelectItem(entry->first);
      return;
    }
  }
}

void CGUIBaseContainer::JumpToTypedText(char32_t character, bool skip)
{
  std::string typed;
  CCharsetConverter::Utf32ToUtf8(std::u32string(1, character), typed);
  // Characters typed within a second of each other form one text; after a longer pause a new one
  // begins.
  if (m_matchTimerRunning && m_matchTimer.GetElapsedMilliseconds() < 1000.0f)
    m_match += typed;
  else
    m_match = typed;
  m_matchTimer.Reset();
  m_matchTimer.Start();
  m_matchTimerRunning = true;

  if (m_letterOffsets.empty() || m_items.empty())
    return;

  const int count = static_cast<int>(m_items.size());
  const int start = std::clamp(GetSelectedItem(), 0, count - 1);
  const std::wstring match = ToWide(m_match);
  const bool ignoreArticles = IgnoreArticles();
  // Without skip the selected item is tried first, so typing on can keep a row that still matches.
  // With skip the search begins after it and ends on coming round to it.
  int i = (skip ? start + 1 : start) % count;
  do
  {
    const std::string& label = m_items[i]->GetLabel();
    // When sorting ignores articles, so does the search: a "b" then finds a label such as "The
    // Bridge".
    if (StartsWithTyped(ToWide(ignoreArticles ? SortUtils::RemoveArticles(label) : label), match))
    {
      SelectItem(i);
      return;
    }
    i = (i + 1) % count;
  } while (i != start);

  // A longer text that nothing matches starts again from this character,
  // after the selected item.
  if (match.size() > 1)
  {
    // Emptied first, so the call starts from this one character although the timer is running. A
    // text of one character does not come back here, which ends the recursion.
    m_match.clear();
    JumpToTypedText(character, true);
  }
}

void CGUIBaseContainer::JumpByPhoneKey(int key)
{
  static const char* const groups[] = {"ABC2", "DEF3",  "GHI4", "JKL5",
                                       "MNO6", "PQRS7", "TUV8", "WXYZ9"};
  // The check for an empty index also protects the call of front() below.
  if (key < 2 || key > 9 || m_letterOffsets.empty())
    return;
  const std::string letters = groups[key - 2];
  const int length = static_cast<int>(letters.size());

  const int selected = GetSelectedItem();
  std::string current = m_letterOffsets.front().second;
  for (const auto& [index, letter] : m_letterOffsets)
  {
    // The last entry at or before the selection is the run that the selection lies in.
    if (index <= selected)
      current = letter;
  }
  // A letter of more than one byte is on no key. Like a letter of another key it gives -1, and the
  // search starts with the key's first character.
  const size_t found = current.size() == 1 ? letters.find(current[0]) : std::string::npos;
  const int position = found == std::string::npos ? -1 : static_cast<int>(found);

  // Pressing a key again steps through its characters: on an item under "A", key 2 tries "B", then
  // "C", "2" and finally "A" again, and takes the first that has items.
  const int start = (position + 1) % length;
  int pos = start;
  do
  {
    for (const auto& [index, letter] : m_letterOffsets)
    {
      if (letter.size() == 1 && letter[0] == letters[pos])
      {
        SelectItem(index);
        return;
      }
    }
    pos = (pos + 1) % length;
  } while (pos != start);
}

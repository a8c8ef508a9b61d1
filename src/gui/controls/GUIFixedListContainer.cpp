/*
 * Keeps the selected item on or near a fixed row and scrolls the list under it. The selected item
 * is the offset plus the cursor row; GetFocusRange gives the rows the cursor may take, and the
 * offset limits, scrolling, selection and pointer handling derive from it. Moves by one item go
 * through SelectItem, while page keys and analog steps go through Scroll. ValidateOffset pulls
 * cursor, offset and scroller back into these limits, and SelectItem runs it first.
 */
#include "gui/controls/GUIFixedListContainer.h"

#include "gui/GUIInfoManagerServices.h"
#include "gui/controls/AnalogScroll.h"
#include "input/lib/Action.h"

#include <algorithm>

CGUIFixedListContainer::CGUIFixedListContainer(int parentID, int controlID, float posX, float posY,
                                               float width, float height, int orientation,
                                               const CSmoothScroller& scroller, int preloadItems,
                                               int fixedPosition, int cursorRange)
    : CGUIBaseContainer(parentID, controlID, posX, posY, width, height, orientation, scroller,
                        preloadItems),
      m_focusPosition(fixedPosition), m_movementRange(std::max(cursorRange, 0))
{
  ControlType = GuiContainerFixedList;
  m_type = VIEW_TYPE_LIST;
  m_cursor = m_focusPosition;
}

// The sign gives the direction and the size tells whether a scroll is already running: -2 is a
// move back during a scroll.
void CGUIFixedListContainer::ReportMove(bool forward) const
{
  const int value = m_scroller.IsScrolling() ? 2 : 1;
  GetServices<GUIInfoManagerServices>()->setContainerMoving(GetID(), forward ? value : -value);
}

void CGUIFixedListContainer::GetFocusRange(int& minCursor, int& maxCursor) const
{
  minCursor = std::max(m_focusPosition - m_movementRange, 0);
  // One row past the last full row: a partly shown row may hold the focus.
  maxCursor = std::min(m_focusPosition + m_movementRange, m_itemsPerPage);
  const int count = static_cast<int>(m_items.size());
  if (count == 0)
  {
    minCursor = maxCursor = m_focusPosition;
    return;
  }
  // A range with more rows than items could not be filled. The side reaching farther from the
  // focus row loses a row, the one before it on a tie: focus 3 with rows 2 to 4 and two items
  // leaves 3 to 4.
  while (maxCursor - minCursor > count - 1)
  {
    if (m_focusPosition - minCursor < maxCursor - m_focusPosition)
      --maxCursor;
    else
      ++minCursor;
  }
}

bool CGUIFixedListContainer::GetOffsetRange(int& minOffset, int& maxOffset)
{
  int minCursor = 0;
  int maxCursor = 0;
  GetFocusRange(minCursor, maxCursor);
  // The first item may sit on the first row of the range and the last item on its last row: ten
  // items with rows 2 to 4 give -2 to 5. An empty list with focus row 3 gives -3 and -4, so the
  // maximum can lie below the minimum.
  minOffset = -minCursor;
  maxOffset = static_cast<int>(m_items.size()) - maxCursor - 1;
  return true;
}

void CGUIFixedListContainer::ValidateOffset()
{
  if (m_layout == nullptr)
    return;
  // The constructor takes the row unchecked, so it is brought into the page before ranges are
  // derived from it. The inner max keeps the bounds of clamp in order when there is no full row.
  m_focusPosition = std::clamp(m_focusPosition, 0, std::max(m_itemsPerPage - 1, 0));

  int minCursor = 0;
  int maxCursor = 0;
  GetFocusRange(minCursor, maxCursor);
  SetCursor(std::max(m_cursor, minCursor));
  SetCursor(std::min(m_cursor, maxCursor));

  int minOffset = 0;
  int maxOffset = 0;
  GetOffsetRange(minOffset, maxOffset);
  const float size = m_layout->Size(m_orientation);
  // A running scroller is still on its way to the offset, so its value is checked only at rest.
  if (m_offset > maxOffset ||
      (!m_scroller.IsScrolling() && m_scroller.GetValue() > maxOffset * size))
  {
    // For an empty list the maximum is below the minimum, and the minimum wins.
    const int offset = std::max(maxOffset, minOffset);
    if (offset != m_offset)
      MarkDirtyRegion();
    m_offset = offset;
    m_scroller.SetValue(m_offset * size);
  }
  if (m_offset < minOffset ||
      (!m_scroller.IsScrolling() && m_scroller.GetValue() < minOffset * size))
  {
    if (m_offset != minOffset)
      MarkDirtyRegion();
    m_offset = minOffset;
    m_scroller.SetValue(minOffset * size);
  }
}

bool CGUIFixedListContainer::HasNextPage() const
{
  const int count = static_cast<int>(m_items.size());
  return !(m_offset >= count - m_itemsPerPage || count < m_itemsPerPage);
}

bool CGUIFixedListContainer::HasPreviousPage() const
{
  return m_offset > 0;
}

void CGUIFixedListContainer::Scroll(int amount)
{
  int minCursor = 0;
  int maxCursor = 0;
  GetFocusRange(minCursor, maxCursor);
  int target = m_offset + amount;
  // A target beyond an end also moves the cursor to that end of its range, so paging reaches the
  // very first or last item: with ten items, rows 2 to 4 and offset 4, a step of 7 gives offset 5
  // and row 4, which is item 9.
  if (target < -minCursor)
  {
    target = -minCursor;
    SetCursor(minCursor);
  }
  const int last = static_cast<int>(m_items.size()) - maxCursor - 1;
  if (target > last)
  {
    target = last;
    SetCursor(maxCursor);
  }
  // Unlike the base, the auto-scroll wait goes on.
  ScrollToOffset(target);
}

void CGUIFixedListContainer::SelectItem(int item)
{
  // Settles the focus row before the range is read. An index outside the list gets this far and no
  // farther.
  ValidateOffset();
  const int count = static_cast<int>(m_items.size());
  if (item < 0 || item >= count)
    return;
  int minCursor = 0;
  int maxCursor = 0;
  GetFocusRange(minCursor, maxCursor);
  int cursor = 0;
  // Near both ends the cursor leaves the focus row so that the offset stays in its range. With ten
  // items, focus 3 and rows 2 to 4, items 0 and 1 take rows 2 and 3 at offset -2, items 2 to 7
  // stay on row 3, and items 8 and 9 take rows 3 and 4 at offset 5.
  if (maxCursor - m_focusPosition < count - item - 1)
    cursor = item <= m_focusPosition - minCursor ? item + minCursor : m_focusPosition;
  else
    cursor = std::max(m_focusPosition, maxCursor - (count - 1 - item));
  // Has to come before SetCursor, which replaces the old row.
  if (cursor != m_cursor)
    ReportMove(cursor > m_cursor);
  SetCursor(cursor);
  ScrollToOffset(item - cursor);
}

bool CGUIFixedListContainer::MoveUp(bool wrapAround)
{
  const int item = GetSelectedItem();
  if (item >= 1)
  {
    SelectItem(item - 1);
    return true;
  }
  if (!wrapAround)
    return false;
  SelectItem(static_cast<int>(m_items.size()) - 1);
  // On the jump to the end SelectItem may report a forward move, as the cursor goes to a higher
  // row; this reports the wrap as backward.
  ReportMove(false);
  return true;
}

bool CGUIFixedListContainer::MoveDown(bool wrapAround)
{
  const int item = GetSelectedItem();
  if (item < static_cast<int>(m_items.size()) - 1)
  {
    SelectItem(item + 1);
    return true;
  }
  if (!wrapAround)
    return false;
  SelectItem(0);
  ReportMove(true);
  return true;
}

bool CGUIFixedListContainer::OnRowAction(CGUIBaseContainer& container, const CAction& action,
                                         float& analogScrollCount)
{
  switch (action.GetID())
  {
    case ActionPageUp:
      container.Scroll(-container.GetItemsPerPage());
      return true;
    case ActionPageDown:
      container.Scroll(container.GetItemsPerPage());
      return true;
    case ActionScrollUp:
    case ActionScrollDown:
    {
      const int step = action.GetID() == ActionScrollUp ? -1 : 1;
      return TakeAnalogSteps(analogScrollCount, action.GetAmount(), 0.4,
                             [&] { container.Scroll(step); });
    }
    default:
      // The qualified call skips virtual dispatch; a plain OnAction would come back here through
      // the override and never end.
      return container.CGUIBaseContainer::OnAction(action);
  }
}

bool CGUIFixedListContainer::OnAction(const CAction& action)
{
  return OnRowAction(*this, action, m_analogScrollCount);
}

int CGUIFixedListContainer::CurrentPageOf(const CGUIBaseContainer& container)
{
  const int perPage = container.GetItemsPerPage();
  const int rows = container.GetRowCount();
  // Also keeps the divisions below from dividing by zero.
  if (perPage <= 0)
    return 1;
  const int item = container.ItemIndex(container.GetOffset(), container.GetCursor());
  // While the shown page ends before the last row, the number follows from the item; otherwise it
  // is the last page, rounded up. With 25 rows and 10 per page, item 7 on row 3 gives page 1 and
  // item 18 on row 3 gives page 3.
  if (perPage + item - container.GetCursor() < rows)
    return item / perPage + 1;
  return static_cast<int>((static_cast<unsigned int>(rows) + perPage - 1) /
                          static_cast<unsigned int>(perPage));
}

int CGUIFixedListContainer::GetCurrentPage() const
{
  return CurrentPageOf(*this);
}

int CGUIFixedListContainer::GetCursorFromPoint(const CPoint& point, CPoint* /*itemPoint*/) const
{
  if (m_layout == nullptr || m_focusedLayout == nullptr)
    return -1;
  int minCursor = 0;
  int maxCursor = 0;
  GetFocusRange(minCursor, maxCursor);
  const float size = m_layout->Size(m_orientation);
  const float focusedSize = m_focusedLayout->Size(m_orientation);
  float pos = m_orientation == 1 ? point.y : point.x;
  // A fifth of a row at each end is left out, which SelectItemFromPoint uses for scrolling. With
  // rows 2 to 4, size 50 and focused size 80, positions 110 to 270 are taken.
  if (pos < (minCursor + 0.2f) * size || pos > (maxCursor - 0.2f) * size + focusedSize)
    return -1;
  if (maxCursor < minCursor)
    return -1;
  pos -= minCursor * size;
  for (int row = minCursor; row <= maxCursor; ++row)
  {
    // The focused row can differ in size, so the rows are walked one by one instead of dividing
    // the position.
    const CGUIListItemLayout* layout = row == m_cursor ? m_focusedLayout : m_layout;
    const float extent = layout->Size(m_orientation);
    if (pos < extent)
    {
      const CPoint inside = m_orientation == 1 ? CPoint(point.x, pos) : CPoint(pos, point.y);
      return InsideLayout(layout, inside) ? row : -1;
    }
    pos -= extent;
  }
  return -1;
}

bool CGUIFixedListContainer::SelectItemFromPoint(const CPoint& point)
{
  if (m_layout == nullptr || m_focusedLayout == nullptr)
    return false;
  int minCursor = 0;
  int maxCursor = 0;
  GetFocusRange(minCursor, maxCursor);
  const float size = m_layout->Size(m_orientation);
  const float focusedSize = m_focusedLayout->Size(m_orientation);
  const float pos = m_orientation == 1 ? point.y : point.x;
  const int count = static_cast<int>(m_items.size());

  float amount = 0.0f;
  int target = m_offset;
  const float start = (minCursor + 0.2f) * size;
  const float end = (maxCursor - 0.2f) * size + focusedSize;
  // Scrolling needs items left on that side; at an end of the list the point falls through to the
  // row test, which refuses it.
  if (pos < start && m_offset > -minCursor)
  {
    amount = (start - pos) / size;
    target = m_offset - 1;
  }
  else if (pos > end && maxCursor + m_offset < count - 1)
  {
    amount = (pos - end) / size;
    target = m_offset + 1;
  }
  else
  {
    const int row = GetCursorFromPoint(point);
    if (row < 0)
      return false;
    SetCursor(row);
    return true;
  }
  // With this limit a call adds at most 1.5 * 1.5 * 0.25 = 0.5625, so counting from zero the
  // second call scrolls at the earliest. One row out adds 0.25, and the fifth call scrolls.
  amount = std::min(amount, 1.5f);
  if (!InsideLayout(m_layout, point))
    return false;
  // A pointer held beyond the range scrolls faster the farther out it is.
  m_analogScrollCount += amount * amount * 0.25f;
  if (m_analogScrollCount > 1.0f)
  {
    ScrollToOffset(target);
    m_analogScrollCount = 0.0f;
  }
  return true;
}

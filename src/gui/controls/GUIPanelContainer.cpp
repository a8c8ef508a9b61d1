/*
 * Lays items out in a grid that scrolls by whole rows along its orientation and moves a cursor
 * through it. m_offset is the first row of the page and m_cursor a cell counted from that row's
 * start, so the focused item is m_offset * m_cellsPerRow + m_cursor. CalculateLayout derives the
 * cells per row and rows per page that the rest of the arithmetic relies on. Input changes the
 * cursor and offset; Process advances the scroller, and Process and Render both place cells
 * through WalkCells, so they agree on positions. In a horizontal panel a "row" of this arithmetic
 * stands upright on screen.
 */
#include "gui/controls/GUIPanelContainer.h"

#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/controls/AnalogScroll.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

CGUIPanelContainer::CGUIPanelContainer(int parentID, int controlID, float posX, float posY,
                                       float width, float height, int orientation,
                                       const CSmoothScroller& scroller, int preloadItems)
    : CGUIBaseContainer(parentID, controlID, posX, posY, width, height, orientation, scroller,
                        preloadItems)
{
  ControlType = GuiContainerPanel;
  m_type = VIEW_TYPE_ICON;
}

void CGUIPanelContainer::ReportMove(bool forward) const
{
  // The size tells a move made during a scroll (2) from a plain one (1), the sign its direction.
  const int value = m_scroller.IsScrolling() ? 2 : 1;
  GetServices<GUIInfoManagerServices>()->setContainerMoving(GetID(), forward ? value : -value);
}

int CGUIPanelContainer::GetRowCount() const
{
  // Rounds up so that a partly filled last row counts: 10 items at 4 per row give 13 / 4 = 3 rows.
  return static_cast<int>((m_items.size() + static_cast<size_t>(m_cellsPerRow) - 1) /
                          static_cast<size_t>(m_cellsPerRow));
}

int CGUIPanelContainer::ItemIndex(int offset, int cursor) const
{
  // With 4 cells per row, offset 2 and cursor 5 give item 13.
  return offset * m_cellsPerRow + cursor;
}

void CGUIPanelContainer::CalculateLayout()
{
  ChooseLayouts();
  if (m_layout == nullptr || m_focusedLayout == nullptr)
    return;
  const float cellWidth = m_layout->GetWidth();
  const float cellHeight = m_layout->GetHeight();
  const bool vertical = m_orientation == 1;
  // Layout sizes are at least 1 and bounded, so the quotients fit an int.
  const int across = static_cast<int>((vertical ? m_width : m_height) /
                                      (vertical ? cellWidth : cellHeight));
  const int along = static_cast<int>((vertical ? m_height : m_width) /
                                     (vertical ? cellHeight : cellWidth));
  // At least one cell each way, even when a cell is larger than the panel: other methods divide by
  // both values. A vertical panel 500 wide and 400 high with cells of 120 by 150 gets 4 per row
  // and 2 rows per page.
  m_cellsPerRow = std::max(across, 1);
  m_itemsPerPage = std::max(along, 1);
  // The scroller holds a distance rather than a row number, so it must be set again when the cell
  // size changes.
  m_scroller.SetValue(m_offset * m_layout->Size(m_orientation));
}

void CGUIPanelContainer::SetCursor(int cursor)
{
  // One row more than the page, for a partly shown last row.
  cursor = std::clamp(cursor, 0, std::max((m_itemsPerPage + 1) * m_cellsPerRow - 1, 0));
  // Compared after clamping and before the assignment, so a move stopped at the limit reports
  // nothing and the direction comes from the old cursor.
  if (!m_wasReset && cursor != m_cursor)
    ReportMove(cursor > m_cursor);
  m_cursor = cursor;
}

void CGUIPanelContainer::ValidateOffset()
{
  if (m_layout == nullptr)
    return;
  // The last offset that still fills the page: 3 rows with 2 per page give 1. It is negative when
  // the rows don't fill a page.
  const int maxOffset = GetRowCount() - m_itemsPerPage;
  ClampOffset(maxOffset);
}

// Calls visit with the position and item index of each cell in the shown rows and the cached rows
// around them. The callers must have checked m_layout first.
template<class Visit>
void CGUIPanelContainer::WalkCells(Visit visit) const
{
  const bool vertical = m_orientation == 1;
  const float size = m_layout->Size(m_orientation);
  const float across = vertical ? m_layout->GetWidth() : m_layout->GetHeight();
  // Taken from the scroller, not from m_offset, because during a scroll the rows on screen are
  // still on their way to the new offset.
  const int rowOffset = static_cast<int>(m_scroller.GetValue() / size);
  const auto [before, after] = GetCacheCounts();

  const CPoint origin(m_posX + m_renderOffset.x, m_posY + m_renderOffset.y);
  const float end = (vertical ? m_posY + m_height : m_posX + m_width) + after * size;
  // With rows of 100, a scroller value of 250 and one cached row before, rowOffset is 2 and the
  // walk starts at row 1, 150 before the panel's edge.
  float pos = (rowOffset - before) * size - m_scroller.GetValue() +
              (vertical ? origin.y : origin.x);
  const int count = static_cast<int>(m_items.size());
  int column = 0;
  for (int index = (rowOffset - before) * m_cellsPerRow; pos < end && index < count; ++index)
  {
    // Cached rows before the first item have negative indices. They are not visited, yet still
    // advance column and pos, so item 0 lands in its proper place.
    if (index >= 0)
    {
      if (vertical)
        visit(origin.x + column * across, pos, index);
      else
        visit(pos, origin.y + column * across, index);
    }
    if (++column == m_cellsPerRow)
    {
      column = 0;
      pos += size;
    }
  }
}

void CGUIPanelContainer::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  ValidateOffset();
  if (m_bInvalidated)
    UpdateLayout(false);
  if (m_layout == nullptr || m_focusedLayout == nullptr)
    return;

  // Must come before rowOffset is computed, which reads the scroller for this frame.
  UpdateScrollOffset(currentTime);
  const float size = m_layout->Size(m_orientation);
  const int rowOffset = static_cast<int>(m_scroller.GetValue() / size);
  const auto [before, after] = GetCacheCounts();
  // The bounds are item indices, made from row numbers. With rowOffset 2, one cached row on each
  // side, 3 rows per page and 4 cells per row they are 4 and 28, which includes the extra row that
  // shows partly during a scroll.
  if (m_itemsPerPage + before + after < static_cast<int>(m_items.size()))
    FreeItemLayouts(ItemIndex(rowOffset - before, 0),
                    ItemIndex(rowOffset + m_itemsPerPage + after + 1, 0));

  // Without focus this is -1, which matches no cell, since WalkCells visits no negative index.
  const int focusedItem = HasFocus() ? ItemIndex(m_offset, m_cursor) : -1;
  WalkCells([&](float x, float y, int index) {
    NoteLaidOut(index);
    ItemPtr item = m_items[index];
    ProcessItem(x, y, item, index == focusedItem, currentTime, dirtyregions);
  });

  // The division cuts off the fraction, so during a forward scroll rowOffset still names the row
  // that is leaving; the page control gets the one after it.
  UpdatePageControl(m_scroller.GetDelta() > 0.0f ? rowOffset + 1 : rowOffset);
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUIPanelContainer::Render()
{
  if (m_layout == nullptr || m_focusedLayout == nullptr)
    return;
  CGraphicContext& context = CGraphicContext::GetInstance();
  if (!context.SetClipRegion(m_posX, m_posY, m_width, m_height))
    return;

  const int focusedItem = HasFocus() ? ItemIndex(m_offset, m_cursor) : -1;
  CGUIListItem* focused = nullptr;
  CPoint focusedPos;
  WalkCells([&](float x, float y, int index) {
    if (index == focusedItem)
    {
      // Stays null when the focused item lies outside the walked rows, and then nothing is drawn
      // for it.
      focused = m_items[index].get();
      focusedPos = CPoint(x, y);
      return;
    }
    RenderItem(x, y, m_items[index].get(), false);
  });
  // Last, on top of its neighbours.
  if (focused != nullptr)
    RenderItem(focusedPos.x, focusedPos.y, focused, true);
  context.RestoreClipRegion();
}

bool CGUIPanelContainer::HasNextPage() const
{
  const int rows = GetRowCount();
  return m_offset != rows - m_itemsPerPage && m_itemsPerPage < rows;
}

bool CGUIPanelContainer::HasPreviousPage() const
{
  return m_offset > 0;
}

void CGUIPanelContainer::Scroll(int amount)
{
  ScrollToOffset(m_offset + amount);
}

bool CGUIPanelContainer::MoveDown(bool wrapAround)
{
  const int count = static_cast<int>(m_items.size());
  const int row = m_cursor / m_cellsPerRow;
  // Two different questions: whether the cell straight below lacks an item, and whether the next
  // row has any item at all. Both can be true above a short last row.
  const bool belowEmpty = m_cursor + m_cellsPerRow * (m_offset + 1) >= count;
  const bool nextRowExists = m_cellsPerRow * (m_offset + row + 1) < count;
  if (m_cursor + m_cellsPerRow < m_cellsPerRow * m_itemsPerPage && nextRowExists)
  {
    // With 10 items, 4 per row, 3 rows per page and offset 0, moving down from cell 7 finds no
    // item 11 and goes to the last one, 9.
    SetCursor(belowEmpty ? count - m_cellsPerRow * m_offset - 1 : m_cursor + m_cellsPerRow);
    return true;
  }
  if (nextRowExists)
  {
    // The cursor is set for the offset that follows. With 10 items, 4 per row, 2 rows per page and
    // cursor 7 at offset 0, it becomes 5, which at offset 1 is item 9.
    if (belowEmpty)
      SetCursor(count - m_cellsPerRow * (m_offset + 1) - 1);
    ScrollToOffset(m_offset + 1);
    return true;
  }
  if (!wrapAround)
    return false;
  SetCursor(m_cursor % m_cellsPerRow);
  ScrollToOffset(0);
  // Wrapping lowers the cursor or leaves it as it is, so SetCursor may have reported a backward
  // move; the forward one is reported last.
  ReportMove(true);
  return true;
}

bool CGUIPanelContainer::MoveUp(bool wrapAround)
{
  if (m_cursor >= m_cellsPerRow)
  {
    SetCursor(m_cursor - m_cellsPerRow);
    return true;
  }
  if (m_offset >= 1)
  {
    ScrollToOffset(m_offset - 1);
    return true;
  }
  if (!wrapAround)
    return false;
  const int count = static_cast<int>(m_items.size());
  // Aims for the same column in the bottom row of the last page, then falls back to the last item
  // if that cell is empty. With 10 items, 4 per row and 2 rows per page, column 3 gives cursor 7
  // at offset 1, item 11, so the cursor becomes 5, item 9.
  SetCursor(m_cursor % m_cellsPerRow + m_cellsPerRow * (m_itemsPerPage - 1));
  const int offset = std::max(0, GetRowCount() - m_itemsPerPage);
  if (m_cursor + m_cellsPerRow * offset >= count)
    SetCursor(count - m_cellsPerRow * offset - 1);
  ScrollToOffset(offset);
  ReportMove(false);
  return true;
}

bool CGUIPanelContainer::MoveLeft(bool wrapAround)
{
  if (m_cursor % m_cellsPerRow >= 1)
  {
    SetCursor(m_cursor - 1);
    return true;
  }
  if (!wrapAround)
    return false;
  const int count = static_cast<int>(m_items.size());
  // Wraps within the row, from its first cell to its last; in a short last row the cursor stops at
  // the last item.
  SetCursor(m_cursor + m_cellsPerRow - 1);
  if (m_offset * m_cellsPerRow + m_cursor >= count)
    SetCursor(count - m_offset * m_cellsPerRow - 1);
  return true;
}

bool CGUIPanelContainer::MoveRight(bool wrapAround)
{
  const int count = static_cast<int>(m_items.size());
  if (m_cursor % m_cellsPerRow + 1 < m_cellsPerRow &&
      m_cursor + 1 + m_cellsPerRow * m_offset < count)
  {
    SetCursor(m_cursor + 1);
    return true;
  }
  if (!wrapAround)
    return false;
  SetCursor(m_cursor - m_cursor % m_cellsPerRow);
  return true;
}

bool CGUIPanelContainer::OnDirection(int actionID, bool (CGUIPanelContainer::*move)(bool))
{
  // The move is tried first, and navigation away from the panel happens when it returns false. A
  // move allowed to wrap returns true, so it keeps the focus here.
  if ((this->*move)(WrapsFor(actionID)))
    return true;
  return Navigate(actionID);
}

bool CGUIPanelContainer::OnUp()
{
  // A vertical panel scrolls on up and down, a horizontal one on left and right. The four handlers
  // swap the move methods accordingly, so MoveUp and MoveDown run along the scroll axis and
  // MoveLeft and MoveRight across it.
  return OnDirection(ActionMoveUp, m_orientation == 1 ? &CGUIPanelContainer::MoveUp
                                                      : &CGUIPanelContainer::MoveLeft);
}

bool CGUIPanelContainer::OnDown()
{
  return OnDirection(ActionMoveDown, m_orientation == 1 ? &CGUIPanelContainer::MoveDown
                                                        : &CGUIPanelContainer::MoveRight);
}

bool CGUIPanelContainer::OnLeft()
{
  return OnDirection(ActionMoveLeft, m_orientation == 1 ? &CGUIPanelContainer::MoveLeft
                                                        : &CGUIPanelContainer::MoveUp);
}

bool CGUIPanelContainer::OnRight()
{
  return OnDirection(ActionMoveRight, m_orientation == 1 ? &CGUIPanelContainer::MoveRight
                                                         : &CGUIPanelContainer::MoveDown);
}

bool CGUIPanelContainer::OnAction(const CAction& action)
{
  const int count = static_cast<int>(m_items.size());
  switch (action.GetID())
  {
    case ActionPageUp:
      // On the first page there is nothing left to scroll, so the cursor goes to the first item;
      // page down likewise ends on the last one.
      if (m_offset != 0)
        Scroll(-m_itemsPerPage);
      else
        SetCursor(0);
      return true;
    case ActionPageDown:
      if (m_cellsPerRow * (m_offset + m_itemsPerPage) < count && count >= m_itemsPerPage)
        Scroll(m_itemsPerPage);
      else
        SetCursor(count - m_offset * m_cellsPerRow - 1);
      return true;
    case ActionScrollUp:
    case ActionScrollDown:
    {
      // Fewer rows on a page take more stick travel for a step.
      const float threshold = 10.0f / static_cast<float>(m_itemsPerPage);
      const bool up = action.GetID() == ActionScrollUp;
      // A step scrolls one row and leaves the cursor on its cell. Once the list has reached its
      // end in that direction, steps move the cursor item by item instead, so the first and last
      // items can still be reached.
      return TakeAnalogSteps(m_analogScrollCount, action.GetAmount(), threshold, [&] {
        if (up)
        {
          if (m_offset == 0)
          {
            if (m_cursor > 0)
              SetCursor(m_cursor - 1);
          }
          else
            Scroll(-1);
        }
        else if (m_cellsPerRow * (m_itemsPerPage + m_offset) < count)
          Scroll(1);
        else if (m_cursor < m_itemsPerPage * m_cellsPerRow - 1 &&
                 m_cursor + m_offset * m_cellsPerRow < count - 1)
          SetCursor(m_cursor + 1);
      });
    }
    default:
      return CGUIBaseContainer::OnAction(action);
  }
}

bool CGUIPanelContainer::OnMessage(CGUIMessage& message)
{
  if (message.GetControlId() == GetID() && message.GetMessage() == GuiMsgLabelReset)
    SetCursor(0);
  return CGUIBaseContainer::OnMessage(message);
}

void CGUIPanelContainer::SelectItem(int item)
{
  // The comparisons below need an offset that fits the current number of items.
  ValidateOffset();
  if (item < 0 || item >= static_cast<int>(m_items.size()))
    return;
  // An item above the page is brought into its first row, one below into its last, each in its own
  // column. With 4 per row, 3 rows per page and offset 2, item 30 gets cursor 2 + 8 = 10.
  if (item < m_offset * m_cellsPerRow)
    SetCursor(item % m_cellsPerRow);
  else if (item >= m_cellsPerRow * (m_offset + m_itemsPerPage))
    SetCursor(item % m_cellsPerRow + m_cellsPerRow * (m_itemsPerPage - 1));
  else
  {
    SetCursor(item - m_offset * m_cellsPerRow);
    return;
  }
  // Divides without remainder, as the cursor is in the item's column: (30 - 10) / 4 = 5, so rows 5
  // to 7 show and item 30 is in the last.
  ScrollToOffset((item - m_cursor) / m_cellsPerRow);
}

int CGUIPanelContainer::GetCursorFromPoint(const CPoint& point, CPoint* /*itemPoint*/) const
{
  if (m_layout == nullptr)
    return -1;
  const bool vertical = m_orientation == 1;
  const float size = m_layout->Size(m_orientation);
  const float acrossSize = vertical ? m_layout->GetWidth() : m_layout->GetHeight();
  const int count = static_cast<int>(m_items.size());
  float along = vertical ? point.y : point.x;
  // Counts from the panel's own corner and returns a cursor value, not an item index. One row
  // beyond the page is tried for a partly shown last row. With cells 100 wide and 50 high, 4 per
  // row in a vertical panel, point (250, 60) gives row 1, column 2, cell 6.
  for (int row = 0; row <= m_itemsPerPage; ++row)
  {
    float across = vertical ? point.x : point.y;
    for (int column = 0; column < m_cellsPerRow; ++column)
    {
      const int cell = column + row * m_cellsPerRow;
      if (across < acrossSize && along < size && cell + m_offset * m_cellsPerRow < count)
        return cell;
      across -= acrossSize;
    }
    along -= size;
  }
  return -1;
}

bool CGUIPanelContainer::SelectItemFromPoint(const CPoint& point)
{
  const int cell = GetCursorFromPoint(point);
  if (cell < 0)
    return false;
  SetCursor(cell);
  return true;
}

int CGUIPanelContainer::FocusedRow() const
{
  // Row and column as seen on screen, counted from 0 at the first row of the page. With 4 cells
  // per row, cursor 6 is row 1, column 2 in a vertical panel and row 2, column 1 in a horizontal
  // one.
  return m_orientation == 1 ? m_cursor / m_cellsPerRow : m_cursor % m_cellsPerRow;
}

int CGUIPanelContainer::FocusedColumn() const
{
  return m_orientation == 1 ? m_cursor % m_cellsPerRow : m_cursor / m_cellsPerRow;
}

bool CGUIPanelContainer::GetCondition(int condition, int data) const
{
  if (condition == GUIINFO::CONTAINER_ROW)
    return data == FocusedRow();
  if (condition == GUIINFO::CONTAINER_COLUMN)
    return data == FocusedColumn();
  return CGUIBaseContainer::GetCondition(condition, data);
}

std::string CGUIPanelContainer::GetLabel(int info) const
{
  if (info != GUIINFO::CONTAINER_ROW && info != GUIINFO::CONTAINER_COLUMN)
    return CGUIBaseContainer::GetLabel(info);
  char text[16];
  std::snprintf(text, sizeof(text), "%i",
                info == GUIINFO::CONTAINER_ROW ? FocusedRow() : FocusedColumn());
  return text;
}

#include "gui/controls/GUIListContainer.h"

#include "gui/GUIInfoManagerServices.h"
#include "gui/controls/AnalogScroll.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"

#include <algorithm>
#include <cmath>
#include <string>

CGUIListContainer::CGUIListContainer(int parentID, int controlID, float posX, float posY,
                                     float width, float height, int orientation,
                                     const CSmoothScroller& scroller, int preloadItems)
    : CGUIBaseContainer(parentID, controlID, posX, posY, width, height, orientation, scroller,
                        preloadItems)
{
  ControlType = GuiContainerList;
  m_type = VIEW_TYPE_LIST;
}

CGUIListContainer::CGUIListContainer(int parentID, int controlID, float posX, float posY,
                                     float width, float height, const CTextStyle& labelInfo,
                                     const CTextStyle& labelInfo2,
                                     const CTextureInfo& textureButton,
                                     const CTextureInfo& textureButtonFocus, float textureHeight,
                                     float itemWidth, float itemHeight, float spaceBetweenItems)
    : CGUIBaseContainer(parentID, controlID, posX, posY, width, height, 1,
                        CSmoothScroller(200, nullptr), 0)
{
  const float rowHeight = textureHeight + spaceBetweenItems;
  const std::string focus = "control.hasfocus(" + std::to_string(controlID) + ")";
  m_layouts.emplace_back().CreateDefaultListLayout(width, rowHeight, false, labelInfo, labelInfo2,
                                                   textureButton, textureButtonFocus, textureHeight,
                                                   itemWidth, itemHeight, "", "");
  m_focusedLayouts.emplace_back().CreateDefaultListLayout(
      width, rowHeight, true, labelInfo, labelInfo2, textureButton, textureButtonFocus,
      textureHeight, itemWidth, itemHeight, "!" + focus, focus);
  // Whole rows, by the layout's height: a row height of no sane size counts
  // as 1 there rather than dividing by zero.
  const float row = m_layouts.front().GetHeight();
  CGUIControl::SetHeight(std::floor(m_height / row) * row);
  ControlType = GuiContainerList;
  m_type = VIEW_TYPE_LIST;
}

void CGUIListContainer::RecordMove(bool forward)
{
  const int value = m_scroller.IsScrolling() ? 2 : 1;
  GetServices<GUIInfoManagerServices>()->setContainerMoving(GetID(), forward ? value : -value);
}

void CGUIListContainer::SetCursor(int cursor)
{
  cursor = std::max(std::min(cursor, m_itemsPerPage - 1), 0);
  if (!m_wasReset && cursor != m_cursor)
    RecordMove(cursor > m_cursor);
  m_cursor = cursor;
}

bool CGUIListContainer::OnAction(const CAction& action)
{
  const int count = static_cast<int>(m_items.size());
  switch (action.GetID())
  {
    case ActionPageUp:
      if (m_offset != 0)
        Scroll(-m_itemsPerPage);
      else
        SetCursor(0);
      return true;
    case ActionPageDown:
      if (m_offset + m_itemsPerPage != count && count >= m_itemsPerPage)
        Scroll(m_itemsPerPage);
      else
        SetCursor(count - m_offset - 1);
      return true;
    case ActionScrollUp:
    case ActionScrollDown:
    {
      const bool up = action.GetID() == ActionScrollUp;
      return TakeAnalogSteps(m_analogScrollCount, action.GetAmount(), 0.4, [&] {
        if (up)
        {
          if (m_offset < 1 || m_cursor > m_itemsPerPage / 2)
          {
            if (m_cursor > 0)
              SetCursor(m_cursor - 1);
          }
          else
            Scroll(-1);
        }
        else if (m_offset + m_itemsPerPage >= count || m_cursor < m_itemsPerPage / 2)
        {
          if (m_cursor < m_itemsPerPage - 1 && m_offset + m_cursor < count - 1)
            SetCursor(m_cursor + 1);
        }
        else
          Scroll(1);
      });
    }
    default:
      return CGUIBaseContainer::OnAction(action);
  }
}

bool CGUIListContainer::OnMessage(CGUIMessage& message)
{
  if (message.GetControlId() == GetID() && message.GetMessage() == GuiMsgLabelReset)
  {
    SetCursor(0);
    if (m_offset != 0)
      MarkDirtyRegion();
    m_offset = 0;
    m_scroller.SetValue(0.0f);
  }
  return CGUIBaseContainer::OnMessage(message);
}

bool CGUIListContainer::HasNextPage() const
{
  const int count = static_cast<int>(m_items.size());
  return m_offset != count - m_itemsPerPage && count >= m_itemsPerPage;
}

bool CGUIListContainer::HasPreviousPage() const
{
  return m_offset > 0;
}

void CGUIListContainer::Scroll(int amount)
{
  const int count = static_cast<int>(m_items.size());
  ScrollToOffset(std::max(0, std::min(m_offset + amount, count - m_itemsPerPage)));
}

bool CGUIListContainer::MoveUp(bool wrapAround)
{
  if (m_cursor >= 1)
  {
    SetCursor(m_cursor - 1);
    return true;
  }
  if (m_offset > 0)
  {
    ScrollToOffset(m_offset - 1);
    return true;
  }
  if (!wrapAround)
    return false;
  const int count = static_cast<int>(m_items.size());
  if (count == 0)
    return true;
  const int offset = std::max(0, count - m_itemsPerPage);
  SetCursor(count - offset - 1);
  ScrollToOffset(offset);
  RecordMove(false);
  return true;
}

bool CGUIListContainer::MoveDown(bool wrapAround)
{
  const int count = static_cast<int>(m_items.size());
  if (m_offset + m_cursor + 1 < count)
  {
    if (m_cursor + 1 < m_itemsPerPage)
      SetCursor(m_cursor + 1);
    else
      ScrollToOffset(m_offset + 1);
    return true;
  }
  if (!wrapAround)
    return false;
  SetCursor(0);
  ScrollToOffset(0);
  RecordMove(true);
  return true;
}

void CGUIListContainer::ValidateOffset()
{
  if (m_layout == nullptr)
    return;
  int minOffset = 0;
  int maxOffset = 0;
  GetOffsetRange(minOffset, maxOffset);
  ClampOffset(maxOffset);
}

void CGUIListContainer::SelectItem(int item)
{
  ValidateOffset();
  if (item < 0 || item >= static_cast<int>(m_items.size()))
    return;
  if (item >= m_offset && item < m_offset + m_itemsPerPage)
    SetCursor(item - m_offset);
  else if (item >= m_offset + m_itemsPerPage)
  {
    SetCursor(m_itemsPerPage - 1);
    ScrollToOffset(item - m_cursor);
  }
  else
  {
    SetCursor(0);
    ScrollToOffset(item);
  }
}

int CGUIListContainer::GetCursorFromPoint(const CPoint& point, CPoint* itemPoint) const
{
  if (m_layout == nullptr || m_focusedLayout == nullptr)
    return -1;
  float pos = m_orientation == 1 ? point.y : point.x;
  const int count = static_cast<int>(m_items.size());
  for (int row = 0; row <= m_itemsPerPage; ++row)
  {
    const CGUIListItemLayout* layout = row == m_cursor ? m_focusedLayout : m_layout;
    const float extent = layout->Size(m_orientation);
    if (pos < extent && m_offset + row < count)
    {
      const CPoint inside = m_orientation == 1 ? CPoint(point.x, pos) : CPoint(pos, point.y);
      if (itemPoint != nullptr)
        *itemPoint = inside;
      return InsideLayout(layout, inside) ? row : -1;
    }
    pos -= extent;
  }
  return -1;
}

bool CGUIListContainer::SelectItemFromPoint(const CPoint& point)
{
  CPoint itemPoint;
  const int row = GetCursorFromPoint(point, &itemPoint);
  if (row < 0)
    return false;
  SetCursor(row);
  if (CGUIListItemLayout* focused = GetFocusedLayout())
    focused->SelectSubItemFromPoint(itemPoint);
  return true;
}

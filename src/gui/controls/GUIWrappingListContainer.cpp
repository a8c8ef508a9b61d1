/*
 * Makes a list endless by letting the offset run without limits and wrapping it only when an item
 * is looked up. Moves, selections and pointer scrolling all end in ScrollToOffset, while m_cursor,
 * the focus row, stays as constructed. ValidateOffset pads a short list with clones at the end of
 * m_items, counted in m_wrapCopies. Drawing wraps over the padded size through ItemIndex;
 * selection, item count and page control use the size without copies.
 */
#include "gui/controls/GUIWrappingListContainer.h"

#include "gui/controls/GUIFixedListContainer.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/lib/GUIMessage.h"

#include <algorithm>

namespace
{

// a mod n in 0 .. n - 1; n > 0.
int Wrap(int a, int n)
{
  // The remainder takes the sign of a: -1 % 3 is -1, which becomes 2, the last of three items.
  const int remainder = a % n;
  return remainder < 0 ? remainder + n : remainder;
}

} // namespace

CGUIWrappingListContainer::CGUIWrappingListContainer(int parentID, int controlID, float posX,
                                                     float posY, float width, float height,
                                                     int orientation,
                                                     const CSmoothScroller& scroller,
                                                     int preloadItems, int fixedPosition)
    : CGUIBaseContainer(parentID, controlID, posX, posY, width, height, orientation, scroller,
                        preloadItems)
{
  ControlType = GuiContainerWrapList;
  m_type = VIEW_TYPE_LIST;
  m_cursor = fixedPosition;
}

bool CGUIWrappingListContainer::OnAction(const CAction& action)
{
  return CGUIFixedListContainer::OnRowAction(*this, action, m_analogScrollCount);
}

int CGUIWrappingListContainer::GetCurrentPage() const
{
  return CGUIFixedListContainer::CurrentPageOf(*this);
}

bool CGUIWrappingListContainer::OnMessage(CGUIMessage& message)
{
  // The page control counts items; the offset that shows an item on the
  // focus row is that many rows less.
  if (message.GetControlId() == GetID() && message.GetMessage() == GuiMsgPageChange &&
      message.GetSenderId() == m_pageControl && IsVisible())
    message.SetParam1(message.GetParam1() - m_cursor);
  return CGUIBaseContainer::OnMessage(message);
}

int CGUIWrappingListContainer::GetSelectedItem() const
{
  const int count = static_cast<int>(m_items.size());
  // True only for an empty list, since copies are never made without originals; it keeps the
  // divisor below above zero.
  if (m_wrapCopies >= count)
    return 0;
  return Wrap(m_offset + m_cursor, count - m_wrapCopies);
}

int CGUIWrappingListContainer::ItemIndex(int offset, int cursor) const
{
  if (m_items.empty())
    return 0;
  return Wrap(offset + cursor, static_cast<int>(m_items.size()));
}

size_t CGUIWrappingListContainer::GetItemCount() const
{
  return m_items.size() - static_cast<size_t>(m_wrapCopies);
}

void CGUIWrappingListContainer::Scroll(int amount)
{
  ScrollToOffset(m_offset + amount);
}

bool CGUIWrappingListContainer::MoveDown(bool /*wrapAround*/)
{
  Scroll(1);
  return true;
}

bool CGUIWrappingListContainer::MoveUp(bool /*wrapAround*/)
{
  Scroll(-1);
  return true;
}

// False, with both arguments untouched: an endless list has no first or last offset.
bool CGUIWrappingListContainer::GetOffsetRange(int& /*minOffset*/, int& /*maxOffset*/)
{
  return false;
}

// Relies on the copies being the tail of m_items, so shrinking by their number leaves exactly the
// originals.
void CGUIWrappingListContainer::RemoveCopies()
{
  m_items.resize(m_items.size() - static_cast<size_t>(m_wrapCopies));
  m_wrapCopies = 0;
  ForgetLaidOut();
}

void CGUIWrappingListContainer::ValidateOffset()
{
  // A page, a quarter page but at least one row, and half the cached items. With 6 rows and 4
  // cached items that is 6 + 1 + 2 = 9, so 4 items grow to 12, with m_wrapCopies at 8.
  const int minimum = m_itemsPerPage + std::max(m_itemsPerPage / 4, 1) + m_cacheItems / 2;
  if (static_cast<int>(m_items.size()) >= minimum)
    return;
  // Old copies go first; otherwise count would include them and they would be cloned as if they
  // were originals.
  RemoveCopies();
  const size_t count = m_items.size();
  if (count == 0)
    return;
  // Whole rounds, so that item i and its copies share i modulo the count.
  while (static_cast<int>(m_items.size()) < minimum)
  {
    // Goes by index up to the original count, because push_back may reallocate the vector and
    // would invalidate iterators.
    for (size_t i = 0; i < count; ++i)
    {
      m_items.push_back(ItemPtr(m_items[i]->Clone()));
      ++m_wrapCopies;
    }
  }
}

void CGUIWrappingListContainer::SelectItem(int item)
{
  if (item < 0 || item >= static_cast<int>(m_items.size()))
    return;
  // The offset may turn negative, which the wrapping allows: item 1 with the focus on row 3 gives
  // -2.
  ScrollToOffset(item - m_cursor);
}

void CGUIWrappingListContainer::Reset()
{
  // The copy count must be 0 before the base resets the items, as GetItemCount subtracts it from
  // the size and would underflow on an emptied list.
  RemoveCopies();
  CGUIBaseContainer::Reset();
}

void CGUIWrappingListContainer::SetPageControlRange()
{
  if (m_pageControl == 0)
    return;
  CGUIMessage message(GuiMsgLabelReset, GetID(), m_pageControl, m_itemsPerPage,
                      static_cast<int>(GetItemCount()));
  SendWindowMessage(message);
}

void CGUIWrappingListContainer::UpdatePageControl(int offset)
{
  if (m_pageControl == 0)
    return;
  const size_t count = GetItemCount();
  // ItemIndex may land on a copy; the second modulo leads back to its original. With 3 items
  // padded to 9, offset 5 and cursor 2 give 7, and 7 % 3 is item 1.
  const int item = count == 0 ? 0
                              : static_cast<int>(
                                    static_cast<unsigned int>(ItemIndex(offset, m_cursor)) % count);
  CGUIMessage message(GuiMsgItemSelect, GetID(), m_pageControl, item);
  SendWindowMessage(message);
}

bool CGUIWrappingListContainer::SelectItemFromPoint(const CPoint& point)
{
  if (m_layout == nullptr || m_focusedLayout == nullptr)
    return false;
  const float size = m_layout->Size(m_orientation);
  const float focusedSize = m_focusedLayout->Size(m_orientation);
  const float pos = m_orientation == 1 ? point.y : point.x;
  const float start = m_cursor * size;
  float amount = 0.0f;
  int direction = 0;
  // Half a row on either side of the focused one does not scroll. With rows of 40, a focused row
  // of 60 and cursor 2, the still zone runs from 60 to 160; a pointer at 50 gives an amount of 30
  // / 40 = 0.75.
  if (pos < start - size / 2)
  {
    amount = (start - pos) / size;
    direction = -1;
  }
  else if (pos > start + focusedSize + size / 2)
  {
    amount = (pos - (start + focusedSize)) / size;
    direction = 1;
  }
  else
  {
    const CPoint inside = m_orientation == 1 ? CPoint(point.x, pos - start)
                                             : CPoint(pos - start, point.y);
    return InsideLayout(m_focusedLayout, inside);
  }
  amount = std::min(amount, 1.0f);
  if (!InsideLayout(m_layout, point))
    return false;
  // A pointer held off the focus row scrolls a row every twenty frames.
  m_analogScrollCount += amount * amount * 0.05f;
  if (m_analogScrollCount > 1.0f)
  {
    Scroll(direction);
    // Subtracting instead of zeroing carries the excess over to the next row.
    m_analogScrollCount -= 1.0f;
  }
  return true;
}

/*
 * Keeps an offset into a list and shows it as a bar and nib on a track. Keys, the wheel and page
 * messages go through Move, while drags, clicks and pans go through SetFromPosition. Both change
 * the offset, broadcast it and invalidate the control, and the next Process lays the bar out again
 * from page size, item count and offset. The layout is therefore never touched by the input code,
 * which only has to keep the offset right and call SetInvalid.
 */
#include "gui/controls/GUIScrollBar.h"

#include "core/TextUtils.h"
#include "gui/controls/PointerCapture.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"

#include <algorithm>
#include <cmath>

namespace
{
// Code below compares with this value only, so any other orientation is treated as vertical.
constexpr int Horizontal = 0;
// The window system's bits for one-finger panning along one axis.
constexpr int GesturePanVertical = 8;
constexpr int GesturePanHorizontal = 16;
} // namespace

CGUIScrollBar::CGUIScrollBar(int parentID, int controlID, float posX, float posY, float width,
                             float height, const CTextureInfo& backGroundTexture,
                             const CTextureInfo& barTexture, const CTextureInfo& barTextureFocus,
                             const CTextureInfo& nibTexture, const CTextureInfo& nibTextureFocus,
                             int orientation, bool showOnePage)
    : CGUIControl(parentID, controlID, posX, posY, width, height),
      m_guiBackground(posX, posY, width, height, backGroundTexture),
      m_guiBarNoFocus(posX, posY, width, height, barTexture),
      m_guiBarFocus(posX, posY, width, height, barTextureFocus),
      m_guiNibNoFocus(posX, posY, width, height, nibTexture),
      m_guiNibFocus(posX, posY, width, height, nibTextureFocus), m_showOnePage(showOnePage),
      m_orientation(orientation)
{
  CTextureAspect centre;
  centre.ratio = CTextureAspect::AspectCentre;
  m_guiNibNoFocus.SetAspectRatio(centre);
  m_guiNibFocus.SetAspectRatio(centre);
  ControlType = GuiControlScrollBar;
}

void CGUIScrollBar::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  bool changed = false;
  // The layout has to run before the textures are processed, so that they take up their new size
  // and place in the same pass.
  if (m_bInvalidated)
    changed |= UpdateBarSize();
  ForEachTexture([&](CGUITextureBase& texture) { changed |= texture.Process(currentTime); });
  if (changed)
    MarkDirtyRegion();
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUIScrollBar::Render()
{
  m_guiBackground.Render();
  if (HasFocus())
  {
    m_guiBarFocus.Render();
    m_guiNibFocus.Render();
  }
  else
  {
    m_guiBarNoFocus.Render();
    m_guiNibNoFocus.Render();
  }
  CGUIControl::Render();
}

bool CGUIScrollBar::UpdateBarSize()
{
  bool changed = false;
  const bool horizontal = m_orientation == Horizontal;
  const float length = horizontal ? m_width : m_height;

  // An empty list would divide by zero; it gets 0 here and the minimum size below.
  float percent = m_numItems != 0 ? static_cast<float>(m_pageSize) / m_numItems : 0.0f;
  float nibSize = length * percent + (horizontal ? 0.5f : 0.0f);
  const float nibMinimum =
      (horizontal ? m_guiNibFocus.GetTextureWidth() : m_guiNibFocus.GetTextureHeight()) + 8;
  // The track length is applied last, so on a track shorter than the minimum the bar fills the
  // track instead of overrunning it.
  nibSize = std::min(std::max(nibSize, nibMinimum), length);

  for (CGUITextureBase* texture :
       {&m_guiBarNoFocus, &m_guiBarFocus, &m_guiNibNoFocus, &m_guiNibFocus})
    changed |= horizontal ? texture->SetWidth(nibSize) : texture->SetHeight(nibSize);
  // The vertical travel is measured by the taller focus texture as it reports itself after sizing,
  // not by the size that was asked for.
  if (!horizontal)
    nibSize = std::max(m_guiBarFocus.GetHeight(), m_guiNibFocus.GetHeight());

  // A page larger than the content leaves nothing to scroll: the bar stays
  // at the start of its track instead of leaving it.
  const int scrollable = m_numItems - m_pageSize;
  // The divisor is the last offset, not the item count: with a page of 10 in 100 items, offset 90
  // gives 1.0 and the bar touches the end of the track.
  percent = scrollable > 0 ? std::clamp(static_cast<float>(m_offset) / scrollable, 0.0f, 1.0f)
                           : 0.0f;
  const float room = std::max(length - nibSize, 0.0f);
  const float nibPos = std::clamp(room * percent, 0.0f, room);

  for (CGUITextureBase* texture :
       {&m_guiBarNoFocus, &m_guiBarFocus, &m_guiNibNoFocus, &m_guiNibFocus})
    changed |= horizontal ? texture->SetPosition(m_posX + nibPos, m_posY)
                          : texture->SetPosition(m_posX, m_posY + nibPos);
  return changed;
}

// A new range puts the offset back to 0 without a broadcast, so the owner has to send its offset
// after the range, not before. An unchanged range returns early and keeps the offset, which lets a
// list repeat it freely.
void CGUIScrollBar::SetRange(int pageSize, int numItems)
{
  if (m_numItems == numItems && m_pageSize == pageSize)
    return;
  m_numItems = numItems;
  m_pageSize = pageSize;
  m_offset = 0;
  SetInvalid();
}

// Call this after storing the new offset, as the message carries the value of m_offset.
void CGUIScrollBar::ReportPageChange()
{
  CGUIMessage message(GuiMsgNotifyAll, GetParentID(), GetID(), GuiMsgPageChange, m_offset);
  SendWindowMessage(message);
}

// Moves by a whole page, cut off at the ends. With a page of 10 in 95 items, a step on from 80
// reaches 90 and is cut to 85; the next step finds the offset at its end and returns false without
// a broadcast.
bool CGUIScrollBar::Move(int direction)
{
  if (direction < 0 && m_offset == 0)
    return false;
  if (direction > 0 && m_offset == std::max(0, m_numItems - m_pageSize))
    return false;
  m_offset += direction * m_pageSize;
  // The order matters: with fewer items than a page the first limit is negative, and the second
  // brings the offset back to 0.
  m_offset = std::min(m_offset, m_numItems - m_pageSize);
  m_offset = std::max(m_offset, 0);
  ReportPageChange();
  SetInvalid();
  return true;
}

// Brings the middle of the bar under the point, which is why half a bar is taken off. On a track
// of 200 with a bar of 20, a point 100 along gives (100 - 10) / 180 = 0.5, and with a page of 10
// in 100 items that is offset 45. False when the offset stays the same.
bool CGUIScrollBar::SetFromPosition(const CPoint& point)
{
  const bool horizontal = m_orientation == Horizontal;
  const float size = horizontal ? m_guiBackground.GetWidth() : m_guiBackground.GetHeight();
  const float nib = horizontal ? m_guiBarFocus.GetWidth() : m_guiBarFocus.GetHeight();
  const float pos = horizontal ? point.x - m_guiBackground.GetXPosition()
                               : point.y - m_guiBackground.GetYPosition();
  // A bar that fills its track leaves no room to move in.
  const float fraction = size > nib ? std::clamp((pos - nib / 2) / (size - nib), 0.0f, 1.0f) : 0.0f;
  // Adding 0.5 before the floor rounds to the nearest item. The lower bound of 0 covers a page
  // larger than the list, where the product can be negative.
  const int offset = std::max(
      0, static_cast<int>(std::floor((m_numItems - m_pageSize) * fraction + 0.5f)));
  // Many drag events fall on the same offset; stopping here keeps them from broadcasting it again.
  if (offset == m_offset)
    return false;
  m_offset = offset;
  ReportPageChange();
  SetInvalid();
  return true;
}

bool CGUIScrollBar::OnAction(const CAction& action)
{
  const int id = action.GetID();
  const bool horizontal = m_orientation == Horizontal;
  if ((horizontal && id == ActionMoveLeft) || (!horizontal && id == ActionMoveUp))
  {
    // At the end of the range Move returns false and the key goes on to the base class instead of
    // being swallowed.
    if (Move(-1))
      return true;
  }
  else if ((horizontal && id == ActionMoveRight) || (!horizontal && id == ActionMoveDown))
  {
    if (Move(1))
      return true;
  }
  return CGUIControl::OnAction(action);
}

EventResult CGUIScrollBar::OnMouseEvent(const CPoint& point, const CPointerEventRecord& event)
{
  switch (event.m_id)
  {
    case ActionMouseDrag:
    {
      if (event.m_state == CPointerEventRecord::DragStart)
      {
        CapturePointer(*this);
      }
      else if (event.m_state == CPointerEventRecord::DragEnd)
      {
        ReleasePointer(*this);
      }
      // Applied for the start and end of a drag too, so the bar jumps to the pointer at once and
      // stays where it was let go.
      SetFromPosition(point);
      return EventResultHandled;
    }
    case ActionMouseLeftClick:
    {
      const CRect track(m_guiBackground.GetXPosition(), m_guiBackground.GetYPosition(),
                        m_guiBackground.GetXPosition() + m_guiBackground.GetWidth(),
                        m_guiBackground.GetYPosition() + m_guiBackground.GetHeight());
      // Points on the edge count as inside. A drag has no such check, as the pointer may leave the
      // track while it is held.
      if (point.x < track.x1 || point.x > track.x2 || point.y < track.y1 || point.y > track.y2)
        return EventResultUnhandled;
      SetFromPosition(point);
      return EventResultHandled;
    }
    // Reported as handled even at the ends, where Move does nothing.
    case ActionMouseWheelUp:
      Move(-1);
      return EventResultHandled;
    case ActionMouseWheelDown:
      Move(1);
      return EventResultHandled;
    // The answer is a pan direction bit rather than handled or unhandled, hence the cast.
    case ActionGestureNotify:
      return static_cast<EventResult>(m_orientation == Horizontal ? GesturePanHorizontal
                                                                  : GesturePanVertical);
    case ActionGestureBegin:
      CapturePointer(*this);
      return EventResultHandled;
    case ActionGestureEnd:
      ReleasePointer(*this);
      return EventResultHandled;
    case ActionGesturePan:
      SetFromPosition(point);
      return EventResultHandled;
    default:
      return EventResultUnhandled;
  }
}

bool CGUIScrollBar::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgLabelReset:
      SetRange(message.GetParam1(), message.GetParam2());
      return true;
    // The sender already knows this offset, so it is not broadcast back. It is stored as given;
    // UpdateBarSize bounds only the drawn position.
    case GuiMsgItemSelect:
      if (message.GetParam1() != m_offset)
      {
        m_offset = message.GetParam1();
        SetInvalid();
      }
      return true;
    // Unlike a selected offset, a page step is worked out here, so Move broadcasts the result.
    case GuiMsgPageUp:
      Move(-1);
      return true;
    case GuiMsgPageDown:
      Move(1);
      return true;
    default:
      return CGUIControl::OnMessage(message);
  }
}

void CGUIScrollBar::AllocResources()
{
  CGUIControl::AllocResources();
  ForEachTexture([](CGUITextureBase& texture) { texture.AllocResources(); });
}

void CGUIScrollBar::FreeResources(bool immediately)
{
  CGUIControl::FreeResources(immediately);
  ForEachTexture([immediately](CGUITextureBase& texture) { texture.FreeResources(immediately); });
}

void CGUIScrollBar::DynamicResourceAlloc(bool allocateDynamically)
{
  CGUIControl::DynamicResourceAlloc(allocateDynamically);
  ForEachTexture([allocateDynamically](CGUITextureBase& texture) {
    texture.SetAllocateDynamically(allocateDynamically);
  });
}

// Without m_showOnePage the bar hides as soon as the whole list fits on a page, even if the skin's
// own condition would show it.
bool CGUIScrollBar::IsVisible() const
{
  if (m_pageSize >= m_numItems && !m_showOnePage)
    return false;
  return CGUIControl::IsVisible();
}

void CGUIScrollBar::SetInvalid()
{
  CGUIControl::SetInvalid();
  ForEachTexture([](CGUITextureBase& texture) { texture.SetInvalid(); });
}

std::string CGUIScrollBar::GetDescription() const
{
  return TextUtils::Format("%i/%i", m_offset, m_numItems);
}

bool CGUIScrollBar::UpdateColors()
{
  bool changed = CGUIControl::UpdateColors();
  // The |= form still calls the setter on each texture after one has reported a change; a
  // short-circuiting || would leave the rest in the old colour.
  ForEachTexture(
      [&](CGUITextureBase& texture) { changed |= texture.SetDiffuseColor(m_diffuseColor); });
  return changed;
}

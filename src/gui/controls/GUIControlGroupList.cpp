/*
 * Stacks a group's children along one axis and keeps their links, scroll offset and reported size
 * in step with the children's own sizes. Stack positions are not stored: processing, drawing,
 * focus and pointer handling each walk the visible children again, adding extent and gap, so these
 * walks have to agree. Scroll requests go to the scroller, which Process advances before it clamps
 * the value, informs the page control and processes the children. The cached total, and the gap of
 * a justified list, are refreshed by ValidateOffset, so code that depends on a child's changed
 * size or visibility has to run after it.
 */
#include "gui/controls/GUIControlGroupList.h"

#include "gui/GraphicContext.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace
{

// Separate bits that may be combined. GetAlignOffset tests the far bit first, so 1 wins over 2 and
// 16.
constexpr uint32_t AlignFar = 1;
constexpr uint32_t AlignCentre = 2;
constexpr uint32_t AlignJustify = 16;

std::string Format(int value)
{
  // The longest 32-bit value, -2147483648, needs 11 characters and the terminator, so 16 bytes
  // hold it.
  char text[16];
  std::snprintf(text, sizeof(text), "%i", value);
  return text;
}

} // namespace

CGUIControlGroupList::CGUIControlGroupList(int parentID, int controlID, float posX, float posY,
                                           float width, float height, float itemGap,
                                           int pageControl, int orientation,
                                           bool useControlPositions, uint32_t alignment,
                                           const CSmoothScroller& scroller)
    : CGUIControlGroup(parentID, controlID, posX, posY, width, height), m_itemGap(itemGap),
      m_pageControl(pageControl), m_scroller(scroller), m_useControlPositions(useControlPositions),
      m_orientation(orientation), m_alignment(alignment)
{
  ControlType = GuiControlGroupList;
}

float CGUIControlGroupList::Size() const
{
  // Reads the members and not GetHeight() or GetWidth(): those shrink to the content, which would
  // leave no free room to align in.
  return m_orientation == 1 ? m_height : m_width;
}

float CGUIControlGroupList::Extent(const CGUIControl& control) const
{
  // A control at y 5 with height 40 takes 45. The length comes from the child's virtual getters,
  // so a nested list counts with its shrunk size.
  return m_orientation == 1 ? control.GetYPosition() + control.GetHeight()
                            : control.GetXPosition() + control.GetWidth();
}

CPoint CGUIControlGroupList::Origin(float pos) const
{
  // Scrolling moves children towards the start: with m_posY 100, pos 240 and a scroll value of 60,
  // the origin lies at y 280.
  const float value = m_scroller.GetValue();
  return m_orientation == 1 ? CPoint(m_posX, m_posY + pos - value)
                            : CPoint(m_posX + pos - value, m_posY);
}

bool CGUIControlGroupList::IsWhollyVisible(float pos, float extent) const
{
  const float value = m_scroller.GetValue();
  // A child may touch either end of the window. With a window of 300 scrolled to 100, a child of
  // 50 at 350 counts as visible, and at 351 it does not.
  return pos >= value && pos + extent <= value + Size();
}

float CGUIControlGroupList::GetTotalSize() const
{
  // Extents of 40, 40 and 50 with a gap of 10 add up to 160 here, and 150 is returned.
  float total = 0.0f;
  for (const CGUIControl* child : m_children)
  {
    if (child->IsVisible())
      total += Extent(*child) + m_itemGap;
  }
  // No gap after the last child.
  return total > 0.0f ? total - m_itemGap : 0.0f;
}

float CGUIControlGroupList::GetAlignOffset() const
{
  // A positive offset exists only while the stack is shorter than the window. ValidateOffset then
  // holds the scroll value at 0, so alignment and scrolling do not mix.
  if (m_totalSize >= Size())
    return 0.0f;
  if ((m_alignment & AlignFar) != 0)
    return Size() - m_totalSize;
  if ((m_alignment & (AlignCentre | AlignJustify)) != 0)
    return (Size() - m_totalSize) * 0.5f;
  return 0.0f;
}

void CGUIControlGroupList::ValidateOffset()
{
  // Justify replaces the gap given to the constructor. Three children of 60 in a window of 300
  // leave 120, so the gap becomes 40, the total 260 and the centring offset 20: half a gap at each
  // end.
  if ((m_alignment & AlignJustify) != 0)
  {
    float extents = 0.0f;
    int visible = 0;
    for (const CGUIControl* child : m_children)
    {
      if (!child->IsVisible())
        continue;
      extents += Extent(*child);
      ++visible;
    }
    // Half a gap before the first and after the last, with the centring.
    if (visible > 0)
      m_itemGap = (Size() - extents) / static_cast<float>(visible);
  }
  // Has to follow the justify step, because the total includes the gap.
  m_totalSize = GetTotalSize();
  // Set directly: a running scroll is clamped again every frame.
  if (m_scroller.GetValue() > m_totalSize - Size())
    m_scroller.SetValue(m_totalSize - Size());
  // Comes last so that zero wins for a short stack: a total of 200 in a window of 300 gives -100
  // above and 0 here.
  if (m_scroller.GetValue() < 0.0f)
    m_scroller.SetValue(0.0f);
}

void CGUIControlGroupList::ScrollTo(float offset)
{
  m_scroller.ScrollTo(offset);
  if (m_scroller.IsScrolling())
    SetInvalid();
}

void CGUIControlGroupList::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // Compared around Update only. A value set directly elsewhere is not noticed here, which is why
  // the pan gesture invalidates the control itself.
  const float before = m_scroller.GetValue();
  m_scroller.Update(currentTime);
  if (m_scroller.GetValue() != before)
    MarkDirtyRegion();

  // Visibility is settled for the whole stack first, since ValidateOffset and the positions below
  // leave out hidden children. Updating inside the later loop would lay out the stack with a stale
  // total.
  for (CGUIControl* child : m_children)
    child->UpdateVisibility(nullptr);
  ValidateOffset();

  if (m_pageControl != 0)
  {
    // The page control gets the window length as its page and the stack length as its total, then
    // the position, all cut to whole pixels. GuiMsgPageChange brings an offset back in the same
    // unit.
    CGUIMessage range(GuiMsgLabelReset, GetParentID(), m_pageControl, static_cast<int>(Size()),
                      static_cast<int>(m_totalSize));
    SendWindowMessage(range);
    CGUIMessage position(GuiMsgItemSelect, GetParentID(), m_pageControl,
                         static_cast<int>(m_scroller.GetValue()));
    SendWindowMessage(position);
  }

  CGraphicContext& context = CGraphicContext::GetInstance();
  float pos = GetAlignOffset();
  int wholly = 0;
  for (CGUIControl* child : m_children)
  {
    const CPoint origin = Origin(pos);
    context.SetOrigin(origin.x, origin.y);
    // A hidden child is processed at the place the next visible one will take, because pos does
    // not advance for it.
    child->DoProcess(currentTime, dirtyregions);
    if (child->IsVisible())
    {
      const float extent = Extent(*child);
      // Here pos includes the alignment offset, unlike in the focus and pointer walks. The answer
      // is the same, as the offset is zero whenever the stack can scroll.
      if (IsWhollyVisible(pos, extent))
      {
        // Counts wholly visible children before the focused one, from 0. The last value stays when
        // no wholly visible child has focus.
        if (child->HasFocus())
          m_focusedPosition = wholly;
        ++wholly;
      }
      pos += extent + m_itemGap;
    }
    context.RestoreOrigin();
  }
  // Skips CGUIControlGroup::Process, since the children have been processed above at their stack
  // positions.
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUIControlGroupList::Render()
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  const bool clipped = context.SetClipRegion(m_posX, m_posY, m_width, m_height);
  float pos = GetAlignOffset();
  CGUIControl* focused = nullptr;
  float focusedPos = 0.0f;
  for (CGUIControl* child : m_children)
  {
    // Drawn after the loop so that it lies over its neighbours. Its position is kept because pos
    // runs on past it.
    if (m_renderFocusedLast && child->HasFocus())
    {
      focused = child;
      focusedPos = pos;
    }
    else
    {
      const CPoint origin = Origin(pos);
      context.SetOrigin(origin.x, origin.y);
      child->DoRender();
      context.RestoreOrigin();
    }
    if (child->IsVisible())
      pos += Extent(*child) + m_itemGap;
  }
  if (focused != nullptr)
  {
    const CPoint origin = Origin(focusedPos);
    context.SetOrigin(origin.x, origin.y);
    focused->DoRender();
    context.RestoreOrigin();
  }
  // The clip region is restored only if it was set, to keep the two calls paired.
  if (clipped)
    context.RestoreClipRegion();
}

void CGUIControlGroupList::AddControl(CGUIControl* control, int position)
{
  if (control == nullptr)
    return;
  const int count = static_cast<int>(m_children.size());
  // The default of -1 and positions past the end both append.
  if (position < 0 || position > count)
    position = count;

  const bool vertical = m_orientation == 1;
  const int beforeID = vertical ? ActionMoveUp : ActionMoveLeft;
  const int afterID = vertical ? ActionMoveDown : ActionMoveRight;
  // The group's own actions serve as the new child's outer links. They stay in place for a first
  // child, and at an end whose action leads to another control.
  CSkinActionList before = GetNavigateAction(beforeID);
  CSkinActionList after = GetNavigateAction(afterID);
  // A list that leads elsewhere stops the stack from wrapping at that end.
  const auto leadsOut = [this](const CSkinActionList& list) {
    return list.HasActionsMeetingCondition() && list.GetNavigation() != GetID();
  };
  const bool beforeLeadsOut = leadsOut(before);
  const bool afterLeadsOut = leadsOut(after);

  // Links are made by ID in both directions. Appending 12 to 10 and 11, with no action leading
  // out, gives 11 after to 12, 12 before to 11, 12 after to 10 and 10 before to 12, so the stack
  // wraps. If the group's after action leads out, 12 keeps that action instead of going to 10.
  if (!m_children.empty())
  {
    CGUIControl* previous = nullptr;
    CGUIControl* next = nullptr;
    CGUIControl* first = m_children.front();
    CGUIControl* last = m_children.back();
    if (position == 0)
    {
      next = first;
      if (!afterLeadsOut)
        previous = last;
      if (!beforeLeadsOut)
        before = CSkinActionList(last->GetID());
      after = CSkinActionList(first->GetID());
    }
    else if (position == count)
    {
      previous = last;
      if (!beforeLeadsOut)
        next = first;
      if (!afterLeadsOut)
        after = CSkinActionList(first->GetID());
      before = CSkinActionList(last->GetID());
    }
    else
    {
      previous = m_children[position - 1];
      next = m_children[position];
      before = CSkinActionList(previous->GetID());
      after = CSkinActionList(next->GetID());
    }
    if (previous != nullptr)
      previous->SetNavigateAction(afterID, CSkinActionList(control->GetID()), true);
    if (next != nullptr)
      next->SetNavigateAction(beforeID, CSkinActionList(control->GetID()), true);
  }
  control->SetNavigateAction(beforeID, before, true);
  control->SetNavigateAction(afterID, after, true);
  const std::array<int, 3> others =
      vertical ? std::array<int, 3>{ActionMoveLeft, ActionMoveRight, ActionNavBack}
               : std::array<int, 3>{ActionMoveUp, ActionMoveDown, ActionNavBack};
  for (int other : others)
    control->SetNavigateAction(other, GetNavigateAction(other), false);

  // Extent adds the child's own position, so a position that is not wanted has to be cleared
  // before the total is taken.
  if (!m_useControlPositions)
    control->SetPosition(0.0f, 0.0f);
  CGUIControlGroup::AddControl(control, position);
  m_totalSize = GetTotalSize();
}

void CGUIControlGroupList::ClearAll()
{
  m_totalSize = 0.0f;
  CGUIControlGroup::ClearAll();
  m_scroller.SetValue(0.0f);
}

bool CGUIControlGroupList::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgSetfocus:
    {
      // Layout may have changed since the last frame, and the visibility tests below need a
      // current total, gap and scroll value.
      ValidateOffset();
      // The child that had focus, when it is still wholly in view.
      float pos = 0.0f;
      for (CGUIControl* child : m_children)
      {
        if (!child->IsVisible())
          continue;
        const float extent = Extent(*child);
        if (child->GetID() == m_focusedControl)
        {
          if (IsWhollyVisible(pos, extent))
            return CGUIControlGroup::OnMessage(message);
          break;
        }
        pos += extent + m_itemGap;
      }
      // Otherwise the first focusable child in view.
      pos = 0.0f;
      // If no child qualifies, m_focusedControl keeps its value and the base class decides.
      for (CGUIControl* child : m_children)
      {
        if (!child->IsVisible())
          continue;
        const float extent = Extent(*child);
        if (child->CanFocus() && IsWhollyVisible(pos, extent))
        {
          m_focusedControl = child->GetID();
          break;
        }
        pos += extent + m_itemGap;
      }
      return CGUIControlGroup::OnMessage(message);
    }
    case GuiMsgFocused:
    {
      ValidateOffset();
      float pos = 0.0f;
      for (CGUIControl* child : m_children)
      {
        if (!child->IsVisible())
          continue;
        const float extent = Extent(*child);
        // Scrolls no further than needed. With a window of 300 at 100, a child of 60 at 380 ends
        // at 440, so the target is 140. A child wholly in view causes no scroll unless it is the
        // first or last focusable one.
        if (child->GetID() == message.GetControlId())
        {
          // The ends scroll fully, so that rows that cannot take focus
          // before the first or after the last come into view.
          if (IsFirstFocusableControl(child))
            ScrollTo(0.0f);
          else if (IsLastFocusableControl(child))
            ScrollTo(m_totalSize - Size());
          else if (pos < m_scroller.GetValue())
            ScrollTo(pos);
          else if (pos + extent > m_scroller.GetValue() + Size())
            ScrollTo(pos + extent - Size());
          break;
        }
        pos += extent + m_itemGap;
      }
      return CGUIControlGroup::OnMessage(message);
    }
    case GuiMsgPageChange:
      // Page changes from other controls go to the base class.
      if (message.GetSenderId() == m_pageControl)
      {
        ScrollTo(static_cast<float>(message.GetParam1()));
        return true;
      }
      break;
    default:
      break;
  }
  return CGUIControlGroup::OnMessage(message);
}

EventResult CGUIControlGroupList::SendMouseEvent(const CPoint& point,
                                                 const CPointerEventRecord& event)
{
  const CPoint local = ToLocal(point);
  if (IsReachable())
  {
    // Added only when the point is translated; the visibility test can do without it, as a stack
    // shorter than the window is wholly in view.
    const float offset = GetAlignOffset();
    float pos = 0.0f;
    for (CGUIControl* child : m_children)
    {
      if (!child->IsVisible())
        continue;
      const float extent = Extent(*child);
      // Children partly outside the window get no pointer events.
      if (IsWhollyVisible(pos, extent))
      {
        const EventResult result = child->SendMouseEvent(local - Origin(pos + offset), event);
        if (result != EventResultUnhandled)
          return result;
      }
      pos += extent + m_itemGap;
    }
    // The group comes after its children, so the wheel scrolls the stack only if no child handled
    // it.
    if (HitTest(local))
    {
      const EventResult result = OnMouseEvent(local, event);
      if (result != EventResultUnhandled)
        return result;
    }
  }
  m_focusedControl = 0;
  return EventResultUnhandled;
}

EventResult CGUIControlGroupList::OnMouseEvent(const CPoint& /*point*/,
                                               const CPointerEventRecord& event)
{
  const float value = m_scroller.GetValue();
  switch (event.m_id)
  {
    case ActionMouseWheelDown:
    {
      // Unhandled at the end of the stack, so the caller can offer the event elsewhere.
      if (m_totalSize - Size() <= value)
        return EventResultUnhandled;
      float pos = 0.0f;
      for (const CGUIControl* child : m_children)
      {
        if (!child->IsVisible())
          continue;
        const float next = pos + Extent(*child) + m_itemGap;
        // Strictly greater, so the target always lies ahead: with children starting at 0, 50 and
        // 100 and a value of 50, the target is 100. A target past the end is clamped by
        // ValidateOffset.
        if (next > value)
        {
          ScrollTo(next);
          return EventResultHandled;
        }
        pos = next;
      }
      return EventResultUnhandled;
    }
    case ActionMouseWheelUp:
    {
      if (value <= 0.0f)
        return EventResultUnhandled;
      float pos = 0.0f;
      for (const CGUIControl* child : m_children)
      {
        if (!child->IsVisible())
          continue;
        const float next = pos + Extent(*child) + m_itemGap;
        // Equality counts here, so a value of 100 leads back to the child at 50, and a value of 70
        // first returns to 50 as well.
        if (next >= value)
        {
          ScrollTo(pos);
          return EventResultHandled;
        }
        pos = next;
      }
      return EventResultUnhandled;
    }
    case ActionGestureBegin:
    {
      // Begin sends this group's ID and End sends 0 with the same message.
      CGUIMessage message(GuiMsgExclusiveMouse, GetID(), GetParentID());
      SendWindowMessage(message);
      return EventResultHandled;
    }
    case ActionGestureEnd:
    {
      CGUIMessage message(GuiMsgExclusiveMouse, 0, GetParentID());
      SendWindowMessage(message);
      return EventResultHandled;
    }
    case ActionGesturePan:
    {
      const float delta = m_orientation == 1 ? event.m_offsetY : event.m_offsetX;
      // The lower bound is applied last, so a stack shorter than the window gives 0. From 50, a
      // delta of -30 asks for 80, and a limit of 60 leaves 60.
      float moved = std::min(value - delta, m_totalSize - Size());
      moved = std::max(moved, 0.0f);
      m_scroller.SetValue(moved);
      SetInvalid();
      return EventResultHandled;
    }
    default:
      return EventResultUnhandled;
  }
}

void CGUIControlGroupList::UnfocusFromPoint(const CPoint& point)
{
  const CPoint local = ToLocal(point);
  const float offset = GetAlignOffset();
  float pos = 0.0f;
  for (CGUIControl* child : m_children)
  {
    if (!child->IsVisible())
      continue;
    const float extent = Extent(*child);
    if (IsWhollyVisible(pos, extent))
      child->UnfocusFromPoint(local - Origin(pos + offset));
    pos += extent + m_itemGap;
  }
  // The children were handled above at their scrolled origins, so only the plain control's part
  // follows.
  CGUIControl::UnfocusFromPoint(point);
}

float CGUIControlGroupList::GetHeight() const
{
  if (m_orientation != 1)
    return m_height;
  // With m_height 300 and a minimum of 100, totals of 60, 200 and 500 report 100, 200 and 300.
  if (m_totalSize > m_height)
    return m_height;
  return std::max(m_minSize, m_totalSize);
}

float CGUIControlGroupList::GetWidth() const
{
  if (m_orientation == 1)
    return m_width;
  if (m_totalSize > m_width)
    return m_width;
  return std::max(m_minSize, m_totalSize);
}

bool CGUIControlGroupList::IsFirstFocusableControl(const CGUIControl* control) const
{
  for (const CGUIControl* child : m_children)
  {
    if (child->IsVisible() && child->CanFocus())
      return child == control;
  }
  return false;
}

bool CGUIControlGroupList::IsLastFocusableControl(const CGUIControl* control) const
{
  // Walks from the end, so the first match is the last focusable child; false if there is none.
  for (auto child = m_children.rbegin(); child != m_children.rend(); ++child)
  {
    if ((*child)->IsVisible() && (*child)->CanFocus())
      return *child == control;
  }
  return false;
}

std::string CGUIControlGroupList::GetLabel(int info) const
{
  switch (info)
  {
    case GUIINFO::CONTAINER_NUM_ITEMS:
    {
      // Counts children that can take focus, in view or not. CONTAINER_POSITION below counts
      // differently: wholly visible children, focusable or not.
      int count = 0;
      for (const CGUIControl* child : m_children)
        count += child->IsVisible() && child->CanFocus() ? 1 : 0;
      return Format(count);
    }
    case GUIINFO::CONTAINER_CURRENT_ITEM:
    {
      // Starts at 1 for the first focusable child; -1 means that none has focus.
      int index = 0;
      for (const CGUIControl* child : m_children)
      {
        if (!child->IsVisible() || !child->CanFocus())
          continue;
        ++index;
        if (child->HasFocus())
          return Format(index);
      }
      return Format(-1);
    }
    case GUIINFO::CONTAINER_POSITION:
      return Format(m_focusedPosition);
    default:
      return "";
  }
}

bool CGUIControlGroupList::GetCondition(int condition, int data) const
{
  const float value = m_scroller.GetValue();
  switch (condition)
  {
    case GUIINFO::CONTAINER_POSITION:
      return data == m_focusedPosition;
    case GUIINFO::CONTAINER_HAS_NEXT:
      // Both scroll conditions follow the current value, so they change while a scroll is still
      // running.
      return m_totalSize >= Size() && value < m_totalSize - Size();
    case GUIINFO::CONTAINER_HAS_PREVIOUS:
      return value > 0.0f;
    default:
      return false;
  }
}

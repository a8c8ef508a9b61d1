/*
 * Runs one control in two modes, told apart by m_bShowSelect. Closed, drawing and processing are
 * left to the button class; open, the control draws a background, two arrows and the current label
 * itself. Select opens it, and each arrow step moves m_iCurrentItem and restarts the idle timer in
 * m_ticks. A second select, or Process once the timer has run out, closes it and sends
 * GuiMsgClicked, after which the window can fetch the choice with GuiMsgItemSelected. Labels and
 * the entry to fall back on arrive by message.
 */
#include "gui/controls/GUISelectButtonControl.h"

#include "core/FrameClock.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"

#include <algorithm>

namespace
{
// Passes an arrow stays lit after a step, and the idle time that commits.
constexpr int MovedPasses = 10;
constexpr unsigned int CommitAfterMs = 1500;

CTextStyle Centred(CTextStyle style)
{
  style.align |= FONT_ALIGN_CENTER_X;
  return style;
}

// Tests the texture's present rectangle, edges included, so for the arrows it is meaningful once
// AllocResources has placed them.
bool Inside(const CGUITextureBase& texture, const CPoint& point)
{
  return point.x >= texture.GetXPosition() &&
         point.x <= texture.GetXPosition() + texture.GetWidth() &&
         point.y >= texture.GetYPosition() &&
         point.y <= texture.GetYPosition() + texture.GetHeight();
}
} // namespace

// The arrows start at the control's own corner, 16 by 16; AllocResources moves them to the two
// ends.
CGUISelectButtonControl::CGUISelectButtonControl(
    int parentID, int controlID, float posX, float posY, float width, float height,
    const CTextureInfo& buttonFocus, const CTextureInfo& button, const CTextStyle& labelInfo,
    const CTextureInfo& selectBackground, const CTextureInfo& selectArrowLeft,
    const CTextureInfo& selectArrowLeftFocus, const CTextureInfo& selectArrowRight,
    const CTextureInfo& selectArrowRightFocus)
    : CGUIButtonControl(parentID, controlID, posX, posY, width, height, buttonFocus, button,
                        Centred(labelInfo)),
      m_imgBackground(posX, posY, width, height, selectBackground),
      m_imgLeft(posX, posY, 16, 16, selectArrowLeft),
      m_imgLeftFocus(posX, posY, 16, 16, selectArrowLeftFocus),
      m_imgRight(posX, posY, 16, 16, selectArrowRight),
      m_imgRightFocus(posX, posY, 16, 16, selectArrowRightFocus)
{
  ControlType = GuiControlSelectButton;
}

void CGUISelectButtonControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  if (m_bInvalidated)
  {
    const CTextureInfo& info = m_imgBackground.GetInfo();
    // The background is never narrower than its two borders together: a width of 20 with borders
    // of 15 and 15 gives 30. The height follows the same rule.
    m_imgBackground.SetWidth(std::max(m_width, info.border.x1 + info.border.x2));
    m_imgBackground.SetHeight(std::max(m_height, info.border.y1 + info.border.y2));
  }
  // The early return also keeps the idle check further down from running while the chooser is
  // closed.
  if (!m_bShowSelect)
  {
    CGUIButtonControl::Process(currentTime, dirtyregions);
    return;
  }

  if (m_imgBackground.Process(currentTime))
    MarkDirtyRegion();

  // An arrow step shows the entry in the disabled colour for a few passes.
  CGUILabel::LabelColorState color = CGUILabel::COLOR_TEXT;
  if (m_bMovedLeft)
  {
    // This counts passes, not time. After a single step from 0 the tenth pass clears the flag but
    // still uses the disabled colour, so the label gets its normal colour back on the eleventh.
    if (++m_iStartFrame >= MovedPasses)
    {
      m_iStartFrame = 0;
      m_bMovedLeft = false;
      MarkDirtyRegion();
    }
    color = CGUILabel::COLOR_DISABLED;
  }
  bool changed = m_imgLeftFocus.Process(currentTime);
  changed |= m_imgLeft.Process(currentTime);
  if (m_bMovedRight)
  {
    if (++m_iStartFrame >= MovedPasses)
    {
      m_iStartFrame = 0;
      m_bMovedRight = false;
      MarkDirtyRegion();
    }
    color = CGUILabel::COLOR_DISABLED;
  }
  changed |= m_imgRightFocus.Process(currentTime);
  changed |= m_imgRight.Process(currentTime);

  if (ValidItem())
  {
    changed |= m_label.SetMaxRect(m_posX, m_posY, m_width, m_height);
    changed |= m_label.SetText(m_vecItems[m_iCurrentItem]);
    changed |= m_label.SetColor(color);
    changed |= m_label.UpdateScroll();
  }
  if (changed)
    MarkDirtyRegion();

  // Unsigned subtraction stays right when the clock wraps: from 4294967000 to 500 is 796 ms.
  // m_ticks must not lie ahead of currentTime, though, or the difference becomes huge and commits
  // at once. Exactly 1500 ms does not commit yet.
  if (currentTime - m_ticks > CommitAfterMs)
  {
    m_bShowSelect = false;
    MarkDirtyRegion();
    // Queued, so that the window hears of it on a later pass, outside this
    // control's processing.
    CGUIMessage message(GuiMsgClicked, GetID(), GetParentID(), 0, 0);
    CGUIWindowManager::GetInstance().SendThreadMessage(message, 0);
  }
  // Goes past the button class on purpose of the mode: its processing belongs to the closed state.
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUISelectButtonControl::Render()
{
  if (!m_bShowSelect)
  {
    CGUIButtonControl::Render();
    return;
  }
  m_imgBackground.Render();
  // An arrow is lit either by the pointer resting on it or by a recent step.
  if (m_bLeftSelected || m_bMovedLeft)
    m_imgLeftFocus.Render();
  else
    m_imgLeft.Render();
  if (m_bRightSelected || m_bMovedRight)
    m_imgRightFocus.Render();
  else
    m_imgRight.Render();
  if (ValidItem())
    m_label.Render();
  CGUIControl::Render();
}

bool CGUISelectButtonControl::OnAction(const CAction& action)
{
  if (!m_bShowSelect)
  {
    if (action.GetID() == ActionSelectItem)
    {
      m_bShowSelect = true;
      SetInvalid();
      // The timer has to start with the opening; a stale value would let the next pass commit
      // straight away.
      m_ticks = CFrameClock::GetFrameTime();
      return true;
    }
    return CGUIControl::OnAction(action);
  }

  if (action.GetID() == ActionMoveUp || action.GetID() == ActionMoveDown)
  {
    // m_iDefaultItem is written by messages alone, so cancelling returns to the entry last set
    // from outside, whatever was stepped through since.
    m_iCurrentItem = m_iDefaultItem;
    m_bShowSelect = false;
    SetInvalid();
    // The same action is passed on after the cancel, so the key press is not used up by closing
    // the chooser.
    return CGUIControl::OnAction(action);
  }
  if (action.GetID() == ActionSelectItem)
  {
    // Closed before the window is told, so that a handler that asks IsInSelectMode during the call
    // gets false.
    m_bShowSelect = false;
    SetInvalid();
    CGUIMessage message(GuiMsgClicked, GetID(), GetParentID(), 0, 0);
    SendWindowMessage(message);
    return true;
  }
  return CGUIControl::OnAction(action);
}

// Closed, this is plain navigation to the neighbouring control. Open, it steps back and is always
// handled, even with an empty list, where just the arrow lights up and the timer restarts.
bool CGUISelectButtonControl::OnLeft()
{
  if (!m_bShowSelect)
    return Navigate(ActionMoveLeft);
  m_bMovedLeft = true;
  m_iStartFrame = 0;
  SetInvalid();
  m_ticks = CFrameClock::GetFrameTime();
  // Of three entries, 0 wraps to 2. An index of -1 goes to the last entry as well.
  if (!m_vecItems.empty())
    m_iCurrentItem = m_iCurrentItem > 0 ? m_iCurrentItem - 1
                                        : static_cast<int>(m_vecItems.size()) - 1;
  return true;
}

bool CGUISelectButtonControl::OnRight()
{
  if (!m_bShowSelect)
    return Navigate(ActionMoveRight);
  m_bMovedRight = true;
  m_iStartFrame = 0;
  SetInvalid();
  m_ticks = CFrameClock::GetFrameTime();
  // Of three entries, 2 wraps to 0, since 2 + 1 is not below 3. An index of -1 becomes 0.
  if (!m_vecItems.empty())
    m_iCurrentItem = m_iCurrentItem + 1 < static_cast<int>(m_vecItems.size()) ? m_iCurrentItem + 1
                                                                              : 0;
  return true;
}

EventResult CGUISelectButtonControl::OnMouseEvent(const CPoint& point,
                                                  const CPointerEventRecord& event)
{
  switch (event.m_id)
  {
    case ActionMouseLeftClick:
      // The arrows take clicks only while the chooser is open. Any other click goes to the button
      // class, and its result is dropped: a left click counts as handled either way.
      if (m_bShowSelect && Inside(m_imgLeft, point))
        OnLeft();
      else if (m_bShowSelect && Inside(m_imgRight, point))
        OnRight();
      else
        CGUIButtonControl::OnMouseEvent(point, event);
      return EventResultHandled;
    // While the chooser is closed the wheel ends up in Navigate, just like the left and right
    // keys.
    case ActionMouseWheelUp:
      OnLeft();
      return EventResultHandled;
    case ActionMouseWheelDown:
      OnRight();
      return EventResultHandled;
    default:
      return EventResultUnhandled;
  }
}

bool CGUISelectButtonControl::OnMouseOver(const CPoint& point)
{
  const bool result = CGUIControl::OnMouseOver(point);
  m_bLeftSelected = Inside(m_imgLeft, point);
  m_bRightSelected = Inside(m_imgRight, point);
  // Pointer movement over the control counts as input and puts off the idle commit.
  m_ticks = CFrameClock::GetFrameTime();
  return result;
}

bool CGUISelectButtonControl::OnMessage(CGUIMessage& message)
{
  if (message.GetControlId() == GetID())
  {
    switch (message.GetMessage())
    {
      case GuiMsgLabelAdd:
        // The first label makes entry 0 current, so a refilled list has a valid choice even if no
        // GuiMsgItemSelect follows.
        if (m_vecItems.empty())
          m_iCurrentItem = m_iDefaultItem = 0;
        m_vecItems.push_back(message.GetLabel());
        return true;
      case GuiMsgLabelReset:
        m_vecItems.clear();
        m_iCurrentItem = m_iDefaultItem = -1;
        return true;
      // The answer is written into the message itself. Without a valid entry the label is left
      // untouched, and after a reset the number is -1.
      case GuiMsgItemSelected:
        message.SetParam1(m_iCurrentItem);
        if (ValidItem())
          message.SetLabel(m_vecItems[m_iCurrentItem]);
        return true;
      // Both indices are set, so a later cancel comes back to this entry. The number is not
      // checked here; ValidItem guards its use.
      case GuiMsgItemSelect:
        m_iCurrentItem = m_iDefaultItem = message.GetParam1();
        return true;
      case GuiMsgSetLabels:
        // A null pointer leaves the list as it is. Only the label of each pair is kept, so the
        // window has to map the chosen index back to its value.
        if (const auto* labels = static_cast<const SpinLabels*>(message.GetPointer()))
        {
          m_vecItems.clear();
          for (const auto& [label, value] : *labels)
            m_vecItems.push_back(label);
          m_iCurrentItem = m_iDefaultItem = message.GetParam1();
        }
        // Leaves the switch instead of returning, so the button class sees this message too.
        break;
      default:
        break;
    }
  }
  return CGUIButtonControl::OnMessage(message);
}

void CGUISelectButtonControl::AllocResources()
{
  CGUIButtonControl::AllocResources();
  ForEachTexture([](CGUITextureBase& texture) { texture.AllocResources(); });
  // Arrows sit 8 in from each end, centred in height. At position 100 with width 200 and height
  // 40, the left one is at 108, the right one at 276, both 12 below the top.
  const float y = m_posY + (m_height - 16) * 0.5f;
  m_imgRight.SetPosition(m_posX + m_width - 8 - 16, y);
  m_imgRightFocus.SetPosition(m_posX + m_width - 8 - 16, y);
  m_imgLeft.SetPosition(m_posX + 8, y);
  m_imgLeftFocus.SetPosition(m_posX + 8, y);
}

void CGUISelectButtonControl::FreeResources(bool immediately)
{
  CGUIButtonControl::FreeResources(immediately);
  ForEachTexture([immediately](CGUITextureBase& texture) { texture.FreeResources(immediately); });
  // Closes an open chooser without a message; the index stays on the entry last stepped to.
  m_bShowSelect = false;
}

void CGUISelectButtonControl::DynamicResourceAlloc(bool allocateDynamically)
{
  CGUIControl::DynamicResourceAlloc(allocateDynamically);
  ForEachTexture([allocateDynamically](CGUITextureBase& texture) {
    texture.SetAllocateDynamically(allocateDynamically);
  });
}

void CGUISelectButtonControl::SetPosition(float posX, float posY)
{
  // The distance has to be taken before the base call, which replaces the old position. Shifting
  // the textures by it keeps the arrows' places within the control.
  const float dx = posX - m_posX;
  const float dy = posY - m_posY;
  CGUIButtonControl::SetPosition(posX, posY);
  ForEachTexture([dx, dy](CGUITextureBase& texture) {
    texture.SetPosition(texture.GetXPosition() + dx, texture.GetYPosition() + dy);
  });
}

void CGUISelectButtonControl::SetInvalid()
{
  CGUIButtonControl::SetInvalid();
  ForEachTexture([](CGUITextureBase& texture) { texture.SetInvalid(); });
}

bool CGUISelectButtonControl::UpdateColors()
{
  bool changed = CGUIButtonControl::UpdateColors();
  ForEachTexture(
      [&](CGUITextureBase& texture) { changed |= texture.SetDiffuseColor(m_diffuseColor); });
  return changed;
}

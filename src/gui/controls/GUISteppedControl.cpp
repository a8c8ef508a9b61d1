#include "gui/controls/GUISteppedControl.h"

#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"

#include <algorithm>

namespace
{

constexpr unsigned int AccelerationTimeout = 500;

enum Direction
{
  DirectionNone = 0,
  DirectionUp = 1,
  DirectionDown = 2,
  DirectionLeft = 3,
  DirectionRight = 4,
};

// 192 to 255 and back every 128 frames.
unsigned char PulseAlpha(unsigned int frameCounter)
{
  const unsigned int c = frameCounter + 2;
  const unsigned int p = (c % 128 >= 64) ? c % 64 : 63 - c % 64;
  return static_cast<unsigned char>(192 + p);
}

} // namespace

CGUISteppedControl::CGUISteppedControl(int parentID, int controlID, float posX, float posY,
                                       float width, float height, const CTextureInfo& textureFocus,
                                       const CTextureInfo& textureNoFocus)
    : CGUIControl(parentID, controlID, posX, posY, width, height),
      m_imgFocus(posX, posY, width, height, textureFocus),
      m_imgNoFocus(posX, posY, width, height, textureNoFocus)
{}

void CGUISteppedControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  m_frameTime = currentTime;
  if (m_bInvalidated)
  {
    for (CGUITextureBase* texture :
         {static_cast<CGUITextureBase*>(&m_imgFocus), static_cast<CGUITextureBase*>(&m_imgNoFocus)})
    {
      const CRect& border = texture->GetInfo().border;
      bool changed = texture->SetWidth(std::max(m_width, border.x1 + border.x2));
      changed |= texture->SetHeight(std::max(m_height, border.y1 + border.y2));
      if (changed)
        texture->SetInvalid();
    }
  }

  bool changed = false;
  if (HasFocus())
  {
    const unsigned char alpha = PulseAlpha(m_frameCounter);
    changed |= m_imgFocus.SetAlpha(alpha);
    changed |= m_imgNoFocus.SetAlpha(alpha);
    changed |= m_imgFocus.SetVisible(true);
    changed |= m_imgNoFocus.SetVisible(false);
    ++m_frameCounter;
  }
  else
  {
    changed |= m_imgFocus.SetAlpha(0xFF);
    changed |= m_imgNoFocus.SetAlpha(0xFF);
    changed |= m_imgFocus.SetVisible(false);
    changed |= m_imgNoFocus.SetVisible(true);
  }
  changed |= m_imgFocus.Process(currentTime);
  changed |= m_imgNoFocus.Process(currentTime);
  if (changed)
    MarkDirtyRegion();
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUISteppedControl::Render()
{
  m_imgFocus.Render();
  m_imgNoFocus.Render();
  CGUIControl::Render();
}

bool CGUISteppedControl::OnAction(const CAction& action)
{
  if (action.GetID() == ActionSelectItem)
  {
    CGUIMessage message(GuiMsgClicked, GetID(), GetParentID());
    SendWindowMessage(message);
    return true;
  }
  if (action.GetID() == ActionAnalogMove)
  {
    StepBy(action.GetAmount(0) * m_fAnalogSpeed, -(action.GetAmount(1) * m_fAnalogSpeed));
    return true;
  }
  return CGUIControl::OnAction(action);
}

bool CGUISteppedControl::OnUp()
{
  UpdateSpeed(DirectionUp);
  StepBy(0.0f, -m_fSpeed);
  return true;
}

bool CGUISteppedControl::OnDown()
{
  UpdateSpeed(DirectionDown);
  StepBy(0.0f, m_fSpeed);
  return true;
}

bool CGUISteppedControl::OnLeft()
{
  UpdateSpeed(DirectionLeft);
  StepBy(-m_fSpeed, 0.0f);
  return true;
}

bool CGUISteppedControl::OnRight()
{
  UpdateSpeed(DirectionRight);
  StepBy(m_fSpeed, 0.0f);
  return true;
}

EventResult CGUISteppedControl::OnMouseEvent(const CPoint&, const CPointerEventRecord& event)
{
  if (event.m_id != ActionMouseDrag)
    return EventResultUnhandled;
  if (event.m_state == CPointerEventRecord::DragStart)
  {
    CGUIMessage message(GuiMsgExclusiveMouse, GetID(), GetParentID());
    SendWindowMessage(message);
  }
  else if (event.m_state == CPointerEventRecord::DragEnd)
  {
    CGUIMessage message(GuiMsgExclusiveMouse, 0, GetParentID());
    SendWindowMessage(message);
  }
  StepBy(event.m_offsetX, event.m_offsetY);
  return EventResultHandled;
}

void CGUISteppedControl::UpdateSpeed(int direction)
{
  if (m_frameTime - m_lastMoveTime > AccelerationTimeout)
  {
    m_fSpeed = 1.0f;
    m_nDirection = DirectionNone;
  }
  m_lastMoveTime = m_frameTime;
  if (direction == m_nDirection)
  {
    m_fSpeed = std::min(m_fSpeed + m_fAcceleration, m_fMaxSpeed);
    return;
  }
  m_fSpeed = 1.0f;
  m_nDirection = direction;
}

void CGUISteppedControl::AllocResources()
{
  CGUIControl::AllocResources();
  m_frameCounter = 0;
  m_imgFocus.AllocResources();
  m_imgNoFocus.AllocResources();
}

void CGUISteppedControl::FreeResources(bool immediately)
{
  CGUIControl::FreeResources(immediately);
  m_imgFocus.FreeResources(immediately);
  m_imgNoFocus.FreeResources(immediately);
}

void CGUISteppedControl::DynamicResourceAlloc(bool allocateDynamically)
{
  CGUIControl::DynamicResourceAlloc(allocateDynamically);
  m_imgFocus.SetAllocateDynamically(allocateDynamically);
  m_imgNoFocus.SetAllocateDynamically(allocateDynamically);
}

void CGUISteppedControl::SetPosition(float posX, float posY)
{
  CGUIControl::SetPosition(posX, posY);
  m_imgFocus.SetPosition(posX, posY);
  m_imgNoFocus.SetPosition(posX, posY);
}

void CGUISteppedControl::SetInvalid()
{
  CGUIControl::SetInvalid();
  m_imgFocus.SetInvalid();
  m_imgNoFocus.SetInvalid();
}

bool CGUISteppedControl::UpdateColors()
{
  bool changed = CGUIControl::UpdateColors();
  changed |= m_imgFocus.SetDiffuseColor(m_diffuseColor);
  changed |= m_imgNoFocus.SetDiffuseColor(m_diffuseColor);
  return changed;
}

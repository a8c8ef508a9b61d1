#include "gui/controls/GUIMoverControl.h"

#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"

#include <algorithm>

namespace
{

constexpr int ActionSelectItem = 7;
constexpr int ActionAnalogMove = 49;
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

CGUIMoverControl::CGUIMoverControl(int parentID, int controlID, float posX, float posY, float width,
                                   float height, const CTextureInfo& textureFocus,
                                   const CTextureInfo& textureNoFocus)
    : CGUIControl(parentID, controlID, posX, posY, width, height),
      m_imgFocus(posX, posY, width, height, textureFocus),
      m_imgNoFocus(posX, posY, width, height, textureNoFocus)
{
  ControlType = GuiControlMover;
}

void CGUIMoverControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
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

void CGUIMoverControl::Render()
{
  m_imgFocus.Render();
  m_imgNoFocus.Render();
  CGUIControl::Render();
}

bool CGUIMoverControl::OnAction(const CAction& action)
{
  if (action.GetID() == ActionSelectItem)
  {
    CGUIMessage message(GuiMsgClicked, GetID(), GetParentID());
    SendWindowMessage(message);
    return true;
  }
  if (action.GetID() == ActionAnalogMove)
  {
    MoveTo(m_iLocationX + static_cast<int>(action.GetAmount(0) * m_fAnalogSpeed),
           m_iLocationY - static_cast<int>(action.GetAmount(1) * m_fAnalogSpeed));
    return true;
  }
  return CGUIControl::OnAction(action);
}

bool CGUIMoverControl::OnUp()
{
  UpdateSpeed(DirectionUp);
  MoveTo(m_iLocationX, m_iLocationY - static_cast<int>(m_fSpeed));
  return true;
}

bool CGUIMoverControl::OnDown()
{
  UpdateSpeed(DirectionDown);
  MoveTo(m_iLocationX, m_iLocationY + static_cast<int>(m_fSpeed));
  return true;
}

bool CGUIMoverControl::OnLeft()
{
  UpdateSpeed(DirectionLeft);
  MoveTo(m_iLocationX - static_cast<int>(m_fSpeed), m_iLocationY);
  return true;
}

bool CGUIMoverControl::OnRight()
{
  UpdateSpeed(DirectionRight);
  MoveTo(m_iLocationX + static_cast<int>(m_fSpeed), m_iLocationY);
  return true;
}

EventResult CGUIMoverControl::OnMouseEvent(const CPoint&, const CPointerEventRecord& event)
{
  if (event.m_id != ActionMouseDrag)
    return EventResultUnhandled;
  if (event.m_state == 1)
  {
    CGUIMessage message(GuiMsgExclusiveMouse, GetID(), GetParentID());
    SendWindowMessage(message);
  }
  else if (event.m_state == 3)
  {
    CGUIMessage message(GuiMsgExclusiveMouse, 0, GetParentID());
    SendWindowMessage(message);
  }
  MoveTo(m_iLocationX + static_cast<int>(event.m_offsetX),
         m_iLocationY + static_cast<int>(event.m_offsetY));
  return EventResultHandled;
}

void CGUIMoverControl::UpdateSpeed(int direction)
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

void CGUIMoverControl::MoveTo(int x, int y)
{
  x = std::min(std::max(x, m_x1), m_x2);
  y = std::min(std::max(y, m_y1), m_y2);
  Move(x, y);
}

void CGUIMoverControl::Move(int x, int y)
{
  const float posX = m_posX + static_cast<float>(x - m_iLocationX);
  const float posY = m_posY + static_cast<float>(y - m_iLocationY);
  SetPosition(posX, posY);
  m_iLocationX = x;
  m_iLocationY = y;
}

void CGUIMoverControl::SetLimits(int x1, int y1, int x2, int y2)
{
  m_x1 = x1;
  m_y1 = y1;
  m_x2 = x2;
  m_y2 = y2;
}

void CGUIMoverControl::SetLocation(int locX, int locY, bool setPosition)
{
  if (setPosition)
    SetPosition(m_posX + static_cast<float>(locX - m_iLocationX),
                m_posY + static_cast<float>(locY - m_iLocationY));
  m_iLocationX = locX;
  m_iLocationY = locY;
}

void CGUIMoverControl::AllocResources()
{
  CGUIControl::AllocResources();
  m_frameCounter = 0;
  m_imgFocus.AllocResources();
  m_imgNoFocus.AllocResources();
  const float width = m_width ? m_width : m_imgFocus.GetWidth();
  const float height = m_height ? m_height : m_imgFocus.GetHeight();
  SetWidth(width);
  SetHeight(height);
}

void CGUIMoverControl::FreeResources(bool immediately)
{
  CGUIControl::FreeResources(immediately);
  m_imgFocus.FreeResources(immediately);
  m_imgNoFocus.FreeResources(immediately);
}

void CGUIMoverControl::DynamicResourceAlloc(bool allocateDynamically)
{
  CGUIControl::DynamicResourceAlloc(allocateDynamically);
  m_imgFocus.SetAllocateDynamically(allocateDynamically);
  m_imgNoFocus.SetAllocateDynamically(allocateDynamically);
}

void CGUIMoverControl::SetPosition(float posX, float posY)
{
  CGUIControl::SetPosition(posX, posY);
  m_imgFocus.SetPosition(posX, posY);
  m_imgNoFocus.SetPosition(posX, posY);
}

void CGUIMoverControl::SetInvalid()
{
  CGUIControl::SetInvalid();
  m_imgFocus.SetInvalid();
  m_imgNoFocus.SetInvalid();
}

bool CGUIMoverControl::UpdateColors()
{
  bool changed = CGUIControl::UpdateColors();
  changed |= m_imgFocus.SetDiffuseColor(m_diffuseColor);
  changed |= m_imgNoFocus.SetDiffuseColor(m_diffuseColor);
  return changed;
}

#include "gui/controls/GUIMoverControl.h"

#include <algorithm>

CGUIMoverControl::CGUIMoverControl(int parentID, int controlID, float posX, float posY, float width,
                                   float height, const CTextureInfo& textureFocus,
                                   const CTextureInfo& textureNoFocus)
    : CGUISteppedControl(parentID, controlID, posX, posY, width, height, textureFocus,
                         textureNoFocus)
{
  ControlType = GuiControlMover;
}

void CGUIMoverControl::StepBy(float dx, float dy)
{
  MoveTo(m_iLocationX + static_cast<int>(dx), m_iLocationY + static_cast<int>(dy));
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
  CGUISteppedControl::AllocResources();
  // A size the skin left out is the focus texture's.
  const float width = m_width ? m_width : m_imgFocus.GetWidth();
  const float height = m_height ? m_height : m_imgFocus.GetHeight();
  SetWidth(width);
  SetHeight(height);
}

/*
 * Takes the offsets of a step or a drag, adds them to the current size and holds the result within
 * the limits.
 */
#include "gui/controls/GUIResizeControl.h"

#include <algorithm>

CGUIResizeControl::CGUIResizeControl(int parentID, int controlID, float posX, float posY,
                                     float width, float height, const CTextureInfo& textureFocus,
                                     const CTextureInfo& textureNoFocus)
    : CGUISteppedControl(parentID, controlID, posX, posY, width, height, textureFocus,
                         textureNoFocus)
{
  ControlType = GuiControlResize;
}

void CGUIResizeControl::StepBy(float dx, float dy)
{
  Resize(m_width + dx, m_height + dy);
}

void CGUIResizeControl::Resize(float width, float height)
{
  // The upper limit is applied last and so wins: limits of 100 and 50 give 50.
  SetWidth(std::min(std::max(width, m_x1), m_x2));
  SetHeight(std::min(std::max(height, m_y1), m_y2));
}

void CGUIResizeControl::SetLimits(float x1, float y1, float x2, float y2)
{
  m_x1 = x1;
  m_y1 = y1;
  m_x2 = x2;
  m_y2 = y2;
}

void CGUIResizeControl::AllocResources()
{
  CGUISteppedControl::AllocResources();
  // The focus texture's size replaces the one given to the constructor, without passing through
  // the limits.
  m_width = m_imgFocus.GetWidth();
  m_height = m_imgFocus.GetHeight();
}

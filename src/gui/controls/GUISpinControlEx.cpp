/*
 * Joins a row-wide button and a small spin into one control. The button carries the row's
 * geometry, and the inherited position and size belong to the arrows alone. Moving or resizing the
 * row changes only the button and marks both parts invalid; the next Process then works out the
 * arrows' place from the button before either part is processed. Resource, colour and invalidation
 * calls go to both parts, since the button is a plain member that has to be served from here.
 */
#include "gui/controls/GUISpinControlEx.h"

#include "core/TextUtils.h"
#include "gui/controls/SettingsRow.h"

#include <algorithm>

// Two sizes come in: width and height go to the button, spinWidth and spinHeight to the base
// class. Both parts share the parent and control ids.
CGUISpinControlEx::CGUISpinControlEx(
    int parentID, int controlID, float posX, float posY, float width, float height, float spinWidth,
    float spinHeight, const CTextStyle& spinInfo, const CTextureInfo& textureFocus,
    const CTextureInfo& textureNoFocus, const CTextureInfo& textureUp,
    const CTextureInfo& textureDown, const CTextureInfo& textureUpFocus,
    const CTextureInfo& textureDownFocus, const CTextureInfo& textureUpDisabled,
    const CTextureInfo& textureDownDisabled, const CTextStyle& labelInfo, int type)
    : CGUISpinControl(parentID, controlID, posX, posY, spinWidth, spinHeight, textureUp,
                      textureDown, textureUpFocus, textureDownFocus, textureUpDisabled,
                      textureDownDisabled, spinInfo, type),
      m_buttonControl(parentID, controlID, posX, posY, width, height, textureFocus, textureNoFocus,
                      labelInfo)
{
  // Assigned in the body, after the base constructor has finished, so this is the type that
  // remains.
  ControlType = GuiControlSpinEx;
}

void CGUISpinControlEx::AllocResources()
{
  CTextStyle& style = m_label.GetStyle();
  // Keeps the vertical centring bit if it was set, drops the other alignment flags and adds right
  // alignment, so the value ends next to the arrows.
  style.align = (style.align & FONT_ALIGN_CENTER_Y) | FONT_ALIGN_RIGHT;
  CGUISpinControl::AllocResources();
  m_buttonControl.AllocResources();
  // A height of exactly zero counts as not given. The up arrow's height is read only after the
  // base class has allocated its textures.
  if (m_height == 0.0f)
    m_height = m_imgspinUp.GetHeight();
}

void CGUISpinControlEx::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // Runs before the test of m_bInvalidated, so an invalidation it causes is handled in this same
  // pass.
  FollowRow(m_buttonControl, *this);
  if (m_bInvalidated)
  {
    // Zero means no inset was set, and the button label's horizontal offset is used instead.
    const float spinPosX = m_spinPosX != 0.0f
                               ? m_spinPosX
                               : m_buttonControl.GetLabelComponent().GetStyle().offsetX;
    // Room is left for two arrows, both taken to be as wide as the up arrow. A row at x 100, 600
    // wide, with 30 wide arrows and an inset of 20 gives 700 - 60 - 20 = 620.
    const float x = m_buttonControl.GetXPosition() + m_buttonControl.GetWidth() -
                    2 * m_imgspinUp.GetWidth() - spinPosX;
    const float y = m_buttonControl.GetYPosition() +
                    (m_buttonControl.GetHeight() - m_imgspinUp.GetHeight()) * 0.5f;
    // The qualified call matters: the override in this class would move the whole row to the
    // arrows' position.
    CGUISpinControl::SetPosition(x, y);
  }
  m_buttonControl.DoProcess(currentTime, dirtyregions);
  CGUISpinControl::Process(currentTime, dirtyregions);
}

void CGUISpinControlEx::Render()
{
  // The button goes first because it spans the row and would otherwise cover the arrows and the
  // value.
  m_buttonControl.Render();
  CGUISpinControl::Render();
}

void CGUISpinControlEx::RenderText(float posX, float, float width, float)
{
  // The value never starts within 10 pixels of the setting's name.
  const float left = std::max(posX, m_buttonControl.GetLabelComponent().GetRenderRect().x2 + 10);
  m_label.SetScrolling(HasFocus());
  // The right edge stays at posX + width and only the left one gives way. With posX 400 and width
  // 200, a name ending at 450 leaves 460 to 600, so the width becomes 140; a name ending at 300
  // leaves all 200.
  m_label.SetMaxRect(left, m_buttonControl.GetYPosition(), posX + width - left,
                     m_buttonControl.GetHeight());
  m_label.SetColor(RowValueColor(*this));
  m_label.Render();
}

bool CGUISpinControlEx::HitTest(const CPoint& point) const
{
  // The whole row answers to the pointer, not just the arrows.
  return m_buttonControl.HitTest(point);
}

void CGUISpinControlEx::FreeResources(bool immediately)
{
  CGUISpinControl::FreeResources(immediately);
  m_buttonControl.FreeResources(immediately);
}

void CGUISpinControlEx::DynamicResourceAlloc(bool allocateDynamically)
{
  CGUISpinControl::DynamicResourceAlloc(allocateDynamically);
  m_buttonControl.DynamicResourceAlloc(allocateDynamically);
}

// Moves the button at once, while the arrows follow in the next Process. Until then GetSpinX and
// GetSpinY still give the old place.
void CGUISpinControlEx::SetPosition(float posX, float posY)
{
  m_buttonControl.SetPosition(posX, posY);
  SetInvalid();
}

void CGUISpinControlEx::SetWidth(float width)
{
  m_buttonControl.SetWidth(width);
  SetInvalid();
}

void CGUISpinControlEx::SetHeight(float height)
{
  m_buttonControl.SetHeight(height);
  SetInvalid();
}

void CGUISpinControlEx::SetEnabled(bool enabled)
{
  // The button is told every time, but the row is invalidated only when its own flag changes.
  m_buttonControl.SetEnabled(enabled);
  if (m_enabled != enabled)
  {
    m_enabled = enabled;
    SetInvalid();
  }
}

void CGUISpinControlEx::SetInvalid()
{
  CGUISpinControl::SetInvalid();
  m_buttonControl.SetInvalid();
}

std::string CGUISpinControlEx::GetDescription() const
{
  // A row named "Region" with the value "Europe" reads "Region (Europe)".
  return TextUtils::Format("%s (%s)", m_buttonControl.GetDescription().c_str(), GetLabel().c_str());
}

bool CGUISpinControlEx::UpdateColors()
{
  bool changed = CGUISpinControl::UpdateColors();
  // Passed on after the base class has updated its colours, so the button gets the current diffuse
  // colour.
  m_buttonControl.SetColorDiffuse(m_diffuseColor);
  // The compound assignment runs the button's update even when the base already reported a change;
  // a short-circuiting || would skip it.
  changed |= m_buttonControl.UpdateColors();
  return changed;
}

void CGUISpinControlEx::SetSpinPosition(float spinPosX)
{
  m_spinPosX = spinPosX;
  // Passes the button its own coordinates, so the row stays put; the call serves to invalidate it,
  // which makes Process place the arrows with the new inset.
  SetPosition(m_buttonControl.GetXPosition(), m_buttonControl.GetYPosition());
}

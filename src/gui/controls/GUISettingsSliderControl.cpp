/*
 * Joins a button that spans a settings row and a slider at its right end into one control. The
 * base class is the slider, so m_posX and m_width describe the slider alone, while the setters for
 * position and size go to the button. Process then works out the slider's place from the button
 * and fits the value text into the space before it.
 */
#include "gui/controls/GUISettingsSliderControl.h"

#include "gui/controls/SettingsRow.h"

namespace
{
// Of the given alignment only the vertical centring survives; a horizontal flag left in would
// compete with the right alignment.
CTextStyle RightAligned(CTextStyle style)
{
  style.align = (style.align & FONT_ALIGN_CENTER_Y) | FONT_ALIGN_RIGHT;
  return style;
}
} // namespace

// The slider sizes go to the base class, the row sizes to the button and the value label. Button
// and slider share one control ID.
CGUISettingsSliderControl::CGUISettingsSliderControl(
    int parentID, int controlID, float posX, float posY, float width, float height,
    float sliderWidth, float sliderHeight, const CTextureInfo& textureFocus,
    const CTextureInfo& textureNoFocus, const CTextureInfo& backGroundTexture,
    const CTextureInfo& nibTexture, const CTextureInfo& nibTextureFocus,
    const CTextStyle& labelInfo, int type)
    : CGUISliderControl(parentID, controlID, posX, posY, sliderWidth, sliderHeight,
                        backGroundTexture, nibTexture, nibTextureFocus, type),
      m_buttonControl(parentID, controlID, posX, posY, width, height, textureFocus, textureNoFocus,
                      labelInfo),
      m_label(posX, posY, width, height, RightAligned(labelInfo))
{
  ControlType = GuiControlSettingsSlider;
}

void CGUISettingsSliderControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  if (m_bInvalidated)
  {
    // The slider ends offsetX short of the row's right edge: a row at 100, 600 wide, with a slider
    // of 200 and an offset of 10 puts it at 490.
    const float x = m_buttonControl.GetXPosition() + m_buttonControl.GetWidth() - m_width -
                    m_buttonControl.GetLabelComponent().GetStyle().offsetX;
    const float y = m_buttonControl.GetYPosition() + (m_buttonControl.GetHeight() - m_height) / 2;
    if (x != m_posX || y != m_posY)
    {
      MarkDirtyRegion();
      // The hit rectangle moves by the same distance as the slider. This must come before m_posX
      // and m_posY are replaced, or the distance would be zero.
      m_hitRect = CRect(m_hitRect.x1 + x - m_posX, m_hitRect.y1 + y - m_posY,
                        m_hitRect.x2 + x - m_posX, m_hitRect.y2 + y - m_posY);
      m_posX = x;
      m_posY = y;
      SetInvalid();
    }
  }
  FollowRow(m_buttonControl, *this);
  m_buttonControl.DoProcess(currentTime, dirtyregions);
  // Needs the slider's final place, as the text's width is measured up to it: 490 - 100 = 390 in
  // the example above.
  ProcessText();
  CGUISliderControl::Process(currentTime, dirtyregions);
}

void CGUISettingsSliderControl::ProcessText()
{
  // The value's right edge is where the slider begins.
  bool changed = m_label.SetMaxRect(m_buttonControl.GetXPosition(), m_buttonControl.GetYPosition(),
                                    m_posX - m_buttonControl.GetXPosition(),
                                    m_buttonControl.GetHeight());
  changed |= m_label.SetText(CGUISliderControl::GetDescription());
  changed |= m_label.SetColor(RowValueColor(*this));
  if (changed)
    MarkDirtyRegion();
}

void CGUISettingsSliderControl::Render()
{
  // Drawn first because it covers the whole row and would otherwise paint over the slider and the
  // value.
  m_buttonControl.Render();
  CGUISliderControl::Render();
  m_label.Render();
}

// The whole row reacts to the pointer, not just the slider.
bool CGUISettingsSliderControl::HitTest(const CPoint& point) const
{
  return m_buttonControl.HitTest(point);
}

void CGUISettingsSliderControl::AllocResources()
{
  CGUISliderControl::AllocResources();
  m_buttonControl.AllocResources();
}

void CGUISettingsSliderControl::FreeResources(bool immediately)
{
  CGUISliderControl::FreeResources(immediately);
  m_buttonControl.FreeResources(immediately);
}

void CGUISettingsSliderControl::DynamicResourceAlloc(bool allocateDynamically)
{
  CGUISliderControl::DynamicResourceAlloc(allocateDynamically);
  m_buttonControl.DynamicResourceAlloc(allocateDynamically);
}

// Moves only the row. The slider follows in the next Process, which realigns it because the
// control is invalid.
void CGUISettingsSliderControl::SetPosition(float posX, float posY)
{
  m_buttonControl.SetPosition(posX, posY);
  SetInvalid();
}

// Changes the row's width and leaves m_width, the slider's own, alone.
void CGUISettingsSliderControl::SetWidth(float width)
{
  m_buttonControl.SetWidth(width);
  SetInvalid();
}

void CGUISettingsSliderControl::SetHeight(float height)
{
  m_buttonControl.SetHeight(height);
  SetInvalid();
}

void CGUISettingsSliderControl::SetEnabled(bool enabled)
{
  if (m_enabled != enabled)
  {
    m_enabled = enabled;
    SetInvalid();
  }
  // Outside the check, so the button is brought into line even when the slider already has this
  // state.
  m_buttonControl.SetEnabled(enabled);
}

void CGUISettingsSliderControl::SetInvalid()
{
  CGUISliderControl::SetInvalid();
  m_buttonControl.SetInvalid();
}

std::string CGUISettingsSliderControl::GetDescription() const
{
  return m_buttonControl.GetDescription() + " " + CGUISliderControl::GetDescription();
}

bool CGUISettingsSliderControl::UpdateColors()
{
  bool changed = CGUISliderControl::UpdateColors();
  // Handed over first, so that the button's own UpdateColors works with this control's colour.
  m_buttonControl.SetColorDiffuse(m_diffuseColor);
  changed |= m_buttonControl.UpdateColors();
  changed |= m_label.UpdateColors();
  return changed;
}

/*
 * Draws a black quad whose opacity follows the dim level of the power handling.
 * UpdateDialogVisibility fetches the level and opens or closes the dialog, Process adopts it
 * unless the closing fade runs, and Render turns it into an alpha value.
 */
#include "application/GUIWindowScreensaverDim.h"

#include "application/ApplicationPowerHandling.h"
#include "gui/Animation.h"
#include "gui/GraphicContext.h"
#include "gui/lib/WindowIDs.h"
#include "rendering/gui/GUITextureD3D.h"

#include <algorithm>
#include <climits>
#include <cstdint>

CGUIWindowScreensaverDim::CGUIWindowScreensaverDim()
    : CGUIDialog(WindowScreensaverDim, "", DialogModalityType::NONMODAL)
{
  m_scaleToScreen = false;
  // Both fades run 1000 ms without delay, and Render picks up their progress through the GUI
  // matrix alpha.
  m_animations.push_back(CAnimation::CreateFader(0, 100, 0, 1000, AnimTypeWindowOpen));
  m_animations.push_back(CAnimation::CreateFader(100, 0, 0, 1000, AnimTypeWindowClose));
  m_layerOrder = INT_MAX;
}

void CGUIWindowScreensaverDim::UpdateDialogVisibility()
{
  m_newDimLevel = CApplicationPowerHandling::GetInstance().GetDimScreenSaverLevel();
  if (m_newDimLevel == 0.0f)
    Close(false, 0, true, false);
  else
    Open();
}

void CGUIWindowScreensaverDim::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // The fade-out keeps the level it started with.
  if (m_newDimLevel != m_dimLevel && !IsAnimating(AnimTypeWindowClose))
    m_dimLevel = m_newDimLevel;
  CGUIDialog::Process(currentTime, dirtyregions);
  const CGraphicContext& context = CGraphicContext::GetInstance();
  m_renderRegion = CRect(0.0f, 0.0f, static_cast<float>(context.GetWidth()),
                         static_cast<float>(context.GetHeight()));
}

bool CGUIWindowScreensaverDim::IsStill()
{
  // Its level is fixed while it shows.
  return !IsAnimating(AnimTypeWindowOpen) && !IsAnimating(AnimTypeWindowClose);
}

void CGUIWindowScreensaverDim::Render()
{
  const CGraphicContext& context = CGraphicContext::GetInstance();
  // The level is a percentage, so 2.55 maps 0 to 100 onto 0 to 255: level 40 at full matrix alpha
  // gives 102, or 0x66, and the colour 0x66000000. The clamp keeps the shift within the top byte.
  const float alpha = m_dimLevel * 2.55f * context.GetGUIMatrix().alpha;
  const auto value = static_cast<uint32_t>(std::clamp(alpha, 0.0f, 255.0f));
  CGUITextureD3D::DrawQuad(CRect(0.0f, 0.0f, static_cast<float>(context.GetWidth()),
                                 static_cast<float>(context.GetHeight())),
                           value << 24);
  if (m_active)
    CGUIDialog::Render();
}

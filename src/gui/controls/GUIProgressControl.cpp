/*
 * Draws a bar whose filled part follows a percentage from 0 to 100. SetPercentage stores the
 * value, whether it comes from UpdateInfo, a message or a caller, and invalidates the textures
 * when it differs. Process then turns the percentage into positions and widths through
 * UpdateLayout, and Render draws what the last layout left behind. So a new percentage shows after
 * the next Process, not at once. The two drawing modes differ in the middle texture: it is either
 * resized to the fill or kept at full width under a clip rectangle.
 */
#include "gui/controls/GUIProgressControl.h"

#include "core/TextUtils.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/lib/GUIMessage.h"

#include <algorithm>
#include <cmath>

CGUIProgressControl::CGUIProgressControl(int parentID, int controlID, float posX, float posY,
                                         float width, float height,
                                         const CTextureInfo& backGroundTexture,
                                         const CTextureInfo& leftTexture,
                                         const CTextureInfo& midTexture,
                                         const CTextureInfo& rightTexture,
                                         const CTextureInfo& overlayTexture, bool reveal)
    : CGUIControl(parentID, controlID, posX, posY, width, height),
      m_guiBackground(posX, posY, width, height, backGroundTexture),
      m_guiLeft(posX, posY, width, height, leftTexture),
      m_guiMid(posX, posY, width, height, midTexture),
      m_guiRight(posX, posY, width, height, rightTexture),
      m_guiOverlay(posX, posY, width, height, overlayTexture), m_bReveal(reveal)
{
  ControlType = GuiControlProgress;
}

// The value is clamped before the comparison, so 150 on a bar already at 100 counts as no change
// and invalidates nothing.
void CGUIProgressControl::SetPercentage(float percentage)
{
  percentage = std::clamp(percentage, 0.0f, 100.0f);
  if (percentage != m_fPercent)
    SetInvalid();
  m_fPercent = percentage;
}

void CGUIProgressControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  bool changed = false;
  // A disabled bar keeps its last layout, and Render skips it, but its textures are still
  // processed below.
  if (!IsDisabled())
    changed |= UpdateLayout();
  ForEachTexture([&](CGUITextureBase& texture) { changed |= texture.Process(currentTime); });
  if (changed)
    MarkDirtyRegion();
  CGUIControl::Process(currentTime, dirtyregions);
}

// Fits the textures to the control by scaling them with the ratio of control size to background
// texture size. Returns whether anything moved, changed size or was clipped differently, which
// Process uses to mark the region dirty. With a 200 wide background in a 400 wide control, xScale
// is 2, so a 10 wide cap is drawn 20 wide.
bool CGUIProgressControl::UpdateLayout()
{
  bool changed = false;
  const float bgWidth = m_guiBackground.GetTextureWidth();
  const float bgHeight = m_guiBackground.GetTextureHeight();
  // A size of 0 means "as large as the background texture". While that texture also reports 0, the
  // size stays 0 and is looked up again in the next layout.
  if (m_width == 0)
    m_width = bgWidth;
  if (m_height == 0)
    m_height = bgHeight;
  changed |= m_guiBackground.SetWidth(m_width);
  changed |= m_guiBackground.SetHeight(m_height);

  // A background without a size would divide by zero; the other textures then keep their own size.
  const float xScale = bgWidth != 0 ? m_width / bgWidth : 1.0f;
  const float yScale = bgHeight != 0 ? m_height / bgHeight : 1.0f;

  // A texture taller than the background moves down, never up.
  const auto placeVertically = [&](CGUITextureBase& texture, float x) {
    // Centres a texture lower than the background: 12 high on a 20 high background at yScale 2
    // moves down by 8 * 2 / 2 = 8 and becomes 24 high, which leaves 8 below it in the 40 high bar.
    const float image = texture.GetTextureHeight();
    bool moved = texture.SetPosition(x, m_posY + std::fabs(image - bgHeight) * yScale / 2);
    moved |= texture.SetHeight(image * yScale);
    return moved;
  };

  float fill = 0.0f;
  float fullMid = m_width;
  const bool caps = !m_guiLeft.GetFileName().empty() || !m_guiRight.GetFileName().empty();
  if (caps)
  {
    const float left = m_guiLeft.GetTextureWidth();
    const float right = m_guiRight.GetTextureWidth();
    changed |= placeVertically(m_guiLeft, m_posX);
    changed |= m_guiLeft.SetWidth(left * xScale);
    const float midX = m_posX + left * xScale;
    changed |= placeVertically(m_guiMid, midX);
    // The middle gets what the caps leave. With a 200 wide background, caps of 10 each and xScale
    // 2, fullMid is 360. At 50 percent fill is 180, so the right cap starts 20 + 180 = 200 from
    // the left edge; at 100 percent it starts at 380 and ends at 400.
    fullMid = (bgWidth - left - right) * xScale;
    fill = m_fPercent / 100 * fullMid;
    changed |= placeVertically(m_guiRight, midX + fill);
    changed |= m_guiRight.SetWidth(right * xScale);
  }
  else
  {
    changed |= placeVertically(m_guiMid, m_posX);
    fill = m_fPercent * m_width * 0.01f;
  }

  if (m_bReveal)
  {
    // In reveal mode the texture keeps its full width, so its picture is uncovered instead of
    // stretched; the fill goes into the clip rectangle alone.
    changed |= m_guiMid.SetWidth(fullMid);
    const CRect clip(m_guiMid.GetXPosition(), m_guiMid.GetYPosition(),
                     m_guiMid.GetXPosition() + fill,
                     m_guiMid.GetYPosition() + m_guiMid.GetTextureHeight() * yScale);
    // The texture itself does not change when only the fill does, so the clip has to be compared
    // to get the bar redrawn.
    changed |= !(clip == m_guiMidClipRect);
    m_guiMidClipRect = clip;
  }
  else
  {
    changed |= m_guiMid.SetWidth(fill);
    m_guiMidClipRect = CRect();
  }

  changed |= placeVertically(m_guiOverlay, m_posX);
  changed |= m_guiOverlay.SetWidth(m_guiOverlay.GetTextureWidth() * xScale);
  return changed;
}

// At 0 percent the clip has no area, or the texture no width, and the middle is left out.
bool CGUIProgressControl::DrawsMid() const
{
  if (m_bReveal)
    return m_guiMidClipRect.Area() != 0;
  return m_guiMid.GetWidth() > 0;
}

void CGUIProgressControl::Render()
{
  if (IsDisabled())
    return;
  // Later textures cover earlier ones: the background lies at the bottom and the overlay on top.
  m_guiBackground.Render();
  const bool caps = !m_guiLeft.GetFileName().empty() || !m_guiRight.GetFileName().empty();
  if (caps)
    m_guiLeft.Render();
  if (DrawsMid())
  {
    if (!m_bReveal)
      m_guiMid.Render();
    else
    {
      CGraphicContext& context = CGraphicContext::GetInstance();
      // The clip region is restored only where it was set; when setting it fails, the middle is
      // not drawn.
      if (context.SetClipRegion(m_guiMidClipRect.x1, m_guiMidClipRect.y1, m_guiMidClipRect.Width(),
                                m_guiMidClipRect.Height()))
      {
        m_guiMid.Render();
        context.RestoreClipRegion();
      }
    }
  }
  if (caps)
    m_guiRight.Render();
  m_guiOverlay.Render();
  CGUIControl::Render();
}

bool CGUIProgressControl::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgItemSelect && message.GetControlId() == GetID())
  {
    SetPercentage(static_cast<float>(message.GetParam1()));
    return true;
  }
  return CGUIControl::OnMessage(message);
}

void CGUIProgressControl::UpdateInfo(const CGUIListItem* item)
{
  // An info code of 0 means that no info drives the bar. When the info gives no number, the last
  // percentage stays.
  if (IsDisabled() || m_iInfoCode == 0)
    return;
  int value = 0;
  if (GetServices<GUIInfoManagerServices>()->getInt(value, m_iInfoCode, GetParentID(), item))
    SetPercentage(static_cast<float>(value));
  m_fPercent = std::clamp(m_fPercent, 0.0f, 100.0f);
}

void CGUIProgressControl::AllocResources()
{
  CGUIControl::AllocResources();
  ForEachTexture([](CGUITextureBase& texture) { texture.AllocResources(); });
  const auto bordersY = [](const CGUITextureBase& texture) {
    return texture.GetInfo().border.y1 + texture.GetInfo().border.y2;
  };
  // Starting heights that leave room for the top and bottom borders. The layout of an enabled bar
  // sets the heights again from the control and texture sizes.
  m_guiBackground.SetHeight(std::max(25.0f, bordersY(m_guiBackground)));
  for (CGUITextureBase* texture : {&m_guiLeft, &m_guiMid, &m_guiRight, &m_guiOverlay})
    texture->SetHeight(std::max(20.0f, bordersY(*texture)));
}

void CGUIProgressControl::FreeResources(bool immediately)
{
  CGUIControl::FreeResources(immediately);
  ForEachTexture([immediately](CGUITextureBase& texture) { texture.FreeResources(immediately); });
}

void CGUIProgressControl::DynamicResourceAlloc(bool allocateDynamically)
{
  CGUIControl::DynamicResourceAlloc(allocateDynamically);
  ForEachTexture([allocateDynamically](CGUITextureBase& texture) {
    texture.SetAllocateDynamically(allocateDynamically);
  });
}

void CGUIProgressControl::SetPosition(float posX, float posY)
{
  if (posX != m_posX || posY != m_posY)
    CGUIControl::SetPosition(posX, posY);
  // The background is moved here because UpdateLayout never places it; the other textures follow
  // from m_posX and m_posY in the next layout.
  m_guiBackground.SetPosition(posX, posY);
}

void CGUIProgressControl::SetInvalid()
{
  CGUIControl::SetInvalid();
  ForEachTexture([](CGUITextureBase& texture) { texture.SetInvalid(); });
}

std::string CGUIProgressControl::GetDescription() const
{
  // No decimals, padded to two places: 42 gives "42" and 7 gives " 7".
  return TextUtils::Format("%2.f", static_cast<double>(m_fPercent));
}

bool CGUIProgressControl::UpdateColors()
{
  bool changed = CGUIControl::UpdateColors();
  ForEachTexture(
      [&](CGUITextureBase& texture) { changed |= texture.SetDiffuseColor(m_diffuseColor); });
  return changed;
}

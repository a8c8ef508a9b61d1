/*
 * Draws a picture over a frame texture that is fitted to the area the picture covers. The picture
 * gets the control's box less the border widths, while the frame starts out with the whole box.
 * Process refits the frame once the picture is ready, Render paints the frame and then the
 * picture, and the resource calls are passed on to both.
 */
#include "gui/controls/GUIBorderedImage.h"

// borderSize holds four widths, not a rectangle: x1 left, y1 top, x2 right, y2 bottom. A box 200
// wide with 10 on either side leaves the picture 180.
CGUIBorderedImage::CGUIBorderedImage(int parentID, int controlID, float posX, float posY,
                                     float width, float height, const CTextureInfo& texture,
                                     const CTextureInfo& borderTexture, const CRect& borderSize)
    : CGUIImage(parentID, controlID, posX + borderSize.x1, posY + borderSize.y1,
                width - borderSize.x1 - borderSize.x2, height - borderSize.y1 - borderSize.y2,
                texture),
      m_borderImage(posX, posY, width, height, borderTexture), m_borderSize(borderSize)
{
  ControlType = GuiControlBorderedImage;
}

CGUIBorderedImage::CGUIBorderedImage(const CGUIBorderedImage& right)
    : CGUIImage(right), m_borderImage(right.m_borderImage), m_borderSize(right.m_borderSize)
{
  ControlType = GuiControlBorderedImage;
}

CGUIBorderedImage::~CGUIBorderedImage() = default;

void CGUIBorderedImage::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // Comes first, since the fit below reads the position and size from m_texture.
  CGUIImage::Process(currentTime, dirtyregions);
  if (m_borderImage.GetFileName().empty() || !m_texture.ReadyToRender())
    return;

  // The area the picture covers after its aspect handling.
  CRect drawn(m_texture.GetXPosition(), m_texture.GetYPosition(),
              m_texture.GetXPosition() + m_texture.GetWidth(),
              m_texture.GetYPosition() + m_texture.GetHeight());
  drawn.Intersect(m_texture.GetRenderRect());

  // Grows the area outwards by the border: a picture drawn from x 20 to 120 with borders of 5 gets
  // a frame at 15 that is 110 wide. The |= lets each setter run even after an earlier one reported
  // a change.
  bool changed = m_borderImage.SetPosition(drawn.x1 - m_borderSize.x1, drawn.y1 - m_borderSize.y1);
  changed |= m_borderImage.SetWidth(drawn.Width() + m_borderSize.x1 + m_borderSize.x2);
  changed |= m_borderImage.SetHeight(drawn.Height() + m_borderSize.y1 + m_borderSize.y2);
  changed |= m_borderImage.SetDiffuseColor(m_diffuseColor);
  changed |= m_borderImage.Process(currentTime);
  if (changed)
    MarkDirtyRegion();
}

void CGUIBorderedImage::Render()
{
  // The same test as in Process, so no frame stands around a picture that cannot be drawn yet.
  if (!m_borderImage.GetFileName().empty() && m_texture.ReadyToRender())
    m_borderImage.Render();
  CGUIImage::Render();
}

void CGUIBorderedImage::AllocResources()
{
  m_borderImage.AllocResources();
  CGUIImage::AllocResources();
}

void CGUIBorderedImage::FreeResources(bool immediately)
{
  m_borderImage.FreeResources(immediately);
  CGUIImage::FreeResources(immediately);
}

void CGUIBorderedImage::DynamicResourceAlloc(bool allocateDynamically)
{
  m_borderImage.SetAllocateDynamically(allocateDynamically);
  CGUIImage::DynamicResourceAlloc(allocateDynamically);
}

CRect CGUIBorderedImage::CalcRenderRegion() const
{
  // Fading pictures may reach beyond the present frame.
  CRect region = CGUIImage::CalcRenderRegion();
  region.Union(m_borderImage.GetRenderRect());
  return region;
}

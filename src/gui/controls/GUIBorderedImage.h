#pragma once

#include "gui/controls/GUIImage.h"

// An image with a frame texture around the area its picture really covers,
// so that a picture fitted with "keep" gets a frame that hugs it.
class CGUIBorderedImage : public CGUIImage
{
public:
  CGUIBorderedImage(int parentID, int controlID, float posX, float posY, float width, float height,
                    const CTextureInfo& texture, const CTextureInfo& borderTexture,
                    const CRect& borderSize);
  CGUIBorderedImage(const CGUIBorderedImage& right);
  ~CGUIBorderedImage() override;
  CGUIBorderedImage* Clone() const override { return new CGUIBorderedImage(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;
  void DynamicResourceAlloc(bool allocateDynamically) override;
  CRect CalcRenderRegion() const override;

  const CGUITextureBase& GetBorderTexture() const { return m_borderImage; }

protected:
  CGUITextureD3D m_borderImage;
  CRect m_borderSize;
};

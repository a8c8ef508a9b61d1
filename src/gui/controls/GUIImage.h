#pragma once

#include "gui/InfoLabelText.h"
#include "gui/engine/GUIControl.h"
#include "rendering/gui/GUITextureD3D.h"

#include <memory>
#include <string>
#include <vector>

// The skin's "image": a fixed texture or a picture whose path follows an
// info label, cross-faded when the path changes and replaced by its
// fallback when it cannot be loaded. Never focused.
class CGUIImage : public CGUIControl
{
public:
  CGUIImage(int parentID, int controlID, float posX, float posY, float width, float height,
            const CTextureInfo& texture);
  CGUIImage(const CGUIImage& left);
  ~CGUIImage() override;
  CGUIImage* Clone() const override { return new CGUIImage(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnAction(const CAction&) override { return false; }
  bool OnMessage(CGUIMessage& message) override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;
  void DynamicResourceAlloc(bool allocateDynamically) override;
  bool IsDynamicallyAllocated() const override { return m_bDynamicResourceAlloc; }
  bool CanFocus() const override { return false; }
  void SetPosition(float posX, float posY) override;
  CRect CalcRenderRegion() const override;
  void SetWidth(float width) override;
  void SetHeight(float height) override;
  void UpdateVisibility(const CGUIListItem* item = nullptr) override;
  void SetInvalid() override;
  std::string GetDescription() const override { return m_texture.GetFileName(); }
  void UpdateInfo(const CGUIListItem* item = nullptr) override;

  virtual void SetInfo(const CInfoLabelText& info);
  virtual void SetFileName(const std::string& fileName, bool setConstant = false,
                           bool useCache = true);
  virtual void SetAspectRatio(const CTextureAspect& aspect);
  virtual void AllocateOnDemand();
  virtual void FreeTextures(bool immediately = false);

  void SetCrossFade(unsigned int time);
  const std::string& GetFileName() const { return m_texture.GetFileName(); }
  const CGUITextureBase& GetTexture() const { return m_texture; }
  std::size_t GetFadingCount() const { return m_fadingTextures.size(); }

  // The alpha of a cross-fade at time out of fadeTime: fast at first.
  static unsigned char FadeLevel(unsigned int time, unsigned int fadeTime);

protected:
  struct CFadingTexture
  {
    std::unique_ptr<CGUITextureBase> texture;
    unsigned int fadeTime = 0;
  };

  // True when the record has faded out and may go.
  bool ProcessFading(CFadingTexture& texture, unsigned int frameTime, unsigned int currentTime);

  bool m_bDynamicResourceAlloc = false;
  CInfoLabelText m_info;
  CGUITextureD3D m_texture;
  std::vector<CFadingTexture> m_fadingTextures;
  std::string m_currentTexture;
  std::string m_currentFallback;
  unsigned int m_crossFadeTime = 0;
  unsigned int m_currentFadeTime = 0;
  unsigned int m_lastRenderTime = 0;
};

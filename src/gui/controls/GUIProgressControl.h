#pragma once

#include "gui/engine/GUIControl.h"
#include "rendering/gui/GUITextureD3D.h"

#include <string>

// The skin's "progress": a bar drawn from a background, optional caps, a
// middle that grows with the percentage (or is uncovered by a clip in
// reveal mode) and an overlay. The percentage comes from an info, from
// GuiMsgItemSelect or from code. Never focused.
class CGUIProgressControl : public CGUIControl
{
public:
  CGUIProgressControl(int parentID, int controlID, float posX, float posY, float width,
                      float height, const CTextureInfo& backGroundTexture,
                      const CTextureInfo& leftTexture, const CTextureInfo& midTexture,
                      const CTextureInfo& rightTexture, const CTextureInfo& overlayTexture,
                      bool reveal = false);
  CGUIProgressControl(const CGUIProgressControl& other) = default;
  ~CGUIProgressControl() override = default;
  CGUIProgressControl* Clone() const override { return new CGUIProgressControl(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnMessage(CGUIMessage& message) override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;
  void DynamicResourceAlloc(bool allocateDynamically) override;
  bool CanFocus() const override { return false; }
  void SetPosition(float posX, float posY) override;
  void SetInvalid() override;
  std::string GetDescription() const override;
  void UpdateInfo(const CGUIListItem* item = nullptr) override;
  bool UpdateColors() override;

  void SetPercentage(float percentage);
  float GetPercentage() const { return m_fPercent; }
  void SetInfo(int info) { m_iInfoCode = info; }
  int GetInfo() const { return m_iInfoCode; }
  const CGUITextureBase& GetMid() const { return m_guiMid; }
  const CGUITextureBase& GetRight() const { return m_guiRight; }
  const CRect& GetMidClip() const { return m_guiMidClipRect; }
  // Whether the next render draws the middle.
  bool DrawsMid() const;

protected:
  template<typename F>
  void ForEachTexture(F&& f)
  {
    for (CGUITextureBase* texture :
         {&m_guiBackground, &m_guiLeft, &m_guiMid, &m_guiRight, &m_guiOverlay})
      f(*texture);
  }
  bool UpdateLayout();

  CGUITextureD3D m_guiBackground;
  CGUITextureD3D m_guiLeft;
  CGUITextureD3D m_guiMid;
  CGUITextureD3D m_guiRight;
  CGUITextureD3D m_guiOverlay;
  CRect m_guiMidClipRect;
  int m_iInfoCode = 0;
  float m_fPercent = 0.0f;
  bool m_bReveal;
};

#pragma once

#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUISpinControl.h"

#include <string>

// The skin's "spincontrolex", and the choice row of the settings dialogs:
// a button spanning the row with the setting's name, and a spin set into
// its right end whose value stands left of the arrows. The row's geometry
// is the button's; the spin keeps its own size.
class CGUISpinControlEx : public CGUISpinControl
{
public:
  CGUISpinControlEx(int parentID, int controlID, float posX, float posY, float width, float height,
                    float spinWidth, float spinHeight, const CTextStyle& spinInfo,
                    const CTextureInfo& textureFocus, const CTextureInfo& textureNoFocus,
                    const CTextureInfo& textureUp, const CTextureInfo& textureDown,
                    const CTextureInfo& textureUpFocus, const CTextureInfo& textureDownFocus,
                    const CTextureInfo& textureUpDisabled, const CTextureInfo& textureDownDisabled,
                    const CTextStyle& labelInfo, int type);
  CGUISpinControlEx(const CGUISpinControlEx& other) = default;
  ~CGUISpinControlEx() override = default;
  CGUISpinControlEx* Clone() const override { return new CGUISpinControlEx(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool HitTest(const CPoint& point) const override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;
  void DynamicResourceAlloc(bool allocateDynamically) override;
  void SetPosition(float posX, float posY) override;
  float GetXPosition() const override { return m_buttonControl.GetXPosition(); }
  float GetYPosition() const override { return m_buttonControl.GetYPosition(); }
  float GetWidth() const override { return m_buttonControl.GetWidth(); }
  float GetHeight() const override { return m_buttonControl.GetHeight(); }
  void SetWidth(float width) override;
  void SetHeight(float height) override;
  void SetEnabled(bool enabled) override;
  void SetInvalid() override;
  std::string GetDescription() const override;
  bool UpdateColors() override;
  void RenderText(float posX, float posY, float width, float height) override;

  void SetSpinPosition(float spinPosX);
  // The setting's name on the row.
  void SetText(const std::string& text) { m_buttonControl.SetLabel(text); }
  const CGUIButtonControl& GetButton() const { return m_buttonControl; }
  // Where the spin part (its arrows) now stands.
  float GetSpinX() const { return m_posX; }
  float GetSpinY() const { return m_posY; }
  float GetSpinHeight() const { return m_height; }

protected:
  CGUIButtonControl m_buttonControl;
  float m_spinPosX = 0.0f;
};

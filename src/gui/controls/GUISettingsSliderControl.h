#pragma once

#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUISliderControl.h"

#include <string>

// The skin's "sliderex", and the numeric row of the settings dialogs: a
// button spanning the row with the setting's name, a slider set into its
// right end, and the value right-aligned just left of the slider. The
// row's geometry is the button's; the slider keeps its own size.
class CGUISettingsSliderControl : public CGUISliderControl
{
public:
  CGUISettingsSliderControl(int parentID, int controlID, float posX, float posY, float width,
                            float height, float sliderWidth, float sliderHeight,
                            const CTextureInfo& textureFocus, const CTextureInfo& textureNoFocus,
                            const CTextureInfo& backGroundTexture, const CTextureInfo& nibTexture,
                            const CTextureInfo& nibTextureFocus, const CTextStyle& labelInfo,
                            int type);
  CGUISettingsSliderControl(const CGUISettingsSliderControl& other) = default;
  ~CGUISettingsSliderControl() override = default;
  CGUISettingsSliderControl* Clone() const override { return new CGUISettingsSliderControl(*this); }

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

  virtual void ProcessText();

  // The setting's name on the row.
  void SetText(const std::string& text) { m_buttonControl.SetLabel(text); }
  const CGUIButtonControl& GetButton() const { return m_buttonControl; }
  const CGUILabel& GetValueLabel() const { return m_label; }
  // Where the slider part now stands.
  float GetSliderX() const { return m_posX; }
  float GetSliderY() const { return m_posY; }

protected:
  CGUIButtonControl m_buttonControl;
  CGUILabel m_label;
};

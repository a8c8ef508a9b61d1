#pragma once

#include "gui/InfoBool.h"
#include "gui/controls/GUIButtonControl.h"

#include <string>

// The skin's "radiobutton": a button with an on/off image, whose state a
// skin condition may drive. Without an image size or a second label of its
// own it writes the localized on/off word into its second label.
class CGUIRadioButtonControl : public CGUIButtonControl
{
public:
  CGUIRadioButtonControl(int parentID, int controlID, float posX, float posY, float width,
                         float height, const CTextureInfo& textureFocus,
                         const CTextureInfo& textureNoFocus, const CTextStyle& labelInfo,
                         const CTextureInfo& radioOnFocus, const CTextureInfo& radioOnNoFocus,
                         const CTextureInfo& radioOffFocus, const CTextureInfo& radioOffNoFocus,
                         const CTextureInfo& radioOnDisabled, const CTextureInfo& radioOffDisabled);
  CGUIRadioButtonControl(const CGUIRadioButtonControl& other) = default;
  ~CGUIRadioButtonControl() override = default;
  CGUIRadioButtonControl* Clone() const override { return new CGUIRadioButtonControl(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnAction(const CAction& action) override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;
  void DynamicResourceAlloc(bool allocateDynamically) override;
  void SetPosition(float posX, float posY) override;
  void SetWidth(float width) override;
  void SetHeight(float height) override;
  void SetInvalid() override;
  std::string GetDescription() const override;
  bool UpdateColors() override;

  void SetRadioDimensions(float posX, float posY, float width, float height);
  void SetToggleSelect(const std::string& toggleSelect);
  // The image the next render draws for the current state.
  const CGUITextureBase& GetRadioImage() const;

protected:
  CGUITextureD3D m_imgRadioOnFocus;
  CGUITextureD3D m_imgRadioOnNoFocus;
  CGUITextureD3D m_imgRadioOffFocus;
  CGUITextureD3D m_imgRadioOffNoFocus;
  CGUITextureD3D m_imgRadioOnDisabled;
  CGUITextureD3D m_imgRadioOffDisabled;
  float m_radioPosX = 0.0f;
  float m_radioPosY = 0.0f;
  INFO::InfoPtr m_toggleSelect;
  bool m_useLabel2 = false;

private:
  template<typename F>
  void ForEachRadio(F&& f)
  {
    for (CGUITextureBase* texture :
         {&m_imgRadioOnFocus, &m_imgRadioOnNoFocus, &m_imgRadioOffFocus, &m_imgRadioOffNoFocus,
          &m_imgRadioOnDisabled, &m_imgRadioOffDisabled})
      f(*texture);
  }
};

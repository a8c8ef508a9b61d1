#pragma once

#include "gui/InfoBool.h"
#include "gui/controls/GUIButtonControl.h"

#include <string>

// The skin's "togglebutton": a button that carries a second, alternate
// button inside itself and shows that one while it is selected. A skin
// condition may drive the state; "altclick" runs when a click turns the
// toggle off.
class CGUIToggleButtonControl : public CGUIButtonControl
{
public:
  CGUIToggleButtonControl(int parentID, int controlID, float posX, float posY, float width,
                          float height, const CTextureInfo& textureFocus,
                          const CTextureInfo& textureNoFocus, const CTextureInfo& altTextureFocus,
                          const CTextureInfo& altTextureNoFocus, const CTextStyle& labelInfo,
                          bool wrapMultiline = false);
  CGUIToggleButtonControl(const CGUIToggleButtonControl& other) = default;
  ~CGUIToggleButtonControl() override = default;
  CGUIToggleButtonControl* Clone() const override { return new CGUIToggleButtonControl(*this); }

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
  void SetLabel(const std::string& label) override;
  void SetMinWidth(float minWidth) override;
  void OnClick() override;

  void SetAltLabel(const std::string& label);
  void SetAltClickActions(const CSkinActionList& actions)
  {
    m_selectButton.SetClickActions(actions);
  }
  void SetToggleSelect(const std::string& toggleSelect);
  const CGUIButtonControl& GetAltButton() const { return m_selectButton; }

protected:
  CGUIButtonControl m_selectButton;
  INFO::InfoPtr m_toggleSelect;
};

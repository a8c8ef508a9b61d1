#pragma once

#include "gui/controls/GUILabel.h"
#include "gui/engine/GUIControl.h"
#include "rendering/gui/GUITextureD3D.h"

#include <cstdint>
#include <string>

// The skin's "checkmark": a text beside a mark that "select" turns on and
// off. Sized by its text on every render; no action lists of its own.
class CGUICheckMarkControl : public CGUIControl
{
public:
  CGUICheckMarkControl(int parentID, int controlID, float posX, float posY, float width,
                       float height, const CTextureInfo& textureCheckMark,
                       const CTextureInfo& textureCheckMarkNF, float checkWidth, float checkHeight,
                       const CTextStyle& labelInfo);
  CGUICheckMarkControl(const CGUICheckMarkControl& other) = default;
  ~CGUICheckMarkControl() override = default;
  CGUICheckMarkControl* Clone() const override { return new CGUICheckMarkControl(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnAction(const CAction& action) override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  bool OnMessage(CGUIMessage& message) override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;
  void DynamicResourceAlloc(bool allocateDynamically) override;
  void SetInvalid() override;
  bool UpdateColors() override;

  void SetLabel(const std::string& label);
  // The scripting API's: the font by name, one colour for text and focus.
  void SetLabelAndStyle(const std::string& fontName, const std::string& label, uint32_t color);
  void SetDisabledColor(uint32_t color);
  const std::string& GetLabel() const { return m_strLabel; }
  void SetSelected(bool selected) { m_bSelected = selected; }
  bool GetSelected() const { return m_bSelected; }
  const CGUITextureBase& GetCheckMark() const { return m_imgCheckMark; }
  const CGUITextureBase& GetCheckMarkNoFocus() const { return m_imgCheckMarkNoFocus; }
  const CGUILabel& GetLabelComponent() const { return m_label; }

protected:
  CGUITextureD3D m_imgCheckMark;
  CGUITextureD3D m_imgCheckMarkNoFocus;
  CGUILabel m_label;
  std::string m_strLabel;
  bool m_bSelected = false;
};

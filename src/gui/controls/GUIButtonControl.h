/*
 * Declares a button whose state is set by the skin, by messages or by code, and is turned into
 * geometry and colours in Process. Derived controls hook in through ProcessText, RenderText,
 * GetLabelState and OnClick, which the base calls at fixed points of a frame or a select. The info
 * texts hold what a label should say, and the label objects hold how it is laid out and drawn.
 */
#pragma once

#include "gui/InfoLabelText.h"
#include "gui/SkinActionList.h"
#include "gui/controls/GUILabel.h"
#include "gui/engine/GUIControl.h"
#include "rendering/gui/GUITextureD3D.h"

#include <string>

// The skin's "button": a focused and an unfocused texture, a left and a
// right label, a pulse while focused and click actions on select. The base
// of the other clickable controls.
class CGUIButtonControl : public CGUIControl
{
public:
  CGUIButtonControl(int parentID, int controlID, float posX, float posY, float width, float height,
                    const CTextureInfo& textureFocus, const CTextureInfo& textureNoFocus,
                    const CTextStyle& labelInfo, bool wrapMultiline = false);
  CGUIButtonControl(const CGUIButtonControl& other) = default;
  ~CGUIButtonControl() override = default;
  // The caller owns the copy, which takes over the current state along with the configuration,
  // including selection and focus counter.
  CGUIButtonControl* Clone() const override { return new CGUIButtonControl(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnAction(const CAction& action) override;
  void OnFocus() override;
  void OnUnFocus() override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  bool OnMessage(CGUIMessage& message) override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;
  void DynamicResourceAlloc(bool allocateDynamically) override;
  void SetPosition(float posX, float posY) override;
  // The width as drawn, which can differ from m_width once a minimum width is set; use this for
  // layout.
  float GetWidth() const override;
  CRect CalcRenderRegion() const override;
  void SetInvalid() override;
  std::string GetDescription() const override { return GetLabel(); }
  bool UpdateColors() override;

  virtual void SetLabel(const std::string& label);
  virtual void SetLabel2(const std::string& label2);
  virtual std::string GetLabel() const;
  virtual std::string GetLabel2() const;
  virtual void SetMinWidth(float minWidth);
  // The window or an action may delete the button during this call, so an override should copy
  // what it needs afterwards before calling it.
  virtual void OnClick();
  // Process calls this before it sizes the textures, so an override may still invalidate the
  // control.
  virtual void ProcessText(unsigned int currentTime);
  virtual void RenderText();
  // Asked for each label whenever its colour is set, so a derived control can change colours
  // without its own text code.
  virtual CGUILabel::LabelColorState GetLabelState();
  // The scripting API's: the font by name (with the fallback font), plain
  // colours, then the label.
  void ApplyLabelStyle(const std::string& fontName, const std::string& label, uint32_t textColor,
                       uint32_t shadowColor, uint32_t focusedColor);
  void SetDisabledColor(uint32_t color);

  void SetClickActions(const CSkinActionList& actions) { m_clickActions = actions; }
  const CSkinActionList& GetClickActions() const { return m_clickActions; }
  void SetFocusActions(const CSkinActionList& actions) { m_focusActions = actions; }
  void SetUnFocusActions(const CSkinActionList& actions) { m_unfocusActions = actions; }
  void SetSelected(bool selected);
  bool IsSelected() const { return m_bSelected; }
  // Only stores the value; the focus texture takes it at the next Process with focus.
  void SetAlpha(unsigned char alpha) { m_alpha = alpha; }
  const CGUITextureBase& GetFocusTexture() const { return m_imgFocus; }
  const CGUITextureBase& GetNoFocusTexture() const { return m_imgNoFocus; }
  const CGUILabel& GetLabelComponent() const { return m_label; }
  const CGUILabel& GetLabel2Component() const { return m_label2; }

protected:
  CGUITextureD3D m_imgFocus;
  CGUITextureD3D m_imgNoFocus;
  // Frames processed with focus since the resources were allocated; drives the pulse.
  unsigned int m_focusCounter = 0;
  unsigned char m_alpha = 255;
  // Zero means a fixed width.
  float m_minWidth = 0.0f;
  // The upper limit for a width that follows the text; zero means none.
  float m_maxWidth;
  // Resolved again in every ProcessText, so a label with changing info stays current.
  CInfoLabelText m_info;
  CInfoLabelText m_info2;
  CGUILabel m_label;
  CGUILabel m_label2;
  CSkinActionList m_clickActions;
  CSkinActionList m_focusActions;
  CSkinActionList m_unfocusActions;
  // Reported by IsSelected and GuiMsgIsSelected; a change invalidates the control.
  bool m_bSelected = false;
};

#pragma once

#include "gui/InfoLabelText.h"
#include "gui/controls/GUILabel.h"
#include "gui/engine/GUIControl.h"

#include <string>

// The skin's "label": one info label drawn through a label component, with
// path shortening, a width between a minimum and a maximum, and highlight,
// selection and cursor colouring for input dialogs. Never focused.
class CGUILabelControl : public CGUIControl
{
public:
  CGUILabelControl(int parentID, int controlID, float posX, float posY, float width, float height,
                   const CTextStyle& labelInfo, bool wrapMultiLine, bool hasPath);
  ~CGUILabelControl() override = default;
  CGUILabelControl* Clone() const override { return new CGUILabelControl(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnMessage(CGUIMessage& message) override;
  bool CanFocus() const override { return false; }
  float GetWidth() const override;
  CRect CalcRenderRegion() const override;
  void SetWidth(float width) override;
  std::string GetDescription() const override;
  void UpdateInfo(const CGUIListItem* item = nullptr) override;
  bool UpdateColors() override;
  // New fonts or a new screen shape: the unchanged text is laid out again,
  // or its measure stays that of the old font.
  void SetInvalid() override
  {
    CGUIControl::SetInvalid();
    m_label.SetInvalid();
  }

  void SetLabel(const std::string& label);
  void SetInfo(const CInfoLabelText& labelInfo) { m_infoLabel = labelInfo; }
  void SetWidthControl(float minWidth, bool bScroll);
  void SetHighlight(unsigned int start, unsigned int end);
  void SetSelection(unsigned int start, unsigned int end);
  void SetCursorPos(int pos) { m_iCursorPos = pos; }
  void ShowCursor(bool bShow = true) { m_bShowCursor = bShow; }
  int GetCursorPos() const { return m_iCursorPos; }
  const CGUILabel& GetLabelComponent() const { return m_label; }

protected:
  // The path cut to the control's width, innermost folders first.
  std::string ShortenPath(const std::string& path);
  float TextWidthOrControlWidth() const;

  CGUILabel m_label;
  bool m_bHasPath;
  bool m_bShowCursor = false;
  int m_iCursorPos = 0;
  unsigned int m_dwCounter = 0;
  float m_minWidth = 0.0f;
  CInfoLabelText m_infoLabel;
  unsigned int m_startHighlight = 0;
  unsigned int m_endHighlight = 0;
  unsigned int m_startSelection = 0;
  unsigned int m_endSelection = 0;
};

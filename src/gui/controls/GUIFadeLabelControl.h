/*
 * Declares a one-line label that cycles through several texts; Process advances the scroll and
 * fade state kept here and Render draws from it.
 */
#pragma once

#include "gui/Animation.h"
#include "gui/InfoLabelText.h"
#include "gui/controls/GUILabel.h"
#include "gui/engine/GUIControl.h"
#include "gui/lib/TransformMatrix.h"

#include <string>
#include <vector>

// The skin's "fadelabel": a list of info labels shown one after another on
// one line, each scrolling when it does not fit, faded out and the next
// faded in. Never focused.
class CGUIFadeLabelControl : public CGUIControl
{
public:
  CGUIFadeLabelControl(int parentID, int controlID, float posX, float posY, float width,
                       float height, const CTextStyle& labelInfo, bool scrollOut,
                       unsigned int timeToDelayAtEnd, bool resetOnLabelChange, bool randomized);
  CGUIFadeLabelControl(const CGUIFadeLabelControl& from);
  ~CGUIFadeLabelControl() override = default;
  CGUIFadeLabelControl* Clone() const override { return new CGUIFadeLabelControl(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnMessage(CGUIMessage& message) override;
  bool CanFocus() const override { return false; }
  std::string GetDescription() const override;
  bool UpdateColors() override;

  void SetInfo(const std::vector<CInfoLabelText>& vecInfo);
  void SetScrolling(bool scroll) { m_scrollEnabled = scroll; }
  void AddLabel(const std::string& label);
  // Makes the next Process with labels start the current one again, with its scroll position
  // reset.
  void ResetLastLabel() { m_lastLabel = -1; }
  std::size_t GetLabelCount() const { return m_infoLabels.size(); }
  unsigned int GetCurrentLabel() const { return m_currentLabel; }
  const CScrollState& GetScrollState() const { return m_scrollInfo; }
  const CAnimation& GetFadeAnimation() const { return m_fadeAnim; }

protected:
  // May advance m_currentLabel past labels with empty text; needs a non-empty list.
  std::string GetLabel();

  std::vector<CInfoLabelText> m_infoLabels;
  unsigned int m_currentLabel = 0;
  int m_lastLabel = -1;
  CTextStyle m_label;
  bool m_scrollEnabled = true;
  bool m_scrollOut;
  // True while the text plus its offset is narrower than the control.
  bool m_shortText = true;
  CScrollState m_scrollInfo;
  CGUITextLayout m_textLayout;
  CAnimation m_fadeAnim;
  // Written by Process and used by Render; stays as it was while a single short text is shown.
  TransformMatrix m_fadeMatrix;
  // Kept apart from m_scrollInfo.speed, which is set to 0 during a fade and restored from here.
  int m_scrollSpeed;
  bool m_resetOnLabelChange;
  bool m_randomized;
};

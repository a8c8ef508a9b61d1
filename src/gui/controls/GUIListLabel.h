#pragma once

#include "gui/InfoLabelText.h"
#include "gui/controls/GUILabel.h"
#include "gui/engine/GUIControl.h"

// A label inside an item layout, whose text follows the layout's item. Its
// marquee runs while the row is focused, never, or always. GUI thread, under
// the GUI lock.
class CGUIListLabel : public CGUIControl
{
public:
  enum ScrollMode
  {
    SCROLL_WHEN_FOCUSED = 0,
    SCROLL_NEVER = 1,
    SCROLL_ALWAYS = 2,
  };

  CGUIListLabel(int parentID, int controlID, float posX, float posY, float width, float height,
                const CTextStyle& labelInfo, const CInfoLabelText& info, int scrollMode);
  ~CGUIListLabel() override;
  CGUIListLabel* Clone() const override { return new CGUIListLabel(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool CanFocus() const override { return false; }
  CRect CalcRenderRegion() const override;
  void SetFocus(bool focus) override;
  void SetWidth(float width) override;
  void SetInvalid() override;
  void UpdateInfo(const CGUIListItem* item = nullptr) override;
  bool UpdateColors() override;

  // The row's state: a selected row's colour, and the marquee while the row
  // is focused unless the mode says otherwise.
  void SetSelected(bool selected);
  void SetScrolling(bool focused);
  void SetLabel(const std::string& label);

  CGUILabel& GetLabel() { return m_label; }
  const CGUILabel& GetLabel() const { return m_label; }
  int GetScrollMode() const { return m_scrollMode; }

private:
  void PlaceLabel();

  CGUILabel m_label;
  CInfoLabelText m_info;
  int m_scrollMode;
  // Skins before GUI API 5.1.0 give the right edge of a right-aligned label
  // and the centre of a centred one as its x.
  bool m_xIsAnchor;
};

#pragma once

#include "gui/engine/GUIControl.h"

// The skin's "videowindow": the playing video's picture inside a window of
// the GUI. A left click goes full screen, a right click to the video
// playlist; it keeps the screensaver away while the video plays.
class CGUIVideoControl : public CGUIControl
{
public:
  CGUIVideoControl(int parentID, int controlID, float posX, float posY, float width, float height);
  ~CGUIVideoControl() override;
  CGUIVideoControl* Clone() const override { return new CGUIVideoControl(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  void RenderEx() override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  bool CanFocus() const override { return false; }
  bool CanFocusFromPoint(const CPoint& point) const override;
};

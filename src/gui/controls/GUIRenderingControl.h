#pragma once

#include "core/CriticalSection.h"
#include "gui/engine/GUIControl.h"

class IRenderingCallback;

// The skin's "renderaddon" and the base of the visualisation: a rectangle in
// which foreign code draws with the GLES device, inside the control's
// viewport and with the render state restored after it. The control draws
// nothing of its own.
class CGUIRenderingControl : public CGUIControl
{
public:
  CGUIRenderingControl(int parentID, int controlID, float posX, float posY, float width,
                       float height);
  CGUIRenderingControl(const CGUIRenderingControl& from);
  ~CGUIRenderingControl() override;
  CGUIRenderingControl* Clone() const override { return new CGUIRenderingControl(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  void FreeResources(bool immediately = false) override;
  bool CanFocus() const override { return false; }
  void UpdateVisibility(const CGUIListItem* item = nullptr) override;
  bool CanFocusFromPoint(const CPoint& point) const override;

  // Starts a renderer; false when it failed to create (then it is not kept).
  // Any thread: an add-on's thread waits while the GUI thread creates it.
  bool InitCallback(IRenderingCallback* callback);

  bool HasCallback() const;

protected:
  // GUI thread, under the GUI lock.
  bool CreateCallback(IRenderingCallback* callback);

  mutable CCriticalSection m_rendering;
  IRenderingCallback* m_callback = nullptr;
};

#pragma once

#include "gui/controls/GUIRenderingControl.h"

#include <memory>

class IVisualisation;

// The skin's "visualisation": runs the user's default visualisation add-on
// while audio without video plays, passes it the preset and rating actions
// and new tracks, and stops it when freed, hidden or reset.
class CGUIVisualisationControl : public CGUIRenderingControl
{
public:
  CGUIVisualisationControl(int parentID, int controlID, float posX, float posY, float width,
                           float height);
  CGUIVisualisationControl(const CGUIVisualisationControl& from);
  ~CGUIVisualisationControl() override;
  CGUIVisualisationControl* Clone() const override { return new CGUIVisualisationControl(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  void FreeResources(bool immediately = false) override;

private:
  // A start was tried since the last FreeResources: a failed one is not
  // tried again every frame.
  bool m_alreadyStarted = false;
  std::shared_ptr<IVisualisation> m_addon;
};

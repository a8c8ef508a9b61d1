#pragma once

#include "gui/engine/GUIDialog.h"

// The built-in dim and black screensavers: a black veil over the whole
// screen at the application's dim level, faded in and out over a second.
// It opens and closes itself from that level every frame. GUI thread.
class CGUIWindowScreensaverDim : public CGUIDialog
{
public:
  CGUIWindowScreensaverDim();

  void UpdateDialogVisibility() override;
  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  // Past its fade the veil changes only when it closes, at a key or a timer
  // that wakes the main loop itself: the loop need not pace while it shows.
  bool IsStill();

  float GetDimLevel() const { return m_dimLevel; }

private:
  float m_dimLevel = 100.0f;
  float m_newDimLevel = 100.0f;
};

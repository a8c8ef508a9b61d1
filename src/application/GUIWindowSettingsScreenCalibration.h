#pragma once

#include "gui/engine/GUIWindow.h"
#include "gui/lib/GraphicContextTypes.h"

#include <string>
#include <vector>

// WindowScreenCalibration: fits the picture to the screen for each
// resolution by moving skin controls: the corners of the usable area (8, 9),
// the subtitle line (10) and the pixel-ratio box (11). The values reach the
// graphic context every frame and the settings file on closing. The
// controls move in screen pixels, so the window draws them unscaled.
class CGUIWindowSettingsScreenCalibration : public CGUIWindow
{
public:
  CGUIWindowSettingsScreenCalibration();
  ~CGUIWindowSettingsScreenCalibration() override = default;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  void DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void FrameMove() override;
  void DoRender() override;

  ResolutionIndex GetCurrentResolution() const;
  int GetCurrentControl() const { return m_iControl; }

private:
  void NextControl();
  void ResetControls();
  void EnableControl(int controlId);
  void UpdateFromControl(int controlId);
  void FindCurrentResolution();
  void SetLabel(int controlId, const std::string& text);

  unsigned int m_iCurRes = 0;
  std::vector<ResolutionIndex> m_Res;
  int m_iControl = 0;
};

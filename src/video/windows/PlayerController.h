#pragma once

#include "dialogs/ISliderCallback.h"

class CAction;
class CGUISliderControl;

// The playback actions that adjust the playing video at once: zoom, pixel
// ratio, vertical shift, delays, amplification, subtitle stream, visibility,
// position and alignment, each shown in the slider dialog or a toast. One
// object for the process; the application offers it every action through
// an action listener of its own. GUI thread.
class CPlayerController : public ISliderCallback
{
public:
  static CPlayerController& GetInstance();

  CPlayerController(const CPlayerController&) = delete;
  CPlayerController& operator=(const CPlayerController&) = delete;

  // True when the action was taken; nothing is taken unless video plays.
  bool OnAction(const CAction& action);
  void OnSliderChange(void* data, CGUISliderControl* slider) override;

private:
  CPlayerController() = default;

  // The action whose slider was shown last.
  int m_sliderAction = 0;
};

#pragma once

class CGUISliderControl;

// The owner of a slider dialog's value: told of every change, on the GUI
// thread with no dialog lock held, so it may open another dialog.
class ISliderCallback
{
public:
  virtual ~ISliderCallback() = default;
  virtual void OnSliderChange(void* data, CGUISliderControl* slider) = 0;
};

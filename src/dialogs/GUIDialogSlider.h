#pragma once

#include "gui/engine/GUIDialog.h"

#include <string>

class ISliderCallback;

// A value chooser whose owner applies each change at once. The callback is
// forgotten whenever the dialog closes or is loaded again, so it never
// outlives one showing.
class CGUIDialogSlider : public CGUIDialog
{
public:
  CGUIDialogSlider();
  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;

  // Modal: returns once it closed.
  static void ShowAndGetInput(const std::string& label, float value, float minimum, float step,
                              float maximum, ISliderCallback* callback);
  // Modeless: closes 1000 ms after the last action.
  static void Display(int label, float value, float minimum, float step, float maximum,
                      ISliderCallback* callback);

protected:
  void OnWindowLoaded() override;

private:
  void ConfigureSlider(const std::string& label, float value, float minimum, float step,
                       float maximum, ISliderCallback* callback);
  void ReportChange();

  ISliderCallback* m_callback = nullptr;
  void* m_callbackData = nullptr;
};

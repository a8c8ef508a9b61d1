/*
 * Lets a caller edit one number through a shared slider window, either modally or as a short
 * display that closes by itself. Both static entry points load the window, configure it and then
 * open it, in that order. Each change goes through ReportChange, which tells the callback and then
 * refreshes the value text.
 */
#include "dialogs/GUIDialogSlider.h"

#include "core/LocalizedStringServices.h"
#include "dialogs/ISliderCallback.h"
#include "gui/controls/GUISliderControl.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"

namespace
{

constexpr int ControlHeading = 10;
constexpr int ControlSlider = 11;
constexpr int ControlValue = 12;
constexpr unsigned int DisplayTimeMs = 1000;

} // namespace

CGUIDialogSlider::CGUIDialogSlider()
    : CGUIDialog(WindowDialogSlider, "DialogSlider.xml", DialogModalityType::BLOCKING_MODAL)
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

bool CGUIDialogSlider::OnAction(const CAction& action)
{
  if (action.GetID() == ActionSelectItem)
  {
    Close();
    return true;
  }
  // Ids 100 to 109 count as pointer actions and do not extend the display time; other actions
  // restart it, but only if a closing time was set.
  const bool pointer = action.GetID() >= 100 && action.GetID() <= 109;
  if (!pointer && m_autoCloseArmed)
    SetAutoClose(DisplayTimeMs);
  return CGUIWindow::OnAction(action);
}

bool CGUIDialogSlider::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowDeinit:
      // The callback is a plain pointer, so its owner must keep it alive until this point.
      m_callback = nullptr;
      m_callbackData = nullptr;
      break;
    case GuiMsgClicked:
      if (message.GetSenderId() == ControlSlider)
        ReportChange();
      break;
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

void CGUIDialogSlider::OnWindowLoaded()
{
  m_callback = nullptr;
  m_callbackData = nullptr;
  CGUIDialog::OnWindowLoaded();
}

// Does nothing without a callback, so the value text is not updated then either. The callback runs
// first and receives the slider itself, so a description it sets there is the one shown.
void CGUIDialogSlider::ReportChange()
{
  auto* slider = dynamic_cast<CGUISliderControl*>(GetControl(ControlSlider));
  if (slider == nullptr || m_callback == nullptr)
    return;
  m_callback->OnSliderChange(m_callbackData, slider);
  CGUIMessage value(GuiMsgLabelSet, GetID(), ControlValue);
  value.SetLabel(slider->GetDescription());
  OnMessage(value);
}

void CGUIDialogSlider::ConfigureSlider(const std::string& label, float value, float minimum,
                                       float step, float maximum, ISliderCallback* callback)
{
  CGUIMessage heading(GuiMsgLabelSet, GetID(), ControlHeading);
  heading.SetLabel(label);
  OnMessage(heading);
  m_callback = callback;
  m_callbackData = nullptr;
  auto* slider = dynamic_cast<CGUISliderControl*>(GetControl(ControlSlider));
  if (slider == nullptr)
    return;
  slider->SetType(CGUISliderControl::SLIDER_CONTROL_TYPE_FLOAT);
  // The range goes in before the value, so that the value meets the new limits and not those of
  // the last showing.
  slider->SetFloatRange(minimum, maximum);
  slider->SetInterval(step);
  slider->SetFloatValue(value);
  // The callback thus hears the starting value once, before the dialog opens.
  ReportChange();
}

void CGUIDialogSlider::ShowAndGetInput(const std::string& label, float value, float minimum,
                                       float step, float maximum, ISliderCallback* callback)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSlider>(WindowDialogSlider);
  if (dialog == nullptr)
    return;
  // Must come before ConfigureSlider: the controls have to exist to be filled, and OnWindowLoaded
  // would clear a callback set earlier.
  dialog->Initialize();
  dialog->ConfigureSlider(label, value, minimum, step, maximum, callback);
  dialog->m_modality = DialogModalityType::BLOCKING_MODAL;
  dialog->Open();
}

void CGUIDialogSlider::Display(int label, float value, float minimum, float step, float maximum,
                               ISliderCallback* callback)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSlider>(WindowDialogSlider);
  if (dialog == nullptr)
    return;
  dialog->Initialize();
  dialog->SetAutoClose(DisplayTimeMs);
  const std::string text = GetServices<LocalizedStringServices>()->getLocalizedString(
      static_cast<uint32_t>(label));
  dialog->ConfigureSlider(text, value, minimum, step, maximum, callback);
  // Both entry points share one dialog object, so each sets the modality anew before opening.
  dialog->m_modality = DialogModalityType::NONMODAL;
  dialog->Open();
}

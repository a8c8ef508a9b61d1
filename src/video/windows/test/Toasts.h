#pragma once

// The toasts the dialogs queued, read through a toast dialog of the test's
// own (its skin file written by the fixture: "DialogKaiToast.xml" with
// labels 401 and 402).

#include "core/FrameClock.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/test/DialogTestFixture.h"

#include <string>
#include <vector>

namespace videowindowstest
{

inline constexpr const char* ToastWindow = R"(<controls>
    <control type="label" id="401"><width>400</width><height>40</height></control>
    <control type="label" id="402"><width>400</width><height>40</height></control>
  </controls>)";

// "caption|text" of every queued toast, in order; the queue is left empty.
inline std::vector<std::string> TakeToasts(dialogtest::CFrames& frames)
{
  std::vector<std::string> toasts;
  CGUIDialogKaiToast toast;
  for (;;)
  {
    // Past the last toast's message time.
    frames.now += 5000;
    CFrameClock::AdvanceFrameClock(false, true, 0.0f, frames.now);
    if (!toast.DoWork())
      break;
    const auto label = [&toast](int id) {
      const CGUIControl* control = toast.GetControl(id);
      return control != nullptr ? control->GetDescription() : std::string();
    };
    toasts.push_back(label(401) + "|" + label(402));
  }
  return toasts;
}

} // namespace videowindowstest

#pragma once

#include "gui/engine/GUIDialog.h"

#include <memory>

class CEvent;
class IRunnable;

// The busy indicator (window 10138): shown only while it is the top-most
// modal dialog, so that a keyboard or question opened over it hides it.
// Back and Stop cancel it; its opener decides what that means.
class CGUIDialogBusy : public CGUIDialog
{
public:
  CGUIDialogBusy();
  ~CGUIDialogBusy() override;

  void Open_Internal(bool bProcessRenderLoop, const std::string& param = "") override;
  using CGUIDialog::Open_Internal;
  void DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnBackAction() override;
  bool OnAction(const CAction& action) override;

  bool IsCanceled() const { return m_bCanceled; }
  void SetProgress(float progress) { m_progress = progress; }
  // Whether the last frame drew it.
  bool IsShown() const { return m_bLastVisible && m_active; }

  // Any thread. Waits for the event; after displayTime ms shows the dialog
  // (when there is one) and, on the GUI thread, keeps frames coming. True
  // once the event was set; false when the user cancelled or the
  // application stops first.
  static bool WaitForEvent(CEvent& event, unsigned int displayTime = 100, bool allowCancel = true);

private:
  bool m_bCanceled = false;
  bool m_bLastVisible = false;
  float m_progress = 0.0f;
};

// Runs a runnable on a thread of its own ("waiting") behind the busy
// dialog, and returns only after the runnable has returned, so it may use
// the caller's data: a cancel or a stop only closes the dialog early. On the
// GUI thread frames and the messenger keep running until then.
class CBusyWaiter
{
public:
  // False for no runnable, a cancelled wait and an application that stopped
  // before the runnable had finished. displayTime as WaitForEvent.
  static bool Wait(std::shared_ptr<IRunnable> runnable, unsigned int displayTime = 100,
                   bool allowCancel = true);
};

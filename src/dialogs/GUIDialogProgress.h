#pragma once

#include "dialogs/GUIDialogBoxBase.h"
#include "gui/windows/lib/IProgressCallback.h"

#include <atomic>

// The modal progress box (window 10101): heading, three lines, a bar
// (control 20) and a cancel button (control 10). Opening does not wait for
// it to close: the work goes on in the opener, which updates it, asks
// whether the user cancelled and closes it.
class CGUIDialogProgress : public CGUIDialogBoxBase, public IProgressCallback
{
public:
  CGUIDialogProgress();
  ~CGUIDialogProgress() override;

  // Any thread: opens at once under the GUI lock and returns once the opening
  // animation ran (on the GUI thread) or at once (elsewhere).
  void Open(const std::string& param = "");
  // On the GUI thread while open: one frame of the application.
  void Progress();

  bool OnMessage(CGUIMessage& message) override;
  bool OnBackAction() override;
  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;

  void SetPercentage(int iPercentage);
  int GetPercentage() const { return m_percentage; }
  void ShowProgressBar(bool bOnOff);
  void SetCanCancel(bool bCanCancel);
  // Also while the program stops: a quit ends the work behind the dialog as
  // the user's cancel does, so that the stop need not wait for all of it.
  bool IsCanceled() const;

  void SetProgressMaximum(int iMax);
  void AdvanceProgress(int nSteps);
  bool IsAborted() const;
  bool Abort() override { return IsAborted(); }

protected:
  int DefaultChoiceLabelId(int controlId) const override;

private:
  void Reset();

  bool m_bCanCancel = true;
  std::atomic<bool> m_iCanceled{false};
  int m_iCurrent = 0;
  int m_iMax = 0;
  std::atomic<int> m_percentage{0};
  bool m_showProgress = false;
};

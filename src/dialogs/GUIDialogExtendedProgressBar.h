#pragma once

#include "core/CriticalSection.h"
#include "gui/engine/GUIDialog.h"
#include "jobs/ProgressJob.h"

#include <atomic>
#include <string>
#include <vector>

// One background task's line in the progress strip. Its owner writes it
// until SetFinished; after that the dialog deletes it. A dialog destroyed
// first leaves a handle still in use to its owner, whose SetFinished then
// deletes it: an owner that outlives the windows never writes freed memory.
class CGUIDialogProgressBarHandle : public IProgressBarHandle
{
public:
  explicit CGUIDialogProgressBarHandle(const std::string& title) : m_strTitle(title) {}

  void SetTitle(const std::string& title) override;
  void SetText(const std::string& text) override;
  void SetPercentage(float fPercentage) override { m_fPercentage = fPercentage; }
  void MarkFinished() override { SetFinished(); }

  std::string GetTitle() const;
  std::string GetText() const;
  float GetPercentage() const { return m_fPercentage; }
  void SetFinished();
  bool IsFinished() const { return m_state.load() == Finished; }
  // From the dialog's destructor: deletes a finished handle, leaves one in
  // use to its owner.
  void Release();

private:
  enum State
  {
    Live,
    Finished,
    Orphaned, // its dialog is gone
  };

  mutable CCriticalSection m_critSection;
  std::atomic<float> m_fPercentage{0.0f};
  std::string m_strTitle;
  std::string m_strText;
  std::atomic<State> m_state{Live};
};

// The modeless strip (window 10151) that rotates every 2000 ms through the
// live handles (title 30, text 31, bar 32) and closes once all finished.
class CGUIDialogExtendedProgressBar : public CGUIDialog
{
public:
  static constexpr unsigned int SwitchTimeMs = 2000;

  CGUIDialogExtendedProgressBar();
  ~CGUIDialogExtendedProgressBar() override;

  bool OnMessage(CGUIMessage& message) override;
  void DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;

  // Any thread; the handle stays the caller's until SetFinished.
  CGUIDialogProgressBarHandle* GetHandle(const std::string& strTitle);

private:
  void UpdateDisplay(unsigned int currentTime);

  CCriticalSection m_critSection;
  std::vector<CGUIDialogProgressBarHandle*> m_handles;
  std::size_t m_iCurrentItem = 0;
  unsigned int m_iLastSwitchTime = 0;
};

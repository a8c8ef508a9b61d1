#pragma once

#include "core/Deadline.h"
#include "core/Thread.h"
#include "filesystem/File.h"

#include <atomic>
#include <string>

class CGUIDialogProgress;

// The progress of a slow operation, shown only once it has taken
// `delayMs` (5000 by default) and never over an open yes/no question.
// Copies report through IFileCallback. The caller owns the object: it stays
// valid for IsCanceled after Close, and its destruction stops the thread.
class CGUIDialogCache : public CThread, public XFILE::IFileCallback
{
public:
  static constexpr unsigned int DefaultDelayMs = 5000;

  CGUIDialogCache(const std::string& heading, const std::string& message,
                  unsigned int delayMs = DefaultDelayMs);
  ~CGUIDialogCache() override;

  // Stops the thread and closes the progress dialog when it runs. The flag
  // is not used.
  void Close(bool bForceClose = false);
  // The progress dialog runs and was cancelled.
  bool IsCanceled() const;
  bool OnFileCallback(void* pContext, int ipercent, float avgSpeed) override;

protected:
  void Process() override;

private:
  void OpenProgress();

  CDeadline m_endtime;
  CGUIDialogProgress* m_pDlg = nullptr;
  std::string m_strHeader;
  std::string m_strLinePrev;
  std::atomic<bool> bSentCancel{false};
};

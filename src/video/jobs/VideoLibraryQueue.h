#pragma once

#include "core/CriticalSection.h"
#include "jobs/JobQueue.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>

class CFileItem;
class CVideoLibraryJob;
class IProgressBarHandle;

// The one way into changes of the video library: scans, cleanings, refreshes
// and watched marks become jobs that run one at a time, in the order asked
// for, at low priority. It remembers which jobs of which type are queued or
// running, so that callers can ask whether the library is being updated and
// can stop the scans, and tells the windows to reload their listings when the
// work is done.
//
// Lock order: m_critical before the job queue's own lock, in every path that
// holds both; the completion callback takes them one after the other.
class CVideoLibraryQueue : protected CJobQueue
{
public:
  // Made on first use, destroyed at process exit.
  static CVideoLibraryQueue& GetInstance();
  // Null before the first GetInstance and after exit; never creates it.
  static CVideoLibraryQueue* Created();
  ~CVideoLibraryQueue() override;

  // A scanning job for the directory ("" every source).
  void ScanLibrary(const std::string& directory, bool scanAll = false, bool showProgress = true);

  // Every path when the set is empty. Synchronous: on the calling thread,
  // then the windows are notified; the scanner asks for this after a scan.
  void StartCleaning(const std::set<int>& paths = {}, bool asynchronous = true,
                     IProgressBarHandle* progressBar = nullptr);
  // With the cleaning's own progress dialog and questions, modal on the
  // screen, while a worker checks the files (a server that does not
  // answer must not hold the calling thread); returns at once. Does
  // nothing while other work is pending; the windows are notified at the
  // end.
  void CleanModally(const std::set<int>& paths = {});

  void QueueRefresh(const std::shared_ptr<CFileItem>& item, bool ignoreNfo = false,
                    bool forceRefresh = true, bool refreshAll = false,
                    const std::string& searchTitle = "");
  // On the calling thread with the progress dialog; false at once while other
  // work is pending.
  bool RefreshModally(const std::shared_ptr<CFileItem>& item, bool forceRefresh = true,
                      bool refreshAll = false);

  // A null item queues nothing.
  void QueueMarkWatched(const std::shared_ptr<CFileItem>& item, bool watched);

  // Takes the job over (a duplicate of a queued or running one is deleted).
  void AddLibraryJob(CVideoLibraryJob* job);
  // The job is only compared: the queue's equal one is cancelled.
  void CancelLibraryJob(CVideoLibraryJob* job);
  void CancelAll();
  // Cancels every queued or running scan, then notifies the windows.
  void StopScans();

  // A scan or a cleaning is queued or runs, or a synchronous cleaning runs.
  bool IsRunning() const;
  // A scan is queued or runs.
  bool IsScanningLibrary() const;
  // Jobs are queued or run, or a modal run is under way.
  bool HasPendingWork() const;

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;
  void OnJobProgress(unsigned int jobID, unsigned int progress, unsigned int total,
                     const CJob* job) override
  {
    (void)jobID;
    (void)progress;
    (void)total;
    (void)job;
  }

protected:
  CVideoLibraryQueue();

  // Drops the cached library listings and posts GuiMsgNotifyAll with
  // GuiMsgUpdate to every window; the GUI thread delivers it.
  void NotifyWindows();

private:
  bool HasJobsOfType(const char* type) const;

  using LibraryJobs = std::set<CVideoLibraryJob*>;
  // Records only; the jobs belong to the job queue or the job manager.
  std::map<std::string, LibraryJobs> m_jobs;
  mutable CCriticalSection m_critical;
  // The end of the modal clean's job.
  class CModalCleanEnd : public IJobCallback
  {
  public:
    explicit CModalCleanEnd(CVideoLibraryQueue& queue) : m_queue(queue) {}
    void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;
    void OnJobAbort(unsigned int jobID, const CJob* job) override;

  private:
    CVideoLibraryQueue& m_queue;
  };

  // Single bytes written by the thread of the modal run, or its job's end.
  std::atomic<bool> m_modal{false};
  std::atomic<bool> m_cleaning{false};
  CModalCleanEnd m_modalCleanEnd{*this};
  // The modal clean's job id while it runs.
  std::atomic<unsigned int> m_modalClean{0};
};

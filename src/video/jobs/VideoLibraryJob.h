#pragma once

#include "jobs/Job.h"
#include "jobs/ProgressJob.h"

class CVideoDatabase;

// A change to the video library run as a job: on a job worker through the
// video library queue, or on the caller's thread for a modal run. Each run
// opens a database connection of its own for its length and never shares it.
class CVideoLibraryJob : public CJob
{
public:
  ~CVideoLibraryJob() override = default;

  // Opens the video database and hands it to RunOnDatabase; false when it
  // does not open.
  bool DoWork() override;
  const char* GetType() const override { return "VideoLibraryJob"; }
  bool operator==(const CJob* job) const override
  {
    (void)job;
    return false;
  }

  // Only a scan can be stopped while it runs.
  virtual bool IsCancellable() const { return false; }
  virtual bool RequestCancel() { return false; }
  // The manager's cancel of the running job (the queue's, or the stop of
  // every job at quit) stops what can be stopped.
  void Cancel() override
  {
    if (IsCancellable())
      RequestCancel();
  }

protected:
  CVideoLibraryJob() = default;

  virtual bool RunOnDatabase(CVideoDatabase& db) = 0;
};

// A video library job with a progress dialog or bar. The queue and the job
// manager hold it through its CVideoLibraryJob base, so cancelling it goes
// through that base's defaults and never into the progress part.
class CVideoLibraryProgressJob : public CProgressJob, public CVideoLibraryJob
{
public:
  ~CVideoLibraryProgressJob() override = default;

  // The work, then the bar marked finished or the dialog closed.
  bool DoWork() override;
  const char* GetType() const override { return "CVideoLibraryProgressJob"; }
  bool operator==(const CJob* job) const override
  {
    (void)job;
    return false;
  }

protected:
  explicit CVideoLibraryProgressJob(IProgressBarHandle* progressBar) : CProgressJob(progressBar) {}
};

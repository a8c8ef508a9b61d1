#pragma once

#include "jobs/Job.h"

#include <atomic>
#include <string>

// Answers information texts at once from what it has, and refreshes them in
// one background job once they are older than the interval.
class CInfoLoader : public IJobCallback
{
public:
  explicit CInfoLoader(unsigned int timeToRefresh);
  ~CInfoLoader() override;
  CInfoLoader(const CInfoLoader&) = delete;
  CInfoLoader& operator=(const CInfoLoader&) = delete;

  // On the GUI thread: never waits for the refresh.
  std::string GetInfo(int info);
  // Any thread: the next GetInfo starts a refresh.
  void Refresh();

  // An override takes the job's result first, then calls this.
  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;

protected:
  // The job that fetches fresh data.
  virtual CJob* GetJob() const = 0;
  virtual std::string TranslateInfo(int info) const;
  // Shown while loading; localized string 503.
  virtual std::string BusyInfo(int info) const;

  // Cancels a refresh under way and waits for its completion call to be over.
  // Derived classes call it first thing in their destructors.
  void StopRefresh();

private:
  std::atomic<unsigned int> m_refreshTime{0}; // frame time at which the data is due
  unsigned int m_timeToRefresh;
  std::atomic<bool> m_busy{false};
  std::atomic<unsigned int> m_jobID{0};
};

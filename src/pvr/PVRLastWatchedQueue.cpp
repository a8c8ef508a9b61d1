#include "pvr/PVRLastWatchedQueue.h"

#include "jobs/Job.h"

#include <utility>

namespace PVR
{

namespace
{

// Each job stores every time waiting when it runs: a job the manager
// refused leaves its store to the next one or to Flush.
class CStoreJob : public CJob
{
public:
  explicit CStoreJob(std::shared_ptr<CPVRLastWatchedQueue::Pending> pending)
      : m_pending(std::move(pending))
  {}
  bool DoWork() override
  {
    m_pending->RunAll();
    return true;
  }
  const char* GetType() const override { return "pvr-lastwatched"; }

private:
  std::shared_ptr<CPVRLastWatchedQueue::Pending> m_pending;
};

} // namespace

void CPVRLastWatchedQueue::Pending::RunAll()
{
  const std::lock_guard<std::mutex> order(running);
  while (true)
  {
    std::function<void()> store;
    {
      const std::lock_guard<std::mutex> guard(lock);
      if (stores.empty())
        return;
      store = std::move(stores.front());
      stores.pop_front();
    }
    store();
  }
}

CPVRLastWatchedQueue::CPVRLastWatchedQueue()
    : CJobQueue(false, 1, JobPriority::Normal), m_pending(std::make_shared<Pending>())
{}

CPVRLastWatchedQueue::~CPVRLastWatchedQueue()
{
  CancelJobs();
}

void CPVRLastWatchedQueue::Add(std::function<void()> store)
{
  {
    const std::lock_guard<std::mutex> guard(m_pending->lock);
    m_pending->stores.push_back(std::move(store));
  }
  AddJob(new CStoreJob(m_pending));
}

void CPVRLastWatchedQueue::Flush()
{
  m_pending->RunAll();
}

} // namespace PVR

// The video library queue on the job manager's real workers: which jobs it
// takes, in which order they run, when the windows hear of it, and what its
// questions answer meanwhile.
#include "video/jobs/VideoLibraryQueue.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "jobs/JobManager.h"
#include "jobs/ProgressJob.h"
#include "settings/MediaSettingsServices.h"
#include "testsupport/Eventually.h"
#include "testsupport/VfsWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/test/VideoDatabaseFixture.h"
#include "video/jobs/VideoJobsWiring.h"
#include "video/jobs/VideoLibraryMarkWatchedJob.h"
#include "video/jobs/VideoLibraryRefreshingJob.h"
#include "video/jobs/VideoLibraryScanningJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using testsupport::Eventually;

// Holds the jobs that run until it opens, and records what ran.
class CGate
{
public:
  void Pass(const std::string& name)
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_waiting;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_open; });
    --m_waiting;
    m_ran.push_back(name);
  }
  void Open()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
  }
  bool Holds(int jobs)
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_waiting == jobs; });
  }
  std::vector<std::string> Ran()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ran;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_open = false;
  int m_waiting = 0;
  std::vector<std::string> m_ran;
};

// A library job whose work waits at the gate; the queue treats it by the
// type and equality of the job it derives from.
template<class Job>
class CGated : public Job
{
public:
  template<class... Args>
  CGated(CGate& gate, std::string name, Args&&... args)
      : Job(std::forward<Args>(args)...), m_gate(gate), m_name(std::move(name))
  {}
  ~CGated() override
  {
    if (deleted != nullptr)
      *deleted = true;
  }
  bool DoWork() override
  {
    m_gate.Pass(m_name);
    return succeed;
  }

  bool succeed = true;
  std::atomic<bool>* deleted = nullptr;

private:
  CGate& m_gate;
  std::string m_name;
};

using CGatedScan = CGated<CVideoLibraryScanningJob>;
using CGatedMark = CGated<CVideoLibraryMarkWatchedJob>;
using CGatedRefresh = CGated<CVideoLibraryRefreshingJob>;

// Library-update notes posted to the windows since the last call.
int TakeNotifications()
{
  const int ids[] = {GuiMsgNotifyAll, 0};
  return CGUIWindowManager::GetInstance().RemoveThreadMessageByMessageIds(ids);
}

bool Idle()
{
  return Eventually([] { return !CVideoLibraryQueue::GetInstance().HasPendingWork(); });
}

class VideoLibraryQueueTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    TakeNotifications();
  }
  void TearDown() override
  {
    m_gate.Open();
    EXPECT_TRUE(Idle());
    // Cancelled jobs and late completions may still run on the workers; the
    // process must not end under them.
    EXPECT_TRUE(Eventually([] {
      const CJobManager& manager = CJobManager::GetInstance();
      return manager.IsProcessing("VideoLibraryScanningJob") == 0 &&
             manager.IsProcessing("CVideoLibraryMarkWatchedJob") == 0 &&
             manager.IsProcessing("VideoLibraryRefreshingJob") == 0;
    }));
  }

  CVideoLibraryQueue& Queue() { return CVideoLibraryQueue::GetInstance(); }

  CGate m_gate;
};

TEST_F(VideoLibraryQueueTest, DuplicatesAreDroppedAndTheLastSuccessNotifiesTheWindows)
{
  struct Case
  {
    const char* what;
    bool lastSucceeds;
    int notifications;
  };
  const Case cases[] = {{"last job succeeds", true, 1}, {"last job fails", false, 0}};
  for (const Case& c : cases)
  {
    CGate gate;
    std::atomic<bool> runningCopyDeleted{false};
    std::atomic<bool> queuedCopyDeleted{false};
    Queue().AddLibraryJob(new CGatedScan(gate, "films", "/films/", false));
    ASSERT_TRUE(gate.Holds(1)) << c.what;

    auto* runningCopy = new CGatedScan(gate, "films again", "/films/", false, false);
    runningCopy->deleted = &runningCopyDeleted;
    Queue().AddLibraryJob(runningCopy);
    Queue().AddLibraryJob(new CGatedScan(gate, "shows", "/shows/", false));
    auto* queuedCopy = new CGatedScan(gate, "shows again", "/shows/", false);
    queuedCopy->deleted = &queuedCopyDeleted;
    Queue().AddLibraryJob(queuedCopy);
    auto* all = new CGatedScan(gate, "films all", "/films/", true);
    all->succeed = c.lastSucceeds;
    Queue().AddLibraryJob(all);
    EXPECT_TRUE(runningCopyDeleted) << c.what;
    EXPECT_TRUE(queuedCopyDeleted) << c.what;
    EXPECT_TRUE(Queue().IsRunning());
    EXPECT_TRUE(Queue().IsScanningLibrary());

    gate.Open();
    ASSERT_TRUE(Idle());
    EXPECT_EQ((std::vector<std::string>{"films", "shows", "films all"}), gate.Ran()) << c.what;
    EXPECT_EQ(TakeNotifications(), c.notifications) << c.what;
    EXPECT_FALSE(Queue().IsRunning());
  }
}

TEST_F(VideoLibraryQueueTest, RefreshesAndMarksDoNotCountAsUpdatingTheLibrary)
{
  const auto item = std::make_shared<CFileItem>("/films/a.mkv", false);
  Queue().AddLibraryJob(new CGatedMark(m_gate, "mark", item, true));
  ASSERT_TRUE(m_gate.Holds(1));
  Queue().AddLibraryJob(new CGatedRefresh(m_gate, "refresh", item, true, false));
  EXPECT_FALSE(Queue().IsRunning());
  EXPECT_TRUE(Queue().HasPendingWork());
  // A modal run waits for the queue: nothing is shown, nothing runs.
  EXPECT_FALSE(Queue().RefreshModally(item));

  Queue().QueueMarkWatched(nullptr, true);
  Queue().QueueRefresh(nullptr);
  m_gate.Open();
  ASSERT_TRUE(Idle());
  EXPECT_EQ((std::vector<std::string>{"mark", "refresh"}), m_gate.Ran());
}

TEST_F(VideoLibraryQueueTest, StopScansCancelsTheScansAndTellsTheWindows)
{
  // No scan was ever asked for: nothing to stop, nobody to tell. Only a
  // fresh process has never asked for one; earlier tests here did.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Queue().StopScans();
        std::_Exit(TakeNotifications() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");

  {
    CGate done;
    done.Open();
    Queue().AddLibraryJob(new CGatedScan(done, "earlier", "/films/"));
    ASSERT_TRUE(Idle());
    TakeNotifications();
  }
  // The scans' record stays, empty: the windows are still told.
  Queue().StopScans();
  EXPECT_EQ(TakeNotifications(), 1);

  const auto item = std::make_shared<CFileItem>("/films/a.mkv", false);
  Queue().AddLibraryJob(new CGatedMark(m_gate, "mark", item, true));
  ASSERT_TRUE(m_gate.Holds(1));
  std::atomic<bool> scanDeleted{false};
  auto* scan = new CGatedScan(m_gate, "queued scan", "/shows/");
  scan->deleted = &scanDeleted;
  Queue().AddLibraryJob(scan);
  ASSERT_TRUE(Queue().IsScanningLibrary());

  Queue().StopScans();
  EXPECT_TRUE(scanDeleted);
  EXPECT_FALSE(Queue().IsScanningLibrary());
  EXPECT_EQ(TakeNotifications(), 1);
  m_gate.Open();
  ASSERT_TRUE(Idle());
  EXPECT_EQ((std::vector<std::string>{"mark"}), m_gate.Ran());

  // A running scan stopped: the job behind it starts at once, while the scan
  // winds down unheard.
  CGate held;
  Queue().AddLibraryJob(new CGatedScan(held, "running scan", "/films/"));
  ASSERT_TRUE(held.Holds(1));
  Queue().AddLibraryJob(new CGatedMark(held, "mark behind", item, false));
  Queue().StopScans();
  ASSERT_TRUE(held.Holds(2));
  held.Open();
  ASSERT_TRUE(Eventually([&held] { return held.Ran().size() == 2; }));
  ASSERT_TRUE(Idle());
}

TEST_F(VideoLibraryQueueTest, CancelAllDropsTheWaitingJobsAndSilencesTheRunningOne)
{
  const auto item = std::make_shared<CFileItem>("/films/a.mkv", false);
  Queue().AddLibraryJob(new CGatedScan(m_gate, "running", "/films/"));
  ASSERT_TRUE(m_gate.Holds(1));
  std::atomic<bool> waitingDeleted{false};
  auto* waiting = new CGatedMark(m_gate, "waiting", item, true);
  waiting->deleted = &waitingDeleted;
  Queue().AddLibraryJob(waiting);

  Queue().CancelAll();
  EXPECT_TRUE(waitingDeleted);
  EXPECT_FALSE(Queue().HasPendingWork());
  EXPECT_FALSE(Queue().IsRunning());

  m_gate.Open();
  // The running job ends unheard: no note to the windows.
  ASSERT_TRUE(Eventually([this] { return m_gate.Ran().size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(TakeNotifications(), 0);
}

TEST_F(VideoLibraryQueueTest, CancelsRacingCompletionsLeaveNoJobBehind)
{
  CGate open;
  open.Open();
  std::atomic<bool> stop{false};
  std::thread canceller([&] {
    while (!stop)
    {
      Queue().CancelAll();
      Queue().StopScans();
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 300; ++i)
  {
    Queue().AddLibraryJob(new CGatedScan(open, "scan", "/films/" + std::to_string(i % 3)));
    Queue().AddLibraryJob(new CGatedMark(
        open, "mark", std::make_shared<CFileItem>("/films/a.mkv", false), i % 2 == 0));
  }
  stop = true;
  canceller.join();
  ASSERT_TRUE(Idle());
  EXPECT_FALSE(Queue().IsRunning());
}

// A bar that asks the queue what it answers while the cleaning reports.
class CAskingBar : public IProgressBarHandle
{
public:
  void SetTitle(const std::string&) override { Ask(); }
  void SetText(const std::string&) override { Ask(); }
  void SetPercentage(float) override { Ask(); }
  void MarkFinished() override
  {
    Ask();
    finished = true;
  }
  void Ask()
  {
    ++asked;
    running = running && CVideoLibraryQueue::GetInstance().IsRunning();
    pending = pending && CVideoLibraryQueue::GetInstance().HasPendingWork();
  }
  int asked = 0;
  bool running = true;
  bool pending = true;
  bool finished = false;
};

class VideoLibraryQueueCleaningTest : public videodbtest::VideoDatabaseFixture
{};

TEST_F(VideoLibraryQueueCleaningTest, TheScannersCleaningRunsOnItsThreadAndCounts)
{
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    // A file for the cleaning to look at, so that it reports.
    ASSERT_GE(db.AddFile(m_folder.Path("gone/missing.mkv")), 0);
  }
  TakeNotifications();

  CAskingBar bar;
  CVideoLibraryQueue::GetInstance().StartCleaning({}, false, &bar);
  EXPECT_GT(bar.asked, 0);
  EXPECT_TRUE(bar.running);
  EXPECT_TRUE(bar.pending);
  EXPECT_TRUE(bar.finished);
  EXPECT_FALSE(CVideoLibraryQueue::GetInstance().IsRunning());
  EXPECT_FALSE(CVideoLibraryQueue::GetInstance().HasPendingWork());
  EXPECT_EQ(TakeNotifications(), 1);
}

TEST_F(VideoLibraryQueueCleaningTest, TheSettingsCleanUpWaitsForNoOtherWork)
{
  WireVideoJobs();
  TakeNotifications();
  CGate gate;
  CVideoLibraryQueue& queue = CVideoLibraryQueue::GetInstance();
  queue.AddLibraryJob(new CGatedScan(gate, "scan", "/films/"));
  ASSERT_TRUE(gate.Holds(1));
  // Busy: the clean-up does not run, and nobody is told.
  GetServices<MediaSettingsServices>()->cleanVideoLibrary();
  EXPECT_EQ(TakeNotifications(), 0);
  gate.Open();
  ASSERT_TRUE(Idle());
  TakeNotifications();

  // Idle: it runs on a worker, modal for the rest of the program meanwhile,
  // and the windows are told once it has ended.
  GetServices<MediaSettingsServices>()->cleanVideoLibrary();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(TakeNotifications(), 1);
}

} // namespace

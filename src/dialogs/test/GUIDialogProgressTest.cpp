// The progress box, the progress-bar strip and the busy dialog on real
// controls, driven by frames on a test clock.

#include "dialogs/GUIDialogProgress.h"
#include "application/lib/MessengerServices.h"
#include "core/Event.h"
#include "core/Thread.h"
#include "dialogs/GUIDialogBusy.h"
#include "dialogs/GUIDialogCache.h"
#include "dialogs/GUIDialogExtendedProgressBar.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/controls/GUIProgressControl.h"
#include "testsupport/ScopedServices.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using dialogtest::DialogTest;

// Loads the progress box, the strip, the busy dialog and a yes/no dialog with just the controls
// the tests read or click.
class ProgressTest : public DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    WriteWindow("DialogProgress.xml", R"(<defaultcontrol>10</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="label" id="2"><width>400</width><height>40</height></control>
        <control type="label" id="3"><width>400</width><height>40</height></control>
        <control type="label" id="4"><width>400</width><height>40</height></control>
        <control type="progress" id="20"><width>400</width><height>20</height></control>
        <control type="button" id="10"><width>200</width><height>40</height></control>
      </controls>)");
    WriteWindow("DialogExtendedProgressBar.xml", R"(<controls>
        <control type="label" id="30"><width>400</width><height>40</height></control>
        <control type="label" id="31"><width>400</width><height>40</height></control>
        <control type="progress" id="32"><width>400</width><height>20</height></control>
      </controls>)");
    WriteWindow("DialogBusy.xml", R"(<controls>
        <control type="progress" id="10"><width>400</width><height>20</height></control>
      </controls>)");
    // One button is enough: this dialog only serves as another modal dialog to lie on top or stand
    // in the way.
    WriteWindow("DialogYesNo.xml", R"(<controls>
        <control type="button" id="10"><width>200</width><height>40</height></control>
      </controls>)");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_progress = new CGUIDialogProgress());
    manager.Add(m_bars = new CGUIDialogExtendedProgressBar());
    manager.Add(m_busy = new CGUIDialogBusy());
    manager.Add(m_yesNo = new CGUIDialogYesNo());
    // Loaded as the GUI start loads them.
    manager.DeInitialize();
    manager.Initialize();
  }

  CGUIDialogProgress* m_progress = nullptr;
  CGUIDialogExtendedProgressBar* m_bars = nullptr;
  CGUIDialogBusy* m_busy = nullptr;
  CGUIDialogYesNo* m_yesNo = nullptr;
};

TEST_F(ProgressTest, CancelMarksTheHeadingOnceAndLeavesTheDialogOpen)
{
  m_progress->SetHeading("Copying");
  m_progress->Open();
  ASSERT_TRUE(m_progress->IsDialogRunning());
  Frames(1);
  EXPECT_EQ("#222", Text(*m_progress, 10));
  EXPECT_FALSE(m_progress->IsAborted());

  // Two cancels in a row: the suffix must be added to the heading only once, giving "Copying :
  // #16024".
  EXPECT_TRUE(Click(m_progress->GetID(), 10));
  EXPECT_TRUE(Click(m_progress->GetID(), 10));
  Frames(1);
  EXPECT_EQ("Copying : #16024", Text(*m_progress, 1));
  EXPECT_TRUE(m_progress->IsCanceled());
  EXPECT_TRUE(m_progress->IsAborted());
  EXPECT_TRUE(m_progress->IsDialogRunning());

  m_progress->Close();
  // Closing clears the cancelled state, so the same box can be opened again for other work.
  EXPECT_FALSE(m_progress->IsCanceled());
  EXPECT_FALSE(m_progress->IsAborted());
}

TEST_F(ProgressTest, BackCancelsOnlyWhenCancellingIsAllowed)
{
  for (const bool canCancel : {true, false})
  {
    m_progress->Open();
    m_progress->SetCanCancel(canCancel);
    Frames(1);
    EXPECT_EQ(canCancel, m_progress->GetControl(10)->IsVisible()) << canCancel;
    // The return value of Act tells whether the action was taken. With cancelling disallowed, it
    // is refused and the box is neither cancelled nor closed.
    EXPECT_EQ(canCancel, Act(m_progress->GetID(), ActionPreviousMenu)) << canCancel;
    EXPECT_EQ(canCancel, m_progress->IsCanceled()) << canCancel;
    EXPECT_TRUE(m_progress->IsDialogRunning());
    m_progress->Close();
  }
}

TEST_F(ProgressTest, StepsWrapPastTheMaximumAndAZeroMaximumStaysAtZero)
{
  struct Case
  {
    int maximum;
    std::vector<int> steps, percentages;
  };
  // With a maximum of 4 the positions are 1, 3 and 4, so 25, 75 and 100 percent; the next step
  // would be 5, past the maximum, and starts again at 0. Thirds are cut to whole numbers: 33 and
  // 66. A maximum of 0 must give 0 and not a division by zero.
  const Case cases[] = {
      {4, {1, 2, 1, 1}, {25, 75, 100, 0}},
      {3, {1, 1}, {33, 66}},
      {0, {1, 5}, {0, 0}},
  };
  for (const Case& c : cases)
  {
    m_progress->Open();
    m_progress->ShowProgressBar(true);
    m_progress->SetProgressMaximum(c.maximum);
    for (std::size_t i = 0; i < c.steps.size(); ++i)
    {
      m_progress->AdvanceProgress(c.steps[i]);
      EXPECT_EQ(c.percentages[i], m_progress->GetPercentage()) << c.maximum << " step " << i;
    }
    // The percentage of the dialog reaches the bar control with a frame, so one is drawn before
    // the control is read.
    Frames(1);
    auto* bar = dynamic_cast<CGUIProgressControl*>(m_progress->GetControl(20));
    ASSERT_NE(nullptr, bar);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(static_cast<float>(c.percentages.back()), bar->GetPercentage());
    m_progress->Close();
  }
}

TEST_F(ProgressTest, TheStripShowsEachLiveHandleInTurnAndClosesWhenAllFinished)
{
  Frames(1);
  CGUIDialogProgressBarHandle* a = m_bars->GetHandle("A");
  CGUIDialogProgressBarHandle* b = m_bars->GetHandle("B");
  CGUIDialogProgressBarHandle* c = m_bars->GetHandle("C");
  // The handles are left in different states on purpose: a has a percentage, c only a text and b
  // neither.
  a->SetPercentage(10.0f);
  c->SetText("copying c");
  ASSERT_TRUE(m_bars->IsDialogRunning());

  // The title shown at each frame, as runs of equal titles with their length.
  std::vector<std::pair<std::string, unsigned int>> runs;
  std::map<std::string, float> percentages;
  // Draws frames one at a time and adds 20 ms, the length of a frame, to the current run, or
  // starts a new run when the title changes. percentages keeps the last value seen for each title.
  auto record = [&](int frames) {
    for (int i = 0; i < frames; ++i)
    {
      Frames(1);
      const std::string title = Text(*m_bars, 30);
      auto* bar = dynamic_cast<CGUIProgressControl*>(m_bars->GetControl(32));
      percentages[title] = bar->GetPercentage();
      EXPECT_TRUE(bar->IsVisible());
      if (runs.empty() || runs.back().first != title)
        runs.emplace_back(title, 0);
      runs.back().second += 20;
    }
  };
  // At 2 s a handle, 7 s covers A, B and C and comes back to A, which gives the four runs checked
  // next.
  record(350); // 7 s
  ASSERT_GE(runs.size(), 4u);
  EXPECT_EQ("A", runs[0].first);
  EXPECT_EQ("B", runs[1].first);
  EXPECT_EQ("C", runs[2].first);
  // The loop that follows also leaves out the last run, since the recording stops in the middle of
  // it. A full turn is 100 frames of 20 ms, or 2000.
  EXPECT_EQ("A", runs[3].first);
  // The first run started with the opening, before the first frame.
  for (std::size_t i = 1; i + 1 < runs.size(); ++i)
    EXPECT_EQ(2000u, runs[i].second) << runs[i].first;
  EXPECT_EQ(10.0f, percentages["A"]);
  // A handle that never set one shows 0 on a visible bar.
  EXPECT_EQ(0.0f, percentages["B"]);

  // The last handle finishes: the index stays in range, on the live ones.
  c->SetFinished();
  // Only what is shown after c has finished may count. The 250 frames are 5 s, enough for both
  // remaining handles to have their turn.
  runs.clear();
  record(250);
  for (const auto& run : runs)
    EXPECT_NE("C", run.first);
  EXPECT_TRUE(m_bars->IsDialogRunning());

  a->SetFinished();
  b->SetFinished();
  // The strip notices finished handles while processing frames, so it needs some before it can be
  // seen closed.
  Frames(2);
  EXPECT_FALSE(m_bars->IsDialogRunning());
}

// The windows go at quit while a worker still holds its bar: the bar stays
// the worker's to write and to finish, and its finish frees it.
TEST_F(ProgressTest, ABarInUseOutlivesTheStripUntilItsOwnerFinishesIt)
{
  Frames(1);
  CGUIDialogProgressBarHandle* held = m_bars->GetHandle("Scanning");
  CGUIDialogProgressBarHandle* done = m_bars->GetHandle("Copying");
  // One handle is finished and one still in use when the windows go, so both ways of ending a
  // handle take place.
  done->SetFinished();
  CGUIWindowManager::GetInstance().DestroyWindows();
  // The strip was destroyed with the other windows, so the fixture's pointer to it must not be
  // used again.
  m_bars = nullptr;
  held->SetText("still going");
  held->SetPercentage(50.0f);
  EXPECT_EQ("still going", held->GetText());
  EXPECT_FALSE(held->IsFinished());
  // Must be the last use of held, as the handle does not exist after this call.
  held->MarkFinished();
}

// A quit cancels the work behind the progress box as the user's cancel does.
TEST_F(ProgressTest, TheBoxIsCancelledWhileTheProgramStops)
{
  // Declared before messenger, so it is destroyed after it: the replaced service reads this flag
  // by reference.
  bool stopping = false;
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger(
      *CServiceStore<MIVO::MESSAGING::MessengerServices>::Get());
  // Only isStopping is replaced; the other services stay as they were in the table passed in.
  messenger.Update([&](MIVO::MESSAGING::MessengerServices& table) {
    table.isStopping = [&] { return stopping; };
  });
  // The box is never clicked here. Its cancelled state turns true through the stopping flag alone,
  // while it stays open.
  m_progress->Open();
  EXPECT_FALSE(m_progress->IsCanceled());
  stopping = true;
  EXPECT_TRUE(m_progress->IsCanceled());
  m_progress->Close();
}

// Holds until released, may then ask the main thread something; tells when
// it was destroyed.
class CHeldWork : public IRunnable
{
public:
  CHeldWork(std::shared_ptr<CEvent> release, std::shared_ptr<std::atomic<bool>> finished,
            bool askMainThread = false)
      : m_release(std::move(release)), m_finished(std::move(finished)), m_ask(askMainThread)
  {}
  // Set on destruction and not at the end of Run, so the flag also shows that the waiter has let
  // go of its runnable. It is a shared pointer because it has to outlive this object.
  ~CHeldWork() override { *m_finished = true; }
  void Run() override
  {
    m_release->Wait();
    // SendMsg waits for the main thread to handle the message, so the runnable can end only if
    // that thread goes on serving messages during the wait.
    if (m_ask)
      MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgNoOperation);
  }

private:
  std::shared_ptr<CEvent> m_release;
  std::shared_ptr<std::atomic<bool>> m_finished;
  bool m_ask;
};

TEST_F(ProgressTest, AShortWaitNeverShowsTheBusyDialog)
{
  // The event is already set when the runnable starts, so it finishes at once and the wait ends
  // before its delay has passed.
  auto release = std::make_shared<CEvent>(true, true);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  EXPECT_TRUE(CBusyWaiter::Wait(std::make_shared<CHeldWork>(release, finished)));
  // Not one frame was drawn during the wait, so the user sees no flicker for short work.
  EXPECT_EQ(0, m_frames.count);
  EXPECT_FALSE(m_busy->IsDialogRunning());
  EXPECT_FALSE(CBusyWaiter::Wait(nullptr));
}

// Frames are counted from the one where the wait became visible (the dialog
// open, or the first frame without a dialog); 0 means never (release: before
// the wait).
struct BusyWaitCase
{
  const char* name;
  bool withDialog;
  // When false, the wait is made on a worker while the test thread draws the frames.
  bool onGuiThread;
  int releaseAt;
  int cancelAt;
  int stopAt;
  bool askMainThread;
  // What Wait must return: true when the runnable finished undisturbed, false when the user
  // cancelled or the application was stopping.
  bool result;
};

TEST_F(ProgressTest, TheBusyWaiterReturnsOnlyAfterItsRunnableAndTellsWhetherItFinished)
{
  // In the cancel and stop rows the release comes well after the cancel or stop, so there is a
  // time when the dialog is gone but the runnable still works. The row of 20 and 5 also has the
  // runnable ask the main thread in that state.
  const BusyWaitCase cases[] = {
      {"done before the delay", true, true, 0, 0, 0, false, true},
      {"done later, behind the dialog", true, true, 10, 0, 0, false, true},
      {"no busy dialog", false, true, 10, 0, 0, false, true},
      {"cancelled", true, true, 50, 5, 0, false, false},
      {"cancelled, then asks the main thread", true, true, 20, 5, 0, true, false},
      {"application stopping", true, true, 30, 0, 5, false, false},
      {"off the GUI thread, asks the main thread", true, false, 10, 0, 0, true, true},
      {"off the GUI thread, cancelled", true, false, 30, 5, 0, false, false},
  };
  for (const auto& row : cases)
  {
    SCOPED_TRACE(row.name);
    m_stopping = false;
    // Taken out for this row only and added again at its end, so the next rows find the dialog
    // registered.
    if (!row.withDialog)
      CGUIWindowManager::GetInstance().Remove(m_busy->GetID());
    auto release = std::make_shared<CEvent>(true, row.releaseAt == 0);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    const int framesBefore = m_frames.count;
    int start = 0;
    bool shown = false;
    // Already true when the event was created set, so the hook does not release it a second time.
    bool released = row.releaseAt == 0;
    m_frames.onFrame = [&](int frame) {
      shown = shown || m_busy->IsShown();
      // Without a dialog the count starts at the first frame drawn; with one it starts when the
      // dialog is running.
      if (start == 0 && (!row.withDialog || m_busy->IsDialogRunning()))
        start = frame;
      if (start == 0)
        return;
      // Counts from 1: if the wait became visible at frame 12, then frame 16 is 5. A cancelAt or
      // stopAt of 0 can therefore never match.
      const int at = frame - start + 1;
      if (at == row.cancelAt)
        Act(m_busy->GetID(), ActionPreviousMenu);
      if (at == row.stopAt)
        m_stopping = true;
      // After a cancel or a stop the runnable ends only once the dialog
      // has gone: the wait must outlast the dialog.
      const bool closesEarly = row.cancelAt > 0 || row.stopAt > 0;
      if (!released && at >= row.releaseAt && !(closesEarly && m_busy->IsDialogRunning()))
      {
        released = true;
        release->Set();
      }
    };
    // A wait that never serves the runnable's question hangs; this frees it
    // so the row fails instead.
    CEvent over;
    // Atomic because the watchdog writes it on its own thread.
    std::atomic<bool> rescued{false};
    std::thread watchdog([&] {
      // Waits up to 20 s for the row to end. Only when that time runs out does it shut the
      // messenger down and release the runnable, so that both a stuck question and a stuck wait
      // come loose.
      if (over.WaitMSec(20000))
        return;
      rescued = true;
      MIVO::MESSAGING::CAppMessenger::Get().Cleanup();
      release->Set();
    });

    // The flag is read right after Wait returns, on the same thread. Reading it later would give a
    // runnable that was still at work time to finish and hide an early return.
    auto wait = [&] {
      const bool result = CBusyWaiter::Wait(
          std::make_shared<CHeldWork>(release, finished, row.askMainThread));
      return std::make_pair(result, finished->load());
    };
    std::pair<bool, bool> answer;
    if (row.onGuiThread)
      answer = wait();
    else
    {
      auto result = std::async(std::launch::async, wait);
      EXPECT_TRUE(RunUntil([&] {
        return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
      }));
      answer = result.get();
    }
    // Set before the join; the other way round, each row would last the watchdog's full 20 s.
    over.Set();
    watchdog.join();

    EXPECT_EQ(row.result, answer.first);
    EXPECT_TRUE(answer.second) << "returned before its runnable";
    EXPECT_FALSE(rescued);
    // The dialog must have appeared just in the rows that have one and whose runnable outlasts the
    // delay.
    EXPECT_EQ(row.withDialog && row.releaseAt > 0, shown);
    // Work that is done before the delay draws no frame at all, while the other rows must have
    // drawn some.
    EXPECT_EQ(row.releaseAt == 0, m_frames.count == framesBefore);
    EXPECT_FALSE(m_busy->IsDialogRunning());
    if (!row.withDialog)
      CGUIWindowManager::GetInstance().Add(m_busy);
    // The hook refers to variables of this turn of the loop and must not outlive them.
    m_frames.onFrame = nullptr;
  }
  m_stopping = false;
}

TEST_F(ProgressTest, TheBusyDialogHidesUnderAnotherModalDialogAndComesBack)
{
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_busy->Open_Internal(false, "");
  }
  Frames(1);
  EXPECT_TRUE(m_busy->IsShown());
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_yesNo->Open_Internal(false, "");
  }
  Frames(1);
  // Hidden is not closed: the dialog draws nothing under the question but keeps running, so it can
  // return by itself once the question is gone.
  EXPECT_FALSE(m_busy->IsShown());
  EXPECT_TRUE(m_busy->IsDialogRunning());
  m_yesNo->Close(true);
  Frames(1);
  EXPECT_TRUE(m_busy->IsShown());
  m_busy->Close(true);
}

// Frames on the wall clock, as the cache dialog's delay runs on it.
class CacheTest : public ProgressTest
{
protected:
  // Frames for at least ms of wall time, or until done.
  bool FramesFor(
      unsigned int ms, const std::function<bool()>& done = [] { return false; })
  {
    // Uses the steady clock, so a change of the system time cannot shorten or stretch the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
      Frames(1);
      if (done())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asks once more after the time is up, so a condition met during the last sleep still counts.
    return done();
  }
};

TEST_F(CacheTest, OpensOnlyAfterItsDelayForwardsCopyProgressAndReportsCancel)
{
  // Taken before the cache dialog is made, so the time measured can never be shorter than the real
  // delay.
  const auto started = std::chrono::steady_clock::now();
  CGUIDialogCache cache("", "the playlist", 300);
  // 5000 ms is only an upper limit; the call returns as soon as the box is open.
  const bool opened = FramesFor(5000, [&] { return m_progress->IsDialogRunning(); });
  ASSERT_TRUE(opened);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
  Frames(1);
  EXPECT_EQ("#438", Text(*m_progress, 1));
  // Line 2 of an empty body is its first shown line.
  EXPECT_EQ("the playlist", Text(*m_progress, 2));

  // A true answer tells the copy to go on. The reported 150 percent is capped at 100 in the box.
  EXPECT_TRUE(cache.OnFileCallback(nullptr, 150, 0.0f));
  EXPECT_EQ(100, m_progress->GetPercentage());
  Frames(1);
  EXPECT_TRUE(m_progress->GetControl(20)->IsVisible());

  Click(m_progress->GetID(), 10);
  EXPECT_TRUE(cache.IsCanceled());
  // After the cancel the same callback answers false, which is how the copy learns that it has to
  // stop.
  EXPECT_FALSE(cache.OnFileCallback(nullptr, 50, 0.0f));

  // Cancelled once, it never comes back, though its thread runs on.
  FramesFor(100);
  // Closing the box clears its own cancelled state, so staying closed for the next 200 ms depends
  // on the cache dialog remembering the cancel.
  m_progress->Close();
  EXPECT_FALSE(FramesFor(200, [&] { return m_progress->IsDialogRunning(); }));
  cache.Close();
  EXPECT_FALSE(cache.IsCanceled());
}

TEST_F(CacheTest, NeverOpensOverAnOpenQuestion)
{
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_yesNo->Open_Internal(false, "");
  }
  // With a delay of 0 the open question is the only thing that holds the box back.
  CGUIDialogCache cache("Loading", "", 0);
  EXPECT_FALSE(FramesFor(300, [&] { return m_progress->IsDialogRunning(); }));
  m_yesNo->Close(true);
  // The cache dialog has not given up: it opens the box once the question has closed.
  EXPECT_TRUE(FramesFor(5000, [&] { return m_progress->IsDialogRunning(); }));
  Frames(1);
  EXPECT_EQ("Loading", Text(*m_progress, 1));
  cache.Close();
  // The box may take some frames to go after the cache dialog is closed, so the test waits for it.
  EXPECT_TRUE(FramesFor(5000, [&] { return !m_progress->IsDialogRunning(); }));
}

} // namespace

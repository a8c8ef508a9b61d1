/*
 * Checks how CVRINRenderManager queues, times, shows, discards and flushes frames. The
 * RenderManagerTest cases give the manager a fake renderer and mostly play both sides from one
 * thread: WaitForBuffer and FlipPage for the video side, then FrameMove, Render and FrameFinish
 * for the GUI side. The timestamp passed to FlipPage decides whether FrameMove shows a frame,
 * skips it or leaves it queued. RenderManagerLockTest runs the shared manager over a device
 * instead, with the player's calls coming from a second thread.
 */
#include "player/video/RenderManager.h"

#include "VideoTestSupport.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "application/lib/MessengerServices.h"
#include "compat/render/GLESDevice.h"
#include "gui/GraphicContext.h"
#include "player/PlayerTime.h"
#include "player/core/DVDClock.h"
#include "player/streams/codecs/DVDCodecUtils.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/video/OverlayRenderer.h"
#include "player/video/VideoRenderWiring.h"
#include "player/video/WinRenderer.h"
#include "rendering/RenderSystemDX.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSettings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{

// A renderer without a device: it reports the buffer counts it is given
// and remembers what it was asked to show.
class CFakeRenderer : public CWinRenderer
{
public:
  bool Configure(unsigned int, unsigned int, unsigned int, unsigned int, float, unsigned int,
                 int format, unsigned int, unsigned int) override
  {
    m_configured = true;
    m_format = format;
    return true;
  }
  CRendererCaps GetRenderInfo() override
  {
    CRendererCaps caps;
    caps.formats = {RENDER_FMT_YUV420P};
    caps.optimal_buffer_size = optimal;
    caps.max_buffer_size = maximum;
    return caps;
  }
  bool PreInit() override { return true; }
  void UnInit() override {}
  void Update() override {}
  void FlipPage(int source) override { shown = source; }
  int GetImage(RenderBufferImage*, int, bool) override { return -1; }
  bool Supports(int) override { return true; }
  bool SupportsInterlaceMethod(int) override { return true; }

  int optimal = 4;
  int maximum = 6;
  std::atomic<int> shown{-1};
};

// Seconds on the player's clock. FlipPage timestamps are held against this clock, so a test writes
// a due time as Now() plus or minus seconds.
double Now()
{
  return CDVDClock::AbsoluteTime(false) / TIME_BASE;
}

} // namespace

class RenderManagerTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    CDisplayResolution mode(0.0f, 1280, 720, "test mode");
    mode.refreshRate = 60.0f;
    mode.overscan = {0, 0, 1280, 720};
    CDisplaySettings::Get().Clear();
    for (int res : {static_cast<int>(ResWindow), static_cast<int>(ResDesktop)})
      CDisplaySettings::Get().SetResolutionInfo(res, mode);
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResWindow, true);
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    // The factory keeps a plain pointer to the renderer it makes. Configure below writes through
    // it, so the factory must have run by the end of SetUp.
    m_manager = std::make_unique<CVRINRenderManager>([this] {
      m_renderer = new CFakeRenderer();
      return m_renderer;
    });
    m_manager->PreInit();
  }

  void TearDown() override
  {
    m_manager.reset();
    CDisplaySettings::Get().Clear();
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    LoadedSettingsTest::TearDown();
  }

  // Sets the counts the fake will report before the manager asks for them. With buffers at 0 the
  // renderer's optimum decides the queue size; a positive number is the caller's own request.
  bool Configure(int optimal = 4, int maximum = 6, int buffers = 0)
  {
    m_renderer->optimal = optimal;
    m_renderer->maximum = maximum;
    return m_manager->Configure(320, 180, 320, 180, 25.0f, 0, RENDER_FMT_YUV420P, 0, 0, buffers);
  }

  std::unique_ptr<CVRINRenderManager> m_manager;
  CFakeRenderer* m_renderer = nullptr;
  std::atomic<bool> m_stop{false};
};

TEST_F(RenderManagerTest, QueueSizeFollowsTheRendererAndTheCallerWithinTwoToSix)
{
  // A request of 3 wins over an optimum of 4, and with a request of 0 the optimum counts. The
  // result is then held in range: optimum 8 gives 6 both with a maximum of 6 and with one of 10,
  // and optimum 1 is raised to 2 with a warning.
  const struct
  {
    int optimal, maximum, buffers, expected;
    bool warned;
  } cases[] = {
      {1, 6, 0, 2, true},   {4, 6, 3, 3, false}, {8, 6, 0, 6, false},
      {8, 10, 0, 6, false}, {4, 6, 0, 4, false},
  };
  for (const auto& c : cases)
  {
    testsupport::CLogCapture log;
    // From the second row on, frames of the previous row are still queued. Configure has to drop
    // them, or the count of free slots below would come out short.
    ASSERT_TRUE(Configure(c.optimal, c.maximum, c.buffers));
    EXPECT_EQ(m_manager->GetQueueSize(), c.expected) << c.optimal << "/" << c.maximum;
    EXPECT_EQ(log.Has("CVRINRenderManager::Configure - queue size too small (2, 1, 0)"), c.warned);
    // Slot 0 is presented, the rest are free to fill.
    int waits = 0;
    // A timeout of 0 only asks whether a slot is free. Each FlipPage takes one, so a queue of 6
    // gives 5 rounds; the limit of 10 ends the loop if the slots never run out.
    while (m_manager->WaitForBuffer(m_stop, 0) >= 0 && waits < 10)
    {
      m_manager->FlipPage(m_stop, Now() + 1.0, 0.0);
      ++waits;
    }
    EXPECT_EQ(waits, c.expected - 1);
  }
}

TEST_F(RenderManagerTest, TheNewestDueOfLateFramesIsShownAndTheOthersDiscarded)
{
  ASSERT_TRUE(Configure());
  const double now = Now();
  // Due 0.3, 0.2 and 0.1 seconds ago with pts 0, 1000 and 2000. They fill slots 1 to 3, which is
  // why slot 3 is the one shown.
  for (int i = 0; i < 3; ++i)
    m_manager->FlipPage(m_stop, now - 0.3 + 0.1 * i, 1000.0 * i);
  EXPECT_EQ(m_manager->GetPresentStep(), CVRINRenderManager::PresentStepReady);

  m_manager->FrameMove();
  double sleep = 0.0, pts = 0.0;
  int queued = -1, discarded = -1;
  m_manager->GetStats(sleep, pts, queued, discarded);
  EXPECT_EQ(pts, 2000.0);
  EXPECT_LT(sleep, 0.0);
  EXPECT_EQ(queued, 0);
  EXPECT_EQ(m_manager->GetSkippedFrames(), 2);
  EXPECT_EQ(m_manager->GetPresentStep(), CVRINRenderManager::PresentStepFrame);
  EXPECT_EQ(m_renderer->shown, 3);
  EXPECT_TRUE(m_manager->HasFrame());

  // The discarded slots come back with the next pass.
  m_manager->FrameFinish();
  m_manager->FrameMove();
  EXPECT_EQ(m_manager->WaitForBuffer(m_stop, 0), 0);
}

TEST_F(RenderManagerTest, AFrameDueLaterStaysQueuedAndAFarTimestampIsHeldToFiveSeconds)
{
  ASSERT_TRUE(Configure());
  m_manager->FlipPage(m_stop, Now() + 60.0, 7.0);
  // Sixty seconds ahead is stored as about five. The clock moves on between the calls, so the
  // stored value lies a little under Now() + 5; the bound of 4.5 leaves room for a slow run.
  const double stored = m_manager->QueuedSlot(0).timestamp;
  EXPECT_LE(stored, Now() + 5.0);
  EXPECT_GT(stored, Now() + 4.5);

  m_manager->FrameMove();
  EXPECT_EQ(m_manager->GetPresentStep(), CVRINRenderManager::PresentStepReady);
  EXPECT_FALSE(m_manager->HasFrame());
  EXPECT_EQ(m_manager->QueuedSlot(0).pts, 7.0);
}

TEST_F(RenderManagerTest, AFullScreenFrameIsHandedToTheDriverBeforeItsTimeNotAfter)
{
  // Notes when the drawing went to the driver, and the frame's step then.
  class CSubmitRecorder : public CRenderSystemDX
  {
  public:
    explicit CSubmitRecorder(CVRINRenderManager& manager) : m_manager(manager) {}
    void SubmitDrawing() override
    {
      ++submits;
      submittedAt = Now();
      step = m_manager.GetPresentStep();
    }
    CVRINRenderManager& m_manager;
    int submits = 0;
    double submittedAt = 0.0;
    CVRINRenderManager::PresentStep step = CVRINRenderManager::PresentStepIdle;
  };

  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger;
  messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
    table.isApplicationThread = [] { return true; };
  });
  ASSERT_TRUE(Configure());
  CSubmitRecorder renderSystem(*m_manager);
  // Declared after the recorder, so its scope ends before the recorder it refers to is destroyed.
  testsupport::CScopedD3DRenderSystem wired(renderSystem);
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetFullScreenVideo(true);

  // Half a second separates the two moments checked: the drawing is submitted before the due time,
  // with the step already at PresentStepFrame, while FrameFinish returns no earlier than 3 ms
  // before that time.
  const double due = Now() + 0.5;
  m_manager->FlipPage(m_stop, due, 1.0);
  m_manager->FrameMove();
  m_manager->FrameFinish();
  EXPECT_GE(Now(), due - 0.003) << "the frame waited for its time";
  EXPECT_EQ(renderSystem.submits, 1);
  EXPECT_LT(renderSystem.submittedAt, due);
  EXPECT_EQ(renderSystem.step, CVRINRenderManager::PresentStepFrame);

  // A late frame has no wait to fill: the present submits it.
  m_manager->FlipPage(m_stop, Now() - 0.1, 2.0);
  m_manager->FrameMove();
  m_manager->FrameFinish();
  // The count runs on from the first frame, so 1 means that nothing was added.
  EXPECT_EQ(renderSystem.submits, 1);

  // A picture in a window is not waited for.
  context.SetFullScreenVideo(false);
  m_manager->FlipPage(m_stop, Now() + 0.5, 3.0);
  m_manager->FrameMove();
  m_manager->FrameFinish();
  EXPECT_EQ(renderSystem.submits, 1);
}

TEST_F(RenderManagerTest, FlipPageWithoutAFreeSlotChangesNothing)
{
  // Two buffers leave one free slot beside the presented one. The first frame takes it and the
  // second finds none: its pts of 2 is not stored, and the unused queue position still reads 0.
  ASSERT_TRUE(Configure(2, 2));
  m_manager->FlipPage(m_stop, Now() + 1.0, 1.0);
  m_manager->FlipPage(m_stop, Now() + 1.0, 2.0);
  EXPECT_EQ(m_manager->QueuedSlot(0).pts, 1.0);
  EXPECT_EQ(m_manager->QueuedSlot(1).pts, 0.0);
  m_stop = true;
  m_manager->FlipPage(m_stop, Now(), 3.0);
  EXPECT_EQ(m_manager->QueuedSlot(1).pts, 0.0);
}

TEST_F(RenderManagerTest, BufferWaitsTimeOutAndTheThirdInARowStopsCountingOnTheGui)
{
  ASSERT_TRUE(Configure(2, 2));
  m_manager->FlipPage(m_stop, Now() + 10.0, 1.0);

  {
    testsupport::CLogCapture log;
    // This wait must not count as a missed one. If it did, the third wait of the loop below would
    // be the fourth in a row and return 0 instead of -1.
    EXPECT_EQ(m_manager->WaitForBuffer(m_stop, 0), -1);
    EXPECT_FALSE(log.Has("timeout waiting for buffer"));
  }
  testsupport::CLogCapture log;
  for (int i = 0; i < 3; ++i)
  {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_manager->WaitForBuffer(m_stop, 60), -1);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(55));
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
  }
  EXPECT_TRUE(log.Has("CRenderManager::WaitForBuffer - timeout waiting for buffer"));

  // Nobody draws: the queued frame goes to the discard list at once.
  EXPECT_EQ(m_manager->WaitForBuffer(m_stop, 60), 0);
  double sleep, pts;
  int queued, discarded;
  m_manager->GetStats(sleep, pts, queued, discarded);
  // The frame was due in ten seconds, yet it has left the queue. Without a GUI its slot counts as
  // available once it is on the discard list, before a FrameMove has emptied that list.
  EXPECT_EQ(queued, 0);
  EXPECT_EQ(discarded, 1);

  // A GUI pass frees it and counts on the GUI again.
  m_manager->FrameMove();
  EXPECT_EQ(m_manager->WaitForBuffer(m_stop, 60), 0);
}

TEST_F(RenderManagerTest, WithoutGuiFramesAreDiscardedAtTheirTimestampsPace)
{
  ASSERT_TRUE(Configure(2, 2));
  // Three waits time out on this frame, which brings the manager into the state without a GUI. It
  // is due in ten seconds, so the upper bound of one second shows that it is not waited out.
  m_manager->FlipPage(m_stop, Now() + 10.0, 1.0);
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(m_manager->WaitForBuffer(m_stop, 10), -1);
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < 10; ++frame)
  {
    // Ten frames of 15 ms come to about 150 ms. The lower bound of 100 fails if frames are thrown
    // away without any pacing.
    m_manager->FlipPage(m_stop, Now() + 0.015, frame);
    EXPECT_EQ(m_manager->WaitForBuffer(m_stop, 100), 0);
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // About 15 to 20 ms a frame, never more than 20 ms a wait.
  EXPECT_GE(elapsed, std::chrono::milliseconds(100));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1000));
}

TEST_F(RenderManagerTest, DeinterlaceModeAndMethodChooseThePresentation)
{
  using M = CVRINRenderManager;
  // The mode 0 row drops the picture's field. In mode 1 the picture decides: without a field it is
  // shown single, with a top field and method 6 as bob. Mode 2 picks a field even when the picture
  // names none, bottom for method 3 and top for method 4. Method 5 turns the bottom field of its
  // row into top.
  const struct
  {
    int mode, method;
    M::FieldSync sync;
    M::PresentMethod expectedMethod;
    M::FieldSync expectedField;
  } cases[] = {
      {2, 3, M::FieldNone, M::PresentMethodWeave, M::FieldBottom},
      {2, 4, M::FieldNone, M::PresentMethodWeave, M::FieldTop},
      {2, 2, M::FieldBottom, M::PresentMethodBlend, M::FieldBottom},
      {2, 5, M::FieldBottom, M::PresentMethodBob, M::FieldTop},
      {2, 17, M::FieldTop, M::PresentMethodBob, M::FieldTop},
      {2, 9, M::FieldTop, M::PresentMethodSingle, M::FieldTop},
      {1, 3, M::FieldNone, M::PresentMethodSingle, M::FieldNone},
      {1, 6, M::FieldTop, M::PresentMethodBob, M::FieldTop},
      {0, 6, M::FieldTop, M::PresentMethodSingle, M::FieldNone},
  };
  for (const auto& c : cases)
  {
    CVideoSettings video;
    video.deinterlaceMode = c.mode;
    video.interlaceMethod = c.method;
    CMediaSettings::Get().SetCurrentVideoSettings(video);
    ASSERT_TRUE(Configure());
    // No FrameMove follows: method and field are settled in the slot when the frame is queued.
    // Configure has dropped the previous row's frame, so position 0 holds this one.
    m_manager->FlipPage(m_stop, Now() + 1.0, 0.0, -1, c.sync);
    const M::SPresentSlot slot = m_manager->QueuedSlot(0);
    EXPECT_EQ(slot.presentMethod, c.expectedMethod) << c.mode << "/" << c.method;
    EXPECT_EQ(slot.presentField, c.expectedField) << c.mode << "/" << c.method;
  }
}

TEST_F(RenderManagerTest, ConfigureTimesOutWhileAFrameIsOnScreen)
{
  ASSERT_TRUE(Configure());
  m_manager->FlipPage(m_stop, Now() - 0.01, 1.0);
  // The step stays at PresentStepFrame, since nothing calls FrameFinish until Configure has given
  // up. Configure therefore waits out its limit of about five seconds, and the test takes at least
  // that long.
  m_manager->FrameMove();
  ASSERT_EQ(m_manager->GetPresentStep(), CVRINRenderManager::PresentStepFrame);
  testsupport::CLogCapture log;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Configure());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4900));
  EXPECT_TRUE(log.Has("CRenderManager::Configure - timeout waiting for state"));
  m_manager->FrameFinish();
  EXPECT_TRUE(Configure());
}

namespace
{

// The application's side of a flush asked from another thread.
class CFlushTarget : public MIVO::MESSAGING::IMessageTarget
{
public:
  int GetMessageMask() override { return MIVO::MESSAGING::AppMsgMaskApplication; }
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override
  {
    if (message->dwMessage == MIVO::MESSAGING::AppMsgFlushVideoRenderer && manager != nullptr)
      manager.load()->Flush();
  }
  // Atomic because the test's thread sets it while another may process messages. Tests put it back
  // to null, as the target outlives their managers.
  std::atomic<CVRINRenderManager*> manager{nullptr};
};

CFlushTarget& FlushTarget()
{
  // Made and registered once for the whole process and never deleted, so its registration holds
  // from test to test.
  static CFlushTarget* target = [] {
    auto* made = new CFlushTarget();
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(made);
    return made;
  }();
  return *target;
}

} // namespace

TEST_F(RenderManagerTest, AFlushFromAnotherThreadRunsOnTheApplicationThread)
{
  ASSERT_TRUE(Configure());
  m_manager->FlipPage(m_stop, Now() + 1.0, 1.0);
  FlushTarget().manager = m_manager.get();

  std::atomic<bool> running{true};
  // Empty until the application thread fills it in. An empty id matches no running thread, so even
  // before that the test's thread is not taken for the application's.
  std::atomic<std::thread::id> applicationThread{};
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger;
  messenger.Update([&](MIVO::MESSAGING::MessengerServices& table) {
    table.isApplicationThread = [&] { return applicationThread == std::this_thread::get_id(); };
  });
  std::thread application([&] {
    applicationThread = std::this_thread::get_id();
    while (running)
    {
      MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(m_manager->Flush());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(m_manager->QueuedSlot(0).pts, 0.0);
  running = false;
  application.join();

  // Nobody answers now: the flush gives up after its bound.
  testsupport::CLogCapture log;
  const auto again = std::chrono::steady_clock::now();
  // The target is still registered, but no thread processes messages any more, so the wait has to
  // end by itself after about a second.
  EXPECT_FALSE(m_manager->Flush());
  const auto waited = std::chrono::steady_clock::now() - again;
  EXPECT_GE(waited, std::chrono::milliseconds(990));
  EXPECT_LT(waited, std::chrono::milliseconds(2000));
  EXPECT_TRUE(log.Has("CVRINRenderManager::Flush - timed out waiting for renderer to flush"));
  MIVO::MESSAGING::CAppMessenger::Get().Cleanup();
  FlushTarget().manager = nullptr;
}

namespace
{

// Ends the process when the threads of a test do not finish in time: a
// deadlock would otherwise hang the suite.
class CWatchdog
{
public:
  // The thread sleeps until the flag is set or the limit passes. The predicate is checked before
  // the first sleep, so a test that finishes before the thread gets that far is not missed.
  explicit CWatchdog(std::chrono::seconds limit)
      : m_thread([this, limit] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (!m_done.wait_for(lock, limit, [this] { return m_finished; }))
          {
            std::fprintf(stderr, "watchdog: the render manager's threads deadlocked\n");
            std::abort();
          }
        })
  {}
  ~CWatchdog()
  {
    {
      // Set without the mutex, the flag could change between the thread's check and its sleep. The
      // notification would be lost and the join would last until the limit.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_finished = true;
    }
    m_done.notify_all();
    m_thread.join();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_finished = false;
  // Must stay the last member: members are built in the order of declaration, and the new thread
  // uses the three above right away.
  std::thread m_thread;
};

} // namespace

class RenderManagerLockTest : public videotest::VideoRenderTest
{
protected:
  void SetUp() override
  {
    VideoRenderTest::SetUp();
    // A fatal assertion in the base's SetUp returns from that function alone, so it has to be
    // looked for here before the device is used.
    if (HasFatalFailure())
      return;
    WireVideoRender();
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    ASSERT_TRUE(OpenDevice(320, 180));
    CDisplayResolution mode(0.0f, 320, 180, "test mode");
    mode.refreshRate = 60.0f;
    mode.overscan = {0, 0, 320, 180};
    CDisplaySettings::Get().Clear();
    for (int res : {static_cast<int>(ResWindow), static_cast<int>(ResDesktop)})
      CDisplaySettings::Get().SetResolutionInfo(res, mode);
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResWindow, true);
    CGraphicContext::GetInstance().SetCalibrating(true);
  }
  void TearDown() override
  {
    CGraphicContext::GetInstance().SetCalibrating(false);
    CDisplaySettings::Get().Clear();
    VideoRenderTest::TearDown();
  }
};

TEST_F(RenderManagerLockTest, GuiThreadAndVideoThreadNeverDeadlock)
{
  const std::thread::id gui = std::this_thread::get_id();
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger;
  messenger.Update([gui](MIVO::MESSAGING::MessengerServices& table) {
    table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
  });
  CVRINRenderManager& manager = CVRINRenderManager::Get();
  FlushTarget().manager = &manager;
  CGraphicContext& context = CGraphicContext::GetInstance();

  CWatchdog watchdog(std::chrono::seconds(60));
  std::atomic<bool> stop{false};
  std::atomic<bool> preInitDone{false};
  std::atomic<int> flips{0};
  // Up to six rounds of fifteen frames, 90 at the most, with the picture size changing from round
  // to round. The calls meet the GUI thread at whatever point it has reached, with or without its
  // lock.
  std::thread video([&] {
    manager.PreInit();
    preInitDone = true;
    const unsigned sizes[][2] = {{320, 180}, {640, 360}};
    for (int round = 0; round < 6 && !stop; ++round)
    {
      const unsigned w = sizes[round % 2][0], h = sizes[round % 2][1];
      if (!manager.Configure(w, h, w, h, 25.0f, 1, RENDER_FMT_YUV420P, 0, 0, 3))
        continue;
      DecodedPicture* picture = CDVDCodecUtils::AllocatePicture(static_cast<int>(w),
                                                                static_cast<int>(h));
      picture->format = RENDER_FMT_YUV420P;
      picture->displayWidth = w;
      picture->displayHeight = h;
      for (int frame = 0; frame < 15 && !stop; ++frame)
      {
        if (manager.WaitForBuffer(stop, 200) < 0)
          continue;
        picture->pts = frame * 40000.0;
        if (manager.AddVideoPicture(*picture) >= 0)
        {
          manager.FlipPage(stop, Now() + 0.01, picture->pts);
          ++flips;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // A flush from this thread runs on the GUI thread.
      manager.Flush();
      CDVDCodecUtils::FreePicture(picture);
    }
  });

  bool recreated = false;
  const auto start = std::chrono::steady_clock::now();
  while (!stop)
  {
    {
      // The main loop holds the GUI lock, here twice deep.
      CScopedLock outer(context);
      CScopedLock inner(context);
      manager.FrameMove();
      m_rs->ClearBuffers(0xFF000000);
      manager.Render(true, 0, 255);
      manager.FrameFinish();
      manager.UpdateResolution();
      manager.Update();
      // A round has at most 15 flips, so the 31st belongs to the third round or a later one: the
      // device is lost after the picture size has already changed.
      if (!recreated && flips > 30)
      {
        // The device goes away during play; the next frame makes a new one.
        m_rs->GetD3DDevice()->InjectStatus(DXGI_ERROR_DEVICE_REMOVED);
        // The result of the first call after the loss is dropped; the second tells whether drawing
        // works again.
        m_rs->BeginRender();
        recreated = m_rs->BeginRender();
      }
    }
    // The lock is released before messages, render calls and the sleep, so the video thread can
    // take it and get its answers.
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    m_rs->ProcessRenderThreadCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!video.joinable() || std::chrono::steady_clock::now() - start > std::chrono::seconds(30))
      break;
    // At 15 flips a round, 60 take at least four rounds, so both sizes have come up twice. If
    // timeouts cost too many frames, the 30 second limit ends the loop.
    if (preInitDone && flips >= 60)
      stop = true;
  }
  stop = true;
  // The video thread may still wait for render calls while it finishes.
  std::atomic<bool> joined{false};
  // Joining directly would stop this thread from processing messages and render calls while the
  // video thread may be waiting for them. A helper does the join, and this thread goes on serving
  // until the flag is set.
  std::thread joiner([&] {
    video.join();
    joined = true;
  });
  while (!joined)
  {
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    m_rs->ProcessRenderThreadCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  joiner.join();
  EXPECT_TRUE(recreated);
  EXPECT_GE(flips, 30);
  manager.UnInit();
  MIVO::MESSAGING::CAppMessenger::Get().Cleanup();
  FlushTarget().manager = nullptr;
}

// A player opening its next file prepares the renderer from its own thread;
// the renderer, still configured for the last file, passes for configured
// no longer, so the first picture configures and starts it again.
TEST_F(RenderManagerLockTest, TheNextFileConfiguresTheRendererAgain)
{
  CVRINRenderManager& manager = CVRINRenderManager::Get();
  const auto configure = [&] {
    return manager.Configure(320, 180, 320, 180, 25.0f, 0, RENDER_FMT_YUV420P, 0, 0, 3);
  };
  manager.PreInit();
  ASSERT_TRUE(configure());
  EXPECT_TRUE(manager.IsConfigured());
  EXPECT_TRUE(manager.IsStarted());

  // This thread does nothing but wait in join, so PreInit has to finish without help from the
  // thread that draws.
  std::thread player([&] { manager.PreInit(); });
  player.join();
  EXPECT_FALSE(manager.IsStarted());
  EXPECT_FALSE(manager.IsConfigured());
  ASSERT_TRUE(configure());
  EXPECT_TRUE(manager.IsConfigured());
  EXPECT_TRUE(manager.IsStarted());
  manager.UnInit();
}

TEST_F(RenderManagerTest, OverlaysGoToTheNextFreeBufferAndLeaveWithAFlush)
{
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger;
  messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
    table.isApplicationThread = [] { return true; };
  });
  auto slotsWithOverlays = [this] {
    int count = 0;
    for (int i = 0; i < OVERLAY::COverlayRenderer::NumBuffers; ++i)
      count += m_manager->GetOverlayRenderer().HasOverlay(i);
    return count;
  };
  auto* record = new CDVDOverlayText();
  m_manager->AddOverlay(record, 0.0);
  EXPECT_EQ(0, slotsWithOverlays()) << "no free buffer before the configuration";

  ASSERT_TRUE(Configure());
  m_manager->AddOverlay(record, 0.0);
  EXPECT_EQ(1, slotsWithOverlays());
  EXPECT_GT(record->References(), 1) << "the renderer holds the record";
  EXPECT_TRUE(m_manager->Flush());
  EXPECT_EQ(0, slotsWithOverlays());
  // The one left is the test's own reference. A higher count would mean that the slot was emptied
  // without letting go of the record.
  EXPECT_EQ(1, record->References());
  record->Release();
}

namespace
{

class CCountingOverlay : public OVERLAY::COverlay
{
public:
  void Render(OVERLAY::OverlayRenderState&) override { ++renders; }
  int renders = 0;
};

} // namespace

TEST_F(RenderManagerTest, TheGuiRenderDrawsTheOverlaysOfThePresentedPicture)
{
  ASSERT_TRUE(Configure());
  ASSERT_GE(m_manager->WaitForBuffer(m_stop, 0), 0);
  auto* drawn = new CCountingOverlay();
  auto* record = new CDVDOverlayText();
  // Acquire gives the record a reference of its own. The test keeps the first one, so the counter
  // stays readable whatever becomes of the record.
  record->SetRenderOverlay(drawn->Acquire());
  m_manager->AddOverlay(record, 1.0);
  record->Release();
  m_manager->FlipPage(m_stop, Now() - 0.01, 1.0);
  m_manager->FrameMove();
  ASSERT_GE(m_renderer->shown.load(), 0);
  EXPECT_TRUE(m_manager->GetOverlayRenderer().HasOverlay(m_renderer->shown));

  // The last argument selects the layer: true draws the overlays of the shown slot, false leaves
  // them out, so the second call keeps the count at 1.
  m_manager->Render(true, 0, 255, true);
  EXPECT_EQ(1, drawn->renders);
  EXPECT_TRUE(m_manager->IsGuiLayer());
  m_manager->Render(true, 0, 255, false);
  EXPECT_EQ(1, drawn->renders) << "the video layer alone draws no overlays";
  drawn->Release();
}

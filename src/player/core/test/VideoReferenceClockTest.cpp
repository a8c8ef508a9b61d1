/*
 * Tests a clock that advances by the display's vertical blanks and follows a plain counter when it
 * cannot use them. In the fixture the test controls both inputs: MakeClock hands the clock a
 * counter that reads m_now and a factory for CTestSync detectors, and the test moves m_now and
 * then calls Blanks, which reaches the clock through the callback given to Prepare. Blanks may be
 * reported only after StartCounting has seen the run come up. The later tests use the real
 * CVideoSyncD3D or the process's clock, and those whose outcome depends on a display device skip
 * themselves when one answers.
 */
#include "player/core/VideoReferenceClock.h"
#include "core/Log.h"
#include "core/LogLevels.h"
#include "gui/GraphicContextServices.h"
#include "player/core/PlayerCoreWiring.h"
#include "player/core/VideoSync.h"
#include "player/core/VideoSyncD3D.h"
#include "rendering/RenderSystemDX.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedD3DRenderSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <time.h>

namespace
{

// Counter ticks in a second, so one tick is a nanosecond and a blank at 50 Hz lasts 20,000,000
// ticks.
constexpr int64_t Frequency = 1000000000;

// A blank detector driven by the test: it reports the blanks the test hands
// it, at the counter times the test chooses.
class CTestSync : public CVideoSync
{
public:
  CTestSync(float fps, bool prepares) : m_reportedFps(fps), m_prepares(prepares) {}

  bool Prepare(UpdateClock callback) override
  {
    m_callback = std::move(callback);
    return m_prepares;
  }
  void RunLoop(const std::atomic<bool>& stop) override
  {
    // Just keeps the run alive; the blanks are reported from the test's thread.
    while (!stop && !m_leave)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Teardown() override {}
  float DisplayFps() override { return m_reportedFps; }
  // Leaving the loop ends this run, after which the clock asks the factory for a new detector.
  void NoteRefreshChange() override { m_leave = true; }

  void Blanks(int count, int64_t time) { m_callback(count, time); }

private:
  float m_reportedFps;
  bool m_prepares;
  std::atomic<bool> m_leave{false};
};

class VideoReferenceClockTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal failure inside the base's SetUp returns from that function only, so it has to be
    // asked for here.
    if (HasFatalFailure())
      return;
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  }
  void TearDown() override
  {
    // The clock goes first, because its counter and its factory use members of this fixture.
    m_clock.reset();
    CLog::SetLogLevel(LOG_LEVEL_NORMAL);
    LoadedSettingsTest::TearDown();
  }

  // A clock on the test's counter whose runs use a test detector reporting
  // fps; with `prepares` false every Prepare fails.
  void MakeClock(float fps, bool prepares = true)
  {
    m_clock = std::make_unique<CVideoReferenceClock>(
        [this] { return m_now.load(); }, Frequency,
        [this, fps, prepares](CVideoReferenceClock&) -> std::unique_ptr<CVideoSync> {
          auto sync = std::make_unique<CTestSync>(fps, prepares);
          // A borrowed pointer to the newest run's detector. The clock owns the detector, so the
          // pointer is good only while that run lasts.
          m_sync = sync.get();
          ++m_runs;
          return sync;
        });
  }

  // Starts counting with the setting on; the first blank is at the counter's
  // current time.
  void StartCounting()
  {
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_VIDEOPLAYER_USEDISPLAYASCLOCK, true));
    m_clock->StartClock();
    // The run comes up on another thread. Once UsingVBlank is true, Prepare has stored the
    // callback and Blanks may be called.
    ASSERT_TRUE(testsupport::Eventually([this] { return m_clock->UsingVBlank(); }));
  }

  // Atomic because the clock's thread may read it while the test moves it. It starts away from
  // zero, so a clock that began at 0 would be noticed.
  std::atomic<int64_t> m_now{7 * Frequency};
  std::unique_ptr<CVideoReferenceClock> m_clock;
  std::atomic<CTestSync*> m_sync{nullptr};
  std::atomic<int> m_runs{0};
};

TEST_F(VideoReferenceClockTest, SettingOffFollowsTheCounter)
{
  MakeClock(60.0f);
  m_clock->StartClock();
  // Gives a run that was started by mistake time to show up in m_runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(m_runs.load(), 0);
  EXPECT_FALSE(m_clock->UsingVBlank());
  EXPECT_EQ(m_clock->CurrentTicks(true), m_now.load());
  m_now += Frequency / 3;
  EXPECT_EQ(m_clock->CurrentTicks(false), m_now.load());
  EXPECT_EQ(m_clock->RefreshRate(), -1.0);
  // With no blanks to scale, the factor is not taken and still reads as 1.
  m_clock->SetSpeedFactor(1.01);
  EXPECT_EQ(m_clock->SpeedFactor(), 1.0);

  // The process's form runs on CLOCK_MONOTONIC in nanoseconds.
  CVideoReferenceClock monotonic;
  monotonic.StartClock();
  EXPECT_TRUE(monotonic.WaitForThreadExit(0)) << "nothing started";
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const double expected = static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
  EXPECT_EQ(monotonic.Frequency(), 1000000000);
  // The tolerance of 1e8 ticks is a tenth of a second, to allow for the time between the two
  // reads.
  EXPECT_NEAR(static_cast<double>(monotonic.CurrentTicks()), expected, 1e8);
  EXPECT_EQ(monotonic.RefreshRate(), -1.0);
}

TEST_F(VideoReferenceClockTest, CountsBlanksAtTheDisplayRate)
{
  for (const float fps : {50.0f, 59.94f, 60.0f})
  {
    SCOPED_TRACE(fps);
    MakeClock(fps);
    StartCounting();
    const double period = Frequency / static_cast<double>(fps);
    EXPECT_FLOAT_EQ(static_cast<float>(m_clock->RefreshRate()), fps);

    const int64_t start = m_clock->CurrentTicks(false);
    const int64_t first = m_now;
    // Each time is worked out from the first blank, so the test adds no rounding error of its own.
    // At 60 Hz a period is 16,666,666.67 ticks; a clock that cut the fraction off at each blank
    // would be about 67 ticks short after 100 blanks, far beyond the tolerance of 1.
    for (int i = 1; i <= 100; ++i)
    {
      m_now = first + static_cast<int64_t>(i * period);
      m_sync.load()->Blanks(1, m_now);
    }
    // The fractions of a tick carry over: no drift over many blanks.
    EXPECT_NEAR(static_cast<double>(m_clock->CurrentTicks(false) - start), 100 * period, 1.0);

    // Halfway to the next blank the read is interpolated.
    const int64_t atBlank = m_clock->CurrentTicks(false);
    m_now += static_cast<int64_t>(period / 2);
    EXPECT_NEAR(static_cast<double>(m_clock->CurrentTicks(true) - atBlank), period / 2, 1.0);
    m_clock->StopClock();
    EXPECT_FALSE(m_clock->UsingVBlank());
  }
}

TEST_F(VideoReferenceClockTest, MissedBlanksAreMadeUp)
{
  testsupport::CLogCapture log;
  MakeClock(60.0f);
  StartCounting();
  const int64_t period = Frequency / 60;
  const int64_t start = m_clock->CurrentTicks(false);
  const int64_t blank = m_now;

  // Nothing for 2.5 periods: two blanks are counted by the clock itself.
  m_now = blank + period * 5 / 2;
  EXPECT_NEAR(static_cast<double>(m_clock->CurrentTicks(false) - start), 2.0 * period, 2.0);
  EXPECT_EQ(m_clock->TotalMissedVBlanks(), 2);

  // The detector then reports three: one more, and no warning.
  m_sync.load()->Blanks(3, m_now);
  EXPECT_NEAR(static_cast<double>(m_clock->CurrentTicks(false) - start), 3.0 * period, 2.0);
  EXPECT_FALSE(log.Has("refreshrate might have changed"));

  // Two more counted, and then only one reported: a possible rate change.
  m_now += period * 5 / 2;
  // This read makes the clock count the two missed blanks itself before the detector reports.
  m_clock->CurrentTicks(false);
  m_sync.load()->Blanks(1, m_now);
  EXPECT_TRUE(log.Has(
      "CVideoReferenceClock: detected 1 vblanks, missed 2, refreshrate might have changed"));
  // The surplus blank is not taken back: 3 from before and the 2 made up give 5, and the one
  // reported adds nothing.
  EXPECT_NEAR(static_cast<double>(m_clock->CurrentTicks(false) - start), 5.0 * period, 3.0);
}

TEST_F(VideoReferenceClockTest, InterpolationNeverGoesBackNorPastTwoPeriods)
{
  for (const float fps : {50.0f, 59.94f, 60.0f})
  {
    SCOPED_TRACE(fps);
    MakeClock(fps);
    StartCounting();
    const double period = Frequency / static_cast<double>(fps);
    int64_t blank = m_now;
    int64_t last = m_clock->CurrentTicks(true);
    // Blanks on time, late (up to 1.29 periods) and early, reads in between.
    const double gaps[] = {1.0, 1.29, 0.7, 1.0, 1.25, 1.0, 0.95, 1.29, 1.0};
    // A gap of 1.29 gives reads at 0.3, 0.9 and 1.29 periods, just short of the 1.3 at which the
    // clock makes up a blank. With 0.7 the counter itself steps back from 0.9 to 0.7, and the
    // interpolated time still must not.
    for (const double gap : gaps)
    {
      for (const double part : {0.3, 0.9, gap})
      {
        m_now = blank + static_cast<int64_t>(part * period);
        const int64_t read = m_clock->CurrentTicks(true);
        EXPECT_GE(read, last);
        EXPECT_LE(read - m_clock->CurrentTicks(false), static_cast<int64_t>(2 * period) + 1);
        last = read;
      }
      blank = m_now;
      m_sync.load()->Blanks(1, blank);
      // The arrival of a blank moves the base of the interpolation, and that must not pull the
      // time back either.
      EXPECT_GE(m_clock->CurrentTicks(true), last);
    }
    m_clock->StopClock();
  }
}

TEST_F(VideoReferenceClockTest, SpeedFactorScalesEachBlank)
{
  testsupport::CLogCapture log;
  MakeClock(50.0f);
  StartCounting();
  m_clock->SetSpeedFactor(1.001);
  EXPECT_DOUBLE_EQ(m_clock->SpeedFactor(), 1.001);
  EXPECT_TRUE(log.Has("CVideoReferenceClock: Clock speed 100.100000%"));
  double interval = 0;
  EXPECT_DOUBLE_EQ(m_clock->RefreshRate(&interval), 50.0);
  // The interval is in seconds and includes the factor, 0.02002 here, while the rate itself stays
  // at 50.
  EXPECT_DOUBLE_EQ(interval, 1.001 / 50.0);

  const int64_t before = m_clock->CurrentTicks(false);
  // One blank on time at 50 Hz is 20,000,000 ticks by the counter, and the clock has to advance by
  // 20,020,000.
  m_now += Frequency / 50;
  m_sync.load()->Blanks(1, m_now);
  EXPECT_NEAR(static_cast<double>(m_clock->CurrentTicks(false) - before), 1.001 * Frequency / 50,
              1.0);
}

TEST_F(VideoReferenceClockTest, ReportedRatesAreNormalized)
{
  // 23, 29 and 59 are raised to 24, 30 and 60, and 0 and 0.4 become 60. Rates such as 59.94 and
  // 23.976 are used as reported.
  const struct
  {
    float reported;
    double used;
  } cases[] = {{0.0f, 60.0}, {23.0f, 24.0},    {29.0f, 30.0},      {59.0f, 60.0},
               {0.4f, 60.0}, {59.94f, 59.94f}, {23.976f, 23.976f}, {50.0f, 50.0}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.reported);
    MakeClock(c.reported);
    StartCounting();
    EXPECT_FLOAT_EQ(static_cast<float>(m_clock->RefreshRate()), static_cast<float>(c.used));
    // The missed-blank deadline divides by the rate: reads must be sound.
    m_now += 3 * Frequency;
    EXPECT_GT(m_clock->TotalMissedVBlanks() + m_clock->CurrentTicks(false), 0);
    m_clock->StopClock();
  }
}

TEST_F(VideoReferenceClockTest, FailedSetupFallsBackToTheCounterFromTheClocksTime)
{
  testsupport::CLogCapture log;
  MakeClock(60.0f, false);
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_VIDEOPLAYER_USEDISPLAYASCLOCK, true));
  m_clock->StartClock();
  ASSERT_TRUE(testsupport::Eventually([&] {
    return log.Has("CVideoReferenceClock: Setup failed, falling back to CurrentHostCounter()");
  }));
  // The message may appear while the thread is still ending, so the state is read only after it
  // has gone.
  ASSERT_TRUE(m_clock->WaitForThreadExit(20000));
  // A failed Prepare is not tried again.
  EXPECT_EQ(m_runs.load(), 1);
  EXPECT_FALSE(m_clock->UsingVBlank());
  EXPECT_EQ(m_clock->CurrentTicks(), m_now.load());
}

TEST_F(VideoReferenceClockTest, RefreshChangeStartsANewRunFromTheSameTime)
{
  MakeClock(60.0f);
  StartCounting();
  m_now += Frequency;
  // Sixty blanks at 60 Hz take the clock one second on, in step with the counter.
  m_sync.load()->Blanks(60, m_now);
  const int64_t reached = m_clock->CurrentTicks(false);

  m_clock->RefreshRateChanged();
  // Both conditions are needed: the run count goes up in the factory before Prepare is called, and
  // UsingVBlank alone could still be true from the first run.
  ASSERT_TRUE(
      testsupport::Eventually([this] { return m_runs.load() == 2 && m_clock->UsingVBlank(); }));
  // The new run carries the time over through the clock offset.
  EXPECT_NEAR(static_cast<double>(m_clock->CurrentTicks(false)), static_cast<double>(reached), 1.0);
}

TEST_F(VideoReferenceClockTest, WaitForTicksCountsBlanksItself)
{
  MakeClock(60.0f);
  StartCounting();
  // No blank ever arrives: the wait makes them up at 1.3 periods each.
  const int64_t target = m_clock->CurrentTicks(false) + Frequency / 60 * 2;
  // m_now stands still in this test, so the progress comes from the wait itself. The two ticks of
  // slack allow for fractions of a period.
  EXPECT_GE(m_clock->WaitForTicks(target), target - 2);
}

TEST_F(VideoReferenceClockTest, WithoutADisplayDeviceTheProcessClockFollowsTheCounter)
{
  testsupport::CLogCapture log;
  CVideoReferenceClock clock;
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_VIDEOPLAYER_USEDISPLAYASCLOCK, true));
  clock.StartClock();
  ASSERT_TRUE(clock.WaitForThreadExit(20000));
  if (!log.Has("CVideoSyncD3D: no display device reports vertical blanks"))
    GTEST_SKIP() << "a KMS device answers on this machine";
  EXPECT_TRUE(log.Has("CVideoReferenceClock: Setup failed, falling back to CurrentHostCounter()"));
  EXPECT_FALSE(clock.UsingVBlank());
  EXPECT_EQ(clock.RefreshRate(), -1.0);
  const int64_t before = clock.CurrentTicks();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(clock.CurrentTicks(), before);
}

TEST(PlayerCoreWiringTest, RefreshRateNewsGoesToTheProcessClockWithoutMakingIt)
{
  WirePlayerCore();
  const auto context = GetServices<GraphicContextServices>();
  ASSERT_TRUE(context->refreshRateChanged.IsFilled());
  // An earlier test in the same process may have made the clock already, so the state is compared
  // with the one before the call and not with null.
  const bool existed = CVideoReferenceClock::GetCreated() != nullptr;
  context->refreshRateChanged();
  EXPECT_EQ(CVideoReferenceClock::GetCreated() != nullptr, existed);
  CVideoReferenceClock& clock = CVideoReferenceClock::Get();
  EXPECT_EQ(CVideoReferenceClock::GetCreated(), &clock);
  context->refreshRateChanged();
}

TEST(VideoSyncD3DTest, DisplayFpsReadsTheRenderSystemsMode)
{
  CVideoReferenceClock clock;
  CVideoSyncD3D sync(clock);
  EXPECT_EQ(sync.DisplayFps(), 60.0f) << "no render system";

  // An interlaced mode doubles the rate after it has been normalized: 29 becomes 30 and then 60,
  // where doubling first would give 58.
  const struct
  {
    float refresh;
    bool interlaced;
    float fps;
  } cases[] = {{0.0f, false, 60.0f},  {23.0f, false, 24.0f}, {29.0f, true, 60.0f},
               {59.0f, false, 60.0f}, {25.0f, true, 50.0f},  {59.94f, false, 59.94f}};
  CRenderSystemDX renderSystem;
  testsupport::CScopedD3DRenderSystem reached(renderSystem);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.refresh);
    renderSystem.SetRefreshRate(c.refresh);
    renderSystem.SetInterlaced(c.interlaced);
    EXPECT_FLOAT_EQ(sync.DisplayFps(), c.fps);
  }
}

// Three threads are refused, yet the message may come just once and without a folded repeat, so
// the holding back has to happen in the raise and not in the log.
TEST(VideoSyncD3DTest, RefusedPriorityRaiseIsToldOnce)
{
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  // Not a CThread of the system: the raise is refused.
  for (int i = 0; i < 3; ++i)
    std::thread([] { EXPECT_FALSE(CVideoSyncD3D::RaiseThreadPriority()); }).join();
  // A different line ends any run of repeats the log folds.
  CLog::Log(LOGINFO, "after the raises");
  CLog::SetLogLevel(LOG_LEVEL_NORMAL);
  EXPECT_EQ(log.Count("CVideoSyncD3D: SetThreadPriority failed"), 1u);
  EXPECT_FALSE(log.Has("Previous line repeats"));
}

TEST(VideoSyncD3DTest, NoKmsDeviceFailsSetup)
{
  // CI has no display device: Prepare fails and registers nothing.
  CVideoReferenceClock clock;
  CVideoSyncD3D sync(clock);
  if (sync.Prepare([](int, int64_t) {}))
    GTEST_SKIP() << "a KMS device answers on this machine";
  // The render thread's device loss returns once the loop has left the
  // device; the loop then waits for a new device or a stop.
  std::atomic<bool> stop{false};
  std::thread loop([&] { sync.RunLoop(stop); });
  // Called twice because a second loss, with no device there, must return as well instead of
  // waiting for the loop.
  sync.OnDestroyDevice();
  sync.OnDestroyDevice();
  // Teardown follows only after the loop has been stopped and joined, so the two do not overlap.
  stop = true;
  loop.join();
  sync.Teardown();
}

} // namespace

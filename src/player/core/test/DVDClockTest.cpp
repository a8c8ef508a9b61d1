/*
 * Checks the player clock against a counter that moves only when a test moves it, so that the
 * expected times can be worked out exactly. The player clocks share one reference clock, which
 * reads g_now and gets its display rate from a stub sync. The counter is never set back between
 * tests, so each test builds its own player clock and measures from its first read. The frame rate
 * tests also start the reference clock's counting run and must stop it again, since it outlives
 * them.
 */
#include "player/core/DVDClock.h"
#include "core/Log.h"
#include "player/PlayerTime.h"
#include "player/core/VideoReferenceClock.h"
#include "player/core/VideoSync.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace
{

// One tick is a nanosecond, so 1000 ticks make a microsecond.
constexpr int64_t Frequency = 1000000000;
constexpr double Second = TIME_BASE;

// The test's time on the reference clock's counter.
std::atomic<int64_t> g_now{1000 * Frequency};
std::atomic<float> g_displayFps{60.0f};

// Reports a rate and counts no blanks of its own: enough for the rate and
// speed factor the player clock reads.
class CRateOnlySync : public CVideoSync
{
public:
  // Keeps the callback but never calls it: time comes from g_now alone.
  bool Prepare(UpdateClock callback) override
  {
    m_callback = std::move(callback);
    return true;
  }
  void RunLoop(const std::atomic<bool>& stop) override
  {
    while (!stop)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Teardown() override {}
  float DisplayFps() override { return g_displayFps; }
};

// One reference clock for every player clock of the binary: the class-wide
// frequency and offset come from the first one.
CVideoReferenceClock& ReferenceClock()
{
  // Built on first use and kept until the process ends, so a run or speed factor left behind by
  // one test would reach the next.
  static CVideoReferenceClock clock([] { return g_now.load(); }, Frequency,
                                    [](CVideoReferenceClock&) -> std::unique_ptr<CVideoSync> {
                                      return std::make_unique<CRateOnlySync>();
                                    });
  return clock;
}

// Moves time for every clock at once; parts of a tick are cut off. Advance(0.5) adds 500000000
// ticks.
void Advance(double seconds)
{
  g_now += static_cast<int64_t>(seconds * Frequency);
}

// The first read starts the clock, not its construction: the 5 s before it do not count. Reset
// brings that state back, so the second that passes after it is not counted either.
TEST(DVDClockTest, StartsAtZeroAndRunsInRealTime)
{
  CDVDClock clock(ReferenceClock());
  EXPECT_EQ(CDVDClock::ActiveClock(), &clock);
  Advance(5);
  EXPECT_DOUBLE_EQ(clock.PlayingTime(), 0.0);
  Advance(1);
  EXPECT_DOUBLE_EQ(clock.PlayingTime(), Second);

  const double absolute = CDVDClock::AbsoluteTime();
  Advance(0.5);
  EXPECT_DOUBLE_EQ(CDVDClock::AbsoluteTime() - absolute, Second / 2);
  // Receives the absolute time that belongs to the returned playing time. The counter stands still
  // here, so a later AbsoluteTime must give the same value.
  double atRead = 0;
  EXPECT_DOUBLE_EQ(clock.PlayingTime(atRead), 1.5 * Second);
  EXPECT_DOUBLE_EQ(atRead, CDVDClock::AbsoluteTime());

  clock.Reset();
  Advance(1);
  EXPECT_DOUBLE_EQ(clock.PlayingTime(), 0.0);
}

// Speeds are in thousandths of normal, with 0 as pause and negative values running backwards. The
// steps build on each other: from 4 s, one second at 1000 gives 5, two at -1000 give 3, and two at
// 500 give 4.
TEST(DVDClockTest, SpeedPauseAndResume)
{
  const struct
  {
    // Empty leaves the speed alone, which differs from 0, a pause. The failure text shows empty as
    // -1.
    std::optional<int> speed; // set before the step
    double seconds; // then this much passes
    double time; // and the clock shows this
  } steps[] = {
      {std::nullopt, 1, 1},
      {2000, 0, 1}, // unchanged at the moment of the change
      {std::nullopt, 1, 3},
      {1000, 1, 4},
      {0, 0, 4},
      {std::nullopt, 2, 4}, // paused
      {0, 5, 4}, // a second pause keeps the pause point
      {1000, 0, 4}, // resumes from the same time
      {std::nullopt, 1, 5},
      {-1000, 2, 3}, // backwards
      {500, 2, 4},
  };
  CDVDClock clock(ReferenceClock());
  // Starts the clock at zero, so that the first step's second counts.
  clock.PlayingTime();
  for (const auto& step : steps)
  {
    if (step.speed)
      clock.SetSpeed(*step.speed);
    Advance(step.seconds);
    EXPECT_NEAR(clock.PlayingTime(), step.time * Second, 0.01)
        << "speed " << step.speed.value_or(-1) << " then " << step.seconds << " s";
  }
}

// Setting the time must move the pause point without ending the pause. If it resumed the clock,
// the first check would read 45 s instead of 42.
TEST(DVDClockTest, DiscontinuityWhilePausedStaysPaused)
{
  CDVDClock clock(ReferenceClock());
  clock.PlayingTime();
  clock.SetSpeed(0);
  clock.Discontinuity(42 * Second, CDVDClock::AbsoluteTime());
  Advance(3);
  EXPECT_NEAR(clock.PlayingTime(), 42 * Second, 0.01);
  clock.SetSpeed(1000);
  Advance(1);
  EXPECT_NEAR(clock.PlayingTime(), 43 * Second, 0.01);
}

// The picture sets the clock at a start only until the sound that masters
// it does, whichever of their threads comes to it last.
TEST(DVDClockTest, AStandInSetsTheClockOnlyBeforeTheMaster)
{
  for (const bool masterFirst : {false, true})
  {
    SCOPED_TRACE(masterFirst ? "master first" : "stand-in first");
    CDVDClock clock(ReferenceClock());
    clock.PlayingTime();
    clock.SetSpeed(0);
    clock.AwaitMaster();
    const double absolute = CDVDClock::AbsoluteTime();
    if (masterFirst)
      clock.MasterDiscontinuity(2 * Second, absolute);
    EXPECT_EQ(clock.StandInDiscontinuity(1 * Second, absolute), !masterFirst);
    if (!masterFirst)
      clock.MasterDiscontinuity(2 * Second, absolute);
    EXPECT_NEAR(clock.PlayingTime(), 2 * Second, 0.01);
    // The next start lets a stand-in set it again.
    clock.AwaitMaster();
    // Without the AwaitMaster before it this would be refused, as the master has already set the
    // clock in both rounds.
    EXPECT_TRUE(clock.StandInDiscontinuity(3 * Second, absolute));
    EXPECT_NEAR(clock.PlayingTime(), 3 * Second, 0.01);
  }
}

// A large enough error moves the clock to the given time, ahead or behind. While a drift
// correction is at work more error is tolerated: with 0.001 set, 50000 µs is left alone although
// the limit is 20000, and 150000 µs is not.
TEST(DVDClockTest, Reconcile)
{
  const struct
  {
    double drift;
    double error; // µs the given clock is ahead
    double limit;
    bool applied;
  } cases[] = {
      {0.0, 50000, 20000, true},  {0.001, 50000, 20000, false}, {0.001, 150000, 20000, true},
      {0.0, 10000, 20000, false}, {0.0, -50000, 20000, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "drift " << c.drift << " error " << c.error);
    CDVDClock clock(ReferenceClock());
    clock.PlayingTime();
    clock.Discontinuity(10 * Second, CDVDClock::AbsoluteTime());
    clock.SetDriftCorrection(c.drift);
    Advance(1);
    const double absolute = CDVDClock::AbsoluteTime();
    EXPECT_EQ(clock.Reconcile(11 * Second + c.error, absolute, c.limit, "test"), c.applied);
    // When refused, the clock keeps its own time with the drift gained: 0.001 over one second adds
    // 1000 µs to 11 s. When applied, it shows exactly the given time and the drift correction is
    // cleared.
    const double expected = c.applied ? 11 * Second + c.error : 11 * Second + c.drift * Second;
    EXPECT_NEAR(clock.PlayingTime(), expected, 0.5);
    EXPECT_EQ(clock.DriftCorrection(), c.applied ? 0.0 : c.drift);
  }
}

// Drift adds to the rate and is scaled by the speed: 4 s at 1.25 make 5 s, then one second at
// double speed adds 2 * 1.25 = 2.5 s.
TEST(DVDClockTest, DriftCorrectionRunsTheClockFaster)
{
  CDVDClock clock(ReferenceClock());
  clock.PlayingTime();
  clock.SetDriftCorrection(0.25);
  Advance(4);
  EXPECT_DOUBLE_EQ(clock.PlayingTime(), 5 * Second);
  // The drift gained so far keeps its worth at another speed.
  clock.SetSpeed(2000);
  EXPECT_DOUBLE_EQ(clock.PlayingTime(), 5 * Second);
  Advance(1);
  EXPECT_DOUBLE_EQ(clock.PlayingTime(), 7.5 * Second);
}

// Four threads read while the counter moves, so drift is gathered in many small shares at
// unpredictable moments. A share lost or counted twice between two readers would show in the final
// sum.
TEST(DVDClockTest, ReadersLoseNoDriftTickAndNeverSeeTimeGoBack)
{
  CDVDClock clock(ReferenceClock());
  clock.PlayingTime();
  clock.SetDriftCorrection(0.25);
  const int64_t start = g_now;

  std::atomic<bool> stop{false};
  std::atomic<int> backwards{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i)
  {
    readers.emplace_back([&] {
      double last = clock.PlayingTime();
      while (!stop)
      {
        const double now = clock.PlayingTime();
        if (now < last)
          ++backwards;
        last = now;
      }
    });
  }
  // Steps of 4 ticks keep every share of a quarter drift a whole tick.
  for (int i = 0; i < 200000; ++i)
  {
    g_now += 4000;
    if (i % 64 == 0)
      std::this_thread::yield();
  }
  // The readers are joined before the last read, so nothing else touches the clock. 200000 steps
  // of 4000 ticks are 0.8 s, which a drift of 0.25 turns into 1 s.
  stop = true;
  for (std::thread& reader : readers)
    reader.join();

  EXPECT_EQ(backwards.load(), 0);
  const double elapsed = static_cast<double>(g_now - start);
  EXPECT_DOUBLE_EQ(clock.PlayingTime(), elapsed * 1.25 * Second / Frequency);
}

// Every speed used is positive, so no reader may see a smaller time than its last one, even when a
// change falls between two reads. The end time is not checked, as it depends on how the threads
// interleave.
TEST(DVDClockTest, SpeedChangesUnderReadersNeverTurnTimeBack)
{
  CDVDClock clock(ReferenceClock());
  clock.PlayingTime();
  std::atomic<bool> stop{false};
  std::atomic<int> backwards{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
  {
    threads.emplace_back([&] {
      double last = clock.PlayingTime();
      while (!stop)
      {
        const double now = clock.PlayingTime();
        if (now < last)
          ++backwards;
        last = now;
      }
    });
  }
  threads.emplace_back([&] {
    const int speeds[] = {2000, 1000, 500, 4000, 1000, 1500};
    for (int i = 0; !stop; ++i)
      clock.SetSpeed(speeds[i % 6]);
  });
  for (int i = 0; i < 200000; ++i)
  {
    // Not a whole number of microseconds, so that steps leave fractions behind.
    g_now += 1237;
    if (i % 64 == 0)
      std::this_thread::yield();
  }
  stop = true;
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(backwards.load(), 0);
}

class DVDClockFrameRateTest : public testsupport::LoadedSettingsTest
{
protected:
  void TearDown() override
  {
    // Stops the shared clock's run before the base class takes the settings down.
    ReferenceClock().StopClock();
    LoadedSettingsTest::TearDown();
  }

  // Starts a counting run at the given rate. The rate is set before the start so that the run
  // finds it, and the wait is needed because MatchFrameRate gives -1 until refreshes are counted.
  void CountAt(float fps)
  {
    g_displayFps = fps;
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_VIDEOPLAYER_USEDISPLAYASCLOCK, true));
    ReferenceClock().StartClock();
    ASSERT_TRUE(testsupport::Eventually([] { return ReferenceClock().UsingVBlank(); }));
  }
};

TEST_F(DVDClockFrameRateTest, WithoutCountedRefreshNothingIsMatched)
{
  CDVDClock clock(ReferenceClock());
  // Relies on no run being active yet.
  EXPECT_EQ(clock.MatchFrameRate(23.976), -1);
  CountAt(60.0f);
  EXPECT_EQ(clock.MatchFrameRate(0.0), -1);
  // Rounds to no frame at all: no infinite speed.
  EXPECT_EQ(clock.MatchFrameRate(0.2), -1);
  EXPECT_DOUBLE_EQ(ReferenceClock().SpeedFactor(), 1.0);
}

// The factor is the display rate over the rate the frames need. At 23.976 fps, 2.5 refreshes a
// frame need 59.94 Hz, so the factor is 60 / 59.94. At 31 fps, two refreshes need 62 Hz, a change
// of about 3 %: allowed with a maximum of 5, refused with 0, which leaves 1.0.
TEST_F(DVDClockFrameRateTest, MatchFrameRate)
{
  const struct
  {
    float display;
    double fps;
    double maxDrift; // percent
    double factor;
  } cases[] = {
      {60.0f, 23.976, 0, 60 / 59.94}, // 2.5 refreshes a frame
      {60.0f, 24.0, 0, 1.0}, // as real numbers, not 2 (25 % fast)
      {60.0f, 29.97, 0, 60 / 59.94},  {50.0f, 25.0, 0, 1.0},
      {60.0f, 31.0, 0, 1.0},          {60.0f, 31.0, 5.0, 60.0 / 62.0}, // near 2: whole
      {60.0f, 24.0, 5.0, 1.0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.display << " Hz, " << c.fps << " fps, max " << c.maxDrift);
    CountAt(c.display);
    CDVDClock clock(ReferenceClock());
    clock.SetMaxDriftCorrection(c.maxDrift);
    double interval = 0;
    EXPECT_EQ(clock.MatchFrameRate(c.fps, &interval), static_cast<int>(c.display));
    EXPECT_NEAR(ReferenceClock().SpeedFactor(), c.factor, 1e-9);
    EXPECT_NEAR(interval, 1.0 / c.display, 1e-9);

    // Leaving the reference-clock mode puts the reference speed back.
    clock.SetMasterMode(CLOCK_BY_AUDIO_REFCLOCK);
    clock.SetMasterMode(CLOCK_BY_AUDIO);
    EXPECT_EQ(clock.MasterMode(), CLOCK_BY_AUDIO);
    EXPECT_DOUBLE_EQ(ReferenceClock().SpeedFactor(), 1.0);
    // Ends this run, so that the next case starts one at its own display rate.
    ReferenceClock().StopClock();
  }
}

} // namespace

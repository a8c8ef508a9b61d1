#include "core/FrameClock.h"
#include "core/ElapsedTimer.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
unsigned int At(double ms)
{
  return static_cast<unsigned int>(std::floor(ms + 0.5));
}

// The period a smoother has settled on, read through the public operations
// alone: each NextFrameTime at the same instant must move on by at least one
// period, so a hundred of them on a copy add up to a hundred periods.
double SettledPeriod(CFrameTimeSmoother smoother, unsigned int now)
{
  const unsigned int first = smoother.NextFrameTime(now);
  unsigned int last = first;
  for (int i = 0; i < 100; ++i)
    last = smoother.NextFrameTime(now);
  return (last - first) / 100.0;
}

// Feeds `count` presentation times `interval` ms apart after `start`, and
// returns the last one.
double Feed(CFrameTimeSmoother& smoother, double start, double interval, int count)
{
  double t = start;
  for (int i = 0; i < count; ++i)
  {
    t += interval;
    smoother.AddPresentTime(At(t));
  }
  return t;
}

// Puts the process-wide frame clock at `ms`: without vsync and without a
// presented frame the smoother has no period and hands back the time given.
void SetFrameTime(unsigned int ms)
{
  CFrameClock::AdvanceFrameClock(false, false, 60.0f, ms);
  ASSERT_EQ(ms, CFrameClock::GetFrameTime());
}
} // namespace

TEST(FrameTimeSmoother, ApproximateRatio)
{
  struct Case
  {
    double x;
    unsigned long long p, q;
  };
  const Case cases[] = {
      {1.0, 1, 1},   {2.0, 2, 1},  {3.0, 3, 1},    {1.5, 3, 2},
      {2.5, 5, 2},   {1.4, 3, 2},  {2.49, 5, 2},   {1.2, 1, 1},
      {1.333, 1, 1}, {1.98, 2, 1}, {7.0001, 7, 1}, {1e12, 1000000000000ull, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.x);
    const CFrameTimeSmoother::Ratio r = CFrameTimeSmoother::ApproximateRatio(c.x);
    EXPECT_EQ(c.p, r.numerator);
    EXPECT_EQ(c.q, r.denominator);
  }
}

TEST(FrameTimeSmoother, BinIntervalsKeepsBinsOfTwoOrMore)
{
  const std::vector<double> values = {16, 33, 17, 100, 16, 34, 0.04, 0.04, -5, -5};
  const auto bins = CFrameTimeSmoother::BinIntervals(values, 0.15, 2);
  ASSERT_EQ(2u, bins.size());
  EXPECT_DOUBLE_EQ(49.0 / 3, bins[0].centre);
  EXPECT_EQ(3u, bins[0].count);
  EXPECT_DOUBLE_EQ(33.5, bins[1].centre);
  EXPECT_EQ(2u, bins[1].count);

  // The centre moves with its members: 10, then 11 joins (centre 10.5), then
  // 12 joins because it is within 15 % of 10.5 though not of 10.
  const auto drifting = CFrameTimeSmoother::BinIntervals({10, 11, 12}, 0.15, 2);
  ASSERT_EQ(1u, drifting.size());
  EXPECT_DOUBLE_EQ(11, drifting[0].centre);
}

TEST(FrameTimeSmoother, MultipliersAndPeriodOfOneAndTwoFrameIntervals)
{
  const std::vector<CFrameTimeSmoother::Bin> bins = {{33.3, 5}, {16.7, 5}};
  EXPECT_EQ((std::vector<unsigned long long>{2, 1}), CFrameTimeSmoother::GcdMultipliers(bins));

  // One and a half frames: multipliers on a common base of half the smallest.
  const std::vector<CFrameTimeSmoother::Bin> halves = {{20, 2}, {30, 2}};
  EXPECT_EQ((std::vector<unsigned long long>{2, 3}), CFrameTimeSmoother::GcdMultipliers(halves));

  const std::vector<double> diffs = {16.7, 33.3, 16.6, 50.1};
  const auto multiples = CFrameTimeSmoother::IntegerMultiples(diffs, bins, {2, 1});
  EXPECT_EQ((std::vector<long long>{1, 2, 1, 3}), multiples);
  EXPECT_NEAR(250.2 / 15, CFrameTimeSmoother::EstimatePeriod(diffs, multiples), 1e-9);

  CFrameTimeSmoother smoother;
  double t = 2000;
  for (int i = 0; i < 40; ++i)
    t = Feed(smoother, t, (i % 2 ? 2 : 1) * 1000.0 / 60, 1);
  EXPECT_NEAR(1000.0 / 60, SettledPeriod(smoother, At(t)), 0.1);
}

TEST(FrameTimeSmoother, HandsBackTheInputUntilTenIntervalsAreSeen)
{
  CFrameTimeSmoother smoother;
  double t = Feed(smoother, 1000 - 1000.0 / 60, 1000.0 / 60, 9);
  for (unsigned int probe : {0u, 1005u, At(t) + 5, 123456u})
    EXPECT_EQ(probe, smoother.NextFrameTime(probe));

  t = Feed(smoother, t, 1000.0 / 60, 1);
  EXPECT_NE(At(t) + 5, smoother.NextFrameTime(At(t) + 5));
}

TEST(FrameTimeSmoother, SixtyHertzSettlesOnTheFramePeriodAndStepsEvenly)
{
  // Presentation times around a 60 Hz grid, up to 1 ms early or late.
  const int jitter[] = {0, 1, -1, 1, 0, -1, 1, -1, 0, 1, -1};
  CFrameTimeSmoother smoother;
  unsigned int previous = 0;
  for (int k = 0; k < 60; ++k)
  {
    const unsigned int t = At(5000 + k * 1000.0 / 60 + jitter[k % 11]);
    smoother.AddPresentTime(t);
    const unsigned int frameTime = smoother.NextFrameTime(t);
    if (k > 11)
    {
      SCOPED_TRACE(k);
      const unsigned int step = frameTime - previous;
      EXPECT_TRUE(step == 16 || step == 17) << step;
    }
    previous = frameTime;
  }
  EXPECT_NEAR(1000.0 / 60, SettledPeriod(smoother, previous), 0.05);
}

TEST(FrameTimeSmoother, JumpToFiftyHertzRestartsThePeriodHistory)
{
  CFrameTimeSmoother smoother;
  double t = Feed(smoother, 1000, 1000.0 / 60, 150); // a full history of 60 Hz estimates
  ASSERT_NEAR(1000.0 / 60, SettledPeriod(smoother, At(t)), 0.05);

  // A running mean over a hundred 60 Hz estimates would still be near
  // 17 ms after a dozen 50 Hz frames; only a restarted one gets near 20.
  t = Feed(smoother, t, 20, 12);
  EXPECT_GT(SettledPeriod(smoother, At(t)), 19.0);
  t = Feed(smoother, t, 20, 100);
  EXPECT_NEAR(20, SettledPeriod(smoother, At(t)), 0.2);
}

TEST(FrameTimeSmoother, FrameTimeWrapsBelowTwoToTheThirtyTwoMinusOne)
{
  CFrameTimeSmoother smoother;
  Feed(smoother, 4294967270.0 - 20 * 20.0, 20, 20);
  // The frame after the last presented one ...
  EXPECT_EQ(4294967290u, smoother.NextFrameTime(4294967270u));
  // ... and the one after it, at 4294967310, which is 15 past 4294967295.
  EXPECT_EQ(15u, smoother.NextFrameTime(4294967270u));
}

TEST(FrameClock, VsyncStepsByWholeFrameDurationsUntilNow)
{
  struct Case
  {
    float refreshRate;
    unsigned int behind;
    unsigned int advance;
  };
  const Case cases[] = {
      {50.0f, 100, 100}, // five steps of 20 ms
      {60.0f, 90, 96}, // 16 ms frames: six steps to pass now
      {59.94f, 16, 16},  {24.0f, 1, 41}, {50.0f, 0, 0}, // already at now
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.refreshRate);
    SetFrameTime(10000);
    CFrameClock::AdvanceFrameClock(true, true, c.refreshRate, 10000 + c.behind);
    EXPECT_EQ(10000 + c.advance, CFrameClock::GetFrameTime());
  }

  SetFrameTime(10000);
  CFrameClock::AdvanceFrameClock(true, true, 50.0f, 9000); // ahead of now: left alone
  EXPECT_EQ(10000u, CFrameClock::GetFrameTime());
}

TEST(FrameClock, VsyncStopsWhenTheFrameTimeWraps)
{
  SetFrameTime(4294967290u);
  CFrameClock::AdvanceFrameClock(true, true, 50.0f, 4294967295u);
  EXPECT_EQ(14u, CFrameClock::GetFrameTime()); // 4294967290 + 20, modulo 2^32
}

TEST(FrameClock, VsyncWithoutAUsableFrameDurationFollowsTheSystemClock)
{
  const float rates[] = {0.0f, -50.0f, 2000.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
  for (float rate : rates)
  {
    SCOPED_TRACE(rate);
    SetFrameTime(5000);
    CFrameClock::AdvanceFrameClock(true, true, rate, 5123);
    EXPECT_EQ(5123u, CFrameClock::GetFrameTime());
  }
}

TEST(FrameClock, WithoutVsyncAndWithoutHistoryTheFrameTimeIsNow)
{
  SetFrameTime(777);
  CFrameClock::AdvanceFrameClock(false, false, 60.0f, 800);
  EXPECT_EQ(800u, CFrameClock::GetFrameTime());
}

TEST(ElapsedTimer, NewStopwatchIsStoppedAtZero)
{
  for (bool frameTime : {false, true})
  {
    const CElapsedTimer timer(frameTime);
    EXPECT_EQ(0.0f, timer.GetElapsedSeconds());
    EXPECT_EQ(0.0f, timer.GetElapsedMilliseconds());
  }
}

TEST(ElapsedTimer, FrameTimeModeMeasuresTheFrameClock)
{
  SetFrameTime(1000);
  CElapsedTimer timer(true);
  timer.Start();
  CFrameClock::AdvanceFrameClock(true, true, 50.0f, 1100);
  EXPECT_FLOAT_EQ(100.0f, timer.GetElapsedMilliseconds());
  EXPECT_FLOAT_EQ(0.1f, timer.GetElapsedSeconds());

  timer.Stop();
  CFrameClock::AdvanceFrameClock(true, true, 50.0f, 1400);
  EXPECT_FLOAT_EQ(100.0f, timer.GetElapsedMilliseconds()); // stopped: frozen
  timer.Stop(); // a second Stop changes nothing
  EXPECT_FLOAT_EQ(100.0f, timer.GetElapsedMilliseconds());
  timer.Reset();
  EXPECT_EQ(0.0f, timer.GetElapsedMilliseconds());

  timer.Start(); // at 1400
  CFrameClock::AdvanceFrameClock(true, true, 50.0f, 1500);
  timer.Reset(); // running: restarts from 1500
  CFrameClock::AdvanceFrameClock(true, true, 50.0f, 1540);
  EXPECT_FLOAT_EQ(40.0f, timer.GetElapsedMilliseconds());
}

TEST(ElapsedTimer, MonotonicStopwatchRunsAndFreezesWhenStopped)
{
  CElapsedTimer timer;
  timer.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(timer.GetElapsedMilliseconds(), 15.0f);
  timer.Stop();
  const float stopped = timer.GetElapsedSeconds();
  EXPECT_GE(stopped, 0.015f);
  EXPECT_LT(stopped, 60.0f);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(stopped, timer.GetElapsedSeconds());
  EXPECT_FLOAT_EQ(stopped * 1000.0f, timer.GetElapsedMilliseconds());
  timer.Reset();
  EXPECT_EQ(0.0f, timer.GetElapsedSeconds());
}

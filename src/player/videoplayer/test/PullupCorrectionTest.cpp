/*
 * Checks how CPullupCorrection finds a repeating pattern in the differences between timestamps and
 * turns it into a correction that evens out the pace. Feed stands in for a stream: it adds each
 * timestamp, then applies the correction that holds at that moment. Times are in microseconds.
 */
#include "player/videoplayer/PullupCorrection.h"

#include "player/PlayerTime.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Feeds timestamps with the differences repeating `pattern`, `count` times;
// returns the corrected timestamps.
std::vector<double> Feed(CPullupCorrection& pullup, const std::vector<double>& pattern, int count,
                         double& pts)
{
  std::vector<double> corrected;
  for (int i = 0; i < count; ++i)
  {
    pullup.Add(pts);
    corrected.push_back(pts + pullup.GetCorrection());
    // The caller keeps pts, so a second Feed carries on where the first stopped, without a gap.
    pts += pattern[static_cast<std::size_t>(i) % pattern.size()];
  }
  return corrected;
}

} // namespace

TEST(PullupCorrectionTest, NoPatternBeforeTheRingIsFull)
{
  CPullupCorrection pullup;
  double pts = 0.0;
  // 121 timestamps have 120 differences: the ring is full, but the pattern of two is not reported
  // yet.
  Feed(pullup, {33367.0, 50050.0}, 121, pts);
  EXPECT_TRUE(pullup.HasFullBuffer());
  EXPECT_EQ(pullup.GetPatternLength(), 0);
  EXPECT_EQ(pullup.GetCorrection(), 0.0);
}

TEST(PullupCorrectionTest, PatternsGiveTheirTrueFrameDurationAndAnEvenPace)
{
  // 33367 and 50050 average 41708.5, yet 41708.333 is expected, which is 1001/24000 of a second:
  // the result is a standard duration, not the mean.
  const struct
  {
    std::vector<double> pattern;
    int length;
    double duration;
  } cases[] = {
      {{33367.0, 50050.0}, 2, 41708.333},
      {{41708.0}, 1, 41708.333},
      {{40000.0}, 1, 40000.0},
      {{33367.0, 33367.0, 50050.0, 50050.0}, 4, 41708.333},
  };
  for (const auto& c : cases)
  {
    CPullupCorrection pullup;
    double pts = 1000000.0;
    const std::vector<double> corrected = Feed(pullup, c.pattern, 400, pts);
    EXPECT_EQ(pullup.GetPatternLength(), c.length) << c.pattern.size();
    EXPECT_NEAR(pullup.GetFrameDuration(), c.duration, 0.001);
    // The first steps are left out because there is nothing to correct until a pattern is found.
    for (std::size_t i = 300; i < corrected.size(); ++i)
      EXPECT_NEAR(corrected[i] - corrected[i - 1], c.duration, 0.01) << i;
  }
}

TEST(PullupCorrectionTest, ATinySingleDifferenceNeverMakesAPattern)
{
  CPullupCorrection pullup;
  double pts = 0.0;
  Feed(pullup, {1000.0}, 400, pts);
  EXPECT_EQ(pullup.GetPatternLength(), 0);
}

TEST(PullupCorrectionTest, LossesAndChangesMakeThePatternUnstableUntilANewStream)
{
  CPullupCorrection pullup;
  double pts = 0.0;
  Feed(pullup, {40000.0}, 200, pts);
  ASSERT_EQ(pullup.GetPatternLength(), 1);
  const std::vector<double> patterns[] = {{33367.0, 50050.0}, {40000.0}, {33367.0, 50050.0}};
  for (const auto& pattern : patterns)
  {
    Feed(pullup, pattern, 300, pts);
    EXPECT_EQ(pullup.GetPatternLength(), static_cast<int>(pattern.size()));
  }
  // Each switch loses the pattern held before it: 40000, then the pair, then 40000 again.
  EXPECT_EQ(pullup.GetPatternLosses(), 3);
  EXPECT_GE(pullup.GetPatternChanges(), 2);
  EXPECT_TRUE(pullup.IsPatternUnstable());
  EXPECT_NEAR(pullup.GetMinFrameDuration(), 33366.667, 0.001);

  // A flush forgets the pattern but keeps the counters; ResetCounters clears those.
  pullup.Flush();
  EXPECT_TRUE(pullup.IsPatternUnstable());
  EXPECT_EQ(pullup.GetPatternLength(), 0);
  pullup.ResetCounters();
  EXPECT_FALSE(pullup.IsPatternUnstable());
  EXPECT_EQ(pullup.GetMinFrameDuration(), NOPTS_VALUE);
}

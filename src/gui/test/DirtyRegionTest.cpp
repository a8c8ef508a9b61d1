/*
 * Feeds rectangles to the dirty region solvers, first directly and then through the tracker that
 * selects a solver and ages the marked regions. The direct tests compare rectangles in order and
 * look at ages separately. Tracker tests depend on global advanced settings; those that change
 * them hold a DirtyRegionSettings object, so that later tests see the old values. A setting is
 * written before the tracker that has to follow it is created.
 */
#include "core/LogLevels.h"
#include "gui/DirtyRegionSolvers.h"
#include "gui/DirtyRegionTracker.h"
#include "gui/GraphicContext.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

struct SolverCase
{
  const char* what;
  std::vector<CDirtyRegion> input;
  std::vector<CRect> expected;
};

std::vector<CRect> Solve(IDirtyRegionSolver& solver, const CDirtyRegionList& input)
{
  CDirtyRegionList output;
  solver.Solve(input, output);
  // Turns the regions into plain rectangles, which drops their age. Their order is kept and counts
  // in the comparison.
  return {output.begin(), output.end()};
}

// A region that has lived for some frames already.
CDirtyRegion Aged(const CRect& rect, int age)
{
  CDirtyRegion region(rect);
  for (int i = 0; i < age; ++i)
    region.UpdateAge();
  return region;
}

// Restores the advanced settings the tracker reads.
class DirtyRegionSettings
{
public:
  DirtyRegionSettings()
      : m_algorithm(CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions),
        m_visualize(CAdvancedSettings::GetInstance().guiVisualizeDirtyRegions)
  {}
  ~DirtyRegionSettings()
  {
    // Put back in the destructor, so this also happens when a failed ASSERT leaves the test early.
    CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = m_algorithm;
    CAdvancedSettings::GetInstance().guiVisualizeDirtyRegions = m_visualize;
  }

private:
  int m_algorithm;
  bool m_visualize;
};

TEST(DirtyRegionSolverTest, UnionCoversEveryInputOrNothing)
{
  // Empty rectangles must be skipped and not just add no area: the one at (40, 40) would stretch
  // the union to (5, 5, 40, 50), and the one at the origin would pull its corner to (0, 0).
  const SolverCase cases[] = {
      {"two apart", {{0, 0, 10, 10}, {20, 20, 30, 30}}, {{0, 0, 30, 30}}},
      {"empty ones skipped", {{0, 0, 0, 0}, {5, 5, 6, 9}, {40, 40, 40, 50}}, {{5, 5, 6, 9}}},
      {"only empty ones", {{0, 0, 0, 0}, {3, 3, 3, 8}}, {}},
      {"no input", {}, {}},
  };
  CUnionDirtyRegionSolver solver;
  for (const SolverCase& c : cases)
    EXPECT_EQ(Solve(solver, c.input), c.expected) << c.what;
}

TEST(DirtyRegionSolverTest, GreedyGrowsWhileGrowingCostsLessThanANewRegion)
{
  // In the last row the first two stay apart, since joining them costs 0.01 x (2100 - 100) = 20
  // against 11 for a new region. The third then finds two regions to choose from.
  const SolverCase cases[] = {
      // 0.01 x (300 - 100) = 2 against 0.01 x 100 + 10 = 11.
      {"neighbours merge", {{0, 0, 10, 10}, {20, 0, 30, 10}}, {{0, 0, 30, 10}}},
      // 9900 against 110.
      {"far apart stay apart",
       {{0, 0, 100, 100}, {900, 900, 1000, 1000}},
       {{0, 0, 100, 100}, {900, 900, 1000, 1000}}},
      // The third costs 10 against either, below 11: the first of equals wins.
      {"equal costs take the first",
       {{0, 0, 10, 10}, {200, 0, 210, 10}, {100, 0, 110, 10}},
       {{0, 0, 110, 10}, {200, 0, 210, 10}}},
  };
  CGreedyDirtyRegionSolver solver;
  for (const SolverCase& c : cases)
    EXPECT_EQ(Solve(solver, c.input), c.expected) << c.what;
}

TEST(DirtyRegionSolverTest, GreedyKeepsTheAgeOfTheRegionItGrows)
{
  CGreedyDirtyRegionSolver solver;
  CDirtyRegionList output;
  // The second region joins the first, whose age of 2 stays. The third is too far away to join and
  // starts a region with its own age of 1.
  solver.Solve({Aged({0, 0, 10, 10}, 2), Aged({20, 0, 30, 10}, 1), Aged({500, 500, 600, 600}, 1)},
               output);
  ASSERT_EQ(output.size(), 2u);
  EXPECT_EQ(output[0].Age(), 2);
  EXPECT_EQ(output[1].Age(), 1);
}

TEST(DirtyRegionSolverTest, FillViewportSolversAnswerWithTheViewWindow)
{
  // Asked for at run time, so the test does not depend on a particular window size.
  const CRect view = CGraphicContext::GetInstance().GetViewWindow();
  const CDirtyRegionList changed = {CDirtyRegion(10, 10, 20, 20), CDirtyRegion(50, 50, 60, 60)};
  const CDirtyRegion earlier(1, 2, 3, 4);

  CFillViewportAlwaysRegionSolver always;
  EXPECT_EQ(Solve(always, changed), std::vector<CRect>{view});
  EXPECT_EQ(Solve(always, {}), std::vector<CRect>{view});

  CFillViewportOnChangeRegionSolver onChange;
  // Starts with a region already in the list: without changes it must be left there, and with
  // changes the view window replaces it instead of being added to it.
  CDirtyRegionList output = {earlier};
  onChange.Solve({}, output);
  EXPECT_EQ(std::vector<CRect>(output.begin(), output.end()), std::vector<CRect>{earlier});
  onChange.Solve(changed, output);
  ASSERT_EQ(output.size(), 1u);
  EXPECT_EQ(CRect(output[0]), view);
  EXPECT_EQ(output[0].Age(), 0);
}

TEST(DirtyRegionTrackerTest, SelectsTheSolverOfTheAlgorithmNumber)
{
  const DirtyRegionSettings restore;
  struct Case
  {
    int algorithm;
    const char* logLine;
    // Two separate changes: union gives one, cost reduction two, the
    // viewport solvers the view window.
    size_t regions;
  };
  // Unknown numbers such as 7 fall back to the same solver as 0.
  const Case cases[] = {
      {1, "guilib: Union as algorithm for solving rendering passes", 1},
      {2, "guilib: Cost reduction as algorithm for solving rendering passes", 2},
      {3, "guilib: Fill viewport on change for solving rendering passes", 1},
      {0, "guilib: Fill viewport always for solving rendering passes", 1},
      {7, "guilib: Fill viewport always for solving rendering passes", 1},
  };
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  for (const Case& c : cases)
  {
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = c.algorithm;
    CDirtyRegionTracker tracker;
    // Reads the algorithm number from the settings, so it has to follow the assignment above.
    tracker.SelectAlgorithm();
    tracker.MarkDirtyRegion(CDirtyRegion(0, 0, 100, 100));
    tracker.MarkDirtyRegion(CDirtyRegion(900, 900, 1000, 1000));
    EXPECT_EQ(tracker.GetDirtyRegions().size(), c.regions) << c.algorithm;
    EXPECT_NE(log.TakeText().find(c.logLine), std::string::npos) << c.algorithm;
  }

  // Fill viewport always: a frame without changes is still drawn.
  CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = 7;
  CDirtyRegionTracker tracker;
  tracker.SelectAlgorithm();
  EXPECT_EQ(tracker.GetDirtyRegions().size(), 1u);
}

TEST(DirtyRegionTrackerTest, SolvesNothingBeforeAnAlgorithmIsSelected)
{
  CDirtyRegionTracker tracker;
  tracker.MarkDirtyRegion(CDirtyRegion(0, 0, 10, 10));
  // With no solver chosen the answer is empty, but the region stays marked for a later one.
  EXPECT_TRUE(tracker.GetDirtyRegions().empty());
  EXPECT_EQ(tracker.GetMarkedRegions().size(), 1u);
}

TEST(DirtyRegionTrackerTest, IgnoresRegionsWithoutArea)
{
  CDirtyRegionTracker tracker;
  // No width in the first, no height in the second; either is enough to be turned away when
  // marking.
  tracker.MarkDirtyRegion(CDirtyRegion(5, 5, 5, 50));
  tracker.MarkDirtyRegion(CDirtyRegion(5, 5, 50, 5));
  EXPECT_TRUE(tracker.GetMarkedRegions().empty());
}

TEST(DirtyRegionTrackerTest, KeepsARegionForItsBufferingOfFrames)
{
  const DirtyRegionSettings restore;
  struct Case
  {
    bool visualize;
    int frames; // the cleanings a region marked once survives, plus one
  };
  // With a buffering of 3 a region survives two cleanings and goes at the third. Visualizing keeps
  // it for 20 instead, whatever the tracker was given.
  for (const Case c : {Case{false, 3}, Case{true, 20}})
  {
    CAdvancedSettings::GetInstance().guiVisualizeDirtyRegions = c.visualize;
    CDirtyRegionTracker tracker(3);
    tracker.MarkDirtyRegion(CDirtyRegion(0, 0, 10, 10));
    for (int cleaning = 1; cleaning < c.frames; ++cleaning)
    {
      tracker.CleanMarkedRegions();
      ASSERT_EQ(tracker.GetMarkedRegions().size(), 1u) << c.visualize << " cleaning " << cleaning;
    }
    tracker.CleanMarkedRegions();
    EXPECT_TRUE(tracker.GetMarkedRegions().empty()) << c.visualize;
  }
}

TEST(DirtyRegionTrackerTest, AgingRemovesOnlyExpiredRegionsAndKeepsTheOrder)
{
  const DirtyRegionSettings restore;
  CAdvancedSettings::GetInstance().guiVisualizeDirtyRegions = false;
  CDirtyRegionTracker tracker(3);
  tracker.MarkDirtyRegion(CDirtyRegion(0, 0, 1, 1));
  tracker.CleanMarkedRegions();
  tracker.MarkDirtyRegion(CDirtyRegion(0, 0, 2, 2));
  tracker.CleanMarkedRegions();
  tracker.MarkDirtyRegion(CDirtyRegion(0, 0, 3, 3));
  tracker.MarkDirtyRegion(CDirtyRegion(0, 0, 4, 4));
  tracker.CleanMarkedRegions();

  // The first was marked three cleanings ago and is gone.
  const CDirtyRegionList& marked = tracker.GetMarkedRegions();
  ASSERT_EQ(marked.size(), 3u);
  // The right edge tells the regions apart. Each cleaning adds 1 to the age of what is marked by
  // then: 2 for the second region, 1 for the last two, while the first reached 3 and expired.
  EXPECT_EQ(marked[0].x2, 2.0f);
  EXPECT_EQ(marked[1].x2, 3.0f);
  EXPECT_EQ(marked[2].x2, 4.0f);
  EXPECT_EQ(marked[0].Age(), 2);
  EXPECT_EQ(marked[2].Age(), 1);
}

} // namespace

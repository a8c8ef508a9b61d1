/*
 * Plays finger tracks into the swipe detector and checks the swipes it reports. Track sends one
 * touch down, a move for each point and one release, and CSwipeRecorder, passed in as the handler,
 * collects the results. The second test drives the detector by hand to check its answers too.
 */
#include "input/lib/GenericTouchSwipeDetector.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct Swipe
{
  unsigned int direction;
  float velocityX;
  int32_t pointers;
};

class CSwipeRecorder : public ITouchActionHandler
{
public:
  void OnSwipe(unsigned int direction, float, float, float, float, float velocityX, float,
               int32_t pointers) override
  {
    swipes.push_back({direction, velocityX, pointers});
  }
  std::vector<Swipe> swipes;
};

// One finger from the origin through the given points, one step per point,
// `durationNs` from down to up; the swipes the detector reports.
std::vector<Swipe> Track(const std::vector<CVector>& path, int64_t durationNs)
{
  CSwipeRecorder recorder;
  CGenericTouchSwipeDetector detector(&recorder, 160.0f);
  TouchPointer pointer;
  // All three positions start at the same spot and time 0: a finger that has not moved yet.
  pointer.down = pointer.last = pointer.current = Touch(0.0f, 0.0f, 0);
  detector.OnTouchDown(0, pointer);
  pointer.moving = true;
  for (size_t i = 0; i < path.size(); ++i)
  {
    // Must come before current is replaced, or the step would have no length.
    pointer.last = pointer.current;
    // Spreads the duration evenly: two points over 400000000 ns are reached at 200000000 and
    // 400000000. The last point falls exactly on the full duration.
    const int64_t time = durationNs * static_cast<int64_t>(i + 1) /
                         static_cast<int64_t>(path.size());
    pointer.current = Touch(path[i].x, path[i].y, time);
    detector.OnTouchMove(0, pointer);
  }
  detector.OnTouchUp(0, pointer);
  return recorder.swipes;
}

TEST(TouchSwipeDetector, StraightFastAndFarEnoughIsASwipe)
{
  struct Case
  {
    const char* what;
    std::vector<CVector> path;
    int64_t durationNs;
    std::vector<unsigned int> directions;
  };
  // The cases sit close to the limits: 81 px is far enough and 79 is not. The back-and-forth track
  // ends 100 px away, so its reversal is what rules it out.
  const Case cases[] = {
      {"81 px right, 10 px drift", {{40, 5}, {81, 10}}, 400000000, {TouchMoveDirectionRight}},
      {"50 px drift", {{40, 25}, {81, 50}}, 400000000, {}},
      {"back and forth", {{60, 0}, {40, 0}, {100, 0}}, 400000000, {}},
      {"too slow", {{40, 5}, {81, 10}}, 500000001, {}},
      {"not far enough", {{40, 5}, {79, 10}}, 100000000, {}},
      {"up", {{2, -50}, {3, -90}}, 200000000, {TouchMoveDirectionUp}},
      {"left", {{-85, 0}}, 200000000, {TouchMoveDirectionLeft}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<unsigned int> got;
    for (const Swipe& swipe : Track(c.path, c.durationNs))
    {
      got.push_back(swipe.direction);
      EXPECT_EQ(swipe.pointers, 1);
    }
    EXPECT_EQ(got, c.directions);
  }
  // Pixels per second from down to up.
  const std::vector<Swipe> right = Track({{40, 5}, {81, 10}}, 500000000);
  // Stops the test here if nothing was reported, before right[0] is read from an empty vector.
  ASSERT_EQ(right.size(), 1u);
  // 81 px in 0.5 s is 162 px per second.
  EXPECT_FLOAT_EQ(right[0].velocityX, 162.0f);
}

TEST(TouchSwipeDetector, RefusesThirdPointersAndFinishesOnce)
{
  CSwipeRecorder recorder;
  CGenericTouchSwipeDetector detector(&recorder, 160.0f);
  TouchPointer pointer;
  // Pointers count from 0, so 2 is the third finger.
  EXPECT_FALSE(detector.OnTouchDown(2, pointer));
  EXPECT_TRUE(detector.OnTouchDown(0, pointer));
  pointer.moving = true;
  pointer.current = Touch(100.0f, 0.0f, 1000);
  EXPECT_TRUE(detector.OnTouchMove(0, pointer));
  EXPECT_TRUE(detector.OnTouchUp(0, pointer));
  // Done: a second release reports nothing more, updates say "done".
  EXPECT_FALSE(detector.OnTouchUp(0, pointer));
  EXPECT_TRUE(detector.OnTouchUpdate(0, pointer));
  EXPECT_EQ(recorder.swipes.size(), 1u);
}

} // namespace

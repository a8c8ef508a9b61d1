/*
 * Feeds CTouchGestureRecognizer invented finger events and compares the handler calls it makes,
 * which CGestureLog writes down as text. The fixture registers that log and answers the gesture
 * query from m_gestures, so a test sets the value before the first finger goes down to choose what
 * the control under the touch accepts. Time exists only as the stamps passed in: a long press
 * needs an explicit CheckHold call, and no test has to wait.
 */
#include "platform/win32/TouchGestureRecognizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// Time stamps are in nanoseconds, so 50 * Ms means 50 milliseconds.
constexpr int64_t Ms = 1000000;

// Every call as a line of text, numbers rounded to whole units.
class CGestureLog : public ITouchActionHandler
{
public:
  // Rounding hides small float errors: a velocity of 1999.9998 still reads 2000.
  static std::string N(float value) { return std::to_string(std::lround(value)); }

  bool OnSingleTouchStart(float x, float y) override
  {
    calls.push_back("start " + N(x) + "," + N(y));
    return true;
  }
  bool OnTouchGestureStart(float x, float y) override
  {
    calls.push_back("begin " + N(x) + "," + N(y));
    return true;
  }
  bool OnTouchGesturePan(float x, float y, float dx, float dy, float vx, float vy) override
  {
    calls.push_back("pan " + N(x) + "," + N(y) + " by " + N(dx) + "," + N(dy) + " at " + N(vx) +
                    "," + N(vy));
    return true;
  }
  bool OnTouchGestureEnd(float x, float y, float, float, float vx, float vy) override
  {
    calls.push_back("end " + N(x) + "," + N(y) + " at " + N(vx) + "," + N(vy));
    return true;
  }
  void OnTap(float x, float y, int32_t pointers) override
  {
    calls.push_back("tap " + N(x) + "," + N(y) + " x" + std::to_string(pointers));
  }
  void OnLongPress(float x, float y, int32_t pointers) override
  {
    calls.push_back("hold " + N(x) + "," + N(y) + " x" + std::to_string(pointers));
  }
  void OnSwipe(unsigned int direction, float, float, float, float, float, float,
               int32_t pointers) override
  {
    calls.push_back("swipe " + std::to_string(direction) + " x" + std::to_string(pointers));
  }
  void OnZoomPinch(float x, float y, float factor) override
  {
    // Scaled to per cent before rounding, since N alone would turn a factor of 1.5 into 2.
    calls.push_back("zoom " + N(x) + "," + N(y) + " " + N(factor * 100) + "%");
  }
  void OnRotate(float x, float y, float angle) override
  {
    calls.push_back("rotate " + N(x) + "," + N(y) + " " + N(angle));
  }

  // Empties the log as it returns it, so each check sees only the calls made since the last one.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
};

class TouchGestureRecognizerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_recognizer.RegisterHandler(&m_log);
    // Zero selects the default of 160 dpi, which fixes the pixel distances the tests count on.
    m_recognizer.SetDpi(0.0f);
    m_recognizer.SetGestureQuery([this](float x, float y) {
      m_queries.push_back(CGestureLog::N(x) + "," + CGestureLog::N(y));
      return m_gestures;
    });
  }

  CGestureLog m_log;
  CTouchGestureRecognizer m_recognizer;
  // The answer to the gesture query. With 0, pans, zooms and rotations are still reported, as the
  // two-finger test shows, but swipes are not.
  int m_gestures = 0;
  std::vector<std::string> m_queries;
};

using Lines = std::vector<std::string>;

TEST_F(TouchGestureRecognizerTest, TapsAndLongPresses)
{
  EXPECT_EQ(m_recognizer.GetDpi(), 160.0f);
  // Movement within the slop (16 px at 160 dpi) is still a tap.
  m_recognizer.OnFingerDown(1, 100, 200, 0);
  // A move of 10 across and 5 down is about 11 px, below the slop. The tap is reported where the
  // finger is lifted, not where it went down.
  m_recognizer.OnFingerMotion(1, 110, 205, 50 * Ms);
  m_recognizer.CheckHold(400 * Ms);
  m_recognizer.OnFingerUp(1, 110, 205, 450 * Ms);
  EXPECT_EQ(m_log.Take(), (Lines{"start 100,200", "tap 110,205 x1"}));

  // Held still: one long press, and no tap at the release.
  m_recognizer.OnFingerDown(1, 10, 20, 1000 * Ms);
  // These checks come 499, 500 and 600 ms after the finger went down. The log must hold a single
  // long press, so holding on does not repeat it.
  m_recognizer.CheckHold(1499 * Ms);
  m_recognizer.CheckHold(1500 * Ms);
  m_recognizer.CheckHold(1600 * Ms);
  m_recognizer.OnFingerUp(1, 10, 20, 1700 * Ms);
  EXPECT_EQ(m_log.Take(), (Lines{"start 10,20", "hold 10,20 x1"}));

  // Two fingers down and up without moving: a two-finger tap.
  m_recognizer.OnFingerDown(1, 100, 100, 2000 * Ms);
  m_recognizer.OnFingerDown(2, 200, 100, 2010 * Ms);
  m_recognizer.OnFingerUp(2, 200, 100, 2100 * Ms);
  m_recognizer.OnFingerUp(1, 100, 100, 2110 * Ms);
  // The gesture begins at the fingers' centre, (100 + 200) / 2 = 150, while the tap carries the
  // place of finger 1. The tap comes before the end that closes the gesture.
  EXPECT_EQ(m_log.Take(),
            (Lines{"start 100,100", "begin 150,100", "tap 100,100 x2", "end 100,100 at 0,0"}));
}

TEST_F(TouchGestureRecognizerTest, PanWithReleaseVelocityAlongTheControlsAxis)
{
  m_gestures = CTouchGestureRecognizer::GestureVerticalPanInertia;
  m_recognizer.OnFingerDown(1, 300, 500, 0);
  // Twenty pixels exceed the slop in one move, so the pan begins at the point of touch and its
  // first step is 480 - 500 = -20. The 2 px of drift per move appear in the positions but not in
  // the deltas.
  m_recognizer.OnFingerMotion(1, 302, 480, 10 * Ms);
  m_recognizer.OnFingerMotion(1, 304, 460, 20 * Ms);
  m_recognizer.OnFingerUp(1, 306, 440, 30 * Ms);
  // The query asks at the point where the finger went down; a vertical
  // list gets no sideways movement. 20 px per 10 ms is 2000 px/s.
  EXPECT_EQ(m_queries, Lines{"300,500"});
  EXPECT_EQ(m_log.Take(),
            (Lines{"start 300,500", "begin 300,500", "pan 302,480 by 0,-20 at 0,-2000",
                   "pan 304,460 by 0,-20 at 0,-2000", "end 306,440 at 0,-2000"}));
}

TEST_F(TouchGestureRecognizerTest, SwipesWhereTheControlWantsThem)
{
  // Plays a stroke of 81 px to the right and 10 down, and keeps only the swipe lines, because
  // other calls are logged as well. It can run twice from time 0 as each run lifts its finger and
  // empties the log.
  const auto swipeRight = [this] {
    m_recognizer.OnFingerDown(1, 0, 0, 0);
    m_recognizer.OnFingerMotion(1, 40, 5, 100 * Ms);
    m_recognizer.OnFingerMotion(1, 81, 10, 200 * Ms);
    m_recognizer.OnFingerUp(1, 81, 10, 300 * Ms);
    Lines swipes;
    for (const std::string& line : m_log.Take())
      if (line.rfind("swipe", 0) == 0)
        swipes.push_back(line);
    return swipes;
  };
  EXPECT_TRUE(swipeRight().empty());
  m_gestures = CTouchGestureRecognizer::GestureSwipe;
  EXPECT_EQ(swipeRight(), Lines{"swipe 2 x1"});
}

TEST_F(TouchGestureRecognizerTest, TwoFingersZoomAndRotateAndEndAPan)
{
  m_recognizer.OnFingerDown(1, 100, 100, 0);
  m_recognizer.OnFingerMotion(1, 100, 140, 10 * Ms);
  // The second finger ends the pan without inertia and starts a gesture at
  // the fingers' centre.
  m_recognizer.OnFingerDown(2, 300, 140, 20 * Ms);
  EXPECT_EQ(m_log.Take(), (Lines{"start 100,100", "begin 100,100", "pan 100,140 by 0,40 at 0,4000",
                                 "end 100,140 at 0,0", "begin 200,140"}));

  // Spread from 200 to 400 px, turned a quarter clockwise on screen.
  m_recognizer.OnFingerMotion(2, 100, 540, 30 * Ms);
  // Finger 1 stays at 100,140 while finger 2 goes from its right, 300,140, to below it, 100,540.
  // The distance doubles from 200 to 400, the direction turns by 90 degrees as y grows downwards,
  // and the centre lies at y = (140 + 540) / 2 = 340.
  EXPECT_EQ(m_log.Take(), (Lines{"zoom 100,340 200%", "rotate 100,340 90"}));
  // Only rotation where the control rotates only.
  m_recognizer.OnFingerUp(2, 100, 540, 40 * Ms);
  m_recognizer.OnFingerUp(1, 100, 140, 50 * Ms);
  // After a zoom, lifting both fingers gives one end and no tap.
  EXPECT_EQ(m_log.Take(), (Lines{"end 100,140 at 0,0"}));

  m_gestures = 32;
  m_recognizer.OnFingerDown(1, 0, 0, 100 * Ms);
  m_recognizer.OnFingerDown(2, 100, 0, 110 * Ms);
  m_recognizer.OnFingerMotion(2, 0, 200, 120 * Ms);
  const Lines lines = m_log.Take();
  // Start, begin and rotation. The distance grew from 100 to 200 px here too, yet no zoom may be
  // reported.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "rotate 0,100 90");
}

} // namespace

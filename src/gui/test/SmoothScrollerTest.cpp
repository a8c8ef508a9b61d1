/*
 * Drives a scroller through hand-picked times and checks the value it reports. Update supplies the
 * clock and ScrollTo takes the last such time as its start, so the order of these calls decides
 * every expected number. The curves come from the tweeners, whose own output serves as the
 * reference for eased scrolls.
 */
#include "gui/SmoothScroller.h"
#include "gui/Tweener.h"

#include <memory>

#include <gtest/gtest.h>

namespace
{

// Sets the easing on the tweener passed in and returns that same object, so a table entry can be
// written in one expression.
std::shared_ptr<Tweener> Curve(std::shared_ptr<Tweener> tweener, TweenerType easing)
{
  tweener->SetEasing(easing);
  return tweener;
}

TEST(SmoothScrollerTest, MovesLinearlyAndLandsExactlyOnTheTarget)
{
  // Without a tweener the movement is linear, as the halfway values below show.
  CSmoothScroller scroller(100, nullptr);
  // Returns false but still sets the time from which the next scroll starts.
  EXPECT_FALSE(scroller.Update(1000)); // standing still
  scroller.ScrollTo(30.0f);
  EXPECT_TRUE(scroller.IsScrolling());
  EXPECT_FLOAT_EQ(scroller.GetDelta(), 30.0f);

  // The scroll starts at the last update, not at 0.
  EXPECT_TRUE(scroller.Update(1050));
  EXPECT_FLOAT_EQ(scroller.GetValue(), 15.0f);
  EXPECT_TRUE(scroller.Update(1130)); // past the end: on the target, and done
  EXPECT_EQ(scroller.GetValue(), 30.0f);
  EXPECT_FALSE(scroller.IsScrolling());
  EXPECT_FALSE(scroller.Update(1140));
  EXPECT_EQ(scroller.GetValue(), 30.0f);

  // Backwards from there.
  scroller.ScrollTo(10.0f);
  EXPECT_FLOAT_EQ(scroller.GetDelta(), -20.0f);
  // The scroll began at 1140, the last update, so 50 of 100 ms have passed: 30 - 20 / 2 = 20.
  EXPECT_TRUE(scroller.Update(1190));
  EXPECT_FLOAT_EQ(scroller.GetValue(), 20.0f);
}

TEST(SmoothScrollerTest, ZeroDurationActsAsOneMillisecond)
{
  CSmoothScroller scroller(0, Curve(std::make_shared<CubicTweener>(), EaseIn));
  scroller.Update(500);
  scroller.ScrollTo(8.0f);
  EXPECT_TRUE(scroller.Update(500)); // no time passed: no division by zero, still at the start
  EXPECT_EQ(scroller.GetValue(), 0.0f);
  EXPECT_TRUE(scroller.Update(501));
  EXPECT_EQ(scroller.GetValue(), 8.0f);
  EXPECT_FALSE(scroller.IsScrolling());
}

TEST(SmoothScrollerTest, ScrollOnInTheSameDirectionResumesAnInOutCurveMidway)
{
  struct Case
  {
    const char* what;
    std::shared_ptr<Tweener> tweener;
    float secondTarget;
    bool resumes;
  };
  const Case cases[] = {
      {"in-out, same direction", Curve(std::make_shared<QuadTweener>(), EaseInOut), 200.0f, true},
      {"in-out, turning back", Curve(std::make_shared<QuadTweener>(), EaseInOut), -100.0f, false},
      {"ease in, same direction", Curve(std::make_shared<QuadTweener>(), EaseIn), 200.0f, false},
      {"linear, same direction", std::make_shared<LinearTweener>(), 200.0f, false},
  };
  for (const Case& c : cases)
  {
    CSmoothScroller scroller(100, c.tweener);
    scroller.Update(0);
    scroller.ScrollTo(100.0f);
    scroller.Update(50);
    const float from = scroller.GetValue();
    scroller.ScrollTo(c.secondTarget);
    scroller.Update(60); // a tenth of the new scroll

    const float p = 0.1f;
    // Resuming uses only the second half of the curve. Progress 0.1 maps to 0.5 + 0.1 / 2 = 0.55,
    // and 2 * v - 1 stretches the values from 0.5 to 1 back over 0 to 1.
    const float share = c.resumes ? 2.0f * c.tweener->Tween(0.55f, 0.0f, 1.0f, 1.0f) - 1.0f
                                  : c.tweener->Tween(p, 0.0f, 1.0f, 1.0f);
    EXPECT_NEAR(scroller.GetValue(), from + share * (c.secondTarget - from), 1e-3) << c.what;
    EXPECT_NEAR(scroller.Tween(p), share, 1e-6) << c.what;
  }
}

TEST(SmoothScrollerTest, ResumeEndsWithTheScroll)
{
  const auto inOut = Curve(std::make_shared<QuadTweener>(), EaseInOut);
  CSmoothScroller scroller(100, inOut);
  scroller.Update(0);
  scroller.ScrollTo(100.0f);
  scroller.Update(50);
  scroller.ScrollTo(200.0f);
  // The second scroll began at 50 and ends at 150, so this update is past its end and clears the
  // resumed state.
  scroller.Update(200); // done
  EXPECT_EQ(scroller.GetValue(), 200.0f);
  scroller.ScrollTo(300.0f); // from standing: eases in again
  EXPECT_NEAR(scroller.Tween(0.1f), inOut->Tween(0.1f, 0.0f, 1.0f, 1.0f), 1e-6);
}

TEST(SmoothScrollerTest, StopAndSetValueAreTakenAsTheyAre)
{
  CSmoothScroller scroller(100, nullptr);
  scroller.ScrollTo(50.0f);
  scroller.Stop();
  EXPECT_FALSE(scroller.IsScrolling());
  // A stopped scroller has nothing to advance, so Update reports no movement.
  EXPECT_FALSE(scroller.Update(10));
  scroller.SetValue(7.0f);
  EXPECT_EQ(scroller.GetValue(), 7.0f);
}

} // namespace

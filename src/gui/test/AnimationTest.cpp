/*
 * Builds animations from short XML strings, steps them with made-up millisecond times and compares
 * the transform, state and process they end up with. Typically a test makes an animation, queues a
 * run or updates its condition, then calls Frame with rising times. The first frame of a run fixes
 * its start, so results depend on the time elapsed since that frame. The fixture answers for the
 * skin and info services from its own members, which a test sets before the step that needs them.
 * Fades are read from the matrix's alpha; slides, rotations and zooms from where it sends a point.
 */
#include "gui/Animation.h"
#include "core/VRINTinyXML.h"
#include "gui/AnimEffect.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/SkinIncludeServices.h"
#include "gui/lib/Geometry.h"
#include "gui/lib/TransformMatrix.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Absolute, so one value serves alphas between 0 and 1 and coordinates up to 300, where
// neighbouring floats are still only about 0.00003 apart.
constexpr float kTolerance = 1e-4f;

struct Point3
{
  float x;
  float y;
  float z;
};

// The coordinates are by-value copies that TransformPosition overwrites in place. The point starts
// on the screen plane with z at 0, so a z other than 0 in the result comes from the matrix.
Point3 Apply(const TransformMatrix& m, float x, float y)
{
  float z = 0.0f;
  m.TransformPosition(x, y, z);
  return {x, y, z};
}

class AnimationTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_info.Update([this](GUIInfoManagerServices& services) {
      services.evaluateBool = [this](const std::string& condition, int context,
                                     const CGUIListItem* item) {
        // Recorded before the answer is given, so a test can check which context and item came
        // with the question.
        m_asked.push_back({condition, context, item});
        // The index operator adds a missing condition as false, so a condition the test did not
        // set does not hold.
        return m_conditions[condition];
      };
    });
    m_services.Update([this](SkinIncludeServices& services) {
      // Reads the member at the time of the call, not when the service is installed; tests that
      // vary the slowdown set it before they build the animation.
      services.getEffectSlowdown = [this] { return m_slowdown; };
    });
  }

  // Reads an animation from XML; false when it was dropped.
  bool Make(CAnimation& animation, const std::string& xml, const CRect& rect = {0, 0, 100, 100},
            int context = 0)
  {
    // The document is gone when this returns, while the animation is used long after. Create must
    // therefore copy whatever it needs out of the element.
    CVRINTinyXML document;
    EXPECT_TRUE(document.Parse(xml)) << xml;
    return animation.Create(document.RootElement(), rect, context);
  }

  // For animations that are expected to be kept. A dropped one fails the test but is still
  // returned, and the context stays at 0; use the other overload to test a refusal or a context.
  CAnimation Make(const std::string& xml, const CRect& rect = {0, 0, 100, 100})
  {
    CAnimation animation;
    EXPECT_TRUE(Make(animation, xml, rect)) << xml;
    return animation;
  }

  // One frame: advance, then the transform the owner would apply.
  static TransformMatrix Frame(CAnimation& animation, unsigned int time, bool start = true,
                               const CPoint& center = CPoint())
  {
    // Animate must come first, because it moves the run on to this time and RenderAnimation then
    // applies the result. The matrix is new for each frame, so nothing adds up between frames, and
    // an animation that applies nothing leaves alpha at 1.
    animation.Animate(time, start);
    TransformMatrix matrix;
    animation.RenderAnimation(matrix, center);
    return matrix;
  }

  // Not a plain read: it advances the animation to the given time, so the order of calls matters.
  // Asking again for the same time after queueing a run lets that run take over without any time
  // passing.
  static float AlphaAt(CAnimation& animation, unsigned int time)
  {
    return Frame(animation, time).alpha;
  }

  struct Asked
  {
    std::string condition;
    int context;
    // Kept for comparing addresses only; the tests pass a pointer that refers to no real item.
    const CGUIListItem* item;
  };

  std::map<std::string, bool> m_conditions;
  std::vector<Asked> m_asked;
  // Factor on the times in the skin: with 2, a fade of 200 ms takes 400 ms.
  float m_slowdown = 1.0f;
  // Both service holders come after the members their lambdas use. Members are destroyed in
  // reverse order, so the holders go first; keep them last.
  testsupport::CScopedServices<SkinIncludeServices> m_services;
  testsupport::CScopedServices<GUIInfoManagerServices> m_info;
};

TEST_F(AnimationTest, OldLayoutReadsTheTriggerFromTheText)
{
  struct Case
  {
    const char* xml;
    float slowdown;
    AnimationType type;
    float alphas[3]; // at 0, 100 and 200 ms
  };
  // With a slowdown of 2 the fade lasts 400 ms, so 100 ms gives 0.25 and 200 ms gives 0.5. Start
  // and end are percentages limited to 0 to 100, which turns -20 into 0 and 150 into 1. An
  // unreadable start leaves the default, full alpha for a Hidden fade.
  const Case cases[] = {
      {R"(<animation effect="fade" time="200">WindowOpen</animation>)",
       1.0f,
       AnimTypeWindowOpen,
       {0.0f, 0.5f, 1.0f}},
      {R"(<animation effect="fade" time="200">WindowClose</animation>)",
       1.0f,
       AnimTypeWindowClose,
       {1.0f, 0.5f, 0.0f}},
      {R"(<animation effect="fade" time="200">WindowOpen</animation>)",
       2.0f,
       AnimTypeWindowOpen,
       {0.0f, 0.25f, 0.5f}},
      {R"(<animation effect="FADE" time="200" start="20" end="60">Focus</animation>)",
       1.0f,
       AnimTypeFocus,
       {0.2f, 0.4f, 0.6f}},
      {R"(<animation effect="fade" time="200" start="-20" end="150">Unfocus</animation>)",
       1.0f,
       AnimTypeUnfocus,
       {0.0f, 0.5f, 1.0f}},
      {R"(<animation effect="fade" time="200" start="x">Hidden</animation>)",
       1.0f,
       AnimTypeHidden,
       {1.0f, 0.5f, 0.0f}},
  };
  for (const Case& c : cases)
  {
    m_slowdown = c.slowdown;
    CAnimation animation = Make(c.xml);
    EXPECT_EQ(animation.GetType(), c.type) << c.xml;
    animation.QueueAnimation(AnimProcessNormal);
    // The run starts at 1000 rather than 0 to show that elapsed time counts from the first frame,
    // not from the clock's zero.
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(AlphaAt(animation, 1000 + 100 * i), c.alphas[i], kTolerance)
          << c.xml << " at " << 100 * i;
  }
}

TEST_F(AnimationTest, TriggerWords)
{
  m_conditions["Player.Playing"] = true;
  struct Case
  {
    const char* word;
    AnimationType type;
  };
  // Case does not matter, and VisibleChange means the same as Visible. The word "focused" matches
  // no trigger and becomes conditional; it is kept only because both layouts carry a condition.
  const Case cases[] = {
      {"visible", AnimTypeVisible},         {"VisibleChange", AnimTypeVisible},
      {"HIDDEN", AnimTypeHidden},           {"focus", AnimTypeFocus},
      {"Unfocus", AnimTypeUnfocus},         {"windowopen", AnimTypeWindowOpen},
      {"WindowClose", AnimTypeWindowClose}, {"Conditional", AnimTypeConditional},
      {"focused", AnimTypeConditional},
  };
  for (const Case& c : cases)
  {
    const std::string oldLayout = std::string(
                                      R"(<animation effect="slide" condition="Player.Playing">)") +
                                  c.word + "</animation>";
    EXPECT_EQ(Make(oldLayout).GetType(), c.type) << oldLayout;
    // Here the trigger is an attribute and the effect a child element, where the old layout has
    // the trigger as text and the effect as an attribute. Both must read the words alike.
    const std::string newLayout = std::string(R"(<animation condition="Player.Playing" type=")") +
                                  c.word + R"("><effect type="slide"/></animation>)";
    EXPECT_EQ(Make(newLayout).GetType(), c.type) << newLayout;
  }
}

TEST_F(AnimationTest, DelayAndLengthSpanAllEffects)
{
  struct Case
  {
    const char* xml;
    std::vector<std::pair<unsigned int, AnimationState>> states; // elapsed ms, state
  };
  // An animation's delay is the smallest among its effects and its end the latest. In the first
  // row that is min(100, 0) = 0 and max(100 + 200, 0 + 500) = 500. The second row pins the edges:
  // at exactly 100 the delay is over, and at exactly 300 the run is done.
  const Case cases[] = {
      {R"(<animation type="WindowOpen">
            <effect type="fade" delay="100" time="200"/>
            <effect type="slide" delay="0" time="500" end="100,0"/>
          </animation>)",
       {{0, AnimStateInProcess}, {499, AnimStateInProcess}, {500, AnimStateApplied}}},
      {R"(<animation type="WindowOpen"><effect type="fade" delay="100" time="200"/></animation>)",
       {{0, AnimStateDelayed},
        {99, AnimStateDelayed},
        {100, AnimStateInProcess},
        {299, AnimStateInProcess},
        {300, AnimStateApplied}}},
  };
  for (const Case& c : cases)
  {
    for (const auto& [elapsed, state] : c.states)
    {
      // A new animation for each time, so the state follows from one jump after the first frame
      // and not from the steps before it.
      CAnimation animation = Make(c.xml);
      animation.QueueAnimation(AnimProcessNormal);
      Frame(animation, 5000);
      Frame(animation, 5000 + elapsed);
      EXPECT_EQ(animation.GetState(), state) << c.xml << " at " << elapsed;
    }
  }

  // Each effect runs on its own time within the animation's.
  CAnimation both = Make(cases[0].xml);
  both.QueueAnimation(AnimProcessNormal);
  Frame(both, 0);
  // At 250 ms the fade has run (250 - 100) / 200 = 0.75 of its way, and the slide 250 / 500 of its
  // 100 pixels, which is 50.
  const TransformMatrix matrix = Frame(both, 250);
  EXPECT_NEAR(matrix.alpha, 0.75f, kTolerance);
  EXPECT_NEAR(Apply(matrix, 0.0f, 0.0f).x, 50.0f, kTolerance);
}

TEST_F(AnimationTest, EveryEffectMovesPointsAsTheSkinSays)
{
  struct Case
  {
    const char* what;
    const char* xml;
    CRect rect;
    CPoint center; // handed to the render
    CPoint from;
    Point3 to; // where from lands at the end
  };
  // The zoom rows without a centre derive it from the rectangle, given as left, top, right,
  // bottom. Halving about (100, 100) takes (300, 200) to (100 + 200 / 2, 100 + 100 / 2) = (200,
  // 150). With a given centre of (10, 20) and scales of 2 and 3, the point one pixel away on both
  // axes lands at (12, 23). A slide with a single value moves x alone.
  const Case cases[] = {
      {"slide",
       R"(<animation effect="slide" start="10,20" end="30,-40" time="100">Focus</animation>)",
       {},
       {},
       {0, 0},
       {30, -40, 0}},
      {"slide, one value",
       R"(<animation effect="slide" end="30" time="100">Focus</animation>)",
       {},
       {},
       {0, 0},
       {30, 0, 0}},
      // 90 degrees in the skin: counter-clockwise on a screen whose y grows downwards.
      {"rotate about z",
       R"(<animation effect="rotate" end="90" center="10,10" time="100">Focus</animation>)",
       {},
       {},
       {11, 10},
       {10, 9, 0}},
      {"rotate about an auto centre",
       R"(<animation effect="rotate" end="90" center="Auto" time="100">Focus</animation>)",
       {},
       {50, 50},
       {51, 50},
       {50, 49, 0}},
      {"zoom towards the start position",
       R"(<animation effect="zoom" start="100" end="50" time="100">Focus</animation>)",
       {100, 100, 300, 200},
       {},
       {300, 200},
       {200, 150, 0}},
      {"zoom to a rectangle",
       R"(<animation effect="zoom" end="0,0,100,50" time="100">Focus</animation>)",
       {0, 0, 200, 100},
       {},
       {200, 100},
       {100, 50, 0}},
      {"zoom about a given centre",
       R"(<animation effect="zoom" end="200,300" center="10,20" time="100">Focus</animation>)",
       {},
       {},
       {11, 21},
       {12, 23, 0}},
  };
  for (const Case& c : cases)
  {
    CAnimation animation = Make(c.xml, c.rect);
    animation.QueueAnimation(AnimProcessNormal);
    // Starts the run, so the frame at 100 ms stands at the end of every row's time and shows the
    // full effect.
    Frame(animation, 0);
    const Point3 to = Apply(Frame(animation, 100, true, c.center), c.from.x, c.from.y);
    EXPECT_NEAR(to.x, c.to.x, kTolerance) << c.what;
    EXPECT_NEAR(to.y, c.to.y, kTolerance) << c.what;
    EXPECT_NEAR(to.z, c.to.z, kTolerance) << c.what;
  }

  // The zoom with a derived centre keeps that centre where it is.
  CAnimation zoom = Make(cases[4].xml, cases[4].rect);
  // The row is picked by its index, so a row inserted before it would change what is tested here.
  // Halfway the scale is 75 percent, and a zoom about any other centre would have moved (100,
  // 100).
  zoom.QueueAnimation(AnimProcessNormal);
  Frame(zoom, 0);
  const Point3 fixed = Apply(Frame(zoom, 50), 100, 100);
  EXPECT_NEAR(fixed.x, 100.0f, kTolerance);
  EXPECT_NEAR(fixed.y, 100.0f, kTolerance);

  // Rotations about x and y take a point on the other axis out of the screen.
  for (const char* effect : {"rotatex", "rotatey"})
  {
    CAnimation animation = Make(std::string(R"(<animation effect=")") + effect +
                                R"(" end="90" time="100">Focus</animation>)");
    animation.QueueAnimation(AnimProcessNormal);
    Frame(animation, 0);
    const TransformMatrix end = Frame(animation, 100);
    const bool aboutX = std::string(effect) == "rotatex";
    // The point must lie off the axis of rotation, or it would not move: (0, 1) for a turn about
    // x, (1, 0) for one about y.
    const Point3 moved = aboutX ? Apply(end, 0, 1) : Apply(end, 1, 0);
    EXPECT_NEAR(aboutX ? moved.y : moved.x, 0.0f, kTolerance) << effect;
    // After 90 degrees the whole distance of 1 lies in z. The sign is left open, so the test does
    // not settle whether the point comes nearer or moves away.
    EXPECT_NEAR(std::fabs(moved.z), 1.0f, kTolerance) << effect;
  }
}

TEST_F(AnimationTest, TweenAndAccelerationShapeTheRun)
{
  struct Case
  {
    const char* attributes;
    float halfway;
  };
  // Cubic gives 0.5 x 0.5 x 0.5 = 0.125 easing in and 1 - 0.125 = 0.875 easing out. Easing both
  // ways is symmetrical and passes through 0.5 in the middle. An unknown easing counts as out:
  // sine then gives sin(45 degrees), about 0.707, where easing in would give about 0.293. An
  // unreadable acceleration leaves the run linear.
  const Case cases[] = {
      {"", 0.5f},
      {R"(acceleration="2")", 0.0f}, // quadratic ease-in with a = 2: 0.5 x (2 x 0.5 + 1 - 2)
      {R"(acceleration="x")", 0.5f},
      {R"(tween="cubic" easing="in")", 0.125f},
      {R"(tween="Cubic")", 0.875f}, // easing out unless told
      {R"(tween="quadratic" easing="InOut" acceleration="3")", 0.5f},
      {R"(tween="wobbly" acceleration="2")", 0.0f}, // unknown words fall back to the acceleration
      {R"(tween="sine" easing="sideways")", std::sin(3.1415927f / 4.0f)},
  };
  for (const Case& c : cases)
  {
    CAnimation animation = Make(std::string(R"(<animation effect="fade" time="100" )") +
                                c.attributes + ">Focus</animation>");
    animation.QueueAnimation(AnimProcessNormal);
    Frame(animation, 0);
    // A Focus fade goes from 0 to 1 by default, so alpha is the tween's value itself.
    EXPECT_NEAR(AlphaAt(animation, 50), c.halfway, kTolerance) << c.attributes;
  }
}

TEST_F(AnimationTest, TimesOutOfRangeAreClamped)
{
  struct Case
  {
    const char* time;
    float slowdown;
    unsigned int length; // 0 or the longest time
  };
  // Negative and non-finite times become 0, infinity included, and so does 100 x -1. Finite times
  // too large for an unsigned int become the largest one: 1e12 directly, 3e9 only after doubling
  // to 6e9.
  const Case cases[] = {
      {"-50", 1.0f, 0},  {"nan", 1.0f, 0},         {"inf", 1.0f, 0},        {"-inf", 1.0f, 0},
      {"100", -1.0f, 0}, {"1e12", 1.0f, UINT_MAX}, {"3e9", 2.0f, UINT_MAX},
  };
  for (const Case& c : cases)
  {
    m_slowdown = c.slowdown;
    CAnimation animation = Make(std::string(R"(<animation effect="fade" time=")") + c.time +
                                R"(" delay=")" + c.time + R"(">WindowOpen</animation>)");
    // Time and delay share the same text, so the state tells the two limits apart: 4000000000 is
    // still below a delay of 4294967295, while a delay and time of 0 are over at the first frame.
    animation.QueueAnimation(AnimProcessNormal);
    Frame(animation, 0);
    // A length of 0 ends at once; the longest is still in its delay after 46 days.
    Frame(animation, 4000000000u);
    EXPECT_EQ(animation.GetState(), c.length == 0 ? AnimStateApplied : AnimStateDelayed) << c.time;
  }
}

TEST_F(AnimationTest, AnimationsWithoutAKnownEffectAreDropped)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  const char* dropped[] = {
      R"(<animation effect="fdae" time="200">Visible</animation>)",
      R"(<animation time="200">Visible</animation>)",
      R"(<animation type="Visible"><effect type="spin"/><effect/></animation>)",
  };
  for (const char* xml : dropped)
  {
    CAnimation animation;
    EXPECT_FALSE(Make(animation, xml)) << xml;
    EXPECT_EQ(animation.GetType(), AnimTypeNone) << xml;
    // A dropped animation may still be queued and stepped by its owner. With no effects to take a
    // delay from, it must not be left waiting.
    animation.QueueAnimation(AnimProcessNormal);
    Frame(animation, 0);
    Frame(animation, 1000);
    EXPECT_NE(animation.GetState(), AnimStateDelayed) << xml;
    EXPECT_TRUE(log.Has("has no known effect; dropped")) << xml;
  }

  // One known effect keeps the animation.
  CAnimation kept;
  EXPECT_TRUE(Make(
      kept,
      R"(<animation type="Visible"><effect type="spin"/><effect type="fade" time="100"/></animation>)"));
  // The unknown effect adds nothing to the run: 50 of the fade's 100 ms give 0.5.
  kept.QueueAnimation(AnimProcessNormal);
  Frame(kept, 0);
  EXPECT_NEAR(AlphaAt(kept, 50), 0.5f, kTolerance);
}

TEST_F(AnimationTest, ConditionalAnimationsNeedACondition)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  CAnimation animation;
  // The trigger word is valid here, but without a condition nothing could ever start the
  // animation, so Create refuses it.
  EXPECT_FALSE(Make(animation, R"(<animation effect="fade" time="200">Conditional</animation>)"));
  EXPECT_TRUE(log.Has("Control has invalid animation type (no condition or no type)"));
  EXPECT_FALSE(Make(animation, R"(<animation effect="fade"/>)")); // no child node at all
}

TEST_F(AnimationTest, PulseRunsBackAndForthWhileTheConditionHolds)
{
  m_conditions["Player.Playing"] = true;
  CAnimation pulse = Make(
      R"(<animation effect="fade" time="500" condition="Player.Playing" pulse="true">Conditional</animation>)");
  // The condition became true, which only queues a forward run; the first frame below starts it at
  // 1000.
  pulse.UpdateCondition();
  EXPECT_EQ(pulse.GetQueuedProcess(), AnimProcessNormal);

  // Rows build on each other and must stay in order. The frame that reaches an end also turns the
  // run around, so 1500 shows alpha 1 with the state still in process.
  const std::vector<std::pair<unsigned int, float>> run = {
      {1000, 0.0f}, {1250, 0.5f}, {1500, 1.0f}, // up, then it turns
      {1750, 0.5f}, {2000, 0.0f}, // down, then up again
      {2250, 0.5f}};
  for (const auto& [time, alpha] : run)
  {
    EXPECT_NEAR(AlphaAt(pulse, time), alpha, kTolerance) << time;
    EXPECT_EQ(pulse.GetState(), AnimStateInProcess) << time;
  }

  // The condition goes: the run goes back to the start and ends there.
  m_conditions["Player.Playing"] = false;
  // The run is 250 ms into its way up, so going back takes 250 ms more and ends at 2500. Repeating
  // the time 2250 shows that the turn itself causes no jump.
  pulse.UpdateCondition();
  EXPECT_NEAR(AlphaAt(pulse, 2250), 0.5f, kTolerance);
  EXPECT_NEAR(AlphaAt(pulse, 2500), 0.0f, kTolerance);
  EXPECT_EQ(pulse.GetState(), AnimStateApplied);
  EXPECT_EQ(pulse.GetProcess(), AnimProcessNone);

  // Without the condition at the end of a forward run it stays at the end.
  CAnimation once = pulse;
  // Queued directly, because the condition is still false and UpdateCondition would not start a
  // run.
  once.QueueAnimation(AnimProcessNormal);
  Frame(once, 3000);
  EXPECT_NEAR(AlphaAt(once, 3500), 1.0f, kTolerance);
  EXPECT_EQ(once.GetState(), AnimStateApplied);
}

TEST_F(AnimationTest, LoopRestartsWhileTheConditionHolds)
{
  m_conditions["Player.Playing"] = true;
  // Loop wins over pulse.
  CAnimation loop = Make(
      R"(<animation effect="fade" time="500" condition="Player.Playing" pulse="true" loop="TRUE">Conditional</animation>)");
  loop.UpdateCondition();
  // The frame that reaches the end restarts the run and already shows its start, so alpha is 0 at
  // 500. A pulse would show 1 there.
  const std::vector<std::pair<unsigned int, float>> run = {
      {0, 0.0f}, {250, 0.5f}, {500, 0.0f}, {750, 0.5f}, {1000, 0.0f}};
  for (const auto& [time, alpha] : run)
    EXPECT_NEAR(AlphaAt(loop, time), alpha, kTolerance) << time;
}

TEST_F(AnimationTest, RunsTurnAroundWhereTheyStand)
{
  CAnimation animation = Make(R"(<animation effect="fade" time="500">Visible</animation>)");

  // Forwards to 200 of 500, then reverse from there.
  animation.QueueAnimation(AnimProcessNormal);
  Frame(animation, 0);
  EXPECT_NEAR(AlphaAt(animation, 200), 0.4f, kTolerance);
  // The reverse run takes over the 200 ms already covered, so 100 ms later 100 / 500 = 0.2 is
  // left.
  animation.QueueAnimation(AnimProcessReverse);
  EXPECT_NEAR(AlphaAt(animation, 200), 0.4f, kTolerance);
  EXPECT_EQ(animation.GetProcess(), AnimProcessReverse);
  EXPECT_NEAR(AlphaAt(animation, 300), 0.2f, kTolerance);

  // A reverse run from the end, turned forwards at 300 of 500.
  animation.ResetAnimation();
  // After a reset there is no position to take over, so a reverse run begins at the end, with
  // alpha 1. Then 200 ms later it stands at 300 / 500 = 0.6, and the forward run goes on from
  // there, with 200 ms left until 1400.
  animation.QueueAnimation(AnimProcessReverse);
  EXPECT_NEAR(AlphaAt(animation, 1000), 1.0f, kTolerance);
  EXPECT_NEAR(AlphaAt(animation, 1200), 0.6f, kTolerance);
  animation.QueueAnimation(AnimProcessNormal);
  EXPECT_NEAR(AlphaAt(animation, 1200), 0.6f, kTolerance);
  EXPECT_EQ(animation.GetProcess(), AnimProcessNormal);
  EXPECT_NEAR(AlphaAt(animation, 1300), 0.8f, kTolerance);
  EXPECT_NEAR(AlphaAt(animation, 1400), 1.0f, kTolerance);
  EXPECT_EQ(animation.GetState(), AnimStateApplied);
  EXPECT_EQ(animation.GetProcess(), AnimProcessNone);
}

TEST_F(AnimationTest, AQueuedForwardRunWaitsForTheStartFlag)
{
  CAnimation animation = Make(R"(<animation effect="fade" time="100">WindowOpen</animation>)");
  animation.QueueAnimation(AnimProcessNormal);
  // A waiting run already shows its start value of 0. Alpha 1 here would mean that nothing is
  // applied and the window is visible before its fade.
  EXPECT_NEAR(Frame(animation, 0, false).alpha, 0.0f, kTolerance);
  EXPECT_NEAR(Frame(animation, 80, false).alpha, 0.0f, kTolerance);
  EXPECT_EQ(animation.GetQueuedProcess(), AnimProcessNormal);
  // The run's time begins with this frame and not with the queueing, so 150 is halfway through its
  // 100 ms.
  Frame(animation, 100, true);
  EXPECT_EQ(animation.GetQueuedProcess(), AnimProcessNone);
  EXPECT_NEAR(AlphaAt(animation, 150), 0.5f, kTolerance);
}

TEST_F(AnimationTest, ConditionChangesQueueRuns)
{
  // An invented address, which is passed through and compared but must not be dereferenced.
  const CGUIListItem* item = reinterpret_cast<const CGUIListItem*>(0x1000);
  CAnimation animation;
  // The raw string needs its own delimiter, since the condition ends in a bracket followed by a
  // quote, which would close a plain raw string.
  ASSERT_TRUE(Make(
      animation,
      R"xml(<animation effect="fade" time="100" condition="Control.HasFocus(2)" reversible="FALSE">Conditional</animation>)xml",
      {}, 10012));
  EXPECT_FALSE(animation.IsReversible());
  EXPECT_EQ(animation.GetCondition(), "Control.HasFocus(2)");

  m_conditions["Control.HasFocus(2)"] = true;
  animation.UpdateCondition(item);
  ASSERT_FALSE(m_asked.empty());
  EXPECT_EQ(m_asked.back().context, 10012);
  EXPECT_EQ(m_asked.back().item, item);
  EXPECT_EQ(animation.GetQueuedProcess(), AnimProcessNormal);
  Frame(animation, 0);
  Frame(animation, 50);

  // Not reversible: a false condition resets it at once.
  m_conditions["Control.HasFocus(2)"] = false;
  animation.UpdateCondition(item);
  EXPECT_EQ(animation.GetState(), AnimStateNone);
  EXPECT_EQ(animation.GetProcess(), AnimProcessNone);
  EXPECT_NEAR(Frame(animation, 60).alpha, 1.0f, kTolerance); // nothing applied

  // A start that finds the condition true is at the end already.
  m_conditions["Control.HasFocus(2)"] = true;
  // No frame is needed: the state jumps to applied, and the render below must already show the end
  // of the fade.
  animation.SetInitialCondition();
  EXPECT_EQ(animation.GetState(), AnimStateApplied);
  TransformMatrix matrix;
  animation.RenderAnimation(matrix, CPoint());
  EXPECT_NEAR(matrix.alpha, 1.0f, kTolerance);
  m_conditions["Control.HasFocus(2)"] = false;
  animation.SetInitialCondition();
  EXPECT_EQ(animation.GetState(), AnimStateNone);
}

TEST_F(AnimationTest, ApplyJumpsToWhereEachRepeatModeRests)
{
  m_conditions["Player.Playing"] = true;
  struct Case
  {
    const char* repeat;
    AnimationProcess process;
    AnimationState state;
    float alpha;
  };
  // A plain run rests at its end. A pulse stands at the end too but has already turned, so it goes
  // on in reverse; a loop stands at its start, ready to run forwards again.
  const Case cases[] = {
      {"", AnimProcessNormal, AnimStateApplied, 1.0f},
      {R"(pulse="true")", AnimProcessReverse, AnimStateInProcess, 1.0f},
      {R"(loop="true")", AnimProcessNormal, AnimStateInProcess, 0.0f},
  };
  for (const Case& c : cases)
  {
    CAnimation animation = Make(
        std::string(R"(<animation effect="fade" time="100" condition="Player.Playing" )") +
        c.repeat + ">Conditional</animation>");
    animation.ApplyAnimation();
    EXPECT_EQ(animation.GetProcess(), c.process) << c.repeat;
    EXPECT_EQ(animation.GetState(), c.state) << c.repeat;
    TransformMatrix matrix;
    animation.RenderAnimation(matrix, CPoint());
    EXPECT_NEAR(matrix.alpha, c.alpha, kTolerance) << c.repeat;
  }
}

TEST_F(AnimationTest, EffectsWithoutTimeJumpToTheirEnd)
{
  CAnimation animation = Make(R"(<animation effect="fade">Visible</animation>)");
  animation.QueueAnimation(AnimProcessNormal);
  // With a length of 0 the first frame both starts and finishes the run, in either direction.
  EXPECT_NEAR(AlphaAt(animation, 0), 1.0f, kTolerance);
  EXPECT_EQ(animation.GetState(), AnimStateApplied);
  animation.QueueAnimation(AnimProcessReverse);
  EXPECT_NEAR(AlphaAt(animation, 10), 0.0f, kTolerance);
}

TEST_F(AnimationTest, FadersAndCopiesRunOnTheirOwn)
{
  // Arguments are start and end in percent, then delay and length. The fade thus runs from 100 to
  // 300 ms: at 200 it is half done, and at 150 a quarter, which leaves 0.75.
  CAnimation fader = CAnimation::CreateFader(100.0f, 0.0f, 100, 200, AnimTypeHidden);
  EXPECT_EQ(fader.GetType(), AnimTypeHidden);
  fader.QueueAnimation(AnimProcessNormal);
  Frame(fader, 0);
  EXPECT_EQ(fader.GetState(), AnimStateDelayed);
  CAnimation copy = fader;
  EXPECT_NEAR(AlphaAt(fader, 200), 0.5f, kTolerance);
  EXPECT_NEAR(AlphaAt(fader, 300), 0.0f, kTolerance);

  // The copy took the state of its time and keeps effects of its own.
  EXPECT_EQ(copy.GetState(), AnimStateDelayed);
  EXPECT_NEAR(AlphaAt(copy, 150), 0.75f, kTolerance);
  // Stepping the copy to 150 must not have touched the original. Shared effects would show 0.75
  // here.
  EXPECT_NEAR(AlphaAt(fader, 300), 0.0f, kTolerance);
}

} // namespace

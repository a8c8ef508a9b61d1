/*
 * Checks the easing curves against values computed by a separate script, then their scaling,
 * default easing and resume points. One table of named factories feeds both the comparison and the
 * resume test, so a curve added there must also be answered by the script.
 */
#include "gui/Tweener.h"
#include "testsupport/ToolRunner.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

namespace
{

using Factory = std::function<std::unique_ptr<Tweener>()>;

// Factories rather than objects, so every check gets a new tweener with its default easing and no
// state from an earlier one.
const std::map<std::string, Factory>& Curves()
{
  static const std::map<std::string, Factory> curves = {
      {"linear", [] { return std::make_unique<LinearTweener>(); }},
      {"quadratic", [] { return std::make_unique<QuadTweener>(); }},
      {"quadratic-a2", [] { return std::make_unique<QuadTweener>(2.0f); }},
      {"cubic", [] { return std::make_unique<CubicTweener>(); }},
      {"sine", [] { return std::make_unique<SineTweener>(); }},
      {"circle", [] { return std::make_unique<CircleTweener>(); }},
      {"back", [] { return std::make_unique<BackTweener>(); }},
      {"bounce", [] { return std::make_unique<BounceTweener>(); }},
      {"elastic", [] { return std::make_unique<ElasticTweener>(); }},
      {"elastic-a1.5-p0.4", [] { return std::make_unique<ElasticTweener>(1.5f, 0.4f); }},
  };
  return curves;
}

// The words the script prints for each easing; at() throws on any other word.
const std::map<std::string, TweenerType> kEasings = {
    {"in", EaseIn}, {"out", EaseOut}, {"inout", EaseInOut}};

TEST(TweenerTest, EveryCurveMatchesItsFormulasWorkedOutIndependently)
{
  std::string output;
  ASSERT_EQ(testsupport::RunToolForOutput(
                {"/usr/bin/python3", std::string(PEMTAR_TEST_DATA) + "/tweeners.py"}, output),
            0);

  std::set<std::tuple<std::string, std::string, float>> seen;
  std::istringstream lines(output);
  std::string name;
  std::string easing;
  float p = 0.0f;
  double expected = 0.0;
  // Reading stops at the end or at the first field that does not parse, so a cut-off output is
  // only noticed by the completeness check below.
  while (lines >> name >> easing >> p >> expected)
  {
    const auto curve = Curves().find(name);
    ASSERT_NE(curve, Curves().end()) << name;
    std::unique_ptr<Tweener> tweener = curve->second();
    tweener->SetEasing(kEasings.at(easing));
    EXPECT_NEAR(tweener->Tween(p, 0.0f, 1.0f, 1.0f), expected, 1e-5)
        << name << " " << easing << " p=" << p;
    // The points are quarters, which a float holds exactly, so a value parsed from text equals the
    // literal used in the lookup.
    seen.emplace(name, easing, p);
  }

  // The oracle answered for every curve, easing and point.
  for (const auto& [curve, factory] : Curves())
    for (const auto& [word, type] : kEasings)
      for (const float point : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        EXPECT_EQ(seen.count({curve, word, point}), 1u) << curve << " " << word << " " << point;
}

TEST(TweenerTest, StartChangeAndDurationScaleTheCurve)
{
  // Halfway through a 400 ms move from 10 by 30.
  CubicTweener cubic;
  cubic.SetEasing(EaseIn);
  // Time 200 of 400 is progress 0.5, and 0.5 cubed is 0.125, giving 10 + 3.75 = 13.75.
  EXPECT_NEAR(cubic.Tween(200.0f, 10.0f, 30.0f, 400.0f), 10.0f + 30.0f * 0.125f, 1e-4);
  BounceTweener bounce;
  EXPECT_NEAR(bounce.Tween(400.0f, 10.0f, 30.0f, 400.0f), 40.0f, 1e-4);
  ElasticTweener elastic;
  // The ends are checked on their own: the curve has to start at 10 and land on 10 + 30 = 40.
  EXPECT_FLOAT_EQ(elastic.Tween(0.0f, 10.0f, 30.0f, 400.0f), 10.0f);
  EXPECT_FLOAT_EQ(elastic.Tween(400.0f, 10.0f, 30.0f, 400.0f), 40.0f);
}

TEST(TweenerTest, OnlyInOutCurvesOfferAResumePoint)
{
  for (const auto& [name, factory] : Curves())
  {
    std::unique_ptr<Tweener> tweener = factory();
    // Has to be checked before the loop below changes the easing.
    EXPECT_EQ(tweener->GetEasing(), EaseOut) << name;
    for (const auto& [word, type] : kEasings)
    {
      tweener->SetEasing(type);
      // The linear curve has no resume point under any easing; the others have one for in-out
      // alone.
      EXPECT_EQ(tweener->HasResumePoint(), type == EaseInOut && name != "linear")
          << name << " " << word;
    }
  }
}

} // namespace

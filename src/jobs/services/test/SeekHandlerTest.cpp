/*
 * Drives CSeekHandler with actions and a hand-moved frame clock, and checks which seeks reach the
 * player. The service table reads its answers from g_world and records the player calls there, so
 * a test can change the player or the settings at any point. Delays and steps are different: the
 * handler takes those over in Configure, so a changed one needs Configure or OnSettingChanged
 * before it counts. OnAction gathers a seek, and Process carries it out once the delay has passed
 * on the frame clock.
 */
#include "jobs/services/SeekHandler.h"
#include "core/FrameClock.h"
#include "core/LocalizedStringServices.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"
#include "jobs/services/SeekHandlerServices.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// What the stand-in player and settings answer and record.
struct World
{
  bool playing = true;
  bool canSeek = true;
  bool audio = false;
  double totalTime = 600;
  float refreshRate = 50;
  std::map<std::string, int> ints;
  std::map<std::string, std::vector<int>> lists;
  std::vector<int> advancedSteps;
  std::vector<int64_t> seeks;
  std::vector<std::string> playerCalls;
};
// Global because the service lambdas capture nothing; they read it at each call, not when the
// table is built.
World g_world;

SeekHandlerServices TestServices()
{
  SeekHandlerServices s;
  s.isPlaying = [] { return g_world.playing; };
  s.canSeek = [] { return g_world.canSeek; };
  s.isPlayingAudio = [] { return g_world.audio; };
  s.getTotalTime = [] { return g_world.totalTime; };
  // In milliseconds, whereas the handler's sizes and steps are in seconds.
  s.seekTimeRelative = [](int64_t ms) { g_world.seeks.push_back(ms); };
  s.stepSeek = [](bool forward, bool large, bool chapter) {
    g_world.playerCalls.push_back(std::string("step ") + (forward ? "+" : "-") +
                                  (large ? " large" : "") + (chapter ? " chapter" : ""));
  };
  s.seekScene = [](bool forward) {
    g_world.playerCalls.push_back(forward ? "scene +" : "scene -");
  };
  s.getRefreshRate = [] { return g_world.refreshRate; };
  // A key that no test has set reads as 0, and a list as empty.
  s.getInt = [](const std::string& key) { return g_world.ints[key]; };
  s.getIntList = [](const std::string& key) { return g_world.lists[key]; };
  s.getSeekSteps = [] { return g_world.advancedSteps; };
  return s;
}

// An action of the id with the first amount and the repeat time: made from an
// analog key whose amount is its stick's deflection.
CAction SeekActionOf(int id, float amount, float repeat)
{
  const CKey key(KeyButtonLeftThumbStickRight, 0, 0, amount, 0, 0, 0, repeat);
  return CAction(id, "", key);
}

// Adds just a public default constructor, so the fixture can hold a handler by value and every
// test starts with a fresh one.
class TestSeekHandler : public CSeekHandler
{
public:
  TestSeekHandler() = default;
};

LocalizedStringServices Strings()
{
  LocalizedStringServices strings;
  strings.getLocalizedString = [](uint32_t id) -> std::string {
    switch (id)
    {
      case 14044:
        return "%i min";
      case 14045:
        return "%s %i sec";
      default:
        // As the binary's own strings, which other suites of it expect.
        return "string " + std::to_string(id);
    }
  };
  return strings;
}

// The handler measures on the frame clock, which the tests move by hand.
void AdvanceFrameClock(unsigned int ms)
{
  // Moves on from the current frame time, since the clock is static and carries over from one test
  // to the next.
  CFrameClock::AdvanceFrameClock(true, true, 0.0f, CFrameClock::GetFrameTime() + ms);
}

class SeekHandlerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The world must be filled before Configure, which reads the delays and steps.
    g_world = World();
    g_world.ints["videoplayer.seekdelay"] = 500;
    g_world.ints["musicplayer.seekdelay"] = 0;
    g_world.lists["videoplayer.seeksteps"] = {-60, -30, -10, 10, 30, 60};
    g_world.lists["musicplayer.seeksteps"] = {-5, 5};
    AdvanceFrameClock(1000);
    handler.Configure();
  }
  void Press(int direction)
  {
    EXPECT_TRUE(handler.OnAction(SeekActionOf(direction > 0 ? 20 : 21, 1.0f, 0)));
  }

  // Declared before the handler, so the services are in place when it is built and still there
  // when it is destroyed.
  testsupport::CScopedServices<SeekHandlerServices> m_services{TestServices()};
  TestSeekHandler handler;
};

TEST_F(SeekHandlerTest, PressesAreGatheredIntoOneSeekAfterTheDelay)
{
  struct Case
  {
    std::vector<int> presses;
    std::vector<int64_t> seeks;
  };
  // The net number of presses picks the step; steps are not added up. Two presses give 30, not 10
  // + 30, and two forward with one back give 10. Beyond the list the largest step repeats: the
  // fourth press makes 120 and the fifth 180. Presses that cancel out leave nothing to seek.
  const Case cases[] = {
      {{+1}, {10000}},         {{+1, +1}, {30000}},          {{-1, -1, -1}, {-60000}},
      {{+1, -1}, {}},          {{+1, +1, +1, +1}, {120000}}, {{+1, +1, +1, +1, +1}, {180000}},
      {{+1, +1, -1}, {10000}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::PrintToString(c.presses));
    g_world.seeks.clear();
    for (int press : c.presses)
    {
      Press(press);
      // Each press restarts the wait.
      AdvanceFrameClock(400);
      handler.Process();
    }
    EXPECT_TRUE(g_world.seeks.empty());
    EXPECT_EQ(handler.InProgress(), !c.seeks.empty());
    // 400 + 100 ms since the last press reaches the delay of 500 exactly, which is enough.
    AdvanceFrameClock(100);
    handler.Process();
    EXPECT_EQ(g_world.seeks, c.seeks);
    EXPECT_FALSE(handler.InProgress());
    // Back to zero, so the next row can use the same handler.
    EXPECT_EQ(handler.GetSeekSize(), 0);
  }
}

TEST_F(SeekHandlerTest, WithoutDelayAPressSeeksAtOnce)
{
  // Audio switches to the music settings, with no delay and steps of 5. SetUp has already
  // configured both kinds, so no new Configure is needed.
  g_world.audio = true;
  Press(+1);
  EXPECT_EQ(g_world.seeks, std::vector<int64_t>{5000});
  EXPECT_FALSE(handler.InProgress());
  Press(-1);
  // The count starts over after each seek; had the first press still counted, this one would have
  // cancelled it.
  EXPECT_EQ(g_world.seeks, (std::vector<int64_t>{5000, -5000}));
}

TEST_F(SeekHandlerTest, AnalogSeekCountsTheSquaredAmountAndWaitsHalfASecond)
{
  g_world.ints["videoplayer.seekdelay"] = 0;
  handler.Configure();

  // repeat 0.1: factor 10; full deflection on 600 s adds 60 s.
  EXPECT_TRUE(handler.OnAction(SeekActionOf(124, 1.0f, 0.1f)));
  // The squared amount times the factor is a percentage of the total time: 1 x 10 % of 600 s is
  // 60. Half deflection adds a quarter of that, 15.
  EXPECT_EQ(handler.GetSeekSize(), 60);
  EXPECT_TRUE(handler.OnAction(SeekActionOf(124, 0.5f, 0.1f)));
  EXPECT_EQ(handler.GetSeekSize(), 75);
  EXPECT_TRUE(handler.OnAction(SeekActionOf(125, -1.0f, 0.1f)));
  // The id sets the direction, as squaring loses the sign: the amount of -1 on 125 takes 60 off.
  EXPECT_EQ(handler.GetSeekSize(), 15);
  // Without a repeat time one frame counts: 100 / 50 Hz.
  EXPECT_TRUE(handler.OnAction(SeekActionOf(124, 1.0f, 0.0f)));
  // Factor 2 makes 2 % of 600 s, so 12 on top of 15.
  EXPECT_EQ(handler.GetSeekSize(), 27);
  // A resting stick is handled but changes nothing.
  EXPECT_TRUE(handler.OnAction(SeekActionOf(124, 0.0f, 0.1f)));
  EXPECT_EQ(handler.GetSeekSize(), 27);

  // The configured delay is 0, yet analog seeking waits: nothing at 499 ms, the seek at 500.
  AdvanceFrameClock(499);
  handler.Process();
  EXPECT_TRUE(g_world.seeks.empty());
  AdvanceFrameClock(1);
  handler.Process();
  EXPECT_EQ(g_world.seeks, std::vector<int64_t>{27000});
}

TEST_F(SeekHandlerTest, MissingStepsLogAndDoNotSeek)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  // Backward steps only, so a forward press is still handled, as Press expects, but finds no step.
  g_world.lists["videoplayer.seeksteps"] = {-10};
  handler.Configure();

  Press(+1);
  EXPECT_FALSE(handler.InProgress());
  AdvanceFrameClock(1000);
  handler.Process();
  EXPECT_TRUE(g_world.seeks.empty());
  EXPECT_TRUE(log.Has("SeekHandler - CSeekHandler::GetSeekStepSize - No video forward seek "
                      "steps configured."));
  // The only step repeats for each further press: 3 x -10.
  EXPECT_EQ(handler.GetSeekStepSize(CSeekHandler::Video, -3), -30);
}

TEST_F(SeekHandlerTest, ActionsAreRoutedOnlyWhileSeekable)
{
  const std::pair<int, const char*> routed[] = {{22, "step + large"}, {97, "step + large chapter"},
                                                {23, "step - large"}, {98, "step - large chapter"},
                                                {138, "scene +"},     {139, "scene -"}};
  for (const auto& [id, call] : routed)
  {
    g_world.playerCalls.clear();
    EXPECT_TRUE(handler.OnAction(SeekActionOf(id, 1.0f, 0)));
    EXPECT_EQ(g_world.playerCalls, std::vector<std::string>{call}) << id;
  }
  // An id that is not a seek action is left to others even while seeking is possible.
  EXPECT_FALSE(handler.OnAction(SeekActionOf(13, 1.0f, 0)));

  g_world.canSeek = false;
  EXPECT_FALSE(handler.OnAction(SeekActionOf(20, 1.0f, 0)));
  // Restored so that the next refusal can only come from nothing being played.
  g_world.canSeek = true;
  g_world.playing = false;
  EXPECT_FALSE(handler.OnAction(SeekActionOf(22, 1.0f, 0)));
  EXPECT_FALSE(handler.InProgress());
}

TEST_F(SeekHandlerTest, SettingChangeReconfiguresAndDropsTheGatheredSeek)
{
  Press(+1);
  ASSERT_TRUE(handler.InProgress());
  g_world.ints["videoplayer.seekdelay"] = 0;

  CSettingInt other("videoplayer.other");
  // Neither an unrelated setting nor a null one may disturb the gathered seek.
  handler.OnSettingChanged(&other);
  handler.OnSettingChanged(nullptr);
  EXPECT_TRUE(handler.InProgress());

  CSettingInt delay("videoplayer.seekdelay");
  handler.OnSettingChanged(&delay);
  EXPECT_FALSE(handler.InProgress());
  Press(+1);
  // A single seek of 10 s: the dropped press was never carried out, nor did it count towards this
  // one, which would have made 30.
  EXPECT_EQ(g_world.seeks, std::vector<int64_t>{10000});
}

TEST_F(SeekHandlerTest, SeekSecondsSeeksAtOnceAndDropsTheGatheredSeek)
{
  Press(+1);
  // Zero is no seek at all, so the gathered press survives it.
  handler.SeekSeconds(0);
  EXPECT_TRUE(handler.InProgress());
  handler.SeekSeconds(-7);
  EXPECT_EQ(g_world.seeks, std::vector<int64_t>{-7000});
  EXPECT_FALSE(handler.InProgress());
  // Well past the 500 ms delay, so a press still held back would show up here.
  AdvanceFrameClock(1000);
  handler.Process();
  EXPECT_EQ(g_world.seeks.size(), 1u);
}

TEST_F(SeekHandlerTest, StepsFillerRunsFromLargestBackToLargestForward)
{
  const testsupport::CScopedServices<LocalizedStringServices> strings(Strings());
  // Only forward steps are configured; the filler adds the negative mirror itself. 60 is still
  // shown in seconds, while 61 becomes whole minutes, "1 min", though its value stays 61.
  g_world.advancedSteps = {10, 60, 61, 1800};
  IntegerSettingOptions list;
  int current = 0;
  CSeekHandler::SeekStepsFiller(nullptr, list, current, nullptr);

  // A conversion the label cannot feed is left as text.
  const IntegerSettingOptions expected = {
      {"-30 min", -1800}, {"-1 min", -61},   {"-%s 60 sec", -60}, {"-%s 10 sec", -10},
      {"%s 10 sec", 10},  {"%s 60 sec", 60}, {"1 min", 61},       {"30 min", 1800}};
  EXPECT_EQ(list, expected);
}

} // namespace

#include "audio/engine/test/EngineTestSupport.h"

using namespace enginetest;

namespace
{

// Level at one frequency over the steady middle of what one channel heard.
double SteadyLevel(const Signal& out, unsigned channel, double frequency, double seconds)
{
  const size_t start = FirstSound(out) + out.rate / 10;
  return Level(out, channel, frequency, start, static_cast<size_t>(out.rate * seconds));
}

TEST_F(EngineTest, TwoStreamsOfDifferentRatesAndLayoutsMixAtTheirOwnLevels)
{
  const Signal stereo = Sine(44100, 2, 1000, 0.25, 1.0);
  // FL and FR only, so the down-mix adds nothing of the other channels.
  const Signal surround = Sine(48000, 6, 3000, 0.25, 1.0, {0, 1});
  const CAEChannelInfo layout51(AE_CH_LAYOUT_5_1);

  Start("alone-a.raw");
  Play(Make(stereo, CAEChannelInfo(AE_CH_LAYOUT_2_0)), stereo);
  const Signal aloneA = Output();

  Start("alone-b.raw");
  Play(Make(surround, layout51), surround);
  const Signal aloneB = Output();

  Start("mix.raw");
  IAEStream* a = Make(stereo, CAEChannelInfo(AE_CH_LAYOUT_2_0), AESTREAM_PAUSED);
  IAEStream* b = Make(surround, layout51, AESTREAM_PAUSED);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both hold their first tenth of a second before they resume, so that a
  // feeding thread scheduled late cannot start one after the other.
  ASSERT_TRUE(Feed(a, stereo, 0, stereo.rate / 10));
  ASSERT_TRUE(Feed(b, surround, 0, surround.rate / 10));
  std::thread feedB([&] { Feed(b, surround, surround.rate / 10); });
  a->Resume();
  b->Resume();
  ASSERT_TRUE(Feed(a, stereo, stereo.rate / 10));
  feedB.join();
  a->Drain(true);
  b->Drain(true);
  const Signal mix = Output();

  for (unsigned channel : {0u, 1u})
  {
    const double a1 = SteadyLevel(aloneA, channel, 1000, 0.5);
    const double b1 = SteadyLevel(aloneB, channel, 3000, 0.5);
    EXPECT_GT(a1, 0.2);
    EXPECT_GT(b1, 0.01);
    EXPECT_NEAR(Db(SteadyLevel(mix, channel, 1000, 0.5) / a1), 0.0, 0.1) << channel;
    EXPECT_NEAR(Db(SteadyLevel(mix, channel, 3000, 0.5) / b1), 0.0, 0.1) << channel;
  }
}

} // namespace

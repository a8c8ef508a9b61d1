/*
 * Checks the bookkeeping of CEngineStats with hand-made numbers, without an engine or a sink.
 * AddSamples raises the count of buffered samples, UpdateSinkDelay lowers it by what the sink has
 * written and keeps the sink's latest report, and the getters combine the two into delays, cache
 * times and the playing time stamp. Reset comes first in each case because it sets the rate that
 * turns samples into seconds. The last case runs the writers and the readers at the same time.
 */
#include "audio/engine/EngineStats.h"
#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/ActiveAEBufferPool.h"
#include "audio/streams/ActiveAEBufferPoolResample.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace ActiveAE;

namespace
{

// Puts the time stamp ageNs into the past, so a report can look old without any sleeping.
AEDelayInfo Delay(double seconds, double maxCorrection, int64_t ageNs)
{
  AEDelayInfo info;
  info.delay = seconds;
  info.maxCorrection = maxCorrection;
  info.tick = AEPerformanceCounter() - ageNs;
  return info;
}

TEST(EngineStats, WaterLevelAndSinkReports)
{
  testsupport::CLogCapture log;
  CEngineStats stats;
  stats.Reset(48000);
  stats.AddSamples(4800, {});
  // 4800 samples at 48000 Hz are 0.1 s. The report below takes off 1200, and the 3600 left are
  // 0.075 s.
  EXPECT_FLOAT_EQ(stats.GetWaterLevel(), 0.1f);

  stats.UpdateSinkDelay(Delay(0.05, 0.0, 0), 1200, 7000, 0);
  EXPECT_FLOAT_EQ(stats.GetWaterLevel(), 0.075f);

  AEDelayInfo delay;
  stats.GetDelay(delay);
  // The sink's own 0.05 s comes on top of the buffered time. A maximum correction of 0 keeps the
  // time since the report out of the sum, so the narrow tolerance holds.
  EXPECT_NEAR(delay.delay, 0.05 + 0.075, 1e-9);

  // More played than buffered: logged, the count stays, the report counts.
  stats.UpdateSinkDelay(Delay(0.02, 0.0, 0), 5000, 8000, 0);
  EXPECT_TRUE(log.Has("CEngineStats::UpdateSinkDelay - inconsistency in buffer time"));
  EXPECT_FLOAT_EQ(stats.GetWaterLevel(), 0.075f);
  stats.GetDelay(delay);
  EXPECT_NEAR(delay.delay, 0.02 + 0.075, 1e-9);
}

// A drain waits for the mark of its last mixed samples: out once the sink
// has written up to it, or at once when a reset forgot what was travelling.
TEST(EngineStats, AMarkIsOutOnceWrittenOrForgotten)
{
  CEngineStats stats;
  stats.Reset(48000);
  stats.AddSamples(960, {});
  stats.AddSamples(960, {});
  // The mark stands at 1920 samples. The first report of 960 does not reach it, the second does,
  // and the block added below stays behind it.
  const uint64_t mark = stats.AddedMark();
  stats.AddSamples(960, {});
  EXPECT_FALSE(stats.IsOut(mark));
  stats.UpdateSinkDelay(Delay(0.02, 0.0, 0), 960, 0, 0);
  EXPECT_FALSE(stats.IsOut(mark));
  stats.UpdateSinkDelay(Delay(0.02, 0.0, 0), 960, 0, 0);
  EXPECT_TRUE(stats.IsOut(mark));
  EXPECT_FALSE(stats.IsOut(stats.AddedMark()));

  stats.Reset(48000);
  EXPECT_TRUE(stats.IsOut(stats.AddedMark()));
}

TEST(EngineStats, ClockIdsAndPlayingPts)
{
  CEngineStats stats;
  stats.Reset(48000);
  EXPECT_EQ(stats.NewClockId(), 1);
  EXPECT_EQ(stats.NewClockId(), 2);

  // 0.05 s queued, stamped 0.02 s ago, at most 0.01 s corrected: 40 ms on.
  stats.UpdateSinkDelay(Delay(0.05, 0.01, AEPerformanceFrequency / 50), 0, 10000, 2);
  // Taking off the full 20 ms of age would give 10030, so 10040 shows that the limit of 10 ms was
  // applied.
  EXPECT_EQ(stats.GetPlayingPts(), 10040);

  // Another clock's buffer: nothing is known to play.
  stats.UpdateSinkDelay(Delay(0.05, 0.01, 0), 0, 10000, 1);
  EXPECT_EQ(stats.GetPlayingPts(), 0);

  stats.UpdateSinkDelay(Delay(0.05, 0.01, 0), 0, 10000, 2);
  // A playing time must be known first, or the 0 after the new clock id would prove nothing.
  EXPECT_NE(stats.GetPlayingPts(), 0);
  stats.NewClockId();
  EXPECT_EQ(stats.GetPlayingPts(), 0);

  stats.Reset(44100);
  EXPECT_EQ(stats.GetClockId(), 0);
  EXPECT_FALSE(stats.IsSuspended());
}

TEST(EngineStats, StreamDelayAndCacheTime)
{
  const AEAudioFormat format = [] {
    AEAudioFormat f;
    f.m_dataFormat = AE_FMT_FLOAT;
    f.m_sampleRate = 48000;
    f.m_channelLayout = CAEChannelInfo(AE_CH_LAYOUT_2_0);
    f.m_frames = 1024;
    return f;
  }();
  CActiveAEBufferPool input(format);
  ASSERT_TRUE(input.Allocate(0));
  CActiveAEBufferPoolResample stage(format, format, AE_QUALITY_MEDIUM);
  ASSERT_TRUE(stage.Configure(0, false, false, true, false));

  // 480 frames in the stage, 960 waiting before it: 0.03 s.
  AESampleBuffer* staged = input.TakeFreeBuffer();
  staged->pkt->nbSamples = 480;
  stage.m_inputSamples.push_back(staged);
  AEStreamTimes stream;
  stream.processingBuffers = &stage;
  AESampleBuffer* waiting = input.TakeFreeBuffer();
  waiting->pkt->nbSamples = 960;
  stream.processingSamples.push_back(waiting);
  stream.resampleRatio = 2.0;

  CEngineStats stats;
  stats.Reset(48000);
  stats.SetSinkLatency(0.1f);
  // Passing the stream in makes this call refresh its bufferedTime: 480 + 960 samples at 48000 Hz
  // are 0.03 s.
  stats.AddSamples(4800, {&stream});
  EXPECT_NEAR(stream.bufferedTime, 0.03f, 1e-6f);
  EXPECT_NEAR(stats.GetCacheTime(&stream), 0.13f, 1e-6f);

  AEDelayInfo delay;
  stats.GetStreamDelay(delay, &stream);
  // The ratio of 2.0 halves the stream's 0.03 s to 0.015 s here, giving 0.215 s in all, whereas
  // the cache time above takes the 0.03 s in full.
  EXPECT_NEAR(delay.delay, 0.1 + 0.1 + 0.03 / 2.0, 1e-6);
  stage.Flush();
  // This buffer was never in the stage, so the flush does not reach it and it is given back by
  // hand.
  waiting->Unref();
}

TEST(EngineStats, FourThreadsAtOnce)
{
  CEngineStats stats;
  stats.Reset(48000);
  AEStreamTimes stream;
  constexpr int rounds = 2000;
  std::vector<std::thread> threads;
  // The engine adds, the sink reports, two clients ask.
  threads.emplace_back([&] {
    for (int i = 0; i < rounds; ++i)
      stats.AddSamples(480, {&stream});
  });
  threads.emplace_back([&] {
    int reported = 0;
    while (reported < rounds)
    {
      // Reports 480 samples only when 0.01 s is buffered, so the sink never claims more than was
      // added. Checking first and reporting afterwards works because no other thread lowers the
      // level.
      if (stats.GetWaterLevel() >= 0.01f)
      {
        stats.UpdateSinkDelay(Delay(0.05, 0.01, 0), 480, 1000 + reported, 0);
        ++reported;
      }
      else
      {
        std::this_thread::yield();
      }
    }
  });
  for (int client = 0; client < 2; ++client)
  {
    threads.emplace_back([&] {
      for (int i = 0; i < rounds; ++i)
      {
        AEDelayInfo delay;
        stats.GetStreamDelay(delay, &stream);
        EXPECT_GE(delay.delay, 0.0);
        EXPECT_GE(stats.GetCacheTime(&stream), 0.0f);
        EXPECT_GE(stats.GetPlayingPts(), 0);
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  // Both sides moved 2000 times 480 samples, so a lost update would leave a remainder here.
  EXPECT_FLOAT_EQ(stats.GetWaterLevel(), 0.0f);
}

} // namespace

/*
 * Follows reference-counted sample buffers from a pool's free queue through a conversion stage and
 * back. A test takes a buffer from an input pool, pushes it onto the stage's m_inputSamples, calls
 * ProcessBuffers and reads m_outputSamples; Flush or Unref then gives buffers back to the pool
 * they came from. The free counts of both pools therefore show whether a reference was lost or
 * dropped twice. Conversions run on the real FFmpeg resampler, except where a test puts a failing
 * one in its place or installs a stub DSP service.
 */
#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/ActiveAEBufferPool.h"
#include "audio/streams/ActiveAEBufferPoolResample.h"
#include "audio/streams/ActiveAEResampleFFMPEG.h"
#include "audio/streams/AudioDSPServices.h"
#include "testsupport/ScopedServices.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

extern "C"
{
#include <libavutil/samplefmt.h>
}

using namespace ActiveAE;

namespace
{

AEAudioFormat Format(AEDataFormat dataFormat, unsigned rate, AEStdChLayout layout, unsigned frames)
{
  AEAudioFormat format;
  format.m_dataFormat = dataFormat;
  format.m_sampleRate = rate;
  format.m_channelLayout = CAEChannelInfo(layout);
  format.m_frames = frames;
  // Counts samples over all channels: 1024 frames of stereo give 2048.
  format.m_frameSamples = frames * format.m_channelLayout.Count();
  return format;
}

// A buffer of the input pool holding frames of a constant value.
AESampleBuffer* Filled(CActiveAEBufferPool& pool, int frames, int64_t timestamp, int clockId = 3)
{
  // The buffer arrives with one reference, which the caller passes on by queueing it. The pool
  // must still have a free buffer; Allocate(0) provides five.
  AESampleBuffer* buffer = pool.TakeFreeBuffer();
  EXPECT_NE(buffer, nullptr);
  AEPacket& packet = *buffer->pkt;
  auto* samples = reinterpret_cast<int16_t*>(packet.data[0]);
  // The pool must be interleaved 16-bit, so that plane 0 holds every channel: 1024 stereo frames
  // are 2048 values.
  for (int i = 0; i < frames * packet.config.channels; ++i)
    samples[i] = 8000;
  // Frames per channel, not the number of values written above.
  packet.nbSamples = frames;
  buffer->timestamp = timestamp;
  buffer->clockId = clockId;
  return buffer;
}

TEST(BufferPool, CountsFormatsAndReturns)
{
  struct Case
  {
    unsigned total;
    size_t buffers;
  };
  // The totals are milliseconds. A buffer of 1024 frames at 48 kHz lasts 21.33 ms, and the counts
  // fit that length cut to 21: 105 needs exactly 5 buffers, 106 a sixth, 200 needs 10. A total of
  // 0 still gives the minimum of 5.
  for (const Case& c : {Case{0, 5}, Case{200, 10}, Case{105, 5}, Case{106, 6}})
  {
    CActiveAEBufferPool pool(Format(AE_FMT_FLOAT, 48000, AE_CH_LAYOUT_2_0, 1024));
    ASSERT_TRUE(pool.Allocate(c.total));
    EXPECT_EQ(pool.AllBufferCount(), c.buffers) << c.total;
    EXPECT_EQ(pool.FreeBufferCount(), c.buffers) << c.total;
  }

  // A pass-through format is stored as 16-bit words, so the pool reports S16NE and two bytes per
  // sample although DTS was asked for.
  CActiveAEBufferPool raw(Format(AE_FMT_DTS, 48000, AE_CH_LAYOUT_2_0, 1024));
  EXPECT_EQ(raw.GetFormat().m_dataFormat, AE_FMT_S16NE);
  ASSERT_TRUE(raw.Allocate(0));

  AESampleBuffer* buffer = raw.TakeFreeBuffer();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->refCount, 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer->pkt->data[0]) % 16, 0u);
  EXPECT_EQ(buffer->pkt->bytesPerSample, 2);
  buffer->pkt->nbSamples = 100;
  // The count goes to 2, so the first Unref leaves the buffer in use with 4 of 5 free. Only the
  // second returns it, which also resets its frame count to 0.
  buffer->Acquire();
  buffer->Unref();
  EXPECT_EQ(raw.FreeBufferCount(), 4u);
  buffer->Unref();
  EXPECT_EQ(raw.FreeBufferCount(), 5u);
  EXPECT_EQ(buffer->pkt->nbSamples, 0);
  // Once more does not put it in the free queue twice.
  buffer->Unref();
  EXPECT_EQ(raw.FreeBufferCount(), 5u);

  // Five takes empty the queue and the sixth gives null. Had the extra Unref queued the buffer
  // again, the sixth take would succeed.
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(raw.TakeFreeBuffer(), nullptr);
  EXPECT_EQ(raw.TakeFreeBuffer(), nullptr);
}

TEST(BufferPool, AFailedAllocationIsReported)
{
  // Beyond what FFmpeg's sample allocator accepts.
  const AEAudioFormat huge = Format(AE_FMT_FLOAT, 48000, AE_CH_LAYOUT_7_1, 1u << 30);
  // 2^30 frames of eight 4-byte channels come to 2^35 bytes, more than an int can count. The
  // failure must leave no buffer in the pool.
  CActiveAEBufferPool pool(huge);
  EXPECT_FALSE(pool.Allocate(0));
  EXPECT_EQ(pool.AllBufferCount(), 0u);

  // Here the oversized format is the stage's output, so its own pool fails and Configure has to
  // pass that on.
  CActiveAEBufferPoolResample stage(Format(AE_FMT_S16NE, 44100, AE_CH_LAYOUT_2_0, 1024), huge,
                                    AE_QUALITY_MEDIUM);
  EXPECT_FALSE(stage.Configure(0, false, false, true, false));
}

TEST(ResampleStage, PassesEqualFormatsThrough)
{
  const AEAudioFormat format = Format(AE_FMT_FLOAT, 48000, AE_CH_LAYOUT_2_0, 1024);
  CActiveAEBufferPool input(format);
  ASSERT_TRUE(input.Allocate(0));
  CActiveAEBufferPoolResample stage(format, format, AE_QUALITY_MEDIUM);
  ASSERT_TRUE(stage.Configure(0, false, false, true, false));
  EXPECT_FALSE(stage.HasResampler());
  // With no input queued there is no work, which the return value reports as false. Drive relies
  // on this to stop.
  EXPECT_FALSE(stage.ProcessBuffers());

  AESampleBuffer* first = input.TakeFreeBuffer();
  first->timestamp = 1000;
  first->clockId = 2;
  stage.m_inputSamples.push_back(first);
  // A timestamp of 0 means that none is given: the same buffer moves to the output with its own
  // time and clock.
  EXPECT_TRUE(stage.ProcessBuffers(0));
  ASSERT_EQ(stage.m_outputSamples.size(), 1u);
  EXPECT_EQ(stage.m_outputSamples.front(), first);
  EXPECT_EQ(first->timestamp, 1000);
  EXPECT_EQ(first->clockId, 2);

  AESampleBuffer* second = input.TakeFreeBuffer();
  second->timestamp = 1000;
  second->clockId = 2;
  stage.m_inputSamples.push_back(second);
  // A timestamp other than 0 replaces the buffer's own, and since that time no longer belongs to
  // clock 2 the id becomes -1.
  EXPECT_TRUE(stage.ProcessBuffers(5000));
  EXPECT_EQ(second->timestamp, 5000);
  EXPECT_EQ(second->clockId, -1);

  // Half of the first buffer, half of the second: 0.0107 s each.
  first->pkt->nbSamples = 512;
  second->pkt->nbSamples = 512;
  EXPECT_NEAR(stage.QueuedSeconds(), 2 * 512.0 / 48000, 1e-6);

  // The queued outputs are the input pool's own buffers, passed along without a copy, so the flush
  // must bring that pool back to five.
  stage.Flush();
  EXPECT_TRUE(stage.m_outputSamples.empty());
  EXPECT_EQ(input.FreeBufferCount(), 5u);
}

// 44.1 kHz stereo S16 in, 48 kHz stereo float out, as the engine drives a
// stream's stage.
class ConvertingStage : public ::testing::Test
{
protected:
  ConvertingStage()
      : m_input(Format(AE_FMT_S16NE, 44100, AE_CH_LAYOUT_2_0, 1024)),
        m_stage(Format(AE_FMT_S16NE, 44100, AE_CH_LAYOUT_2_0, 1024),
                Format(AE_FMT_FLOAT, 48000, AE_CH_LAYOUT_2_0, 1024), AE_QUALITY_MEDIUM)
  {
    // Fatal assertions cannot be used in a constructor, hence EXPECT for both calls.
    EXPECT_TRUE(m_input.Allocate(0));
    EXPECT_TRUE(m_stage.Configure(0, false, false, true, false));
  }

  // Runs the stage until it has nothing to do.
  void Drive()
  {
    // The limit of 100 keeps a stage that reports work forever from hanging the test.
    for (int i = 0; i < 100 && m_stage.ProcessBuffers(); ++i)
    {}
  }

  int OutputFrames() const
  {
    int frames = 0;
    for (const AESampleBuffer* buffer : m_stage.m_outputSamples)
      frames += buffer->pkt->nbSamples;
    return frames;
  }

  // Declared before m_stage and so destroyed after it: the stage may still queue buffers of this
  // pool when it goes.
  CActiveAEBufferPool m_input;
  CActiveAEBufferPoolResample m_stage;
};

TEST_F(ConvertingStage, ConvertsAndCarriesTimestamps)
{
  ASSERT_TRUE(m_stage.HasResampler());
  // 1024 frames at 44.1 kHz last 23.2 ms, so the stamps 10000 and 10023 describe two buffers
  // without a gap.
  m_stage.m_inputSamples.push_back(Filled(m_input, 1024, 10000));
  m_stage.m_inputSamples.push_back(Filled(m_input, 1024, 10023));
  Drive();
  EXPECT_EQ(m_input.FreeBufferCount(), 5u);
  ASSERT_FALSE(m_stage.m_outputSamples.empty());
  const AESampleBuffer* out = m_stage.m_outputSamples.front();
  EXPECT_EQ(out->pkt->config.sampleRate, 48000);
  EXPECT_EQ(out->clockId, 3);
  // The timestamp holds at the offset frame; the first frame comes out
  // near the first input's timestamp. A packet's 23 ms count, not only
  // whole seconds of it.
  EXPECT_NEAR(out->timestamp - out->pkt_start_offset * 1000.0 / 48000, 10000.0, 2.0);
  // The stage keeps the end of the last input, not its start: 10023 plus 23 ms is 10046.
  EXPECT_NEAR(static_cast<double>(m_stage.m_lastTimestampMs), 10023 + 23, 1.0);
  // Nothing has been taken out yet, so both inputs still count, 46.4 ms in all, as converted
  // frames or as what the resampler holds.
  EXPECT_NEAR(m_stage.QueuedSeconds(), 2048.0 / 44100, 0.002);

  // A value of 8000 / 32768 arrives as float.
  const float* samples = reinterpret_cast<const float*>(out->pkt->data[0]);
  // The left channel of frame 512, far enough in that the filter's start no longer affects the
  // constant level of about 0.244.
  EXPECT_NEAR(samples[2 * 512], 8000.0f / 32768, 0.01f);

  // A timestamp handed in wins over the buffers' and clears the clock.
  m_stage.m_inputSamples.push_back(Filled(m_input, 1024, 99));
  m_stage.ProcessBuffers(50000);
  EXPECT_EQ(m_stage.m_lastTimestampMs, 50000 + 23);
  EXPECT_EQ(m_stage.m_outputSamples.back()->clockId, -1);

  // The flush also gives up the buffer being filled, so both pools are complete again and no time
  // is left queued.
  m_stage.Flush();
  EXPECT_TRUE(m_stage.m_outputSamples.empty());
  EXPECT_EQ(m_stage.m_procSample, nullptr);
  EXPECT_EQ(m_stage.FreeBufferCount(), m_stage.AllBufferCount());
  EXPECT_EQ(m_input.FreeBufferCount(), 5u);
  EXPECT_FLOAT_EQ(m_stage.QueuedSeconds(), 0.0f);
}

TEST_F(ConvertingStage, PadsTheLastBufferWhileDraining)
{
  m_stage.m_padPackets = true;
  // 300 frames become about 327 at 48 kHz, well short of the 1024 a buffer holds, so the result
  // stays in m_procSample.
  m_stage.m_inputSamples.push_back(Filled(m_input, 300, 1000));
  Drive();
  // Padding holds buffers until they are full.
  EXPECT_TRUE(m_stage.m_outputSamples.empty());
  ASSERT_NE(m_stage.m_procSample, nullptr);

  // What the resampler made of the 300 frames, and what it still holds.
  const float held = m_stage.QueuedSeconds();
  EXPECT_NEAR(held, 300.0 / 44100, 0.002);

  // Draining takes the rest out of the resampler and lets the part-filled buffer go to the output.
  m_stage.m_draining = true;
  Drive();
  ASSERT_EQ(m_stage.m_outputSamples.size(), 1u);
  const AEPacket& packet = *m_stage.m_outputSamples.front()->pkt;
  EXPECT_GT(packet.nbSamples, 300);
  EXPECT_LT(packet.nbSamples, 1024);
  // Two float channels take 8 bytes a frame, so 326 frames would end at byte 2608. From there to
  // lineSize the buffer must be zero, whatever an earlier use left in it.
  const int used = packet.nbSamples * 8;
  for (int i = used; i < packet.lineSize; ++i)
    ASSERT_EQ(packet.data[0][i], 0) << i;

  // Drained: an output without frames goes back to the pool.
  const size_t freeBefore = m_stage.FreeBufferCount();
  EXPECT_FALSE(m_stage.ProcessBuffers());
  EXPECT_EQ(m_stage.m_outputSamples.size(), 1u);
  EXPECT_EQ(m_stage.FreeBufferCount(), freeBefore);
}

// A resampler that fails its next conversions.
class FailingResampler : public IAEResample
{
public:
  const char* Name() override { return "failing"; }
  bool Init(uint64_t, int, int, int, int, int, uint64_t, int, int, int, int, int, bool, bool,
            const CAEChannelInfo*, AEQuality, bool) override
  {
    return true;
  }
  // A negative result is what the stage treats as a failed conversion.
  int Resample(uint8_t**, int, uint8_t**, int, double) override { return -1; }
  // Nothing pending and nothing buffered makes this resampler look idle, so that a rebuild need
  // not wait for it.
  int64_t PendingDelay(int64_t) override { return 0; }
  int BufferedOutputFrames() override { return 0; }
  bool NeedsInput(int) override { return true; }
  int OutputFramesFor(int, int, int) override { return 0; }
  int InputBytes(int) override { return 0; }
  int OutputBytes(int) override { return 0; }
};

TEST_F(ConvertingStage, RebuildsTheResamplerAfterAFailedConversion)
{
  m_stage.m_resampler = std::make_unique<FailingResampler>();
  m_stage.m_inputSamples.push_back(Filled(m_input, 1024, 1000));
  m_stage.m_inputSamples.push_back(Filled(m_input, 1024, 1023));
  // The failed conversion drops its input and asks for a rebuild; the
  // stage was idle, so the rebuild follows in the same run.
  EXPECT_TRUE(m_stage.ProcessBuffers());
  // Two of the five buffers were queued. The failed one is back in its pool and the other still
  // waits as input, which makes four free.
  EXPECT_EQ(m_input.FreeBufferCount(), 4u);
  EXPECT_FALSE(m_stage.m_rebuildResampler);
  ASSERT_TRUE(m_stage.HasResampler());
  EXPECT_STREQ(m_stage.m_resampler->Name(), "ActiveAEResampleFFMPEG");

  // The new resampler converts the rest.
  Drive();
  EXPECT_EQ(m_input.FreeBufferCount(), 5u);
  EXPECT_TRUE(m_stage.m_inputSamples.empty());
}

TEST_F(ConvertingStage, ARebuildWaitsForTheResamplerToRunIdle)
{
  m_stage.m_inputSamples.push_back(Filled(m_input, 1024, 1000));
  // One pass leaves filter history in the resampler, so it is not idle when the rebuild is
  // requested.
  ASSERT_TRUE(m_stage.ProcessBuffers());
  // Kept only to compare addresses; the rebuild destroys the object.
  IAEResample* before = m_stage.m_resampler.get();
  m_stage.m_rebuildResampler = true;
  // Input waits while the old resampler gives out what it holds.
  m_stage.m_inputSamples.push_back(Filled(m_input, 1024, 1023));
  int runs = 0;
  // The body also runs after the pass that swaps the resampler, so even that pass must leave the
  // new input queued. Twenty passes bound the wait.
  while (m_stage.m_resampler.get() == before && runs < 20 && m_stage.ProcessBuffers())
  {
    EXPECT_EQ(m_stage.m_inputSamples.size(), 1u);
    ++runs;
  }
  EXPECT_NE(m_stage.m_resampler.get(), before);
  EXPECT_FALSE(m_stage.m_rebuildResampler);
  Drive();
  EXPECT_TRUE(m_stage.m_inputSamples.empty());
}

TEST(ResampleStage, WithoutTheDspManagerNoChainRuns)
{
  const AEAudioFormat format = Format(AE_FMT_FLOAT, 48000, AE_CH_LAYOUT_2_0, 1024);
  CActiveAEBufferPoolResample stage(format, format, AE_QUALITY_MEDIUM);
  // The last argument asks for DSP processing. Without a DSP manager the stage must still
  // configure, just without a chain.
  ASSERT_TRUE(stage.Configure(0, false, false, true, true));
  EXPECT_FALSE(stage.m_dspActive);
  EXPECT_FALSE(stage.HasResampler());
  EXPECT_FALSE(stage.HasDspOutputPool());
}

TEST(ResampleStage, AChainStartedByARebuildGetsItsOutputPool)
{
  // The DSP manager is not built yet: a chain that only changes the rate.
  testsupport::CScopedServices<AudioDSPServices> dsp;
  dsp.Update([](AudioDSPServices& table) {
    // The stub accepts every stream as id 7 and reports an output like its input, but in float at
    // 96 kHz. It leaves the process pointer untouched.
    table.createDSPs = [](int& streamId, std::shared_ptr<CActiveAEDSPProcess>&,
                          const AEAudioFormat& input, const AEAudioFormat&, bool, AEQuality, int,
                          int, int, bool, AEAudioFormat& chainOutput) {
      streamId = 7;
      chainOutput = input;
      chainOutput.m_sampleRate = 96000;
      chainOutput.m_dataFormat = AE_FMT_FLOAT;
      return true;
    };
  });

  const AEAudioFormat format = Format(AE_FMT_FLOAT, 48000, AE_CH_LAYOUT_2_0, 1024);
  CActiveAEBufferPoolResample stage(format, format, AE_QUALITY_MEDIUM);
  ASSERT_TRUE(stage.Configure(0, false, false, true, false));
  ASSERT_FALSE(stage.HasDspOutputPool());

  // Configure ran without DSP and made no output pool for a chain, so the rebuild has to create
  // it.
  stage.m_rebuildDsp = true;
  EXPECT_TRUE(stage.ProcessBuffers());
  EXPECT_TRUE(stage.m_dspActive);
  EXPECT_EQ(stage.m_dspStreamId, 7);
  EXPECT_TRUE(stage.HasDspOutputPool());
  // The resampler now takes the chain's output. With 96 kHz in and 48 kHz out it is needed,
  // although the stage's formats were equal at first.
  EXPECT_EQ(stage.m_inputFormat.m_sampleRate, 96000u);
  EXPECT_TRUE(stage.HasResampler());
}

} // namespace

namespace
{

// Packets that leave outputs part-filled make the stage skip input while the
// resampler gives out what it holds; the audio must run on unbroken.
TEST_F(ConvertingStage, SkippedInputLeavesTheAudioUnbroken)
{
  // 7000 stereo frames; i / 2 is the frame, so both channels carry the same value. 0.07 radians a
  // frame is about 491 Hz at 44.1 kHz.
  std::vector<int16_t> tone(2 * 7000);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<int16_t>(12000 * std::sin(static_cast<double>(i / 2) * 0.07));

  // The same conversion in one piece.
  CActiveAEResampleFFMPEG whole;
  // These settings must agree with the fixture's stage, or the exact comparison below could not
  // hold. 0x3 is the stereo channel mask.
  ASSERT_TRUE(whole.Init(0x3, 2, 48000, AV_SAMPLE_FMT_FLT, 32, 0, 0x3, 2, 44100, AV_SAMPLE_FMT_S16,
                         16, 0, false, true, nullptr, AE_QUALITY_MEDIUM, false));
  // 7000 frames become at most about 7619 at 48 kHz, so 8000 leave room. The resize below cuts the
  // vector to what really came out.
  std::vector<float> expected(2 * 8000);
  uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(expected.data())};
  uint8_t* src[1] = {reinterpret_cast<uint8_t*>(tone.data())};
  expected.resize(2 * static_cast<size_t>(whole.Resample(dst, 8000, src, 7000, 1.0)));

  std::vector<float> ours;
  // Copies the finished audio and returns each buffer; without the Unref the stage's pool would
  // run dry during the 70 rounds.
  auto collect = [&] {
    for (AESampleBuffer* buffer : m_stage.m_outputSamples)
    {
      const auto* samples = reinterpret_cast<const float*>(buffer->pkt->data[0]);
      ours.insert(ours.end(), samples, samples + 2 * buffer->pkt->nbSamples);
      buffer->Unref();
    }
    m_stage.m_outputSamples.clear();
  };
  m_stage.m_padPackets = true;
  // 100 frames become about 109, so an output of 1024 fills up in the middle of the tenth packet.
  // That is the case in which input is held back.
  for (int start = 0; start < 7000; start += 100)
  {
    AESampleBuffer* buffer = Filled(m_input, 100, 1000);
    std::copy(tone.begin() + 2 * start, tone.begin() + 2 * (start + 100),
              reinterpret_cast<int16_t*>(buffer->pkt->data[0]));
    m_stage.m_inputSamples.push_back(buffer);
    Drive();
    collect();
  }
  // The last part-filled buffer stays in the stage, so only the common length is compared; this
  // keeps that length from being trivially short.
  ASSERT_GT(ours.size(), expected.size() / 2);
  // Exact equality, because one lost or repeated frame would shift every sample after it.
  for (size_t i = 0; i < std::min(ours.size(), expected.size()); ++i)
    ASSERT_EQ(ours[i], expected[i]) << "sample " << i;
}

} // namespace

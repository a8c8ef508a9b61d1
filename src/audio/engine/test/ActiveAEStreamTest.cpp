/*
 * Checks the feeder's side of a stream: how AddData fills and stamps buffers, reorders channels,
 * and which control values are kept. No engine thread runs, so the fixture does that part itself.
 * Make builds a stream with its buffer pool and remapper, Offer passes it an empty buffer through
 * the port, and Returned collects the ones it has filled. AddData has to be called between the
 * last two, on the test's own thread.
 */
#include "audio/engine/ActiveAEStream.h"
#include "audio/engine/ActiveAE.h"
#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/ActiveAEBufferPool.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace ActiveAE;

namespace
{

// A stream made by an engine whose thread is not running: the test plays
// the engine's side of the stream port.
class CPortEngine : public CActiveAE
{
public:
  using CActiveAE::CreateStream;
};

class StreamTest : public ::testing::Test
{
protected:
  CActiveAEStream* Make(const CAEChannelInfo& layout, AEDataFormat format = AE_FMT_FLOAT)
  {
    return Make(m_engine, layout, format);
  }
  static CActiveAEStream* Make(CPortEngine& engine, const CAEChannelInfo& layout,
                               AEDataFormat format)
  {
    // Both the pool and the remapper depend on the stream's format, so they are set up after
    // CreateStream. A buffer holds 100 frames, the number the tests below count with.
    MsgStreamNew msg;
    msg.format.m_dataFormat = format;
    msg.format.m_sampleRate = 48000;
    msg.format.m_channelLayout = layout;
    msg.format.m_frameSize = 4 * layout.Count();
    msg.format.m_frames = 100;
    CActiveAEStream* stream = engine.CreateStream(msg);
    if (!stream)
      return nullptr;
    stream->m_inputBuffers = std::make_unique<CActiveAEBufferPool>(stream->m_format);
    stream->m_inputBuffers->Allocate(0);
    stream->InitRemapper();
    return stream;
  }

  // Plays the engine handing over an empty buffer. The message carries the pointer, not the
  // samples, and is sent before the count goes up, so a counted buffer is already waiting in the
  // port.
  static void Offer(CActiveAEStream* stream)
  {
    AESampleBuffer* buffer = stream->m_inputBuffers->TakeFreeBuffer();
    stream->m_streamPort->SendInMessage(CActiveAEDataProtocol::STREAMBUFFER, &buffer,
                                        sizeof(buffer));
    CScopedLock lock(stream->m_streamLock);
    stream->m_streamFreeBuffers++;
  }

  // The buffers the stream handed back, in order.
  static std::vector<AESampleBuffer*> Returned(CActiveAEStream* stream)
  {
    std::vector<AESampleBuffer*> buffers;
    Actor::Message* msg = nullptr;
    // Empties the port. Messages with another signal are released unrecorded, and the payload is
    // copied out before Release gives the message back.
    while (stream->m_streamPort->ReceiveOutMessage(&msg))
    {
      if (msg->signal == CActiveAEDataProtocol::STREAMSAMPLE)
      {
        MsgStreamSample sample;
        std::memcpy(&sample, msg->data, sizeof(sample));
        buffers.push_back(sample.buffer);
      }
      msg->Release();
    }
    return buffers;
  }

  CPortEngine m_engine;
};

// Two buffers of 100 frames take 50 + 100 frames: the third call completes the first buffer with
// 50 and leaves its other 50 in the second.
TEST_F(StreamTest, ABufferIsStampedByTheLastCallThatStartedFillingIt)
{
  CActiveAEStream* stream = Make(CAEChannelInfo(AE_CH_LAYOUT_2_0));
  Offer(stream);
  Offer(stream);
  std::vector<float> frames(2 * 150);
  const uint8_t* planes[] = {reinterpret_cast<const uint8_t*>(frames.data())};

  // A call with no frames takes nothing, and its pts of 5 must not show up in a stamp later.
  EXPECT_EQ(stream->AddData(planes, 0, 0, 5.0), 0u);
  EXPECT_EQ(stream->AddData(planes, 0, 50, 1000.0), 50u);
  EXPECT_EQ(stream->AddData(planes, 50, 100, 2000.0), 100u);
  const std::vector<AESampleBuffer*> full = Returned(stream);
  ASSERT_EQ(full.size(), 1u);
  // The second call's pts applies from the frame the first call left off.
  EXPECT_EQ(full[0]->timestamp, 2000);
  EXPECT_EQ(full[0]->pkt_start_offset, 50);
  EXPECT_EQ(full[0]->pkt->nbSamples, 100);

  // A call stamps only the first buffer it writes to.
  ASSERT_NE(stream->m_currentBuffer, nullptr);
  // The third call spent its pts on the first buffer, so the second one, begun halfway through
  // that call, keeps a timestamp of 0.
  EXPECT_EQ(stream->m_currentBuffer->timestamp, 0);
  EXPECT_EQ(stream->m_currentBuffer->pkt->nbSamples, 50);
}

TEST_F(StreamTest, ChannelsOutOfFFmpegOrderAreReordered)
{
  const AEChannel swapped[] = {AE_CH_FR, AE_CH_FL, AE_CH_NULL};
  CActiveAEStream* ordered = Make(CAEChannelInfo(AE_CH_LAYOUT_2_0));
  // Left and right already stand in FFmpeg's order here, so no remapper is made and samples need
  // no reordering.
  EXPECT_EQ(ordered->m_remapper, nullptr);

  CActiveAEStream* stream = Make(CAEChannelInfo(swapped));
  ASSERT_NE(stream->m_remapper, nullptr);
  Offer(stream);
  std::vector<float> frames;
  for (int i = 0; i < 100; ++i)
  {
    frames.push_back(-0.5f); // FR
    frames.push_back(0.25f); // FL
  }
  const uint8_t* planes[] = {reinterpret_cast<const uint8_t*>(frames.data())};
  ASSERT_EQ(stream->AddData(planes, 0, 100, 0.0), 100u);
  const std::vector<AESampleBuffer*> full = Returned(stream);
  ASSERT_EQ(full.size(), 1u);
  const auto* out = reinterpret_cast<const float*>(full[0]->pkt->data[0]);
  // A step of 33 looks at frames 0, 33, 66 and 99, which includes both ends of the buffer.
  for (int i = 0; i < 100; i += 33)
  {
    EXPECT_FLOAT_EQ(out[2 * i], 0.25f) << "FL first";
    EXPECT_FLOAT_EQ(out[2 * i + 1], -0.5f);
  }
}

TEST_F(StreamTest, ControlsStoreSaneValuesOnly)
{
  CActiveAEStream* stream = Make(CAEChannelInfo(AE_CH_LAYOUT_2_0));
  struct Case
  {
    float in;
    float volume;
    float gain;
    float amplify;
  };
  // Volume is held between 0 and 1, replay gain has only the lower bound of 0, and amplification
  // is stored as given: 1.5 gives 1, 1.5 and 1.5, while -1 gives 0, 0 and -1.
  const Case cases[] = {
      {1.5f, 1.0f, 1.5f, 1.5f},
      {-1.0f, 0.0f, 0.0f, -1.0f},
      {0.25f, 0.25f, 0.25f, 0.25f},
  };
  for (const Case& c : cases)
  {
    stream->SetVolume(c.in);
    stream->SetReplayGainFactor(c.in);
    stream->SetAmplification(c.in);
    EXPECT_FLOAT_EQ(stream->GetVolume(), c.volume) << c.in;
    EXPECT_FLOAT_EQ(stream->GetReplayGainFactor(), c.gain) << c.in;
    EXPECT_FLOAT_EQ(stream->GetAmplification(), c.amplify) << c.in;
  }
  // NaN compares false with everything and could slip through a range check. It has to be dropped,
  // leaving the 0.25 of the last row.
  stream->SetVolume(std::nanf(""));
  stream->SetReplayGainFactor(std::nanf(""));
  stream->SetAmplification(std::nanf(""));
  EXPECT_FLOAT_EQ(stream->GetVolume(), 0.25f);
  EXPECT_FLOAT_EQ(stream->GetReplayGainFactor(), 0.25f);
  EXPECT_FLOAT_EQ(stream->GetAmplification(), 0.25f);

  stream->StartFade(0.0f, 1.0f, 0);
  EXPECT_FALSE(stream->IsFadeRunning());
  stream->StartFade(0.0f, 1.0f, 100);
  EXPECT_TRUE(stream->IsFadeRunning());

  // A raw AC3 stream holds encoded data that cannot be scaled sample by sample, so a fade request
  // leaves it with no fade running.
  CPortEngine rawEngine;
  CActiveAEStream* raw = Make(rawEngine, CAEChannelInfo(AE_CH_LAYOUT_2_0), AE_FMT_AC3);
  ASSERT_NE(raw, nullptr);
  raw->StartFade(0.0f, 1.0f, 100);
  EXPECT_FALSE(raw->IsFadeRunning());
}

} // namespace

/*
 * Drives CDVDPlayerVideo through its public calls: it opens streams with good and bad hints, sends
 * messages and reads back the frame rate, delay, picture count and bit rate. An open player
 * handles its messages on a thread of its own, so their effects are polled for with Eventually
 * instead of being checked at once. A test whose stream opened closes it again before the player
 * goes out of scope.
 */
#include "player/videoplayer/DVDPlayerVideo.h"

#include "core/BitstreamStats.h"
#include "player/core/DVDClock.h"
#include "player/core/DVDMessageQueue.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/video/RenderManager.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{

constexpr int CodecH264 = 27;

CDVDStreamHints H264(int rate, int scale)
{
  CDVDStreamHints hints;
  hints.codec = CodecH264;
  hints.width = 320;
  hints.height = 180;
  hints.fpsRate = rate;
  hints.fpsScale = scale;
  return hints;
}

} // namespace

class DVDPlayerVideoTest : public testsupport::LoadedSettingsTest
{
protected:
  // Each test makes its player as a local, so it is gone before the clock, queue and render
  // manager it was given.
  CDVDClock m_clock;
  CDVDMessageQueue m_parent{"player"};
  CVRINRenderManager m_manager;
};

TEST_F(DVDPlayerVideoTest, TheHintsFrameRateIsNormalisedOrReplacedBy25)
{
  // 30000/1001 comes out as 1000000 / 33366.667, about 29.97. A rate of 0/0 counts as missing and
  // becomes 25 without the error, while 150 and 4 are logged as invalid and replaced by 25.
  const struct
  {
    int rate, scale;
    double fps;
    bool missing, error;
  } cases[] = {
      {30000, 1001, 1000000.0 / 33366.667, false, false},
      {25, 1, 25.0, false, false},
      {0, 0, 25.0, true, false},
      {150, 1, 25.0, false, true},
      {4, 1, 25.0, false, true},
  };
  for (const auto& c : cases)
  {
    testsupport::CLogCapture log;
    CDVDPlayerVideo video(&m_clock, nullptr, m_parent, &m_manager);
    ASSERT_TRUE(video.OpenStream(H264(c.rate, c.scale)));
    EXPECT_NEAR(video.GetFrameRate(), c.fps, 0.0001) << c.rate << "/" << c.scale;
    EXPECT_EQ(video.IsFrameRateMissing(), c.missing);
    EXPECT_EQ(log.Has("CDVDPlayerVideo::OpenStream - Invalid framerate"), c.error);
    video.CloseStream(false);
  }
}

TEST_F(DVDPlayerVideoTest, AttachedPicturesAndUnknownCodecsAreRefused)
{
  CDVDPlayerVideo video(&m_clock, nullptr, m_parent, &m_manager);
  CDVDStreamHints cover = H264(25, 1);
  // The other hints are the 25/1 set that the first test opens, so the flag alone brings the
  // refusal.
  cover.flags = 0x400;
  EXPECT_FALSE(video.OpenStream(cover));
  testsupport::CLogCapture log;
  CDVDStreamHints unknown = H264(25, 1);
  unknown.codec = 0x7FFFFFF;
  EXPECT_FALSE(video.OpenStream(unknown));
  EXPECT_TRUE(log.Has("Unsupported video codec"));
  EXPECT_FALSE(video.IsInited());
}

TEST_F(DVDPlayerVideoTest, OutputDelayIsTheQueuedPacketsTimeAtTheSpeed)
{
  for (const int speed : {1000, 2000})
  {
    CDVDPlayerVideo video(&m_clock, nullptr, m_parent, &m_manager);
    video.SetSpeed(speed);
    ASSERT_TRUE(video.OpenStream(H264(25, 1)));
    // The thread sits in a delay while the packets queue up behind it.
    video.SendMessage(new CDVDMsgDouble(CDVDMsg::GENERAL_DELAY, 20000000.0), 0);
    // Gives the thread time to take the delay message, so that the packets sent next stay in the
    // queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < 10; ++i)
    {
      DemuxPacket* packet = CDVDDemuxUtils::AllocateDemuxPacket(16);
      packet->iSize = 16;
      video.SendMessage(new CDVDMsgDemuxerPacket(packet), 0);
    }
    // Ten packets at 25 frames a second are 10 x 40000 = 400000 microseconds; at speed 2000 they
    // last half as long, 200000.
    EXPECT_DOUBLE_EQ(video.GetOutputDelay(), 400000.0 * 1000 / speed);
    EXPECT_TRUE(video.HasData());
    video.CloseStream(false);
  }
}

TEST_F(DVDPlayerVideoTest, PausingClearsTheUndroppableCountAndNoSkipSetsItAgain)
{
  CDVDPlayerVideo video(&m_clock, nullptr, m_parent, &m_manager);
  ASSERT_TRUE(video.OpenStream(H264(25, 1)));
  video.SendMessage(new CDVDMsg(CDVDMsg::VIDEO_KEEP_FRAMES), 0);
  EXPECT_TRUE(testsupport::Eventually([&] { return video.GetPicturesNotToSkip() == 5; }));
  video.SetSpeed(0);
  EXPECT_TRUE(testsupport::Eventually([&] { return video.GetPicturesNotToSkip() == 0; }));
  // The speed is still 0 here: a pause clears the count once but does not stop it from being set
  // again.
  video.SendMessage(new CDVDMsg(CDVDMsg::VIDEO_KEEP_FRAMES), 0);
  EXPECT_TRUE(testsupport::Eventually([&] { return video.GetPicturesNotToSkip() == 5; }));
  video.CloseStream(false);
}

// The rate shown is the packets' bits over the time they took: 10000 bytes
// over four seconds are 20000 bits a second.
TEST_F(DVDPlayerVideoTest, TheBitRateIsThePacketsBitsASecond)
{
  testsupport::CLogCapture log;
  CDVDPlayerVideo video(&m_clock, nullptr, m_parent, &m_manager);
  ASSERT_TRUE(video.OpenStream(H264(25, 1)));
  ASSERT_TRUE(testsupport::Eventually([&] { return log.Has("running thread: video_thread"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  test::SetBitstreamCounterOffset(4000000000LL);
  DemuxPacket* packet = CDVDDemuxUtils::AllocateDemuxPacket(10000);
  packet->iSize = 10000;
  video.SendMessage(new CDVDMsgDemuxerPacket(packet), 0);
  EXPECT_TRUE(testsupport::Eventually([&] { return video.GetVideoBitrate() > 0; }));
  test::SetBitstreamCounterOffset(0);
  // Real time runs on top of the four seconds, so the rate can fall below 80000 / 4 = 20000 but
  // not rise above it. The lower bound leaves about 0.7 seconds for that.
  EXPECT_GT(video.GetVideoBitrate(), 17000);
  EXPECT_LE(video.GetVideoBitrate(), 20000);
  const std::string info = video.GetPlayerInfo();
  EXPECT_NE(std::string::npos, info.find(", Mb/s:0.02,")) << info;
  video.CloseStream(false);
}

#include "player/videoplayer/DVDPlayerAudio.h"

#include "player/streams/codecs/DVDAudioCodec.h"
#include "player/videoplayer/DVDFactoryCodec.h"

#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/AudioEngineWiring.h"
#include "player/PlayerTime.h"
#include "player/core/DVDClock.h"
#include "player/dvdplayer/DVDPlayer.h"
#include "player/streams/demuxers/DVDDemux.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{

DecodedAudioFrame Frame(uint32_t frames, uint32_t rate)
{
  DecodedAudioFrame frame;
  frame.frameCount = frames;
  frame.sampleRate = rate;
  frame.duration = frames * 1e6 / rate;
  return frame;
}

} // namespace

TEST(DVDPlayerAudioSync, TheSyncMethodFollowsTheSettingTheMasterAndPassThrough)
{
  struct Case
  {
    int requested;
    bool passthrough;
    int master;
    int expected;
  };
  const Case cases[] = {
      {CDVDPlayerAudio::SyncClock, false, CLOCK_BY_AUDIO, CDVDPlayerAudio::SyncClock},
      {CDVDPlayerAudio::SyncClock, false, CLOCK_BY_VIDEO, CDVDPlayerAudio::SyncSkipDup},
      {CDVDPlayerAudio::SyncClock, false, CLOCK_FREE, CDVDPlayerAudio::SyncSkipDup},
      {CDVDPlayerAudio::SyncResample, false, CLOCK_BY_AUDIO_REFCLOCK,
       CDVDPlayerAudio::SyncResample},
      {CDVDPlayerAudio::SyncResample, false, CLOCK_BY_AUDIO, CDVDPlayerAudio::SyncClock},
      {CDVDPlayerAudio::SyncResample, true, CLOCK_BY_VIDEO, CDVDPlayerAudio::SyncSkipDup},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CDVDPlayerAudio::ChooseSyncType(c.requested, c.passthrough, c.master), c.expected)
        << c.requested << " " << c.passthrough << " " << c.master;
}

TEST(DVDPlayerAudioSync, ReSyncingInsertsAtMostATenthOfASecondOrSkipsTheFrame)
{
  struct Case
  {
    double error;
    int pieces;
    unsigned pieceFrames;
    bool skip;
  };
  // 40 ms frames at 48 kHz; pieces of 32 ms are 1536 frames.
  const Case cases[] = {
      {10000, 0, 1920, false}, {60000, 1, 1536, false}, {200000, 3, 1536, false},
      {-40000, 0, 0, true},    {-32000, 0, 0, false},   {0, 0, 0, false},
  };
  for (const Case& c : cases)
  {
    const auto plan = CDVDPlayerAudio::PlanResync(c.error, Frame(1920, 48000));
    EXPECT_EQ(plan.pieces, c.pieces) << c.error;
    if (c.pieces > 0)
    {
      EXPECT_EQ(plan.pieceFrames, c.pieceFrames) << c.error;
    }
    EXPECT_EQ(plan.skip, c.skip) << c.error;
  }
  // Short frames are repeated whole.
  const auto shortFrames = CDVDPlayerAudio::PlanResync(50000, Frame(1024, 48000));
  EXPECT_EQ(shortFrames.pieces, 2);
  EXPECT_EQ(shortFrames.pieceFrames, 1024u);
}

TEST(DVDPlayerAudioSync, SkipDuplicateDropsEverySecondFrameWhileLaggingAndDoublesWhileAhead)
{
  bool skippedLast = false;
  std::vector<int> counts;
  for (int i = 0; i < 4; ++i)
  {
    double average = -80000;
    counts.push_back(CDVDPlayerAudio::SkipDuplicateCount(average, 40000, skippedLast));
  }
  EXPECT_EQ(counts, (std::vector<int>{1, 0, 1, 0}));

  double average = -80000;
  skippedLast = true;
  EXPECT_EQ(CDVDPlayerAudio::SkipDuplicateCount(average, 40000, skippedLast), 0);
  EXPECT_DOUBLE_EQ(average, -40000);

  average = 30000;
  EXPECT_EQ(CDVDPlayerAudio::SkipDuplicateCount(average, 40000, skippedLast), 2);
  EXPECT_DOUBLE_EQ(average, -10000);
  // Within two thirds of a frame (at least 10 ms) nothing changes.
  for (double small : {-26000.0, 9000.0, 26000.0})
  {
    average = small;
    EXPECT_EQ(CDVDPlayerAudio::SkipDuplicateCount(average, 40000, skippedLast), 1);
    EXPECT_DOUBLE_EQ(average, small);
  }
}

TEST(DVDPlayerAudioSync, TheResampleControllerConvergesWithinFiveSeconds)
{
  // An output that runs 0.2 % fast, starting 40 ms ahead of the clock; the
  // controller sees the average of each 100 ms window, as the thread does
  // while it re-syncs, and the ratio slows the output by its excess over 1.
  const double drift = 0.002;
  double error = 40000;
  double integral = 0.0;
  double ratio = 1.0;
  for (int window = 0; window < 50; ++window)
  {
    error += (drift - (ratio - 1.0)) * 100000;
    ratio = CDVDPlayerAudio::NextResampleRatio(error, integral, 1.0);
  }
  EXPECT_LT(std::fabs(error), 21333.0);
  // The display clock's speed sets the base of the ratio.
  double none = 0.0;
  EXPECT_DOUBLE_EQ(CDVDPlayerAudio::NextResampleRatio(0.0, none, 0.5), 2.0);
  // Beyond a second the integral starts again.
  none = 0.3;
  CDVDPlayerAudio::NextResampleRatio(2e6, none, 1.0);
  EXPECT_EQ(none, 0.0);
}

TEST(DVDPlayerAudioSync, PtsOfTheBytesNotYetDecoded)
{
  CPTSInputQueue queue;
  queue.Add(100, 1000);
  queue.Add(200, 2000);
  queue.Add(300, 3000);
  // 350 bytes left: 300 of the newest and 50 of the one before.
  EXPECT_EQ(queue.Get(350), 2000);
  // Handed out once; the older ones are gone.
  EXPECT_EQ(queue.Get(350), NOPTS_VALUE);
  EXPECT_EQ(queue.Get(600), NOPTS_VALUE);
  EXPECT_EQ(queue.Get(300), 3000);
  queue.Add(10, 4000);
  queue.Flush();
  EXPECT_EQ(queue.Get(5), NOPTS_VALUE);
}

TEST(DVDPlayerAudioSync, TheInfoText)
{
  EXPECT_EQ(
      CDVDPlayerAudio::FormatInfo(30, 2.0, 192 * 1024, CDVDPlayerAudio::SyncSkipDup, 1.0, 1.0f),
      "aq:55%, Kb/s:192.00, att:0.0 dB");
  EXPECT_EQ(CDVDPlayerAudio::FormatInfo(95, 1.0, 0, CDVDPlayerAudio::SyncResample, 0.5, 0.5f),
            "aq:99%, Kb/s:0.00, rr:2.00000, att:-6.0 dB");
  EXPECT_EQ(CDVDPlayerAudio::FormatInfo(0, 0.04, 0, CDVDPlayerAudio::SyncClock, 1.0, 1.0f),
            "aq: 1%, Kb/s:0.00, att:0.0 dB");
}

// The stream player over the process's engine on a paced file sink, fed the
// packets of a file as the demux player sends them.
class DVDPlayerAudioTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    testsupport::WireVfs();
    WireSettings();
    WireAudioEngine();
    CFFmpegRegistration::Register();
    CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
    advanced.Initialize();
    advanced.audioFileSinkFolder = m_sink.Root().string();
    CSettings& s = CSettings::Get();
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG, 1);
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_SAMPLERATE, 48000);
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS, 1);
    ASSERT_TRUE(s.SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, "FILE:out.raw"));
    ASSERT_TRUE(CAEEngineAccess::LoadEngine());
    ASSERT_TRUE(CAEEngineAccess::StartEngine());
    m_parent.Init();
  }

  void TearDown() override
  {
    m_parent.End();
    CAEEngineAccess::UnloadEngine();
    if (m_restoreAlsa && m_previousAlsa.empty())
      unsetenv("ALSA_CONFIG_PATH");
    else if (m_restoreAlsa)
      setenv("ALSA_CONFIG_PATH", m_previousAlsa.c_str(), 1);
    CAdvancedSettings::GetInstance().audioFileSinkFolder.clear();
    LoadedSettingsTest::TearDown();
  }

  struct Stream
  {
    CDVDStreamHints hints;
    std::vector<DemuxPacket*> packets;
  };

  // A beep of `seconds` made by ffmpeg and demuxed; the packets are ours.
  Stream Make(double seconds, const std::vector<std::string>& codec, const std::string& name)
  {
    const std::string path = m_files.Path(name);
    std::vector<std::string> command = {
        "ffmpeg", "-v",    "error", "-y",
        "-f",     "lavfi", "-i",    "sine=f=1000:r=48000:d=" + std::to_string(seconds)};
    command.insert(command.end(), codec.begin(), codec.end());
    command.push_back(path);
    EXPECT_EQ(testsupport::RunTool(command, "", "", false, std::chrono::seconds(60)), 0);
    return Open(path);
  }

  static Stream Open(const std::string& path)
  {
    Stream out;
    std::unique_ptr<CDVDInputStream> input(
        CDVDInputStreamFactory::CreateInputStream(nullptr, path, "", false));
    if (!input || !input->Open(path.c_str(), "", false))
      return out;
    std::unique_ptr<CDVDDemux> demux(CDVDFactoryDemuxer::CreateDemuxer(input.get(), false));
    if (!demux)
      return out;
    out.hints = CDVDStreamHints(*demux->GetStream(0));
    while (DemuxPacket* packet = demux->Read())
      out.packets.push_back(packet);
    return out;
  }

  static void Send(CDVDPlayerAudio& audio, const Stream& stream)
  {
    for (DemuxPacket* packet : stream.packets)
      audio.SendMessage(new CDVDMsgDemuxerPacket(packet), 0);
  }

  // The next PLAYER_STREAM_STARTED in the parent queue within the wait.
  int StartedAnswer(std::chrono::milliseconds wait)
  {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < end)
    {
      CDVDMsg* message = nullptr;
      if (m_parent.Get(&message, 20) == MSGQ_SUCCESS)
      {
        const bool started = message->IsType(CDVDMsg::PLAYER_STREAM_STARTED);
        const int value = started ? static_cast<int>(*static_cast<CDVDMsgInt*>(message)) : 0;
        message->Release();
        if (started)
          return value;
      }
    }
    return -1;
  }

  // Seconds of sound (not silence) the sink wrote, stereo float.
  double SoundSeconds()
  {
    std::this_thread::sleep_for(400ms);
    CAEEngineAccess::UnloadEngine();
    std::ifstream in(m_sink.Path("out.raw"), std::ios::binary);
    size_t loud = 0;
    float frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof(frame)))
      loud += std::fabs(frame[0]) > 1e-3f;
    return loud / 48000.0 / 0.995;
  }

  // The engine again, with a digital ALSA device that writes to a file as
  // its pass-through device, so that raw formats are taken. DTS-HD is off.
  void StartDigitalOutput()
  {
    CAEEngineAccess::UnloadEngine();
    const std::string config = "pcm.null { type null }\n"
                               "pcm.iec958 { @args [ AES0 AES1 AES2 AES3 ]\n"
                               "  @args.AES0 { type integer default 4 }\n"
                               "  @args.AES1 { type integer default 0 }\n"
                               "  @args.AES2 { type integer default 0 }\n"
                               "  @args.AES3 { type integer default 0 }\n"
                               "  type file slave.pcm \"null\" format \"raw\"\n"
                               "  file \"" +
                               m_sink.Path("iec958.raw") +
                               "\"\n"
                               "  hint { show on description \"Digital\" } }\n";
    const std::string asoundrc = m_files.Path("asoundrc");
    testsupport::WriteFile(asoundrc, config);
    if (const char* previous = std::getenv("ALSA_CONFIG_PATH"))
      m_previousAlsa = previous;
    setenv("ALSA_CONFIG_PATH", asoundrc.c_str(), 1);
    m_restoreAlsa = true;

    CSettings& s = CSettings::Get();
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG, 2);
    s.SetBool(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGH, true);
    s.SetBool(CSettings::SETTING_AUDIOOUTPUT_AC3PASSTHROUGH, true);
    s.SetBool(CSettings::SETTING_AUDIOOUTPUT_EAC3PASSTHROUGH, true);
    s.SetBool(CSettings::SETTING_AUDIOOUTPUT_DTSPASSTHROUGH, true);
    s.SetBool(CSettings::SETTING_AUDIOOUTPUT_DTSHDPASSTHROUGH, false);
    ASSERT_TRUE(s.SetString(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGHDEVICE, "ALSA:iec958"));
    ASSERT_TRUE(CAEEngineAccess::LoadEngine());
    ASSERT_TRUE(CAEEngineAccess::StartEngine());
    ASSERT_TRUE(CAEEngineAccess::SupportsRawFormat(AE_FMT_AC3, 48000));
  }

  testsupport::CTempFolder m_files{"pemtar-audioplayer"};
  testsupport::CTempFolder m_sink{"pemtar-audiosink"};
  CDVDMessageQueue m_parent{"player"};
  CDVDClock m_clock;
  std::string m_previousAlsa;
  bool m_restoreAlsa = false;
};

TEST_F(DVDPlayerAudioTest, PlaysAFileOutAndReportsItsStart)
{
  const Stream stream = Make(2.0, {"-ac", "2", "-c:a", "ac3"}, "beep.ac3");
  ASSERT_FALSE(stream.packets.empty());
  CDVDPlayerAudio audio(&m_clock, m_parent);
  ASSERT_TRUE(audio.OpenStream(stream.hints));
  EXPECT_TRUE(audio.IsInited());
  EXPECT_TRUE(audio.IsStalled());

  // Before the first output there is no answer.
  audio.SendMessage(new CDVDMsg(CDVDMsg::PLAYER_STREAM_STARTED), 1);
  EXPECT_EQ(StartedAnswer(300ms), -1);

  audio.SendMessage(new CDVDMsgGeneralResync(0.0, true), 1);
  Send(audio, stream);
  EXPECT_EQ(StartedAnswer(5s), 1);
  audio.SendMessage(new CDVDMsg(CDVDMsg::PLAYER_STREAM_STARTED), 1);
  EXPECT_EQ(StartedAnswer(2s), 1);

  audio.SendMessage(new CDVDMsgType<CDVDPlayer::SPlayerState>(CDVDMsg::PLAYER_STATE_STAMP,
                                                              CDVDPlayer::SPlayerState()),
                    1);
  bool stamped = false;
  for (int i = 0; i < 50 && !stamped; ++i)
  {
    CDVDMsg* message = nullptr;
    if (m_parent.Get(&message, 100) != MSGQ_SUCCESS)
      continue;
    if (message->IsType(CDVDMsg::PLAYER_STATE_STAMP))
    {
      const auto& state = static_cast<CDVDMsgType<CDVDPlayer::SPlayerState>*>(message)->m_value;
      EXPECT_EQ(state.reportingPlayer, 1);
      EXPECT_GT(state.refreshedAt, 0.0);
      stamped = true;
    }
    message->Release();
  }
  EXPECT_TRUE(stamped);
  EXPECT_EQ(audio.GetPlayerInfo().rfind("aq:", 0), 0u) << audio.GetPlayerInfo();
  EXPECT_EQ(audio.GetAudioChannels(), 2);
  EXPECT_FALSE(audio.IsPassthrough());

  // Waiting for the buffers plays the whole beep.
  audio.CloseStream(true);
  EXPECT_FALSE(audio.IsInited());
  // Re-syncing at the start is silent only where it fills a gap.
  const double sound = SoundSeconds();
  EXPECT_GT(sound, 1.3);
  EXPECT_LT(sound, 2.05);
}

// The rate shown is the packets' bits over the time they took: one packet
// measured over the two seconds or a little more that a measure lasts.
TEST_F(DVDPlayerAudioTest, TheBitRateIsThePacketsBitsASecond)
{
  const Stream stream = Make(0.5, {"-ac", "2", "-c:a", "ac3", "-b:a", "192k"}, "rate.ac3");
  ASSERT_FALSE(stream.packets.empty());
  CDVDPlayerAudio audio(&m_clock, m_parent);
  ASSERT_TRUE(audio.OpenStream(stream.hints));
  DemuxPacket* first = stream.packets.front();
  const int bits = first->iSize * 8;
  audio.SendMessage(new CDVDMsgGeneralResync(0.0, true), 1);
  audio.SendMessage(new CDVDMsgDemuxerPacket(first), 0);
  EXPECT_TRUE(testsupport::Eventually([&] { return audio.GetAudioBitrate() > 0; }));
  EXPECT_GT(audio.GetAudioBitrate(), bits / 4);
  EXPECT_LE(audio.GetAudioBitrate(), bits / 2);
  audio.CloseStream(false);
  for (std::size_t i = 1; i < stream.packets.size(); ++i)
    CDVDDemuxUtils::FreeDemuxPacket(stream.packets[i]);
}

TEST_F(DVDPlayerAudioTest, ClosingWithoutWaitingDropsWhatIsQueued)
{
  const Stream stream = Make(6.0, {"-ac", "2", "-c:a", "aac"}, "long.m4a");
  ASSERT_FALSE(stream.packets.empty());
  CDVDPlayerAudio audio(&m_clock, m_parent);
  ASSERT_TRUE(audio.OpenStream(stream.hints));
  audio.SendMessage(new CDVDMsgGeneralResync(0.0, true), 1);
  Send(audio, stream);
  EXPECT_EQ(StartedAnswer(5s), 1);
  std::this_thread::sleep_for(500ms);
  audio.CloseStream(false);
  EXPECT_LT(SoundSeconds(), 3.0);
}

TEST_F(DVDPlayerAudioTest, PausedItTakesOnlyControlMessagesAndIgnoresDelays)
{
  testsupport::CLogCapture log;
  const Stream stream = Make(3.0, {"-ac", "2", "-c:a", "flac"}, "pause.flac");
  CDVDPlayerAudio audio(&m_clock, m_parent);
  ASSERT_TRUE(audio.OpenStream(stream.hints));
  audio.SendMessage(new CDVDMsgGeneralResync(0.0, true), 1);
  Send(audio, stream);
  EXPECT_EQ(StartedAnswer(5s), 1);

  audio.SetSpeed(0);
  // A delay at speed 0 does not hold the thread: the next question is
  // answered at once.
  audio.SendMessage(new CDVDMsgDouble(CDVDMsg::GENERAL_DELAY, 5e6), 1);
  audio.SendMessage(new CDVDMsg(CDVDMsg::PLAYER_STREAM_STARTED), 1);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(StartedAnswer(3s), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
  // Paused, the packets wait in the queue.
  const int level = audio.GetLevel();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(audio.GetLevel(), level);
  EXPECT_TRUE(audio.HasData());

  // Back at normal speed (the answer comes after the speed is taken) the
  // rest plays, re-synced.
  audio.SetSpeed(1000);
  audio.SendMessage(new CDVDMsg(CDVDMsg::PLAYER_STREAM_STARTED), 1);
  EXPECT_EQ(StartedAnswer(3s), 1);
  audio.CloseStream(true);
  EXPECT_FALSE(log.Has("CDVDPlayerAudio - CDVDMsg::GENERAL_DELAY"));
  EXPECT_GT(SoundSeconds(), 1.0);
}

// A start while the player caches: clock and stream at 0, the stream held
// at 0 again on each pass. The first frame goes out while held, the clock
// starts where that frame is heard, and play begins with nothing filled in
// or skipped.
TEST_F(DVDPlayerAudioTest, AStartHeldWhileCachingBeginsWithItsFirstFrame)
{
  testsupport::CLogCapture log;
  const Stream stream = Make(2.0, {"-ac", "2", "-c:a", "ac3"}, "held.ac3");
  CDVDPlayerAudio audio(&m_clock, m_parent);
  ASSERT_TRUE(audio.OpenStream(stream.hints));
  // As the player has it for a stream with sound.
  m_clock.SetMasterMode(CLOCK_BY_AUDIO);
  m_clock.SetSpeed(0);
  audio.SetSpeed(0);
  audio.SendMessage(new CDVDMsgGeneralResync(0.0, true), 0);
  Send(audio, stream);
  EXPECT_EQ(StartedAnswer(5s), 1);
  for (int i = 0; i < 3; ++i)
    audio.SetSpeed(0);
  m_clock.SetSpeed(1000);
  audio.SetSpeed(1000);
  // The answer comes after the speed is taken: the close then plays out.
  audio.SendMessage(new CDVDMsg(CDVDMsg::PLAYER_STREAM_STARTED), 1);
  EXPECT_EQ(StartedAnswer(3s), 1);
  audio.CloseStream(true);
  EXPECT_FALSE(log.Has("CDVDPlayerAudio::OutputPacket"));
  EXPECT_GT(SoundSeconds(), 1.9);
}

TEST_F(DVDPlayerAudioTest, DamagedPacketsAreSkippedAndPlayGoesOn)
{
  Stream stream = Make(2.0, {"-ac", "2", "-c:a", "ac3"}, "broken.ac3");
  ASSERT_GT(stream.packets.size(), 20u);
  for (size_t i = 5; i < 10; ++i)
    for (int b = 0; b < stream.packets[i]->iSize; b += 3)
      stream.packets[i]->pData[b] ^= 0x5A;
  testsupport::CLogCapture log;
  CDVDPlayerAudio audio(&m_clock, m_parent);
  ASSERT_TRUE(audio.OpenStream(stream.hints));
  audio.SendMessage(new CDVDMsgGeneralResync(0.0, true), 1);
  Send(audio, stream);
  audio.CloseStream(true);
  EXPECT_TRUE(log.Has("CDVDPlayerAudio::DecodeFrame - Decode Error. Skipping audio packet"));
  EXPECT_GT(SoundSeconds(), 1.3);
}

TEST_F(DVDPlayerAudioTest, AnUnknownCodecIsRefused)
{
  testsupport::CLogCapture log;
  CDVDStreamHints hints;
  hints.codec = 0x7FFFFF;
  CDVDPlayerAudio audio(&m_clock, m_parent);
  EXPECT_FALSE(audio.OpenStream(hints));
  EXPECT_FALSE(audio.IsInited());
  EXPECT_TRUE(log.Has("Unsupported audio codec"));
}

TEST_F(DVDPlayerAudioTest, TheFactoryPassesThroughWhatTheDeviceTakesRaw)
{
  StartDigitalOutput();

  struct Case
  {
    int codec;
    int rate;
    const char* name;
  };
  const Case cases[] = {
      {86019, 48000, "passthrough"}, // AC-3
      {86056, 48000, "passthrough"}, // E-AC-3
      {86056, 32000, "FFmpeg"}, // E-AC-3 on a carrier no device takes
      {86020, 48000, "passthrough"}, // DTS, its core alone
      {86018, 48000, "FFmpeg"}, // AAC
  };
  for (const Case& c : cases)
  {
    CDVDStreamHints hints;
    hints.codec = c.codec;
    hints.sampleRate = c.rate;
    hints.channels = 2;
    std::unique_ptr<CDVDAudioCodec> codec(CDVDFactoryCodec::CreateAudioCodec(hints));
    ASSERT_NE(codec, nullptr) << c.codec << " " << c.rate;
    EXPECT_STREQ(codec->GetName(), c.name) << c.codec << " " << c.rate;
    codec->Dispose();
  }

  // A DTS stream with DTS-HD off comes out as plain DTS bursts.
  const Stream dts = Make(1.0, {"-ac", "6", "-c:a", "dca", "-strict", "-2"}, "core.dts");
  CDVDStreamHints hints = dts.hints;
  std::unique_ptr<CDVDAudioCodec> codec(CDVDFactoryCodec::CreateAudioCodec(hints));
  ASSERT_NE(codec, nullptr);
  ASSERT_TRUE(codec->NeedPassthrough());
  int bursts = 0;
  for (DemuxPacket* packet : dts.packets)
  {
    uint8_t* at = packet->pData;
    int left = packet->iSize;
    while (left > 0)
    {
      const int used = codec->Decode(at, left);
      ASSERT_GT(used, 0);
      at += used;
      left -= used;
      DecodedAudioFrame frame;
      codec->GetData(frame);
      if (frame.frameCount == 0)
        continue;
      ++bursts;
      EXPECT_EQ(frame.dataFormat, AE_FMT_DTS);
      EXPECT_TRUE(frame.passthrough);
      EXPECT_EQ(frame.encodedChannelCount, 6u);
    }
    CDVDDemuxUtils::FreeDemuxPacket(packet);
  }
  EXPECT_GT(bursts, 10);
  codec->Dispose();
}

TEST_F(DVDPlayerAudioTest, ARateChangeDecidesPassThroughAgainOnce)
{
  // E-AC-3 at 32 kHz is decoded; at 48 kHz it can go to the device raw.
  const std::string low = m_files.Path("low.eac3");
  const std::string high = m_files.Path("high.eac3");
  // The low part is long enough for the demuxer's probe to see only it.
  for (const auto& [path, source] :
       {std::pair{low, "sine=f=1000:d=6:r=32000"}, std::pair{high, "sine=f=1000:d=1:r=48000"}})
    ASSERT_EQ(testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source,
                                    "-ac", "2", "-c:a", "eac3", path}),
              0);
  testsupport::WriteFile(m_files.Path("both.eac3"),
                         testsupport::ReadFile(low) + testsupport::ReadFile(high));
  const Stream stream = Open(m_files.Path("both.eac3"));
  ASSERT_FALSE(stream.packets.empty());
  ASSERT_EQ(stream.hints.sampleRate, 32000);

  StartDigitalOutput();
  testsupport::CLogCapture log;
  CDVDPlayerAudio audio(&m_clock, m_parent);
  ASSERT_TRUE(audio.OpenStream(stream.hints));
  audio.SendMessage(new CDVDMsgGeneralResync(0.0, true), 1);
  Send(audio, stream);
  EXPECT_EQ(StartedAnswer(5s), 1);
  for (int i = 0; i < 200 && !audio.IsPassthrough(); ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(audio.IsPassthrough());
  audio.CloseStream(false);
  const std::string text = log.Text();
  EXPECT_EQ(testsupport::CountOf(text, "Sample rate changed, checking for passthrough"), 1u);
  EXPECT_NE(text.find("sample rate: 32000, no pass-through"), std::string::npos);
  EXPECT_NE(text.find("pass-through)"), std::string::npos);
}

TEST_F(DVDPlayerAudioTest, ResampleModeBringsALaggingOutputBackWithinAFrame)
{
  // The display is the clock and the video drives it: audio follows by
  // resampling.
  CSettings::Get().SetBool(CSettings::SETTING_VIDEOPLAYER_USEDISPLAYASCLOCK, true);
  m_clock.SetMasterMode(CLOCK_BY_VIDEO);
  const Stream stream = Make(22.0, {"-ac", "2", "-c:a", "ac3"}, "drift.ac3");
  CDVDPlayerAudio audio(&m_clock, m_parent);
  ASSERT_TRUE(audio.OpenStream(stream.hints));
  audio.SendMessage(new CDVDMsgGeneralResync(0.0, true), 1);
  Send(audio, stream);
  EXPECT_EQ(StartedAnswer(5s), 1);
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(audio.GetSyncType(), CDVDPlayerAudio::SyncResample);

  // The playing position moves in steps: the mean of half a second.
  auto error = [&] {
    double sum = 0.0;
    for (int i = 0; i < 10; ++i)
    {
      double absolute = 0.0;
      const double clock = m_clock.PlayingTime(absolute, true);
      sum += audio.GetCurrentPts() - clock;
      std::this_thread::sleep_for(50ms);
    }
    return sum / 10;
  };
  // The clock jumps 60 ms ahead: the output lags.
  double absolute = 0.0;
  const double now = m_clock.PlayingTime(absolute, true);
  m_clock.Discontinuity(now + 60000, absolute);
  const double lag = error();
  EXPECT_LT(lag, -40000);
  // The resampler's bounded ratio takes some seconds; how many depends on
  // the lag the load made, so the error is watched until it settles.
  double left = lag;
  const auto until = std::chrono::steady_clock::now() + 14s;
  while (std::fabs(left) >= 32000.0 && std::chrono::steady_clock::now() < until)
    left = error();
  const std::string info = audio.GetPlayerInfo();
  EXPECT_NE(info.find(", rr:"), std::string::npos) << info;
  // Within one AC-3 frame (32 ms).
  EXPECT_LT(std::fabs(left), 32000.0) << lag << " " << info;
  audio.CloseStream(false);
}

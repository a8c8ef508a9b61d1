#include "platform/win32/PlatformWiring.h"
#include "player/PlayerTime.h"
#include "player/core/DVDClock.h"
#include "player/core/DVDMessageQueue.h"
#include "player/core/DVDMsg.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/dvdplayer/DVDStreamPlayer.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlayContainer.h"
#include "player/subtitles/DVDOverlaySpu.h"
#include "player/subtitles/DVDSubtitlesLibass.h"
#include "player/subtitles/test/SpuUnit.h"
#include "player/videoplayer/VideoPlayerWiring.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <libavcodec/codec_id.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int CodecDvdSubtitle = AV_CODEC_ID_DVD_SUBTITLE;
constexpr int CodecSubrip = AV_CODEC_ID_SUBRIP;

// The subtitle player and its container as the program makes them.
class DVDPlayerSubtitleTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // In the program's order: the platform's render services are there
    // before a video player takes the process's render manager.
    WirePlatform();
    WireVideoPlayer();
    GetServices<DVDPlayerServices>()->createStreamPlayers(m_players, m_clock, m_parent);
    ASSERT_TRUE(m_players.subtitle);
    ASSERT_TRUE(m_players.overlays);
    m_subtitle = m_players.subtitle.get();
    m_overlays = m_players.overlays.get();
  }

  void TearDown() override
  {
    m_players.subtitle.reset();
    m_players.video.reset();
    m_players.overlays.reset();
    LoadedSettingsTest::TearDown();
  }

  // Cue n from n s to n + 0.5 s.
  DemuxStreamHints SubripFile(int cues)
  {
    std::string text;
    for (int i = 1; i <= cues; ++i)
      text += std::to_string(i) + "\n00:00:" + (i < 10 ? "0" : "") + std::to_string(i) +
              ",000 --> 00:00:" + (i < 10 ? "0" : "") + std::to_string(i) + ",500\nCue " +
              std::to_string(i) + "\n\n";
    DemuxStreamHints hints;
    hints.fileName = Write("movie.srt", text);
    return hints;
  }

  void SendPacket(const std::vector<uint8_t>& data, double pts, double duration)
  {
    DemuxPacket* packet = CDVDDemuxUtils::AllocateDemuxPacket(static_cast<int>(data.size()));
    std::memcpy(packet->pData, data.data(), data.size());
    packet->iSize = static_cast<int>(data.size());
    packet->pts = pts;
    packet->duration = duration;
    m_subtitle->SendMessage(new CDVDMsgDemuxerPacket(packet), 0);
  }

  std::vector<double> Starts()
  {
    std::vector<double> starts;
    CScopedLock lock(m_overlays->Section());
    for (const CDVDOverlay* overlay : m_overlays->Overlays())
      starts.push_back(overlay->startTime);
    return starts;
  }

  CDVDClock m_clock;
  CDVDMessageQueue m_parent{"player"};
  StreamPlayerSet m_players;
  IDVDStreamPlayerSubtitle* m_subtitle = nullptr;
  CDVDOverlayContainer* m_overlays = nullptr;
};

std::vector<uint8_t> Bytes(const std::string& text)
{
  return {text.begin(), text.end()};
}

} // namespace

TEST_F(DVDPlayerSubtitleTest, AFileIsParsedAheadUntilFiveOverlaysWait)
{
  DemuxStreamHints hints = SubripFile(3);
  // A file name chooses the parser whatever the codec says.
  hints.codec = CodecDvdSubtitle;
  ASSERT_TRUE(m_subtitle->OpenStream(hints));
  EXPECT_TRUE(m_subtitle->IsStalled());

  for (int i = 0; i < 5; ++i)
  {
    auto* waiting = new CDVDOverlay(OverlayType::None);
    waiting->startTime = -1;
    m_overlays->Add(waiting);
    waiting->Release();
  }
  EXPECT_FALSE(m_subtitle->AcceptsData());
  m_subtitle->Process(0.0, 0.0);
  EXPECT_EQ(5u, m_overlays->GetSize());

  m_overlays->Remove(0);
  EXPECT_TRUE(m_subtitle->AcceptsData());
  // The stream's offset moves the cues back to the stream's own time.
  m_subtitle->Process(0.0, 250000.0);
  EXPECT_EQ(std::vector<double>({-1, -1, -1, -1, 750000, 1750000, 2750000}), Starts());
  {
    CScopedLock lock(m_overlays->Section());
    EXPECT_EQ(1250000.0, m_overlays->Overlays()[4]->stopTime);
  }

  // Playback went back more than a second: the file is read again from there.
  m_overlays->Clear();
  m_subtitle->Process(3100000.0, 0.0);
  EXPECT_TRUE(m_subtitle->IsStalled());
  m_subtitle->Process(2400000.0, 0.0);
  EXPECT_TRUE(m_subtitle->IsStalled());
  m_subtitle->Process(1300000.0, 0.0);
  EXPECT_EQ(std::vector<double>({1000000, 2000000, 3000000}), Starts());

  // A flush drops what waits and starts the file over.
  m_subtitle->SendMessage(new CDVDMsg(CDVDMsg::GENERAL_RESET_DECODER), 0);
  EXPECT_TRUE(m_subtitle->IsStalled());
  m_subtitle->Process(0.0, 0.0);
  EXPECT_EQ(3u, m_overlays->GetSize());
  m_subtitle->CloseStream(true);
  EXPECT_EQ(3u, m_overlays->GetSize());
  m_subtitle->CloseStream(false);
  EXPECT_EQ(0u, m_overlays->GetSize());
}

TEST_F(DVDPlayerSubtitleTest, ACueWithoutStopKeepsItUnderAnOffset)
{
  DemuxStreamHints hints;
  hints.fileName = Write("open.txt", "[10][0]Until replaced\n");
  ASSERT_TRUE(m_subtitle->OpenStream(hints));
  m_subtitle->Process(0.0, 400000.0);
  CScopedLock lock(m_overlays->Section());
  ASSERT_EQ(1u, m_overlays->GetSize());
  EXPECT_EQ(600000.0, m_overlays->Overlays()[0]->startTime);
  EXPECT_EQ(0.0, m_overlays->Overlays()[0]->stopTime);
}

TEST_F(DVDPlayerSubtitleTest, StreamPacketsGoThroughADecoder)
{
  DemuxStreamHints hints;
  hints.codec = CodecSubrip;
  ASSERT_TRUE(m_subtitle->OpenStream(hints));
  SendPacket(Bytes("<i>Hello</i>"), 2000000.0, 1000000.0);
  ASSERT_EQ(1u, m_overlays->GetSize());
  {
    CScopedLock lock(m_overlays->Section());
    const CDVDOverlay* overlay = m_overlays->Overlays()[0];
    ASSERT_TRUE(overlay->IsOverlayType(OverlayType::Text));
    EXPECT_EQ(2000000.0, overlay->startTime);
    EXPECT_EQ(3000000.0, overlay->stopTime);
  }
  // A reset keeps what the decoder gave; a flush drops it.
  m_subtitle->SendMessage(new CDVDMsg(CDVDMsg::GENERAL_RESET_DECODER), 0);
  EXPECT_EQ(1u, m_overlays->GetSize());
  m_subtitle->SendMessage(new CDVDMsg(CDVDMsg::GENERAL_PURGE), 0);
  EXPECT_EQ(0u, m_overlays->GetSize());
}

TEST_F(DVDPlayerSubtitleTest, DvdSubPicturesAreAssembledWithoutADecoder)
{
  sputest::CSpuUnit builder;
  const std::vector<sputest::CSpuUnit::Line> lines = {{{2, 0}, {2, 1}, {2, 2}}, {{1, 0}, {0, 1}}};
  builder.Build(lines, {});
  // Shown at once in palette entries 0-3, over columns 10-15 and rows
  // 20-21, every colour opaque.
  std::vector<uint8_t> commands = {0x01, 0x03, 0x32, 0x10};
  for (const std::vector<uint8_t>& part :
       {sputest::CSpuUnit::Area(10, 15, 20, 21), builder.Offsets(), {0x04, 0xFF, 0xFF}})
    commands.insert(commands.end(), part.begin(), part.end());
  const std::vector<uint8_t> unit = builder.Build(lines, commands);

  DemuxStreamHints hints;
  hints.codec = CodecDvdSubtitle;
  hints.fileName = "dvd";
  ASSERT_TRUE(m_subtitle->OpenStream(hints));
  // The palette arrives as four bytes an entry; the assembler keeps three.
  uint8_t palette[16 * 4];
  for (int i = 0; i < 16 * 4; ++i)
    palette[i] = static_cast<uint8_t>(i + 1);
  m_subtitle->SendMessage(new CDVDMsgSubtitleClutChange(palette), 0);
  testsupport::CLogCapture log;
  // A unit in two pieces shows once its last piece is in.
  const size_t half = unit.size() / 2;
  SendPacket({unit.begin(), unit.begin() + static_cast<std::ptrdiff_t>(half)}, 1000000.0, 0);
  EXPECT_EQ(0u, m_overlays->GetSize());
  SendPacket({unit.begin() + static_cast<std::ptrdiff_t>(half), unit.end()}, NOPTS_VALUE, 0);
  ASSERT_EQ(1u, m_overlays->GetSize());
  EXPECT_TRUE(log.Has("CDVDPlayer::ProcessSubData: Got complete SPU packet"));
  {
    CScopedLock lock(m_overlays->Section());
    ASSERT_TRUE(m_overlays->Overlays()[0]->IsOverlayType(OverlayType::Spu));
    const auto* spu = static_cast<const CDVDOverlaySpu*>(m_overlays->Overlays()[0]);
    EXPECT_EQ(1000000.0, spu->startTime);
    // Entry 1 was 5, 6, 7, 8.
    EXPECT_EQ(7, spu->color[1][0]);
    EXPECT_EQ(5, spu->color[1][1]);
    EXPECT_EQ(6, spu->color[1][2]);
  }

  // Without "dvd" the same codec is decoded by FFmpeg into a bitmap.
  hints.fileName.clear();
  ASSERT_TRUE(m_subtitle->OpenStream(hints));
  SendPacket(unit, 5000000.0, 0);
  ASSERT_EQ(2u, m_overlays->GetSize());
  CScopedLock lock(m_overlays->Section());
  const CDVDOverlay* image = m_overlays->Overlays()[1];
  ASSERT_TRUE(image->IsOverlayType(OverlayType::Image));
  EXPECT_EQ(5000000.0, image->startTime);
  EXPECT_EQ(10, static_cast<const CDVDOverlayImage*>(image)->x);
  EXPECT_EQ(20, static_cast<const CDVDOverlayImage*>(image)->y);
  EXPECT_EQ(6, static_cast<const CDVDOverlayImage*>(image)->width);
}

TEST_F(DVDPlayerSubtitleTest, WhatCannotBeOpenedIsReported)
{
  testsupport::CLogCapture log;
  DemuxStreamHints hints;
  hints.fileName = Path("none.srt");
  EXPECT_FALSE(m_subtitle->OpenStream(hints));
  EXPECT_TRUE(log.Has("CDVDPlayerSubtitle::OpenStream - Unable to create subtitle parser"));

  hints.fileName.clear();
  hints.codec = 0x7FFF0000;
  EXPECT_FALSE(m_subtitle->OpenStream(hints));
  EXPECT_TRUE(log.Has("CDVDPlayerSubtitle::OpenStream - Unable to init overlay codec"));
  // A packet with no way to go is dropped.
  SendPacket(Bytes("x"), 0.0, 0.0);
  EXPECT_TRUE(m_subtitle->IsStalled());
}

TEST_F(DVDPlayerSubtitleTest, OverlaysLiveOnWhereverTheirLastHolderDropsThem)
{
  std::string ass = "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, "
                    "Style, Text\n";
  for (int i = 0; i < 20; ++i)
    ass += "Dialogue: 0,0:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
           ".00,0:00:30.00,Default,Event\n";
  DemuxStreamHints hints;
  hints.fileName = Write("styled.ass", ass);
  ASSERT_TRUE(m_subtitle->OpenStream(hints));

  // The video side copies what waits and drops it while the player adds.
  std::atomic<bool> done{false};
  std::atomic<CDVDOverlay*> kept{nullptr};
  std::thread video([&] {
    while (!done)
    {
      std::vector<CDVDOverlay*> copies;
      {
        CScopedLock lock(m_overlays->Section());
        for (CDVDOverlay* overlay : m_overlays->Overlays())
          copies.push_back(overlay->Clone());
      }
      m_overlays->Clear();
      for (CDVDOverlay* copy : copies)
      {
        if (kept == nullptr)
          kept = copy;
        else
          copy->Release();
      }
    }
  });
  // On a loaded machine the video side may get no turn in 200 rounds, so
  // the player goes on until it has copied one.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int i = 0; i < 200 || (kept == nullptr && std::chrono::steady_clock::now() < until); ++i)
  {
    m_subtitle->Process(0.0, 0.0);
    m_subtitle->SendMessage(new CDVDMsg(CDVDMsg::GENERAL_PURGE), 0);
  }
  m_subtitle->CloseStream(false);
  done = true;
  video.join();
  // The parser and its track are gone; a copy still draws from its own reference.
  CDVDOverlay* const copy = kept;
  ASSERT_NE(nullptr, copy);
  ASSERT_TRUE(copy->IsOverlayType(OverlayType::Ssa));
  EXPECT_EQ(20, static_cast<CDVDOverlaySSA*>(copy)->libass->GetEventCount());
  std::thread([copy] { copy->Release(); }).join();
}

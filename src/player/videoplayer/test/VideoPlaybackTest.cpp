#include "gui/GraphicContext.h"
#include "items/FileItem.h"
#include "player/PlayerTime.h"
#include "player/core/DVDClock.h"
#include "player/dvdplayer/DVDPlayer.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "player/video/RenderManager.h"
#include "player/video/test/VideoTestSupport.h"
#include "player/videoplayer/DVDPlayerVideo.h"
#include "player/videoplayer/VideoPlayerWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace
{

class CEndCallback : public IPlayerCallback
{
public:
  void OnPlayBackEnded() override { ended = true; }
  void OnPlayBackStopped() override { ended = true; }
  std::atomic<bool> ended{false};
};

CDisplayResolution Mode(int w, int h)
{
  CDisplayResolution info(0.0f, w, h, "test mode");
  info.refreshRate = 60.0f;
  info.overscan = {0, 0, w, h};
  return info;
}

struct SShown
{
  double pts;
  double sleep; // s from the choice to the due time
  double late; // s the GUI frame that chose it ran after its tick
  bool waited; // queued before the GUI frame ahead of that one began
};

} // namespace

class VideoPlaybackTest : public videotest::VideoRenderTest
{
protected:
  void SetUp() override
  {
    VideoRenderTest::SetUp();
    if (HasFatalFailure())
      return;
    testsupport::WireVfs();
    WireSettings();
    CFFmpegRegistration::Register();
    WireVideoPlayer();
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    ASSERT_TRUE(OpenDevice(Width, Height));
    CDisplaySettings& display = CDisplaySettings::Get();
    display.Clear();
    for (int res : {static_cast<int>(ResWindow), static_cast<int>(ResDesktop)})
      display.SetResolutionInfo(res, Mode(Width, Height));
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResWindow, true);
    CGraphicContext::GetInstance().SetCalibrating(true);
  }

  void TearDown() override
  {
    CGraphicContext::GetInstance().SetCalibrating(false);
    CDisplaySettings::Get().Clear();
    VideoRenderTest::TearDown();
  }

  std::string MakeMovie(int seconds)
  {
    const std::string path = Path("movie.mp4");
    testsupport::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc2=size=320x180:rate=25", "-t", std::to_string(seconds), "-c:v",
                          "libx264", "-pix_fmt", "yuv420p", "-g", "25", path},
                         "", "", true, std::chrono::seconds(120));
    return path;
  }

  // One pass of the GUI thread's render-manager steps, as the main loop
  // runs them, for the frame due at `tick`. On a loaded machine the pass
  // runs late; how late it had run once the picture was chosen is kept,
  // and whether the picture had come before the frame ahead began: one
  // the player's thread hands over late can only be shown late. Skipping
  // pictures that had come, in a frame that ran on time, is counted.
  void GuiFrame(std::chrono::steady_clock::time_point tick = std::chrono::steady_clock::now())
  {
    CVRINRenderManager& manager = CVRINRenderManager::Get();
    const int flips = m_video != nullptr ? m_video->GetFlipCount() : 0;
    const int skippedBefore = manager.GetSkippedFrames();
    manager.FrameMove();
    const std::chrono::duration<double> late = std::chrono::steady_clock::now() - tick;
    // The renderer takes the pictures in the order they were handed over,
    // showing or skipping each.
    const int skipped = manager.GetSkippedFrames();
    const int handed = static_cast<int>(m_shown.size()) + skipped;
    if (skipped > skippedBefore && m_flipsBefore >= handed && late.count() < 1.0 / 60.0)
      m_needlessSkips += skipped - skippedBefore;
    if (manager.HasFrame())
    {
      double sleep = 0.0, pts = 0.0;
      int queued = 0, discarded = 0;
      manager.GetStats(sleep, pts, queued, discarded);
      if (m_shown.empty() || m_shown.back().pts != pts)
        m_shown.push_back({pts, sleep, std::max(late.count(), 0.0), m_flipsBefore > handed});
    }
    m_flipsBefore = flips;
    m_rs->ClearBuffers(0xFF000000);
    manager.Render(true, 0, 255);
    manager.FrameFinish();
    m_rs->ProcessRenderThreadCalls();
  }

  static constexpr unsigned int Width = 320;
  static constexpr unsigned int Height = 180;
  std::vector<SShown> m_shown;
  const CDVDPlayerVideo* m_video = nullptr;
  int m_flipsBefore = 0;
  int m_needlessSkips = 0;
};

TEST_F(VideoPlaybackTest, TenSecondsOfH264PlayToTheEndFramePerFrame)
{
  const std::string movie = MakeMovie(10);

  // The program's own stream players, remembered on their way out.
  CDVDPlayerVideo* video = nullptr;
  DVDPlayerServices table = *GetServices<DVDPlayerServices>();
  auto wired = table.createStreamPlayers;
  testsupport::CScopedServices<DVDPlayerServices> watching(table);
  watching.Update([&](DVDPlayerServices& player) {
    player.createStreamPlayers = [&, wired](StreamPlayerSet& set, CDVDClock& clock,
                                            CDVDMessageQueue& queue) {
      wired(set, clock, queue);
      video = dynamic_cast<CDVDPlayerVideo*>(set.video.get());
    };
  });

  CEndCallback callback;
  CDVDPlayer player(callback);
  ASSERT_NE(video, nullptr);
  m_video = video;
  CFileItem item(movie, false);
  item.SetContentLookup(false);
  // The application thread opens and draws, as the main loop does: the
  // open must not wait for this thread's render calls.
  ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));

  const auto start = std::chrono::steady_clock::now();
  auto tick = start;
  while (!callback.ended && std::chrono::steady_clock::now() - start < 40s)
  {
    GuiFrame(tick);
    tick += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(tick);
  }
  ASSERT_TRUE(callback.ended);
  // The renderer's queue plays out after the player has ended.
  for (int i = 0; i < 60; ++i)
  {
    GuiFrame(tick);
    tick += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(tick);
  }

  EXPECT_EQ(video->GetFlipCount(), 250);
  EXPECT_EQ(video->GetDroppedPictures(), 0);
  EXPECT_EQ(m_needlessSkips, 0);
  EXPECT_NEAR(video->GetFrameRate(), 25.0, 0.0005);
  ASSERT_EQ(m_shown.size() + CVRINRenderManager::Get().GetSkippedFrames(), 250u);
  for (std::size_t i = 1; i < m_shown.size(); ++i)
    EXPECT_GT(m_shown[i].pts, m_shown[i - 1].pts) << i;
  // After the first picture each is chosen within a display interval of
  // its due time, and later only by as much as the frame that chose it
  // ran after its tick; one the player handed over later than the frame
  // ahead of that one is not held to it.
  for (std::size_t i = 1; i < m_shown.size(); ++i)
  {
    EXPECT_LE(m_shown[i].sleep, 1.0 / 60.0 + 0.002) << i;
    if (m_shown[i].waited)
    {
      EXPECT_GE(m_shown[i].sleep, -1.0 / 60.0 - 0.002 - m_shown[i].late)
          << i << ", the frame " << m_shown[i].late << " s after its tick";
    }
  }

  // The last picture stays on screen.
  GuiFrame();
  const std::vector<std::uint32_t> pixels = ReadBack(Width, Height);
  std::size_t lit = 0;
  for (std::uint32_t pixel : pixels)
    lit += (pixel & 0xFFFFFF) != 0;
  EXPECT_GT(lit, pixels.size() / 2);
  player.CloseFile();
}

TEST_F(VideoPlaybackTest, ASubtitleDueAtAPictureIsDrawnOverIt)
{
  // Black pictures with one styled cue from 0.5 s to 2 s, muxed into one file.
  const std::string subtitles = Path("cue.ass");
  {
    std::FILE* file = std::fopen(subtitles.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 180\n\n"
               "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Bold, "
               "Alignment, MarginV\nStyle: Default,DejaVu Sans,40,&H00FFFFFF,1,2,10\n\n"
               "[Events]\nFormat: Layer, Start, End, Style, Text\n"
               "Dialogue: 0,0:00:00.50,0:00:02.00,Default,WWWW\n",
               file);
    std::fclose(file);
  }
  const std::string movie = Path("cue.mkv");
  testsupport::RunTool({"ffmpeg",   "-nostdin", "-loglevel",
                        "error",    "-y",       "-f",
                        "lavfi",    "-i",       "color=black:size=320x180:rate=25",
                        "-i",       subtitles,  "-t",
                        "3",        "-c:v",     "libx264",
                        "-pix_fmt", "yuv420p",  "-c:s",
                        "ass",      movie},
                       "", "", true, std::chrono::seconds(120));

  CEndCallback callback;
  CDVDPlayer player(callback);
  CFileItem item(movie, false);
  item.SetContentLookup(false);
  ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));
  player.SetSubtitleVisible(true);

  // Per shown picture: whether bright pixels lie over its lower half.
  std::vector<std::pair<double, bool>> lit;
  const auto start = std::chrono::steady_clock::now();
  auto next = start;
  while (!callback.ended && std::chrono::steady_clock::now() - start < 30s)
  {
    const std::size_t shown = m_shown.size();
    GuiFrame();
    if (m_shown.size() != shown)
    {
      const std::vector<std::uint32_t> pixels = ReadBack(Width, Height);
      bool bright = false;
      for (std::size_t i = pixels.size() / 2; i < pixels.size() && !bright; ++i)
        bright = (pixels[i] & 0xFF) > 200;
      lit.emplace_back(m_shown.back().pts / TIME_BASE, bright);
    }
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
  ASSERT_TRUE(callback.ended);
  player.CloseFile();

  int during = 0, duringLit = 0, outside = 0, outsideLit = 0;
  for (const auto& [seconds, bright] : lit)
  {
    if (seconds > 0.7 && seconds < 1.8)
    {
      ++during;
      duringLit += bright;
    }
    else if (seconds < 0.3 || seconds > 2.2)
    {
      ++outside;
      outsideLit += bright;
    }
  }
  EXPECT_GT(during, 10);
  EXPECT_EQ(duringLit, during) << "the cue is missing from pictures it is due on";
  EXPECT_GT(outside, 10);
  EXPECT_EQ(outsideLit, 0) << "the cue shows outside its time";
}

TEST_F(VideoPlaybackTest, CaptionsInTheVideoBecomeASubtitleStream)
{
  // Another name than the movie's, or it would count as its subtitle file.
  const std::string es = Path("source.m2v");
  const std::string movie = Path("captions.mpg");
  ASSERT_EQ(
      testsupport::RunTool({std::string(PEMTAR_SOURCE_DIR) + "/tools/make-caption-video", es}), 0);
  ASSERT_EQ(
      testsupport::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", es, "-c:v",
                            "mpeg2video", "-bf", "2", "-a53cc", "1", "-f", "mpegts", movie},
                           "", "", true, std::chrono::seconds(120)),
      0);
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_SUBTITLES_PARSECAPTIONS, true));
  testsupport::CLogCapture log;

  CEndCallback callback;
  CDVDPlayer player(callback);
  CFileItem item(movie, false);
  item.SetContentLookup(false);
  ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));
  // The caption service appears as a subtitle stream of language "cc" once
  // its first text is decoded.
  auto captionIndex = [&player] {
    for (int i = 0; i < player.GetSubtitleCount(); ++i)
    {
      SubtitleStreamInfo info;
      player.GetSubtitleStreamInfo(i, info);
      if (info.language == "cc")
        return i;
    }
    return -1;
  };
  const auto start = std::chrono::steady_clock::now();
  int index = -1;
  while (!callback.ended && index < 0 && std::chrono::steady_clock::now() - start < 30s)
  {
    GuiFrame();
    index = captionIndex();
    std::this_thread::sleep_for(16ms);
  }
  ASSERT_GE(index, 0);
  player.SetSubtitle(index);
  player.SetSubtitleVisible(true);
  bool opened = false;
  while (!callback.ended && !opened && std::chrono::steady_clock::now() - start < 30s)
  {
    GuiFrame();
    opened = player.GetSubtitle() == index;
    std::this_thread::sleep_for(16ms);
  }
  EXPECT_TRUE(opened) << "the caption stream opens" << log.Text().substr(0, 20000);
  player.CloseFile();
  // A film without sound chooses its streams without asking for an audio
  // entry it does not have.
  EXPECT_EQ(0u, log.Count("CSelectionStreams::Get - failed to get stream"))
      << log.Text().substr(0, 20000);
  CSettings::Get().SetBool(CSettings::SETTING_SUBTITLES_PARSECAPTIONS, false);
}

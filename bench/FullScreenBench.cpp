// Full-screen video at 1920 x 1080 on headless EGL: a 1080p H.264 picture
// (made and decoded by ffmpeg) presented 600 times through the full-screen
// window of the default skin, its controls drawn and its codec rows shown,
// against the render manager presenting the same picture with no window,
// alternately in the same run (goal: at most 1.15 times the bare frames).

#include "bench/SkinFrames.h"
#include "gui/lib/WindowIDs.h"
#include "player/PlayerTime.h"
#include "player/core/DVDClock.h"
#include "player/streams/codecs/DVDCodecUtils.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/video/RenderManager.h"
#include "settings/MediaSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "video/windows/VideoWindowsServices.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace
{

constexpr int Frames = 600;

// One 1080p frame of an H.264 file, decoded to YUV 4:2:0.
std::vector<std::uint8_t> DecodedFrame(const testsupport::CTempFolder& folder)
{
  const std::string film = folder.Path("f.mkv");
  const std::string raw = folder.Path("f.yuv");
  std::string output;
  if (testsupport::RunToolForOutput({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=size=1920x1080:rate=25", "-frames:v", "1", "-c:v",
                                     "libx264", "-pix_fmt", "yuv420p", film},
                                    output) != 0 ||
      testsupport::RunToolForOutput(
          {"ffmpeg", "-v", "error", "-y", "-i", film, "-f", "rawvideo", "-pix_fmt", "yuv420p", raw},
          output) != 0)
    return {};
  std::ifstream in(raw, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The render manager's frame as the application runs it without a window.
void BareFrame(CRenderSystemDX& rs)
{
  CVRINRenderManager& manager = CVRINRenderManager::Get();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.FrameMove();
    rs.BeginRender();
    rs.ClearBuffers(0xFF000000);
    manager.Render(true, 0, 255);
    manager.FrameFinish();
    rs.EndRender();
    rs.PresentRender({});
    rs.GetD3DDevice()->Finish();
  }
  manager.ManageCaptures();
  rs.ProcessRenderThreadCalls();
}

// Configures the render manager and hands it the picture from a producer
// thread, as the video thread does, while this thread draws.
bool ShowPicture(CRenderSystemDX& rs, const std::vector<std::uint8_t>& yuv)
{
  CVRINRenderManager& manager = CVRINRenderManager::Get();
  std::atomic<bool> done{false};
  bool added = false;
  std::thread producer([&] {
    manager.PreInit();
    if (manager.Configure(kWidth, kHeight, kWidth, kHeight, 25.0f, 0, RENDER_FMT_YUV420P, 0, 0, 3))
    {
      DecodedPicture* picture = CDVDCodecUtils::AllocatePicture(kWidth, kHeight);
      picture->format = RENDER_FMT_YUV420P;
      picture->displayWidth = kWidth;
      picture->displayHeight = kHeight;
      const std::uint8_t* plane = yuv.data();
      for (int p = 0; p < 3; ++p)
      {
        const unsigned width = p == 0 ? kWidth : kWidth / 2;
        const unsigned height = p == 0 ? kHeight : kHeight / 2;
        for (unsigned y = 0; y < height; ++y)
          std::memcpy(picture->data[p] + y * picture->lineSize[p], plane + y * width, width);
        plane += static_cast<std::size_t>(width) * height;
      }
      std::atomic<bool> stop{false};
      for (int tries = 0; tries < 200 && !added; ++tries)
      {
        added = manager.WaitForBuffer(stop, 100) >= 0 && manager.AddVideoPicture(*picture) >= 0;
        if (!added)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (added)
        manager.FlipPage(stop, CDVDClock::AbsoluteTime(false) / TIME_BASE, 0.0);
      CDVDCodecUtils::FreePicture(picture);
    }
    done = true;
  });
  while (!done)
    BareFrame(rs);
  producer.join();
  for (int i = 0; i < 10; ++i)
    BareFrame(rs);
  return added;
}

void BM_FullScreenVersusRenderManager(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  WireOnce();
  testsupport::CTempFolder folder("pemtar-fullscreen-bench");
  const std::vector<std::uint8_t> yuv = DecodedFrame(folder);
  if (yuv.size() != static_cast<std::size_t>(kWidth) * kHeight * 3 / 2)
  {
    state.SkipWithError("ffmpeg made no 1080p H.264 frame");
    return;
  }
  CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
  // A player that plays video and reports its codecs.
  testsupport::CScopedServices<VideoWindowsServices> video(
      *CServiceStore<VideoWindowsServices>::Get());
  video.Update([](VideoWindowsServices& s) {
    s.isPlayingVideo = [] { return true; };
    s.getAudioInfo = [] { return std::string("aac, 2 channels, 48000 Hz"); };
    s.getVideoInfo = [] { return std::string("h264, 1920x1080, 25 fps"); };
    s.getGeneralInfo = [] { return std::string("cpu 12%"); };
  });
  CHomeFrames frames;
  if (!frames.Ok() || !ShowPicture(frames.RenderSystem(), yuv))
  {
    state.SkipWithError("the skin or the render manager could not be set up");
    return;
  }
  CGUIInfoManager::GetInstance().SetShowCodec(true);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager::GetInstance().ActivateWindow(WindowFullScreenVideo);
  }
  // The window loads and its opening animations end first.
  for (int frame = 0; frame < 50; ++frame)
    frames.Frame(true);
  if (CGUIWindowManager::GetInstance().GetActiveWindow() != WindowFullScreenVideo)
  {
    state.SkipWithError("the full-screen window did not open");
    return;
  }

  using Clock = std::chrono::steady_clock;
  Clock::duration windowTime{};
  Clock::duration bareTime{};
  for (auto _ : state)
  {
    const auto start = Clock::now();
    for (int frame = 0; frame < Frames; ++frame)
      frames.Frame(true);
    const auto middle = Clock::now();
    for (int frame = 0; frame < Frames; ++frame)
      BareFrame(frames.RenderSystem());
    const auto end = Clock::now();
    windowTime += middle - start;
    bareTime += end - middle;
  }
  const double runs = double(state.iterations()) * Frames;
  state.counters["ratio"] = bareTime.count() ? double(windowTime.count()) / double(bareTime.count())
                                             : 0.0;
  state.counters["window_ms"] = std::chrono::duration<double, std::milli>(windowTime).count() /
                                runs;
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() / runs;

  CGUIInfoManager::GetInstance().SetShowCodec(false);
  CVRINRenderManager::Get().UnInit();
}
BENCHMARK(BM_FullScreenVersusRenderManager)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

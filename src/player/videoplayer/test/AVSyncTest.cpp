#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/AudioEngineWiring.h"
#include "audio/sinks/AudioSinksServices.h"
#include "core/CriticalSection.h"
#include "gui/GraphicContext.h"
#include "items/FileItem.h"
#include "player/PlayerTime.h"
#include "player/core/DVDClock.h"
#include "player/dvdplayer/DVDPlayer.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "player/video/RenderManager.h"
#include "player/video/test/VideoTestSupport.h"
#include "player/videoplayer/DVDPlayerAudio.h"
#include "player/videoplayer/DVDPlayerVideo.h"
#include "player/videoplayer/VideoPlayerWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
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

// One write of the sink: when, the file's frames after it and the delay
// the sink reported for its last frame.
struct SWrite
{
  double at; // absolute clock, µs
  uint64_t frames;
  double delay; // s
};

constexpr unsigned SinkRate = 48000;
constexpr size_t SinkFrameBytes = 2 * sizeof(float);

} // namespace

// A flash on screen and a beep at each whole second: each flash's flip
// against the moment its beep leaves the engine's file sink.
class AVSyncTest : public videotest::VideoRenderTest
{
protected:
  void SetUp() override
  {
    VideoRenderTest::SetUp();
    if (HasFatalFailure())
      return;
    testsupport::WireVfs();
    WireSettings();
    WireAudioEngine();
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

    CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
    advanced.Initialize();
    advanced.audioFileSinkFolder = m_sink.Root().string();
    CSettings& s = CSettings::Get();
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG, 1);
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_SAMPLERATE, SinkRate);
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS, 1);
    ASSERT_TRUE(s.SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, "FILE:av.raw"));
  }

  void TearDown() override
  {
    CAEEngineAccess::UnloadEngine();
    if (HasFailure())
      std::cerr << m_log.Text().substr(0, 30000);
    CAdvancedSettings::GetInstance().audioFileSinkFolder.clear();
    CGraphicContext::GetInstance().SetCalibrating(false);
    CDisplaySettings::Get().Clear();
    VideoRenderTest::TearDown();
  }

  std::string MakeMovie()
  {
    const std::string path = Path("sync.mkv");
    testsupport::RunTool({"ffmpeg",
                          "-nostdin",
                          "-loglevel",
                          "error",
                          "-y",
                          "-f",
                          "lavfi",
                          "-i",
                          "color=c=black:s=320x180:r=25:d=10,"
                          "drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='lt(mod(t,1),0.04)'",
                          "-f",
                          "lavfi",
                          "-i",
                          "aevalsrc=exprs='0.5*sin(2*PI*1000*t)*lt(mod(t,1),0.1)':s=48000:d=10",
                          "-c:v",
                          "libx264",
                          "-pix_fmt",
                          "yuv420p",
                          "-g",
                          "25",
                          "-c:a",
                          "flac",
                          path},
                         "", "", true, std::chrono::seconds(120));
    return path;
  }

  void GuiFrame()
  {
    CVRINRenderManager& manager = CVRINRenderManager::Get();
    manager.FrameMove();
    if (manager.HasFrame())
    {
      double sleep = 0.0, pts = 0.0;
      int queued = 0, discarded = 0;
      manager.GetStats(sleep, pts, queued, discarded);
      if (m_shown.empty() || m_shown.back().first != pts)
        m_shown.emplace_back(pts, CDVDClock::AbsoluteTime());
    }
    m_rs->ClearBuffers(0xFF000000);
    manager.Render(true, 0, 255);
    manager.FrameFinish();
    m_rs->ProcessRenderThreadCalls();
  }

  // The sink's frame `index` leaves at the write that held it plus the
  // delay of that write's last frame, less the frames after it.
  double LeaveTime(uint64_t index)
  {
    CScopedLock lock(m_writesSection);
    for (const SWrite& write : m_writes)
      if (write.frames > index)
        return write.at +
               (write.delay - static_cast<double>(write.frames - 1 - index) / SinkRate) * TIME_BASE;
    return NOPTS_VALUE;
  }

  static constexpr unsigned int Width = 320;
  static constexpr unsigned int Height = 180;
  testsupport::CTempFolder m_sink{"pemtar-avsync"};
  testsupport::CLogCapture m_log;
  std::vector<std::pair<double, double>> m_shown; // pts, flipped at (µs)
  CCriticalSection m_writesSection;
  std::vector<SWrite> m_writes;
};

TEST_F(AVSyncTest, EveryFlashIsFlippedWithinFortyMillisecondsOfItsBeep)
{
  const std::string movie = MakeMovie();
  ASSERT_TRUE(std::filesystem::exists(movie));

  // The sink's writes, seen on their way to the engine's statistics.
  const std::string sinkFile = m_sink.Path("av.raw");
  AudioSinksServices sinks = *GetServices<AudioSinksServices>();
  auto wiredSink = sinks.updateSinkDelay;
  testsupport::CScopedServices<AudioSinksServices> watchingSink(sinks);
  watchingSink.Update([&, wiredSink](AudioSinksServices& table) {
    table.updateSinkDelay = [&, wiredSink](ActiveAE::CEngineStats* stats, const AEDelayInfo& delay,
                                           int frames, int64_t pts, int clockId) {
      std::error_code error;
      const auto bytes = std::filesystem::file_size(sinkFile, error);
      if (!error)
      {
        CScopedLock lock(m_writesSection);
        m_writes.push_back({CDVDClock::AbsoluteTime(), bytes / SinkFrameBytes, delay.delay});
      }
      wiredSink(stats, delay, frames, pts, clockId);
    };
  });
  ASSERT_TRUE(CAEEngineAccess::LoadEngine());
  ASSERT_TRUE(CAEEngineAccess::StartEngine());

  CDVDPlayerVideo* video = nullptr;
  CDVDPlayerAudio* audio = nullptr;
  DVDPlayerServices table = *GetServices<DVDPlayerServices>();
  auto wired = table.createStreamPlayers;
  testsupport::CScopedServices<DVDPlayerServices> watching(table);
  watching.Update([&](DVDPlayerServices& player) {
    player.createStreamPlayers = [&, wired](StreamPlayerSet& set, CDVDClock& clock,
                                            CDVDMessageQueue& queue) {
      wired(set, clock, queue);
      video = dynamic_cast<CDVDPlayerVideo*>(set.video.get());
      audio = dynamic_cast<CDVDPlayerAudio*>(set.audio.get());
    };
  });

  CEndCallback callback;
  CDVDPlayer player(callback);
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  CFileItem item(movie, false);
  item.SetContentLookup(false);
  ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));

  const auto start = std::chrono::steady_clock::now();
  auto next = start;
  while (!callback.ended && std::chrono::steady_clock::now() - start < 40s)
  {
    GuiFrame();
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
  ASSERT_TRUE(callback.ended);
  for (int i = 0; i < 60; ++i)
  {
    GuiFrame();
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
  EXPECT_EQ(video->GetFlipCount(), 250);
  player.CloseFile();
  std::this_thread::sleep_for(300ms);
  CAEEngineAccess::UnloadEngine();

  // Beep onsets in the sink's stereo float output.
  std::ifstream in(sinkFile, std::ios::binary);
  std::vector<float> samples;
  float pair[2];
  while (in.read(reinterpret_cast<char*>(pair), sizeof(pair)))
    samples.push_back(pair[0]);
  std::vector<uint64_t> onsets;
  uint64_t lastLoud = 0;
  for (uint64_t i = 0; i < samples.size(); ++i)
  {
    if (std::fabs(samples[i]) < 0.05f)
      continue;
    if (onsets.empty() || i - lastLoud > SinkRate / 2)
      onsets.push_back(i);
    lastLoud = i;
  }

  ASSERT_FALSE(m_shown.empty());
  const double firstPts = m_shown.front().first;
  std::vector<double> errors;
  for (const auto& [pts, flipped] : m_shown)
  {
    // The first picture goes up at once, before the clock runs: it shows
    // the start, not the sync.
    if (pts == firstPts)
      continue;
    const double media = (pts - firstPts) / TIME_BASE;
    const double nearest = std::round(media);
    if (std::fabs(media - nearest) > 0.01)
      continue;
    double best = NOPTS_VALUE;
    for (uint64_t onset : onsets)
    {
      const double leaves = LeaveTime(onset);
      if (leaves == NOPTS_VALUE)
        continue;
      if (best == NOPTS_VALUE || std::fabs(leaves - flipped) < std::fabs(best))
        best = leaves - flipped;
    }
    if (best != NOPTS_VALUE && std::fabs(best) < 500000)
      errors.push_back(best / 1000.0);
  }
  std::cerr << "a/v (ms, beep after flash):";
  for (double e : errors)
    std::cerr << " " << e;
  std::cerr << "\n";
  ASSERT_GE(errors.size(), 9u);
  std::vector<double> magnitudes;
  for (double e : errors)
  {
    EXPECT_LE(std::fabs(e), 40.0);
    magnitudes.push_back(std::fabs(e));
  }
  std::sort(magnitudes.begin(), magnitudes.end());
  EXPECT_LE(magnitudes[magnitudes.size() / 2], 20.0);
}

// A 1080p H.264 film (60 s, 25 fps, made by ffmpeg) through the player's
// video path with the clock held and moved on to each next picture, so
// that it never paces them. Decode-only: the video stream player decodes
// every picture and hands it to the render manager, which copies it into
// the renderer's upload format and takes it in turn on the GUI side;
// nothing is drawn or swapped. Against `ffmpeg -i f -pix_fmt <that format>
// -f null -` on the same file in the same run with the same decoder
// threads, in rounds that take turns (the median throughput ratio, goal at
// least 0.9). Beside it, the same run drawn and presented off screen
// (llvmpipe) with the GUI frame's costs per picture, and the A/V offsets of
// the flash film played by the player at normal speed onto the engine's
// file sink (mean and largest).

#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/AudioEngineWiring.h"
#include "audio/sinks/AudioSinksServices.h"
#include "compat/render/GLESDevice.h"
#include "core/Log.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "gui/lib/DirtyRegion.h"
#include "items/FileItem.h"
#include "player/PlayerTime.h"
#include "player/core/DVDClock.h"
#include "player/core/DVDMessageQueue.h"
#include "player/core/DVDMsg.h"
#include "player/core/DVDStreamHints.h"
#include "player/core/VideoReferenceClock.h"
#include "player/core/VideoSync.h"
#include "player/dvdplayer/DVDPlayer.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/streams/demuxers/DVDDemux.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "player/video/RenderManager.h"
#include "player/video/VideoBuffer.h"
#include "player/videoplayer/DVDPlayerVideo.h"
#include "player/videoplayer/VideoPlayerWiring.h"
#include "rendering/RenderSystemDX.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/FlashBeepMovie.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr unsigned Width = 1920;
constexpr unsigned Height = 1080;
constexpr unsigned SinkRate = 48000;
constexpr double FrameUs = 40000.0;

// The process's absolute clock. Made before any other clock, so that every
// absolute time of the process is read from it. It reads as the host
// counter, which the player's own clock counts too, except while a
// decode-only run holds it: then it stands still but where the run moves
// it on. Nothing that ran on the held time outlives the run.
std::atomic<int64_t> g_heldNs{0}; // 0: not held

int64_t Monotonic()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t BenchTicks()
{
  const int64_t held = g_heldNs.load();
  return held != 0 ? held : Monotonic();
}

CVideoReferenceClock& BenchClock()
{
  static CVideoReferenceClock clock(BenchTicks, 1000000000,
                                    [](CVideoReferenceClock&) { return nullptr; });
  return clock;
}

class CHeldClock
{
public:
  CHeldClock() { g_heldNs = BenchTicks(); }
  ~CHeldClock() { g_heldNs = 0; }
  void MoveOn(double us) { g_heldNs += static_cast<int64_t>(us * 1000.0); }
};

// Settings from the project's definitions, the shipped shaders, FFmpeg,
// the engine on a file sink and a 1080p off-screen device, for the life of
// the process.
class CBenchWorld
{
public:
  CBenchWorld() { m_ok = Make(); }
  ~CBenchWorld()
  {
    CAEEngineAccess::UnloadEngine();
    if (m_rs.GetD3DDevice())
      m_rs.GetD3DDevice()->MakeCurrent();
    CGraphicContext::GetInstance().SetCalibrating(false);
    // The renderer's textures go first: still registered, the device's end
    // would read each one back (glReadPixels) to keep it for a device that
    // never comes, at exit.
    CVRINRenderManager::Get().UnInit();
    m_rs.DestroyRenderSystem();
    CSettings::Get().Uninitialize();
  }

  bool Ok() const { return m_ok; }
  CRenderSystemDX& RenderSystem() { return m_rs; }
  std::string Path(const std::string& name) const { return m_root.Path(name); }
  std::string SinkFile() const { return m_root.Path("sink/av.raw"); }

  // One GUI frame: the render manager's step, then its drawing and the
  // swap when `draw` says so for the picture it chose, and at 60 Hz
  // anyway, as the GUI draws (the renderer makes its textures there).
  template<class Draw>
  void Frame(Draw draw)
  {
    CVRINRenderManager& manager = CVRINRenderManager::Get();
    const auto start = Clock::now();
    manager.FrameMove();
    const auto moved = Clock::now();
    m_times.step += Seconds(moved - start);
    const bool chosen = manager.HasFrame() && draw();
    if (chosen || moved - m_drawnAt > std::chrono::microseconds(16667))
    {
      m_drawnAt = moved;
      m_rs.BeginRender();
      m_rs.ClearBuffers(0xFF000000);
      manager.Render(true, 0, 255);
      m_rs.EndRender();
      const auto drawn = Clock::now();
      m_rs.PresentRender(CDirtyRegionList());
      const auto swapped = Clock::now();
      m_times.draw += Seconds(drawn - moved);
      m_times.swap += Seconds(swapped - drawn);
      ++m_times.draws;
    }
    manager.FrameFinish();
    m_rs.ProcessRenderThreadCalls();
  }

  // The render manager's step alone: the next picture is chosen and handed
  // to the renderer's textures, `take` sees it, and nothing is swapped. The
  // renderer makes its buffers in a draw, so it draws once as soon as it is
  // configured (`buffersMade` says whether it has), never after.
  template<class Take>
  void Step(Take take, bool& buffersMade)
  {
    CVRINRenderManager& manager = CVRINRenderManager::Get();
    const auto start = Clock::now();
    manager.FrameMove();
    m_times.step += Seconds(Clock::now() - start);
    if (manager.HasFrame())
      take();
    if (!buffersMade && manager.IsConfigured())
    {
      m_rs.BeginRender();
      manager.Render(true, 0, 255);
      m_rs.EndRender();
      buffersMade = true;
    }
    manager.FrameFinish();
    m_rs.ProcessRenderThreadCalls();
  }

  // Where the GUI frames' time went since the last call.
  struct STimes
  {
    double step = 0.0; // the render manager's step: choosing and uploading
    double draw = 0.0; // clearing and drawing the picture
    double swap = 0.0;
    long draws = 0;
  };
  STimes TakeTimes() { return std::exchange(m_times, STimes()); }

private:
  bool Make()
  {
    const fs::path root = m_root.Root();
    // Each film in its own folder: the player lists the folder of what it
    // plays, and the listing is cached.
    for (const char* dir :
         {"vrin/system", "master", "profile", "home", "temp", "sink", "flash", "decode"})
      fs::create_directories(root / dir);
    testsupport::WireVfs();
    CSpecialPaths::SetVrinPath((root / "vrin").string() + "/");
    CSpecialPaths::SetMasterProfilePath((root / "master").string() + "/");
    CSpecialPaths::SetProfilePath((root / "profile").string() + "/");
    CSpecialPaths::SetHomePath((root / "home").string() + "/");
    CSpecialPaths::SetTempPath((root / "temp").string() + "/");
    for (const char* dir : {"settings", "shaders"})
      fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / dir, root / "vrin/system" / dir);
    WireSettings();
    CSettings::SetComponents({});
    if (!CSettings::Get().Initialize())
      return false;
    CSettings::Get().SetLoaded();
    CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
    advanced.Initialize();
    advanced.audioFileSinkFolder = (root / "sink").string();
    WireAudioEngine();
    CFFmpegRegistration::Register();
    WireVideoPlayer();
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());

    CSettings& s = CSettings::Get();
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG, 1);
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_SAMPLERATE, SinkRate);
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS, 1);
    s.SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, "FILE:av.raw");

    m_rs.SetBackBufferSize(Width, Height);
    m_rs.SetWindowedDX(true);
    if (!m_rs.InitRenderSystem())
      return false;
    m_rs.SetVSync(false);
    m_rs.SetViewPort(CRect(0, 0, Width, Height));
    m_rs.SetCameraPosition(CPoint(Width * 0.5f, Height * 0.5f), Width, Height);
    CDisplayResolution mode(0.0f, Width, Height, "bench");
    mode.overscan = {0, 0, static_cast<int>(Width), static_cast<int>(Height)};
    mode.refreshRate = 60.0f;
    CDisplaySettings& display = CDisplaySettings::Get();
    display.SetResolutionInfo(ResWindow, mode);
    display.SetResolutionInfo(ResDesktop, mode);
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResWindow, true);
    CGraphicContext::GetInstance().SetCalibrating(true);
    return true;
  }

  testsupport::CTempFolder m_root{"pemtar-bench-playerdecode"};
  CRenderSystemDX m_rs;
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  bool m_ok = false;
  Clock::time_point m_drawnAt;
  STimes m_times;

  static double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
};

CBenchWorld& World()
{
  static CBenchWorld world;
  return world;
}

// CPU seconds of this process's threads so far, by thread name up to its
// first dash or digit ("llvmpipe-3" counts as "llvmpipe"): with the machine
// shared, CPU per picture tells more than the time a run took.
std::map<std::string, double> ThreadSeconds()
{
  std::map<std::string, double> seconds;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/self/task", error))
  {
    std::ifstream in(task.path() / "stat");
    const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t open = stat.find('(');
    const size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
      continue;
    std::string name = stat.substr(open + 1, close - open - 1);
    name = name.substr(0, name.find_first_of("-0123456789"));
    // After the name: state, then 10 fields before utime and stime.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 0; i < 11; ++i)
      fields >> field;
    long user = 0, system = 0;
    fields >> user >> system;
    seconds[name] += static_cast<double>(user + system) / tick;
  }
  return seconds;
}

double ChildSeconds()
{
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct SDecodeRun
{
  long packets = 0;
  long flipped = 0; // pictures the video player handed on
  long taken = 0; // pictures the GUI side took (and, presenting, drew and swapped)
  int dropped = 0;
  double seconds = 0.0;
  double guiSeconds = 0.0; // in the GUI frame: the step, drawing and swap
  CBenchWorld::STimes gui;
  std::map<std::string, double> cpu; // CPU seconds of the run by thread name
};

// The video stream player on its own clock, fed the file's packets as fast
// as it takes them. The clock is held: the GUI frame moves it on to just
// before the next picture whenever one waits, so that no picture waits for
// it and none is ever late; it takes each new picture once, and draws and
// swaps it when `present` says so.
SDecodeRun DecodeRun(const std::string& path, bool present)
{
  SDecodeRun run;
  std::unique_ptr<CDVDInputStream> input(
      CDVDInputStreamFactory::CreateInputStream(nullptr, path, "", false));
  if (!input || !input->Open(path.c_str(), "", false))
    return run;
  std::unique_ptr<CDVDDemux> demux(CDVDFactoryDemuxer::CreateDemuxer(input.get(), false));
  if (!demux)
    return run;
  int stream = -1;
  for (int i = 0; i < demux->GetNrOfStreams() && stream < 0; ++i)
  {
    if (demux->GetStream(i) && demux->GetStream(i)->type == STREAMTYPE_VIDEO)
      stream = demux->GetStream(i)->id;
  }
  if (stream < 0)
    return run;

  const auto start = Clock::now();
  CHeldClock held;
  CDVDClock clock(BenchClock());
  CDVDMessageQueue parent("decode-only");
  parent.Init();
  CDVDPlayerVideo video(&clock, nullptr, parent);
  if (!video.OpenStream(CDVDStreamHints(*demux->GetStream(stream))))
    return run;
  clock.SetSpeed(1000);

  std::atomic<bool> fed{false};
  std::thread feeder([&] {
    bool first = true;
    while (DemuxPacket* packet = demux->Read())
    {
      if (packet->iSize <= 0 || packet->iStreamId != stream)
      {
        CDVDDemuxUtils::FreeDemuxPacket(packet);
        continue;
      }
      if (first)
      {
        // As the demux player starts a stream: its first timestamp sets the clock.
        video.SendMessage(new CDVDMsgGeneralResync(packet->dts, true), 0);
        first = false;
      }
      while (!video.AcceptsData())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      video.SendMessage(new CDVDMsgDemuxerPacket(packet), 0);
      ++run.packets;
    }
    video.SendMessage(new CDVDMsg(CDVDMsg::GENERAL_EOF), 0);
    fed = true;
  });

  CVRINRenderManager& manager = CVRINRenderManager::Get();
  World().TakeTimes();
  const std::map<std::string, double> cpuBefore = ThreadSeconds();
  double shownPts = NOPTS_VALUE;
  bool buffersMade = false;
  auto idleSince = Clock::now();
  while (Clock::now() - idleSince < std::chrono::seconds(2))
  {
    double sleep = 0.0, pts = 0.0;
    int queued = 0, discarded = 0;
    manager.GetStats(sleep, pts, queued, discarded);
    if (queued > 0 && shownPts != NOPTS_VALUE)
    {
      // The next picture falls due a quarter of a frame from now.
      const double ahead = shownPts + FrameUs - FrameUs / 4 - clock.PlayingTime();
      if (ahead > 0)
        held.MoveOn(ahead);
    }
    bool drawn = false;
    const auto take = [&] {
      manager.GetStats(sleep, pts, queued, discarded);
      drawn = pts != shownPts;
      shownPts = pts;
      return drawn;
    };
    const auto frameStart = Clock::now();
    if (present)
      World().Frame(take);
    else
      World().Step(take, buffersMade);
    run.guiSeconds += std::chrono::duration<double>(Clock::now() - frameStart).count();
    if (drawn)
    {
      ++run.taken;
      idleSince = Clock::now();
    }
    else
    {
      // Past its end the player would repeat the last picture as a still.
      if (fed && video.IsEOS() && queued == 0)
        break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.gui = World().TakeTimes();
  feeder.join();
  // Before the stream closes: its decoder threads go with it.
  run.cpu = ThreadSeconds();
  for (auto& [name, seconds] : run.cpu)
  {
    const auto before = cpuBefore.find(name);
    if (before != cpuBefore.end())
      seconds -= before->second;
  }
  run.flipped = video.GetFlipCount();
  run.dropped = video.GetDroppedPictures();
  video.CloseStream(false);
  return run;
}

bool MakeFilm(const std::string& path)
{
  return testsupport::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "testsrc2=size=1920x1080:rate=25", "-t", "60", "-c:v", "libx264",
                               "-preset", "veryfast", "-pix_fmt", "yuv420p", path},
                              "", "", false, std::chrono::minutes(10)) == 0;
}

// The layout the renderer's 8-bit 4:2:0 buffers upload: the chroma planes
// as one plane of pairs where the device samples two-channel textures.
const char* UploadPixelFormat()
{
  return YUVBuffer::PairsChroma(RENDER_FMT_YUV420P) ? "nv12" : "yuv420p";
}

// Pictures ffmpeg decoded, from its progress report; -1 on a failure. Its
// decoder gets the player's frame threads (the processors, at most 8) and
// its pictures end in `format`.
long FFmpegNull(const std::string& path, const std::string& format, const std::string& log)
{
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  if (testsupport::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-nostats", "-progress", log,
                            "-threads", std::to_string(threads), "-i", path, "-pix_fmt", format,
                            "-f", "null", "-"},
                           "", "", false, std::chrono::minutes(10)) != 0)
    return -1;
  std::ifstream in(log);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const size_t at = text.rfind("frame=");
  return at == std::string::npos ? -1 : std::atol(text.c_str() + at + 6);
}

struct SOffsets
{
  double mean = 0.0;
  double largest = 0.0;
  size_t count = 0;
};

// The flash film played at normal speed with GUI frames at 60 Hz; each
// flash's flip against its beep's leaving the file sink.
bool FlashOffsets(const std::string& movie, SOffsets& result)
{
  testsupport::CSinkWrites writes;
  const std::string sinkFile = World().SinkFile();
  fs::remove(sinkFile);
  AudioSinksServices sinks = *GetServices<AudioSinksServices>();
  auto wiredSink = sinks.updateSinkDelay;
  testsupport::CScopedServices<AudioSinksServices> watchingSink(sinks);
  watchingSink.Update([&, wiredSink](AudioSinksServices& table) {
    table.updateSinkDelay = [&, wiredSink](ActiveAE::CEngineStats* stats, const AEDelayInfo& delay,
                                           int frames, int64_t pts, int clockId) {
      std::error_code error;
      const auto bytes = fs::file_size(sinkFile, error);
      if (!error)
        writes.Add(CDVDClock::AbsoluteTime(), bytes / (2 * sizeof(float)), delay.delay);
      wiredSink(stats, delay, frames, pts, clockId);
    };
  });
  if (!CAEEngineAccess::LoadEngine() || !CAEEngineAccess::StartEngine())
    return false;

  struct CEnd : IPlayerCallback
  {
    void OnPlayBackEnded() override { ended = true; }
    void OnPlayBackStopped() override { ended = true; }
    std::atomic<bool> ended{false};
  } callback;
  std::vector<std::pair<double, double>> shown;
  {
    CDVDPlayer player(callback);
    CFileItem item(movie, false);
    item.SetContentLookup(false);
    if (!player.OpenFile(item, CPlayerStartOptions()))
      return false;
    CVRINRenderManager& manager = CVRINRenderManager::Get();
    const auto start = Clock::now();
    auto next = start;
    while (!callback.ended && Clock::now() - start < std::chrono::seconds(40))
    {
      World().Frame([&] {
        double sleep = 0.0, pts = 0.0;
        int queued = 0, discarded = 0;
        manager.GetStats(sleep, pts, queued, discarded);
        if (shown.empty() || shown.back().first != pts)
          shown.emplace_back(pts, CDVDClock::AbsoluteTime());
        return true;
      });
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
    player.CloseFile();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CAEEngineAccess::UnloadEngine();

  std::ifstream in(sinkFile, std::ios::binary);
  std::vector<float> left;
  float pair[2];
  while (in.read(reinterpret_cast<char*>(pair), sizeof(pair)))
    left.push_back(pair[0]);
  // The sync settles within three seconds of the first picture.
  const double settled = shown.empty() ? 0.0 : shown.front().second + 3.0 * TIME_BASE;
  const std::vector<double> errors = testsupport::FlashOffsets(
      shown, testsupport::BeepOnsets(left, SinkRate),
      [&writes](uint64_t index) { return writes.LeaveTime(index, SinkRate); }, settled);
  if (errors.empty())
    return false;
  result.count = errors.size();
  result.mean = 0.0;
  result.largest = 0.0;
  for (double e : errors)
  {
    result.mean += e / static_cast<double>(errors.size());
    if (std::fabs(e) > std::fabs(result.largest))
      result.largest = e;
  }
  return true;
}

// The film, made once per process folder; empty when ffmpeg failed.
std::string Film(benchmark::State& state)
{
  if (!World().Ok())
  {
    state.SkipWithError("no settings or no device");
    return {};
  }
  const std::string film = World().Path("decode/1080p.mkv");
  if (!fs::exists(film) && !MakeFilm(film))
  {
    state.SkipWithError("ffmpeg could not make the 1080p film");
    return {};
  }
  return film;
}

// CPU ms per picture of the run's threads by name above a twentieth of a
// millisecond, and their sum.
std::string ThreadsPerPicture(const SDecodeRun& run, double& sum)
{
  const double perPicture = 1000.0 / static_cast<double>(std::max(1L, run.taken));
  std::string threads;
  sum = 0.0;
  for (const auto& [name, seconds] : run.cpu)
  {
    sum += seconds * perPicture;
    if (seconds * perPicture >= 0.05)
      threads += " " + name + " " + std::to_string(seconds * perPicture).substr(0, 5);
  }
  return threads;
}

// Rounds of the two sides, in turns that swap which goes first: one pair on
// a shared machine gives a burst of load to one side only.
constexpr int kDecodeRounds = 5;

double Median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0);
}

void BM_DecodeOnlyAgainstFFmpegNull(benchmark::State& state)
{
  const std::string film = Film(state);
  if (film.empty())
    return;
  const std::string format = UploadPixelFormat();
  std::vector<double> oursFps;
  std::vector<double> bareFps;
  std::vector<double> ratios;
  SDecodeRun run;
  long bareFrames = 0;
  double bareCpu = 0.0;
  for (auto _ : state)
  {
    for (int round = 0; round < kDecodeRounds; ++round)
    {
      double ours = 0.0;
      double bare = 0.0;
      auto player = [&] { ours = (run = DecodeRun(film, false)).seconds; };
      auto ffmpeg = [&] {
        const auto start = Clock::now();
        const double childBefore = ChildSeconds();
        bareFrames = FFmpegNull(film, format, World().Path("ffmpeg.log"));
        bare = std::chrono::duration<double>(Clock::now() - start).count();
        bareCpu = ChildSeconds() - childBefore;
      };
      if (round % 2 == 0)
      {
        player();
        ffmpeg();
      }
      else
      {
        ffmpeg();
        player();
      }
      if (run.taken <= 0 || bareFrames <= 0 || ours <= 0.0 || bare <= 0.0)
      {
        state.SkipWithError("a decode failed");
        return;
      }
      oursFps.push_back(static_cast<double>(run.taken) / ours);
      bareFps.push_back(static_cast<double>(bareFrames) / bare);
      ratios.push_back(oursFps.back() / bareFps.back());
      std::printf("  round %d: player %.1f fps, ffmpeg %.1f fps, ratio %.3f\n", round + 1,
                  oursFps.back(), bareFps.back(), ratios.back());
    }
  }
  const double ratio = Median(ratios);
  state.counters["fps"] = Median(oursFps);
  state.counters["ffmpeg_fps"] = Median(bareFps);
  state.counters["ratio"] = ratio;
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  std::printf("1080p H.264, 60 s at 25 fps: %ld packets, %ld pictures handed on, %ld taken, "
              "%d dropped; ffmpeg decoded %ld\n",
              run.packets, run.flipped, run.taken, run.dropped, bareFrames);
  std::printf("decode-only through the player (%s, nothing presented) %.1f fps, ffmpeg -pix_fmt "
              "%s -f null %.1f fps, median ratio of %d rounds %.3f (goal >= 0.9)\n",
              format.c_str(), Median(oursFps), format.c_str(), Median(bareFps), kDecodeRounds,
              ratio);
  // The player's own threads by name (the last round); the decoder's frame
  // threads carry the name of the video thread that made them.
  double ourCpu = 0.0;
  const std::string threads = ThreadsPerPicture(run, ourCpu);
  std::printf("CPU ms per picture: player %.2f (%s ), ffmpeg -f null %.2f\n", ourCpu,
              threads.c_str(), bareCpu * 1000.0 / static_cast<double>(std::max(1L, bareFrames)));
}
BENCHMARK(BM_DecodeOnlyAgainstFFmpegNull)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same run drawn and swapped off screen: where a presented picture's
// GUI frame goes. Printed, no goal (presented playback has its own bench).
void BM_DecodePresentedOffScreen(benchmark::State& state)
{
  const std::string film = Film(state);
  if (film.empty())
    return;
  SDecodeRun run;
  for (auto _ : state)
  {
    run = DecodeRun(film, true);
    if (run.taken <= 0)
    {
      state.SkipWithError("the decode failed");
      return;
    }
  }
  const double fps = static_cast<double>(run.taken) / run.seconds;
  state.counters["fps"] = fps;
  std::printf("presented off screen: %ld pictures handed on, %ld presented, %d dropped, %.1f fps; "
              "%.1f of its %.1f s in the GUI frame\n",
              run.flipped, run.taken, run.dropped, fps, run.guiSeconds, run.seconds);
  const double perPicture = 1000.0 / static_cast<double>(std::max(1L, run.taken));
  std::printf("GUI frame per picture presented: step %.2f ms, draw %.2f ms, swap %.2f ms; %ld "
              "draws\n",
              run.gui.step * perPicture, run.gui.draw * perPicture, run.gui.swap * perPicture,
              run.gui.draws);
  double ourCpu = 0.0;
  const std::string threads = ThreadsPerPicture(run, ourCpu);
  std::printf("CPU ms per picture: player %.2f (%s )\n", ourCpu, threads.c_str());
}
BENCHMARK(BM_DecodePresentedOffScreen)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FlashFilmOffsets(benchmark::State& state)
{
  if (!World().Ok())
  {
    state.SkipWithError("no settings or no device");
    return;
  }
  const std::string movie = World().Path("flash/flash.mkv");
  if (testsupport::RunTool(testsupport::FlashBeepMovieCommand(movie), "", "", false,
                           std::chrono::minutes(2)) != 0)
  {
    state.SkipWithError("ffmpeg could not make the flash film");
    return;
  }
  SOffsets offsets;
  for (auto _ : state)
  {
    if (!FlashOffsets(movie, offsets))
    {
      state.SkipWithError("the flash film did not play to its end");
      return;
    }
  }
  state.counters["mean_ms"] = offsets.mean;
  state.counters["largest_ms"] = offsets.largest;
  std::printf("flash film A/V offsets (beep after flash, %zu flashes): mean %.1f ms, largest "
              "%.1f ms\n",
              offsets.count, offsets.mean, offsets.largest);
}
BENCHMARK(BM_FlashFilmOffsets)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Without arguments each benchmark runs in a process of its own, as the
// program plays its first film: a play here leaves state in the process's
// render manager that the next one would start from.
int RunEachAlone(const char* self)
{
  int status = 0;
  for (const char* name :
       {"BM_DecodeOnlyAgainstFFmpegNull", "BM_DecodePresentedOffScreen", "BM_FlashFilmOffsets"})
  {
    std::string filter = std::string("--benchmark_filter=^") + name;
    char* args[] = {const_cast<char*>(self), filter.data(), nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, args, environ) != 0)
      return 1;
    int childStatus = 0;
    waitpid(child, &childStatus, 0);
    if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0)
      status = 1;
  }
  return status;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc == 1)
    return RunEachAlone(argv[0]);
  // Before anything reads a clock.
  CDVDClock first(BenchClock());
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

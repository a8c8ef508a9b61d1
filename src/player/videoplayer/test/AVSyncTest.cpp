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
#include "testsupport/FlashBeepMovie.h"
#include "testsupport/LogCapture.h"
#include "testsupport/PulseServer.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace
{

class CEndCallback : public IPlayerCallback
{
public:
  void OnPlayBackEnded() override { ended = true; }
  void OnPlayBackStopped() override { ended = true; }
  void OnPlayBackSpeedChanged(int speed) override
  {
    CScopedLock lock(section);
    speeds.push_back(speed);
  }
  std::atomic<bool> ended{false};
  CCriticalSection section;
  std::vector<int> speeds;
};

CDisplayResolution Mode(int w, int h)
{
  CDisplayResolution info(0.0f, w, h, "test mode");
  info.refreshRate = 60.0f;
  info.overscan = {0, 0, w, h};
  return info;
}

constexpr unsigned SinkRate = 48000;
constexpr size_t SinkFrameBytes = 2 * sizeof(float);

// parec on the null sink's monitor, read through a pipe: the left channel
// and, for the earliest read, the absolute time its first sample was heard.
class CMonitorRecorder
{
public:
  CMonitorRecorder()
  {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {
        "parec",        "-d",           "pemtar_null.monitor", "--format=float32le",
        "--rate=48000", "--channels=2", "--latency-msec=5",    "--raw"};
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&m_pid, "parec", &actions, nullptr, argv.data(), environ) != 0)
      m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    m_fd = pipeFds[0];
    if (m_pid > 0)
      m_reader = std::thread([this] { Read(); });
  }
  ~CMonitorRecorder() { Stop(); }
  CMonitorRecorder(const CMonitorRecorder&) = delete;
  CMonitorRecorder& operator=(const CMonitorRecorder&) = delete;

  bool Running() const { return m_pid > 0; }

  void Stop()
  {
    if (m_pid > 0)
    {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
      m_pid = -1;
    }
    if (m_reader.joinable())
      m_reader.join();
    if (m_fd >= 0)
      close(m_fd);
    m_fd = -1;
  }

  // After Stop: the samples and when sample `index` was played (µs).
  const std::vector<float>& Left() const { return m_left; }
  double PlayedAt(uint64_t index) const
  {
    return m_anchor + static_cast<double>(index) * TIME_BASE / SinkRate;
  }

private:
  // Each read ends with the newest samples: the read's time less their
  // duration bounds the start, and the tightest bound is the least delayed.
  void Read()
  {
    std::vector<char> buffer(SinkFrameBytes * 4800);
    std::string partial;
    while (true)
    {
      const ssize_t got = read(m_fd, buffer.data(), buffer.size());
      if (got <= 0)
        break;
      const double now = CDVDClock::AbsoluteTime();
      partial.append(buffer.data(), static_cast<size_t>(got));
      const size_t frames = partial.size() / SinkFrameBytes;
      for (size_t i = 0; i < frames; ++i)
      {
        float left = 0.0f;
        std::memcpy(&left, partial.data() + i * SinkFrameBytes, sizeof(left));
        m_left.push_back(left);
      }
      partial.erase(0, frames * SinkFrameBytes);
      const double start = now - static_cast<double>(m_left.size()) * TIME_BASE / SinkRate;
      if (m_anchor == NOPTS_VALUE || start < m_anchor)
        m_anchor = start;
    }
  }

  pid_t m_pid = -1;
  int m_fd = -1;
  std::thread m_reader;
  std::vector<float> m_left;
  double m_anchor = NOPTS_VALUE;
};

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
    testsupport::RunTool(testsupport::FlashBeepMovieCommand(path), "", "", true,
                         std::chrono::seconds(120));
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
      if (m_settledAt == NOPTS_VALUE)
        m_settledAt = m_shown.front().second + 3.0 * TIME_BASE;
    }
    m_rs->ClearBuffers(0xFF000000);
    manager.Render(true, 0, 255);
    manager.FrameFinish();
    m_rs->ProcessRenderThreadCalls();
  }

  // The sink's frame `index` leaves at the write that held it plus the
  // delay of that write's last frame, less the frames after it.
  double LeaveTime(uint64_t index) { return m_writes.LeaveTime(index, SinkRate); }

  // Plays the movie to its end on the configured device with GUI frames at
  // 60 Hz; `during` may drive the player (seconds since the start).
  void Play(const std::string& movie,
            const std::function<void(CDVDPlayer&, double)>& during = nullptr)
  {
    // The sink's writes, seen on their way to the engine's statistics.
    const std::string sinkFile = m_sink.Path("av.raw");
    AudioSinksServices sinks = *GetServices<AudioSinksServices>();
    auto wiredSink = sinks.updateSinkDelay;
    testsupport::CScopedServices<AudioSinksServices> watchingSink(sinks);
    watchingSink.Update([&, wiredSink](AudioSinksServices& table) {
      table.updateSinkDelay = [&, wiredSink](ActiveAE::CEngineStats* stats,
                                             const AEDelayInfo& delay, int frames, int64_t pts,
                                             int clockId) {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(sinkFile, error);
        if (!error)
          m_writes.Add(CDVDClock::AbsoluteTime(), bytes / SinkFrameBytes, delay.delay);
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
    m_player = &player;
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    CFileItem item(movie, false);
    item.SetContentLookup(false);
    ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));

    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    while (!callback.ended && std::chrono::steady_clock::now() - start < 40s)
    {
      if (during)
        during(player,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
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
    if (!during)
    {
      EXPECT_EQ(video->GetFlipCount(), 250);
    }
    player.CloseFile();
    m_player = nullptr;
    {
      CScopedLock lock(callback.section);
      m_speeds = callback.speeds;
    }
    std::this_thread::sleep_for(300ms);
    CAEEngineAccess::UnloadEngine();
  }

  // Where each beep starts: the first loud sample after half a second of quiet.
  static std::vector<uint64_t> Onsets(const std::vector<float>& samples)
  {
    return testsupport::BeepOnsets(samples, SinkRate);
  }

  // For each flash flipped on screen, its beep's output time less its flip
  // (ms); `heard` gives the output time of a sample.
  std::vector<double> Offsets(const std::vector<uint64_t>& onsets,
                              const std::function<double(uint64_t)>& heard) const
  {
    const std::vector<double> errors = testsupport::FlashOffsets(m_shown, onsets, heard,
                                                                 m_settledAt);
    std::cerr << "a/v (ms, beep after flash):";
    for (double e : errors)
      std::cerr << " " << e;
    std::cerr << "\n";
    return errors;
  }

  // Plays the movie, changing speed at the steps' times; measuring starts
  // two seconds after each return to normal speed.
  void PlayWithSpeeds(const std::string& movie, const std::vector<std::pair<double, int>>& steps,
                      std::vector<double>& shownAt)
  {
    size_t next = 0;
    Play(movie, [&](CDVDPlayer& player, double at) {
      if (next >= steps.size() || at < steps[next].first)
        return;
      shownAt.push_back(
          m_shown.empty() ? 0.0 : (m_shown.back().first - m_shown.front().first) / TIME_BASE);
      player.SetSpeed(steps[next].second);
      if (steps[next].second == 1)
        m_settledAt = CDVDClock::AbsoluteTime() + 2.0 * TIME_BASE;
      ++next;
    });
  }

  // The offsets of the flashes against the beeps the file sink wrote.
  std::vector<double> FileSinkOffsets()
  {
    std::ifstream in(m_sink.Path("av.raw"), std::ios::binary);
    std::vector<float> samples;
    float pair[2];
    while (in.read(reinterpret_cast<char*>(pair), sizeof(pair)))
      samples.push_back(pair[0]);
    return Offsets(Onsets(samples), [this](uint64_t index) { return LeaveTime(index); });
  }

  // Every offset within `limit` ms, and half of them within 20 ms.
  static void ExpectInSync(const std::vector<double>& errors, size_t least, double limit)
  {
    ASSERT_GE(errors.size(), least);
    std::vector<double> magnitudes;
    for (double e : errors)
    {
      EXPECT_LE(std::fabs(e), limit);
      magnitudes.push_back(std::fabs(e));
    }
    std::sort(magnitudes.begin(), magnitudes.end());
    EXPECT_LE(magnitudes[magnitudes.size() / 2], 20.0);
  }

  static constexpr unsigned int Width = 320;
  static constexpr unsigned int Height = 180;
  testsupport::CTempFolder m_sink{"pemtar-avsync"};
  testsupport::CLogCapture m_log;
  std::vector<std::pair<double, double>> m_shown; // pts, flipped at (µs)
  testsupport::CSinkWrites m_writes;
  CDVDPlayer* m_player = nullptr;
  std::vector<int> m_speeds; // the player's speed reports of the last play
  // Flips before this absolute time (µs) are not measured; NOPTS_VALUE:
  // three seconds after the first picture.
  double m_settledAt = 0.0;
};

// The flashes are found by their pts, whichever picture went up first: a
// late first picture the renderer skips for the next one moves no flash.
TEST(FlashOffsetsTest, FlashesAreTheWholeSecondsOfTheFilm)
{
  // Each picture flips half a second after its pts; each beep leaves with
  // its flash, so every offset is 0.
  const auto flips = [](double firstPts) {
    std::vector<std::pair<double, double>> shown;
    for (double pts = firstPts; pts < 2.5 * TIME_BASE; pts += 40000.0)
      shown.emplace_back(pts, pts + 0.5 * TIME_BASE);
    return shown;
  };
  const std::vector<uint64_t> onsets = {0, 1, 2};
  const auto heard = [](uint64_t second) { return (second + 0.5) * TIME_BASE; };
  for (double firstPts : {0.0, 40000.0, 80000.0})
  {
    SCOPED_TRACE(firstPts);
    EXPECT_EQ((std::vector<double>{0.0, 0.0}),
              testsupport::FlashOffsets(flips(firstPts), onsets, heard, 0.0));
  }
}

TEST_F(AVSyncTest, EveryFlashIsFlippedWithinFortyMillisecondsOfItsBeep)
{
  const std::string movie = MakeMovie();
  ASSERT_TRUE(std::filesystem::exists(movie));
  ASSERT_NO_FATAL_FAILURE(Play(movie));

  // Beep onsets in the sink's stereo float output.
  std::ifstream in(m_sink.Path("av.raw"), std::ios::binary);
  std::vector<float> samples;
  float pair[2];
  while (in.read(reinterpret_cast<char*>(pair), sizeof(pair)))
    samples.push_back(pair[0]);
  const std::vector<double> errors = Offsets(Onsets(samples),
                                             [this](uint64_t index) { return LeaveTime(index); });
  ExpectInSync(errors, 9, 40.0);
}

// Fast forward and back to normal: the picture moves at the speed asked for,
// and once back at normal speed every flash meets its beep again.
TEST_F(AVSyncTest, AfterFastForwardTheFlashesMeetTheirBeepsAgain)
{
  const std::string movie = MakeMovie();
  ASSERT_TRUE(std::filesystem::exists(movie));
  std::vector<double> shownAt;
  ASSERT_NO_FATAL_FAILURE(PlayWithSpeeds(movie, {{1.5, 2}, {2.5, 1}}, shownAt));
  ASSERT_EQ(2u, shownAt.size());
  EXPECT_EQ((std::vector<int>{2, 1}), m_speeds);
  // A second at twice the speed moves the picture on about two seconds.
  EXPECT_NEAR(shownAt[1] - shownAt[0], 2.0, 0.6);
  ExpectInSync(FileSinkOffsets(), 4, 40.0);
}

// The same with a rewind at twice the speed: the clock runs back and the
// picture follows it (the player seeks back once the picture lags it by a
// second). Normal speed comes back once the picture is a second and a half
// back, not after a fixed time: on a busy machine each seek takes longer,
// so a fixed rewind would measure the load. Six seconds bound the wait. The
// return is a seek: the sync settles within three seconds of it.
TEST_F(AVSyncTest, AfterARewindTheFlashesMeetTheirBeepsAgain)
{
  const std::string movie = MakeMovie();
  ASSERT_TRUE(std::filesystem::exists(movie));
  const auto shown = [this] {
    return m_shown.empty() ? 0.0 : (m_shown.back().first - m_shown.front().first) / TIME_BASE;
  };
  std::vector<double> shownAt;
  double rewoundAt = 0.0;
  double rewinding = 0.0;
  ASSERT_NO_FATAL_FAILURE(Play(movie, [&](CDVDPlayer& player, double at) {
    if (shownAt.empty() && at >= 4.0)
    {
      shownAt.push_back(shown());
      rewoundAt = at;
      player.SetSpeed(-2);
    }
    else if (shownAt.size() == 1 && (shown() <= shownAt[0] - 1.5 || at >= rewoundAt + 6.0))
    {
      shownAt.push_back(shown());
      rewinding = at - rewoundAt;
      player.SetSpeed(1);
      m_settledAt = CDVDClock::AbsoluteTime() + 2.0 * TIME_BASE;
    }
  }));
  ASSERT_EQ(2u, shownAt.size());
  EXPECT_EQ((std::vector<int>{-2, 1}), m_speeds);
  const double moved = shownAt[1] - shownAt[0];
  EXPECT_LT(moved, -1.2);
  // No further back than the clock went.
  EXPECT_GT(moved, -2.0 * rewinding - 0.1);
  m_settledAt += 1.0 * TIME_BASE;
  ExpectInSync(FileSinkOffsets(), 3, 40.0);
}

// The same film on a PulseAudio null sink, its monitor recorded by parec:
// the beeps as heard, the server's latency included, against the flips;
// straight through, across a pause and after a seek back. The monitor hears
// each sample 5 ms early: the null sink hands it the block it renders ahead.
// The first play after the server starts waits for the sink to open while
// the clock runs, and the sink's latency shows in the delay only once it
// holds data: the sync has to settle across both within three seconds.
TEST_F(AVSyncTest, FlashesAndBeepsMeetOnAPulseAudioSink)
{
  if (!testsupport::HaveTool("parec"))
    GTEST_SKIP() << "parec is not installed";
  testsupport::CPulseServer server;
  if (!server.IsRunning())
    GTEST_SKIP() << "no private PulseAudio server (tools/install-deps)";
  ASSERT_TRUE(
      CSettings::Get().SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, "PULSE:pemtar_null"));
  const std::string movie = MakeMovie();
  ASSERT_TRUE(std::filesystem::exists(movie));

  struct Case
  {
    const char* name;
    std::function<void(CDVDPlayer&, double)> during;
    size_t least;
  };
  // The sync settles within three seconds of a start, a resume or a seek;
  // the flips after that are measured.
  const auto settleFrom = [this] { m_settledAt = CDVDClock::AbsoluteTime() + 3.0 * TIME_BASE; };
  bool paused = false;
  bool resumed = false;
  bool sought = false;
  const Case cases[] = {
      {"straight", nullptr, 6},
      {"pause",
       [&](CDVDPlayer& player, double at) {
         if (!paused && at > 1.5)
         {
           paused = true;
           player.Pause();
         }
         else if (paused && !resumed && at > 2.5)
         {
           resumed = true;
           player.Pause();
           settleFrom();
         }
       },
       4},
      {"seek",
       [&](CDVDPlayer& player, double at) {
         if (!sought && at > 6.5)
         {
           sought = true;
           player.SeekTime(2000);
           settleFrom();
         }
       },
       4},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    m_shown.clear();
    // Settles from the first picture: opening the file is no play.
    m_settledAt = NOPTS_VALUE;
    CMonitorRecorder recorder;
    ASSERT_TRUE(recorder.Running());
    ASSERT_NO_FATAL_FAILURE(Play(movie, c.during));
    std::this_thread::sleep_for(300ms);
    recorder.Stop();
    const std::vector<double> errors = Offsets(
        Onsets(recorder.Left()), [&recorder](uint64_t index) { return recorder.PlayedAt(index); });
    ExpectInSync(errors, c.least, 20.0);
  }
}

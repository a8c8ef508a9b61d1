// A 1080p H.264 file demuxed and routed by the demux player to stream
// players that drop what they get, against a bare av_read_frame loop over
// the same file, in the same run.

#include "items/FileItem.h"
#include "player/core/DVDMsg.h"
#include "player/dvdplayer/DVDPlayer.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

// The FFmpeg headers carry no C++ linkage guards of their own. Without this block the calls would
// be compiled with mangled names and fail to link.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>

namespace
{

using Clock = std::chrono::steady_clock;

template<class Interface>
class CDroppingPlayer : public Interface
{
public:
  bool OpenStream(const DemuxStreamHints&) override { return true; }
  void CloseStream(bool) override {}
  // The receiver gives up the message's reference here. Without the release, the messages of a
  // whole film would pile up in memory.
  void SendMessage(CDVDMsg* message, int) override { message->Release(); }
  void FlushMessages() override {}
  bool IsInited() const override { return true; }
  bool AcceptsData() const override { return true; }
  bool IsStalled() const override { return false; }
};

// The audio half. It reports an empty queue and no timestamp, since nothing is ever stored or
// decoded.
class CDroppingAudio : public CDroppingPlayer<IDVDStreamPlayerAudio>
{
public:
  void SetSpeed(int) override {}
  bool HasData() const override { return false; }
  int GetLevel() const override { return 0; }
  void SetVolume(float) override {}
  void SetMute(bool) override {}
  void SetVolumeAmplification(float) override {}
  double GetCurrentPts() const override { return NOPTS_VALUE; }
  int GetAudioBitrate() const override { return 0; }
  int GetAudioChannels() const override { return 0; }
  std::string GetPlayerInfo() const override { return ""; }
};

// The video half, with the same empty queue and missing timestamp. No picture is produced, so
// rates, delays and aspect ratio are all 0.
class CDroppingVideo : public CDroppingPlayer<IDVDStreamPlayerVideo>
{
public:
  void SetSpeed(int) override {}
  bool HasData() const override { return false; }
  int GetLevel() const override { return 0; }
  void EnableSubtitle(bool) override {}
  bool IsSubtitleEnabled() const override { return false; }
  void EnableFullscreen(bool) override {}
  double GetSubtitleDelay() const override { return 0.0; }
  void SetSubtitleDelay(double) override {}
  double GetDelay() const override { return 0.0; }
  void SetDelay(double) override {}
  double GetCurrentPts() const override { return NOPTS_VALUE; }
  bool IsEOS() const override { return false; }
  bool StepFrame() override { return false; }
  float GetAspectRatio() const override { return 0.0f; }
  void GetVideoRect(CRect&, CRect&, CRect&) const override {}
  double GetOutputDelay() const override { return 0.0; }
  int GetVideoBitrate() const override { return 0; }
  std::string GetStereoMode() const override { return ""; }
  std::string GetPlayerInfo() const override { return ""; }
};

// Turns the player's end notification into something the benchmark thread can block on. The flag
// is never cleared, so one object serves one playback.
class CEndCallback : public IPlayerCallback
{
public:
  void OnPlayBackEnded() override { Done(); }
  // A stop releases the waiter just as a normal end does; otherwise a playback cut short would
  // leave Wait blocked.
  void OnPlayBackStopped() override { Done(); }
  void Wait()
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers a notification that comes before Wait is called, as well as spurious
    // wakeups.
    m_changed.wait(lock, [this] { return m_done; });
  }

private:
  void Done()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
    m_changed.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_done = false;
};

// Bytes of all packets; 0 when the file does not open.
int64_t BareRead(const std::string& path)
{
  AVFormatContext* context = nullptr;
  // On failure avformat_open_input frees the context itself, so there is nothing to close here.
  if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) != 0)
    return 0;
  // Packets read while probing are buffered by libavformat and returned again by av_read_frame, so
  // they still count in the sum.
  avformat_find_stream_info(context, nullptr);
  AVPacket* packet = av_packet_alloc();
  int64_t bytes = 0;
  while (av_read_frame(context, packet) >= 0)
  {
    bytes += packet->size;
    // The same packet object is used for each read, so its data has to be released before the next
    // one.
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&context);
  return bytes;
}

// One full playback, from opening to closing. The callback is declared before the player that
// refers to it, and so is destroyed after it.
bool PlayerRead(const std::string& path)
{
  CEndCallback callback;
  CDVDPlayer player(callback);
  CFileItem item(path, false);
  item.SetContentLookup(false);
  if (!player.OpenFile(item, CPlayerStartOptions()))
    return false;
  // There is no timeout: this blocks until the player reports an end or a stop.
  callback.Wait();
  player.CloseFile();
  return true;
}

void BM_DemuxPlayerAgainstBareReadLoop(benchmark::State& state)
{
  // The file system, settings and FFmpeg registration are set up before any player is built, and
  // outside the timed loop.
  testsupport::WireVfs();
  WireSettings();
  CAdvancedSettings::GetInstance().Initialize();
  CFFmpegRegistration::Register();
  testsupport::CScopedServices<DVDPlayerServices> services;
  services.Update([](DVDPlayerServices& table) {
    // Replaces the factory for stream players, so the player routes its packets to the dropping
    // classes. It stays in place for the whole function because services is a local of it.
    table.createStreamPlayers = [](StreamPlayerSet& set, CDVDClock&, CDVDMessageQueue&) {
      set.audio = std::make_unique<CDroppingAudio>();
      set.video = std::make_unique<CDroppingVideo>();
    };
  });

  const testsupport::CTempFolder folder("pemtar-bench-dvdplayer");
  const std::string path = folder.Path("movie.mkv");
  // 90 seconds at 25 frames a second make 2250 video frames, with a keyframe at least every 50
  // frames, or 2 seconds.
  if (testsupport::RunTool({"ffmpeg",  "-v",        "error", "-y",
                            "-f",      "lavfi",     "-i",    "testsrc2=size=1920x1080:rate=25",
                            "-f",      "lavfi",     "-i",    "sine=frequency=440:sample_rate=48000",
                            "-t",      "90",        "-c:v",  "libx264",
                            "-preset", "ultrafast", "-g",    "50",
                            "-c:a",    "aac",       path},
                           "", "", false, std::chrono::seconds(300)) != 0)
  {
    state.SkipWithError("ffmpeg could not make the file");
    return;
  }

  // Both read from the page cache.
  BareRead(path);

  Clock::duration bareTime{};
  Clock::duration playerTime{};
  int64_t bytes = 0;
  for (auto _ : state)
  {
    Clock::time_point start = Clock::now();
    bytes = BareRead(path);
    bareTime += Clock::now() - start;
    start = Clock::now();
    if (!PlayerRead(path))
    {
      state.SkipWithError("the player did not open the file");
      // Leaves before the rates are worked out, as playerTime would lack this pass.
      return;
    }
    playerTime += Clock::now() - start;
  }
  const double runs = static_cast<double>(state.iterations());
  // Both rates use the byte count of the bare loop, so their quotient is simply bareTime /
  // playerTime. With 90 ms bare and 100 ms through the player it is 0.9.
  const double bareRate = bytes * runs / std::chrono::duration<double>(bareTime).count();
  const double playerRate = bytes * runs / std::chrono::duration<double>(playerTime).count();
  state.counters["bare_MB_per_s"] = bareRate / 1e6;
  state.counters["player_MB_per_s"] = playerRate / 1e6;
  // Goal: at least 0.9.
  state.counters["player_over_bare"] = playerRate / bareRate;
}
BENCHMARK(BM_DemuxPlayerAgainstBareReadLoop)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

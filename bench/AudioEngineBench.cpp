// The whole engine against the plain work: N streams (1, 4, 16) of 44.1 kHz
// stereo float mixed and resampled to 48 kHz 5.1 float through the engine
// into a free-running file sink, against a bare loop of the same N
// swr_convert calls and the sum (ratio = bare time / engine time, goal at
// least 0.8). And the latency the engine adds on the null sink: a steady
// stream's GetDelay minus the sink's own delay, with its jitter, beside the
// anchors (0.4 s queued per stream, 0.2 s water level, 100 ms period).

#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/ActiveAE.h"
#include "audio/engine/AudioEngineWiring.h"
#include "audio/engine/IAEStream.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

// Runs the real engine twice over, once for throughput and once for delay, with CBenchSettings
// supplying scratch settings for the whole process. For throughput, RunEngine feeds the streams
// from threads and RunBare does the same conversions and the sum on one thread, with both times
// taken by their own clocks. For delay, one stream is fed in small chunks and its reported delay
// is compared with the sink's. StartEngine writes the output settings before loading the engine,
// and each benchmark frees its streams before unloading it.
extern "C"
{
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace
{

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr unsigned InputRate = 44100;
constexpr unsigned Chunk = 1024;

// Settings from the project's definitions in a scratch folder, and the
// file sink's folder, for the life of the process.
class CBenchSettings
{
public:
  CBenchSettings()
  {
    std::string pattern = (fs::temp_directory_path() / "pemtar-aebench-XXXXXX").string();
    // The name is written into the string's own buffer, over the X characters.
    if (!mkdtemp(pattern.data()))
      std::abort();
    m_root = pattern;
    for (const char* dir : {"vrin/system", "master", "profile", "home", "temp", "sink"})
      fs::create_directories(m_root / dir);
    testsupport::WireVfs();
    CSpecialPaths::SetVrinPath((m_root / "vrin").string() + "/");
    CSpecialPaths::SetMasterProfilePath((m_root / "master").string() + "/");
    CSpecialPaths::SetProfilePath((m_root / "profile").string() + "/");
    CSpecialPaths::SetHomePath((m_root / "home").string() + "/");
    CSpecialPaths::SetTempPath((m_root / "temp").string() + "/");
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                                 m_root / "vrin/system/settings");
    CSettings::SetComponents({});
    if (!CSettings::Get().Initialize())
      std::abort();
    CSettings::Get().SetLoaded();
    CAdvancedSettings::GetInstance().Initialize();
    // The sink's output lands in the scratch folder, where ClearSink empties it between runs and
    // the destructor removes it.
    CAdvancedSettings::GetInstance().audioFileSinkFolder = (m_root / "sink").string();
    // Comes last, after the settings and paths above are in place.
    WireAudioEngine();
  }
  ~CBenchSettings()
  {
    CSettings::Get().Uninitialize();
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

  // Keeps one run's output from piling up on the next. It removes plain entries and does not
  // descend into folders.
  void ClearSink() const
  {
    for (const auto& entry : fs::directory_iterator(m_root / "sink"))
      fs::remove(entry.path());
  }

private:
  fs::path m_root;
};

// Constructed on the first call, so each benchmark calls it before touching the engine, even where
// the result is not used.
CBenchSettings& Settings()
{
  static CBenchSettings settings;
  return settings;
}

// Interleaved stereo with the same value left and right: 44100 frames give 88200 floats, one
// second at InputRate.
std::vector<float> Tone(size_t frames, double frequency)
{
  std::vector<float> samples(frames * 2);
  for (size_t i = 0; i < frames; ++i)
  {
    samples[2 * i] = static_cast<float>(0.1 * std::sin(2 * M_PI * frequency * i / InputRate));
    samples[2 * i + 1] = samples[2 * i];
  }
  return samples;
}

// The settings are written first so that the engine finds them when it loads. If loading fails,
// the start is not tried and the result is false.
bool StartEngine(const std::string& device, int channels)
{
  CSettings& s = CSettings::Get();
  s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG, 1);
  s.SetInt(CSettings::SETTING_AUDIOOUTPUT_SAMPLERATE, 48000);
  s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS, channels);
  s.SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, device);
  return CAEEngineAccess::LoadEngine() && CAEEngineAccess::StartEngine();
}

// Every stream's audio through the engine until all are drained, one
// feeding thread per stream as players do.
double RunEngine(const std::vector<IAEStream*>& streams, const std::vector<float>& tone)
{
  const size_t frames = tone.size() / 2;
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> feeders;
  for (IAEStream* stream : streams)
  {
    // The tone is captured by reference, which holds because all feeders are joined before this
    // function returns; the stream pointer is copied, as the loop variable changes.
    feeders.emplace_back([stream, &tone, frames] {
      size_t done = 0;
      while (done < frames)
      {
        const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(tone.data() + done * 2)};
        // AddData may take fewer frames than offered, so the position moves by what it returns. If
        // whole chunks are taken, 44100 frames go in as 43 chunks of 1024 and a last one of 68.
        done += stream->AddData(planes, 0,
                                static_cast<unsigned>(std::min<size_t>(Chunk, frames - done)));
      }
      // Draining inside the thread makes the join, and so the measured time, cover the end of
      // playback as well.
      stream->Drain(true);
    });
  }
  for (std::thread& feeder : feeders)
    feeder.join();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double RunBare(std::vector<SwrContext*>& swr, const std::vector<float>& tone)
{
  const size_t frames = tone.size() / 2;
  // Room for 2048 frames of six channels. 1024 frames at 44.1 kHz become about 1115 at 48 kHz, so
  // a chunk fits with space for samples held back earlier.
  std::vector<float> out(static_cast<size_t>(Chunk) * 2 * 6);
  std::vector<float> sum(out.size());
  const Clock::time_point start = Clock::now();
  for (size_t at = 0; at < frames; at += Chunk)
  {
    const int count = static_cast<int>(std::min<size_t>(Chunk, frames - at));
    // The sum starts from silence for every chunk, or the previous chunk would be mixed in again.
    std::fill(sum.begin(), sum.end(), 0.0f);
    // Each stream has a context of its own, because a resampler keeps filter history from one
    // chunk to the next.
    for (SwrContext* context : swr)
    {
      const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(tone.data() + at * 2)};
      uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
      const int made = swr_convert(context, dst, Chunk * 2, in, count);
      // The return value counts frames per channel, hence the factor 6 for interleaved output. A
      // negative error code adds nothing.
      for (int k = 0; k < made * 6; ++k)
        sum[k] += out[k];
    }
    // Makes the sum count as used, so the compiler cannot drop the mixing.
    benchmark::DoNotOptimize(sum.data());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_EngineMixAgainstSwr(benchmark::State& state)
{
  Settings();
  const auto count = static_cast<size_t>(state.range(0));
  const std::vector<float> tone = Tone(InputRate, 440);
  std::vector<SwrContext*> swr;
  for (size_t i = 0; i < count; ++i)
  {
    // Must start as null, which tells swresample to allocate a new context. The call lists the
    // output side first, then the input.
    SwrContext* context = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout surround = AV_CHANNEL_LAYOUT_5POINT1;
    swr_alloc_set_opts2(&context, &surround, AV_SAMPLE_FMT_FLT, 48000, &stereo, AV_SAMPLE_FMT_FLT,
                        InputRate, 0, nullptr);
    swr_init(context);
    swr.push_back(context);
  }

  double engineSeconds = 0;
  double bareSeconds = 0;
  int run = 0;
  for (auto _ : state)
  {
    // Engine start and teardown are kept out of the benchmark's own timer; the two sums come from
    // the clocks inside RunEngine and RunBare.
    state.PauseTiming();
    Settings().ClearSink();
    if (!StartEngine("FILE:mix" + std::to_string(run++) + ".raw?free", 8))
    {
      state.SkipWithError("no engine");
      // Breaks instead of returning, so the contexts are still freed after the loop.
      break;
    }
    std::vector<IAEStream*> streams;
    for (size_t i = 0; i < count; ++i)
      streams.push_back(CAEEngineAccess::GetEngine()->MakeStream(AE_FMT_FLOAT, InputRate, 0,
                                                                 CAEChannelInfo(AE_CH_LAYOUT_2_0)));
    state.ResumeTiming();
    engineSeconds += RunEngine(streams, tone);
    bareSeconds += RunBare(swr, tone);
    state.PauseTiming();
    for (IAEStream* stream : streams)
      CAEEngineAccess::GetEngine()->FreeStream(stream);
    // Unloading every time gives the next iteration a fresh engine with its own output file.
    CAEEngineAccess::UnloadEngine();
    state.ResumeTiming();
  }
  for (SwrContext* context : swr)
    swr_free(&context);
  state.counters["engine_s"] = engineSeconds / static_cast<double>(state.iterations());
  state.counters["bare_s"] = bareSeconds / static_cast<double>(state.iterations());
  // Guards the case where the engine did not start at all. Otherwise 0.5 s bare against 0.6 s
  // through the engine gives 0.83.
  state.counters["ratio"] = engineSeconds > 0 ? bareSeconds / engineSeconds : 0;
}
BENCHMARK(BM_EngineMixAgainstSwr)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_AddedLatencyOnTheNullSink(benchmark::State& state)
{
  Settings();
  if (!StartEngine("NULL:NULL", 1))
  {
    state.SkipWithError("no engine");
    return;
  }
  // The statistics are read through the concrete engine class, so the interface pointer is cast
  // down.
  auto* engine = dynamic_cast<ActiveAE::CActiveAE*>(CAEEngineAccess::GetEngine());
  IAEStream* stream = engine->MakeStream(AE_FMT_FLOAT, 48000, 0, CAEChannelInfo(AE_CH_LAYOUT_2_0));
  // 480 frames at the stream's 48 kHz are one 10 ms chunk, sent again in every iteration.
  const std::vector<float> chunk = Tone(480, 440);
  std::vector<double> added;
  const Clock::time_point start = Clock::now();
  for (auto _ : state)
  {
    const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(chunk.data())};
    stream->AddData(planes, 0, 480);
    // Chunks of the first half second are fed but not recorded, so the start-up phase does not
    // colour the mean or the jitter.
    if (Clock::now() - start < std::chrono::milliseconds(500))
      continue;
    AEDelayInfo sink;
    engine->GetStats()->GetDelay(sink);
    // The water level is taken off the engine's delay to leave the sink's own share. For example,
    // 0.35 s less 0.2 s leaves 0.15 s, and a stream delay of 0.6 s then means 0.45 s added.
    const double sinkOwn = sink.CurrentDelay() - engine->GetStats()->GetWaterLevel();
    added.push_back(stream->GetDelay() - sinkOwn);
  }
  engine->FreeStream(stream);
  CAEEngineAccess::UnloadEngine();

  double mean = 0;
  for (double d : added)
    mean += d;
  // With no samples the mean is 0, which avoids a division by zero.
  mean = added.empty() ? 0 : mean / static_cast<double>(added.size());
  double var = 0;
  for (double d : added)
    var += (d - mean) * (d - mean);
  state.counters["added_ms"] = mean * 1000;
  // Jitter is the standard deviation over all samples, divided by their number: delays of 0.40 s
  // and 0.44 s give a mean of 420 ms and a jitter of 20 ms.
  state.counters["jitter_ms"] = added.empty()
                                    ? 0
                                    : std::sqrt(var / static_cast<double>(added.size())) * 1000;
  // The anchors are fixed reference values in milliseconds, printed beside the results and not
  // measured.
  state.counters["anchor_queue_ms"] = 400;
  state.counters["anchor_water_ms"] = 200;
  state.counters["anchor_period_ms"] = 100;
}
// Real time: 300 chunks of 10 ms.
BENCHMARK(BM_AddedLatencyOnTheNullSink)->Iterations(300)->Unit(benchmark::kMillisecond);

} // namespace

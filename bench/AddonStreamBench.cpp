// An add-on's own engine stream against the program's: the test DSP add-on
// library feeds 60 s of 48 kHz stereo float through AEStream_AddData in
// 20 ms blocks into a free-running file sink (the engine's unpaced output),
// against the program feeding the same blocks, with the same retry, to an
// engine stream it made itself, in the same run. Both drain the stream; the
// difference is the callback layer (ratio = add-on time / program time,
// goal at most 1.2).

#include "addons/binary/BinaryAddonsWiring.h"
#include "audio/dsp/ActiveAEDSPAddon.h"
#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/AudioEngineWiring.h"
#include "audio/engine/IAEStream.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "testsupport/VfsWiring.h"

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr unsigned Rate = 48000;
// 48000 / 50 = 960 frames, which is 20 ms.
constexpr unsigned Block = Rate / 50;
// 2,880,000 frames, or exactly 3,000 blocks.
constexpr size_t Frames = static_cast<size_t>(Rate) * 60;

// Describes the add-on to the DSP layer. Its paths all hang off one folder, and the library name
// must match the file that CBench copies there.
class CRecord : public ActiveAE::IAudioDSPAddonRecord
{
public:
  explicit CRecord(fs::path folder) : m_folder(std::move(folder)) {}
  std::string ID() const override { return "adsp.tone.bench"; }
  std::string Name() const override { return "Tone bench"; }
  std::string Author() const override { return "Bench"; }
  std::string Path() const override { return m_folder.string(); }
  std::string Profile() const override { return (m_folder / "profile").string(); }
  std::string LibPath() const override { return (m_folder / "tone.so").string(); }

private:
  fs::path m_folder;
};

// Settings from the project's definitions in a scratch folder, the sink's
// folder and the add-on's, for the life of the process.
class CBench
{
public:
  // The order counts: folders first, then the special paths that point into them, then settings,
  // and the audio engine and add-on wiring last. A failure aborts, since no benchmark could run
  // without this.
  CBench()
  {
    std::string pattern = (fs::temp_directory_path() / "pemtar-addonstream-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data()))
      std::abort();
    m_root = pattern;
    for (const char* dir : {"vrin/system", "master", "profile", "home", "temp", "sink", "addon"})
      fs::create_directories(m_root / dir);
    testsupport::WireVfs();
    CSpecialPaths::SetVrinPath((m_root / "vrin").string() + "/");
    CSpecialPaths::SetMasterProfilePath((m_root / "master").string() + "/");
    CSpecialPaths::SetProfilePath((m_root / "profile").string() + "/");
    CSpecialPaths::SetHomePath((m_root / "home").string() + "/");
    CSpecialPaths::SetTempPath((m_root / "temp").string() + "/");
    // A link rather than a copy, and remove_all in the destructor deletes the link without
    // following it, so the project's definitions stay untouched.
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                                 m_root / "vrin/system/settings");
    CSettings::SetComponents({});
    if (!CSettings::Get().Initialize())
      std::abort();
    CSettings::Get().SetLoaded();
    CAdvancedSettings::GetInstance().Initialize();
    CAdvancedSettings::GetInstance().audioFileSinkFolder = (m_root / "sink").string();
    WireAudioEngine();
    WireBinaryAddons();
    fs::copy_file(PEMTAR_TEST_AUDIO_ADDON, m_root / "addon/tone.so");
    m_record = std::make_shared<CRecord>(m_root / "addon");
    // Interleaved stereo, two floats a frame: 5,760,000 floats, about 23 MB, made once and shared
    // by both feeds.
    m_samples.resize(Frames * 2);
    // The same quiet 440 Hz sine in both channels. The phase is computed in double, since float
    // would lose precision towards the last frames.
    for (size_t i = 0; i < Frames; ++i)
      m_samples[2 * i] = m_samples[2 * i + 1] = static_cast<float>(
          0.1 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / Rate));
  }
  ~CBench()
  {
    CSettings::Get().Uninitialize();
    // The overload taking an error code does not throw for file system errors, which would end the
    // process from inside a destructor.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

  bool StartEngine(const std::string& name) const
  {
    // Empties the sink folder so that output of earlier runs does not pile up; a minute of audio
    // is written per run.
    for (const auto& entry : fs::directory_iterator(m_root / "sink"))
      fs::remove(entry.path());
    CSettings& s = CSettings::Get();
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG, 1);
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_SAMPLERATE, 48000);
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS, 1);
    // The name makes the device string, such as FILE:addon0.raw?free for the add-on's first run.
    // The settings are stored before the engine is loaded below.
    s.SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, "FILE:" + name + ".raw?free");
    return CAEEngineAccess::LoadEngine() && CAEEngineAccess::StartEngine();
  }

  std::shared_ptr<CRecord> Record() const { return m_record; }
  const std::vector<float>& Samples() const { return m_samples; }

private:
  fs::path m_root;
  std::shared_ptr<CRecord> m_record;
  std::vector<float> m_samples;
};

// Built on the first call, from within the benchmark, and destroyed at process exit, which removes
// the scratch folder.
CBench& Bench()
{
  static CBench bench;
  return bench;
}

// The add-on library's loop, made by the program on its own stream.
double FeedDirectly(const std::vector<float>& samples)
{
  // The time covers making, filling, draining and freeing the stream. A return of 0 means failure,
  // which the caller checks for.
  const Clock::time_point start = Clock::now();
  IAEStream* stream = CAEEngineAccess::GetEngine()->MakeStream(AE_FMT_FLOAT, Rate, 0,
                                                               CAEChannelInfo(AE_CH_LAYOUT_2_0));
  if (stream == nullptr)
    return 0;
  size_t done = 0;
  while (done < Frames)
  {
    const auto frames = static_cast<unsigned>(std::min<size_t>(Block, Frames - done));
    unsigned offset = 0;
    while (offset < frames)
    {
      // Interleaved audio is a single plane, and a frame is two floats: with done = 960 and offset
      // = 100 the pointer starts at float 2120.
      const uint8_t* planes[1] = {
          reinterpret_cast<const uint8_t*>(samples.data() + 2 * (done + offset))};
      // The stream may take fewer frames than offered, so the rest of the block is offered again
      // from the new offset.
      const unsigned taken = stream->AddData(planes, 0, frames - offset, 0.0);
      offset += taken;
      // Sleeps only when nothing was taken, giving the engine time to make room instead of
      // spinning.
      if (taken == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done += offset;
  }
  stream->Drain(true);
  CAEEngineAccess::GetEngine()->FreeStream(stream);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double FeedThroughTheAddon(const std::vector<float>& samples)
{
  ActiveAE::CActiveAEDSPAddon addon(Bench().Record());
  if (addon.Create(1) != 0)
    return 0;
  // RTLD_NOLOAD yields a handle only if the library is already loaded, so this reaches the
  // instance that Create brought in and not a fresh one. It also takes a reference, which the
  // dlclose below gives back.
  void* library = dlopen(Bench().Record()->LibPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  auto* feed = library != nullptr
                   ? reinterpret_cast<long (*)(const float*, unsigned long, unsigned)>(
                         dlsym(library, "test_audio_feed"))
                   : nullptr;
  double seconds = 0;
  if (feed != nullptr)
  {
    const Clock::time_point start = Clock::now();
    // A short count leaves seconds at 0 and so reports failure. Creating and destroying the add-on
    // stay outside the measured time.
    if (feed(samples.data(), Frames, Rate) == static_cast<long>(Frames))
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  if (library != nullptr)
    dlclose(library);
  addon.Destroy();
  return seconds;
}

void BM_AddonStreamAgainstTheProgramsOwn(benchmark::State& state)
{
  const std::vector<float>& samples = Bench().Samples();
  double addonSeconds = 0;
  double directSeconds = 0;
  int run = 0;
  for (auto _ : state)
  {
    // Both ways run in each iteration, each on a freshly started engine, so neither inherits
    // buffers or state from the other.
    for (const bool throughAddon : {true, false})
    {
      if (!Bench().StartEngine((throughAddon ? "addon" : "direct") + std::to_string(run)))
      {
        state.SkipWithError("no engine");
        return;
      }
      const double seconds = throughAddon ? FeedThroughTheAddon(samples) : FeedDirectly(samples);
      // Done before the result is checked, so a failed feed does not leave an engine loaded.
      CAEEngineAccess::UnloadEngine();
      if (seconds <= 0)
      {
        state.SkipWithError("the stream did not take the audio");
        return;
      }
      (throughAddon ? addonSeconds : directSeconds) += seconds;
    }
    ++run;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["addon_s"] = addonSeconds / n;
  state.counters["program_s"] = directSeconds / n;
  state.counters["ratio"] = directSeconds > 0 ? addonSeconds / directSeconds : 0;
  state.counters["goal"] = 1.2;
}
BENCHMARK(BM_AddonStreamAgainstTheProgramsOwn)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

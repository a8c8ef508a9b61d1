// A stream's resample stage with a DSP chain against the same stage with
// DSP off: 48 kHz 5.1 float in 1024-frame periods, the chain holding the
// test add-on's identity master mode, the stage without DSP converting
// through swresample all the same. Both run in one benchmark, batch by
// batch, for the time ratio (goal at most 1.3) and the heap allocations per
// steady DSP period (goal 0), beside those of the stage without DSP.

#include "audio/dsp/ActiveAEDSP.h"
#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "audio/dsp/ActiveAEDSPMode.h"
#include "audio/dsp/AudioDSPWiring.h"
#include "audio/dsp/test/DSPTestAddon.h"
#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/ActiveAEBufferPool.h"
#include "audio/streams/ActiveAEBufferPoolResample.h"
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "testsupport/FakeAddonManager.h"
#include "testsupport/VfsWiring.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

// The replacements below pair malloc with free themselves; GCC sees only
// new against free once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{
// Counts heap allocations by replacing the global operator new, and compares two resample stages
// fed with the same tone. CBenchDSP prepares settings, database and add-on once per process; the
// benchmark then warms both stages with Run and alternates them, raising the counting flag just
// around each timed batch. The flag and counter are shared by the whole process, so an allocation
// made by another thread during a batch is counted too. They are atomics for that reason, and
// relaxed order is enough because no other data depends on them.
std::atomic<bool> countAllocations{false};
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size)
{
  if (countAllocations.load(std::memory_order_relaxed))
    allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhausted memory here, so an empty request
  // asks for one byte.
  if (void* block = std::malloc(size != 0 ? size : 1))
    return block;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
  // Goes through the scalar form, so an array allocation is counted once and fails in the same
  // way.
  return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  if (countAllocations.load(std::memory_order_relaxed))
    allocations.fetch_add(1, std::memory_order_relaxed);
  // This form reports failure by returning null instead of throwing.
  return std::malloc(size != 0 ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
  return operator new(size, tag);
}

// Must stay paired with the malloc in operator new: the block goes straight back to free.
void operator delete(void* block) noexcept
{
  std::free(block);
}

void operator delete[](void* block) noexcept
{
  std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
  std::free(block);
}

namespace
{

using Clock = std::chrono::steady_clock;
using namespace ActiveAE;
namespace fs = std::filesystem;

constexpr int Frames = 1024;
constexpr int Periods = 64;

// Used for the input pools and for both ends of each stage, so neither stage has a rate, layout or
// sample format to change.
AEAudioFormat Format()
{
  AEAudioFormat format;
  format.m_dataFormat = AE_FMT_FLOAT;
  format.m_sampleRate = 48000;
  format.m_channelLayout = CAEChannelInfo(AE_CH_LAYOUT_5_1);
  format.m_frames = Frames;
  return format;
}

// Settings, the DSP database and the test add-on, the DSP manager started
// with the identity master mode selected, for the life of the process.
class CBenchDSP
{
public:
  CBenchDSP()
  {
    std::string pattern = (fs::temp_directory_path() / "pemtar-dspbench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs the string's own writable
    // buffer.
    if (!mkdtemp(pattern.data()))
      std::abort();
    m_root = pattern;
    for (const char* dir : {"vrin/system", "master", "profile", "home", "temp", "db"})
      fs::create_directories(m_root / dir);
    CLog::Init(m_root.string() + "/");
    testsupport::WireVfs();
    CSpecialPaths::SetVrinPath((m_root / "vrin").string() + "/");
    CSpecialPaths::SetMasterProfilePath((m_root / "master").string() + "/");
    CSpecialPaths::SetProfilePath((m_root / "profile").string() + "/");
    CSpecialPaths::SetHomePath((m_root / "home").string() + "/");
    CSpecialPaths::SetTempPath((m_root / "temp").string() + "/");
    // The link puts the project's setting definitions under the scratch vrin path, and it has to
    // exist before the settings are initialized below.
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                                 m_root / "vrin/system/settings");
    CSettings::SetComponents({});
    if (!CSettings::Get().Initialize())
    {
      std::fprintf(stderr, "the settings did not load\n");
      std::abort();
    }
    CSettings::Get().SetLoaded();
    CAdvancedSettings::GetInstance().Initialize();

    const std::string folder = (m_root / "db").string();
    // The inner lambda holds its own copy of the folder string, since it is called after this
    // constructor's locals are gone.
    CServiceStore<DatabaseServices>::Update([folder](DatabaseServices& services) {
      services.getDatabaseFolder = [folder] { return folder; };
    });
    CServiceStore<AudioDSPAddonServices>::Update([](AudioDSPAddonServices& services) {
      services.loadLibrary = &dsptest::CDlopenLibrary::Load;
    });
    AddonRecord record;
    record.id = "adsp.test";
    record.name = "Test add-on";
    record.type = 4;
    record.libPath = PEMTAR_TEST_DSP_ADDON;
    m_record = m_addons.Add(record);
    WireAudioDSP();
    CDatabaseManager::GetInstance().Initialize(false);

    CServiceStore<AddonServices>::Install(m_addons.Table());
    // The add-on table and the DSP switch are both in place before the manager is activated.
    CSettings::Get().SetBool(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED, true);
    CActiveAEDSP& manager = CActiveAEDSP::GetInstance();
    manager.Activate(false);
    // Polls for at most 20 s. Running out of time is not reported here; the id and database checks
    // further down decide whether setup succeeded.
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!manager.IsReadyAudioDSPAddon(m_record) && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Zeroing the struct and copying at most size - 1 characters keeps the mode name terminated.
    AEDSPModeInfo info{};
    info.modeId = -1;
    info.modeType = AE_DSP_MODE_TYPE_MASTER_PROCESS;
    std::strncpy(info.modeName, "Identity", sizeof(info.modeName) - 1);
    info.modeNumber = 3;
    info.streamTypeFlags = AE_DSP_PRSNT_ASTREAM_BASIC;
    const int addonId = manager.FindAudioDSPAddonId(m_record);
    CActiveAEDSPDatabase db;
    if (addonId < 0 || !db.Open())
    {
      std::fprintf(stderr, "the test add-on was not registered, see %s/pemtar.log\n",
                   m_root.c_str());
      // Leaves m_ready false, so the benchmark is skipped with a message and the process goes on.
      return;
    }
    CActiveAEDSPMode mode(info, addonId);
    // The id returned here is what selects the mode below, so the mode has to be stored before the
    // settings can name it.
    const int modeId = mode.AddUpdate(db);
    db.Close();
    manager.TriggerModeUpdate(false);
    CAudioSettings settings = CMediaSettings::Get().GetCurrentAudioSettings();
    // The master mode is chosen per stream type and channel base. The bench feeds 5.1, so the
    // multichannel slot is the one filled.
    settings.masterProcess[AE_DSP_ASTREAM_BASIC][AE_DSP_ABASE_MULTICHANNEL] = modeId;
    CMediaSettings::Get().SetCurrentAudioSettings(settings);
    m_ready = true;
  }

  bool Ready() const { return m_ready; }

  ~CBenchDSP()
  {
    CLog::Close();
    CActiveAEDSP::GetInstance().Deactivate();
    CDatabaseManager::GetInstance().Deinitialize();
    CSettings::Get().Uninitialize();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    // remove_all deletes the settings link itself and does not follow it into the project's data.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

private:
  fs::path m_root;
  testsupport::CFakeAddonManager m_addons;
  AddonRecordPtr m_record;
  bool m_ready = false;
};

// Built on the first call and kept until exit. The benchmark library may call the benchmark
// function several times while it settles the iteration count, and this keeps the setup from being
// repeated.
CBenchDSP& DSP()
{
  static CBenchDSP dsp;
  return dsp;
}

// One period of interleaved samples, 1024 x 6 = 6144 floats. Channel c advances by 0.01 x (c + 1)
// radians per frame, so the channels differ; the same period is sent again each time.
std::vector<float> Tone()
{
  std::vector<float> samples(static_cast<size_t>(Frames) * 6);
  for (int i = 0; i < Frames; ++i)
    for (int c = 0; c < 6; ++c)
      samples[i * 6 + c] = static_cast<float>(0.1 * std::sin(i * 0.01 * (c + 1)));
  return samples;
}

// Periods through the stage, its output handed back at once as the engine
// does after mixing.
double Run(CActiveAEBufferPool& input, CActiveAEBufferPoolResample& stage,
           const std::vector<float>& tone)
{
  const Clock::time_point start = Clock::now();
  for (int p = 0; p < Periods; ++p)
  {
    // Takes one input buffer per period, so the stage must have given earlier ones back for the
    // pool to keep up.
    AESampleBuffer* buffer = input.TakeFreeBuffer();
    // The whole interleaved period fits plane 0 because the pool was made from Format(), with 1024
    // frames of 5.1 float.
    std::memcpy(buffer->pkt->data[0], tone.data(), tone.size() * sizeof(float));
    buffer->pkt->nbSamples = Frames;
    stage.m_inputSamples.push_back(buffer);
    // One input may need several passes, so the stage is run until it reports no more work.
    while (stage.ProcessBuffers())
    {
      for (AESampleBuffer* out : stage.m_outputSamples)
        out->Unref();
      // Clearing drops just the pointers; the references were released in the loop above, and
      // leaving the entries would release them twice on the next pass.
      stage.m_outputSamples.clear();
    }
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_DSPChainAgainstPlainStage(benchmark::State& state)
{
  if (!DSP().Ready())
  {
    state.SkipWithError("the DSP manager did not start with the test add-on");
    return;
  }
  const std::vector<float> tone = Tone();
  CActiveAEBufferPool dspInput(Format());
  CActiveAEBufferPool plainInput(Format());
  dspInput.Allocate(0);
  plainInput.Allocate(0);
  CActiveAEBufferPoolResample withDsp(Format(), Format(), AE_QUALITY_MEDIUM);
  withDsp.Configure(0, false, false, true, true);
  CActiveAEBufferPoolResample plain(Format(), Format(), AE_QUALITY_MEDIUM);
  // With equal input and output formats there is nothing to convert, so resampling is forced, and
  // before Configure, to give the plain stage real work.
  plain.m_alwaysResample = true;
  plain.Configure(0, false, false, true, false);
  // Without this check a chain that failed to start would be timed as a second plain stage and
  // give a ratio near 1.
  if (!withDsp.m_dspActive)
  {
    state.SkipWithError("no DSP chain");
    return;
  }
  // The first periods build the chain's tables.
  Run(dspInput, withDsp, tone);
  // The plain stage gets the same 64 warm-up periods, which keeps its first-use allocations out of
  // the counts too.
  Run(plainInput, plain, tone);

  double dspUs = 0;
  double plainUs = 0;
  long counted = 0;
  long plainCounted = 0;
  for (auto _ : state)
  {
    // The counter is cleared before the flag goes up and read after it goes down, so the
    // bookkeeping between batches stays out.
    allocations = 0;
    countAllocations = true;
    dspUs += Run(dspInput, withDsp, tone);
    countAllocations = false;
    counted += allocations.load();
    allocations = 0;
    countAllocations = true;
    plainUs += Run(plainInput, plain, tone);
    countAllocations = false;
    plainCounted += allocations.load();
  }
  withDsp.Flush();
  plain.Flush();

  // Each iteration sends 64 periods through each stage: 10 iterations give 640, and 320
  // allocations over them would show as 0.5 per period.
  const double periods = static_cast<double>(state.iterations()) * Periods;
  state.counters["dsp_us_per_period"] = dspUs / periods;
  state.counters["plain_us_per_period"] = plainUs / periods;
  state.counters["dsp_time_over_plain"] = dspUs / plainUs;
  state.counters["dsp_allocations_per_period"] = static_cast<double>(counted) / periods;
  // The stage's own share, for comparison.
  state.counters["plain_allocations_per_period"] = static_cast<double>(plainCounted) / periods;
}
BENCHMARK(BM_DSPChainAgainstPlainStage)->Unit(benchmark::kMillisecond);

} // namespace

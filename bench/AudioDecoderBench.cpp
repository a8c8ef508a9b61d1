// A 10-minute FLAC decoded through the audio-only player's decoder into
// float blocks, against ffmpeg decoding the same file to float, in the same
// run.

#include "items/FileItem.h"
#include "player/audioonly/AudioDecoder.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <chrono>

#include <benchmark/benchmark.h>

namespace
{

using Clock = std::chrono::steady_clock;

// Samples decoded; 0 when the file does not open.
int64_t DecoderRead(const std::string& path)
{
  CAudioDecoder decoder;
  // Opening is part of the timed work, as ffmpeg's own start and probing are on the other side.
  if (!decoder.Create(CFileItem(path, false), 0))
    return 0;
  decoder.SetCanPlay(true);
  int64_t samples = 0;
  for (;;)
  {
    const int read = decoder.ReadSamples();
    // Data is drained before the end is tested below, so samples that arrive with the last read
    // are still counted.
    if (const unsigned int n = decoder.GetDataSize())
    {
      // A block counts only if GetData hands it over.
      if (decoder.GetData(n))
        samples += n;
    }
    // Either sign of the end stops the loop, the reader's -1 or the decoder's own status.
    if (read == -1 || decoder.GetStatus() == STATUS_ENDED)
      break;
  }
  return samples;
}

void BM_AudioDecoderAgainstFfmpeg(benchmark::State& state)
{
  testsupport::WireVfs();
  WireSettings();
  CAdvancedSettings::GetInstance().Initialize();
  CFFmpegRegistration::Register();

  // The folder object must outlive the loop, as the file in it is read in every iteration.
  const testsupport::CTempFolder folder("pemtar-bench-audiodecoder");
  const std::string path = folder.Path("long.flac");
  if (testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=44100:duration=600", "-ac", "2",
                            "-sample_fmt", "s16", path},
                           "", "", false, std::chrono::seconds(300)) != 0)
  {
    state.SkipWithError("ffmpeg could not make the file");
    return;
  }
  const std::vector<std::string> ffmpeg = {"ffmpeg", "-v",    "error", "-i",       path,
                                           "-f",     "f32le", "-y",    "/dev/null"};
  // An untimed first run, so that loading the tool and reading the file from a cold cache do not
  // burden the first measured one.
  testsupport::RunTool(ffmpeg);

  Clock::duration ffmpegTime{};
  Clock::duration decoderTime{};
  for (auto _ : state)
  {
    Clock::time_point start = Clock::now();
    testsupport::RunTool(ffmpeg, "", "", false, std::chrono::seconds(300));
    ffmpegTime += Clock::now() - start;
    start = Clock::now();
    // 0 also covers a file that opened but gave no samples, so an empty decode cannot pass as a
    // very fast one.
    if (DecoderRead(path) == 0)
    {
      state.SkipWithError("the decoder did not open the file");
      return;
    }
    decoderTime += Clock::now() - start;
  }
  // The ratio below divides ffmpeg's time by the decoder's, so higher is better for the decoder:
  // 3.0 s against 2.4 s gives 1.25. Both are totals over the same iterations, so no division is
  // needed there.
  const double ffmpegSeconds = std::chrono::duration<double>(ffmpegTime).count();
  const double decoderSeconds = std::chrono::duration<double>(decoderTime).count();
  state.counters["ffmpeg_s"] = ffmpegSeconds / static_cast<double>(state.iterations());
  state.counters["decoder_s"] = decoderSeconds / static_cast<double>(state.iterations());
  // Goal: at least 0.9.
  state.counters["decoder_over_ffmpeg"] = ffmpegSeconds / decoderSeconds;
}
BENCHMARK(BM_AudioDecoderAgainstFfmpeg)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

// Caching 100 ffmpeg-made 4000 x 3000 JPEGs at "size=thumb" through
// CTextureCacheJob (hash, decode at reduced DCT scale, scale, JPEG encode,
// write) against bare TurboJPEG (tjDecompress2 at the same scale, libswscale
// to the same size, tjCompress2 at the same quality, the same write), in
// the same run. Prints each rate and the ratio of the job to bare TurboJPEG.

#include "application/ServiceWiring.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureCacheJob.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>
// Has ffmpeg make 100 large JPEGs once, then times two ways of turning each into a small JPEG on
// disk: the program's cache job, and a chain of direct TurboJPEG and libswscale calls. Both
// benchmarks walk the same list of paths in a shared Sources object, fetched before their clocks
// start. Each leaves its pictures per second in a global, and the ratio is printed once both are
// there. A failed job, decode or encode aborts the process, so no rate is reported for a partly
// failed run.
extern "C"
{
#include <libswscale/swscale.h>
}

namespace
{

constexpr int Pictures = 100;

struct Sources
{
  testsupport::CTempFolder folder{"pemtar-thumbbench"};
  std::vector<std::string> paths;

  Sources()
  {
    XFILE::RegisterBuiltinProtocols();
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    CSpecialPaths::SetMasterProfilePath(folder.Folder());
    std::filesystem::create_directories(folder.Path("src"));
    if (testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                              "testsrc2=size=4000x3000:rate=25", "-frames:v",
                              std::to_string(Pictures), "-q:v", "3", folder.Path("src/%03d.jpg")},
                             "", "", false, std::chrono::minutes(5)) != 0)
      abort();
    // ffmpeg numbers an image sequence from 1, so the paths run from src/001.jpg to src/100.jpg.
    for (int i = 1; i <= Pictures; ++i)
    {
      char name[32];
      std::snprintf(name, sizeof(name), "src/%03d.jpg", i);
      paths.push_back(folder.Path(name));
    }
  }
};

Sources& GetSources()
{
  static Sources sources;
  return sources;
}

double g_jobRate = 0;
double g_bareRate = 0;

void PrintRatio()
{
  // The job's time over the bare time equals the bare rate over the job's rate: 50 bare against 40
  // job pictures a second gives 1.25.
  if (g_jobRate > 0 && g_bareRate > 0)
    std::printf("texture cache job / bare turbojpeg time ratio: %.2f\n", g_bareRate / g_jobRate);
}

void BM_TextureCacheJob(benchmark::State& state)
{
  Sources& sources = GetSources();
  int64_t done = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state)
  {
    for (const std::string& path : sources.paths)
    {
      // A new job is made for each picture, so wrapping the path and constructing the job count
      // towards its time.
      CTextureCacheJob job(CImageUrlUtils::GetWrappedThumbURL(path));
      if (!job.CacheTexture())
        abort();
      ++done;
    }
  }
  g_jobRate = static_cast<double>(done) /
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["pictures/s"] = g_jobRate;
  PrintRatio();
}

void BM_BareTurboJpeg(benchmark::State& state)
{
  Sources& sources = GetSources();
  // The two TurboJPEG handles are made once and reused for all pictures, whereas the scaler
  // context and the pixel buffers below are made afresh for each.
  tjhandle decoder = tjInitDecompress();
  tjhandle encoder = tjInitCompress();
  int64_t done = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state)
  {
    for (const std::string& path : sources.paths)
    {
      std::ifstream in(path, std::ios::binary);
      // The extra parentheses round the first argument keep the line from being parsed as a
      // function declaration.
      std::vector<unsigned char> jpeg((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
      // The reduction the cache's decoder picks for a 360 x 360 wish: 1/8.
      const int width = TJSCALED(4000, (tjscalingfactor{1, 8}));
      // 3000 / 8 is 375 and 4000 / 8 is 500. tjDecompress2 is given this size instead of a factor
      // and picks the largest scale that fits into it.
      const int height = TJSCALED(3000, (tjscalingfactor{1, 8}));
      std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
      if (tjDecompress2(decoder, jpeg.data(), jpeg.size(), pixels.data(), width, width * 4, height,
                        TJPF_BGRA, 0) != 0)
        abort();
      // 360 x 270 keeps the 4:3 shape of the source.
      const int outWidth = 360;
      const int outHeight = 270;
      std::vector<unsigned char> scaled(static_cast<size_t>(outWidth) * outHeight * 4);
      SwsContext* context = sws_getContext(width, height, AV_PIX_FMT_BGRA, outWidth, outHeight,
                                           AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
      const uint8_t* sourcePlanes[] = {pixels.data()};
      // Rows are packed without padding, so a stride is the width times 4 bytes: 2,000 here and
      // 1,440 for the target.
      const int sourceStrides[] = {width * 4};
      uint8_t* targetPlanes[] = {scaled.data()};
      const int targetStrides[] = {outWidth * 4};
      sws_scale(context, sourcePlanes, sourceStrides, 0, height, targetPlanes, targetStrides);
      sws_freeContext(context);
      // A null pointer lets tjCompress2 allocate the output itself. The buffer then has to go back
      // through tjFree, after the write has used it.
      unsigned char* out = nullptr;
      unsigned long outSize = 0;
      if (tjCompress2(encoder, scaled.data(), outWidth, outWidth * 4, outHeight, TJPF_BGRA, &out,
                      &outSize, TJSAMP_420, 90, 0) != 0)
        abort();
      // Each picture overwrites the same file. The stream is a temporary that closes at the end of
      // this statement, so flushing it falls inside the timed loop.
      std::ofstream(sources.folder.Path("bare.jpg"), std::ios::binary)
          .write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(outSize));
      tjFree(out);
      ++done;
    }
  }
  tjDestroy(decoder);
  tjDestroy(encoder);
  g_bareRate = static_cast<double>(done) /
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["pictures/s"] = g_bareRate;
  PrintRatio();
}

// One iteration already covers all 100 pictures. Benchmarks run in the order they are registered,
// so the ratio appears after the job's run.
BENCHMARK(BM_BareTurboJpeg)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TextureCacheJob)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

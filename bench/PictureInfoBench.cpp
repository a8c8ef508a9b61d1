// Reading the picture data of a folder of 1,000 tagged JPEGs (ImageMagick
// pictures tagged by exiftool) with CPictureInfoLoader, against bare libexif
// (exif_data_new_from_file and the same entries read) over the same files in
// the same run; and the second, cached pass against loading the list's cache
// file with a bare archive loop. Prints both time ratios.

#include "BenchMain.h"
#include "application/ServiceWiring.h"
#include "core/Archive.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pictures/PictureInfoLoader.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <libexif/exif-data.h>

namespace
{

// Times CPictureInfoLoader twice over one generated folder of identical tagged pictures: once with
// the list's disc cache removed, once with it in place. TheFolder builds the pictures on first use
// and both benchmarks share them. Each benchmark takes its own clock readings around the bare side
// and RunLoader, adds them up over the iterations and leaves the quotient in a global for main to
// print. The loader's count of tag reads proves which path was taken: 1,000 without the cache, 0
// with it.
constexpr int Pictures = 1000;

struct Folder
{
  testsupport::CTempFolder folder{"pemtar-picinfobench"};
  std::string pictures;

  // Wires the services and sets the temp path before any listing or loading. A failing tool or a
  // wrong listing aborts the program, since no ratio would mean anything without the full folder.
  Folder()
  {
    testsupport::WireVfs();
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    std::filesystem::create_directories(folder.Path("temp"));
    CSpecialPaths::SetTempPath(folder.Path("temp") + "/");
    pictures = folder.Path("pictures") + "/";
    std::filesystem::create_directories(pictures);
    const std::string first = pictures + "p0000.jpg";
    // The || runs exiftool only once convert has made the picture. With -n the values are taken as
    // raw numbers, so Flash=24 and Orientation=1 are codes, not texts to look up. Without
    // -overwrite_original a backup copy would stay beside the picture, one file more than List
    // accepts.
    if (testsupport::RunTool({"convert", "-size", "320x240", "plasma:", "-quality", "85", first}) !=
            0 ||
        testsupport::RunTool({"exiftool",
                              "-q",
                              "-overwrite_original",
                              "-n",
                              "-DateTimeOriginal=2016:10:28 12:34:56",
                              "-Make=Canon",
                              "-Model=EOS 5D",
                              "-ExposureTime=0.004",
                              "-FNumber=2.8",
                              "-EXIF:Flash=24",
                              "-Orientation=1",
                              "-ISO=200",
                              "-FocalLength=50",
                              "-GPSLatitude=48.85",
                              "-GPSLatitudeRef=N",
                              "-GPSLongitude=2.29",
                              "-GPSLongitudeRef=E",
                              "-UserComment=bench",
                              "-IPTC:Keywords=bench",
                              first}) != 0)
      abort();
    // Starts at 1 because p0000.jpg is the source of the copies; the last name is p0999.jpg.
    for (int i = 1; i < Pictures; ++i)
    {
      char name[32];
      snprintf(name, sizeof(name), "p%04d.jpg", i);
      std::filesystem::copy_file(first, pictures + name);
    }
  }

  // Gives a fresh list of untagged items. The path is set after the listing so that the lists
  // carry the same one when their disc cache is removed, written or opened.
  void List(CFileItemList& items) const
  {
    items.Clear();
    if (!XFILE::CDirectory::GetDirectory(pictures, items) || items.Size() != Pictures)
      abort();
    items.SetPath(pictures);
  }
};

// The local static is built once, even though the library may call a benchmark function several
// times to reach its minimum time. Both benchmarks call this before their loop, so making the
// pictures is not timed.
Folder& TheFolder()
{
  static Folder folder;
  return folder;
}

// Load works in the background, so this polls until it has finished and stops the thread before
// reading the count. The 200 microsecond sleep bounds the polling rate; its last wait is part of
// the measured time.
int RunLoader(CFileItemList& items)
{
  CPictureInfoLoader loader;
  loader.Load(items);
  while (loader.IsLoading())
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  loader.StopThread();
  return loader.GetTagReads();
}

// The entries the tag takes from EXIF, read with libexif alone.
long long ReadBare(const std::string& folder)
{
  long long sum = 0;
  static const ExifTag tags[] = {EXIF_TAG_MAKE,
                                 EXIF_TAG_MODEL,
                                 EXIF_TAG_DATE_TIME_ORIGINAL,
                                 EXIF_TAG_EXPOSURE_TIME,
                                 EXIF_TAG_FNUMBER,
                                 EXIF_TAG_FLASH,
                                 EXIF_TAG_ORIENTATION,
                                 EXIF_TAG_ISO_SPEED_RATINGS,
                                 EXIF_TAG_FOCAL_LENGTH,
                                 EXIF_TAG_USER_COMMENT};
  for (int i = 0; i < Pictures; ++i)
  {
    char name[32];
    snprintf(name, sizeof(name), "p%04d.jpg", i);
    ExifData* data = exif_data_new_from_file((folder + name).c_str());
    if (data == nullptr)
      abort();
    // The sizes are summed only to give the lookups a result that the caller can keep from being
    // optimised away.
    for (ExifTag tag : tags)
      if (ExifEntry* entry = exif_data_get_entry(data, tag))
        sum += entry->size;
    // The GPS directory is asked directly because tag numbers are unique only within their
    // directory: 1 and 2 also exist among the interoperability tags. Numbers 1 to 4 are the
    // latitude and longitude with their references, as written by the constructor.
    for (int gps = 1; gps <= 4; ++gps)
      if (ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_GPS],
                                                    static_cast<ExifTag>(gps)))
        sum += entry->size;
    exif_data_unref(data);
  }
  return sum;
}

// Each call of a benchmark overwrites its ratio, so the last and longest run is printed; one that
// is filtered out prints 0.00.
double g_readRatio = 0;
double g_cachedRatio = 0;

void BM_ReadAgainstBareLibexif(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  Folder& folder = TheFolder();
  Clock::duration bareTime{};
  Clock::duration loaderTime{};
  for (auto _ : state)
  {
    CFileItemList items;
    folder.List(items);
    // Without this, the cache saved by the previous iteration would answer and the loader would
    // read no picture. Listing and removal come before the first clock reading, so they stay out
    // of the ratio.
    items.RemoveDiscCache(0);
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(ReadBare(folder.pictures));
    const Clock::time_point middle = Clock::now();
    const int reads = RunLoader(items);
    const Clock::time_point end = Clock::now();
    bareTime += middle - start;
    loaderTime += end - middle;
    if (reads != Pictures)
      state.SkipWithError("the loader did not read every picture");
  }
  g_readRatio = std::chrono::duration<double>(loaderTime).count() /
                std::chrono::duration<double>(bareTime).count();
  state.counters["loader_over_libexif_time"] = g_readRatio;
}
BENCHMARK(BM_ReadAgainstBareLibexif)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_CachedPassAgainstBareArchive(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  Folder& folder = TheFolder();
  {
    // One untimed loader run writes the cache file that the loop opens, so this benchmark does not
    // depend on the other having run.
    CFileItemList items;
    folder.List(items);
    items.RemoveDiscCache(0);
    RunLoader(items);
  }
  Clock::duration bareTime{};
  Clock::duration loaderTime{};
  for (auto _ : state)
  {
    CFileItemList items;
    folder.List(items);
    const Clock::time_point start = Clock::now();
    {
      // The cache file's records read one after another, nothing else.
      XFILE::CFile file;
      // Opening the file counts towards the bare time, and so does freeing the list and the
      // archive, because the block ends before the next clock reading. The file is declared first
      // so that it outlives the archive pointing to it.
      if (!file.Open(CSpecialPaths::TranslatePath(items.GetDiscFileCache(0))))
        abort();
      CArchive ar(&file, CArchive::load);
      CFileItemList cached;
      ar >> cached;
      benchmark::DoNotOptimize(cached.Size());
    }
    const Clock::time_point middle = Clock::now();
    const int reads = RunLoader(items);
    const Clock::time_point end = Clock::now();
    bareTime += middle - start;
    loaderTime += end - middle;
    // Any tag read means that the cache did not cover the list, and the time would not be that of
    // a cached pass.
    if (reads != 0)
      state.SkipWithError("the cached pass read pictures");
  }
  g_cachedRatio = std::chrono::duration<double>(loaderTime).count() /
                  std::chrono::duration<double>(bareTime).count();
  state.counters["cached_over_archive_time"] = g_cachedRatio;
}
BENCHMARK(BM_CachedPassAgainstBareArchive)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d tagged JPEGs through CPictureInfoLoader / bare libexif time = %.2f (goal "
                "<= 1.5)\n",
                Pictures, g_readRatio);
    std::printf("the cached pass / a bare archive loop over the cache file time = %.2f (goal "
                "<= 1.3)\n",
                g_cachedRatio);
  });
}

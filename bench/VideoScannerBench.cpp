// A second scan of an unchanged source of 2,000 movie folders through
// VIDEO::CVideoInfoScanner, against the bare work its folder hashes stand
// for, in the same run: with "usefasthash" on, one stat() of each folder
// plus one MD5 of the exclusions and the time; with it off, opendir/readdir
// and stat() of each folder's files plus one MD5 of the same bytes the
// listing hash takes. On both, the bare side also looks the folder's stored
// hash up once, by a prepared statement on the same library file with the
// program's connection settings, and ends with the write a scan ends with
// on SQLite (its count towards the next compaction). Interleaved rounds, some after 20 s of
// idleness, each ratio (scanner time over bare time) printed as min /
// median / max with the load average. Both again with the library on a
// private MariaDB server, the bare side looking the hash up through the
// plain MariaDB C client.
//
// The first scan, which stores the 2,000 movies from their NFO files, is
// timed too: its wall time against its CPU time (a scan that waits for the
// disk is slowed by more than its CPU share on a busy machine) and the
// fdatasync calls it makes for each film stored.
//
// The first scan of 2,000 films without art of their own, against the same scan
// with frame extraction off: the scan stores its rows at the same speed and
// a frame of each follows in the job after it, through the media file
// information's decode of a real H.264 file. The time from the scan's end
// to the last frame is printed beside the ratios.

#include "BenchMain.h"
#include "MariaDbRows.h"
#include "PlainFolderHash.h"
#include "Rounds.h"
#include "SqliteRows.h"
#include "VideoLibraries.h"
#include "addons/scrapers/Scraper.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "database/DatabaseManager.h"
#include "items/FileItem.h"
#include "jobs/JobManager.h"
#include "player/dvdplayer/DVDFileInfo.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/scanner/VideoInfoScanner.h"
#include "video/scanner/VideoScannerServices.h"
#include "video/scanner/VideoScraperServices.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

std::atomic<long> g_syncs{0};

} // namespace

// Every fdatasync of the process, SQLite's among them, counted on its way to
// the kernel.
extern "C" int fdatasync(int fd)
{
  ++g_syncs;
  return static_cast<int>(syscall(SYS_fdatasync, fd));
}

namespace
{

constexpr int Folders = 2000;

using Clock = std::chrono::steady_clock;

// The process's CPU time, all threads, user and system.
double ProcessCpuMs()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct FirstScan
{
  double wallMs = 0;
  double cpuMs = 0;
  long syncs = 0;
};
FirstScan g_firstScan;

bench::CRoundRatios g_fast;
bench::CRoundRatios g_fastCpu;
bench::CRoundRatios g_slow;
bench::CRoundRatios g_slowCpu;
double g_fastLoad[2] = {0, 0};
double g_slowLoad[2] = {0, 0};

// The bench scraper for the source, in the library the settings name.
void AssignScraper(const std::string& media)
{
  CVideoDatabase db;
  if (!db.Open())
    std::abort();
  auto assignment = std::make_shared<PathScraper>();
  assignment->addonId = "metadata.bench";
  assignment->content = ScraperContentMovies;
  ScanSettings settings;
  settings.recurse = 1;
  db.SetScraperForPath(media, assignment, settings);
  db.Close();
}

struct Library
{
  testsupport::CTempFolder folder{"pemtar-scanbench"};
  std::string media;
  // The scanner only passes the scraper to the slots.
  std::shared_ptr<ADDON::CScraper> scraper = std::make_shared<ADDON::CScraper>(
      ADDON::AddonProps("metadata.bench", ADDON::ADDON_SCRAPER_MOVIES, "1.0.0", "1.0.0"));

  Library()
  {
    if (!folder.IsValid())
      std::abort();
    testsupport::WireVfs();
    WireSettings();
    WireVideo();
    WireVideoDatabase();
    auto& advanced = CAdvancedSettings::GetInstance();
    advanced.Initialize();
    advanced.databaseVideo.host = folder.Folder();
    // As the program runs with debug logging off, its default.
    CLog::SetLogLevel(LOG_LEVEL_NORMAL);
    media = folder.Path("media") + "/";
    for (int f = 0; f < Folders; ++f)
    {
      const std::string dir = Folder(f);
      std::filesystem::create_directories(dir);
      std::ofstream(dir + "film.mkv") << "video";
      // A full NFO: the first scan stores each movie without a search.
      std::ofstream(dir + "film.nfo") << "<movie><title>Film " << f << "</title></movie>";
    }
    CServiceStore<VideoDatabaseServices>::Update([](VideoDatabaseServices& table) {
      table.isScraperEnabled = [](const std::string&) { return true; };
    });
    CServiceStore<VideoScraperServices>::Update([this](VideoScraperServices& table) {
      table.scraperFor = [this](const PathScraper&) { return scraper; };
      table.scraperContent = [](const ADDON::CScraper&) { return 0; };
    });
    // As at start-up: the manager makes the library the scanner opens.
    CDatabaseManager::GetInstance().Initialize(false);
    AssignScraper(media);
  }

  std::string Folder(int f) const { return media + "Film " + std::to_string(f) + "/"; }
};

// The bare side's connection to the program's library.
class CStoredHash
{
public:
  explicit CStoredHash(const Library& lib)
  {
    m_db = bench::OpenPlainLibrary(lib.folder.Path("ZeVozora100.db"));
    m_find = std::make_unique<bench::Statement>(m_db, "select strHash from path where strPath=?");
  }
  ~CStoredHash()
  {
    m_find.reset();
    if (m_db != nullptr)
      sqlite3_close(m_db);
  }
  CStoredHash(const CStoredHash&) = delete;
  CStoredHash& operator=(const CStoredHash&) = delete;

  // The library on the run's MariaDB server instead.
  explicit CStoredHash(const bench::CMariaDbConnection& server)
      : m_server(std::make_unique<bench::CMariaDbStatement>(
            server.Handle(), "select strHash from path where strPath=?"))
  {}

  // What a scan does once at its end on SQLite: it counts itself in the
  // version table towards the next compaction (written back unchanged here,
  // so that the program's count is not moved). Nothing on the server, where
  // the program does nothing either.
  void CountScan()
  {
    if (m_server)
      return;
    bench::Statement read(m_db, "select iCompressCount from version");
    if (sqlite3_step(read.handle) != SQLITE_ROW)
      std::abort();
    const std::string update = "update version set iCompressCount=" +
                               std::to_string(sqlite3_column_int(read.handle, 0));
    sqlite3_reset(read.handle);
    if (sqlite3_exec(m_db, update.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      std::abort();
  }

  // The stored hash's length; a folder without one ends the run.
  size_t Length(const std::string& folder)
  {
    if (m_server)
    {
      const std::optional<std::string> hash = m_server->Text(1, folder).OneText();
      if (!hash)
        std::abort();
      return hash->size();
    }
    m_find->Text(1, folder);
    if (sqlite3_step(m_find->handle) != SQLITE_ROW)
      std::abort();
    const size_t length = static_cast<size_t>(sqlite3_column_bytes(m_find->handle, 0));
    sqlite3_reset(m_find->handle);
    return length;
  }

private:
  sqlite3* m_db = nullptr;
  std::unique_ptr<bench::Statement> m_find;
  std::unique_ptr<bench::CMariaDbStatement> m_server;
};

// The bare side's plain connection to the library on the server; null on
// SQLite.
const bench::CMariaDbConnection* g_server = nullptr;

std::unique_ptr<CStoredHash> StoredHash(const Library& lib)
{
  return g_server != nullptr ? std::make_unique<CStoredHash>(*g_server)
                             : std::make_unique<CStoredHash>(lib);
}

double Scan(const Library& lib)
{
  const Clock::time_point start = Clock::now();
  VIDEO::CVideoInfoScanner scanner;
  scanner.Start(lib.media, false);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double BareFast(const Library& lib)
{
  const std::string excludes = TextUtils::Join(
      CAdvancedSettings::GetInstance().moviesExcludeFromScanRegExps, "|");
  const std::unique_ptr<CStoredHash> stored = StoredHash(lib);
  const Clock::time_point start = Clock::now();
  size_t digits = 0;
  for (int f = 0; f < Folders; ++f)
  {
    const std::string dir = lib.Folder(f);
    struct stat st
    {};
    if (stat(dir.c_str(), &st) != 0)
      std::abort();
    digits += stored->Length(dir);
    CMD5 md5;
    md5.Append(excludes.data(), excludes.size());
    bench::AppendInt64(md5, st.st_mtime);
    digits += md5.GetDigest().size();
  }
  stored->CountScan();
  benchmark::DoNotOptimize(digits);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double BareListing(const Library& lib)
{
  const std::unique_ptr<CStoredHash> stored = StoredHash(lib);
  const Clock::time_point start = Clock::now();
  size_t digits = 0;
  for (int f = 0; f < Folders; ++f)
  {
    const std::string dir = lib.Folder(f);
    digits += stored->Length(dir);
    digits += bench::PlainFolderHash(dir);
  }
  stored->CountScan();
  benchmark::DoNotOptimize(digits);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Library& TheLibrary()
{
  static Library library;
  return library;
}

// The first scan of the library, which stores every movie; timed once.
void FirstScanOnce(Library& lib)
{
  static bool done = false;
  if (done)
    return;
  done = true;
  const long syncs = g_syncs;
  const double cpu = ProcessCpuMs();
  g_firstScan.wallMs = Scan(lib);
  g_firstScan.cpuMs = ProcessCpuMs() - cpu;
  g_firstScan.syncs = g_syncs - syncs;
  CVideoDatabase db;
  if (!db.Open() || db.RunQuery("SELECT idMovie FROM movie") != Folders)
  {
    std::fprintf(stderr, "the first scan did not store every movie\n");
    std::abort();
  }
  db.Close();
}

// Rounds of the bare work and the unchanged scan, each side first in every
// other round; the rounds in `paused` follow IdlePause of idleness.
void Measure(benchmark::State& state, bool fastHash, double (*bare)(const Library&), int rounds,
             const std::vector<int>& paused, bench::CRoundRatios& wall, bench::CRoundRatios& cpu,
             double (&load)[2])
{
  Library& lib = TheLibrary();
  FirstScanOnce(lib);
  CAdvancedSettings::GetInstance().videoLibraryUseFastHash = fastHash;
  // Brings the stored hashes to this kind.
  Scan(lib);
  bare(lib);

  double scanMs = 0;
  double bareMs = 0;
  for (auto _ : state)
  {
    bench::RunRounds(
        rounds, paused,
        [&](int round, bool afterPause) {
          bench::SideTime bareTime;
          bench::SideTime scanTime;
          bench::TimeInTurn(
              round, [&] { bare(lib); }, [&] { Scan(lib); }, bareTime, scanTime);
          bareMs += bareTime.wallMs;
          scanMs += scanTime.wallMs;
          wall.Add(scanTime.wallMs / bareTime.wallMs, afterPause);
          cpu.Add(scanTime.cpuMs / bareTime.cpuMs, afterPause);
        },
        load);
  }
  const double runs = static_cast<double>(state.iterations()) * rounds;
  state.counters["scan_ms"] = scanMs / runs;
  state.counters["bare_ms"] = bareMs / runs;
  state.counters["scan_over_bare"] = scanMs / bareMs;
  state.counters["max_scan_over_bare"] = wall.Max();
  state.SetItemsProcessed(state.iterations() * rounds * Folders);
}

void BM_UnchangedScanFastHash(benchmark::State& state)
{
  Measure(state, true, BareFast, 8, {2, 5}, g_fast, g_fastCpu, g_fastLoad);
}
BENCHMARK(BM_UnchangedScanFastHash)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnchangedScanListingHash(benchmark::State& state)
{
  Measure(state, false, BareListing, 6, {2}, g_slow, g_slowCpu, g_slowLoad);
}
BENCHMARK(BM_UnchangedScanListingHash)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int FrameFilms = 2000;

// Frames the bench's extraction step has been asked for, and how many it
// could not take.
std::atomic<int> g_framesAsked{0};
std::atomic<int> g_framesFailed{0};
std::atomic<bool> g_framesOn{false};
bench::CRoundRatios g_frameScanWall;
bench::CRoundRatios g_frameScanCpu;
bench::CRoundRatios g_framesAfter;
double g_frameLoad[2] = {0, 0};

// A new source of films with an NFO each and no art, every film a link to
// the one H.264 file: each a first scan.
std::string FrameSource(const std::string& film, int round, bool on)
{
  const std::string root =
      TheLibrary().folder.Path("frames/" + std::to_string(round) + (on ? "on" : "off")) + "/";
  for (int f = 0; f < FrameFilms; ++f)
  {
    const std::string dir = root + "Film " + std::to_string(f) + "/";
    std::filesystem::create_directories(dir);
    std::filesystem::create_hard_link(film, dir + "film.mkv");
    std::ofstream(dir + "film.nfo")
        << "<movie><title>Frames " << round << (on ? " on " : " off ") << f << "</title></movie>";
  }
  AssignScraper(root);
  return root;
}

bench::SideTime TimedScan(const std::string& root)
{
  return bench::TimeSide([&root] {
    VIDEO::CVideoInfoScanner scanner;
    scanner.Start(root, false);
  });
}

void BM_FirstScanFramesAfter(benchmark::State& state)
{
  Library& lib = TheLibrary();
  CFFmpegRegistration::Register();
  const std::string film = lib.folder.Path("frame.mkv");
  if (testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc2=size=640x360:rate=25", "-t", "4", "-c:v", "libx264",
                            "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", film},
                           "", "", false, std::chrono::seconds(300)) != 0)
  {
    state.SkipWithError("ffmpeg could not make the film");
    return;
  }
  std::filesystem::create_directories(lib.folder.Path("thumbs"));
  // The program's extraction step without the texture cache: the decode and
  // the scale, the picture kept in memory. Off, it answers at once, as the
  // frame-extraction setting off does.
  CServiceStore<DVDPlayerServices>::Update([](DVDPlayerServices& table) {
    table.cachedPathOf = [](const std::string&) { return std::string(); };
    table.storeCachedImage = [](const std::vector<uint8_t>& pixels, int, int, int,
                                const std::string&) { return !pixels.empty(); };
  });
  CServiceStore<VideoScannerServices>::Update([&lib](VideoScannerServices& table) {
    table.frameArt = [&lib](CFileItem& item) -> std::string {
      if (!g_framesOn)
        return std::string();
      const int n = g_framesAsked;
      const bool taken = CDVDFileInfo::ExtractThumb(
          item.GetPath(), lib.folder.Path("thumbs/" + std::to_string(n) + ".jpg"), nullptr, -1);
      g_framesFailed += taken ? 0 : 1;
      ++g_framesAsked;
      return taken ? "image://video@" + item.GetPath() + "/" : std::string();
    };
  });

  double onMs = 0;
  double offMs = 0;
  for (auto _ : state)
  {
    bench::RunRounds(
        6, {3},
        [&](int round, bool afterPause) {
          const std::string off = FrameSource(film, round, false);
          const std::string on = FrameSource(film, round, true);
          bench::SideTime offTime;
          bench::SideTime onTime;
          double afterMs = 0;
          const auto scanOn = [&] {
            g_framesOn = true;
            const int asked = g_framesAsked;
            onTime = TimedScan(on);
            // The frames follow in the job; the next side waits for them.
            const Clock::time_point end = Clock::now();
            while (g_framesAsked - asked < FrameFilms || CJobManager::GetInstance().HasJobs())
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            afterMs = std::chrono::duration<double, std::milli>(Clock::now() - end).count();
          };
          const auto scanOff = [&] {
            g_framesOn = false;
            offTime = TimedScan(off);
            // Its job answers at once, but must end before the other side
            // turns frames on, or it would take them during that scan.
            while (CJobManager::GetInstance().HasJobs())
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
          };
          // After a pause both sides meet an idle machine, not only the first.
          const auto second = [&](const auto& side) {
            if (afterPause)
              std::this_thread::sleep_for(bench::IdlePause);
            side();
          };
          if (round % 2 == 1)
          {
            scanOn();
            second(scanOff);
          }
          else
          {
            scanOff();
            second(scanOn);
          }
          onMs += onTime.wallMs;
          offMs += offTime.wallMs;
          g_frameScanWall.Add(onTime.wallMs / offTime.wallMs, afterPause);
          g_frameScanCpu.Add(onTime.cpuMs / offTime.cpuMs, afterPause);
          g_framesAfter.Add(afterMs, afterPause);
        },
        g_frameLoad);
  }
  g_framesOn = false;
  state.counters["frames_failed"] = g_framesFailed.load();
  state.counters["scan_frames_on_ms"] = onMs / 6;
  state.counters["scan_frames_off_ms"] = offMs / 6;
}
BENCHMARK(BM_FirstScanFramesAfter)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scanner's library on the run's MariaDB server, its source assigned
// as on SQLite.
struct MariaDbLibrary
{
  std::unique_ptr<bench::CMariaDbConnection> raw;

  MariaDbLibrary()
  {
    const std::string& media = TheLibrary().media;
    raw = bench::MariaDbVideoLibrary("", [&media] { AssignScraper(media); });
  }
};

bench::SideTimes g_mariaDb[2];

void MeasureOnMariaDb(benchmark::State& state, bool fastHash, double (*bare)(const Library&),
                      bench::SideTimes& times)
{
  const MariaDbLibrary* library = bench::SharedOnMariaDb<MariaDbLibrary>(state);
  if (library == nullptr)
    return;
  const bench::CScopedVideoDatabaseSettings onServer(bench::MariaDbSettings());
  g_server = library->raw.get();
  bench::CRoundRatios wall;
  bench::CRoundRatios cpu;
  double load[2] = {0, 0};
  Measure(state, fastHash, bare, 5, {}, wall, cpu, load);
  g_server = nullptr;
  times.oursMs = state.counters["scan_ms"];
  times.plainMs = state.counters["bare_ms"];
}

void BM_UnchangedScanFastHashMariaDb(benchmark::State& state)
{
  MeasureOnMariaDb(state, true, BareFast, g_mariaDb[0]);
}
BENCHMARK(BM_UnchangedScanFastHashMariaDb)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_UnchangedScanListingHashMariaDb(benchmark::State& state)
{
  MeasureOnMariaDb(state, false, BareListing, g_mariaDb[1]);
}
BENCHMARK(BM_UnchangedScanListingHashMariaDb)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("unchanged scan of %d folders over the bare work, goal <= 2 in every round:\n"
                "  fast hash (load %.1f to %.1f): wall time %s; CPU time %s\n"
                "  listing hash (load %.1f to %.1f): wall time %s; CPU time %s\n",
                Folders, g_fastLoad[0], g_fastLoad[1], g_fast.Text().c_str(),
                g_fastCpu.Text().c_str(), g_slowLoad[0], g_slowLoad[1], g_slow.Text().c_str(),
                g_slowCpu.Text().c_str());
    if (g_firstScan.wallMs > 0)
      std::printf("first scan of %d films: %.0f ms wall, %.0f ms CPU (wall over CPU %.2f), %ld "
                  "fdatasync calls (%.2f a film)\n",
                  Folders, g_firstScan.wallMs, g_firstScan.cpuMs,
                  g_firstScan.wallMs / g_firstScan.cpuMs, g_firstScan.syncs,
                  static_cast<double>(g_firstScan.syncs) / Folders);
    if (!g_frameScanWall.Empty())
      std::printf("first scan of %d films without art, frames on over frames off, goal <= 1.3 "
                  "(load %.1f to %.1f): wall time %s; CPU time %s; every frame landed %s ms "
                  "after the scan; %d frames not taken\n",
                  FrameFilms, g_frameLoad[0], g_frameLoad[1], g_frameScanWall.Text().c_str(),
                  g_frameScanCpu.Text().c_str(), g_framesAfter.Text().c_str(),
                  g_framesFailed.load());
    bench::PrintMariaDbRow("unchanged scan, fast hash", g_mariaDb[0], 2);
    bench::PrintMariaDbRow("unchanged scan, listing hash", g_mariaDb[1], 2);
  });
}

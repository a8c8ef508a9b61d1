// A second scan of an unchanged source of 2,000 movie folders through
// VIDEO::CVideoInfoScanner, against the bare work its folder hashes stand
// for, in the same run: with "usefasthash" on, one stat() of each folder
// plus one MD5 of the exclusions and the time; with it off, opendir/readdir
// and stat() of each folder's files plus one MD5 of the same bytes the
// listing hash takes. On both, the bare side also looks the folder's stored
// hash up once, by a prepared statement on the same library file with the
// program's connection settings. Both again with the library on a private
// MariaDB server, the bare side looking the hash up through the plain
// MariaDB C client. The ratio is scanner time over bare time.

#include "BenchMain.h"
#include "MariaDbRows.h"
#include "PlainFolderHash.h"
#include "SqliteRows.h"
#include "VideoLibraries.h"
#include "addons/scrapers/Scraper.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "database/DatabaseManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/scanner/VideoInfoScanner.h"
#include "video/scanner/VideoScraperServices.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

constexpr int Folders = 2000;

using Clock = std::chrono::steady_clock;

double g_fastRatio = 0;
double g_slowRatio = 0;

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
  benchmark::DoNotOptimize(digits);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Library& TheLibrary()
{
  static Library library;
  return library;
}

void Measure(benchmark::State& state, bool fastHash, double (*bare)(const Library&), double& ratio)
{
  Library& lib = TheLibrary();
  CAdvancedSettings::GetInstance().videoLibraryUseFastHash = fastHash;
  // Brings the stored hashes to this kind (the first time: stores the movies).
  Scan(lib);
  CVideoDatabase db;
  if (!db.Open() || db.RunQuery("SELECT idMovie FROM movie") != Folders)
  {
    std::fprintf(stderr, "the first scan did not store every movie\n");
    std::abort();
  }
  db.Close();
  bare(lib);

  double scanMs = 0;
  double bareMs = 0;
  for (auto _ : state)
  {
    bareMs += bare(lib);
    scanMs += Scan(lib);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["scan_ms"] = scanMs / runs;
  state.counters["bare_ms"] = bareMs / runs;
  ratio = scanMs / bareMs;
  state.counters["scan_over_bare"] = ratio;
  state.SetItemsProcessed(state.iterations() * Folders);
}

void BM_UnchangedScanFastHash(benchmark::State& state)
{
  Measure(state, true, BareFast, g_fastRatio);
}
BENCHMARK(BM_UnchangedScanFastHash)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnchangedScanListingHash(benchmark::State& state)
{
  Measure(state, false, BareListing, g_slowRatio);
}
BENCHMARK(BM_UnchangedScanListingHash)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  double ratio = 0;
  Measure(state, fastHash, bare, ratio);
  g_server = nullptr;
  times.oursMs = state.counters["scan_ms"];
  times.plainMs = state.counters["bare_ms"];
}

void BM_UnchangedScanFastHashMariaDb(benchmark::State& state)
{
  MeasureOnMariaDb(state, true, BareFast, g_mariaDb[0]);
}
BENCHMARK(BM_UnchangedScanFastHashMariaDb)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_UnchangedScanListingHashMariaDb(benchmark::State& state)
{
  MeasureOnMariaDb(state, false, BareListing, g_mariaDb[1]);
}
BENCHMARK(BM_UnchangedScanListingHashMariaDb)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("unchanged scan over bare work (goal <= 2): fast hash %.2f, listing hash %.2f\n",
                g_fastRatio, g_slowRatio);
    bench::PrintMariaDbRow("unchanged scan, fast hash", g_mariaDb[0], 2);
    bench::PrintMariaDbRow("unchanged scan, listing hash", g_mariaDb[1], 2);
  });
}

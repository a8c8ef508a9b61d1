// Listing videodb://movies/titles/ of 10,000 movies sorted by title, paged
// (positions 0 to 50) and whole, and whole by year, through
// CVideoDatabase::GetMoviesByWhere, against the plain SQLite C interface
// reading the same rows of movie_view in the same order (ORDER BY, LIMIT),
// each row's columns taken as text, in the same run: interleaved rounds,
// three of them after 20 s of idleness, each ratio printed as min / median /
// max with the load average, and the process's first round of each side on
// its own with its fresh page faults. And the same on a private MariaDB server
// against the plain MariaDB C client. Prints the time ratio of each pair.

#include "BenchMain.h"
#include "MariaDbRows.h"
#include "MovieRows.h"
#include "Rounds.h"
#include "SqliteRows.h"
#include "VideoLibraries.h"
#include "database/Dataset.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

namespace
{

constexpr int Movies = 10000;

struct Library
{
  testsupport::CTempFolder folder{"pemtar-listingbench"};
  CVideoDatabase video;
  sqlite3* raw = nullptr;

  Library()
  {
    WireVideo();
    WireVideoDatabase();
    bench::MakeVideoLibrary(video, folder);
    raw = bench::SqliteVideoLibrary(folder, bench::FilmsPathRow, [](sqlite3* db) {
      bench::CMovieRows rows(db);
      bench::AddMovies(rows, Movies);
    });
  }
  ~Library() { sqlite3_close(raw); }
};

Library& TheLibrary()
{
  static Library library;
  return library;
}

// The ids in list order.
std::vector<int> ListVideo(CVideoDatabase& db, int end, SortBy sortBy)
{
  SortRequest sorting(sortBy);
  sorting.limitEnd = end;
  CFileItemList items;
  if (!db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), items, sorting))
    abort();
  std::vector<int> ids;
  ids.reserve(items.Size());
  for (int i = 0; i < items.Size(); ++i)
    ids.push_back(items.Get(i)->GetVideoInfoTag()->m_iDbId);
  return ids;
}

// A year's movies in title order, as the year sort gives them.
std::vector<int> ListRaw(sqlite3* db, int end, SortBy sortBy)
{
  std::string sql = sortBy == SortByYear
                        ? "SELECT * FROM movie_view ORDER BY CAST(c07 AS INTEGER), c00"
                        : "SELECT * FROM movie_view ORDER BY c00";
  if (end > 0)
    sql += " LIMIT " + std::to_string(end);
  return bench::RowIdsAsText(db, sql);
}

// The rows of the SQLite rounds: what each lists and its goal (0: none).
struct ListingRow
{
  const char* name;
  int end;
  SortBy sortBy;
  double goal;
};
constexpr ListingRow Rows[] = {
    {"by title, paged 0..50", 50, SortByTitle, 1.5},
    {"by title, whole", -1, SortByTitle, 1.3},
    {"by year, whole", -1, SortByYear, 0},
};
constexpr size_t RowCount = sizeof(Rows) / sizeof(Rows[0]);

constexpr int Rounds = 10;
// Rounds that follow a pause: the process's first, as a program left at
// Home since its start lists, and two later ones, one of them with the
// program's side first, so that neither side alone meets the cold machine.
const std::vector<int> PausedRounds = {0, 3, 6};

// The calling thread's page faults so far that found no page (a fresh page
// the kernel had to give and zero).
long FreshFaults()
{
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// What one side of a row cost beyond its thread's time.
struct SideCounts
{
  long faults = 0;
  double processCpuMs = 0;
};

template<typename Work>
void Counted(SideCounts& counts, Work work)
{
  const long faults = FreshFaults();
  const double cpu = bench::ProcessCpuMs();
  work();
  counts.faults = FreshFaults() - faults;
  counts.processCpuMs = bench::ProcessCpuMs() - cpu;
}

// What the process's first round cost each side of a row: its first
// listing, whose fresh memory later rounds reuse.
struct FirstRound
{
  bench::SideTime plain;
  bench::SideTime ours;
  SideCounts plainCounts;
  SideCounts oursCounts;
};
FirstRound g_first[RowCount];

bench::CRoundRatios g_rounds[RowCount];
bench::CRoundRatios g_cpuRounds[RowCount];
double g_load[2] = {0, 0};

// Each round lists every row once on each side, the program's side first in
// odd rounds. The first round takes the fresh memory and page cache that
// later ones reuse, as a user's first listing does.
void BM_ListingRounds(benchmark::State& state)
{
  Library& library = TheLibrary();
  for (auto _ : state)
  {
    bench::RunRounds(
        Rounds, PausedRounds,
        [&](int round, bool afterPause) {
          for (size_t r = 0; r < RowCount; ++r)
          {
            const ListingRow& row = Rows[r];
            std::vector<int> rawIds;
            std::vector<int> videoIds;
            bench::SideTime rawTime;
            bench::SideTime videoTime;
            SideCounts rawCounts;
            SideCounts videoCounts;
            bench::TimeInTurn(
                round,
                [&] {
                  Counted(rawCounts, [&] { rawIds = ListRaw(library.raw, row.end, row.sortBy); });
                },
                [&] {
                  Counted(videoCounts,
                          [&] { videoIds = ListVideo(library.video, row.end, row.sortBy); });
                },
                rawTime, videoTime);
            if (round == 0)
              g_first[r] = FirstRound{rawTime, videoTime, rawCounts, videoCounts};
            if (rawIds != videoIds || rawIds.empty())
              state.SkipWithError("the two sides listed different rows");
            g_rounds[r].Add(videoTime.wallMs / rawTime.wallMs, afterPause);
            g_cpuRounds[r].Add(videoTime.cpuMs / rawTime.cpuMs, afterPause);
          }
        },
        g_load);
  }
  for (size_t r = 0; r < RowCount; ++r)
    state.counters[std::string("max_") + Rows[r].name] = g_rounds[r].Max();
}
BENCHMARK(BM_ListingRounds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same library on the run's MariaDB server, filled by the plain client.
struct MariaDbLibrary
{
  CVideoDatabase video;
  std::unique_ptr<bench::CMariaDbConnection> raw;

  MariaDbLibrary()
  {
    WireVideo();
    WireVideoDatabase();
    if (!video.Update(bench::MariaDbSettings()))
      abort();
    raw = std::make_unique<bench::CMariaDbConnection>("ZeVozora100");
    raw->Exec(bench::FilmsPathRow);
    bench::CMariaDbMovieRows rows(*raw);
    bench::AddMovies(rows, Movies);
  }
};

std::vector<int> ListRaw(MYSQL* db, int end, SortBy sortBy)
{
  std::string sql = sortBy == SortByYear
                        ? "SELECT * FROM movie_view ORDER BY CAST(c07 AS SIGNED), c00"
                        : "SELECT * FROM movie_view ORDER BY c00";
  if (end > 0)
    sql += " LIMIT " + std::to_string(end);
  return bench::RowIdsAsText(db, sql);
}

bench::SideTimes g_mariaDb[3];

void CompareOnMariaDb(benchmark::State& state, int end, bench::SideTimes& times,
                      SortBy sortBy = SortByTitle)
{
  MariaDbLibrary* library = bench::SharedOnMariaDb<MariaDbLibrary>(state);
  if (library == nullptr)
    return;
  times = bench::TimeBothSides(
      state, [&] { return ListRaw(library->raw->Handle(), end, sortBy); },
      [&] { return ListVideo(library->video, end, sortBy); }, "video_over_raw_time");
}

void BM_ListingPagedMariaDb(benchmark::State& state)
{
  CompareOnMariaDb(state, 50, g_mariaDb[0]);
}
BENCHMARK(BM_ListingPagedMariaDb)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListingWholeMariaDb(benchmark::State& state)
{
  CompareOnMariaDb(state, -1, g_mariaDb[1]);
}
BENCHMARK(BM_ListingWholeMariaDb)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListingWholeByYearMariaDb(benchmark::State& state)
{
  CompareOnMariaDb(state, -1, g_mariaDb[2], SortByYear);
}
BENCHMARK(BM_ListingWholeByYearMariaDb)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d movies through GetMoviesByWhere / raw SQLite time, min / median / max "
                "of interleaved rounds (load %.1f at the start, %.1f at the end):\n",
                Movies, g_load[0], g_load[1]);
    for (size_t r = 0; r < RowCount; ++r)
    {
      std::printf("  %s: wall time %s; CPU time %s", Rows[r].name, g_rounds[r].Text().c_str(),
                  g_cpuRounds[r].Text().c_str());
      if (Rows[r].goal > 0)
        std::printf("; goal <= %.1f in every round\n", Rows[r].goal);
      else
        std::printf("\n");
      const FirstRound& first = g_first[r];
      std::printf("    round 0, the process's first: %.1f ms wall, %.1f ms CPU (%.1f ms in all "
                  "threads), %ld fresh page faults; plain %.1f ms wall, %.1f ms CPU (%.1f), %ld\n",
                  first.ours.wallMs, first.ours.cpuMs, first.oursCounts.processCpuMs,
                  first.oursCounts.faults, first.plain.wallMs, first.plain.cpuMs,
                  first.plainCounts.processCpuMs, first.plainCounts.faults);
    }
    bench::PrintMariaDbRow("by title, paged 0..50", g_mariaDb[0], 1.5);
    bench::PrintMariaDbRow("by title, whole", g_mariaDb[1], 1.3);
    bench::PrintMariaDbRow("by year, whole", g_mariaDb[2], 0);
  });
}

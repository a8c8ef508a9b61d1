// Listing videodb://movies/titles/ of 10,000 movies sorted by title, paged
// (positions 0 to 50) and whole, and whole by year, through
// CVideoDatabase::GetMoviesByWhere, against the plain SQLite C interface
// reading the same rows of movie_view in the same order (ORDER BY, LIMIT),
// each row's columns taken as text, in the same run; and the same on a
// private MariaDB server against the plain MariaDB C client. Prints the time
// ratio of each pair.

#include "BenchMain.h"
#include "MariaDbRows.h"
#include "MovieRows.h"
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

double g_ratio[3] = {0, 0, 0};

void Compare(benchmark::State& state, int end, double& ratio, SortBy sortBy = SortByTitle)
{
  using Clock = std::chrono::steady_clock;
  Library& library = TheLibrary();
  Clock::duration rawTime{};
  Clock::duration videoTime{};
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    const std::vector<int> raw = ListRaw(library.raw, end, sortBy);
    const Clock::time_point middle = Clock::now();
    const std::vector<int> video = ListVideo(library.video, end, sortBy);
    const Clock::time_point stop = Clock::now();
    rawTime += middle - start;
    videoTime += stop - middle;
    if (raw != video || raw.empty())
      state.SkipWithError("the two sides listed different rows");
  }
  ratio = std::chrono::duration<double>(videoTime).count() /
          std::chrono::duration<double>(rawTime).count();
  state.counters["video_over_raw_time"] = ratio;
}

void BM_ListingPaged(benchmark::State& state)
{
  Compare(state, 50, g_ratio[0]);
}
BENCHMARK(BM_ListingPaged)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListingWhole(benchmark::State& state)
{
  Compare(state, -1, g_ratio[1]);
}
BENCHMARK(BM_ListingWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListingWholeByYear(benchmark::State& state)
{
  Compare(state, -1, g_ratio[2], SortByYear);
}
BENCHMARK(BM_ListingWholeByYear)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    std::printf("\n%d movies by title through GetMoviesByWhere / raw SQLite time: paged 0..50 = "
                "%.2f (goal <= 1.5), whole = %.2f (goal <= 1.3); whole by year = %.2f\n",
                Movies, g_ratio[0], g_ratio[1], g_ratio[2]);
    bench::PrintMariaDbRow("by title, paged 0..50", g_mariaDb[0], 1.5);
    bench::PrintMariaDbRow("by title, whole", g_mariaDb[1], 1.3);
    bench::PrintMariaDbRow("by year, whole", g_mariaDb[2], 0);
  });
}

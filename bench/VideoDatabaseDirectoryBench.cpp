// Listing videodb://movies/titles/ of 10,000 movies through the directory
// front (CDirectory::GetDirectory, the videodb:// folder and its node tree),
// against the plain SQLite C interface reading the same movie_view rows,
// each row's columns taken as text; and the same on a private MariaDB server
// against the plain MariaDB C client. Same run; prints the time ratios.

#include "BenchMain.h"
#include "MariaDbRows.h"
#include "MovieRows.h"
#include "SideBySide.h"
#include "SqliteRows.h"
#include "VideoLibraries.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "filesystem/Directory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/database/VideoDatabaseWiring.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

constexpr int Movies = 10000;

template<class Rows>
void AddMovieRows(Rows&& rows)
{
  for (int m = 1; m <= Movies; ++m)
    rows.Add(m, "Film " + std::to_string((m * 7919) % Movies), 1950 + m % 70);
}

struct Library
{
  testsupport::CTempFolder folder{"pemtar-videodbdirbench"};
  sqlite3* raw = nullptr;

  Library()
  {
    const std::string path = folder.Folder();
    CServiceStore<DatabaseServices>::Update([path](DatabaseServices& services) {
      services.getDatabaseFolder = [path] { return path; };
    });
    testsupport::WireVfs();
    WireVideo();
    WireVideoDatabase();
    XFILE::CVideoDatabaseDirectory::Register();
    CDatabaseManager::GetInstance().Initialize(false);
    raw = bench::SqliteVideoLibrary(folder, bench::FilmsPathRow,
                                    [](sqlite3* db) { AddMovieRows(bench::CMovieRows(db)); });
  }
  ~Library() { sqlite3_close(raw); }
};

Library& TheLibrary()
{
  static Library library;
  return library;
}

long ListDirectory()
{
  CFileItemList items;
  if (!XFILE::CDirectory::GetDirectory("videodb://movies/titles/", items))
    abort();
  return items.Size();
}

long ListRaw(sqlite3* db)
{
  return bench::RowCountAsText(db, "SELECT * FROM movie_view");
}

double g_ratio = 0;
bench::SideTimes g_first;

void BM_ListMovieTitles(benchmark::State& state)
{
  Library& library = TheLibrary();
  // The process's first listing of each side is timed on its own: the
  // program's takes the fresh memory its items live in, once per process,
  // and both sides fill their connections' page caches. The ratio is that
  // of the listings after it, as a user browsing the library meets them.
  const auto plain = [&library] { return ListRaw(library.raw); };
  bool same = false;
  g_first = bench::TimeOneRound(plain, ListDirectory, same);
  if (!same)
  {
    state.SkipWithError("the two sides' first listings counted different rows");
    return;
  }
  g_ratio = bench::TimeSideBySide(state, plain, ListDirectory, "directory_over_raw_time");
}
BENCHMARK(BM_ListMovieTitles)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same library on the run's MariaDB server, filled by the plain client;
// the folders open it while the row runs.
struct MariaDbLibrary
{
  std::unique_ptr<bench::CMariaDbConnection> raw;

  MariaDbLibrary()
  {
    // The other databases stay in the SQLite library's folder.
    TheLibrary();
    raw = bench::MariaDbVideoLibrary(bench::FilmsPathRow);
    AddMovieRows(bench::CMariaDbMovieRows(*raw));
  }
};

bench::SideTimes g_mariaDb;

void BM_ListMovieTitlesMariaDb(benchmark::State& state)
{
  MariaDbLibrary* library = bench::SharedOnMariaDb<MariaDbLibrary>(state);
  if (library == nullptr)
    return;
  const bench::CScopedVideoDatabaseSettings onServer(bench::MariaDbSettings());
  g_mariaDb = bench::TimeBothSides(
      state,
      [library] {
        return bench::RowCountAsText(library->raw->Handle(), "SELECT * FROM movie_view");
      },
      ListDirectory, "directory_over_raw_time");
}
BENCHMARK(BM_ListMovieTitlesMariaDb)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d movies, videodb://movies/titles/ through CDirectory / raw SQLite time = "
                "%.2f (goal <= 1.3)\n",
                Movies, g_ratio);
    std::printf("The process's first listing (not in the ratio): pemtar %.1f ms, plain %.1f ms\n",
                g_first.oursMs, g_first.plainMs);
    bench::PrintMariaDbRow("videodb://movies/titles/ through CDirectory", g_mariaDb, 1.3);
  });
}

// A three-rule movie smart playlist over 10,000 movies opened as a folder
// through CDirectory (the .xsp file, its JSON in the library URL, the
// listing by CVideoDatabase), against the plain SQLite C interface reading
// the same rows of movie_view with a hand-written WHERE clause, each row's
// columns taken as text, in the same run. Prints the time ratio.

#include "BenchMain.h"
#include "SqliteRows.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "filesystem/Directory.h"
#include "filesystem/FileSystemWiring.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/ProtocolsWiring.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "playlists/smart/SmartPlaylistDirectory.h"
#include "playlists/smart/SmartPlaylistsWiring.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

// The constructor of Library wires up the parts that a folder listing needs, lets the program
// create its own video database in a temporary folder, and fills that database through a second,
// plain SQLite handle. Each pass then lists the rows with ListRaw and the playlist file with
// ListFolder, both of which return sorted ids. The benchmark compares the two lists, totals the
// time of each side and stores the ratio in g_ratio, which main prints.
constexpr int Movies = 10000;

const char* const Playlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<smartplaylist type="movies">
  <name>Bench</name>
  <match>all</match>
  <rule field="year" operator="between"><value>1960</value><value>2000</value></rule>
  <rule field="genre" operator="is">Drama</rule>
  <rule field="title" operator="doesnotcontain">9</rule>
</smartplaylist>)";

// Has to state the same rules as Playlist, whose "all" match corresponds to the ANDs here. It
// selects every column rather than just the id, so that the plain side also pays for reading whole
// rows; RowIdsAsText takes the id from the first of them.
const char* const HandWritten =
    "SELECT * FROM movie_view WHERE CAST(c07 AS INTEGER) BETWEEN 1960 AND 2000 AND EXISTS "
    "(SELECT 1 FROM genre_link JOIN genre ON genre.genre_id = genre_link.genre_id WHERE "
    "genre_link.media_id = movie_view.idMovie AND genre_link.media_type = 'movie' AND "
    "genre.name = 'Drama') AND (c00 NOT LIKE '%9%' OR c00 IS NULL)";

struct Library
{
  testsupport::CTempFolder folder{"pemtar-xspbench"};
  std::string playlist;
  sqlite3* raw = nullptr;

  Library()
  {
    XFILE::RegisterBuiltinProtocols();
    WireFileSystem();
    WireProtocols();
    WireVideo();
    WireVideoDatabase();
    WireSmartPlaylists();
    XFILE::CSmartPlaylistDirectory::Register();
    const std::string databases = folder.Folder();
    // Set before the database manager is initialised, so that the database is made in the
    // temporary folder, where the plain handle opens it below. The lambda holds its own copy of
    // the path, since the local variable ends with the constructor.
    CServiceStore<DatabaseServices>::Update([databases](DatabaseServices& services) {
      services.getDatabaseFolder = [databases] { return databases; };
    });
    // The video library as the program makes it at start-up.
    CDatabaseManager::GetInstance().Initialize(false);
    playlist = folder.Write("bench.xsp", Playlist);
    if (sqlite3_open(folder.Path("ZeVozora100.db").c_str(), &raw) != SQLITE_OK)
      abort();
    std::string sql = "BEGIN; INSERT INTO path (idPath, strPath) VALUES (1, '/media/films/');"
                      "INSERT INTO genre VALUES (1, 'Drama'), (2, 'Comedy');";
    for (int m = 1; m <= Movies; ++m)
    {
      const std::string id = std::to_string(m);
      sql += "INSERT INTO files (idFile, idPath, strFilename) VALUES (" + id + ", 1, 'film" + id +
             ".mkv');";
      // 7919 shares no factor with 10000, so each title number from 0 to 9999 occurs exactly once,
      // in scattered order. Movie 12 gets 12 * 7919 % 10000 = 5028, the year 1962 and genre 1,
      // Drama, and is selected; movie 1 gets "Film 7919" and drops out for its 9s.
      sql += "INSERT INTO movie (idMovie, idFile, c00, c01, c07) VALUES (" + id + ", " + id +
             ", 'Film " + std::to_string((m * 7919) % Movies) + "', 'A plot of some length.', '" +
             std::to_string(1950 + m % 70) + "');";
      sql += "INSERT INTO genre_link VALUES (" + std::to_string(1 + m % 2) + ", " + id +
             ", 'movie');";
    }
    // The inserts share one transaction; without it SQLite would commit each of the 30,000 or so
    // statements on its own, which makes filling very slow.
    sql += "COMMIT;";
    if (sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      abort();
  }
  ~Library() { sqlite3_close(raw); }
};

Library& TheLibrary()
{
  // Built on the first call and kept until the program ends, so the process-wide wiring and the
  // filling happen once.
  static Library library;
  return library;
}

std::vector<int> ListFolder(const std::string& path)
{
  CFileItemList items;
  if (!XFILE::CDirectory::GetDirectory(path, items))
    abort();
  std::vector<int> ids;
  ids.reserve(items.Size());
  for (int i = 0; i < items.Size(); ++i)
    ids.push_back(items.Get(i)->GetVideoInfoTag()->m_iDbId);
  // Neither side is asked for a particular order, so both sort their ids before they are compared.
  // The sort is inside the measured time on both sides.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The rows are copied into strings column by column by RowIdsAsText, which gives the plain side
// work comparable to filling list items.
std::vector<int> ListRaw(sqlite3* db)
{
  std::vector<int> ids = bench::RowIdsAsText(db, HandWritten);
  std::sort(ids.begin(), ids.end());
  return ids;
}

double g_ratio = 0;

void BM_SmartPlaylistFolderAgainstRawSqlite(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  Library& library = TheLibrary();
  Clock::duration rawTime{};
  Clock::duration folderTime{};
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    const std::vector<int> raw = ListRaw(library.raw);
    const Clock::time_point middle = Clock::now();
    const std::vector<int> listed = ListFolder(library.playlist);
    const Clock::time_point stop = Clock::now();
    rawTime += middle - start;
    folderTime += stop - middle;
    // Whole lists are compared, so a missing, extra or repeated row is noticed. Two empty lists
    // would be equal, hence the second test.
    if (raw != listed || raw.empty())
      state.SkipWithError("the two sides selected different rows");
  }
  // Total folder time over total plain time: 260 ms against 200 ms gives 1.3, and lower is better.
  g_ratio = std::chrono::duration<double>(folderTime).count() /
            std::chrono::duration<double>(rawTime).count();
  state.counters["folder_over_raw_time"] = g_ratio;
}
// A fixed count of three passes, instead of letting the benchmark library choose one by running
// time.
BENCHMARK(BM_SmartPlaylistFolderAgainstRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d movies, a three-rule .xsp through CDirectory / raw SQLite time = %.2f "
                "(goal <= 1.3)\n",
                Movies, g_ratio);
  });
}

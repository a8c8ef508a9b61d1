// A five-rule movie smart playlist over 10,000 movies: its condition built
// and run through CVideoDatabase, against the plain SQLite C interface
// running a hand-written WHERE clause that selects the same rows, in the
// same run, on the same library. Prints the time ratio of the two.

#include "BenchMain.h"
#include "database/Dataset.h"
#include "playlists/smart/SmartPlayList.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "video/database/VideoDatabase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

// A temporary library is made once and filled with rows computed from a counter, and both sides
// then read that one database file. In each pass RunRaw steps the fixed query, while RunVideo
// turns the loaded playlist into a condition and queries with it; each returns the sum of the ids
// it selected. The benchmark adds up the two times separately, compares the sums, and leaves the
// ratio in g_ratio for main to print.
constexpr int Movies = 10000;

// Change this together with HandWritten: a rule altered in one of the two alone makes the sums
// differ, and the run then reports an error.
const char* const PlaylistJson =
    R"({"type":"movies","rules":{"and":[)"
    R"({"field":"title","operator":"doesnotcontain","value":["Sequel"]},)"
    R"({"field":"year","operator":"between","value":["1980","2010"]},)"
    R"({"field":"rating","operator":"greaterthan","value":["5"]},)"
    R"({"field":"playcount","operator":"is","value":["0"]},)"
    R"({"field":"genre","operator":"is","value":["Drama"]}]}})";

// A movie without a play count counts as unplayed and one without a title passes the title rule,
// hence the two IS NULL terms. Fill writes c05 and c07 as quoted text, so the casts make the
// comparisons numeric: as text, '10.000000' sorts below '5'.
const char* const HandWritten =
    "SELECT idMovie FROM movie_view WHERE (c00 NOT LIKE '%Sequel%' OR c00 IS NULL) AND "
    "CAST(c07 AS INTEGER) BETWEEN 1980 AND 2010 AND CAST(c05 AS REAL) > 5 AND (playCount IS "
    "NULL OR playCount = 0) AND EXISTS (SELECT 1 FROM genre_link JOIN genre ON genre.genre_id = "
    "genre_link.genre_id WHERE genre_link.media_id = movie_view.idMovie AND genre_link.media_type "
    "= 'movie' AND genre.name = 'Drama')";

class CBenchVideoDatabase : public CVideoDatabase
{
public:
  // Adds the ids while stepping, so that fetching the rows is timed here as it is in RunRaw. No
  // rows give 0.
  long long SumOfIds(const std::string& statement)
  {
    long long sum = 0;
    if (!m_dataset->Query(statement))
      abort();
    for (; !m_dataset->IsEof(); m_dataset->Next())
      sum += m_dataset->FieldValueByIndex(0).GetAsInt64();
    m_dataset->Close();
    return sum;
  }
};

void Fill(sqlite3* db)
{
  std::string sql =
      "BEGIN; INSERT INTO path (idPath, strPath) VALUES (1, '/media/movies/');"
      "INSERT INTO genre VALUES (1, 'Drama'); INSERT INTO genre VALUES (2, 'Comedy');";
  for (int i = 1; i <= Movies; ++i)
  {
    const std::string id = std::to_string(i);
    const std::string plays = i % 3 == 0 ? "NULL" : std::to_string(i % 4);
    sql += "INSERT INTO files (idFile, idPath, strFilename, playCount) VALUES (" + id + ", 1, 'm" +
           id + ".mkv', " + plays + ");";
    // The divisors spread the rules over the rows. Movie 32 passes all five: "Film 32", rating 11
    // / 2.0 = 5.5, year 1960 + 32 = 1992, play count 32 % 4 = 0 and, being even, genre 1, Drama.
    // Movie 36 fails by its title, as 36 % 9 is 0.
    sql += "INSERT INTO movie (idMovie, idFile, c00, c05, c07) VALUES (" + id + ", " + id + ", '" +
           (i % 9 == 0 ? "Sequel " : "Film ") + id + "', '" + std::to_string((i % 21) / 2.0) +
           "', '" + std::to_string(1960 + i % 60) + "');";
    sql += "INSERT INTO genre_link VALUES (" + std::to_string(1 + i % 2) + ", " + id +
           ", 'movie');";
  }
  sql += "COMMIT;";
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    abort();
}

struct Library
{
  // Declared first and so destroyed last, after both users of the database file in it are gone.
  testsupport::CTempFolder folder{"pemtar-smartplbench"};
  CBenchVideoDatabase video;
  sqlite3* raw = nullptr;
  CSmartPlaylist playlist;

  Library()
  {
    CDbConnectionSettings settings;
    settings.host = folder.Folder();
    // Has to come before Fill, which inserts into tables it does not create. sqlite3_open makes an
    // empty database when the file is missing, so a wrong file name would show up as a failed
    // insert in Fill.
    if (!video.Update(settings))
      abort();
    if (sqlite3_open(folder.Path("ZeVozora100.db").c_str(), &raw) != SQLITE_OK)
      abort();
    Fill(raw);
    if (!playlist.LoadFromJson(PlaylistJson))
      abort();
  }
  ~Library() { sqlite3_close(raw); }
};

long long RunVideo(Library& library)
{
  std::set<std::string> referenced;
  const std::string where = library.playlist.GetWhereClause(library.video, referenced);
  return library.video.SumOfIds("SELECT idMovie FROM movie_view WHERE " + where);
}

long long RunRaw(sqlite3* db)
{
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, HandWritten, -1, &statement, nullptr) != SQLITE_OK)
    abort();
  long long sum = 0;
  while (sqlite3_step(statement) == SQLITE_ROW)
    sum += sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return sum;
}

double g_ratio = 0;

void BM_SmartPlaylistAgainstRawSqlite(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  // Static, because the benchmark library may call this function several times with growing
  // iteration counts; the library is filled on the first call, outside the timed parts.
  static Library library;
  Clock::duration rawTime{};
  Clock::duration videoTime{};
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    const long long rawSum = RunRaw(library.raw);
    const Clock::time_point middle = Clock::now();
    const long long videoSum = RunVideo(library);
    const Clock::time_point end = Clock::now();
    rawTime += middle - start;
    videoTime += end - middle;
    // Two empty selections would agree as well, so a sum of 0 counts as an error too.
    if (rawSum != videoSum || rawSum == 0)
      state.SkipWithError("the two sides selected different rows");
  }
  g_ratio = std::chrono::duration<double>(videoTime).count() /
            std::chrono::duration<double>(rawTime).count();
  state.counters["smartplaylist_over_raw_time"] = g_ratio;
}
BENCHMARK(BM_SmartPlaylistAgainstRawSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\nA five-rule movie smart playlist over %d movies through CVideoDatabase / raw "
                "SQLite time = %.2f (goal <= 1.3)\n",
                Movies, g_ratio);
  });
}

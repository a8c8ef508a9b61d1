// Reading each of 10,000 movies (five genres, ten cast members and one set
// of three streams each) with CVideoDatabase::GetMovieInfo, against the
// plain SQLite C interface running the same three queries (movie_view, the
// cast join, streamdetails) with prepared statements on the same file, in
// the same run. Prints the time ratio of the two.

#include "BenchMain.h"
#include "VideoLibraries.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "video/database/VideoDatabase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

constexpr int Movies = 10000;
constexpr int CastPerMovie = 10;
// Fewer actors than cast rows, so actors are shared: 10,000 movies with 10 entries each give
// 100,000 links, 50 for each actor.
constexpr int Actors = 2000;

// A lost row would make the totals wrong later on, so a failing statement ends the program at
// once.
void Exec(sqlite3* db, const std::string& sql)
{
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    abort();
}

struct Library
{
  testsupport::CTempFolder folder{"pemtar-videoinfobench"};
  CVideoDatabase video;
  sqlite3* raw = nullptr;

  Library()
  {
    bench::MakeVideoLibrary(video, folder);
    // Closed so that the plain connection fills the tables without a second one open on the same
    // file.
    video.Close();
    if (sqlite3_open(folder.Path("ZeVozora100.db").c_str(), &raw) != SQLITE_OK)
      abort();
    // All 152,001 inserts share this transaction: 1 path, 2,000 actors, and for each movie 1 file,
    // 1 movie, 10 cast and 3 stream rows.
    Exec(raw, "begin");
    Exec(raw, "INSERT INTO path (idPath, strPath) VALUES (1, '/media/films/')");
    // No columns are named here, so the values have to follow the table's own order: id, name, art
    // text.
    for (int a = 1; a <= Actors; ++a)
      Exec(raw, "INSERT INTO actor VALUES (" + std::to_string(a) + ", 'Actor " + std::to_string(a) +
                    "', '<thumb>http://img/" + std::to_string(a) + ".jpg</thumb>')");
    for (int m = 1; m <= Movies; ++m)
    {
      // The same number is used for the movie and its file. ReadRaw depends on this when it binds
      // one value to both idMovie and idFile.
      const std::string id = std::to_string(m);
      Exec(raw, "INSERT INTO files (idFile, idPath, strFilename, playCount) VALUES (" + id +
                    ", 1, 'film " + id + ".mkv', 1)");
      // The genre column holds five names joined by " / ", which have to come back as five
      // separate genres for the total checked in the benchmark.
      Exec(raw, "INSERT INTO movie (idMovie, idFile, c00, c01, c07, c11, c14, c15, c18) VALUES (" +
                    id + ", " + id + ", 'Film " + id +
                    "', 'A plot of some length for the film.', '1999', '5400', "
                    "'Drama / War / Crime / Thriller / History', 'Director', 'Studio')");
      // Ten consecutive numbers, wrapped at 2,000 and moved up by 1, so a movie never lists an
      // actor twice. Movie 1 gets actors 8 to 17, and movie 286 gets 3 to 12, because 2,002 wraps
      // to 2.
      for (int c = 0; c < CastPerMovie; ++c)
        Exec(raw, "INSERT INTO actor_link VALUES (" + std::to_string((m * 7 + c) % Actors + 1) +
                      ", " + id + ", 'movie', 'Role " + std::to_string(c) + "', " +
                      std::to_string(c) + ")");
      // Stream types 0, 1 and 2 each fill only their own columns; the others stay NULL.
      Exec(raw, "INSERT INTO streamdetails (idFile, iStreamType, strVideoCodec, fVideoAspect, "
                "iVideoWidth, iVideoHeight, iVideoDuration) VALUES (" +
                    id + ", 0, 'h264', 1.78, 1920, 1080, 5400)");
      Exec(raw, "INSERT INTO streamdetails (idFile, iStreamType, strAudioCodec, iAudioChannels, "
                "strAudioLanguage) VALUES (" +
                    id + ", 1, 'aac', 6, 'eng')");
      Exec(raw, "INSERT INTO streamdetails (idFile, iStreamType, strSubtitleLanguage) VALUES (" +
                    id + ", 2, 'fre')");
    }
    Exec(raw, "commit");
    // Called again after the commit, so that the library is open for the reads that follow.
    bench::MakeVideoLibrary(video, folder);
  }
  ~Library()
  {
    // Both connections are closed here, before the members are destroyed and the folder with them.
    video.Close();
    sqlite3_close(raw);
  }
};

long long ReadVideo(CVideoDatabase& db)
{
  long long sum = 0;
  for (int m = 1; m <= Movies; ++m)
  {
    // A new tag for each movie, so that nothing from the one before can add to the sum.
    CVideoInfoTag tag;
    if (!db.GetMovieInfo("", tag, m))
      abort();
    // Each movie adds 10 cast entries, 5 genres and a width of 1,920, so 1,935 in all. A movie
    // whose cast, genres or streams were not loaded lowers the total.
    sum += static_cast<long long>(tag.GetCastEntries().size() + tag.m_genre.size()) +
           tag.GetStreamDetails().GetVideoWidth();
  }
  return sum;
}

// Every column of every row read as the database layer would take it.
long long Drain(sqlite3_stmt* statement)
{
  long long sum = 0;
  while (sqlite3_step(statement) == SQLITE_ROW)
  {
    const int columns = sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i)
    {
      // Asking for text makes SQLite convert numbers too, which is part of the cost measured. An
      // SQL NULL gives a null pointer and is skipped, and adding the first byte puts each result
      // to use.
      const unsigned char* text = sqlite3_column_text(statement, i);
      if (text != nullptr)
        sum += text[0];
    }
  }
  // Puts the statement back to its start so that the caller can bind the next id.
  sqlite3_reset(statement);
  return sum;
}

long long ReadRaw(sqlite3* db)
{
  sqlite3_stmt* movie = nullptr;
  sqlite3_stmt* cast = nullptr;
  sqlite3_stmt* streams = nullptr;
  // The statements are prepared once for each pass over the library. The left join on art keeps
  // cast rows whose actor has no thumb; their url is then NULL.
  if (sqlite3_prepare_v2(db, "select * from movie_view where idMovie=?", -1, &movie, nullptr) !=
          SQLITE_OK ||
      sqlite3_prepare_v2(
          db,
          "SELECT actor.name, actor_link.role, actor_link.cast_order, actor.art_urls, art.url "
          "FROM actor_link JOIN actor ON actor_link.actor_id=actor.actor_id LEFT JOIN art ON "
          "art.media_id=actor.actor_id AND art.media_type='actor' AND art.type='thumb' WHERE "
          "actor_link.media_id=? AND actor_link.media_type='movie' ORDER BY actor_link.cast_order",
          -1, &cast, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "SELECT * FROM streamdetails WHERE idFile = ?", -1, &streams,
                         nullptr) != SQLITE_OK)
    abort();
  long long sum = 0;
  for (int m = 1; m <= Movies; ++m)
  {
    sqlite3_bind_int(movie, 1, m);
    sqlite3_bind_int(cast, 1, m);
    sqlite3_bind_int(streams, 1, m);
    sum += Drain(movie) + Drain(cast) + Drain(streams);
  }
  sqlite3_finalize(movie);
  sqlite3_finalize(cast);
  sqlite3_finalize(streams);
  return sum;
}

double g_ratio = 0;

void BM_MovieInfoAgainstRawSqlite(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  // The benchmark function can be called more than once while the iteration count is being
  // settled; a static library is filled only the first time.
  static Library library;
  Clock::duration rawTime{};
  Clock::duration videoTime{};
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    // The sum is not needed for anything else, so this stops the compiler from dropping the reads.
    benchmark::DoNotOptimize(ReadRaw(library.raw));
    const Clock::time_point middle = Clock::now();
    const long long read = ReadVideo(library.video);
    const Clock::time_point end = Clock::now();
    rawTime += middle - start;
    videoTime += end - middle;
    // The expected sum is 10,000 x 1,935 = 19,350,000. The check comes after the last clock
    // reading and so is not timed.
    if (read != static_cast<long long>(Movies) * (CastPerMovie + 5 + 1920))
      state.SkipWithError("the movies did not read back whole");
  }
  // A ratio of the summed times, so longer iterations weigh more than they would in a mean of
  // single ratios.
  g_ratio = std::chrono::duration<double>(videoTime).count() /
            std::chrono::duration<double>(rawTime).count();
  state.counters["video_over_raw_time"] = g_ratio;
}
// Runs for at least three seconds of measured time, so the ratio usually rests on several passes
// over all movies.
BENCHMARK(BM_MovieInfoAgainstRawSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d movies through CVideoDatabase::GetMovieInfo / raw SQLite time = %.2f (goal "
                "<= 1.5)\n",
                Movies, g_ratio);
  });
}

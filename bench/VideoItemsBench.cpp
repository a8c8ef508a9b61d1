// Writing 5,000 movies (SetDetailsForMovie: 5 genres, 3 studios, 10 cast,
// 4 art types, one video stream each) through CVideoDatabase, against the
// plain SQLite C interface with prepared statements writing the same rows,
// one transaction per movie on each side, in the same run. Each side works
// on a library of its own and starts from empty tables. Prints the time
// ratio of the two; and the same on a private MariaDB server against the
// plain MariaDB C client.

#include "BenchMain.h"
#include "SqliteRows.h"
#include "VideoLibraries.h"
#include "database/Dataset.h"
#include "items/StreamDetails.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "video/database/VideoDatabase.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

// Builds the same 5,000 tags for two writers and clocks them one after the other. WriteVideo hands
// each tag to the program's database, while WritePlain, one template for both engines, issues the
// matching inserts by hand. Each writer empties its tables first and returns the sum of its movie
// ids. After the clocks stop, the sums and then the stored rows are compared, so a ratio counts
// only when the work was equal. The results reach main through g_ratio and g_mariaDb.
constexpr int Movies = 5000;
// Both writers clear these tables inside their clocked span, and WrittenRows compares the same
// eleven. A table added to the writes belongs in both lists, or rows of an earlier pass stay
// behind or go unchecked.
const char* const EmptyTables[] = {"movie",      "files",  "path",         "genre",
                                   "genre_link", "studio", "studio_link",  "actor",
                                   "actor_link", "art",    "streamdetails"};

// Derives from the database class to reach its m_dataset, so the emptying goes through the same
// connection as the writes. The database must be open before Empty is called.
class CBenchVideoDatabase : public CVideoDatabase
{
public:
  void Empty()
  {
    for (const char* table : EmptyTables)
      m_dataset->Exec(std::string("DELETE FROM ") + table);
  }
};

// Fifty movies share a folder: 0 to 49 give folder 0 and 4999 gives folder 99, so 5,000 files need
// 100 path rows. The closing slash lets WriteVideo append the file name directly.
std::string Folder(int movie)
{
  return "/media/films/folder " + std::to_string(movie / 50) + "/";
}

std::string FileName(int movie)
{
  return "film " + std::to_string(movie) + ".mkv";
}

// Names repeat across movies, as a real library's do.
CVideoInfoTag MovieTag(int movie)
{
  CVideoInfoTag tag;
  tag.m_strTitle = "Film " + std::to_string(movie);
  tag.m_strPlot = "A plot of some length for film " + std::to_string(movie) + ".";
  // Years run from 1950 to 2019 and start over: movie 69 gets 2019, movie 70 gets 1950.
  tag.m_iYear = 1950 + movie % 70;
  tag.m_fRating = 6.5f;
  // Twenty genres in all; movie 18 gets 18, 19, 0, 1 and 2. Five in a row out of twenty never
  // repeat within a movie, so WritePlain can insert its links without looking for duplicates.
  for (int i = 0; i < 5; ++i)
    tag.m_genre.push_back("Genre " + std::to_string((movie + i) % 20));
  for (int i = 0; i < 3; ++i)
    tag.m_studio.push_back("Studio " + std::to_string((movie + i) % 40));
  for (int i = 0; i < 10; ++i)
  {
    CastEntry entry;
    // Each movie starts three actors further on, so movie 0 has actors 0 to 9 and movie 1 has 3 to
    // 12, seven of them shared. Most look-ups therefore find an existing row once the 2,000 names
    // are in.
    entry.name = "Actor " + std::to_string((movie * 3 + i) % 2000);
    entry.role = "Role " + std::to_string(i);
    entry.order = i;
    tag.EditCastEntries().push_back(entry);
  }
  // Duration and stereo mode are not set here. WritePlain still binds both from the tag's getters,
  // so it stores the values the tag reports for them.
  auto video = std::make_unique<CStreamDetailVideo>();
  video->m_strCodec = "h264";
  video->m_iWidth = 1920;
  video->m_iHeight = 1080;
  video->m_fAspect = 1.78f;
  CStreamDetails& streams = tag.EditStreamDetails();
  streams.AddStream(std::move(video));
  // As the readers do; a moved tag keeps its streams as they are.
  streams.DetermineBest();
  return tag;
}

// Returns a reference to one shared map that the next call refills, so a caller must be done with
// it by then. Both writers call this inside their clocked span and carry the same cost. The map
// hands out its types sorted: banner, fanart, poster, thumb.
const std::map<std::string, std::string>& Art(int movie)
{
  static std::map<std::string, std::string> art;
  art.clear();
  for (const char* type : {"thumb", "fanart", "poster", "banner"})
    art[type] = "http://img/" + std::to_string(movie) + "/" + type + ".jpg";
  return art;
}

using Libraries = bench::VideoLibraries<CBenchVideoDatabase>;

// Adds up the returned ids as a cheap check against the plain side. With ids 1 to 5000 the sum is
// 12,502,500.
long long WriteVideo(CBenchVideoDatabase& db, const std::vector<CVideoInfoTag>& tags)
{
  db.Empty();
  long long sum = 0;
  for (int m = 0; m < Movies; ++m)
    sum += db.SetDetailsForMovie(Folder(m) + FileName(m), tags[m], Art(m));
  return sum;
}

using bench::Statement;

// Two genres give "Genre 0 / Genre 1", and an empty list gives an empty text. The separator
// depends on the text so far, so an empty first item gets none after it.
std::string Joined(const std::vector<std::string>& items)
{
  std::string text;
  for (const std::string& item : items)
    text += (text.empty() ? "" : " / ") + item;
  return text;
}

// The last row id a statement's insert made.
long long InsertId(Statement& statement)
{
  // Asks the connection, not the statement, so it must be called before another insert runs on the
  // same handle.
  return sqlite3_last_insert_rowid(sqlite3_db_handle(statement.handle));
}

// The overload for the other statement type, which lets WritePlain call InsertId without knowing
// the engine.
long long InsertId(const bench::CMariaDbStatement& statement)
{
  return statement.InsertId();
}

// The plain side's writes of every movie on either engine: `Prepared` is its
// statement type on handle `db`, `exec` runs a text, `begin` opens a
// transaction.
template<typename Prepared, typename Handle, typename Exec>
long long WritePlain(Handle db, const Exec& exec, const char* begin,
                     const std::vector<CVideoInfoTag>& tags)
{
  for (const char* table : EmptyTables)
    exec(std::string("DELETE FROM ") + table);
  // The statements are prepared once per call and bound again for each movie, so their preparation
  // is spread over 5,000 movies.
  Prepared findPath(db, "select idPath from path where strPath=?");
  Prepared addPath(db, "insert into path (idPath, strPath) values (NULL, ?)");
  Prepared addFile(db, "insert into files (idFile, idPath, strFileName) values(NULL, ?, ?)");
  // Inserted with its file id alone, because the link and art rows need the movie id first;
  // updateMovie fills in the other columns at the end.
  Prepared addMovie(db, "insert into movie (idMovie, idFile) values (NULL, ?)");
  Prepared findGenre(db, "select genre_id from genre where name=?");
  Prepared addGenre(db, "insert into genre (genre_id, name) values (NULL, ?)");
  Prepared linkGenre(db, "insert into genre_link (genre_id, media_id, media_type) values (?, ?, "
                         "'movie')");
  Prepared findStudio(db, "select studio_id from studio where name=?");
  Prepared addStudio(db, "insert into studio (studio_id, name) values (NULL, ?)");
  Prepared linkStudio(db, "insert into studio_link (studio_id, media_id, media_type) values (?, "
                          "?, 'movie')");
  Prepared findActor(db, "select actor_id from actor where name=?");
  // WrittenRows leaves art_urls out of its comparison.
  Prepared addActor(db, "insert into actor (actor_id, name, art_urls) values (NULL, ?, '')");
  Prepared linkActor(db, "insert into actor_link (actor_id, media_id, media_type, role, "
                         "cast_order) values (?, ?, 'movie', ?, ?)");
  Prepared addArt(db, "insert into art (media_id, media_type, type, url) values (?, 'movie', ?, "
                      "?)");
  Prepared addStream(db, "insert into streamdetails (idFile, iStreamType, strVideoCodec, "
                         "fVideoAspect, iVideoWidth, iVideoHeight, iVideoDuration, "
                         "strStereoMode) values (?, 0, ?, ?, ?, ?, ?, ?)");
  Prepared updateMovie(db, "update movie set c00=?, c01=?, c05=?, c07=?, c14=?, c18=?, "
                           "idSet=NULL, userrating=NULL where idMovie=?");
  // Takes a negative result from One as "no such row", then inserts the name and returns the new
  // id. For the paths this means one insert and 49 hits per folder.
  const auto findOrAdd = [](Prepared& find, Prepared& add, const std::string& name) {
    long long id = find.Text(1, name).One();
    if (id < 0)
    {
      add.Text(1, name).Run();
      id = InsertId(add);
    }
    return id;
  };
  long long sum = 0;
  for (int m = 0; m < Movies; ++m)
  {
    const CVideoInfoTag& tag = tags[m];
    exec(begin);
    // Path, file and movie go in this order because each row stores the id of the one before.
    const long long idPath = findOrAdd(findPath, addPath, Folder(m));
    addFile.Int(1, idPath).Text(2, FileName(m)).Run();
    const long long idFile = InsertId(addFile);
    addMovie.Int(1, idFile).Run();
    const long long idMovie = InsertId(addMovie);
    // New actors get their ids in the order they are met, and SameRows compares those ids, so this
    // loop must keep the tag's order. The same holds for genres and studios.
    for (const CastEntry& entry : tag.GetCastEntries())
      linkActor.Int(1, findOrAdd(findActor, addActor, entry.name))
          .Int(2, idMovie)
          .Text(3, entry.role)
          .Int(4, entry.order)
          .Run();
    for (const std::string& genre : tag.m_genre)
      linkGenre.Int(1, findOrAdd(findGenre, addGenre, genre)).Int(2, idMovie).Run();
    for (const std::string& studio : tag.m_studio)
      linkStudio.Int(1, findOrAdd(findStudio, addStudio, studio)).Int(2, idMovie).Run();
    // The aspect as the program writes it: in six decimals.
    const CStreamDetails& streams = tag.GetStreamDetails();
    // An aspect of 1.78f becomes the text "1.780000".
    char aspect[32];
    std::snprintf(aspect, sizeof(aspect), "%f", static_cast<double>(streams.GetVideoAspect()));
    addStream.Int(1, idFile)
        .Text(2, streams.GetVideoCodec())
        .Text(3, aspect)
        .Int(4, streams.GetVideoWidth())
        .Int(5, streams.GetVideoHeight())
        .Int(6, streams.GetVideoDuration())
        .Text(7, streams.GetStereoMode())
        .Run();
    for (const auto& [type, url] : Art(m))
      addArt.Int(1, idMovie).Text(2, type).Text(3, url).Run();
    // The rating is bound as text too: 6.5f becomes "6.500000". Genres and studios are stored a
    // second time here as joined texts, beside their link rows.
    updateMovie.Text(1, tag.m_strTitle)
        .Text(2, tag.m_strPlot)
        .Text(3, std::to_string(tag.m_fRating))
        .Int(4, tag.m_iYear)
        .Text(5, Joined(tag.m_genre))
        .Text(6, Joined(tag.m_studio))
        .Int(7, idMovie)
        .Run();
    // One commit per movie matches the other side. A single commit around the loop would take most
    // of the waiting for the disk out of the plain time and shift the ratio.
    exec("COMMIT");
    sum += idMovie;
  }
  return sum;
}

// IMMEDIATE takes SQLite's write lock when the transaction begins, not at its first insert.
long long WriteRaw(sqlite3* db, const std::vector<CVideoInfoTag>& tags)
{
  return WritePlain<Statement>(
      db,
      [db](const std::string& sql) { sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); },
      "begin IMMEDIATE", tags);
}

// Each table's columns the plain side writes, in a fixed order.
const char* const WrittenRows[] = {
    "select idMovie, idFile, c00, c01, c05, c07, c14, c18, idSet, userrating from movie "
    "order by idMovie",
    "select idFile, idPath, strFileName from files order by idFile",
    "select idPath, strPath from path order by idPath",
    "select genre_id, name from genre order by genre_id",
    "select genre_id, media_id, media_type from genre_link order by 1, 2, 3",
    "select studio_id, name from studio order by studio_id",
    "select studio_id, media_id, media_type from studio_link order by 1, 2, 3",
    "select actor_id, name from actor order by actor_id",
    "select actor_id, media_id, media_type, role, cast_order from actor_link order by 1, 2, 3",
    "select media_id, media_type, type, url from art order by 1, 2, 3",
    "select idFile, iStreamType, strVideoCodec, fVideoAspect, iVideoWidth, iVideoHeight, "
    "iVideoDuration, strStereoMode from streamdetails order by 1, 2",
};

// Both sides must have written the same rows, or the times compare unequal work.
template<typename Handle>
bool SameRows(Handle raw, Handle video)
{
  // Goes on after a difference, so one run reports each table that differs.
  bool same = true;
  for (const char* sql : WrittenRows)
  {
    const std::string rawRows = bench::RowsAsLines(raw, sql);
    const std::string videoRows = bench::RowsAsLines(video, sql);
    if (rawRows == videoRows)
      continue;
    // Finds the first differing character, then steps back to the start of its line. For "ab\ncd"
    // against "ab\nce" that is position 4, the line starts at 3, and "cd" and "ce" are printed.
    size_t at = 0;
    while (at < rawRows.size() && at < videoRows.size() && rawRows[at] == videoRows[at])
      ++at;
    const size_t line = rawRows.rfind('\n', at) == std::string::npos ? 0
                                                                     : rawRows.rfind('\n', at) + 1;
    // The line start was found in the plain text; the min keeps it inside the other text when that
    // one is shorter.
    std::fprintf(stderr, "the sides differ in: %s\n  plain: %.80s\n  video: %.80s\n", sql,
                 rawRows.c_str() + line, videoRows.c_str() + std::min(line, videoRows.size()));
    same = false;
  }
  return same;
}

// Reads the program's library through a second connection of its own, which sees committed rows
// and leaves the program's connection alone.
bool SameRows(sqlite3* raw, const testsupport::CTempFolder& videoFolder)
{
  sqlite3* video = nullptr;
  if (sqlite3_open(videoFolder.Path("ZeVozora100.db").c_str(), &video) != SQLITE_OK)
    abort();
  const bool same = SameRows(raw, video);
  sqlite3_close(video);
  return same;
}

long long WriteRaw(const bench::CMariaDbConnection& connection,
                   const std::vector<CVideoInfoTag>& tags)
{
  return WritePlain<bench::CMariaDbStatement>(
      connection.Handle(), [&connection](const std::string& sql) { connection.Exec(sql); },
      "START TRANSACTION", tags);
}

// As SameRows, between the two databases on the server.
bool SameRows(const bench::CMariaDbConnection& raw)
{
  const bench::CMariaDbConnection video("ZeVozora100");
  return SameRows(raw.Handle(), video.Handle());
}

// Counts the processor time of the calling thread, so work done on other threads is not in it.
// Only the difference of two readings is of use.
double ThreadCpuSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double g_ratio = 0;

void BM_MoviesAgainstRawSqlite(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  // Static, so the folders and both libraries are made once, before the clocks start, and last
  // until the program ends.
  static Libraries libraries{"pemtar-itemsbench"};
  std::vector<CVideoInfoTag> tags;
  // The tags are built before the loop, so neither side's time includes making them.
  for (int m = 0; m < Movies; ++m)
    tags.push_back(MovieTag(m));
  Clock::duration rawTime{};
  Clock::duration videoTime{};
  double rawCpu = 0;
  double videoCpu = 0;
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    const double cpuStart = ThreadCpuSeconds();
    const long long rawSum = WriteRaw(libraries.raw, tags);
    const Clock::time_point middle = Clock::now();
    const double cpuMiddle = ThreadCpuSeconds();
    const long long videoSum = WriteVideo(libraries.video, tags);
    const Clock::time_point end = Clock::now();
    rawCpu += cpuMiddle - cpuStart;
    videoCpu += ThreadCpuSeconds() - cpuMiddle;
    rawTime += middle - start;
    videoTime += end - middle;
    // The comparison runs after the last clock reading. A sum of 0 is refused because two sides
    // that wrote nothing would otherwise look equal.
    if (rawSum <= 0 || rawSum != videoSum || !SameRows(libraries.raw, libraries.videoFolder))
      state.SkipWithError("the sides wrote different rows");
  }
  g_ratio = std::chrono::duration<double>(videoTime).count() /
            std::chrono::duration<double>(rawTime).count();
  state.counters["video_ms"] = std::chrono::duration<double, std::milli>(videoTime).count();
  state.counters["raw_ms"] = std::chrono::duration<double, std::milli>(rawTime).count();
  // The time on the processor apart: what is left of the wall time is the wait for the disk.
  state.counters["video_cpu_ms"] = videoCpu * 1000;
  state.counters["raw_cpu_ms"] = rawCpu * 1000;
  state.counters["video_over_raw_time"] = g_ratio;
}
// The millisecond counters are totals over the iterations; with one iteration they are the times
// of a single pass.
BENCHMARK(BM_MoviesAgainstRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

bench::SideTimes g_mariaDb;

void BM_MoviesAgainstRawMariaDb(benchmark::State& state)
{
  auto* libraries = bench::SharedOnMariaDb<bench::MariaDbVideoLibraries<CBenchVideoDatabase>>(
      state);
  // Without libraries the benchmark ends before building any tags, and g_mariaDb keeps its initial
  // values.
  if (libraries == nullptr)
    return;
  std::vector<CVideoInfoTag> tags;
  for (int m = 0; m < Movies; ++m)
    tags.push_back(MovieTag(m));
  using Clock = std::chrono::steady_clock;
  Clock::duration rawTime{};
  Clock::duration videoTime{};
  int iterations = 0;
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    const long long rawSum = WriteRaw(*libraries->raw, tags);
    const Clock::time_point middle = Clock::now();
    const long long videoSum = WriteVideo(libraries->video, tags);
    const Clock::time_point end = Clock::now();
    rawTime += middle - start;
    videoTime += end - middle;
    ++iterations;
    if (rawSum <= 0 || rawSum != videoSum || !SameRows(*libraries->raw))
      state.SkipWithError("the sides wrote different rows");
  }
  // Divided by the iterations, unlike the SQLite counters, so the summary shows the time of one
  // pass.
  g_mariaDb.oursMs = std::chrono::duration<double, std::milli>(videoTime).count() / iterations;
  g_mariaDb.plainMs = std::chrono::duration<double, std::milli>(rawTime).count() / iterations;
  state.counters["video_over_raw_time"] = g_mariaDb.Ratio();
}
BENCHMARK(BM_MoviesAgainstRawMariaDb)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  // Both rows read globals that the benchmarks fill, so this must run after them. The goal of 1.5
  // is the same for both engines.
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d movies through SetDetailsForMovie / raw SQLite time = %.2f (goal <= 1.5)\n",
                Movies, g_ratio);
    bench::PrintMariaDbRow((std::to_string(Movies) + " movies through SetDetailsForMovie").c_str(),
                           g_mariaDb, 1.5);
  });
}

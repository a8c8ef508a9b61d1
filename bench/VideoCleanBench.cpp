// Cleaning a library of 20,000 movies in 200 local folders, a tenth of
// whose files are gone, through CVideoDatabase::CleanDatabase, against a
// bare loop of stat() over the same paths with plain SQLite deletes of the
// same rows, in the same run. Both sides start from the same rows, written
// again before each side runs. Prints the time ratio of the two.

#include "BenchMain.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/database/VideoDatabase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace
{

// The fixture writes the media files once, leaving out every tenth, and opens the same database
// twice: through CVideoDatabase and as a raw SQLite handle. Each iteration fills the tables,
// cleans them with plain SQLite, counts the movies left, then fills them again for CleanDatabase
// and counts once more. Filling and counting go through the raw handle and lie outside the two
// timed stretches. The files on disc are not changed by the raw side, which deletes rows only.
constexpr int Files = 20000;
// Gives 20000 / 100 = 200 folders. File 250 lies in folder 250 / 100 = 2, whose path row has id 4.
constexpr int PerFolder = 100;

// Members are destroyed in reverse order, so the video database goes before the folder that holds
// its file.
struct Library
{
  testsupport::CTempFolder folder{"pemtar-cleanbench"};
  std::string media;
  CVideoDatabase video;
  sqlite3* raw = nullptr;

  Library()
  {
    testsupport::WireVfs();
    media = folder.Path("media") + "/";
    for (int f = 0; f < Files; ++f)
    {
      // True for files 0, 100, 200 and so on, the first of each folder. The directory has to exist
      // by then, since ofstream does not create it.
      if (f % PerFolder == 0)
        std::filesystem::create_directories(Folder(f));
      // Files 0, 10, 20 and so on get a row in Fill but no file here: 10 of each folder's 100,
      // 2,000 in all.
      if (f % 10 != 0)
        std::ofstream(Folder(f) + FileName(f)) << "x";
    }
    // The stream is a temporary, closed at the end of this statement, so the text is on disc
    // before Load reads it.
    std::ofstream(folder.Path("sources.xml")) << "<sources><video><source><name>Media</name><path>"
                                              << media << "</path></source></video></sources>";
    if (!CMediaSourceSettings::Get().Load(folder.Path("sources.xml")))
      abort();
    CDbConnectionSettings settings;
    settings.host = folder.Folder();
    // Comes before the raw open, because the tables that Fill writes to are not created anywhere
    // else here.
    if (!video.Update(settings))
      abort();
    if (sqlite3_open(folder.Path("ZeVozora100.db").c_str(), &raw) != SQLITE_OK)
      abort();
  }
  ~Library() { sqlite3_close(raw); }

  std::string Folder(int file) const
  {
    return media + "folder" + std::to_string(file / PerFolder) + "/";
  }
  static std::string FileName(int file) { return "film" + std::to_string(file) + ".mkv"; }
};

// Puts both tables' rows back with the same fixed ids, so what one side deleted is there again for
// the other. It opens a transaction in the first batch and commits it at the end, after the
// prepared inserts.
void Fill(Library& lib)
{
  // Path 1 is the media root and carries the content and scraper. The folders take ids 2 to 201
  // with path 1 as their parent.
  std::string sql = "BEGIN; DELETE FROM movie; DELETE FROM files; DELETE FROM path;"
                    "INSERT INTO path (idPath, strPath, strContent, strScraper) VALUES (1, '" +
                    lib.media + "', 'movies', 'scraper');";
  for (int folder = 0; folder < Files / PerFolder; ++folder)
    sql += "INSERT INTO path (idPath, strPath, idParentPath) VALUES (" +
           std::to_string(folder + 2) + ", '" + lib.Folder(folder * PerFolder) + "', 1);";
  sqlite3_exec(lib.raw, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* file = nullptr;
  sqlite3_stmt* movie = nullptr;
  sqlite3_prepare_v2(lib.raw, "INSERT INTO files (idFile, idPath, strFilename) VALUES (?, ?, ?)",
                     -1, &file, nullptr);
  sqlite3_prepare_v2(lib.raw, "INSERT INTO movie (idMovie, idFile, c00, c23) VALUES (?, ?, ?, ?)",
                     -1, &movie, nullptr);
  for (int f = 0; f < Files; ++f)
  {
    const std::string name = Library::FileName(f);
    sqlite3_bind_int(file, 1, f + 1);
    sqlite3_bind_int(file, 2, f / PerFolder + 2);
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on this
    // local string.
    sqlite3_bind_text(file, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(file);
    // A statement that has been stepped must be reset before it accepts new bindings in the next
    // round.
    sqlite3_reset(file);
    sqlite3_bind_int(movie, 1, f + 1);
    sqlite3_bind_int(movie, 2, f + 1);
    sqlite3_bind_text(movie, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    const std::string parent = std::to_string(f / PerFolder + 2);
    sqlite3_bind_text(movie, 4, parent.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(movie);
    sqlite3_reset(movie);
  }
  sqlite3_finalize(file);
  sqlite3_finalize(movie);
  sqlite3_exec(lib.raw, "COMMIT", nullptr, nullptr, nullptr);
}

// The bare work: read the rows, stat each file, delete the missing ones.
int CleanRaw(Library& lib)
{
  sqlite3_stmt* rows = nullptr;
  sqlite3_prepare_v2(lib.raw,
                     "SELECT files.idFile, files.strFilename, path.strPath FROM files JOIN path ON "
                     "path.idPath=files.idPath",
                     -1, &rows, nullptr);
  std::string missing;
  int count = 0;
  while (sqlite3_step(rows) == SQLITE_ROW)
  {
    const std::string path = reinterpret_cast<const char*>(sqlite3_column_text(rows, 2)) +
                             std::string(
                                 reinterpret_cast<const char*>(sqlite3_column_text(rows, 1)));
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
    {
      // Builds the list for the IN clauses, with a comma before every id but the first. Ids are
      // file number + 1, so the missing files 0, 10 and 20 appear as 1, 11 and 21.
      missing += (missing.empty() ? "" : ",") + std::to_string(sqlite3_column_int(rows, 0));
      ++count;
    }
  }
  sqlite3_finalize(rows);
  // The deletes wait until the select is finalized, so no row goes away under a running read. One
  // transaction covers both tables.
  const std::string sql = "BEGIN; DELETE FROM files WHERE idFile IN (" + missing +
                          "); DELETE FROM movie WHERE idFile IN (" + missing + "); COMMIT;";
  sqlite3_exec(lib.raw, sql.c_str(), nullptr, nullptr, nullptr);
  return count;
}

int Remaining(Library& lib)
{
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(lib.raw, "SELECT count(*) FROM movie", -1, &count, nullptr);
  // The fallback of -1 can never equal the expected count, so a failed query shows up as a
  // mismatch.
  const int value = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
  sqlite3_finalize(count);
  return value;
}

double g_ratio = 0;

void BM_CleanAgainstStatAndSqlite(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  // Built on first entry, before either clock starts.
  static Library lib;
  Clock::duration rawTime{};
  Clock::duration videoTime{};
  for (auto _ : state)
  {
    Fill(lib);
    Clock::time_point start = Clock::now();
    CleanRaw(lib);
    rawTime += Clock::now() - start;
    const int rawLeft = Remaining(lib);

    Fill(lib);
    start = Clock::now();
    lib.video.CleanDatabase(nullptr, {}, false);
    videoTime += Clock::now() - start;
    // Comparing the two sides alone would pass if both were wrong alike, so the count must also be
    // 20000 - 2000 = 18000.
    if (Remaining(lib) != rawLeft || rawLeft != Files - Files / 10)
      state.SkipWithError("the two sides left different rows");
  }
  g_ratio = std::chrono::duration<double>(videoTime).count() /
            std::chrono::duration<double>(rawTime).count();
  // The benchmark's own time covers both sides and both fills. The ratio therefore comes from the
  // separate clocks.
  state.counters["clean_over_raw_time"] = g_ratio;
}
BENCHMARK(BM_CleanAgainstStatAndSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\nCleanDatabase over %d files / stat() and raw SQLite time = %.2f (goal <= 2.0)\n",
                Files, g_ratio);
  });
}

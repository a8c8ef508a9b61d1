// Marking a folder of 1,000 library files watched with the video library's
// mark-watched job, run on this thread as a modal run does, against plain
// SQLite statements making the same updates (file id by path, resume points
// dropped, play count raised) in one transaction, in the same run. Both sides
// start from the same unwatched rows. Prints the time ratio of the two.

#include "BenchMain.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "items/FileItem.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/jobs/VideoLibraryMarkWatchedJob.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

// Files must stay a multiple of PerFolder. Fill writes Files / PerFolder path rows, here 20, so
// with 1,010 files the last ten would point at idPath 21, which has no row, and MarkRaw would not
// find them.
constexpr int Files = 1000;
constexpr int PerFolder = 50;

// Members are destroyed in reverse order, so the folder on disk outlives the database setting that
// was built from it.
struct Library
{
  testsupport::CTempFolder folder{"pemtar-markbench"};
  dbtest::CScopedDatabaseFolder databases{folder};
  std::string media;
  sqlite3* raw = nullptr;

  Library()
  {
    testsupport::WireVfs();
    WireVideo();
    WireVideoDatabase();
    // The closing slash matters: the path rows hold folder names ending in one, and the look-up by
    // strPath is an exact match.
    media = folder.Path("media") + "/";
    for (int f = 0; f < Files; ++f)
    {
      // True for the first file of each folder (0, 50, 100 and so on), so the directory exists
      // before a file is written into it.
      if (f % PerFolder == 0)
        std::filesystem::create_directories(Folder(f));
      std::ofstream(Folder(f) + FileName(f)) << "x";
    }
    // The library as the program makes it at start-up, where the job opens it.
    CDatabaseManager::GetInstance().Initialize(false);
    // sqlite3_open creates a file that is missing, so this name has to be that of the database
    // Initialize has just made.
    if (sqlite3_open(folder.Path("ZeVozora100.db").c_str(), &raw) != SQLITE_OK)
      abort();
  }
  ~Library()
  {
    sqlite3_close(raw);
    CDatabaseManager::GetInstance().Deinitialize();
  }

  // Folder number by whole division: file 120 lies in season2/.
  std::string Folder(int file) const
  {
    return media + "season" + std::to_string(file / PerFolder) + "/";
  }
  static std::string FileName(int file) { return "episode" + std::to_string(file) + ".mkv"; }
};

// Every file unwatched with a resume point and a chapter mark.
void Fill(Library& lib)
{
  // The transaction opened here stays open until the COMMIT at the end, so the 3,000 inserts below
  // are not committed one by one. The deletes let Fill run again with the same fixed ids.
  std::string sql = "BEGIN; DELETE FROM bookmark; DELETE FROM files; DELETE FROM path;";
  for (int folder = 0; folder < Files / PerFolder; ++folder)
    sql += "INSERT INTO path (idPath, strPath) VALUES (" + std::to_string(folder + 1) + ", '" +
           lib.Folder(folder * PerFolder) + "');";
  sqlite3_exec(lib.raw, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* file = nullptr;
  sqlite3_stmt* mark = nullptr;
  sqlite3_prepare_v2(lib.raw, "INSERT INTO files (idFile, idPath, strFilename) VALUES (?, ?, ?)",
                     -1, &file, nullptr);
  sqlite3_prepare_v2(lib.raw,
                     "INSERT INTO bookmark (idFile, timeInSeconds, totalTimeInSeconds, type) "
                     "VALUES (?, 10, 600, ?)",
                     -1, &mark, nullptr);
  for (int f = 0; f < Files; ++f)
  {
    const std::string name = Library::FileName(f);
    sqlite3_bind_int(file, 1, f + 1);
    // Matches the path rows above, whose ids start at 1: file 120 gets idPath 3, the row of
    // season2/.
    sqlite3_bind_int(file, 2, f / PerFolder + 1);
    sqlite3_bind_text(file, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(file);
    sqlite3_reset(file);
    // Type 1 is the resume point that marking drops; type 0 must survive it. Of 2,000 bookmarks,
    // 1,000 are left afterwards.
    for (int type : {0, 1})
    {
      sqlite3_bind_int(mark, 1, f + 1);
      sqlite3_bind_int(mark, 2, type);
      sqlite3_step(mark);
      sqlite3_reset(mark);
    }
  }
  sqlite3_finalize(file);
  sqlite3_finalize(mark);
  sqlite3_exec(lib.raw, "COMMIT", nullptr, nullptr, nullptr);
}

// The bare work: walk the folder, and for each file find its row, drop its
// resume point and raise its play count.
void MarkRaw(Library& lib)
{
  sqlite3_stmt* find = nullptr;
  sqlite3_stmt* drop = nullptr;
  sqlite3_stmt* raise = nullptr;
  sqlite3_prepare_v2(lib.raw,
                     "SELECT idFile FROM files JOIN path USING (idPath) WHERE strPath=? AND "
                     "strFilename=?",
                     -1, &find, nullptr);
  sqlite3_prepare_v2(lib.raw, "DELETE FROM bookmark WHERE idFile=? AND type=1", -1, &drop, nullptr);
  // A fresh row may have no play count, and NULL + 1 is NULL in SQL, hence the IFNULL.
  sqlite3_prepare_v2(lib.raw,
                     "UPDATE files SET playCount=IFNULL(playCount, 0)+1, "
                     "lastPlayed=datetime('now') WHERE idFile=?",
                     -1, &raise, nullptr);
  sqlite3_exec(lib.raw, "BEGIN", nullptr, nullptr, nullptr);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(lib.media))
  {
    if (!entry.is_regular_file())
      continue;
    // parent_path() gives the folder without its closing slash, which strPath has.
    const std::string folder = entry.path().parent_path().string() + "/";
    const std::string name = entry.path().filename().string();
    sqlite3_bind_text(find, 1, folder.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(find, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    // The id is read before the reset, which ends the row; -1 stands for a file the library does
    // not know.
    const int id = sqlite3_step(find) == SQLITE_ROW ? sqlite3_column_int(find, 0) : -1;
    sqlite3_reset(find);
    if (id < 0)
      continue;
    sqlite3_bind_int(drop, 1, id);
    sqlite3_step(drop);
    sqlite3_reset(drop);
    sqlite3_bind_int(raise, 1, id);
    sqlite3_step(raise);
    sqlite3_reset(raise);
  }
  sqlite3_exec(lib.raw, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(find);
  sqlite3_finalize(drop);
  sqlite3_finalize(raise);
}

// First column of the first row, or -1 if there is none, which no real count can equal.
int Count(Library& lib, const char* sql)
{
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(lib.raw, sql, -1, &count, nullptr);
  const int value = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
  sqlite3_finalize(count);
  return value;
}

// Counts files, not plays, so a file raised twice still counts once.
int Watched(Library& lib)
{
  return Count(lib, "SELECT count(*) FROM files WHERE playCount > 0 AND strFilename != ''");
}

// Stays 0 if the benchmark is filtered out of the run.
double g_ratio = 0;

void BM_MarkWatchedAgainstSqlite(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  static Library lib;
  Clock::duration rawTime{};
  Clock::duration jobTime{};
  for (auto _ : state)
  {
    // Filling is kept off both clocks. The benchmark's own reported time covers the whole loop
    // body, so the counter is the figure that compares the sides.
    Fill(lib);
    Clock::time_point start = Clock::now();
    MarkRaw(lib);
    rawTime += Clock::now() - start;
    const int rawWatched = Watched(lib);

    // Without this second fill the rows would already be watched, and the check below would pass
    // for a job that did nothing.
    Fill(lib);
    start = Clock::now();
    // Building the item and the job is part of the job's time.
    CVideoLibraryMarkWatchedJob job(std::make_shared<CFileItem>(lib.media, true), true);
    if (!job.DoWork())
      state.SkipWithError("the job failed");
    jobTime += Clock::now() - start;
    if (Watched(lib) != rawWatched || rawWatched != Files ||
        Count(lib, "SELECT count(*) FROM bookmark") != Files)
      state.SkipWithError("the two sides left different rows");
  }
  // Ratio of the summed times over the iterations, not a mean of ratios.
  g_ratio = std::chrono::duration<double>(jobTime).count() /
            std::chrono::duration<double>(rawTime).count();
  state.counters["job_over_raw_time"] = g_ratio;
}
BENCHMARK(BM_MarkWatchedAgainstSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\nMark watched over %d files / raw SQLite time = %.2f (goal <= 1.5)\n", Files,
                g_ratio);
  });
}

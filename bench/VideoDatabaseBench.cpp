// Filing 20,000 files in 500 folders (AddPath, AddFile) and finding each
// again (GetFileId) through CVideoDatabase, against the plain SQLite C
// interface with prepared statements writing the same rows, in the same
// run. Each side works in one transaction on a library of its own and
// starts from empty tables. The same again on a private MariaDB server
// against the plain MariaDB C client. Prints the time ratio of each pair.

#include "BenchMain.h"
#include "SqliteRows.h"
#include "VideoLibraries.h"
#include "database/Dataset.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "video/database/VideoDatabase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

// FileVideo and the two FileRaw overloads do the same job: empty the tables, insert every folder
// with its files, then look each file up again in a second pass. All of it happens inside one
// transaction, and each returns the sum of the file ids found, which serves as a check that the
// sides filed alike. The SQLite benchmark keeps its own clocks, while the MariaDB one hands its
// two sides to TimeBothSides. Their results go to separate globals that main prints at the end.
constexpr int Folders = 500;
constexpr int FilesPerFolder = 40;

// Derives from the database class to reach its dataset, which gives the benchmark a way to clear
// the tables over the same connection.
class CBenchVideoDatabase : public CVideoDatabase
{
public:
  // FileVideo calls this after BeginTransaction, so the deletes belong to the timed transaction,
  // as they do on the raw side.
  void Empty()
  {
    m_dataset->Exec("DELETE FROM files");
    m_dataset->Exec("DELETE FROM path");
  }
};

std::string FolderName(int folder)
{
  return "/media/library/folder " + std::to_string(folder) + "/";
}

// The names repeat in every folder, so a file is identified only by its name together with its
// folder: 500 folders each hold a "film number 0.mkv".
std::string FileName(int file)
{
  return "film number " + std::to_string(file) + ".mkv";
}

using Libraries = bench::VideoLibraries<CBenchVideoDatabase>;

// The lookups start only once everything is inserted, so they search full tables. With ids running
// from 1 to 20,000 the sum would be 20000 * 20001 / 2 = 200,010,000.
long long FileVideo(CBenchVideoDatabase& db)
{
  db.BeginTransaction();
  db.Empty();
  long long sum = 0;
  for (int f = 0; f < Folders; ++f)
  {
    const std::string folder = FolderName(f);
    db.AddPath(folder);
    for (int i = 0; i < FilesPerFolder; ++i)
      db.AddFile(folder + FileName(i));
  }
  for (int f = 0; f < Folders; ++f)
    for (int i = 0; i < FilesPerFolder; ++i)
      sum += db.GetFileId(FolderName(f) + FileName(i));
  if (!db.CommitTransaction())
    abort();
  return sum;
}

using bench::Statement;

long long FileRaw(sqlite3* db)
{
  // IMMEDIATE takes the write lock at once instead of at the first write.
  sqlite3_exec(db, "begin IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "DELETE FROM files; DELETE FROM path", nullptr, nullptr, nullptr);
  // Each statement is prepared once and reused with new bindings, so parsing the SQL is not
  // repeated for every row.
  Statement findPath(db, "select idPath from path where strPath=?");
  Statement addPath(db, "insert into path (idPath, strPath) values (NULL, ?)");
  Statement findFile(db, "select idFile from files where strFileName=? and idPath=?");
  Statement addFile(db, "insert into files (idFile, idPath, strFileName) values(NULL, ?, ?)");
  long long sum = 0;
  for (int f = 0; f < Folders; ++f)
  {
    const std::string folder = FolderName(f);
    findPath.Text(1, folder);
    // One gives a negative value when nothing matches. The tables were just emptied, so a hit here
    // means that the rows are not what the run assumes.
    if (findPath.One() >= 0)
      abort();
    // The folders' common parent is looked up for each of them but never inserted, so this search
    // misses all 500 times.
    findPath.Text(1, "/media/library/");
    if (findPath.One() >= 0)
      abort();
    addPath.Text(1, folder);
    addPath.Run();
    // Must be read before the files go in, because every later insert on this connection replaces
    // the value.
    const long long idPath = sqlite3_last_insert_rowid(db);
    for (int i = 0; i < FilesPerFolder; ++i)
    {
      const std::string name = FileName(i);
      findFile.Text(1, name);
      // Mind the parameter order: findFile takes the name first and the path id second, addFile
      // the other way round.
      sqlite3_bind_int64(findFile.handle, 2, idPath);
      if (findFile.One() >= 0)
        abort();
      sqlite3_bind_int64(addFile.handle, 1, idPath);
      addFile.Text(2, name);
      addFile.Run();
    }
  }
  for (int f = 0; f < Folders; ++f)
  {
    findPath.Text(1, FolderName(f));
    // The folder id is fetched once and reused for its 40 files, so this pass makes 500 + 20,000
    // selects.
    const long long idPath = findPath.One();
    for (int i = 0; i < FilesPerFolder; ++i)
    {
      findFile.Text(1, FileName(i));
      sqlite3_bind_int64(findFile.handle, 2, idPath);
      sum += findFile.One();
    }
  }
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  return sum;
}

using bench::CMariaDbStatement;

// Follows the SQLite overload step by step; the type of the connection picks between them. The
// binding calls return the statement, so binding and running fit in one expression.
long long FileRaw(const bench::CMariaDbConnection& db)
{
  db.Exec("START TRANSACTION");
  db.Exec("DELETE FROM files");
  db.Exec("DELETE FROM path");
  CMariaDbStatement findPath(db.Handle(), "select idPath from path where strPath=?");
  CMariaDbStatement addPath(db.Handle(), "insert into path (idPath, strPath) values (NULL, ?)");
  CMariaDbStatement findFile(db.Handle(),
                             "select idFile from files where strFileName=? and idPath=?");
  CMariaDbStatement addFile(db.Handle(),
                            "insert into files (idFile, idPath, strFileName) values(NULL, ?, ?)");
  long long sum = 0;
  for (int f = 0; f < Folders; ++f)
  {
    const std::string folder = FolderName(f);
    if (findPath.Text(1, folder).One() >= 0)
      abort();
    if (findPath.Text(1, "/media/library/").One() >= 0)
      abort();
    addPath.Text(1, folder).Run();
    // The new id comes from the insert statement itself and is kept for all the files of this
    // folder.
    const long long idPath = addPath.InsertId();
    for (int i = 0; i < FilesPerFolder; ++i)
    {
      const std::string name = FileName(i);
      if (findFile.Text(1, name).Int(2, idPath).One() >= 0)
        abort();
      addFile.Int(1, idPath).Text(2, name).Run();
    }
  }
  for (int f = 0; f < Folders; ++f)
  {
    const long long idPath = findPath.Text(1, FolderName(f)).One();
    for (int i = 0; i < FilesPerFolder; ++i)
      sum += findFile.Text(1, FileName(i)).Int(2, idPath).One();
  }
  db.Exec("COMMIT");
  return sum;
}

double g_ratio = 0;
// Filled only when the MariaDB benchmark gets its libraries; otherwise it keeps its initial value.
bench::SideTimes g_mariaDb;

void BM_FilingAgainstRawSqlite(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  // MinTime can make the library call this function several times with growing iteration counts.
  // The static keeps one pair of databases for all of those calls.
  static Libraries libraries{"pemtar-videobench"};
  Clock::duration rawTime{};
  Clock::duration videoTime{};
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    const long long rawSum = FileRaw(libraries.raw);
    // One reading ends the raw side and starts the other, so no time falls between the two.
    const Clock::time_point middle = Clock::now();
    const long long videoSum = FileVideo(libraries.video);
    const Clock::time_point end = Clock::now();
    rawTime += middle - start;
    videoTime += end - middle;
    // Both sides start from empty tables, so the ids come out equal.
    if (rawSum != videoSum)
      state.SkipWithError("the two sides filed different rows");
  }
  // The totals are local to each call, so the last call, the one whose results are reported,
  // decides the ratio that main prints.
  g_ratio = std::chrono::duration<double>(videoTime).count() /
            std::chrono::duration<double>(rawTime).count();
  state.counters["video_over_raw_time"] = g_ratio;
}
BENCHMARK(BM_FilingAgainstRawSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_FilingAgainstRawMariaDb(benchmark::State& state)
{
  auto* libraries = bench::SharedOnMariaDb<bench::MariaDbVideoLibraries<CBenchVideoDatabase>>(
      state);
  // Without libraries there is nothing to time, so the function returns before it touches
  // g_mariaDb.
  if (libraries == nullptr)
    return;
  // Both sides start from empty tables and insert alike, so their ids stay
  // equal even though the server does not reuse them.
  g_mariaDb = bench::TimeBothSides(
      state, [libraries] { return FileRaw(*libraries->raw); },
      [libraries] { return FileVideo(libraries->video); }, "video_over_raw_time");
}
BENCHMARK(BM_FilingAgainstRawMariaDb)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d files in %d folders through CVideoDatabase / raw SQLite time = %.2f (goal <= "
                "1.5)\n",
                Folders * FilesPerFolder, Folders, g_ratio);
    // The label is a temporary string. It lives until the end of the full expression, so its
    // c_str() stays valid throughout the call.
    bench::PrintMariaDbRow((std::to_string(Folders * FilesPerFolder) + " files in " +
                            std::to_string(Folders) + " folders through CVideoDatabase")
                               .c_str(),
                           g_mariaDb, 1.5);
  });
}

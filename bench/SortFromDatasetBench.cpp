// 100,000 rows of a movie view read through the dataset into sort items and
// sorted by title (SortUtils::SortFromDataset), against the plain SQLite C
// interface stepping the same query with ORDER BY on the title, in the same
// run. Prints each rate and the ratio of the two.

#include "core/Variant.h"
#include "database/SortUtils.h"
#include "database/SqliteDataset.h"
#include "testsupport/TempFolder.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

// One table of random titles is written through the dataset classes, then read back by two routes.
// ReadRaw lets SQLite do the sorting and copies every column as text; ReadSorted runs the
// unordered query and leaves the sorting to SortUtils. Each returns the first title of its order,
// and the benchmark compares these after every pass. Total times become row rates, and main prints
// their ratio from g_ratio.
constexpr int Rows = 100000;
constexpr const char* Select = "SELECT * FROM movie_view";
// NOCASE makes SQLite ignore the case of ASCII letters. The titles mix both cases, and in plain
// byte order every capital would come before every small letter.
constexpr const char* SelectOrdered = "SELECT * FROM movie_view ORDER BY c00 COLLATE NOCASE";

struct Library
{
  testsupport::CTempFolder folder{"pemtar-sortbench"};
  dbiplus::SqliteDatabase db;
  std::unique_ptr<dbiplus::Dataset> dataset;

  Library()
  {
    db.SetHost(folder.Folder());
    db.SetDatabaseName("library");
    if (db.Connect(true) != 1)
      abort();
    dataset = db.CreateDataset();

    // The movie view's row: id, file id, c00-c23, then the named columns.
    std::string columns = "idMovie integer primary key, idFile integer";
    for (int i = 0; i < 24; ++i)
      columns += ", c" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " text";
    // Column positions count from 0: idMovie and idFile are 0 and 1, c00 to c23 are 2 to 25, and
    // idSet, userrating and strSet are 26 to 28. The filler unused29 thus holds position 29 and
    // puts strFilename at 30.
    columns += ", idSet integer, userrating integer, strSet text, unused29 text, "
               "strFilename text, strPath text, playCount integer, lastPlayed text, "
               "dateAdded text";
    dataset->Exec("CREATE TABLE movie (" + columns + ")");
    dataset->Exec("CREATE VIEW movie_view AS SELECT * FROM movie");

    // The seed is fixed and the generator's output is used directly, not through a distribution,
    // so the titles are the same in each run and with each standard library.
    std::mt19937 random(47);
    db.StartTransaction();
    for (int i = 0; i < Rows; ++i)
    {
      // Letters only: SQL orders digits as text, the sort as numbers.
      std::string title;
      for (int letter = 0; letter < 10; ++letter)
      {
        // 0 to 25 give 'a' to 'z' and 26 to 51 give 'A' to 'Z'; 27, for example, gives 'A' + 27 -
        // 26 = 'B'.
        const unsigned pick = random() % 52;
        title += static_cast<char>(pick < 26 ? 'a' + pick : 'A' + pick - 26);
      }
      // The values must follow the column list in order and type, as the format is filled in
      // printf style. idMovie is left out, so SQLite numbers the rows itself. The temporary file
      // name lives until the end of the whole statement, long enough for Prepare to read it.
      dataset->Exec(db.Prepare("INSERT INTO movie (idFile, c00, c01, c07, strFilename, strPath, "
                               "dateAdded) VALUES (%i, '%s', '%s', '%i', '%s', '%s', '%s')",
                               i, title.c_str(), "A plot of some length, as plots are.",
                               1950 + i % 70, (std::to_string(i) + ".mkv").c_str(),
                               "/media/movies/", "2016-10-28 12:00:00"));
    }
    // The rows have to be committed before the benchmark opens its own connection, which would not
    // see them otherwise.
    db.CommitTransaction();
  }

  std::string File() const { return folder.Path("library.db"); }
};

Library& TheLibrary()
{
  static Library library;
  return library;
}

// Every column as text, the first title kept to compare the two orders.
std::string ReadRaw(sqlite3* handle, size_t& bytes)
{
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(handle, SelectOrdered, -1, &statement, nullptr) != SQLITE_OK)
    abort();
  const int columns = sqlite3_column_count(statement);
  std::string first;
  while (sqlite3_step(statement) == SQLITE_ROW)
  {
    for (int i = 0; i < columns; ++i)
    {
      // SQLite converts integers to text here, and the byte count asked for afterwards is that of
      // the converted text. The pointer holds only until the next step, so the value is copied.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
      const std::string value = text != nullptr
                                    ? std::string(text, static_cast<size_t>(
                                                            sqlite3_column_bytes(statement, i)))
                                    : std::string();
      bytes += value.size();
      // Index 2 is c00, the title. Titles are ten letters long and never empty, so this is true
      // for the first row alone.
      if (first.empty() && i == 2)
        first = value;
    }
  }
  sqlite3_finalize(statement);
  return first;
}

std::string ReadSorted(dbiplus::Dataset& dataset)
{
  if (!dataset.Query(Select))
    abort();
  DatabaseResults results;
  // The row count is checked because a sort that dropped rows would look faster than it is.
  if (!SortUtils::SortFromDataset(SortRequest(SortByTitle), "movie", dataset, results) ||
      results.size() != static_cast<size_t>(Rows))
    abort();
  dataset.Close();
  return results.front().at(FieldTitle).asString();
}

// A ratio of rates, not of times, so higher is better: 300,000 sorted rows a second against
// 400,000 raw ones gives 0.75.
double g_ratio = 0;

// Both readers in each iteration, so that both see the same machine state.
void BM_SortFromDatasetAgainstRawSqlite(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  Library& library = TheLibrary();
  sqlite3* raw = nullptr;
  // Opened read-only and without the create flag, so a wrong path fails here instead of yielding
  // an empty database.
  if (sqlite3_open_v2(library.File().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    abort();

  Clock::duration rawTime{};
  Clock::duration sortTime{};
  for (auto _ : state)
  {
    size_t bytes = 0;
    const Clock::time_point start = Clock::now();
    const std::string rawFirst = ReadRaw(raw, bytes);
    const Clock::time_point middle = Clock::now();
    const std::string sortedFirst = ReadSorted(*library.dataset);
    const Clock::time_point end = Clock::now();
    rawTime += middle - start;
    sortTime += end - middle;
    if (rawFirst != sortedFirst)
      state.SkipWithError("the two orders disagree");
    // Keeps the byte total in use, so the compiler cannot drop the work of computing it.
    benchmark::DoNotOptimize(bytes);
  }
  sqlite3_close(raw);

  const double rows = static_cast<double>(state.iterations()) * Rows;
  const double rawRate = rows / std::chrono::duration<double>(rawTime).count();
  const double sortRate = rows / std::chrono::duration<double>(sortTime).count();
  state.counters["raw_rows_per_s"] = rawRate;
  state.counters["sorted_rows_per_s"] = sortRate;
  state.counters["sorted_over_raw"] = sortRate / rawRate;
  g_ratio = sortRate / rawRate;
}
BENCHMARK(BM_SortFromDatasetAgainstRawSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  // Initialize has already taken out the flags it knows, so whatever remains is a mistyped option
  // and ends the program before the library is filled.
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  TheLibrary(); // filled before the timed runs
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nRows of %d sorted by title through SortFromDataset / raw SQLite ORDER BY = %.2f\n",
              Rows, g_ratio);
  benchmark::Shutdown();
  return 0;
}

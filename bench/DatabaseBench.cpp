// Reading a 100,000-row table through CDatabase and its dataset, every field
// in its own type (text as text, numbers as numbers), against the same loop
// on the plain SQLite C interface (prepare, step, typed column reads), in the
// same run. Prints each rate and the ratio of the dataset to raw SQLite.

#include "database/Database.h"
#include "database/Dataset.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

constexpr int Rows = 100000;
// Shared by both readers, so they meet the same columns in the same order.
constexpr const char* Select = "SELECT idMovie, title, path, rating, year, playCount FROM movie";

// The smallest database that CDatabase can manage: one table, no analytics, and an accessor that
// opens the protected dataset to the reading loop.
class CBenchDatabase : public CDatabase
{
public:
  // Version 1 and the base name below together give the file name Bench1.db that Library::File()
  // relies on. Change one and the other has to follow.
  int GetSchemaVersion() const override { return 1; }
  const char* GetBaseDBName() const override { return "Bench"; }
  dbiplus::Dataset& Dataset() { return *m_dataset; }

protected:
  void CreateTables() override
  {
    m_dataset->Exec("CREATE TABLE movie (idMovie integer primary key, title text, path text, "
                    "rating real, year integer, playCount integer)");
  }
  void CreateAnalytics() override {}
};

// The filled database and its folder. The folder is declared first, so it is destroyed last, after
// db is gone.
struct Library
{
  testsupport::CTempFolder folder{"pemtar-dbbench"};
  CBenchDatabase db;

  Library()
  {
    CDbConnectionSettings settings;
    // For SQLite the host setting holds the directory of the database file, which is where File()
    // looks for it.
    settings.host = folder.Folder();
    if (!db.Update(settings))
      abort();
    // One transaction around all inserts. Without it SQLite would commit each of the 100,000 rows
    // on its own.
    db.BeginTransaction();
    for (int i = 0; i < Rows; ++i)
    {
      // Every third row has no play count: 6 gives NULL, 7 gives "0" and 8 gives "1". The value
      // goes in through an unquoted %s, so NULL becomes an SQL null and not a text.
      const std::string playCount = i % 3 ? std::to_string(i % 7) : "NULL";
      // Ratings run from 0.05 to 9.95 and are never whole numbers; years run from 1950 to 2019.
      db.ExecuteQuery(db.PrepareSQL("INSERT INTO movie (title, path, rating, year, playCount) "
                                    "VALUES ('%s', '%s', %f, %i, %s)",
                                    ("The title of movie number " + std::to_string(i)).c_str(),
                                    ("/media/movies/" + std::to_string(i) + ".mkv").c_str(),
                                    (i % 100) / 10.0 + 0.05, 1950 + i % 70, playCount.c_str()));
    }
    // The rows have to be committed before the benchmark opens its second connection, which would
    // not see them otherwise.
    if (!db.CommitTransaction())
      abort();
  }

  std::string File() const { return folder.Path("Bench1.db"); }
};

// Built on the first call and shared afterwards. main makes that first call, which keeps the
// inserts out of the measured time.
Library& TheLibrary()
{
  static Library library;
  return library;
}

// What a reader collects: text lengths and the total of all numbers. It forces each value to be
// really fetched and lets the two readers be checked against each other.
struct Sums
{
  size_t text = 0;
  double numbers = 0;
};

Sums ReadRaw(sqlite3* handle)
{
  Sums sums;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(handle, Select, -1, &statement, nullptr) != SQLITE_OK)
    abort();
  const int columns = sqlite3_column_count(statement);
  while (sqlite3_step(statement) == SQLITE_ROW)
  {
    for (int i = 0; i < columns; ++i)
    {
      // The type is asked for before any value is read, because a converting read can make
      // SQLite's answer undefined.
      switch (sqlite3_column_type(statement, i))
      {
        case SQLITE_TEXT:
        {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
          // Copied at once, since SQLite's pointer is valid only until the next step or finalize.
          const std::string value(text, static_cast<size_t>(sqlite3_column_bytes(statement, i)));
          sums.text += value.size();
          break;
        }
        case SQLITE_FLOAT:
          sums.numbers += sqlite3_column_double(statement, i);
          break;
        case SQLITE_INTEGER:
          sums.numbers += static_cast<double>(sqlite3_column_int64(statement, i));
          break;
        // A null play count adds nothing.
        default:
          break;
      }
    }
  }
  sqlite3_finalize(statement);
  return sums;
}

// Runs the query on db and walks the dataset that db itself owns, so only one such read can be
// active at a time.
Sums ReadDataset(CBenchDatabase& db)
{
  Sums sums;
  if (!db.ResultQuery(Select))
    abort();
  dbiplus::Dataset& ds = db.Dataset();
  const int columns = ds.GetFieldCount();
  while (!ds.IsEof())
  {
    for (int i = 0; i < columns; ++i)
    {
      const dbiplus::FieldValue& field = ds.FieldValueByIndex(i);
      switch (field.GetType())
      {
        case dbiplus::FieldKind::Text:
          sums.text += field.GetAsString().size();
          break;
        case dbiplus::FieldKind::Double:
        case dbiplus::FieldKind::Float:
          sums.numbers += field.GetAsDouble();
          break;
        default:
          // Integers and null play counts both end here. A null has to read as 0, or the total
          // would differ from ReadRaw's.
          sums.numbers += static_cast<double>(field.GetAsInt64());
          break;
      }
    }
    ds.Next();
  }
  ds.Close();
  return sums;
}

// Carries the result to main, which prints it after the run. If the function is called several
// times, the last call wins.
double g_ratio = 0;

// Both readers in each iteration, so that both see the same machine state.
void BM_DatasetAgainstRawSqlite(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  Library& library = TheLibrary();
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(library.File().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    abort();

  Clock::duration rawTime{};
  Clock::duration datasetTime{};
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    const Sums rawSums = ReadRaw(raw);
    const Clock::time_point middle = Clock::now();
    const Sums datasetSums = ReadDataset(library.db);
    const Clock::time_point end = Clock::now();
    rawTime += middle - start;
    datasetTime += end - middle;
    // Exact comparison of doubles works here because both readers add the same values in the same
    // order.
    if (rawSums.numbers != datasetSums.numbers || rawSums.text != datasetSums.text)
      state.SkipWithError("the readers disagree");
  }
  sqlite3_close(raw);

  // Each iteration reads the table once per reader, so this is the row count for either side.
  const double rows = static_cast<double>(state.iterations()) * Rows;
  const double rawRate = rows / std::chrono::duration<double>(rawTime).count();
  const double datasetRate = rows / std::chrono::duration<double>(datasetTime).count();
  state.counters["raw_rows_per_s"] = rawRate;
  state.counters["dataset_rows_per_s"] = datasetRate;
  state.counters["dataset_over_raw"] = datasetRate / rawRate;
  g_ratio = datasetRate / rawRate;
}
BENCHMARK(BM_DatasetAgainstRawSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  TheLibrary(); // filled before the timed runs
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nRows of %d read through CDatabase / raw SQLite = %.2f (goal >= 0.80)\n", Rows,
              g_ratio);
  benchmark::Shutdown();
  return 0;
}

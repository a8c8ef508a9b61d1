// 10,000 (window, path) pairs saved and restored through the view states'
// SaveViewToDb and LoadViewState, each opening and closing the view-mode
// database as a media window does, against the plain SQLite C interface
// doing the same open, statements and close per pair, in the same run.
// Prints both rates and the ratio (goal <= 1.3).

#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "items/FileItemList.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "windows/GUIViewState.h"
#include "windows/WindowsWiring.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

// Each iteration first runs the raw loop over all the pairs, then the view-state loop, against two
// database files in separate temporary folders. Both loops add up the view modes they load back,
// and the benchmark reports an error when the sums differ, so a side that loses data cannot pass
// as fast. The accumulated times become rates and then g_ratio, which main prints after the run.
// Exec and Row take over the SQL text they are given and free it.
constexpr int Pairs = 10000;
// What the view states write while no skin is set.
constexpr const char* Skin = "";

class CBenchViewState : public CGUIViewState
{
public:
  explicit CBenchViewState(const CFileItemList& items) : CGUIViewState(items)
  {
    AddSortMethod(SortByLabel, 551, CItemLabelMasks("%L", ""));
    AddSortMethod(SortByDate, 552, CItemLabelMasks("%L", "%J"));
  }
  using CGUIViewState::LoadViewState;
  using CGUIViewState::SaveViewToDb;

protected:
  // Does nothing, so a call from the base class adds no write; the benchmark saves only through
  // its own SaveViewToDb call.
  void SaveViewState() override {}
};

std::string PathOf(int pair)
{
  return "smb://nas/media/films/" + std::to_string(pair) + "/";
}

// Cycles through three windows: pair 3 gives 10024 again, pair 4 gives 10025.
int WindowOf(int pair)
{
  return 10024 + pair % 3;
}

// Frees sql with sqlite3_free, so the text must come from sqlite3_mprintf, never from a literal.
// One text may hold several statements separated by semicolons, as the schema does.
void Exec(sqlite3* db, char* sql)
{
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    abort();
  sqlite3_free(sql);
}

// The first row's integer columns, or false when there is none.
bool Row(sqlite3* db, char* sql, int* values, int count)
{
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
    abort();
  // The prepared statement keeps its own copy of the text, so this can go before the first step.
  sqlite3_free(sql);
  const bool found = sqlite3_step(statement) == SQLITE_ROW;
  // Without a row the caller's values stay as they were, which RawSave and RawLoad rely on for
  // their zeros.
  for (int i = 0; found && i < count; ++i)
    values[i] = sqlite3_column_int(statement, i);
  // An unfinalized statement would make sqlite3_close refuse and leave the connection open.
  sqlite3_finalize(statement);
  return found;
}

// The open the database layer makes: the connection and its settings.
sqlite3* Open(const std::string& file)
{
  sqlite3* db = nullptr;
  // Without the create flag a missing file is an error, so the schema must have been written
  // before the first call.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    abort();
  Exec(db, sqlite3_mprintf("PRAGMA empty_result_callbacks=ON"));
  Exec(db, sqlite3_mprintf("PRAGMA cache_size=4096"));
  Exec(db, sqlite3_mprintf("PRAGMA synchronous='NORMAL'"));
  Exec(db, sqlite3_mprintf("PRAGMA count_changes='OFF'"));
  return db;
}

void RawSave(const std::string& file, int window, const std::string& path, int viewMode)
{
  sqlite3* db = Open(file);
  int id = 0;
  // Looks for the row first, then updates or inserts. The table starts empty and every pair has
  // its own path, so a single iteration always inserts. %q doubles quotes within the path.
  if (Row(db,
          sqlite3_mprintf("select idView from view where window = %i and path='%q' and skin='%q'",
                          window, path.c_str(), Skin),
          &id, 1))
    Exec(db, sqlite3_mprintf("update view set viewMode=%i,sortMethod=%i,sortOrder=%i,"
                             "sortAttributes=%i where idView=%i",
                             viewMode, 2, 1, 0, id));
  else
    Exec(db, sqlite3_mprintf("insert into view (idView, path, window, viewMode, sortMethod, "
                             "sortOrder, sortAttributes, skin) values(NULL, '%q', %i, %i, %i, "
                             "%i, %i, '%q')",
                             path.c_str(), window, viewMode, 2, 1, 0, Skin));
  sqlite3_close(db);
}

int RawLoad(const std::string& file, int window, const std::string& path)
{
  sqlite3* db = Open(file);
  int values[4] = {0, 0, 0, 0};
  // The second query, which ignores the skin, runs only when the first finds no row. If neither
  // does, the result is 0.
  if (!Row(db,
           sqlite3_mprintf("select viewMode, sortMethod, sortOrder, sortAttributes from view "
                           "where window = %i and path='%q' and skin='%q'",
                           window, path.c_str(), Skin),
           values, 4))
    Row(db,
        sqlite3_mprintf("select viewMode, sortMethod, sortOrder, sortAttributes from view where "
                        "window = %i and path='%q'",
                        window, path.c_str()),
        values, 4);
  sqlite3_close(db);
  return values[0];
}

double g_ratio = 0;

void BM_ViewStatesAgainstRawSqlite(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  testsupport::CTempFolder ours("pemtar-viewbench");
  testsupport::CTempFolder plain("pemtar-viewbench");
  testsupport::CScopedServices<DatabaseServices> databases;
  databases.Update([folder = ours.Folder()](DatabaseServices& table) {
    table.getDatabaseFolder = [folder] { return folder; };
  });
  WireWindows();
  CDatabaseManager::GetInstance().Initialize(false);
  if (!CDatabaseManager::GetInstance().CanOpen("ViewModes"))
    abort();
  // The plain side starts from the same empty schema.
  const std::string rawFile = plain.Path("ViewModes6.db");
  {
    sqlite3* db = nullptr;
    // Unlike Open, sqlite3_open creates the file when it is missing.
    if (sqlite3_open(rawFile.c_str(), &db) != SQLITE_OK)
      abort();
    Exec(db, sqlite3_mprintf("CREATE TABLE view (idView integer primary key,window integer,path "
                             "text,viewMode integer,sortMethod integer,sortOrder integer,"
                             "sortAttributes integer,skin text);CREATE INDEX idxViews ON "
                             "view(path);CREATE INDEX idxViewsWindow ON view(window)"));
    sqlite3_close(db);
  }

  Clock::duration rawTime{};
  Clock::duration oursTime{};
  for (auto _ : state)
  {
    long rawSum = 0;
    long oursSum = 0;
    const Clock::time_point start = Clock::now();
    for (int pair = 0; pair < Pairs; ++pair)
    {
      // The mode runs from 0x10032 to 0x10035, each for 2,500 pairs, so a complete raw pass sums
      // to 655,875,000.
      RawSave(rawFile, WindowOf(pair), PathOf(pair), 0x10032 + pair % 4);
      rawSum += RawLoad(rawFile, WindowOf(pair), PathOf(pair));
    }
    const Clock::time_point middle = Clock::now();
    for (int pair = 0; pair < Pairs; ++pair)
    {
      CFileItemList items(PathOf(pair));
      CBenchViewState saving(items);
      saving.SetSortMethod(SortByDate, SortOrderAscending);
      saving.SetViewAsControl(0x10032 + pair % 4);
      saving.SaveViewToDb(PathOf(pair), WindowOf(pair));
      // A second object does the loading, so the mode has to come from the load and not from what
      // the saving object still holds.
      CBenchViewState loading(items);
      loading.LoadViewState(PathOf(pair), WindowOf(pair));
      oursSum += loading.GetViewAsControl();
    }
    const Clock::time_point end = Clock::now();
    rawTime += middle - start;
    oursTime += end - middle;
    if (rawSum != oursSum)
      state.SkipWithError("the two sides disagree");
  }
  // Runs while the temporary folders and the replaced services still exist; both go when the
  // function returns.
  CDatabaseManager::GetInstance().Deinitialize();

  const double pairs = static_cast<double>(state.iterations()) * Pairs;
  const double rawRate = pairs / std::chrono::duration<double>(rawTime).count();
  const double oursRate = pairs / std::chrono::duration<double>(oursTime).count();
  state.counters["raw_pairs_per_s"] = rawRate;
  state.counters["viewstate_pairs_per_s"] = oursRate;
  // The pair count cancels out, leaving view-state time over raw time: 2.4 s against 2.0 s gives
  // 1.2.
  g_ratio = rawRate / oursRate;
  state.counters["viewstate_time_over_raw"] = g_ratio;
}
BENCHMARK(BM_ViewStatesAgainstRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  // The ratio is still 0 here if a filter kept the benchmark from running.
  std::printf(
      "\n%d pairs saved and restored, view states / raw SQLite time = %.2f (goal <= 1.30)\n", Pairs,
      g_ratio);
  benchmark::Shutdown();
  return 0;
}

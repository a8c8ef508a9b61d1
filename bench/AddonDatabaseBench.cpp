// Storing a repository listing of 2,000 add-on records (two extra entries
// and three dependencies each) with CAddonDatabase::AddRepository and reading
// each back with GetAddon by row id, against the plain SQLite C interface
// running the same statements (the old listing's deletes, the repo row, the
// inserts in one transaction, the joined SELECT per record through a
// prepared statement), in the same run on the same file system. Prints the
// ratio of the two times.

#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "core/DateTime.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "testsupport/TempFolder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

// Also the number of records that the timed reads must find again.
constexpr int Records = 2000;

constexpr const char* Schema =
    "CREATE TABLE addon (id integer primary key, type text,name text, summary text, description "
    "text, stars integer,path text, addonID text, icon text, version text, changelog text, fanart "
    "text, author text, disclaimer text,minversion text);"
    "CREATE TABLE addonextra (id integer, key text, value text);"
    "CREATE TABLE dependencies (id integer, addon text, version text, optional boolean);"
    "CREATE TABLE repo (id integer primary key, addonID text,checksum text, lastcheck text, "
    "version text);"
    "CREATE TABLE addonlinkrepo (idRepo integer, idAddon integer);"
    "CREATE TABLE broken (id integer primary key, addonID text, reason text);"
    "CREATE INDEX idxAddon ON addon(addonID);"
    "CREATE INDEX idxAddonExtra ON addonextra(id);"
    "CREATE INDEX idxDependencies ON dependencies(id);"
    "CREATE UNIQUE INDEX ix_addonlinkrepo_1 ON addonlinkrepo ( idAddon, idRepo );"
    "CREATE UNIQUE INDEX ix_addonlinkrepo_2 ON addonlinkrepo ( idRepo, idAddon );"
    "CREATE UNIQUE INDEX idxBroken ON broken(addonID);"
    "PRAGMA cache_size=4096; PRAGMA synchronous='NORMAL';";

// Returns 21 columns: the 15 of addon, the broken reason, two of addonextra and three of
// dependencies. The two joined lists multiply, so a record with 2 extra entries and 3 dependencies
// comes back as 6 rows, each repeating the addon columns.
constexpr const char* ReadBack =
    "SELECT addon.*,       broken.reason,       addonextra.key, addonextra.value,       "
    "dependencies.addon, dependencies.version, dependencies.optional  FROM addon    LEFT JOIN "
    "broken      ON broken.addonID = addon.addonID    LEFT JOIN addonextra      ON "
    "addonextra.id = addon.id    LEFT JOIN dependencies      ON dependencies.id = addon.id "
    "WHERE addon.id=?";

// Builds the one set of add-on objects that both sides store, so that they write the same values.
// Record 17, for example, is plugin.bench.17 with version 1.2.17 and 17 % 6 = 5 stars.
ADDON::VECADDONS Listing()
{
  ADDON::VECADDONS addons;
  for (int i = 0; i < Records; ++i)
  {
    const std::string n = std::to_string(i);
    ADDON::AddonProps props("plugin.bench." + n, ADDON::ADDON_PLUGIN, "1.2." + n, "1.0.0");
    props.name = "Bench plug-in " + n;
    props.summary = "The summary of plug-in " + n;
    props.description = "A longer description of what plug-in " + n + " does";
    props.stars = i % 6;
    props.path = "http://repo.example/plugin.bench." + n + ".zip";
    props.icon = "icon.png";
    props.author = "Author " + n;
    props.extrainfo = {{"language", "en"}, {"provides", "video"}};
    // The second member of each pair is the optional flag, which RawRun stores as 1 or 0;
    // script.module.a is the optional one.
    props.dependencies = {{"vrin.python", {ADDON::AddonVersion("2.1.0"), false}},
                          {"script.module.a", {ADDON::AddonVersion("1.0.0"), true}},
                          {"script.module.b", {ADDON::AddonVersion("0.3." + n), false}}};
    addons.push_back(ADDON::CAddonMgr::GetInstance().AddonFromProps(props));
  }
  return addons;
}

// Runs one or more statements separated by semicolons, which Schema relies on. Without a callback
// the rows of a SELECT are still stepped through but dropped. Any error ends the program, as a
// ratio from half the work would mean nothing.
void Exec(sqlite3* db, const std::string& sql)
{
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    abort();
}

// One prepared statement per statement form, bound per row.
struct RawStatements
{
  // Borrows the connection and does not close it. The member is set before the body runs, which
  // matters because Prepare uses it.
  explicit RawStatements(sqlite3* db) : db(db)
  {
    // NULL as id lets SQLite choose the row id. The 14 placeholders follow this column list and
    // not the order in the table: addonID is number 10 here.
    Prepare(insertAddon,
            "insert into addon (id, type, name, summary,description, stars, path, icon, "
            "changelog, fanart, addonID, version, author, disclaimer, minversion) "
            "values(NULL,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Prepare(insertLink, "insert into addonlinkrepo (idRepo, idAddon) values (?,?)");
    Prepare(insertExtra, "insert into addonextra(id, key, value) values (?,?,?)");
    Prepare(insertDependency, "insert into dependencies(id, addon, version, optional) values "
                              "(?,?,?,?)");
    Prepare(readBack, ReadBack);
  }
  // Must run before the connection is closed, since sqlite3_close refuses while statements are
  // open. Finalizing a null pointer does nothing.
  ~RawStatements()
  {
    for (sqlite3_stmt* statement :
         {insertAddon, insertLink, insertExtra, insertDependency, readBack})
      sqlite3_finalize(statement);
  }
  // Takes the pointer by reference, so that the prepared statement lands in the member. The -1
  // tells SQLite to read up to the terminating zero.
  void Prepare(sqlite3_stmt*& statement, const char* sql)
  {
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
      abort();
  }

  sqlite3* db;
  sqlite3_stmt* insertAddon = nullptr;
  sqlite3_stmt* insertLink = nullptr;
  sqlite3_stmt* insertExtra = nullptr;
  sqlite3_stmt* insertDependency = nullptr;
  sqlite3_stmt* readBack = nullptr;
};

// Parameter numbers start at 1. SQLITE_TRANSIENT makes SQLite copy the text at once; callers pass
// results such as asString(), which may be gone by the time Step runs the statement.
void Text(sqlite3_stmt* statement, int index, const std::string& text)
{
  sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()),
                    SQLITE_TRANSIENT);
}

// For statements that give no rows; a row would abort as an error does. The reset makes the
// statement ready for new values. It keeps the old bindings, so callers bind all parameters again
// before the next Step.
void Step(sqlite3_stmt* statement)
{
  if (sqlite3_step(statement) != SQLITE_DONE)
    abort();
  sqlite3_reset(statement);
}

using Clock = std::chrono::steady_clock;

// The same work as AddRepository and the reads, on the plain interface; the
// time the reads start goes to readStart.
size_t RawRun(sqlite3* db, RawStatements& raw, const ADDON::VECADDONS& addons,
              Clock::time_point& readStart)
{
  // The result is dropped; the query is here because its cost belongs to the work being compared.
  Exec(db, "select * from repo where addonID='repo.bench'");
  Exec(db, "delete from repo where id in (select id from repo where addonID='repo.bench')");
  // These three deletes find their add-ons through addonlinkrepo, so the links themselves must go
  // last. The fixed idRepo=1 holds because the repo table is empty before each insert, and SQLite
  // then gives the new row the id 1. On the first run they find nothing.
  Exec(db, "delete from addon where id in (select idAddon from addonlinkrepo where idRepo=1)");
  Exec(db, "delete from addonextra where id in (select idAddon from addonlinkrepo where idRepo=1)");
  Exec(db, "delete from dependencies where id in (select idAddon from addonlinkrepo where "
           "idRepo=1)");
  Exec(db, "delete from addonlinkrepo where idRepo=1");
  Exec(db, "SELECT * FROM repo WHERE addonID='repo.bench'");
  Exec(db, "INSERT INTO repo (id, addonID, lastcheck, version) VALUES (NULL, 'repo.bench', '" +
               CDateTime::GetCurrentDateTime().GetAsDBDateTime() + "', '1.0.0')");
  // One transaction for the whole listing; without it SQLite would commit after each of the
  // thousands of inserts.
  Exec(db, "BEGIN");
  Exec(db, "UPDATE repo SET checksum='sum', version='1.0.0' WHERE addonID='repo.bench'");
  // An UPDATE leaves the last insert id alone, so this is still the id of the repo row inserted
  // above. It has to be read before the first add-on insert changes it.
  const int idRepo = static_cast<int>(sqlite3_last_insert_rowid(db));
  std::vector<int> ids;
  for (const ADDON::AddonPtr& addon : addons)
  {
    const ADDON::AddonProps& p = addon->Props();
    sqlite3_stmt* s = raw.insertAddon;
    Text(s, 1, ADDON::TranslateType(p.type, false));
    Text(s, 2, p.name);
    Text(s, 3, p.summary);
    Text(s, 4, p.description);
    sqlite3_bind_int(s, 5, p.stars);
    Text(s, 6, p.path);
    Text(s, 7, p.icon);
    Text(s, 8, p.changelog);
    Text(s, 9, p.fanart);
    Text(s, 10, p.id);
    Text(s, 11, p.version.asString());
    Text(s, 12, p.author);
    Text(s, 13, p.disclaimer);
    Text(s, 14, p.minversion.asString());
    Step(s);
    // Read before the link is inserted, as that insert sets a new last row id. The link, the extra
    // entries and the dependencies all refer to this id.
    const int id = static_cast<int>(sqlite3_last_insert_rowid(db));
    ids.push_back(id);
    sqlite3_bind_int(raw.insertLink, 1, idRepo);
    sqlite3_bind_int(raw.insertLink, 2, id);
    Step(raw.insertLink);
    for (const auto& [key, value] : p.extrainfo)
    {
      sqlite3_bind_int(raw.insertExtra, 1, id);
      Text(raw.insertExtra, 2, key);
      Text(raw.insertExtra, 3, value);
      Step(raw.insertExtra);
    }
    for (const auto& [dependency, requirement] : p.dependencies)
    {
      sqlite3_bind_int(raw.insertDependency, 1, id);
      Text(raw.insertDependency, 2, dependency);
      Text(raw.insertDependency, 3, requirement.first.asString());
      sqlite3_bind_int(raw.insertDependency, 4, requirement.second ? 1 : 0);
      Step(raw.insertDependency);
    }
  }
  Exec(db, "COMMIT");

  // Taken after COMMIT, so the cost of committing counts as writing.
  readStart = Clock::now();
  size_t fetched = 0;
  for (int id : ids)
  {
    sqlite3_bind_int(raw.readBack, 1, id);
    while (sqlite3_step(raw.readBack) == SQLITE_ROW)
    {
      // 21 is the column count of ReadBack and must follow it. Building a string from each value
      // stands for the copying a reader has to do.
      for (int column = 0; column < 21; ++column)
      {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw.readBack, column));
        // broken.reason is NULL for every record here, since the plain side puts nothing into
        // broken.
        if (text != nullptr)
          fetched += std::string(text).size();
      }
    }
    // SQLite refuses to bind a new id to a statement that has been stepped and not reset.
    sqlite3_reset(raw.readBack);
  }
  return fetched;
}

struct Setup
{
  // Members are destroyed in reverse order, so the folder outlives the database object that keeps
  // its files there.
  testsupport::CTempFolder folder{"pemtar-addondbbench"};
  // Built by its initialiser, hence before the constructor's body and outside all timing.
  ADDON::VECADDONS addons = Listing();
  CAddonDatabase db;
  sqlite3* raw = nullptr;
  // A second, read-only connection to the file that db writes, used by StoredIds alone.
  sqlite3* ids = nullptr;

  Setup()
  {
    const std::string path = folder.Folder();
    CServiceStore<DatabaseServices>::Update([path](DatabaseServices& services) {
      services.getDatabaseFolder = [path] { return path; };
    });
    WireAddons();
    CDatabaseManager::GetInstance().Initialize(true);
    if (!db.Open())
      abort();
    // A read-only open does not create a missing file, so Addons20.db must already have been made
    // by the steps above.
    if (sqlite3_open(folder.Path("Raw.db").c_str(), &raw) != SQLITE_OK ||
        sqlite3_open_v2(folder.Path("Addons20.db").c_str(), &ids, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK)
      abort();
    Exec(raw, Schema);
  }
  ~Setup()
  {
    sqlite3_close(ids);
    sqlite3_close(raw);
  }

  // Finds out which row ids the store has given, without using the class being measured. As it is
  // another connection, it sees the records once they are committed.
  std::vector<int> StoredIds()
  {
    std::vector<int> result;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(ids, "SELECT id FROM addon ORDER BY id", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
      result.push_back(sqlite3_column_int(statement, 0));
    sqlite3_finalize(statement);
    return result;
  }
};

// Holds the result of the latest call of the benchmark function, which main prints.
double g_ratio = 0;

// Both in each iteration, so that both see the same machine state.
void BM_AddonDatabaseAgainstRawSqlite(benchmark::State& state)
{
  // Static, because the library may call this function several times while it looks for an
  // iteration count. Later calls find a stored listing on both sides, and both then replace it.
  static Setup setup;
  // Prepared once per call and before the loop, so preparing these five is in no measured time.
  RawStatements statements(setup.raw);
  Clock::duration rawWrite{};
  Clock::duration rawRead{};
  Clock::duration oursWrite{};
  Clock::duration oursRead{};
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    Clock::time_point rawReadStart;
    benchmark::DoNotOptimize(RawRun(setup.raw, statements, setup.addons, rawReadStart));
    const Clock::time_point middle = Clock::now();
    if (setup.db.AddRepository("repo.bench", setup.addons, "sum", ADDON::AddonVersion("1.0.0")) < 0)
      state.SkipWithError("AddRepository failed");
    // Looking up the ids is a need of the benchmark and not of the store. It is kept out of the
    // library's timer by the pause, and out of oursWrite and oursRead by the two clock readings
    // around it.
    state.PauseTiming();
    const Clock::time_point paused = Clock::now();
    const std::vector<int> ids = setup.StoredIds();
    const Clock::time_point resumed = Clock::now();
    state.ResumeTiming();
    size_t read = 0;
    for (int id : ids)
    {
      ADDON::AddonPtr addon;
      if (setup.db.GetAddon(id, addon))
        ++read;
    }
    const Clock::time_point end = Clock::now();
    // Checked after the last clock reading, so the test is not part of oursRead.
    if (read != static_cast<size_t>(Records))
      state.SkipWithError("records missing");
    rawWrite += rawReadStart - start;
    rawRead += middle - rawReadStart;
    oursWrite += paused - middle;
    oursRead += end - resumed;
  }
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  // Sums writing and reading before dividing, so the slower part weighs more than in a mean of the
  // two separate ratios below.
  g_ratio = seconds(oursWrite + oursRead) / seconds(rawWrite + rawRead);
  state.counters["ours_over_raw"] = g_ratio;
  state.counters["store_ours_over_raw"] = seconds(oursWrite) / seconds(rawWrite);
  state.counters["read_ours_over_raw"] = seconds(oursRead) / seconds(rawRead);
  // Millions of records handled, so that seconds divided by n are microseconds per record. With 10
  // iterations n is 0.02, and 0.5 s of writing gives 25.
  const double n = static_cast<double>(state.iterations()) * Records / 1e6;
  state.counters["us_raw_write"] = seconds(rawWrite) / n;
  state.counters["us_raw_read"] = seconds(rawRead) / n;
  state.counters["us_our_write"] = seconds(oursWrite) / n;
  state.counters["us_our_read"] = seconds(oursRead) / n;
}
// Repeats until at least 3 seconds are measured, which evens out the variation of single disk
// writes.
BENCHMARK(BM_AddonDatabaseAgainstRawSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  // Takes the library's own flags out of argv; whatever is left over is reported as unknown and
  // ends the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n%d add-on records stored and read through CAddonDatabase / raw SQLite = %.2f "
              "(goal <= 1.5)\n",
              Records, g_ratio);
  benchmark::Shutdown();
  return 0;
}

// Upgrading a version-90 video library of 5,000 movies, 500 shows and
// 10,000 episodes (made by tools/make-old-video-library) to 100 through
// CVideoDatabase, against the same SQL run on the plain SQLite C interface,
// in the same run. The SQL is what one traced upgrade executed, with its
// bound values written in; the raw side copies the old file and replays it
// in one transaction. Prints the time ratio of the two.

#include "BenchMain.h"
#include "database/SqliteDataset.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "video/database/VideoDatabase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

// Records every statement its connection runs while it upgrades.
class CTracedVideoDatabase : public CVideoDatabase
{
public:
  std::vector<std::string> statements;

protected:
  void UpdateTables(int version) override
  {
    auto* sqlite = static_cast<dbiplus::SqliteDatabase*>(m_connection.get());
    sqlite3_trace_v2(sqlite->GetHandle(), SQLITE_TRACE_STMT, &CTracedVideoDatabase::Trace, this);
    CVideoDatabase::UpdateTables(version);
  }

private:
  static int Trace(unsigned, void* context, void* statement, void* text)
  {
    const char* sql = static_cast<const char*>(text);
    // Statements inside triggers come as comments.
    if (sql == nullptr || std::string(sql).rfind("--", 0) == 0)
      return 0;
    // The upgrade binds its values: the replay runs them as written.
    char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    static_cast<CTracedVideoDatabase*>(context)->statements.emplace_back(
        expanded != nullptr ? expanded : sql);
    sqlite3_free(expanded);
    return 0;
  }
};

struct Fixture
{
  testsupport::CTempFolder folder{"pemtar-videoupgrade"};
  testsupport::CTempFolder rawFolder{"pemtar-videoupgrade-raw"};
  std::string old;
  std::vector<std::string> statements;

  Fixture()
  {
    old = folder.Path("ZeVozora90.db");
    if (testsupport::RunTool({"/usr/bin/python3", PEMTAR_SOURCE_DIR "/tools/make-old-video-library",
                              "90", old, "--bulk"}) != 0)
      abort();
    CTracedVideoDatabase traced;
    if (!traced.Update(Settings()))
      abort();
    traced.Close();
    statements = traced.statements;
    if (statements.empty())
      abort();
  }

  CDbConnectionSettings Settings() const
  {
    CDbConnectionSettings settings;
    settings.host = folder.Folder();
    return settings;
  }
};

void UpgradeVideo(Fixture& fixture)
{
  std::filesystem::remove(fixture.folder.Path("ZeVozora100.db"));
  CVideoDatabase db;
  if (!db.Update(fixture.Settings()))
    abort();
  db.Close();
}

int IgnoreRow(void*, int, char**, char**)
{
  return 0;
}

void UpgradeRaw(Fixture& fixture)
{
  const std::string copy = fixture.rawFolder.Path("ZeVozora100.db");
  std::filesystem::remove(copy);
  std::filesystem::copy_file(fixture.old, copy);
  sqlite3* db = nullptr;
  if (sqlite3_open(copy.c_str(), &db) != SQLITE_OK)
    abort();
  sqlite3_exec(db, "begin IMMEDIATE", nullptr, nullptr, nullptr);
  for (const std::string& statement : fixture.statements)
  {
    // The traced run already ended with the version and commit.
    if (sqlite3_exec(db, statement.c_str(), &IgnoreRow, nullptr, nullptr) != SQLITE_OK &&
        sqlite3_get_autocommit(db) == 0)
      abort();
  }
  if (sqlite3_get_autocommit(db) == 0)
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  // The replay must reach the same end as the upgrade.
  int version = 0;
  sqlite3_exec(
      db, "SELECT idVersion FROM version",
      [](void* out, int, char** values, char**) {
        *static_cast<int*>(out) = atoi(values[0]);
        return 0;
      },
      &version, nullptr);
  if (version != 100)
    abort();
  sqlite3_close(db);
}

double g_ratio = 0;

void BM_UpgradeAgainstRawSqlite(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  static Fixture fixture;
  Clock::duration rawTime{};
  Clock::duration videoTime{};
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    UpgradeRaw(fixture);
    const Clock::time_point middle = Clock::now();
    UpgradeVideo(fixture);
    const Clock::time_point end = Clock::now();
    rawTime += middle - start;
    videoTime += end - middle;
  }
  g_ratio = std::chrono::duration<double>(videoTime).count() /
            std::chrono::duration<double>(rawTime).count();
  state.counters["video_over_raw_time"] = g_ratio;
}
BENCHMARK(BM_UpgradeAgainstRawSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\nUpgrade of a version-90 library through CVideoDatabase / raw SQLite time = %.2f "
                "(goal <= 1.3)\n",
                g_ratio);
  });
}

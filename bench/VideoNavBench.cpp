// The video library window over a library of 10,000 movies: opening
// videodb://movies/titles/ (the database listing, the window's decoration,
// the watched filter and the sort by title) against the plain SQLite C
// interface stepping the same rows ordered by title; and merging the
// library's information into a file folder of 2,000 library files
// (LoadVideoInfo) against the plain interface running the window's query
// (the folder's library rows) and looking the 2,000 files up among them.
// Goal of both: at most 1.5 times the plain side. Both again on a private
// MariaDB server against the plain MariaDB C client. Prints the time ratios.

#include "BenchMain.h"
#include "MariaDbRows.h"
#include "MovieRows.h"
#include "SqliteRows.h"
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/windows/GUIWindowVideoNav.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

constexpr int Movies = 10000;
constexpr int FolderFiles = 2000;
const char* const Folder = "/media/films/";

// The window's listing steps without the skin: open its database, list,
// filter, sort.
class CBenchNav : public CGUIWindowVideoNav
{
public:
  // The ids of the listed movies in list order.
  std::vector<int> Open(const std::string& path)
  {
    CFileItemList items;
    if (!GetDirectory(path, items))
      return {};
    GetFilteredItems("", items);
    items.Sort(SortByTitle, SortOrderAscending);
    std::vector<int> ids;
    ids.reserve(items.Size());
    for (int i = 0; i < items.Size(); ++i)
    {
      if (items.Get(i)->HasVideoInfoTag())
        ids.push_back(items.Get(i)->GetVideoInfoTag()->m_iDbId);
    }
    return ids;
  }
  CVideoDatabase& Database() { return m_database; }
};

struct Library
{
  testsupport::CTempFolder folder{"pemtar-navbench"};
  sqlite3* raw = nullptr;
  std::unique_ptr<CBenchNav> window;

  Library()
  {
    CLog::SetLogLevel(LOG_LEVEL_NONE);
    CAdvancedSettings::GetInstance().Initialize();
    WireVideo();
    WireVideoDatabase();
    const std::string path = folder.Folder();
    CServiceStore<DatabaseServices>::Update([path](DatabaseServices& services) {
      services.getDatabaseFolder = [path] { return path; };
    });
    // The scraper add-on the folder names counts as installed.
    CServiceStore<VideoDatabaseServices>::Update([](VideoDatabaseServices& services) {
      services.isScraperEnabled = [](const std::string&) { return true; };
    });
    XFILE::CVideoDatabaseDirectory::Register();
    // The databases are made as at start-up; the window's stays open, as it
    // does while the window is shown.
    CDatabaseManager::GetInstance().Initialize(false);
    window = std::make_unique<CBenchNav>();
    if (!window->Database().Open())
      abort();
    if (sqlite3_open(folder.Path("ZeVozora100.db").c_str(), &raw) != SQLITE_OK)
      abort();
    bench::UseProgramConnectionSettings(raw);
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    const std::string insertPath =
        std::string("INSERT INTO path (idPath, strPath, strContent, strScraper) VALUES (1, '") +
        Folder + "', 'movies', 'metadata.films')";
    sqlite3_exec(raw, insertPath.c_str(), nullptr, nullptr, nullptr);
    {
      bench::CMovieRows rows(raw, true);
      for (int m = 1; m <= Movies; ++m)
      {
        char title[32];
        std::snprintf(title, sizeof(title), "Film %05d", (m * 7919) % Movies);
        rows.Add(m, title, 1950 + m % 70, m % 3 == 0 ? std::optional<int>(1) : std::nullopt);
      }
    }
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~Library() { sqlite3_close(raw); }
};

Library& TheLibrary()
{
  static Library library;
  return library;
}

double g_ratio[2] = {0, 0};

void BM_OpenMovieTitles(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  Library& library = TheLibrary();
  Clock::duration rawTime{};
  Clock::duration windowTime{};
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    const std::vector<int> raw = bench::RowIdsAsText(library.raw,
                                                     "SELECT * FROM movie_view ORDER BY c00");
    const Clock::time_point middle = Clock::now();
    const std::vector<int> shown = library.window->Open("videodb://movies/titles/");
    const Clock::time_point stop = Clock::now();
    rawTime += middle - start;
    windowTime += stop - middle;
    if (shown != raw || static_cast<int>(raw.size()) != Movies)
      state.SkipWithError("the two sides listed different rows");
  }
  g_ratio[0] = std::chrono::duration<double>(windowTime).count() /
               std::chrono::duration<double>(rawTime).count();
  state.counters["window_over_raw_time"] = g_ratio[0];
}
BENCHMARK(BM_OpenMovieTitles)->Iterations(5)->Unit(benchmark::kMillisecond);

// What the window does for a folder: one query for the library rows of the
// folder, every column taken as text and kept by file path, then each of the
// folder's files looked up among them.
int LookUpFolderRaw(sqlite3* db, const std::vector<std::string>& files)
{
  sqlite3_stmt* rows = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT * FROM movie_view WHERE strPath = ?", -1, &rows, nullptr) !=
      SQLITE_OK)
    abort();
  sqlite3_bind_text(rows, 1, Folder, -1, SQLITE_STATIC);
  const int columns = sqlite3_column_count(rows);
  int nameColumn = -1;
  int pathColumn = -1;
  for (int c = 0; c < columns; ++c)
  {
    const std::string name = sqlite3_column_name(rows, c);
    if (name == "strFileName")
      nameColumn = c;
    else if (name == "strPath")
      pathColumn = c;
  }
  if (nameColumn < 0 || pathColumn < 0)
    abort();
  std::map<std::string, std::vector<std::string>> library;
  while (sqlite3_step(rows) == SQLITE_ROW)
  {
    std::vector<std::string> row;
    row.reserve(columns);
    for (int c = 0; c < columns; ++c)
    {
      const unsigned char* text = sqlite3_column_text(rows, c);
      row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
    std::string key = row[pathColumn] + row[nameColumn];
    library.emplace(std::move(key), std::move(row));
  }
  sqlite3_finalize(rows);
  int found = 0;
  for (const std::string& file : files)
    found += library.count(file) != 0 ? 1 : 0;
  return found;
}

void BM_LoadVideoInfoOfAFolder(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  Library& library = TheLibrary();
  std::vector<std::string> files;
  for (int m = 1; m <= FolderFiles; ++m)
    files.push_back(std::string(Folder) + "film" + std::to_string(m) + ".mkv");
  Clock::duration rawTime{};
  Clock::duration windowTime{};
  for (auto _ : state)
  {
    CFileItemList items;
    items.SetPath(Folder);
    items.SetContent("");
    for (const std::string& file : files)
      items.Add(std::make_shared<CFileItem>(file, false));
    const Clock::time_point start = Clock::now();
    const int found = LookUpFolderRaw(library.raw, files);
    const Clock::time_point middle = Clock::now();
    CGUIWindowVideoNav::LoadVideoInfo(items, library.window->Database(), true);
    const Clock::time_point stop = Clock::now();
    rawTime += middle - start;
    windowTime += stop - middle;
    int merged = 0;
    for (int i = 0; i < items.Size(); ++i)
      merged += items.Get(i)->HasVideoInfoTag() && items.Get(i)->GetVideoInfoTag()->m_iDbId > 0;
    if (found != FolderFiles || merged != found)
      state.SkipWithError("the two sides found different rows");
  }
  g_ratio[1] = std::chrono::duration<double>(windowTime).count() /
               std::chrono::duration<double>(rawTime).count();
  state.counters["window_over_raw_time"] = g_ratio[1];
}
BENCHMARK(BM_LoadVideoInfoOfAFolder)->Iterations(5)->Unit(benchmark::kMillisecond);

// The same library on the run's MariaDB server, filled by the plain client,
// with a window of its own whose database stays open on the server.
struct MariaDbLibrary
{
  std::unique_ptr<bench::CMariaDbConnection> raw;
  std::unique_ptr<CBenchNav> window;

  MariaDbLibrary()
  {
    // The other databases stay in the SQLite library's folder.
    TheLibrary();
    const bench::CScopedVideoDatabaseSettings onServer(bench::MariaDbSettings());
    CDatabaseManager::GetInstance().Initialize(false);
    window = std::make_unique<CBenchNav>();
    if (!window->Database().Open())
      abort();
    raw = std::make_unique<bench::CMariaDbConnection>("ZeVozora100");
    raw->Exec(
        std::string("INSERT INTO path (idPath, strPath, strContent, strScraper) VALUES (1, '") +
        Folder + "', 'movies', 'metadata.films')");
    bench::CMariaDbMovieRows rows(*raw, true);
    for (int m = 1; m <= Movies; ++m)
    {
      char title[32];
      std::snprintf(title, sizeof(title), "Film %05d", (m * 7919) % Movies);
      rows.Add(m, title, 1950 + m % 70, m % 3 == 0 ? std::optional<int>(1) : std::nullopt);
    }
  }
};

// Null without a server.
MariaDbLibrary* TheMariaDbLibrary()
{
  static const std::unique_ptr<MariaDbLibrary> library = bench::MariaDbServer() != nullptr
                                                             ? std::make_unique<MariaDbLibrary>()
                                                             : nullptr;
  return library.get();
}

bench::SideTimes g_mariaDb[2];

void BM_OpenMovieTitlesMariaDb(benchmark::State& state)
{
  MariaDbLibrary* library = TheMariaDbLibrary();
  if (library == nullptr)
  {
    state.SkipWithError(bench::NoMariaDbReason());
    return;
  }
  const bench::CScopedVideoDatabaseSettings onServer(bench::MariaDbSettings());
  g_mariaDb[0] = bench::TimeBothSides(
      state,
      [library] {
        std::vector<int> ids = bench::RowIdsAsText(library->raw->Handle(),
                                                   "SELECT * FROM movie_view ORDER BY c00");
        // A short list is a failure, not a faster row.
        if (static_cast<int>(ids.size()) != Movies)
          ids.clear();
        return ids;
      },
      [library] { return library->window->Open("videodb://movies/titles/"); },
      "window_over_raw_time");
}
BENCHMARK(BM_OpenMovieTitlesMariaDb)->Iterations(5)->Unit(benchmark::kMillisecond);

// As LookUpFolderRaw, through the plain MariaDB client.
int LookUpFolderRawMariaDb(const bench::CMariaDbConnection& db,
                           const std::vector<std::string>& files)
{
  const std::string sql = "SELECT * FROM movie_view WHERE strPath = " + db.Quoted(Folder);
  if (mysql_real_query(db.Handle(), sql.data(), sql.size()) != 0)
    bench::Fail(db.Handle(), sql);
  MYSQL_RES* rows = mysql_store_result(db.Handle());
  if (rows == nullptr)
    bench::Fail(db.Handle(), sql);
  const unsigned int columns = mysql_num_fields(rows);
  const MYSQL_FIELD* fields = mysql_fetch_fields(rows);
  int nameColumn = -1;
  int pathColumn = -1;
  for (unsigned int c = 0; c < columns; ++c)
  {
    const std::string name = fields[c].name;
    if (name == "strFileName")
      nameColumn = static_cast<int>(c);
    else if (name == "strPath")
      pathColumn = static_cast<int>(c);
  }
  if (nameColumn < 0 || pathColumn < 0)
    abort();
  std::map<std::string, std::vector<std::string>> library;
  while (MYSQL_ROW values = mysql_fetch_row(rows))
  {
    const unsigned long* lengths = mysql_fetch_lengths(rows);
    std::vector<std::string> row;
    row.reserve(columns);
    for (unsigned int c = 0; c < columns; ++c)
      row.emplace_back(values[c] != nullptr ? std::string(values[c], lengths[c]) : std::string());
    std::string key = row[pathColumn] + row[nameColumn];
    library.emplace(std::move(key), std::move(row));
  }
  mysql_free_result(rows);
  int found = 0;
  for (const std::string& file : files)
    found += library.count(file) != 0 ? 1 : 0;
  return found;
}

void BM_LoadVideoInfoOfAFolderMariaDb(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  MariaDbLibrary* library = TheMariaDbLibrary();
  if (library == nullptr)
  {
    state.SkipWithError(bench::NoMariaDbReason());
    return;
  }
  const bench::CScopedVideoDatabaseSettings onServer(bench::MariaDbSettings());
  std::vector<std::string> files;
  for (int m = 1; m <= FolderFiles; ++m)
    files.push_back(std::string(Folder) + "film" + std::to_string(m) + ".mkv");
  Clock::duration rawTime{};
  Clock::duration windowTime{};
  int iterations = 0;
  for (auto _ : state)
  {
    CFileItemList items;
    items.SetPath(Folder);
    items.SetContent("");
    for (const std::string& file : files)
      items.Add(std::make_shared<CFileItem>(file, false));
    const Clock::time_point start = Clock::now();
    const int found = LookUpFolderRawMariaDb(*library->raw, files);
    const Clock::time_point middle = Clock::now();
    CGUIWindowVideoNav::LoadVideoInfo(items, library->window->Database(), true);
    const Clock::time_point stop = Clock::now();
    rawTime += middle - start;
    windowTime += stop - middle;
    ++iterations;
    int merged = 0;
    for (int i = 0; i < items.Size(); ++i)
      merged += items.Get(i)->HasVideoInfoTag() && items.Get(i)->GetVideoInfoTag()->m_iDbId > 0;
    if (found != FolderFiles || merged != found)
      state.SkipWithError("the two sides found different rows");
  }
  g_mariaDb[1].oursMs = std::chrono::duration<double, std::milli>(windowTime).count() / iterations;
  g_mariaDb[1].plainMs = std::chrono::duration<double, std::milli>(rawTime).count() / iterations;
  state.counters["window_over_raw_time"] = g_mariaDb[1].Ratio();
}
BENCHMARK(BM_LoadVideoInfoOfAFolderMariaDb)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("open videodb://movies/titles/: %.2f x plain SQLite (goal <= 1.5)\n", g_ratio[0]);
    std::printf("LoadVideoInfo of %d files: %.2f x plain SQLite (goal <= 1.5)\n", FolderFiles,
                g_ratio[1]);
    bench::PrintMariaDbRow("open videodb://movies/titles/", g_mariaDb[0], 1.5);
    bench::PrintMariaDbRow(("LoadVideoInfo of " + std::to_string(FolderFiles) + " files").c_str(),
                           g_mariaDb[1], 1.5);
  });
}

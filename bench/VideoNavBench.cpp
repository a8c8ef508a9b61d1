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
#include "VideoLibraries.h"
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
const std::string PathRow =
    std::string("INSERT INTO path (idPath, strPath, strContent, strScraper) VALUES (1, '") +
    Folder + "', 'movies', 'metadata.films')";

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
    raw = bench::SqliteVideoLibrary(folder, PathRow, [](sqlite3* db) {
      bench::CMovieRows rows(db, true);
      bench::AddMovies(rows, Movies, true);
    });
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

// What the window does with a folder's library rows on either engine: keeps
// each by file path, then looks each of the folder's files up among them.
class CFolderRows
{
public:
  void Column(int c, const std::string& name)
  {
    if (name == "strFileName")
      m_nameColumn = c;
    else if (name == "strPath")
      m_pathColumn = c;
  }
  // After the columns: the look-up needs both.
  void CheckColumns() const
  {
    if (m_nameColumn < 0 || m_pathColumn < 0)
      abort();
  }
  void Keep(std::vector<std::string>&& row)
  {
    std::string key = row[m_pathColumn] + row[m_nameColumn];
    m_rows.emplace(std::move(key), std::move(row));
  }
  int Found(const std::vector<std::string>& files) const
  {
    int found = 0;
    for (const std::string& file : files)
      found += m_rows.count(file) != 0 ? 1 : 0;
    return found;
  }

private:
  int m_nameColumn = -1;
  int m_pathColumn = -1;
  std::map<std::string, std::vector<std::string>> m_rows;
};

// One query for the library rows of the folder, every column taken as text.
int LookUpFolderRaw(sqlite3* db, const std::vector<std::string>& files)
{
  sqlite3_stmt* rows = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT * FROM movie_view WHERE strPath = ?", -1, &rows, nullptr) !=
      SQLITE_OK)
    abort();
  sqlite3_bind_text(rows, 1, Folder, -1, SQLITE_STATIC);
  const int columns = sqlite3_column_count(rows);
  CFolderRows folder;
  for (int c = 0; c < columns; ++c)
    folder.Column(c, sqlite3_column_name(rows, c));
  folder.CheckColumns();
  while (sqlite3_step(rows) == SQLITE_ROW)
  {
    std::vector<std::string> row;
    row.reserve(columns);
    for (int c = 0; c < columns; ++c)
    {
      const unsigned char* text = sqlite3_column_text(rows, c);
      row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
    folder.Keep(std::move(row));
  }
  sqlite3_finalize(rows);
  return folder.Found(files);
}

// The plain side's look-up of the folder's files against the window merging
// the library's information into the same folder, per iteration; both must
// find every file.
template<typename LookUp>
bench::SideTimes TimeLoadVideoInfo(benchmark::State& state, LookUp lookUp, CVideoDatabase& database)
{
  using Clock = std::chrono::steady_clock;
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
    const int found = lookUp(files);
    const Clock::time_point middle = Clock::now();
    CGUIWindowVideoNav::LoadVideoInfo(items, database, true);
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
  bench::SideTimes times;
  times.oursMs = std::chrono::duration<double, std::milli>(windowTime).count() / iterations;
  times.plainMs = std::chrono::duration<double, std::milli>(rawTime).count() / iterations;
  state.counters["window_over_raw_time"] = times.Ratio();
  return times;
}

void BM_LoadVideoInfoOfAFolder(benchmark::State& state)
{
  Library& library = TheLibrary();
  g_ratio[1] = TimeLoadVideoInfo(
                   state,
                   [&library](const std::vector<std::string>& files) {
                     return LookUpFolderRaw(library.raw, files);
                   },
                   library.window->Database())
                   .Ratio();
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
    raw = bench::MariaDbVideoLibrary(PathRow, [this] {
      window = std::make_unique<CBenchNav>();
      if (!window->Database().Open())
        abort();
    });
    bench::CMariaDbMovieRows rows(*raw, true);
    bench::AddMovies(rows, Movies, true);
  }
};

bench::SideTimes g_mariaDb[2];

void BM_OpenMovieTitlesMariaDb(benchmark::State& state)
{
  MariaDbLibrary* library = bench::SharedOnMariaDb<MariaDbLibrary>(state);
  if (library == nullptr)
    return;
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
  CFolderRows folder;
  bench::RowsAsText(
      db.Handle(), "SELECT * FROM movie_view WHERE strPath = " + db.Quoted(Folder),
      [&folder](std::vector<std::string>& row) { folder.Keep(std::move(row)); },
      [&folder](const std::vector<std::string>& names) {
        for (size_t c = 0; c < names.size(); ++c)
          folder.Column(static_cast<int>(c), names[c]);
        folder.CheckColumns();
      });
  return folder.Found(files);
}

void BM_LoadVideoInfoOfAFolderMariaDb(benchmark::State& state)
{
  MariaDbLibrary* library = bench::SharedOnMariaDb<MariaDbLibrary>(state);
  if (library == nullptr)
    return;
  const bench::CScopedVideoDatabaseSettings onServer(bench::MariaDbSettings());
  g_mariaDb[1] = TimeLoadVideoInfo(
      state,
      [library](const std::vector<std::string>& files) {
        return LookUpFolderRawMariaDb(*library->raw, files);
      },
      library->window->Database());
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

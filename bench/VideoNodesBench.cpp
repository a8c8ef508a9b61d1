// Browsing a 10,000-movie library of 40 genres through the videodb:// node
// tree: videodb://movies/genres/ and then every genre's titles, against the
// plain SQLite C interface running the same grouping and the same per-genre
// movie_view rows; and the title search GetMoviesByName("the") against the
// same LIKE query; and both on a private MariaDB server against the plain
// MariaDB C client. Same run; prints the time ratio of each pair.

#include "BenchMain.h"
#include "MariaDbRows.h"
#include "SideBySide.h"
#include "SqliteRows.h"
#include "VideoLibraries.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "testsupport/TempFolder.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/database/VideoDbNode.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

using namespace XFILE::VIDEODATABASEDIRECTORY;

// With 40 genres and one genre for each movie, a genre holds 250 movies. Both browsing sides
// should therefore count 10,000 rows.
constexpr int Movies = 10000;
constexpr int Genres = 40;

// The folder is declared first so that it is destroyed last, after raw has been closed and video
// destroyed.
struct Library
{
  testsupport::CTempFolder folder{"pemtar-nodesbench"};
  sqlite3* raw = nullptr;
  CVideoDatabase video;

  Library()
  {
    const std::string path = folder.Folder();
    // Must come before Initialize, which makes the databases in the folder this service names. The
    // path is captured by value because the service outlives the constructor's local.
    CServiceStore<DatabaseServices>::Update([path](DatabaseServices& services) {
      services.getDatabaseFolder = [path] { return path; };
    });
    WireVideo();
    WireVideoDatabase();
    CDatabaseManager::GetInstance().Initialize(false);
    raw = bench::SqliteVideoLibrary(folder, bench::FilmsPathRow, Fill);
    if (!video.Open())
      abort();
  }
  ~Library() { sqlite3_close(raw); }

  // Static, so that it can be passed as a plain function. MariaDbLibrary writes the same rows with
  // the same formulas; a change here must be made there too, or the two engines no longer hold the
  // same library.
  static void Fill(sqlite3* raw)
  {
    for (int g = 1; g <= Genres; ++g)
    {
      const std::string sql = "INSERT INTO genre VALUES (" + std::to_string(g) + ", 'Genre " +
                              std::to_string(g) + "')";
      sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* file = nullptr;
    sqlite3_stmt* movie = nullptr;
    sqlite3_stmt* link = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO files (idFile, idPath, strFilename) VALUES (?, 1, ?)", -1,
                       &file, nullptr);
    sqlite3_prepare_v2(raw, "INSERT INTO movie (idMovie, idFile, c00, c07) VALUES (?, ?, ?, ?)", -1,
                       &movie, nullptr);
    sqlite3_prepare_v2(raw, "INSERT INTO genre_link VALUES (?, ?, 'movie')", -1, &link, nullptr);
    // The title number (m * 7919) % 10000 scatters the titles against the id order: movie 1 is
    // "Film 7919", movie 2 "Film 5838", movie 4 "The Film 1676". As 7919 and 10,000 share no
    // factor, no number comes up twice, and the largest product, 79,190,000, fits an int.
    for (int m = 1; m <= Movies; ++m)
    {
      // One title in four begins with "The".
      const std::string title = (m % 4 == 0 ? "The Film " : "Film ") +
                                std::to_string((m * 7919) % Movies);
      const std::string name = "film" + std::to_string(m) + ".mkv";
      sqlite3_bind_int(file, 1, m);
      sqlite3_bind_text(file, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(file);
      sqlite3_reset(file);
      sqlite3_bind_int(movie, 1, m);
      sqlite3_bind_int(movie, 2, m);
      sqlite3_bind_text(movie, 3, title.c_str(), -1, SQLITE_TRANSIENT);
      // Years run from 1950 to 2019 and then start again: movie 69 is from 2019, movie 70 from
      // 1950.
      sqlite3_bind_int(movie, 4, 1950 + m % 70);
      sqlite3_step(movie);
      sqlite3_reset(movie);
      // Genres run from 1 to 40: movie 39 goes to genre 40, movie 40 to genre 1. As 40 is a
      // multiple of 4, the titles with "The" all fall in genres 1, 5, 9 and so on up to 37.
      sqlite3_bind_int(link, 1, 1 + m % Genres);
      sqlite3_bind_int(link, 2, m);
      sqlite3_step(link);
      sqlite3_reset(link);
    }
    sqlite3_finalize(file);
    sqlite3_finalize(movie);
    sqlite3_finalize(link);
  }
};

// Built on the first call, so the first benchmark that needs it pays for the filling before its
// timing starts; later ones share it.
Library& TheLibrary()
{
  static Library library;
  return library;
}

bool ListPath(const std::string& path, CFileItemList& items)
{
  // The caller owns the node ParsePath returns. A path that gives no node counts as a failed
  // listing.
  const std::unique_ptr<CDirectoryNode> node(CDirectoryNode::ParsePath(path));
  items.SetPath(path);
  return node && node->GetChildren(items);
}

// Rows of every genre's movies, read as the tree reads them.
long BrowseTree()
{
  CFileItemList genres;
  if (!ListPath("videodb://movies/genres/", genres))
    abort();
  long rows = 0;
  for (int i = 0; i < genres.Size(); ++i)
  {
    CFileItemList titles;
    // Follows the path the genre listing itself gave, as a user opening the entry would, so a
    // wrong path shows up as a failure or a wrong count.
    if (!ListPath(genres.Get(i)->GetPath(), titles))
      abort();
    rows += titles.GetObjectCount();
  }
  return rows;
}

long Rows(sqlite3* db, const std::string& sql)
{
  return bench::RowCountAsText(db, sql);
}

// count(files.playCount) skips NULLs, so it counts the movies that have a play count, beside
// count(1) for all of the genre's movies. The same text runs on MariaDB, so it must stay within
// what both engines accept.
const char* const GenresSql =
    "SELECT genre.genre_id, genre.name, count(1), count(files.playCount) FROM genre "
    "JOIN genre_link ON genre.genre_id = genre_link.genre_id JOIN movie_view ON "
    "genre_link.media_id = movie_view.idMovie AND genre_link.media_type='movie' JOIN files "
    "ON files.idFile = movie_view.idFile GROUP BY genre.genre_id";

// Takes just the view's columns, so the link table adds nothing to the text read from each row.
std::string GenreTitlesSql(int genre)
{
  return "SELECT movie_view.* FROM movie_view JOIN genre_link ON "
         "genre_link.media_id = movie_view.idMovie AND genre_link.media_type = "
         "'movie' WHERE genre_link.genre_id = " +
         std::to_string(genre);
}

// The query the program runs for this text with sets not grouped.
const char* const SearchSql = "select movie.idMovie,movie.c00 from movie where "
                              "movie.c00 like '%the%'";

long BrowseRaw(sqlite3* db)
{
  // Run for its cost alone: its rows are not counted, just as BrowseTree leaves the genre entries
  // out of its sum.
  Rows(db, GenresSql);
  long rows = 0;
  // Relies on the genre ids being 1 to Genres, as the fill wrote them, instead of reading them
  // from the query above.
  for (int g = 1; g <= Genres; ++g)
    rows += Rows(db, GenreTitlesSql(g));
  return rows;
}

// On a database kept open, as the library window keeps its own while shown.
long SearchTree()
{
  CFileItemList items;
  // The return value is not looked at; a search that lists nothing shows as a count of 0, which
  // the warm-up rejects.
  TheLibrary().video.GetMoviesByName("the", items);
  return items.Size();
}

// SQLite's LIKE ignores the case of ASCII letters by default, so '%the%' matches every "The Film"
// title: 2,500 rows.
long SearchRaw(sqlite3* db)
{
  return Rows(db, SearchSql);
}

// Browsing in slot 0, searching in slot 1, for main to print; a slot stays 0 if its benchmark did
// not run.
double g_ratio[2] = {0, 0};

// The plain side is handed the raw connection, while ours takes no argument because it reaches the
// library by itself.
template<typename Ours, typename Plain>
void Compare(benchmark::State& state, Ours ours, Plain plain, double& ratio)
{
  Library& library = TheLibrary();
  ratio = bench::TimeSideBySide(
      state, [&library, plain] { return plain(library.raw); }, ours, "tree_over_raw_time");
}

void BM_BrowseGenres(benchmark::State& state)
{
  Compare(state, BrowseTree, BrowseRaw, g_ratio[0]);
}
BENCHMARK(BM_BrowseGenres)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchTitles(benchmark::State& state)
{
  // One untimed search of each first: the plain side's connection has read
  // the library in the genre row, while the program's kept-open database has
  // read nothing yet, and its first search would pay for filling its page
  // cache from the file.
  if (SearchRaw(TheLibrary().raw) == 0 || SearchTree() == 0)
  {
    state.SkipWithError("a warm-up search found nothing");
    // Leaves before the timing loop, so the ratio keeps its 0.
    return;
  }
  Compare(state, SearchTree, SearchRaw, g_ratio[1]);
}
BENCHMARK(BM_SearchTitles)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same library on the run's MariaDB server, filled by the plain client.
struct MariaDbLibrary
{
  std::unique_ptr<bench::CMariaDbConnection> raw;
  CVideoDatabase video;

  MariaDbLibrary()
  {
    // The other databases stay in the SQLite library's folder.
    TheLibrary();
    // No wiring is done in this constructor: it relies on TheLibrary() above having done it, so
    // that call must stay first.
    raw = bench::MariaDbVideoLibrary(bench::FilmsPathRow, [this] {
      if (!video.Open())
        abort();
    });
    {
      bench::CMariaDbInsert genres(*raw, "INSERT INTO genre VALUES");
      for (int g = 1; g <= Genres; ++g)
        genres.Row(std::to_string(g) + ", 'Genre " + std::to_string(g) + "'");
      bench::CMariaDbInsert files(*raw, "INSERT INTO files (idFile, idPath, strFilename) VALUES");
      bench::CMariaDbInsert movies(*raw, "INSERT INTO movie (idMovie, idFile, c00, c07) VALUES");
      bench::CMariaDbInsert links(*raw, "INSERT INTO genre_link VALUES");
      for (int m = 1; m <= Movies; ++m)
      {
        // As in Library::Fill. Movie 4 becomes "The Film 1676" of 1954, in genre 5.
        const std::string title = (m % 4 == 0 ? "The Film " : "Film ") +
                                  std::to_string((m * 7919) % Movies);
        const std::string id = std::to_string(m);
        files.Row(id + ", 1, 'film" + id + ".mkv'");
        movies.Row(id + ", " + id + ", " + raw->Quoted(title) + ", " +
                   std::to_string(1950 + m % 70));
        links.Row(std::to_string(1 + m % Genres) + ", " + id + ", 'movie'");
      }
    }
  }
};

// BrowseRaw over the MariaDB client, with the same statements in the same order.
long BrowseRawMariaDb(MYSQL* db)
{
  bench::RowCountAsText(db, GenresSql);
  long rows = 0;
  for (int g = 1; g <= Genres; ++g)
    rows += bench::RowCountAsText(db, GenreTitlesSql(g));
  return rows;
}

bench::SideTimes g_mariaDb[2];

template<typename Ours, typename Plain>
void CompareOnMariaDb(benchmark::State& state, Ours ours, Plain plain, bench::SideTimes& times)
{
  MariaDbLibrary* library = bench::SharedOnMariaDb<MariaDbLibrary>(state);
  // Without a library there is nothing to time, and times keeps its initial value.
  if (library == nullptr)
    return;
  // Lives to the end of the function, so the server's settings hold for all the timed iterations.
  // BrowseTree needs them, as it is given paths and no database.
  const bench::CScopedVideoDatabaseSettings onServer(bench::MariaDbSettings());
  times = bench::TimeBothSides(
      state, [library, plain] { return plain(library->raw->Handle()); },
      [library, ours] { return ours(library->video); }, "tree_over_raw_time");
}

void BM_BrowseGenresMariaDb(benchmark::State& state)
{
  // The lambda drops the database argument that CompareOnMariaDb passes, since BrowseTree takes
  // none.
  CompareOnMariaDb(
      state, [](CVideoDatabase&) { return BrowseTree(); }, BrowseRawMariaDb, g_mariaDb[0]);
}
BENCHMARK(BM_BrowseGenresMariaDb)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchTitlesMariaDb(benchmark::State& state)
{
  // SearchTree cannot be used here: it searches the SQLite library's database, not the one on the
  // server.
  CompareOnMariaDb(
      state,
      [](CVideoDatabase& db) {
        CFileItemList items;
        db.GetMoviesByName("the", items);
        return static_cast<long>(items.Size());
      },
      [](MYSQL* db) { return bench::RowCountAsText(db, SearchSql); }, g_mariaDb[1]);
}
BENCHMARK(BM_SearchTitlesMariaDb)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  // The lambda captures nothing and reads the globals when it is called, so it prints what the
  // benchmarks have stored by then.
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d movies in %d genres, tree / raw SQLite time: genres then every genre's "
                "titles = %.2f (goal <= 1.3), GetMoviesByName(\"the\") = %.2f (goal <= 1.3)\n",
                Movies, Genres, g_ratio[0], g_ratio[1]);
    bench::PrintMariaDbRow("genres then every genre's titles", g_mariaDb[0], 1.3);
    bench::PrintMariaDbRow("GetMoviesByName(\"the\")", g_mariaDb[1], 1.3);
  });
}

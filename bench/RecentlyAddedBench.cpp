// The full recently-added job (music, videos and totals) into the home
// window over a video library of 5,000 movies, 300 shows and 10,000
// episodes and a music library of 2,000 albums, against the plain SQLite C
// interface running the same recently-added and count statements over the
// same two files and writing as many strings into a std::map. Both run the
// queries the job needs; the rest is item building, art look-ups and the
// property map. Same run; prints the time ratio.

#include "BenchMain.h"
#include "MusicBenchLibrary.h"
#include "SideBySide.h"
#include "core/TextUtils.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "gui/GuiWiring.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "pictures/lib/PicturesWiring.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/thumbs/VideoThumbsWiring.h"
#include "windows/GUIWindowHome.h"
#include "windows/RecentlyAddedJob.h"
#include "windows/WindowsWiring.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

constexpr int Movies = 5000;
constexpr int Shows = 300;
constexpr int Episodes = 10000;
constexpr int Albums = 2000;
constexpr int SongsPerAlbum = 10;

// Any failing statement ends the program, because timings over a partly filled library would mean
// nothing.
void Exec(sqlite3* db, const std::string& sql)
{
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
  {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
    abort();
  }
}

// Gives a valid date for any n from zero up, as the day stops at 28: n = 13 gives 2011-02-14. The
// dates repeat after 84 values, so many items share one, and the plain queries need the id as a
// second sort key to have a fixed order.
std::string Day(int n)
{
  return TextUtils::Format("20%02d-%02d-%02d 10:00:00", 10 + n % 12, 1 + n % 12, 1 + n % 28);
}

// Fills the tables directly with SQL, choosing every id itself so that rows can refer to each
// other without look-ups.
void WriteVideos(sqlite3* db)
{
  // One transaction for all the rows. Otherwise SQLite would commit each INSERT on its own, which
  // is far slower.
  Exec(db, "BEGIN");
  // Ids 1 and 2 are the two roots. The shows' own folders follow as 2 + s, that is 3 to 302.
  Exec(db, "INSERT INTO path (idPath, strPath) VALUES (1, '/films/'), (2, '/tv/')");
  for (int m = 1; m <= Movies; ++m)
  {
    const std::string id = std::to_string(m);
    // Every third film is watched. The others get NULL rather than 0, because count(playCount) in
    // the totals skips only NULL.
    Exec(db, "INSERT INTO files (idFile, idPath, strFilename, playCount, dateAdded) VALUES (" + id +
                 ", 1, 'film" + id + ".mkv', " + (m % 3 == 0 ? "1" : "NULL") + ", '" + Day(m) +
                 "')");
    Exec(db, "INSERT INTO movie (idMovie, idFile, c00, c01, c05, c07, c11) VALUES (" + id + ", " +
                 id + ", 'Film " + id + "', 'The plot of film " + id + "', '7.5', '" +
                 std::to_string(1980 + m % 40) + "', '5400')");
  }
  int episode = 0;
  for (int s = 1; s <= Shows; ++s)
  {
    const std::string show = std::to_string(s);
    const std::string idPath = std::to_string(2 + s);
    Exec(db, "INSERT INTO path (idPath, strPath, idParentPath) VALUES (" + idPath + ", '/tv/show" +
                 show + "/', 2)");
    Exec(db, "INSERT INTO tvshow (idShow, c00) VALUES (" + show + ", 'Show " + show + "')");
    Exec(db, "INSERT INTO tvshowlinkpath VALUES (" + show + ", " + idPath + ")");
    // Each show has a single season whose id equals the show's, which is why the episode rows
    // below pass the show number twice.
    Exec(db,
         "INSERT INTO seasons (idSeason, idShow, season) VALUES (" + show + ", " + show + ", 1)");
    // The remainder is spread over the first shows: 10,000 / 300 is 33 with 100 left, so shows 1
    // to 100 get 34 episodes and the rest 33, which makes 3,400 + 6,600.
    const int count = Episodes / Shows + (s <= Episodes % Shows ? 1 : 0);
    for (int e = 1; e <= count; ++e)
    {
      // The counter runs on across the shows, so episode ids are unique in the library, while e
      // restarts at 1 for each show.
      const std::string id = std::to_string(++episode);
      // The offset keeps these ids clear of the films' files, which use 1 to 5,000 in the same
      // table.
      const std::string idFile = std::to_string(100000 + episode);
      Exec(db, "INSERT INTO files (idFile, idPath, strFilename, playCount, dateAdded) VALUES (" +
                   idFile + ", " + idPath + ", 'e" + std::to_string(e) + ".mkv', " +
                   (e % 2 == 0 ? "1" : "NULL") + ", '" + Day(episode) + "')");
      Exec(db, "INSERT INTO episode (idEpisode, idFile, c00, c12, c13, idShow, idSeason) VALUES (" +
                   id + ", " + idFile + ", 'Episode " + id + "', '1', '" + std::to_string(e) +
                   "', " + show + ", " + show + ")");
    }
  }
  Exec(db, "COMMIT");
}

// The number goes into the title and the file paths, so no two albums share either. Artists do
// repeat: albums 0, 300 and 600 all belong to "Singer 0".
CAlbum MakeAlbum(int number)
{
  CAlbum album;
  album.strAlbum = "Album " + std::to_string(number);
  album.iYear = 1990 + number % 30;
  album.artistCredits = {CArtistCredit("Singer " + std::to_string(number % 300), "", "")};
  for (int s = 1; s <= SongsPerAlbum; ++s)
  {
    CSong song;
    song.strFileName = "/music/" + std::to_string(number) + "/" + std::to_string(s) + ".flac";
    song.strTitle = "Song " + std::to_string(s);
    song.iTrack = s;
    song.artistCredits = album.artistCredits;
    album.songs.push_back(song);
  }
  return album;
}

// Both libraries in the folder the program's databases open.
struct Libraries
{
  // Declared first and so destroyed last. The destructor's body closes both connections before the
  // folder goes away.
  testsupport::CTempFolder folder{"pemtar-recentbench"};
  sqlite3* video = nullptr;
  sqlite3* music = nullptr;

  // The order is fixed: the database folder is set before anything opens a database, Initialize
  // then creates the files, and only after that can they be opened here without
  // SQLITE_OPEN_CREATE. Any failure ends the program.
  Libraries()
  {
    const std::string path = folder.Folder();
    CServiceStore<DatabaseServices>::Update([path](DatabaseServices& services) {
      services.getDatabaseFolder = [path] { return path; };
    });
    WireVideoDatabase();
    WireMusicDatabase();
    WireWindows();
    CDatabaseManager::GetInstance().Initialize(false);
    // Opened only as the program made them.
    if (sqlite3_open_v2(folder.Path("ZeVozora100.db").c_str(), &video, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK ||
        sqlite3_open_v2(folder.Path("ZeZovod56.db").c_str(), &music, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK)
    {
      std::fprintf(stderr, "no libraries in %s\n", path.c_str());
      abort();
    }
    WriteVideos(video);
    // The music library is filled through the program's own AddAlbum rather than by SQL, then
    // closed before the measurements. That makes 2,000 albums of ten songs.
    CMusicDatabase db;
    if (!db.Open())
    {
      std::fprintf(stderr, "the music library does not open\n");
      abort();
    }
    for (int a = 0; a < Albums; ++a)
    {
      CAlbum album = MakeAlbum(a);
      if (!db.AddAlbum(album))
      {
        std::fprintf(stderr, "album %d not added\n", a);
        abort();
      }
    }
    db.Close();
    CGUIWindowManager::GetInstance().Initialize();
    // Published looks this window up and reads the job's results from its properties, so it has to
    // be there before the first run.
    CGUIWindowManager::GetInstance().Add(new CGUIWindowHome());
  }
  ~Libraries()
  {
    sqlite3_close(video);
    sqlite3_close(music);
  }
};

// The groups the job filled: each kind's groups up to the first empty one.
long Published()
{
  const CGUIWindow* home = CGUIWindowManager::GetInstance().GetWindow(WindowHome);
  // Counting starts at 1 for each kind and stops at the first group whose title is empty, so a gap
  // would hide the groups after it.
  long groups = 0;
  for (const char* key :
       {"LatestMovie.%i.Title", "LatestEpisode.%i.ShowTitle", "LatestMusicVideo.%i.Title",
        "LatestSong.%i.Title", "LatestAlbum.%i.Title"})
    for (int n = 1; !home->GetProperty(TextUtils::Format(key, n)).asString().empty(); ++n)
      ++groups;
  return groups;
}

// Runs the job directly on the calling thread, so its whole work falls within the call. The count
// returned shows that something really reached the home window.
long RunOurs()
{
  CRecentlyAddedJob job(CRecentlyAddedJob::Music | CRecentlyAddedJob::Videos |
                        CRecentlyAddedJob::Totals);
  if (!job.DoWork())
  {
    std::fprintf(stderr, "the job failed\n");
    abort();
  }
  return Published();
}

// The rows of a statement, each as `perRow` strings of its columns in the
// map, and the groups after the last row up to ten as empty strings.
long Publish(sqlite3* db, const char* sql, const char* prefix, int perRow,
             std::map<std::string, std::string>& values)
{
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
    abort();
  // Used below to wrap the column index: if a statement has fewer columns than perRow, its columns
  // are used again, so each row still writes perRow strings.
  const int columns = sqlite3_column_count(statement);
  long rows = 0;
  while (sqlite3_step(statement) == SQLITE_ROW)
  {
    ++rows;
    for (int p = 0; p < perRow; ++p)
    {
      // SQLite owns this text and it is valid only until the next step or finalize, so it is
      // copied into the map at once. A NULL column gives a null pointer, which is stored as an
      // empty string.
      const unsigned char* text = sqlite3_column_text(statement, p % columns);
      values[TextUtils::Format("%s%li.%i", prefix, rows, p)] =
          text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
  }
  sqlite3_finalize(statement);
  // With 3 rows, groups 4 to 10 are written empty. With 10 rows or more the loop does nothing.
  for (long n = rows + 1; n <= 10; ++n)
    for (int p = 0; p < perRow; ++p)
      values[TextUtils::Format("%s%li.%i", prefix, n, p)] = "";
  return rows;
}

// These are aggregates without GROUP BY, so one row comes back even from an empty table. A sum
// over no rows is NULL, which sqlite3_column_int64 reads as 0.
void Total(sqlite3* db, const char* sql, const char* name,
           std::map<std::string, std::string>& values)
{
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
    abort();
  if (sqlite3_step(statement) == SQLITE_ROW)
    values[name] = std::to_string(sqlite3_column_int64(statement, 0));
  sqlite3_finalize(statement);
}

long RunPlain(const Libraries& libraries)
{
  // A new map for each run, so every run pays for inserting its strings instead of overwriting old
  // ones.
  std::map<std::string, std::string> values;
  // The limit counts albums, not songs: ten albums of ten songs, with one artist credited on each,
  // come to about 100 rows.
  long rows = Publish(libraries.music,
                      "SELECT songview.*, songartistview.* FROM (SELECT idAlbum FROM album ORDER "
                      "BY idAlbum DESC LIMIT 10) AS recentalbums JOIN songview ON songview.idAlbum "
                      "= recentalbums.idAlbum JOIN songartistview ON songview.idSong = "
                      "songartistview.idSong ORDER BY songview.idAlbum desc, songview.itrack, "
                      "songartistview.iOrder",
                      "LatestSong.", 8, values);
  rows += Publish(libraries.music,
                  "SELECT albumview.*, albumartistview.* FROM (SELECT idAlbum FROM album WHERE "
                  "strAlbum != '' ORDER BY idAlbum DESC LIMIT 10) AS recentalbums JOIN albumview "
                  "ON albumview.idAlbum = recentalbums.idAlbum LEFT JOIN albumartistview ON "
                  "albumview.idAlbum = albumartistview.idAlbum ORDER BY albumview.idAlbum desc, "
                  "albumartistview.iOrder",
                  "LatestAlbum.", 7, values);
  rows += Publish(libraries.video,
                  "SELECT * FROM movie_view ORDER BY dateAdded desc, idMovie desc LIMIT 10",
                  "LatestMovie.", 9, values);
  rows += Publish(libraries.video,
                  "SELECT * FROM episode_view ORDER BY dateAdded desc, idEpisode desc LIMIT 10",
                  "LatestEpisode.", 12, values);
  rows += Publish(libraries.video,
                  "SELECT * FROM musicvideo_view ORDER BY dateAdded desc, idMVideo desc LIMIT 10",
                  "LatestMusicVideo.", 8, values);
  // count(playCount) counts just the rows where it is not NULL, and sum(watchedcount = totalcount)
  // adds 1 for each show watched to the end, since SQLite's comparison yields 0 or 1.
  const struct
  {
    sqlite3* db;
    const char* sql;
  } totals[] = {
      {libraries.music, "SELECT count(1) FROM songview"},
      {libraries.music, "SELECT count(distinct strAlbum) FROM songview"},
      {libraries.music, "SELECT count(distinct strArtists) FROM songview"},
      {libraries.video, "SELECT count(1) FROM tvshow_view"},
      {libraries.video, "SELECT count(1) FROM movie_view"},
      {libraries.video, "SELECT count(playCount) FROM movie_view"},
      {libraries.video, "SELECT count(1) FROM musicvideo_view"},
      {libraries.video, "SELECT count(playCount) FROM musicvideo_view"},
      {libraries.video, "SELECT sum(watchedcount) FROM tvshow_view"},
      {libraries.video, "SELECT sum(totalcount) FROM tvshow_view"},
      {libraries.video, "SELECT sum(watchedcount = totalcount) FROM tvshow_view"},
  };
  int n = 0;
  for (const auto& total : totals)
    Total(total.db, total.sql, TextUtils::Format("Total.%i", n++).c_str(), values);
  // The four differences the job also publishes.
  for (int d = 0; d < 4; ++d)
    values[TextUtils::Format("Difference.%i", d)] = std::to_string(d);
  // Nothing reads the map afterwards, so this keeps the compiler from dropping the work of filling
  // it.
  benchmark::DoNotOptimize(values);
  return rows;
}

// Written by the benchmark and read by the summary in main. It stays 0 when a filter leaves the
// benchmark out.
double g_ratio = 0;

void BM_RecentlyAddedAgainstPlainSqlite(benchmark::State& state)
{
  // Static, so the libraries are filled once even though the benchmark library may call this
  // function several times to reach the minimum time. It also lets the lambdas below use them
  // without a capture.
  static Libraries libraries;
  g_ratio = bench::TimeSideBySide(
      state, [] { return RunPlain(libraries); }, [] { return RunOurs(); }, "job_over_plain_time");
}
BENCHMARK(BM_RecentlyAddedAgainstPlainSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

// All the wiring is done here, before the benchmarks run, because the Libraries constructor
// already adds albums and creates the home window. The lambda passed last prints the ratio that
// the benchmark left in g_ratio.
int main(int argc, char** argv)
{
  CAdvancedSettings::GetInstance().Initialize();
  // Items carry their tags, paths and art are read, and the window manager
  // works, through the program's own wiring.
  testsupport::WireVfs();
  WireGui();
  WireVideo();
  WireMusic();
  WirePictures();
  WireVideoThumbs();
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\nthe recently-added job over %d movies, %d episodes and %d albums / plain "
                "SQLite time = %.2f (goal <= 2)\n",
                Movies, Episodes, Albums, g_ratio);
  });
}

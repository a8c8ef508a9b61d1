// "musicdb://songs/" over 20,000 songs sorted by title through
// CMusicDatabase::GetSongsByWhere into file items, against the plain SQLite
// C interface selecting the same songview rows and sorting them by title
// with std::sort of the same strings, in the same run on the same library.
// Both read every row and sort in memory; the rest is item building.
// Prints the time ratio of the two.

#include "BenchMain.h"
#include "MusicBenchLibrary.h"
#include "SideBySide.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

constexpr int Albums = 2000;
constexpr int SongsPerAlbum = 10;

CAlbum MakeAlbum(int number)
{
  CAlbum album;
  album.strAlbum = "Album number " + std::to_string(number);
  album.genre = {"Rock"};
  album.iYear = 1990 + number % 30;
  album.artistCredits = {CArtistCredit("Singer " + std::to_string(number % 300), "", "")};
  const std::string folder = "/music/artist " + std::to_string(number % 200) + "/album " +
                             std::to_string(number) + "/";
  for (int s = 1; s <= SongsPerAlbum; ++s)
  {
    CSong song;
    song.strFileName = folder + std::to_string(s) + ".flac";
    // Titles out of id order, so that the sort has work to do.
    song.strTitle = "Song " + std::to_string((number * 7919 + s * 104729) % 100000);
    song.iTrack = s;
    song.iDuration = 200;
    song.genre = album.genre;
    song.artistCredits = album.artistCredits;
    album.songs.push_back(song);
  }
  return album;
}

long ListOurs(CMusicDatabase& db)
{
  CFileItemList items;
  if (!db.GetSongsByWhere("musicdb://songs/", CDatabase::Filter(), items,
                          SortRequest(SortByTitle, SortOrderAscending)))
    abort();
  return items.Size();
}

struct PlainSong
{
  int idSong = 0;
  std::string title;
  std::string path;
};

long ListPlain(sqlite3* db)
{
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT idSong, strTitle, strPath, strFileName FROM songview", -1,
                         &statement, nullptr) != SQLITE_OK)
    abort();
  std::vector<PlainSong> songs;
  while (sqlite3_step(statement) == SQLITE_ROW)
  {
    PlainSong song;
    song.idSong = sqlite3_column_int(statement, 0);
    song.title = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    song.path = std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2))) +
                reinterpret_cast<const char*>(sqlite3_column_text(statement, 3));
    songs.push_back(std::move(song));
  }
  sqlite3_finalize(statement);
  std::sort(songs.begin(), songs.end(),
            [](const PlainSong& a, const PlainSong& b) { return a.title < b.title; });
  return static_cast<long>(songs.size());
}

double g_ratio = 0;

void BM_SongListAgainstPlainSqlite(benchmark::State& state)
{
  static bench::CMusicBenchLibrary library("pemtar-musicsonglistbench", Albums, MakeAlbum);
  g_ratio = bench::TimeSideBySide(
      state, [] { return ListPlain(library.plain); }, [] { return ListOurs(library.ours); },
      "songs_over_plain_time");
}
BENCHMARK(BM_SongListAgainstPlainSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  CAdvancedSettings::GetInstance().Initialize();
  // Song items carry music tags, and musicdb:// paths are read, through the
  // music libraries' wiring.
  WireMusic();
  WireMusicDatabase();
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d songs by title through CMusicDatabase::GetSongsByWhere / plain SQLite "
                "time = %.2f (goal <= 1.5)\n",
                Albums * SongsPerAlbum, g_ratio);
  });
}

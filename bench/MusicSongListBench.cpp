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

// Every column of a songview row, as the listing reads them.
struct PlainSong
{
  int idSong = 0;
  std::string title;
  std::string path;
  std::vector<std::string> fields;
};

long ListPlain(sqlite3* db)
{
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT * FROM songview", -1, &statement, nullptr) != SQLITE_OK)
    abort();
  const int columns = sqlite3_column_count(statement);
  int title = -1;
  int path = -1;
  int file = -1;
  for (int c = 0; c < columns; ++c)
  {
    const std::string name = sqlite3_column_name(statement, c);
    title = name == "strTitle" ? c : title;
    path = name == "strPath" ? c : path;
    file = name == "strFileName" ? c : file;
  }
  if (title < 0 || path < 0 || file < 0)
    abort();
  const auto text = [statement](int column) {
    const unsigned char* value = sqlite3_column_text(statement, column);
    return value == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(value));
  };
  std::vector<PlainSong> songs;
  while (sqlite3_step(statement) == SQLITE_ROW)
  {
    PlainSong song;
    song.idSong = sqlite3_column_int(statement, 0);
    song.fields.reserve(columns);
    for (int c = 0; c < columns; ++c)
      song.fields.push_back(text(c));
    song.title = song.fields[title];
    song.path = song.fields[path] + song.fields[file];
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

// XFILE::CDirectory::GetDirectory of "musicdb://albums/" over 5,000 albums
// and of one artist's songs node, against the plain SQLite C interface
// running the same statements (the conditions the listing's URL gives,
// taken once before the runs) and building the same number of plain
// records, in the same run on the same library. Both run the node's SQL
// over the same file; the rest is node parsing, item building and icons.
// Prints the time ratio of the two.

#include "BenchMain.h"
#include "SideBySide.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "filesystem/Directory.h"
#include "items/FileItemList.h"
#include "items/MusicDbUrl.h"
#include "items/SortUtils.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

constexpr int Albums = 5000;
constexpr int SongsPerAlbum = 4;
// The artist whose songs are listed: one album in fifty is theirs.
const char* const ArtistSongs = "musicdb://artists/1/-1/";

CAlbum MakeAlbum(int number)
{
  CAlbum album;
  album.strAlbum = "Album number " + std::to_string(number);
  album.genre = {"Rock"};
  album.iYear = 1990 + number % 30;
  album.artistCredits = {CArtistCredit("Singer " + std::to_string(number % 50), "", "")};
  const std::string folder = "/music/album " + std::to_string(number) + "/";
  for (int s = 1; s <= SongsPerAlbum; ++s)
  {
    CSong song;
    song.strFileName = folder + std::to_string(s) + ".flac";
    song.strTitle = "Song " + std::to_string(s);
    song.iTrack = s;
    song.genre = album.genre;
    song.artistCredits = album.artistCredits;
    album.songs.push_back(song);
  }
  return album;
}

struct PlainRecord
{
  int id = 0;
  std::string title;
  std::string artists;
  std::string genres;
  int year = 0;
};

long ListOurs()
{
  long total = 0;
  for (const char* path : {"musicdb://albums/", ArtistSongs})
  {
    CFileItemList items;
    if (!XFILE::CDirectory::GetDirectory(path, items))
      abort();
    total += items.Size();
  }
  return total;
}

std::string Text(sqlite3_stmt* row, int column)
{
  const unsigned char* text = sqlite3_column_text(row, column);
  return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

long RunPlain(sqlite3* db, const std::string& sql, int title)
{
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    abort();
  std::vector<PlainRecord> records;
  while (sqlite3_step(statement) == SQLITE_ROW)
  {
    PlainRecord record;
    record.id = sqlite3_column_int(statement, 0);
    record.title = Text(statement, title);
    record.artists = Text(statement, title + 1);
    record.genres = Text(statement, title + 2);
    record.year = sqlite3_column_int(statement, title + 3);
    records.push_back(std::move(record));
  }
  sqlite3_finalize(statement);
  return static_cast<long>(records.size());
}

struct Library
{
  testsupport::CTempFolder folder{"pemtar-musicdbdirbench"};
  CMusicDatabase ours;
  sqlite3* plain = nullptr;
  std::string albumsSql;
  std::string songsSql;

  Library()
  {
    // Each listing opens a database of its own, as in the program: the
    // manager makes the library in this folder first.
    const std::string path = folder.Folder();
    CServiceStore<DatabaseServices>::Update([path](DatabaseServices& services) {
      services.getDatabaseFolder = [path] { return path; };
    });
    CDatabaseManager::GetInstance().Initialize(false);
    if (!ours.Open())
      abort();
    for (int a = 0; a < Albums; ++a)
    {
      CAlbum album = MakeAlbum(a);
      if (!ours.AddAlbum(album))
        abort();
    }
    albumsSql = "SELECT albumview.* FROM albumview" + Where("musicdb://albums/");
    songsSql = "SELECT songview.* FROM songview" + Where(ArtistSongs);
    if (sqlite3_open(folder.Path("ZeZovod56.db").c_str(), &plain) != SQLITE_OK)
      abort();
  }
  ~Library() { sqlite3_close(plain); }

  std::string Where(const std::string& path)
  {
    CMusicDbUrl url;
    CDatabase::Filter filter;
    SortRequest sorting;
    if (!url.FromString(path) || !ours.GetFilter(url, filter, sorting))
      abort();
    return filter.where.empty() ? std::string() : " WHERE " + filter.where;
  }
};

double g_ratio = 0;

void BM_MusicDbDirectoryAgainstPlainSqlite(benchmark::State& state)
{
  static Library library;
  g_ratio = bench::TimeSideBySide(
      state,
      [] {
        // albumview: title in column 1; songview: title in column 5.
        return RunPlain(library.plain, library.albumsSql, 1) +
               RunPlain(library.plain, library.songsSql, 5);
      },
      [] { return ListOurs(); }, "musicdb_over_plain_time");
}
BENCHMARK(BM_MusicDbDirectoryAgainstPlainSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  CAdvancedSettings::GetInstance().Initialize();
  WireMusic();
  WireMusicDatabase();
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\nmusicdb://albums/ over %d albums and one artist's songs through "
                "CDirectory::GetDirectory / plain SQLite time = %.2f (goal <= 1.5)\n",
                Albums, g_ratio);
  });
}

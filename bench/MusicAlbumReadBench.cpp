// Reading each of 2,000 albums of 12 songs back with its songs through
// CMusicDatabase::GetAlbum, against the plain SQLite C interface running the
// same wide join per album with a prepared statement and building plain
// structs from the same columns, with the same de-duplication by id sets,
// in the same run on the same library. Prints the time ratio of the two.

#include "BenchMain.h"
#include "MusicBenchLibrary.h"
#include "SideBySide.h"
#include "music/database/MusicDatabase.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

// One library is written once, on the first call of the benchmark, and then only read. Both sides
// ask for album ids 1 to 2,000 in turn and reduce what they got to a number through Count. The
// plain side turns the flat rows of a single join back into an album with nested songs and
// credits, using fixed column positions and one id set for each kind of record. A missing album
// aborts the program on either side, so a short read can't pass as a fast one.
constexpr int Albums = 2000;
constexpr int SongsPerAlbum = 12;

// The library calls this with numbers from 0, while the readers ask for ids from 1, so id 1 is
// "Album number 0" when ids are handed out in order.
CAlbum MakeAlbum(int number)
{
  CAlbum album;
  album.strAlbum = "Album number " + std::to_string(number);
  album.genre = {"Rock", "Alternative"};
  album.iYear = 2000;
  album.artistCredits = {CArtistCredit("Singer " + std::to_string(number % 300), "", " & "),
                         CArtistCredit("Guest " + std::to_string(number % 50), "", "")};
  const std::string folder = "/music/library/artist " + std::to_string(number % 200) + "/album " +
                             std::to_string(number) + "/";
  for (int s = 1; s <= SongsPerAlbum; ++s)
  {
    CSong song;
    song.strFileName = folder + std::to_string(s) + " - a song.flac";
    song.strTitle = "Song title " + std::to_string(s);
    song.iTrack = s;
    song.iDuration = 200;
    song.iYear = 2000;
    song.genre = {"Rock", "Alternative"};
    song.artistCredits = album.artistCredits;
    album.songs.push_back(song);
  }
  return album;
}

// What a read gives, the same for both sides.
long Count(int songs, int songCredits, int albumCredits, int infoSongs)
{
  return songs * 1000L + songCredits * 10L + albumCredits + infoSongs;
}

// Walking the songs to add up their credits makes the total depend on the nested records too, and
// not just on the album having been found.
long ReadOurs(CMusicDatabase& db)
{
  long total = 0;
  for (int id = 1; id <= Albums; ++id)
  {
    CAlbum album;
    if (!db.GetAlbum(id, album, true))
      abort();
    int credits = 0;
    for (const CSong& song : album.songs)
      credits += static_cast<int>(song.artistCredits.size());
    total += Count(static_cast<int>(album.songs.size()), credits,
                   static_cast<int>(album.artistCredits.size()),
                   static_cast<int>(album.infoSongs.size()));
  }
  return total;
}

// CreditAt fills this by position in a braced list, so the order of the fields is part of its
// contract.
struct PlainCredit
{
  int idArtist = 0;
  std::string name;
  std::string musicBrainzId;
  bool featured = false;
  std::string joinPhrase;
};

// Serves both for the album's songs, where SongAt fills the columns and the credits follow row by
// row, and for info songs, where only track, title and duration are set.
struct PlainSong
{
  int idSong = 0;
  std::string artists;
  std::vector<std::string> genres;
  std::string title;
  int track = 0;
  int duration = 0;
  int year = 0;
  std::string fileName;
  std::string musicBrainzTrackId;
  int timesPlayed = 0;
  int startOffset = 0;
  int endOffset = 0;
  std::string lastPlayed;
  char rating = 0;
  std::string comment;
  int idAlbum = 0;
  std::string album;
  bool compilation = false;
  std::string mood;
  std::string dateAdded;
  std::vector<PlainCredit> credits;
};

struct PlainAlbum
{
  int idAlbum = 0;
  std::string title;
  std::string musicBrainzId;
  std::string artists;
  std::vector<std::string> genres;
  int year = 0;
  std::vector<std::string> moods;
  std::vector<std::string> styles;
  std::vector<std::string> themes;
  std::string review;
  std::string label;
  std::string type;
  std::string image;
  int rating = 0;
  bool compilation = false;
  int timesPlayed = 0;
  std::string releaseType;
  std::string dateAdded;
  std::string lastPlayed;
  std::vector<PlainCredit> credits;
  std::vector<PlainSong> songs;
  std::vector<PlainSong> infoSongs;
};

// A NULL column becomes an empty string. The text is copied because SQLite's pointer is valid only
// until the next step, reset or type conversion on that row.
std::string Text(sqlite3_stmt* row, int column)
{
  const unsigned char* text = sqlite3_column_text(row, column);
  return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

// For "Rock / Alternative" the separator is found at 4, "Rock" is taken, and the search goes on
// from 7, which leaves "Alternative" for the final push. Text without a separator comes back as
// one item, and empty text as none.
std::vector<std::string> Split(const std::string& text)
{
  std::vector<std::string> items;
  if (text.empty())
    return items;
  size_t start = 0;
  for (size_t at = text.find(" / "); at != std::string::npos; at = text.find(" / ", start))
  {
    items.push_back(text.substr(start, at - start));
    start = at + 3;
  }
  items.push_back(text.substr(start));
  return items;
}

// The offset is that of the view's first column, an album or song id, so the artist id is one
// further on. Both artist views share this layout, which lets one function read either.
PlainCredit CreditAt(sqlite3_stmt* row, int o)
{
  return {sqlite3_column_int(row, o + 1), Text(row, o + 2), Text(row, o + 3),
          sqlite3_column_int(row, o + 4) != 0, Text(row, o + 5)};
}

PlainSong SongAt(sqlite3_stmt* row, int o)
{
  PlainSong song;
  song.idSong = sqlite3_column_int(row, o);
  song.artists = Text(row, o + 1);
  song.genres = Split(Text(row, o + 2));
  song.title = Text(row, o + 3);
  song.track = sqlite3_column_int(row, o + 4);
  song.duration = sqlite3_column_int(row, o + 5);
  song.year = sqlite3_column_int(row, o + 6);
  // The folder and the file name sit in separate columns, 43 and 33 when the song starts at 26,
  // and are joined into the full path.
  song.fileName = Text(row, o + 17) + Text(row, o + 7);
  song.musicBrainzTrackId = Text(row, o + 8);
  song.timesPlayed = sqlite3_column_int(row, o + 9);
  song.startOffset = sqlite3_column_int(row, o + 10);
  song.endOffset = sqlite3_column_int(row, o + 11);
  song.lastPlayed = Text(row, o + 12);
  const std::string rating = Text(row, o + 13);
  // Only the first character of the rating is kept, and the check avoids taking one from an empty
  // or NULL value.
  song.rating = rating.empty() ? '\0' : rating[0];
  song.comment = Text(row, o + 14);
  song.idAlbum = sqlite3_column_int(row, o + 15);
  song.album = Text(row, o + 16);
  song.compilation = sqlite3_column_int(row, o + 18) == 1;
  song.mood = Text(row, o + 21);
  song.dateAdded = Text(row, o + 22);
  return song;
}

PlainAlbum AlbumAt(sqlite3_stmt* row)
{
  PlainAlbum album;
  album.idAlbum = sqlite3_column_int(row, 0);
  album.title = Text(row, 1);
  album.musicBrainzId = Text(row, 2);
  album.artists = Text(row, 3);
  album.genres = Split(Text(row, 4));
  album.year = sqlite3_column_int(row, 5);
  album.moods = Split(Text(row, 6));
  album.styles = Split(Text(row, 7));
  album.themes = Split(Text(row, 8));
  album.review = Text(row, 9);
  album.label = Text(row, 10);
  album.type = Text(row, 11);
  album.image = Text(row, 12);
  album.rating = sqlite3_column_int(row, 13);
  album.compilation = sqlite3_column_int(row, 14) == 1;
  album.timesPlayed = sqlite3_column_int(row, 15);
  album.releaseType = Text(row, 16);
  album.dateAdded = Text(row, 17);
  album.lastPlayed = Text(row, 18);
  return album;
}

long ReadPlain(sqlite3* db)
{
  sqlite3_stmt* statement = nullptr;
  // Prepared once and bound anew for each album. The star selections put the album at column 0,
  // its artists at 19, songs at 26, song artists at 49 and info songs at 56, so a column added to
  // one of the views shifts the numbers used below.
  if (sqlite3_prepare_v2(
          db,
          "SELECT albumview.*,albumartistview.*,songview.*,songartistview.*,albuminfosong.*   "
          "FROM albumview   LEFT JOIN albumartistview ON albumview.idAlbum = "
          "albumartistview.idAlbum   JOIN songview ON albumview.idAlbum = songview.idAlbum   "
          "LEFT JOIN songartistview ON songview.idSong = songartistview.idSong   LEFT JOIN "
          "albuminfosong ON albumview.idAlbum = albuminfosong.idAlbumInfo   WHERE "
          "albumview.idAlbum = ?   ORDER BY albumartistview.iOrder, songview.iTrack, "
          "songartistview.iOrder",
          -1, &statement, nullptr) != SQLITE_OK)
    abort();
  long total = 0;
  for (int id = 1; id <= Albums; ++id)
  {
    sqlite3_bind_int(statement, 1, id);
    PlainAlbum album;
    bool first = true;
    // The join multiplies its parts: 2 album artists, 12 songs and 2 song artists give 48 rows for
    // one album. The sets let each record through only the first time its id turns up.
    std::set<int> artists;
    std::set<int> songs;
    std::set<std::pair<int, int>> songArtists;
    std::set<int> infoSongs;
    while (sqlite3_step(statement) == SQLITE_ROW)
    {
      // This assignment replaces the whole album, so it has to come before anything is appended to
      // its lists.
      if (first)
        album = AlbumAt(statement);
      first = false;
      if (artists.insert(sqlite3_column_int(statement, 20)).second)
        album.credits.push_back(CreditAt(statement, 19));
      // The song must be added before its credits are handled, since the loop below looks for it
      // in the list. The first row of a song brings both.
      if (songs.insert(sqlite3_column_int(statement, 26)).second)
        album.songs.push_back(SongAt(statement, 26));
      // The pair is song id and artist id. The artist id alone would not do, because the same
      // singer is credited on all 12 songs.
      const std::pair<int, int> link(sqlite3_column_int(statement, 49),
                                     sqlite3_column_int(statement, 50));
      if (songArtists.insert(link).second)
      {
        const PlainCredit credit = CreditAt(statement, 49);
        for (PlainSong& song : album.songs)
          if (song.idSong == link.first)
            song.credits.push_back(credit);
      }
      if (infoSongs.insert(sqlite3_column_int(statement, 56)).second)
      {
        PlainSong info;
        info.track = sqlite3_column_int(statement, 58);
        info.title = Text(statement, 59);
        info.duration = sqlite3_column_int(statement, 60);
        album.infoSongs.push_back(info);
      }
    }
    // A statement that has been stepped refuses new bindings until it is reset, so the next
    // album's id could not be bound without this.
    sqlite3_reset(statement);
    // The flag is still set only if no row came back, which means that the album does not exist.
    if (first)
      abort();
    int credits = 0;
    for (const PlainSong& song : album.songs)
      credits += static_cast<int>(song.credits.size());
    total += Count(static_cast<int>(album.songs.size()), credits,
                   static_cast<int>(album.credits.size()),
                   static_cast<int>(album.infoSongs.size()));
  }
  sqlite3_finalize(statement);
  return total;
}

double g_ratio = 0;

void BM_GetAlbumAgainstPlainSqlite(benchmark::State& state)
{
  // Writing the library happens in this constructor, on the first call and before the timing
  // starts.
  static bench::CMusicBenchLibrary library("pemtar-musicreadbench", Albums, MakeAlbum);
  g_ratio = bench::TimeSideBySide(
      state, [] { return ReadPlain(library.plain); }, [] { return ReadOurs(library.ours); },
      "music_over_plain_time");
}
BENCHMARK(BM_GetAlbumAgainstPlainSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  CAdvancedSettings::GetInstance().Initialize();
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d albums of %d songs through CMusicDatabase::GetAlbum / plain SQLite time = "
                "%.2f (goal <= 1.3)\n",
                Albums, SongsPerAlbum, g_ratio);
  });
}

// Storing 2,000 albums of 12 songs (two artists and two genres each)
// through the record form of CMusicDatabase::AddAlbum, against the plain
// SQLite C interface with prepared statements writing the same rows with the
// same look-ups before each insert, one transaction per album, in the same
// run. Each side starts from empty tables in a library of its own. Prints
// the time ratio of the two.

#include "BenchMain.h"
#include "SideBySide.h"
#include "SqliteRows.h"
#include "database/Dataset.h"
#include "music/database/MusicDatabase.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

// Both sides build the same rows from a few small name functions of the album and song number, so
// a change to one of them changes both workloads together. StoreOurs turns them into CAlbum
// objects, while StorePlain binds the same strings to prepared statements on its own SQLite
// handle. Each store function empties its tables first, so it can be run again and again on the
// one static Libraries object. The benchmark leaves its result in g_ratio, which main prints after
// the run.
constexpr int Albums = 2000;
constexpr int SongsPerAlbum = 12;
// Both sides empty their library by walking this list, so a table that the store functions write
// to has to be named here, or its rows would carry over into the next run.
const char* const Tables[] = {"song",         "album",      "artist",        "path",
                              "genre",        "song_genre", "album_genre",   "song_artist",
                              "album_artist", "cue",        "albuminfosong", "art"};

// Deriving gives the benchmark access to the dataset and the id caches, which a run needs in order
// to start clean.
class CBenchMusicDatabase : public CMusicDatabase
{
public:
  void Empty()
  {
    for (const char* table : Tables)
      m_dataset->Exec(std::string("DELETE FROM ") + table);
    // Ids remembered from the previous run would point at rows just deleted, so the caches have to
    // go along with the rows.
    ClearIdCaches();
  }
};

void MakeLibrary(CMusicDatabase& db, const testsupport::CTempFolder& folder)
{
  CDbConnectionSettings settings;
  settings.host = folder.Folder();
  if (!db.Update(settings))
    abort();
}

std::string AlbumTitle(int album)
{
  return "Album number " + std::to_string(album);
}

// Album 201 lies in "/music/library/artist 1/album 201/". The album number is part of the path, so
// no two albums share a folder, and the closing slash lets SongFile be appended directly.
std::string Folder(int album)
{
  return "/music/library/artist " + std::to_string(album % 200) + "/album " +
         std::to_string(album) + "/";
}

std::string SongFile(int song)
{
  return std::to_string(song) + " - a song.flac";
}

std::string SongTitle(int song)
{
  return "Song title " + std::to_string(song);
}

const char* const Genres[] = {"Rock", "Alternative"};

// There are 300 singers for 2,000 albums, so from album 300 on the artist look-up finds a row
// instead of adding one. Guests repeat sooner, after 50 albums.
std::string Singer(int album)
{
  return "Singer " + std::to_string(album % 300);
}

std::string Guest(int album)
{
  return "Guest " + std::to_string(album % 50);
}

CAlbum MakeAlbum(int number)
{
  CAlbum album;
  album.strAlbum = AlbumTitle(number);
  album.genre = {Genres[0], Genres[1]};
  album.iYear = 2000;
  // The third argument is the text that joins a credit to the next one, which gives "Singer 7 &
  // Guest 7" for album 7. StorePlain spells out the same string by hand, so the two must change
  // together.
  album.artistCredits = {CArtistCredit(Singer(number), "", " & "),
                         CArtistCredit(Guest(number), "", "")};
  for (int s = 1; s <= SongsPerAlbum; ++s)
  {
    CSong song;
    song.strFileName = Folder(number) + SongFile(s);
    song.strTitle = SongTitle(s);
    song.iTrack = s;
    // The duration of 200 and the year 2000 also stand as literals in StorePlain's song insert.
    song.iDuration = 200;
    song.iYear = 2000;
    song.genre = {Genres[0], Genres[1]};
    song.artistCredits = album.artistCredits;
    album.songs.push_back(song);
  }
  return album;
}

// Returns the sum of the song ids, which are read back from the album object after AddAlbum has
// filled them in. With ids running from 1 to 24,000 the sum is 288,012,000, which still fits a
// 32-bit long.
long StoreOurs(CBenchMusicDatabase& db)
{
  db.Empty();
  long songs = 0;
  for (int a = 0; a < Albums; ++a)
  {
    CAlbum album = MakeAlbum(a);
    db.AddAlbum(album);
    for (const CSong& song : album.songs)
      songs += song.idSong;
  }
  return songs;
}

using bench::Statement;

// Keeps the row-by-row pattern of look up, then insert if absent, even where the generated data
// makes the outcome predictable. Returns the same kind of id sum as StoreOurs.
long StorePlain(sqlite3* db)
{
  for (const char* table : Tables)
    sqlite3_exec(db, (std::string("DELETE FROM ") + table).c_str(), nullptr, nullptr, nullptr);
  // The generated titles and names hold no wildcard characters, so LIKE acts here as a comparison
  // that ignores ASCII case: "Album number 1" does not match "Album number 10".
  Statement findAlbum(db, "SELECT idAlbum FROM album WHERE strArtists LIKE ? ESCAPE '!' AND "
                          "strAlbum LIKE ? ESCAPE '!' AND strMusicBrainzAlbumID IS NULL");
  Statement addAlbum(db, "insert into album (idAlbum, strAlbum, strMusicBrainzAlbumID, "
                         "strArtists, strGenres, iYear, bCompilation, strReleaseType) values( "
                         "NULL, ?, NULL, ?, ?, ?, 0, 'album')");
  Statement findArtist(db, "SELECT idArtist FROM artist WHERE strArtist LIKE ? ESCAPE '!'");
  Statement addArtist(db, "INSERT INTO artist (idArtist, strArtist, strMusicBrainzArtistID) "
                          "VALUES( NULL, ?, NULL )");
  Statement albumArtist(db, "replace into album_artist (idArtist, idAlbum, strArtist, "
                            "strJoinPhrase, boolFeatured, iOrder) values(?,?,?,?,?,?)");
  Statement songArtist(db, "replace into song_artist (idArtist, idSong, strArtist, "
                           "strJoinPhrase, boolFeatured, iOrder) values(?,?,?,?,?,?)");
  Statement findPath(db, "select idPath from path where strPath=?");
  Statement addPath(db, "insert into path (idPath, strPath) values( NULL, ? )");
  Statement findGenre(db, "select idGenre from genre where strGenre like ? ESCAPE '!'");
  Statement addGenre(db, "insert into genre (idGenre, strGenre) values( NULL, ? )");
  Statement findSong(db, "SELECT idSong FROM song WHERE idAlbum=? AND strFileName=? AND "
                         "strTitle=? AND iTrack=? AND strMusicBrainzTrackID IS NULL");
  // Duration and year are literals in the middle of the list, so the placeholders run album, path,
  // artists, genres, title, track, and the file name is number 7.
  Statement addSong(db, "INSERT INTO song (idSong,idAlbum,idPath,strArtists,strGenres,strTitle,"
                        "iTrack,iDuration,iYear,strFileName,strMusicBrainzTrackID,iTimesPlayed,"
                        "iStartOffset,iEndOffset,lastplayed,rating,comment,mood) values (NULL, "
                        "?, ?, ?, ?, ?, ?, 200, 2000, ?, NULL, 0, 0, 0, NULL, '0', '', '')");
  Statement songGenre(db, "replace into song_genre (idGenre, idSong, iOrder) values(?,?,?)");
  Statement albumGenre(db, "replace into album_genre (idGenre, idAlbum, iOrder) values(?,?,?)");
  Statement dateAdded(db, "UPDATE song SET dateAdded=? WHERE idSong=?");
  Statement findCue(db, "SELECT * FROM cue WHERE idPath=? AND strFileName=?");

  // A negative id from One means that no row was found. The new id must be read straight after the
  // insert, on the same connection, because the next insert replaces it.
  const auto findOrAdd = [db](Statement& find, Statement& add, const std::string& value) {
    long long id = find.Text(1, value).One();
    if (id < 0)
    {
      add.Text(1, value).Run();
      id = sqlite3_last_insert_rowid(db);
    }
    return id;
  };
  const std::string genreText = std::string(Genres[0]) + " / " + Genres[1];
  long songs = 0;
  for (int a = 0; a < Albums; ++a)
  {
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    const std::string artists = Singer(a) + " & " + Guest(a);
    const std::string title = AlbumTitle(a);
    long long idAlbum = findAlbum.Text(1, artists).Text(2, title).One();
    if (idAlbum < 0)
    {
      addAlbum.Text(1, title).Text(2, artists).Text(3, genreText).Int(4, 2000).Run();
      idAlbum = sqlite3_last_insert_rowid(db);
    }
    const std::string names[] = {Singer(a), Guest(a)};
    // The join text belongs to the credit before it, so the last credit has none.
    const std::string joins[] = {" & ", ""};
    for (int i = 0; i < 2; ++i)
    {
      const long long idArtist = findOrAdd(findArtist, addArtist, names[i]);
      albumArtist.Int(1, idArtist).Int(2, idAlbum).Text(3, names[i]).Text(4, joins[i]);
      albumArtist.Int(5, i > 0).Int(6, i).Run();
    }
    for (int s = 1; s <= SongsPerAlbum; ++s)
    {
      // The folder is looked up twice for each song, here and before the cue query. Of the 24
      // look-ups for one album only the first inserts a row.
      const long long idPath = findOrAdd(findPath, addPath, Folder(a));
      const std::string file = SongFile(s);
      const std::string songTitle = SongTitle(s);
      long long idSong = findSong.Int(1, idAlbum).Text(2, file).Text(3, songTitle).Int(4, s).One();
      if (idSong < 0)
      {
        addSong.Int(1, idAlbum).Int(2, idPath).Text(3, artists).Text(4, genreText);
        addSong.Text(5, songTitle).Int(6, s).Text(7, file).Run();
        idSong = sqlite3_last_insert_rowid(db);
      }
      for (int g = 0; g < 2; ++g)
      {
        const long long idGenre = findOrAdd(findGenre, addGenre, Genres[g]);
        songGenre.Int(1, idGenre).Int(2, idSong).Int(3, g).Run();
        // The album's genre links are written again for each song, so an album makes 24 of these
        // writes for its two genres.
        albumGenre.Int(1, idGenre).Int(2, idAlbum).Int(3, g).Run();
      }
      dateAdded.Text(1, CDateTime::GetCurrentDateTime().GetAsDBDateTime()).Int(2, idSong).Run();
      for (int i = 0; i < 2; ++i)
      {
        const long long idArtist = findOrAdd(findArtist, addArtist, names[i]);
        songArtist.Int(1, idArtist).Int(2, idSong).Text(3, names[i]).Text(4, joins[i]);
        songArtist.Int(5, i > 0).Int(6, i).Run();
      }
      const long long idCuePath = findOrAdd(findPath, addPath, Folder(a));
      // Only the cost of the query matters here. The cue table was emptied at the start and
      // nothing in this function fills it.
      findCue.Int(1, idCuePath).Text(2, file).One();
      songs += idSong;
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  }
  return songs;
}

// The folders are declared before the database, so they are destroyed after it. The destructor
// body closes the plain handle before either goes.
struct Libraries
{
  testsupport::CTempFolder oursFolder{"pemtar-musicbench"};
  testsupport::CTempFolder plainFolder{"pemtar-musicbench-raw"};
  CBenchMusicDatabase ours;
  sqlite3* plain = nullptr;

  Libraries()
  {
    MakeLibrary(ours, oursFolder);
    // The plain side gets the same schema, made by the same class.
    CMusicDatabase schema;
    MakeLibrary(schema, plainFolder);
    // The schema object is only needed to create the file, and is closed before the plain handle
    // opens it.
    schema.Close();
    if (sqlite3_open(plainFolder.Path("ZeZovod56.db").c_str(), &plain) != SQLITE_OK)
      abort();
  }
  ~Libraries() { sqlite3_close(plain); }
};

double g_ratio = 0;

void BM_AddAlbumAgainstPlainSqlite(benchmark::State& state)
{
  // Google Benchmark may call this function several times while it settles on an iteration count.
  // A static object is set up once, and the captureless lambdas can reach it.
  static Libraries libraries;
  g_ratio = bench::TimeSideBySide(
      state, [] { return StorePlain(libraries.plain); }, [] { return StoreOurs(libraries.ours); },
      "music_over_plain_time");
}
BENCHMARK(BM_AddAlbumAgainstPlainSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  CAdvancedSettings::GetInstance().Initialize();
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d albums of %d songs through CMusicDatabase::AddAlbum / plain SQLite time = "
                "%.2f (goal <= 1.5)\n",
                Albums, SongsPerAlbum, g_ratio);
  });
}

// A single-file export of a music library of 5,000 scraped albums and 2,000
// scraped artists through CMusicDatabase::ExportToXML, against a bare
// TinyXML writer of the same elements from plain SQLite rows, in the same
// run. Each side writes its document, which is then read back to count its
// albums and artists. Prints the time ratio of the two.

#include "BenchMain.h"
#include "SideBySide.h"
#include "music/database/MusicDatabase.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <tinyxml.h>

namespace
{

// The library is filled with direct SQL instead of the music database's own writers, and both
// exporters then read that one file. ExportRaw builds a whole TinyXML document in memory, with a
// handful of prepared statements run again for each album and artist. Both sides end in
// CountItems, so loading the finished file is part of what each one does. A complete export counts
// 7,000 items, the sum of these two constants.
constexpr int Albums = 5000;
constexpr int Artists = 2000;

// Owns the folder, the music database and a second, plain connection to the same file. The folder
// is declared first and so outlives both connections.
struct Library
{
  testsupport::CTempFolder folder{"pemtar-musicexportbench"};
  CMusicDatabase music;
  sqlite3* raw = nullptr;

  void Exec(const char* sql) const { sqlite3_exec(raw, sql, nullptr, nullptr, nullptr); }

  Library()
  {
    // The file system wiring and the settings are set up here, not in main, so they are in place
    // before the database is first used.
    testsupport::WireVfs();
    CAdvancedSettings::GetInstance().Initialize();
    CDbConnectionSettings settings;
    settings.host = folder.Folder();
    // Update creates the tables, which must exist before the inserts below can be prepared.
    if (!music.Update(settings))
      abort();
    if (sqlite3_open(folder.Path("ZeZovod56.db").c_str(), &raw) != SQLITE_OK)
      abort();
    // One transaction around the whole fill spares SQLite a commit for each of the many thousand
    // inserts.
    Exec("BEGIN");
    sqlite3_stmt* statement = nullptr;
    // Ids are bound explicitly so that the album loop can work out an artist's id without a
    // look-up. The value in lastScraped matters, since the queries in ExportRaw pass over rows
    // where it is NULL.
    sqlite3_prepare_v2(raw,
                       "INSERT INTO artist (idArtist, strArtist, strGenres, strBiography, "
                       "strBorn, lastScraped) VALUES (?, ?, 'Rock / Pop', 'A life long enough to "
                       "be a biography.', '1970', '2020-01-01 00:00:00')",
                       -1, &statement, nullptr);
    for (int a = 1; a <= Artists; ++a)
    {
      sqlite3_bind_int(statement, 1, a);
      // The string is a temporary that is gone before the step, so SQLite has to take its own
      // copy.
      sqlite3_bind_text(statement, 2, ("Artist " + std::to_string(a)).c_str(), -1,
                        SQLITE_TRANSIENT);
      sqlite3_step(statement);
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(raw,
                       "INSERT INTO album (idAlbum, strAlbum, strArtists, strGenres, iYear, "
                       "strMoods, strStyles, strReview, strLabel, iRating, lastScraped, "
                       "strReleaseType) VALUES (?1, ?2, ?3, 'Rock', 2000, 'Calm', 'Indie', 'A "
                       "review long enough to be a review.', 'Label', 4, '2020-01-01 00:00:00', "
                       "'album')",
                       -1, &statement, nullptr);
    sqlite3_stmt* link = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO album_artist (idArtist, idAlbum, strJoinPhrase, boolFeatured, "
                       "iOrder, strArtist) VALUES (?, ?, '', 0, 0, ?)",
                       -1, &link, nullptr);
    sqlite3_stmt* path = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO path (idPath, strPath) VALUES (?, ?)", -1, &path, nullptr);
    sqlite3_stmt* song = nullptr;
    // The numbered placeholder uses one value for song, album and path, so album 5 has the single
    // song 5 in path 5.
    sqlite3_prepare_v2(raw,
                       "INSERT INTO song (idSong, idAlbum, idPath, strTitle, iTrack, strFileName) "
                       "VALUES (?1, ?1, ?1, 'Song', 1, '1.flac')",
                       -1, &song, nullptr);
    for (int i = 1; i <= Albums; ++i)
    {
      // Albums go round the artists in turn: album 2,000 belongs to artist 2,000 and album 2,001
      // to artist 1 again. Artists 1 to 1,000 end up with three albums and the others with two.
      const int artist = 1 + (i - 1) % Artists;
      const std::string artistName = "Artist " + std::to_string(artist);
      sqlite3_bind_int(statement, 1, i);
      sqlite3_bind_text(statement, 2, ("Album " + std::to_string(i)).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(statement, 3, artistName.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(statement);
      sqlite3_reset(statement);
      sqlite3_bind_int(link, 1, artist);
      sqlite3_bind_int(link, 2, i);
      sqlite3_bind_text(link, 3, artistName.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(link);
      sqlite3_reset(link);
      sqlite3_bind_int(path, 1, i);
      sqlite3_bind_text(
          path, 2, ("/music/" + std::to_string(artist) + "/" + std::to_string(i) + "/").c_str(), -1,
          SQLITE_TRANSIENT);
      sqlite3_step(path);
      sqlite3_reset(path);
      sqlite3_bind_int(song, 1, i);
      sqlite3_step(song);
      sqlite3_reset(song);
    }
    // Statements left open would keep sqlite3_close from closing the connection later on.
    for (sqlite3_stmt* s : {statement, link, path, song})
      sqlite3_finalize(s);
    Exec("COMMIT");
    if (!music.Open())
      abort();
  }
  ~Library()
  {
    music.Close();
    sqlite3_close(raw);
  }
};

// The album and artist elements directly under the root.
long CountItems(const std::string& path)
{
  TiXmlDocument doc;
  if (!doc.LoadFile(path.c_str()) || doc.RootElement() == nullptr)
    return 0;
  long count = 0;
  for (const TiXmlElement* e = doc.RootElement()->FirstChildElement(); e != nullptr;
       e = e->NextSiblingElement())
    count += e->ValueStr() == "album" || e->ValueStr() == "artist" ? 1 : 0;
  return count;
}

// InsertEndChild stores a copy of the node it is given, so the local element and text may go out
// of scope. A NULL column gives an element with empty text.
void AddText(TiXmlNode& parent, const char* name, const unsigned char* value)
{
  TiXmlElement element(name);
  TiXmlText text(value != nullptr ? reinterpret_cast<const char*>(value) : "");
  element.InsertEndChild(text);
  parent.InsertEndChild(element);
}

// Lets plain strings go through AddText, which takes the type that SQLite's text columns have. It
// copies nothing, so the string has to live until the call is over.
const unsigned char* Text(const char* text)
{
  return reinterpret_cast<const unsigned char*>(text);
}

// The album and artist elements with their children, credits, tracks,
// folders and discographies from the same rows the library reads.
long ExportRaw(Library& lib)
{
  TiXmlDocument doc;
  doc.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "yes"));
  // The returned pointer is to the copy inside the document, which is the one the albums and
  // artists must be added to.
  TiXmlNode* root = doc.InsertEndChild(TiXmlElement("musicdb"));
  sqlite3_stmt* albums = nullptr;
  sqlite3_stmt* credits = nullptr;
  sqlite3_stmt* tracks = nullptr;
  sqlite3_stmt* folder = nullptr;
  sqlite3_prepare_v2(lib.raw,
                     "SELECT albumview.* FROM album JOIN albumview ON album.idAlbum = "
                     "albumview.idAlbum WHERE album.lastScraped IS NOT NULL",
                     -1, &albums, nullptr);
  sqlite3_prepare_v2(lib.raw, "SELECT * FROM albumartistview WHERE idAlbum=? ORDER BY iOrder", -1,
                     &credits, nullptr);
  sqlite3_prepare_v2(lib.raw, "SELECT * FROM albuminfosong WHERE idAlbumInfo=? ORDER BY iTrack", -1,
                     &tracks, nullptr);
  sqlite3_prepare_v2(lib.raw,
                     "SELECT DISTINCT strPath FROM song JOIN path ON song.idPath = path.idPath "
                     "WHERE song.idAlbum=?",
                     -1, &folder, nullptr);
  const int columns = sqlite3_column_count(albums);
  while (sqlite3_step(albums) == SQLITE_ROW)
  {
    const int id = sqlite3_column_int(albums, 0);
    TiXmlElement album("album");
    // Column 0 is the id, which is used for the look-ups and not written. The other columns become
    // elements named after themselves, so the output follows the view's definition.
    for (int c = 1; c < columns; ++c)
      AddText(album, sqlite3_column_name(albums, c), sqlite3_column_text(albums, c));
    sqlite3_bind_int(folder, 1, id);
    // Only the first folder is taken. In this library each album has exactly one.
    if (sqlite3_step(folder) == SQLITE_ROW)
      AddText(album, "path", sqlite3_column_text(folder, 0));
    // The inner statements are reset after each use, because the next album's id can't be bound to
    // one that is still in mid-run.
    sqlite3_reset(folder);
    sqlite3_bind_int(credits, 1, id);
    while (sqlite3_step(credits) == SQLITE_ROW)
    {
      TiXmlElement credit("albumArtistCredits");
      AddText(credit, "artist", sqlite3_column_text(credits, 2));
      AddText(credit, "musicBrainzArtistID", sqlite3_column_text(credits, 3));
      AddText(credit, "joinphrase", sqlite3_column_text(credits, 5));
      AddText(credit, "featuring", Text(sqlite3_column_int(credits, 4) ? "true" : "false"));
      album.InsertEndChild(credit);
    }
    sqlite3_reset(credits);
    sqlite3_bind_int(tracks, 1, id);
    // The library holds no such tracks, so here this costs one empty query for each album. The
    // same goes for the discography and art queries of the artists.
    while (sqlite3_step(tracks) == SQLITE_ROW)
    {
      TiXmlElement track("track");
      AddText(track, "title", sqlite3_column_text(tracks, 3));
      album.InsertEndChild(track);
    }
    sqlite3_reset(tracks);
    // The album is copied into the document with its whole subtree, so anything added to the local
    // element after this point would not be written.
    root->InsertEndChild(album);
  }

  sqlite3_stmt* artistFolder = nullptr;
  sqlite3_prepare_v2(lib.raw,
                     "SELECT strPath FROM album_artist JOIN song ON album_artist.idAlbum = "
                     "song.idAlbum JOIN path ON song.idPath = path.idPath WHERE "
                     "album_artist.idArtist = ? GROUP BY song.idPath",
                     -1, &artistFolder, nullptr);
  sqlite3_stmt* artists = nullptr;
  sqlite3_stmt* discography = nullptr;
  sqlite3_stmt* art = nullptr;
  sqlite3_prepare_v2(lib.raw,
                     "SELECT artistview.* FROM artist JOIN artistview ON artist.idArtist = "
                     "artistview.idArtist WHERE artist.lastScraped IS NOT NULL",
                     -1, &artists, nullptr);
  sqlite3_prepare_v2(lib.raw, "SELECT strAlbum, strYear FROM discography WHERE idArtist=?", -1,
                     &discography, nullptr);
  sqlite3_prepare_v2(lib.raw, "SELECT type, url FROM art WHERE media_id=? AND media_type='artist'",
                     -1, &art, nullptr);
  const int artistColumns = sqlite3_column_count(artists);
  while (sqlite3_step(artists) == SQLITE_ROW)
  {
    const int id = sqlite3_column_int(artists, 0);
    TiXmlElement artist("artist");
    for (int c = 1; c < artistColumns; ++c)
      AddText(artist, sqlite3_column_name(artists, c), sqlite3_column_text(artists, c));
    sqlite3_bind_int(artistFolder, 1, id);
    // Steps through all the artist's folders and keeps the last one read, so for artist 1 three
    // rows are visited. It is a string of its own because SQLite's text does not outlast the next
    // step, and it stays empty for an artist without songs.
    std::string common;
    while (sqlite3_step(artistFolder) == SQLITE_ROW)
      common = reinterpret_cast<const char*>(sqlite3_column_text(artistFolder, 0));
    AddText(artist, "path", Text(common.c_str()));
    sqlite3_reset(artistFolder);
    sqlite3_bind_int(discography, 1, id);
    while (sqlite3_step(discography) == SQLITE_ROW)
    {
      TiXmlElement entry("album");
      AddText(entry, "title", sqlite3_column_text(discography, 0));
      AddText(entry, "year", sqlite3_column_text(discography, 1));
      artist.InsertEndChild(entry);
    }
    sqlite3_reset(discography);
    sqlite3_bind_int(art, 1, id);
    // The kind of art becomes the element's name and its address the text.
    while (sqlite3_step(art) == SQLITE_ROW)
      AddText(artist, reinterpret_cast<const char*>(sqlite3_column_text(art, 0)),
              sqlite3_column_text(art, 1));
    sqlite3_reset(art);
    root->InsertEndChild(artist);
  }
  // The connection outlives this call, so the eight statements have to be released here or they
  // would pile up with each run.
  for (sqlite3_stmt* s : {albums, credits, tracks, folder, artistFolder, artists, discography, art})
    sqlite3_finalize(s);
  const std::string path = lib.folder.Path("raw.xml");
  // The same file name is used each time, so a later run replaces the document of the one before.
  doc.SaveFile(path.c_str());
  return CountItems(path);
}

double g_ratio = 0;

void BM_ExportAgainstTinyXml(benchmark::State& state)
{
  static Library lib;
  // Kept in the library's folder beside raw.xml, under another name so that neither side
  // overwrites the other's document. The lambda holds a reference to this local, so it must not be
  // called after the function returns.
  const std::string target = lib.folder.Path("musicdb.xml");
  g_ratio = bench::TimeSideBySide(
      state, [] { return ExportRaw(lib); },
      [&target] {
        lib.music.ExportToXML(target, true, false, false);
        return CountItems(target);
      },
      "export_over_tinyxml_time");
}
// A fixed count of one keeps Google Benchmark from repeating this long export to reach a minimum
// time.
BENCHMARK(BM_ExportAgainstTinyXml)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\nExportToXML of %d albums and %d artists / bare TinyXML writer time = %.2f "
                "(goal <= 1.5)\n",
                Albums, Artists, g_ratio);
  });
}

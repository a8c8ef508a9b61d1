// The AudioLibrary methods answered through the program's wiring and an
// in-process transport, over a library the music database's writers stored
// in the profile; the sqlite3 tool is the oracle for what an edit wrote, and
// every reply is held to its method's "returns" by jsonschema.

#include "jsonrpc/methods/AudioLibraryMethods.h"
#include "application/ServiceWiring.h"
#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Util.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "database/test/SqliteTool.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/RpcCore.h"
#include "jsonrpc/methods/test/MethodsTestSupport.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/ToolRunner.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using JSONRPC::AudioLibraryMethods;

using jsonrpcmethodstest::Compact;
using jsonrpcmethodstest::Json;

// Keeps the order of the array, so comparing the result with a list of names also checks the
// sorting of a reply.
std::vector<std::string> Labels(const CVariant& array)
{
  std::vector<std::string> out;
  for (auto it = array.arrayBegin(); it != array.arrayEnd(); ++it)
    out.push_back((*it)["label"].asString());
  return out;
}

// One song to store. Titles must be unique over the albums, since they name the file and are the
// key of m_songs.
struct SongSpec
{
  const char* title;
  // Disc number times 65536 plus the track on that disc: 2 * 65536 + 9 is disc 2, track 9, while a
  // plain 3 carries no disc.
  int track;
  const char* genre;
  const char* artist;
};

// One album with its songs in the order they are stored. Some albums list them out of track order
// on purpose, so that a sorted answer cannot be mistaken for an unsorted one.
struct AlbumSpec
{
  const char* title;
  const char* artist;
  // Folder below "music/" that the song files are written to. It need not follow the artist:
  // Beta's single lies in Gamma/Lone.
  const char* folder;
  bool compilation;
  // Decides whether a plain GetAlbums lists the album: the Single appears only with
  // "includesingles", giving 5 albums instead of 4.
  CAlbum::ReleaseType type;
  // Must not be empty, because SetUp takes the album's genre from the front song.
  std::vector<SongSpec> songs;
};

// Three artists: Alpha with two albums (one of two discs), Beta, and Gamma
// only on songs, of the compilation and of Beta's single.
const std::vector<AlbumSpec> Albums = {
    {"First",
     "Alpha",
     "Alpha/First",
     false,
     CAlbum::Album,
     {{"Three", 3, "Rock", "Alpha"},
      {"One", 1, "Rock", "Alpha"},
      {"Two", 2, "Rock 'n' Roll%", "Alpha"}}},
    {"Second",
     "Alpha",
     "Alpha/Second",
     false,
     CAlbum::Album,
     {{"Late", 2 * 65536 + 9, "Jazz", "Alpha"}, {"Early", 65536 + 1, "Jazz", "Alpha"}}},
    {"Third",
     "Beta",
     "Beta/Third",
     false,
     CAlbum::Album,
     {{"Bee", 1, "Pop", "Beta"}, {"Sea", 2, "Pop", "Beta"}}},
    {"Mixed",
     "Various artists",
     "Mixed",
     true,
     CAlbum::Album,
     {{"Mix Beta", 1, "Pop", "Beta"}, {"Mix Gamma", 2, "Jazz", "Gamma"}}},
    {"Lone", "Beta", "Gamma/Lone", false, CAlbum::Single, {{"Lone", 1, "Pop", "Gamma"}}},
};

// Builds a fresh profile with settings, databases, JSON-RPC methods and the five albums above for
// each test. Tests send requests through Call, look at the stored rows through Sql, and turn names
// into ids with the maps filled here. Replies pile up in m_replies until a test holds them to the
// schemas.
class AudioLibraryMethodsTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    // The settings folder of the data directory is linked into the test's own roots before
    // Initialize, which is asserted right after.
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                                 Path("vrin/system/settings"));
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    // Has to come before the first Open: without it the library counts as not opened at start-up,
    // which one of the tests below brings about on purpose.
    CDatabaseManager::GetInstance().Initialize(false);
    // The method table belongs to the process and not to the fixture, so it is emptied before it
    // is filled again.
    JSONRPC::CRpcCore::Clear();
    JSONRPC::CRpcCore::Initialize();

    CMusicDatabase db;
    ASSERT_TRUE(db.Open());
    for (const AlbumSpec& spec : Albums)
    {
      CAlbum album;
      album.strAlbum = spec.title;
      album.artistCredits = {CArtistCredit(spec.artist, "")};
      album.bCompilation = spec.compilation;
      album.releaseType = spec.type;
      // Only the front song's genre goes into the album record, so First is stored with Rock
      // although one of its songs has another genre.
      album.genre = {spec.songs.front().genre};
      for (const SongSpec& s : spec.songs)
      {
        CSong song;
        // Creates an empty file and stores its path. The tag fields come from the table, not from
        // the file's content.
        song.strFileName = Write(std::string("music/") + spec.folder + "/" + s.title + ".flac", "");
        song.strTitle = s.title;
        song.iTrack = s.track;
        song.genre = {s.genre};
        song.artistCredits = {CArtistCredit(s.artist, "")};
        album.songs.push_back(song);
      }
      ASSERT_TRUE(db.AddAlbum(album));
      // AddAlbum fills the ids into the album and its songs, so they can be read only after it has
      // succeeded.
      m_albums[spec.title] = album.idAlbum;
      for (const CSong& song : album.songs)
        m_songs[song.strTitle] = song.idSong;
    }
    // Artists have no id in the album object; they come into being through the credits and are
    // looked up by name afterwards.
    m_artists = {{"Alpha", db.GetArtistByName("Alpha")},
                 {"Beta", db.GetArtistByName("Beta")},
                 {"Gamma", db.GetArtistByName("Gamma")}};
    db.Close();
  }

  // Takes things down in the reverse order of SetUp: the methods first, then the databases and
  // settings they use, and the folders last.
  void TearDown() override
  {
    JSONRPC::CRpcCore::Clear();
    CDatabaseManager::GetInstance().Deinitialize();
    CSettings::Get().Uninitialize();
    SpecialRootsTest::TearDown();
  }

  std::string Database() const { return Path("master/Database/ZeZovod56.db"); }
  // Runs the statement with the external tool, so an edit is not checked by the code that wrote
  // it. Columns are separated by \x1f, each row ends in \x1e, and a null column reads as the text
  // NULL. Expected values have to contain these marks.
  std::string Sql(const std::string& statement) const
  {
    return dbtest::Sqlite3(Database(), statement);
  }

  // The params text is pasted into the request as it stands, so it must be valid JSON already;
  // values with quotes or backslashes need escaping by the caller.
  CVariant Call(const std::string& method, const std::string& params)
  {
    const std::string request = R"({"jsonrpc":"2.0","id":1,"method":")" + method +
                                R"(","params":)" + params + "}";
    const std::string reply = m_transport.Handle(request);
    // Keeps the raw text along with the method name, because the schema to check against depends
    // on the method.
    m_replies.push_back({method, reply});
    return Json(reply);
  }

  // The codes tested for are those of JSON-RPC 2.0: -32602 for invalid parameters and -32603 for
  // an internal error.
  static int ErrorCode(const CVariant& reply)
  {
    return static_cast<int>(reply["error"]["code"].asInteger());
  }

  // Checks the replies gathered up to this point, so it belongs at the end of a test; a Call made
  // after it would go unchecked.
  void ExpectRepliesFitTheirSchemas()
  {
    jsonrpcmethodstest::ExpectRepliesFitTheirSchemas(m_transport, m_replies, Path("run.json"));
  }

  // Uses at(), which throws on a misspelt name; operator[] would add the name with id 0 and the
  // test would query a record that does not exist.
  std::string Id(const std::map<std::string, int>& ids, const std::string& name) const
  {
    return std::to_string(ids.at(name));
  }

  // Database ids by name, one map for each kind of record, since a name may occur in two kinds:
  // "Lone" is both an album and a song.
  std::map<std::string, int> m_albums;
  std::map<std::string, int> m_songs;
  std::map<std::string, int> m_artists;
  JSONRPC::CLocalTransport m_transport;
  jsonrpcmethodstest::Replies m_replies;
};

} // namespace

// The read methods' filters, options and pages, each against what the
// library holds.
TEST_F(AudioLibraryMethodsTest, QueriesListWhatTheFiltersName)
{
  const std::string jazz = R"({"and":[{"field":"genre","operator":"is","value":"Jazz"}]})";
  std::string pop = Sql("SELECT idGenre FROM genre WHERE strGenre='Pop'");
  // Drops the row mark \x1e from the tool's output, leaving bare digits that can be pasted into
  // the JSON filter.
  pop.pop_back();
  // The expected lists follow from the album table. Gamma is credited on songs only, so
  // "albumartistsonly" leaves it out. Jazz brings in "Various artists" through Mix Gamma on the
  // compilation. Leaving out singles makes 9 of the 10 songs, and the recently added albums are
  // the table read backwards.
  const struct
  {
    const char* method;
    std::string params;
    const char* key;
    std::vector<std::string> labels;
    // The number of matches before paging: limits 1 to 2 return Beta alone, yet the total stays 4.
    int total;
  } cases[] = {
      {"AudioLibrary.GetArtists",
       R"({"sort":{"method":"label"}})",
       "artists",
       {"Alpha", "Beta", "Gamma", "Various artists"},
       4},
      {"AudioLibrary.GetArtists",
       R"({"albumartistsonly":true,"sort":{"method":"label"}})",
       "artists",
       {"Alpha", "Beta", "Various artists"},
       3},
      {"AudioLibrary.GetArtists",
       R"({"filter":{"genre":"Jazz"},"sort":{"method":"label"}})",
       "artists",
       {"Alpha", "Gamma", "Various artists"},
       3},
      {"AudioLibrary.GetArtists",
       R"({"sort":{"method":"label"},"filter":{"genreid":)" + pop + "}}",
       "artists",
       {"Beta", "Gamma", "Various artists"},
       3},
      {"AudioLibrary.GetArtists",
       R"({"limits":{"start":1,"end":2},"sort":{"method":"label"},"properties":["genre"]})",
       "artists",
       {"Beta"},
       4},
      {"AudioLibrary.GetAlbums", "{}", "albums", {"First", "Second", "Third", "Mixed"}, 4},
      {"AudioLibrary.GetAlbums",
       R"({"includesingles":true})",
       "albums",
       {"First", "Second", "Third", "Mixed", "Lone"},
       5},
      {"AudioLibrary.GetAlbums",
       R"({"filter":{"artistid":)" + Id(m_artists, "Alpha") + "}}",
       "albums",
       {"First", "Second"},
       2},
      {"AudioLibrary.GetSongs",
       R"({"filter":)" + jazz + R"(,"sort":{"method":"title"}})",
       "songs",
       {"Early", "Late", "Mix Gamma"},
       3},
      {"AudioLibrary.GetSongs",
       R"({"sort":{"method":"track"},"filter":{"albumid":)" + Id(m_albums, "First") + "}}",
       "songs",
       {"One", "Two", "Three"},
       3},
      {"AudioLibrary.GetSongs",
       R"({"includesingles":false,"limits":{"start":0,"end":2}})",
       "songs",
       {"Three", "One"},
       9},
      {"AudioLibrary.GetRecentlyAddedAlbums",
       "{}",
       "albums",
       {"Lone", "Mixed", "Third", "Second", "First"},
       5},
      {"AudioLibrary.GetRecentlyAddedSongs", R"({"albumlimit":1})", "songs", {"Lone"}, 1},
      {"AudioLibrary.GetGenres",
       R"({"properties":["title"],"sort":{"method":"label"}})",
       "genres",
       {"Jazz", "Pop", "Rock", "Rock 'n' Roll%"},
       4},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.method) + " " + c.params);
    const CVariant reply = Call(c.method, c.params);
    // Compares order as well as content. Cases without a sort rely on the stored order, as with
    // "Three" before "One".
    EXPECT_EQ(c.labels, Labels(reply["result"][c.key])) << Compact(reply);
    EXPECT_EQ(c.total, reply["result"]["limits"]["total"].asInteger()) << Compact(reply);
  }

  // With the compilation artists off, null follows the setting.
  CSettings::Get().SetBool(CSettings::SETTING_MUSICLIBRARY_SHOWCOMPILATIONARTISTS, false);
  const CVariant albumArtists = Call("AudioLibrary.GetArtists", R"({"albumartistsonly":null})");
  // An explicit false gives the full list to measure against. The comparison asks only that the
  // other list is shorter, not which artists are missing from it.
  const CVariant all = Call("AudioLibrary.GetArtists", R"({"albumartistsonly":false})");
  EXPECT_LT(albumArtists["result"]["artists"].size(), all["result"]["artists"].size())
      << Compact(albumArtists);

  // The artist's albums keep the option in their paths.
  const CVariant albums = Call("AudioLibrary.GetAlbums",
                               R"({"filter":{"artistid":)" + Id(m_artists, "Alpha") +
                                   R"(},"properties":["genreid","artist","artistid","title"]})");
  const CVariant& first = albums["result"]["albums"][0u];
  const CVariant songs = Call(
      "AudioLibrary.GetSongs",
      R"({"properties":["albumartistid","genreid","artist"],"filter":{"albumid":)" +
          Id(m_albums, "First") + "}}");
  const CVariant& one = songs["result"]["songs"][0u];
  EXPECT_EQ(m_artists["Alpha"], one["albumartistid"][0u].asInteger()) << Compact(one);
  // The song "One" has the single genre Rock. The album is expected to have two ids below, Rock
  // and Rock 'n' Roll%, although its own record was stored with Rock alone.
  EXPECT_EQ(1u, one["genreid"].size()) << Compact(one);
  // The album's genres are those of its songs.
  EXPECT_EQ(2u, first["genreid"].size()) << Compact(first);
  EXPECT_EQ("First", first["title"].asString());
  EXPECT_EQ(m_artists["Alpha"], first["artistid"][0u].asInteger()) << Compact(first);

  // Comparing the whole object shows two things: an artist without genres still answers the
  // requested property, as an empty array, and nothing comes along that was not asked for beyond
  // the name, id and label.
  const CVariant genre = Call("AudioLibrary.GetArtists", R"({"properties":["genre"]})");
  EXPECT_EQ(R"({"artist":"Alpha","artistid":)" + Id(m_artists, "Alpha") +
                R"(,"genre":[],"label":"Alpha"})",
            Compact(genre["result"]["artists"][0u]));
  ExpectRepliesFitTheirSchemas();
}

// Details of known ids; unknown ones are refused.
TEST_F(AudioLibraryMethodsTest, DetailsOfKnownAndUnknownIds)
{
  const CVariant artist = Call("AudioLibrary.GetArtistDetails",
                               R"({"artistid":)" + Id(m_artists, "Beta") + "}");
  EXPECT_EQ("Beta", artist["result"]["artistdetails"]["artist"].asString()) << Compact(artist);
  const CVariant album = Call("AudioLibrary.GetAlbumDetails",
                              R"({"albumid":)" + Id(m_albums, "Second") +
                                  R"(,"properties":["title","artist","genreid","year"]})");
  EXPECT_EQ("Second", album["result"]["albumdetails"]["title"].asString()) << Compact(album);
  // Late is stored with the track value 131081, that is 2 * 65536 + 9, and has to come back taken
  // apart as disc 2 and track 9.
  const CVariant song = Call("AudioLibrary.GetSongDetails",
                             R"({"songid":)" + Id(m_songs, "Late") +
                                 R"(,"properties":["title","track","disc","file","albumartist"]})");
  const CVariant& details = song["result"]["songdetails"];
  EXPECT_EQ(9, details["track"].asInteger()) << Compact(song);
  EXPECT_EQ(2, details["disc"].asInteger()) << Compact(song);
  EXPECT_EQ(Path("music/Alpha/Second/Late.flac"), details["file"].asString());
  EXPECT_EQ("Alpha", details["albumartist"][0u].asString()) << Compact(song);

  // The id 9999 is far above what five albums and ten songs can have reached, so it has the right
  // form but names no record.
  for (const auto& [method, key] : std::vector<std::pair<std::string, std::string>>{
           {"AudioLibrary.GetArtistDetails", "artistid"},
           {"AudioLibrary.GetAlbumDetails", "albumid"},
           {"AudioLibrary.GetSongDetails", "songid"}})
    EXPECT_EQ(-32602, ErrorCode(Call(method, R"({")" + key + R"(":9999})"))) << method;
  ExpectRepliesFitTheirSchemas();
}

// The library's art answers as "thumbnail" and "fanart": an album's own, a
// song's through its album, an artist's own; an item without art has none.
TEST_F(AudioLibraryMethodsTest, LibraryArtIsAnswered)
{
  // Neither image exists on disk. The test compares the addresses in the replies and does not load
  // a picture.
  const std::string cover = Path("music/Alpha/First/cover.jpg");
  const std::string face = Path("music/Alpha/face.png");
  {
    // The block ends the writing connection before the first request is sent.
    CMusicDatabase db;
    ASSERT_TRUE(db.Open());
    db.SetArtForItem(m_albums["First"], "album", "thumb", cover);
    db.SetArtForItem(m_artists["Alpha"], "artist", "fanart", face);
    db.Close();
  }
  const std::string coverUrl = CImageUrlUtils::GetWrappedImageURL(cover);
  const std::string faceUrl = CImageUrlUtils::GetWrappedImageURL(face);
  // The expected values come from the same helper the replies are compared with, so this makes
  // sure that it really wraps the path; otherwise a bare path on both sides could pass.
  ASSERT_TRUE(coverUrl.starts_with("image://")) << coverUrl;
  const struct
  {
    const char* method;
    std::string params;
    std::string path; // the member holding the one item
    const char* field;
    // Empty for the case without art: Beta's first album is Third, and only First was given a
    // cover.
    std::string expected;
  } cases[] = {
      {"AudioLibrary.GetAlbums", R"({"properties":["thumbnail"],"limits":{"end":1}})", "albums",
       "thumbnail", coverUrl},
      {"AudioLibrary.GetAlbums",
       R"({"properties":["thumbnail"],"filter":{"artistid":)" + Id(m_artists, "Beta") + "}}",
       "albums", "thumbnail", ""},
      {"AudioLibrary.GetAlbumDetails",
       R"({"properties":["thumbnail"],"albumid":)" + Id(m_albums, "First") + "}", "albumdetails",
       "thumbnail", coverUrl},
      {"AudioLibrary.GetSongs",
       R"({"properties":["thumbnail"],"sort":{"method":"track"},"filter":{"albumid":)" +
           Id(m_albums, "First") + "}}",
       "songs", "thumbnail", coverUrl},
      {"AudioLibrary.GetSongDetails",
       R"({"properties":["thumbnail"],"songid":)" + Id(m_songs, "Two") + "}", "songdetails",
       "thumbnail", coverUrl},
      {"AudioLibrary.GetArtistDetails",
       R"({"properties":["fanart"],"artistid":)" + Id(m_artists, "Alpha") + "}", "artistdetails",
       "fanart", faceUrl},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.method) + " " + c.params);
    const CVariant reply = Call(c.method, c.params);
    const CVariant& found = reply["result"][c.path];
    // List methods answer an array and detail methods a single object; this takes the first entry
    // of the one or the object itself, so that one table serves both.
    const CVariant& item = found.isArray() ? found[0u] : found;
    EXPECT_EQ(c.expected, item[c.field].asString()) << Compact(reply);
  }
  ExpectRepliesFitTheirSchemas();
}

// Filter values reach SQL only as quoted values.
TEST_F(AudioLibraryMethodsTest, FilterValuesStayPlainValues)
{
  // The quotes would end an SQL string early if they were not escaped, and % is a wildcard in
  // LIKE. Exactly the one song with this genre may be found.
  const CVariant odd = Call("AudioLibrary.GetSongs", R"({"filter":{"genre":"Rock 'n' Roll%"}})");
  EXPECT_EQ((std::vector<std::string>{"Two"}), Labels(odd["result"]["songs"])) << Compact(odd);
  // The values go in through a short genre filter, a full rule and a short artist filter. Pasted
  // unescaped between quotes, the last would make the condition true for every row, so a total of
  // 0 shows that it was compared as text.
  for (const char* filter :
       {R"({"genre":"'; DROP TABLE song; --"})",
        R"({"field":"title","operator":"is","value":"'; DROP TABLE song; --"})",
        R"({"artist":"x' OR '1'='1"})"})
  {
    const CVariant reply = Call("AudioLibrary.GetSongs",
                                std::string(R"({"filter":)") + filter + "}");
    EXPECT_EQ(0, reply["result"]["limits"]["total"].asInteger()) << Compact(reply);
  }
  // All ten songs of the table, 3 + 2 + 2 + 2 + 1, must still be there after the statements in the
  // filters.
  EXPECT_EQ("10\x1e", Sql("SELECT count(*) FROM song"));
}

// An edit writes the fields sent and nothing else; absent and null fields
// keep what is stored.
TEST_F(AudioLibraryMethodsTest, EditsChangeOnlyTheFieldsSent)
{
  const std::string late = Id(m_songs, "Late");
  const std::string row = "SELECT * FROM song WHERE idSong = " + late;
  // Taking the whole row, and not just the rating, is what reveals a column changed by mistake.
  const std::string before = Sql(row);
  EXPECT_EQ("OK", Call("AudioLibrary.SetSongDetails",
                       R"({"songid":)" + late + R"(,"rating":3})")["result"]
                      .asString());
  const std::string after = Sql(row);
  // The first character is enough: the tool's answer is "3" followed by the row mark.
  EXPECT_EQ("3", Sql("SELECT rating FROM song WHERE idSong = " + late).substr(0, 1));
  // Only the rating column differs, by one character.
  EXPECT_EQ(before.size(), after.size());
  // Compares byte by byte up to the shorter length, so that rows of different length fail the size
  // check above without reading past the end of one.
  size_t differences = 0;
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
    differences += before[i] != after[i];
  EXPECT_EQ(1u, differences) << before << "\n" << after;

  const auto track = [&] { return Sql("SELECT iTrack FROM song WHERE idSong = " + late); };
  // Track and disc share one column, so setting one must keep the other: track 5 on disc 2 gives
  // 131077, and disc 1 afterwards gives 65541 with the track still 5.
  Call("AudioLibrary.SetSongDetails", R"({"songid":)" + late + R"(,"track":5})");
  EXPECT_EQ(std::to_string(2 * 65536 + 5) + "\x1e", track());
  Call("AudioLibrary.SetSongDetails", R"({"songid":)" + late + R"(,"disc":1})");
  EXPECT_EQ(std::to_string(65536 + 5) + "\x1e", track());

  // Song genres are held twice, as text in the song row and as rows of song_genre. Reading both
  // together shows an edit that changes one and forgets the other.
  const auto genres = [&] {
    return Sql("SELECT strGenres, (SELECT count(*) FROM song_genre WHERE idSong = " + late +
               ") FROM song WHERE idSong = " + late);
  };
  // Null sits beside a real change in the same request, so an unchanged genre cannot be explained
  // by the whole edit being dropped.
  Call("AudioLibrary.SetSongDetails", R"({"songid":)" + late + R"(,"genre":null,"title":"Later"})");
  // The literal is split because a hex escape takes in all hex digits that follow: "\x1f1" would
  // be read as one character.
  EXPECT_EQ("Jazz\x1f"
            "1\x1e",
            genres());
  // An empty array is a value, unlike null: it clears the text to NULL and removes the link rows.
  Call("AudioLibrary.SetSongDetails", R"({"songid":)" + late + R"(,"genre":[]})");
  EXPECT_EQ("NULL\x1f"
            "0\x1e",
            genres());

  const auto played = [&] { return Sql("SELECT lastplayed FROM song WHERE idSong = " + late); };
  Call("AudioLibrary.SetSongDetails",
       R"({"songid":)" + late + R"(,"lastplayed":"2020-01-02 03:04:05"})");
  EXPECT_EQ("2020-01-02 03:04:05\x1e", played());
  // A date without a time is not taken over, and the value stored before it stays.
  Call("AudioLibrary.SetSongDetails", R"({"songid":)" + late + R"(,"lastplayed":"2021-01-02"})");
  EXPECT_EQ("2020-01-02 03:04:05\x1e", played());
  // The title set together with the null genre has outlived the later edits, none of which sent a
  // title.
  EXPECT_EQ("Later\x1e", Sql("SELECT strTitle FROM song WHERE idSong = " + late));

  const std::string first = Id(m_albums, "First");
  EXPECT_EQ("OK", Call("AudioLibrary.SetAlbumDetails",
                       R"({"albumid":)" + first + R"(,"artist":["A","B"],"genre":[]})")["result"]
                      .asString());
  // Several artists are joined with " / ". The cleared album genre is an empty text, seen as two
  // separators in a row, where a song's cleared genre reads as NULL.
  EXPECT_EQ("A / B\x1f\x1f"
            "0\x1e",
            Sql("SELECT strArtists, strGenres, (SELECT count(*) FROM album_genre WHERE idAlbum = " +
                first + ") FROM album WHERE idAlbum = " + first));
  const std::string beta = Id(m_artists, "Beta");
  EXPECT_EQ("OK",
            Call("AudioLibrary.SetArtistDetails",
                 R"({"artistid":)" + beta + R"(,"born":"1970","style":["Loud","Fast"]})")["result"]
                .asString());
  EXPECT_EQ("1970\x1fLoud / Fast\x1e",
            Sql("SELECT strBorn, strStyles FROM artist WHERE idArtist = " + beta));

  // Taken before the refused edits to show that an edit of an unknown id neither changes an album
  // nor adds one.
  const std::string albums = Sql("SELECT * FROM album");
  for (const auto& [method, key] : std::vector<std::pair<std::string, std::string>>{
           {"AudioLibrary.SetArtistDetails", "artistid"},
           {"AudioLibrary.SetAlbumDetails", "albumid"},
           {"AudioLibrary.SetSongDetails", "songid"}})
    EXPECT_EQ(-32602, ErrorCode(Call(method, R"({")" + key + R"(":9999,"title":"X"})"))) << method;
  EXPECT_EQ(albums, Sql("SELECT * FROM album"));
  ExpectRepliesFitTheirSchemas();
}

// An edit that cannot be written in full is not written at all: a refusing
// trigger half-way through, and a lock another connection keeps.
TEST_F(AudioLibraryMethodsTest, AFailedWriteLeavesTheRecordAsItWas)
{
  const std::string first = Id(m_albums, "First");
  // A second connection beside the one serving the request. It sets up the trigger and later holds
  // the lock.
  CMusicDatabase other;
  ASSERT_TRUE(other.Open());
  // The album row is written first; the credits after it are refused.
  ASSERT_TRUE(other.ExecuteQuery("CREATE TRIGGER refuse BEFORE INSERT ON album_artist "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  const std::string album = Sql("SELECT * FROM album WHERE idAlbum = " + first);
  // The new title alone would go through. That the row is unchanged afterwards shows that it was
  // rolled back together with the refused insert.
  EXPECT_EQ(-32603, ErrorCode(Call("AudioLibrary.SetAlbumDetails",
                                   R"({"albumid":)" + first + R"(,"title":"Renamed"})")));
  EXPECT_EQ(album, Sql("SELECT * FROM album WHERE idAlbum = " + first));
  // Has to go before the second half, which is to fail because of the lock alone.
  ASSERT_TRUE(other.ExecuteQuery("DROP TRIGGER refuse"));

  const std::string one = Id(m_songs, "One");
  const std::string song = Sql("SELECT * FROM song WHERE idSong = " + one);
  other.BeginTransaction();
  // Setting the year to itself changes no data, but it is a write, and so it makes this connection
  // hold SQLite's write lock until the rollback.
  ASSERT_TRUE(other.ExecuteQuery("UPDATE song SET iYear = iYear WHERE idSong = " + one));
  EXPECT_EQ(-32603, ErrorCode(Call("AudioLibrary.SetSongDetails",
                                   R"({"songid":)" + one + R"(,"title":"Locked out"})")));
  other.RollbackTransaction();
  other.Close();
  EXPECT_EQ(song, Sql("SELECT * FROM song WHERE idSong = " + one));
  // The same kind of edit succeeds once the lock is gone, so the failure came from the lock, and
  // the failed call left nothing open that would block the next one.
  EXPECT_EQ("OK", Call("AudioLibrary.SetSongDetails",
                       R"({"songid":)" + one + R"(,"title":"Let in"})")["result"]
                      .asString());
}

// Calls of a library that is not open say so, and why, as the error's
// data; a scan is refused rather than acknowledged and never run.
TEST_F(AudioLibraryMethodsTest, ALibraryThatIsNotOpenIsSaidSo)
{
  // Undoes one step of SetUp for this test alone. TearDown calls it again, so Deinitialize has to
  // bear being called twice.
  CDatabaseManager::GetInstance().Deinitialize();
  // Reads, edits and scans of both libraries, since each has to notice the closed database by
  // itself. The parameters are well formed, so the refusal cannot be put down to them.
  const std::pair<const char*, const char*> calls[] = {
      {"AudioLibrary.GetSongs", R"({"limits":{"start":0,"end":2}})"},
      {"AudioLibrary.GetAlbumDetails", R"({"albumid":1})"},
      {"AudioLibrary.SetSongDetails", R"({"songid":1,"title":"Renamed"})"},
      {"AudioLibrary.Scan", R"({"showdialogs":false})"},
      {"VideoLibrary.GetMovies", "{}"},
      {"VideoLibrary.SetMovieDetails", R"({"movieid":1,"title":"Renamed"})"},
      {"VideoLibrary.Scan", R"({"showdialogs":false})"},
  };
  for (const auto& [method, params] : calls)
  {
    SCOPED_TRACE(method);
    const CVariant reply = Call(method, params);
    EXPECT_EQ(-32603, ErrorCode(reply)) << Compact(reply);
    // The message names the library, which follows from the method's prefix.
    const std::string library = std::string(method).starts_with("Audio") ? "music" : "video";
    EXPECT_EQ("The " + library + " library could not be opened: it was not opened at start-up",
              reply["error"]["data"]["message"].asString())
        << Compact(reply);
  }
}

// The job methods' command texts: a client's path stays one argument
// whatever it holds.
TEST_F(AudioLibraryMethodsTest, JobCommandsKeepPathsWhole)
{
  // Puts the function name in front of the parameters, so that one comparison covers the name, the
  // number of arguments and their text.
  const auto split = [](const std::string& command) {
    std::string function;
    std::vector<std::string> parameters;
    CUtil::SplitExecFunction(command, function, parameters);
    parameters.insert(parameters.begin(), function);
    return parameters;
  };
  using Split = std::vector<std::string>;
  // Without a directory an empty quoted argument is still sent, which keeps the dialog flag in
  // third place; the flag is true unless the client says otherwise.
  EXPECT_EQ("updatelibrary(music, \"\", true)", AudioLibraryMethods::ScanCommand(Json("{}")));
  EXPECT_EQ("cleanlibrary(music, false)",
            AudioLibraryMethods::CleanCommand(Json(R"({"showdialogs":false})")));
  // Without a path the first flag is true and more flags follow. With a path, as in the loop
  // below, it is false and the path is the last argument.
  EXPECT_EQ("exportlibrary(music, true, true, false)",
            AudioLibraryMethods::ExportCommand(Json(R"({"options":{"images":true}})")));
  // Each path holds something the splitter could take for syntax: a comma or bracket, blanks, a
  // backslash at the end that could escape the closing quote, and quotes followed by what looks
  // like another command.
  for (const std::string& path : {std::string("/m/a,b)/"), std::string("/m/Music, (mine)/"),
                                  std::string("C:\\music\\"), std::string("say \"hi\"), quit(")})
  {
    // Filled in directly instead of from JSON text, so the backslashes and quotes of the path need
    // no second escaping.
    CVariant scan;
    scan["directory"] = path;
    scan["showdialogs"] = false;
    EXPECT_EQ((Split{"updatelibrary", "music", path, "false"}),
              split(AudioLibraryMethods::ScanCommand(scan)));
    CVariant exported;
    exported["options"]["path"] = path;
    EXPECT_EQ((Split{"exportlibrary", "music", "false", path}),
              split(AudioLibraryMethods::ExportCommand(exported)));
  }
}

// Items the other namespaces complete or gather from the library.
TEST_F(AudioLibraryMethodsTest, ItemsFromTheLibrary)
{
  // A song file, an album folder, and a path the library does not know,
  // which still gets a label.
  auto song = std::make_shared<CFileItem>();
  // The genre ids are added as an item property because the parameters ask for them; Sea has one
  // genre, Pop.
  EXPECT_TRUE(AudioLibraryMethods::CompleteItemFromLibrary(Path("music/Beta/Third/Sea.flac"), song,
                                                           Json(R"({"properties":["genreid"]})")));
  EXPECT_EQ("Sea", song->GetLabel());
  EXPECT_EQ(m_songs["Sea"], song->GetMusicInfoTag()->GetDatabaseId());
  EXPECT_EQ(1u, song->GetProperty("genreid").size());
  auto folder = std::make_shared<CFileItem>();
  EXPECT_TRUE(
      AudioLibraryMethods::CompleteItemFromLibrary(Path("music/Beta/Third/"), folder, CVariant()));
  EXPECT_EQ("Third", folder->GetLabel());
  // The artist ids are there although the empty parameters asked for no property.
  EXPECT_EQ(m_artists["Beta"], folder->GetProperty("artistid")[0u].asInteger());
  auto unknown = std::make_shared<CFileItem>();
  EXPECT_FALSE(AudioLibraryMethods::CompleteItemFromLibrary(Path("elsewhere/Some tune.flac"),
                                                            unknown, CVariant()));
  EXPECT_FALSE(unknown->GetLabel().empty());

  // Returns the labels in the order in which the songs were added, which is the order a caller
  // would get them in.
  const auto collect = [](const std::string& params) {
    CFileItemList list;
    AudioLibraryMethods::CollectParameterSongs(Json(params), list);
    std::vector<std::string> labels;
    for (int i = 0; i < list.Size(); ++i)
      labels.push_back(list.Get(i)->GetLabel());
    return labels;
  };
  // The songs come in track order although Three was stored first. In Second, disc 1 comes before
  // disc 2 because the combined numbers 65537 and 131081 sort that way.
  EXPECT_EQ((std::vector<std::string>{"One", "Two", "Three"}),
            collect(R"({"albumid":)" + Id(m_albums, "First") + "}"));
  EXPECT_EQ((std::vector<std::string>{"Early", "Late"}),
            collect(R"({"albumid":)" + Id(m_albums, "Second") + "}"));
  EXPECT_EQ((std::vector<std::string>{"Sea"}), collect(R"({"songid":)" + Id(m_songs, "Sea") + "}"));
  // Albums of the artist in album order.
  EXPECT_EQ((std::vector<std::string>{"One", "Two", "Three", "Early", "Late"}),
            collect(R"({"artistid":)" + Id(m_artists, "Alpha") + "}"));
  // An id of no record finds nothing, not the whole library.
  EXPECT_EQ(std::vector<std::string>{}, collect(R"({"albumid":0})"));

  // Album listings through Files get the album fields; the source folder
  // gives the library's titles and ids.
  const CVariant albums = Call("Files.GetDirectory",
                               R"({"directory":"musicdb://albums/","media":"music",)"
                               R"("properties":["genreid","title"]})");
  const CVariant& files = albums["result"]["files"];
  // Without this an empty listing would skip the loop and pass unnoticed.
  ASSERT_GT(files.size(), 0u) << Compact(albums);
  for (auto it = files.arrayBegin(); it != files.arrayEnd(); ++it)
    EXPECT_FALSE((*it)["genreid"].empty()) << Compact(*it);

  const std::string source = Path("music") + "/Beta/Third/";
  // Declares the music folder as a source, so the directory listed below lies inside one. It is
  // written and loaded before that request.
  Write("profile/sources.xml",
        "<sources><music><source><name>Music</name><path pathversion=\"1\">" + Path("music") +
            "/</path></source></music></sources>");
  ASSERT_TRUE(CMediaSourceSettings::Get().Load(Path("profile/sources.xml")));
  const CVariant listed = Call("Files.GetDirectory",
                               R"({"directory":")" + source +
                                   R"(","media":"music","properties":["title"]})");
  const CVariant& songs = listed["result"]["files"];
  // Stops here if the count is wrong, since the checks below index into the array.
  ASSERT_EQ(2u, songs.size()) << Compact(listed);
  EXPECT_EQ("Bee", songs[0u]["title"].asString()) << Compact(listed);
  // The files are empty, so the title and the id can only have come from the library, matched by
  // path.
  EXPECT_EQ(m_songs["Bee"], songs[0u]["id"].asInteger()) << Compact(listed);
  // The sources are held by an object shared across the process and would otherwise still be set
  // in the tests that run after this one.
  CMediaSourceSettings::Get().Clear();
  ExpectRepliesFitTheirSchemas();
}

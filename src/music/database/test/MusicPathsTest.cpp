// Songs found by file and folder, folders removed with their songs, the
// folders of albums and artists, folder hashes, ids by name, ratings, album
// thumbs and the id caches, on a library the writers stored.
#include "MusicDatabaseFixture.h"
#include "MusicLibrary.h"
#include "commands/AnnouncementManager.h"
#include "core/Variant.h"
#include "paths/URL.h"
#include "testsupport/LogCapture.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

using musicdbtest::Rows;

class CRemovalRecorder : public ANNOUNCEMENT::IAnnouncer
{
public:
  CRemovalRecorder() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CRemovalRecorder() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag, const std::string&, const std::string& message,
                const CVariant& data) override
  {
    seen.insert(message + " " + data["type"].asString() + " " +
                std::to_string(data["id"].asInteger()));
  }
  std::set<std::string> seen;
};

class MusicPathsTest : public musicdbtest::MusicDatabaseFixture
{
protected:
  void SetUp() override
  {
    MusicDatabaseFixture::SetUp();
    m_lib = musicdbtest::WriteLibrary(Db(), m_folder.Path("music") + "/");
  }
  int AddSong(const std::string& path, const std::string& title, int idAlbum = -1)
  {
    return Db().AddSong(idAlbum < 0 ? m_lib.red : idAlbum, title, "", path, "", "", "", "Band",
                        {"Rock"}, 1, 100, 2000, 0, 0, 0, CDateTime(), '0');
  }
  std::string One(const std::string& sql) const
  {
    const Rows rows = Sql(sql);
    return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0];
  }

  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("#")};
  musicdbtest::Library m_lib;
};

TEST_F(MusicPathsTest, LibraryPathsNameTheSongByTheirFileName)
{
  const std::string wrapping = std::to_string((1LL << 32) + m_lib.duet);
  const struct
  {
    std::string path;
    int id;
  } cases[] = {
      {"musicdb://songs/123.mp3", 123},
      {"musicdb://albums/7/" + std::to_string(m_lib.duet) + ".mp3", m_lib.duet},
      {"musicdb://songs/abc.mp3", -1},
      {"musicdb://songs/12abc.mp3", -1},
      {"musicdb://songs/2147483648.mp3", -1},
      {"musicdb://songs/" + wrapping + ".mp3", -1},
      {"musicdb://songs/-5.mp3", -1},
  };
  CMusicDatabase closed;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.id, closed.GetSongIDFromPath(c.path));
    CSong song;
    EXPECT_EQ(c.id == m_lib.duet, Db().GetSongByFilePath(c.path, song));
    EXPECT_EQ(c.id == m_lib.duet ? m_lib.duet : -1, song.idSong);
  }
}

TEST_F(MusicPathsTest, SongsByFileFolderAndCueTrack)
{
  const std::string red = m_lib.root + "X/Red/";
  const struct
  {
    std::string path;
    int offset;
    int id;
  } cases[] = {
      {red + "duet.mp3", 0, m_lib.duet},
      {red + "live.flac", 0, m_lib.live1},
      {red + "live.flac", 75000, m_lib.live2},
      {red + "live.flac", 1, -1},
      {red + "none.mp3", 0, -1},
      {m_lib.root + "X/duet.mp3", 0, -1},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.path + " @" + std::to_string(c.offset));
    CSong song;
    EXPECT_EQ(c.id != -1, Db().GetSongByFilePath(c.path, song, c.offset));
    EXPECT_EQ(c.id, song.idSong);
  }
  EXPECT_EQ(m_lib.live1, Db().GetSongIDFromPath(red + "live.flac"));

  CMusicDatabase::SongMap songs{{"stale", CSong()}};
  ASSERT_TRUE(Db().GetSongsByPath(red, songs));
  ASSERT_EQ(2u, songs.size());
  EXPECT_EQ(m_lib.duet, songs.at(red + "duet.mp3").idSong);
  EXPECT_EQ(m_lib.live1, songs.at(red + "live.flac").idSong);
  // Only the folder itself: X/ holds no songs of its own.
  EXPECT_FALSE(Db().GetSongsByPath(m_lib.root + "X", songs));
  EXPECT_TRUE(songs.empty());

  EXPECT_EQ(-1, Db().GetAlbumIdByPath(m_lib.root + "X/Red"));
  EXPECT_EQ(m_lib.blue, Db().GetAlbumIdByPath(m_lib.root + "X/Blue/"));
}

TEST_F(MusicPathsTest, RemovingAFolderTakesItsSongsAndThoseBelowIt)
{
  const std::string musik = m_lib.root + "Müsik/";
  const int a = AddSong(musik + "a.mp3", "A");
  const int b = AddSong(musik + "Sub/b.mp3", "B");
  const int c = AddSong(m_lib.root + "Müsik2/c.mp3", "C");
  const int emptyPath = Db().AddPath(musik + "Empty/");
  ASSERT_GT(emptyPath, 0);
  ASSERT_GT(c, 0);

  CRemovalRecorder announced;
  CMusicDatabase::SongMap songs;
  EXPECT_FALSE(Db().RemoveSongsFromPath(musik + "Empty", songs, true));
  EXPECT_EQ("0", One("SELECT count(*) FROM path WHERE idPath=" + std::to_string(emptyPath)));
  EXPECT_TRUE(announced.seen.empty());

  ASSERT_TRUE(Db().RemoveSongsFromPath(m_lib.root + "Müsik", songs, false));
  EXPECT_EQ((std::set<std::string>{"OnRemove song " + std::to_string(a),
                                   "OnRemove song " + std::to_string(b)}),
            announced.seen);
  ASSERT_EQ(2u, songs.size());
  EXPECT_EQ(a, songs.at(musik + "a.mp3").idSong);
  EXPECT_EQ((Rows{{"C"}}), Sql("SELECT strTitle FROM song WHERE strTitle IN ('A','B','C')"));
  EXPECT_EQ((Rows{{m_lib.root + "Müsik2/"}}),
            Sql("SELECT strPath FROM path WHERE strPath LIKE '%sik%' ORDER BY strPath"));

  // The folder comes back as a row that exists, not as a remembered id.
  const int again = Db().AddPath(musik);
  EXPECT_EQ(musik, One("SELECT strPath FROM path WHERE idPath=" + std::to_string(again)));

  // Exact: the folder alone.
  songs.clear();
  const std::string red = m_lib.root + "X/Red/";
  const int sub = AddSong(red + "Sub/d.mp3", "D");
  ASSERT_TRUE(Db().RemoveSongsFromPath(red, songs, true));
  EXPECT_EQ(2u, songs.size());
  EXPECT_EQ((Rows{{"C"}, {"D"}}), Sql("SELECT strTitle FROM song WHERE idAlbum=" +
                                      std::to_string(m_lib.red) + " ORDER BY strTitle"));
  // A caller's own entries are announced too.
  CMusicDatabase::SongMap given;
  CSong extra;
  extra.idSong = 777;
  given.emplace("/elsewhere.mp3", extra);
  announced.seen.clear();
  ASSERT_TRUE(Db().RemoveSongsFromPath(red + "Sub/", given, true));
  EXPECT_EQ((std::set<std::string>{"OnRemove song 777", "OnRemove song " + std::to_string(sub)}),
            announced.seen);
}

TEST_F(MusicPathsTest, ARemovalLeavesWhatOthersStored)
{
  musicdbtest::ExpectARemovalLeavesWhatOthersStored(Db(), m_lib);
}

TEST_F(MusicPathsTest, FolderHashesBelowARoot)
{
  musicdbtest::ExpectFolderHashesBelowARoot(Db(), m_lib);
}

TEST_F(MusicPathsTest, FoldersOfAlbumsAndArtists)
{
  const struct
  {
    int artist;
    bool found;
    std::string folder;
  } artists[] = {
      {m_lib.band, true, m_lib.root + "X/"}, // X/Blue and X/Red
      {m_lib.guest, true, m_lib.root + "X/"}, // X/Blue alone: its parent
      {m_lib.singer, false, ""}, // credited on songs, never on an album
  };
  for (const auto& c : artists)
  {
    SCOPED_TRACE(c.artist);
    std::string folder;
    EXPECT_EQ(c.found, Db().GetArtistPath(c.artist, folder));
    if (c.found)
    {
      EXPECT_EQ(c.folder, folder);
    }
  }
  std::string folder = "old";
  EXPECT_FALSE(Db().GetAlbumPath(m_lib.silent, folder));
  EXPECT_EQ("", folder);
  ASSERT_TRUE(Db().GetAlbumPath(m_lib.blue, folder));
  EXPECT_EQ(m_lib.root + "X/Blue/", folder);

  std::set<std::string> paths{"stale"};
  ASSERT_TRUE(Db().GetPaths(paths));
  EXPECT_EQ(
      (std::set<std::string>{m_lib.root + "X/Blue/", m_lib.root + "X/Red/", m_lib.root + "Y/"}),
      paths);
}

TEST_F(MusicPathsTest, FolderHashesAreStoredForFoldersThatExist)
{
  const std::string gone = m_lib.root + "Gone/";
  const std::string here = m_folder.Path("here") + "/";
  std::filesystem::create_directories(here);

  EXPECT_FALSE(Db().SetPathHash(gone, ""));
  EXPECT_EQ("0", One("SELECT count(*) FROM path WHERE strPath='" + gone + "'"));
  ASSERT_TRUE(Db().SetPathHash(gone, "abc"));
  std::string hash;
  ASSERT_TRUE(Db().GetPathHash(gone, hash));
  EXPECT_EQ("abc", hash);
  ASSERT_TRUE(Db().SetPathHash(here, ""));
  hash = "x";
  ASSERT_TRUE(Db().GetPathHash(here, hash));
  EXPECT_EQ("", hash);
  EXPECT_FALSE(Db().GetPathHash(m_lib.root + "Never/", hash));
  EXPECT_TRUE(Db().SetPathHash(m_lib.root + "X/Red", "it's"));
  EXPECT_EQ("it's", One("SELECT strHash FROM path WHERE strPath='" + m_lib.root + "X/Red/'"));
}

TEST_F(MusicPathsTest, IdsByNameMatchOnlyOneAndNoWildcards)
{
  const int first = Db().AddArtist("Twice", "mb-t1");
  const int second = Db().AddArtist("Twice", "mb-t2");
  ASSERT_NE(first, second);
  const int percent = Db().AddArtist("100% Pure", "");
  const int twinA = AddSong(m_lib.root + "X/Red/t1.mp3", "Twin");
  const int twinB = AddSong(m_lib.root + "X/Red/t2.mp3", "Twin");
  ASSERT_LT(twinA, twinB);

  const struct
  {
    const char* name;
    int got;
    int want;
  } cases[] = {
      {"artist stored twice", Db().GetArtistByName("Twice"), -1},
      {"artist with a percent sign", Db().GetArtistByName("100% pure"), percent},
      {"percent matches no other artist", Db().GetArtistByName("100%"), -1},
      {"unknown artist", Db().GetArtistByName("Nobody"), -1},
      {"album by title alone", Db().GetAlbumByName("RED"), m_lib.red},
      {"album by title and artist list",
       Db().GetAlbumByName("Blue", std::vector<std::string>{"Band & Guest"}), m_lib.blue},
      {"album by title and another artist", Db().GetAlbumByName("Blue", "Band"), -1},
      {"album title as wildcard", Db().GetAlbumByName("%"), -1},
      {"genre", Db().GetGenreByName("POP"),
       std::stoi(One("SELECT idGenre FROM genre WHERE "
                     "strGenre='Pop'"))},
      {"genre wildcard", Db().GetGenreByName("_op"), -1},
      {"first of two songs", Db().GetSongByArtistAndAlbumAndTitle("Band", "Red", "Twin"), twinA},
      {"no song", Db().GetSongByArtistAndAlbumAndTitle("Band", "Red", "T_in"), -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.want, c.got) << c.name;

  EXPECT_EQ("", Db().GetArtistNameById(9999));
  EXPECT_EQ("Silent", Db().GetAlbumNameById(m_lib.silent));
}

TEST_F(MusicPathsTest, RatingsGoToTheSongOfThePath)
{
  const std::string duet = m_lib.root + "X/Red/duet.mp3";
  const std::string id = std::to_string(m_lib.duet);
  EXPECT_FALSE(Db().SetSongUserrating(m_lib.root + "X/Red/none.mp3", '5'));
  EXPECT_FALSE(Db().SetSongUserrating("", '5'));
  EXPECT_EQ((Rows{{"0"}}), Sql("SELECT DISTINCT rating FROM song"));

  ASSERT_TRUE(Db().SetSongUserrating(duet, '4'));
  EXPECT_EQ("4", One("SELECT rating FROM song WHERE idSong=" + id));
  ASSERT_TRUE(Db().SetSongUserrating("musicdb://songs/" + id + ".mp3", '2'));
  EXPECT_EQ("2", One("SELECT rating FROM song WHERE idSong=" + id));
  // A quote is stored as the character it is.
  ASSERT_TRUE(Db().SetSongUserrating(duet, '\''));
  EXPECT_EQ("'", One("SELECT rating FROM song WHERE idSong=" + id));
  EXPECT_EQ("1", One("SELECT count(*) FROM song WHERE rating='''' "));
}

TEST_F(MusicPathsTest, AnAlbumThumbHidesItsSongsOwnThumbs)
{
  Db().SetArtForItem(m_lib.duet, "song", "thumb", "duet.jpg");
  Db().SetArtForItem(m_lib.live1, "song", "thumb", "live.jpg");
  Db().SetArtForItem(m_lib.blueSongs[0], "song", "thumb", "blue1.jpg");
  Db().SetAlbumThumb(m_lib.red, "red.jpg");
  EXPECT_EQ((Rows{{"album", std::to_string(m_lib.red), "red.jpg"},
                  {"song", std::to_string(m_lib.duet), "-"},
                  {"song", std::to_string(m_lib.live1), "-"},
                  {"song", std::to_string(m_lib.blueSongs[0]), "blue1.jpg"}}),
            Sql("SELECT media_type, media_id, url FROM art WHERE type='thumb' ORDER BY "
                "media_type, url, media_id"));
}

TEST_F(MusicPathsTest, ClearingTheIdCachesKeepsTheCueSheets)
{
  const std::string folder = m_lib.root + "Cached/";
  const int path = Db().AddPath(folder);
  const int genre = Db().AddGenre("Cachegenre");
  Db().AddCuesheet(folder + "disc.flac", "CUE");
  EXPECT_EQ("", Run("DELETE FROM path WHERE idPath=" + std::to_string(path) +
                    "; DELETE FROM genre WHERE idGenre=" + std::to_string(genre) +
                    "; DELETE FROM cue"));
  // Remembered until cleared.
  EXPECT_EQ(path, Db().AddPath(folder));
  EXPECT_EQ(genre, Db().AddGenre("Cachegenre"));
  Db().ClearIdCaches();
  const int newPath = Db().AddPath(folder);
  EXPECT_EQ(folder, One("SELECT strPath FROM path WHERE idPath=" + std::to_string(newPath)));
  const int newGenre = Db().AddGenre("Cachegenre");
  EXPECT_EQ("Cachegenre",
            One("SELECT strGenre FROM genre WHERE idGenre=" + std::to_string(newGenre)));
  EXPECT_EQ("CUE", Db().LoadCuesheet(folder + "disc.flac"));
}

TEST_F(MusicPathsTest, PathsInErrorLinesAreRedacted)
{
  EXPECT_EQ("", Run("DROP VIEW songview"));
  musicdbtest::CMusicDatabaseProbe db;
  ASSERT_TRUE(db.Open());
  testsupport::CLogCapture log;
  CMusicDatabase::SongMap songs;
  const std::string folder = "smb://user:secret@host/music/";
  EXPECT_FALSE(db.GetSongsByPath(folder, songs));
  EXPECT_FALSE(db.RemoveSongsFromPath(folder, songs, false));
  db.Close();
  // The layer's own line quotes the statement; ours name the folder.
  const std::string redacted = CURL::GetRedacted(folder);
  ASSERT_EQ(std::string::npos, redacted.find("secret"));
  EXPECT_TRUE(log.Has("CMusicDatabase::GetSongsByPath(" + redacted + ") failed"));
  EXPECT_TRUE(log.Has("CMusicDatabase::RemoveSongsFromPath (" + redacted + ") failed"));
}

} // namespace

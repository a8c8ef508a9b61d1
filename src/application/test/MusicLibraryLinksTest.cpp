// The video side's links to the music library, through the program's own
// wiring, on a library the music database's writers stored in the profile.
#include "application/ServiceWiring.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "video/thumbs/VideoThumbServices.h"
#include "video/windows/VideoWindowsServices.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

// Checks what the video services learn from the music library and write back to it, against one
// stored album with one song. Services are wired once for the suite. Each test then registers the
// music database, initializes the database manager and stores the album with its art. SetUp closes
// its own database handle, so the tests reach the data only through the wired services or by
// reading the database file directly.
class MusicLibraryLinksTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { WireServices(); }
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    CAdvancedSettings::GetInstance().Initialize();
    WireMusicDatabase();
    CDatabaseManager::GetInstance().Initialize(false);

    CMusicDatabase db;
    ASSERT_TRUE(db.Open());
    CAlbum album;
    album.strAlbum = "Blue";
    album.artistCredits = {CArtistCredit("Singer", "", "")};
    CSong song;
    song.strFileName = m_folder.Path("music/Singer/Blue/1.flac");
    song.strTitle = "One";
    song.artistCredits = album.artistCredits;
    album.songs = {song};
    album.art = {{"thumb", "blue.jpg"}};
    // AddAlbum writes the new ids into the album it is given, so they are read only after it
    // succeeds.
    ASSERT_TRUE(db.AddAlbum(album));
    m_album = album.idAlbum;
    m_artist = album.artistCredits[0].GetArtistId();
    db.SetArtForItem(m_artist, "artist", "thumb", "singer.jpg");
    db.Close();
  }
  void TearDown() override { CDatabaseManager::GetInstance().Deinitialize(); }
  std::string One(const std::string& sql) const
  {
    const auto rows = dbtest::Sqlite3Rows(m_folder.Path("ZeZovod56.db"), sql);
    return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0];
  }

  testsupport::CTempFolder m_folder{"pemtar-musiclinks"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  int m_album = -1;
  int m_artist = -1;
};

TEST_F(MusicLibraryLinksTest, AMusicVideosArtistIsFoundWithItsFolderAndArt)
{
  const auto video = GetServices<VideoWindowsServices>();
  EXPECT_EQ(m_artist, video->findMusicArtist("singer"));
  // The percent sign must count as plain text: taken as an SQL LIKE wildcard, "Sing%" would match
  // "Singer".
  EXPECT_EQ(-1, video->findMusicArtist("Sing%"));
  // The song lies in music/Singer/Blue, so the artist's folder is the one above the album's, with
  // a closing slash.
  EXPECT_EQ(m_folder.Path("music/Singer") + "/", video->getMusicArtistPath(m_artist));
  EXPECT_EQ("", video->getMusicArtistPath(m_artist + 100));
  EXPECT_EQ("singer.jpg", video->getMusicArtistArt(m_artist, "thumb"));
  EXPECT_EQ("", video->getMusicArtistArt(m_artist, "fanart"));

  video->setMusicArtistArt(m_artist, "thumb", "chosen.jpg");
  EXPECT_EQ("chosen.jpg", One("SELECT url FROM art WHERE media_type='artist' AND media_id=" +
                              std::to_string(m_artist) + " AND type='thumb'"));
}

TEST_F(MusicLibraryLinksTest, TheVideoArtLoaderGetsArtistAndAlbumArt)
{
  const auto thumbs = GetServices<VideoThumbServices>();
  const struct
  {
    const char* type;
    const char* name;
    std::vector<std::string> artists;
    bool found;
    std::string thumb;
  } cases[] = {
      {"actor", "Singer", {"Singer"}, true, "singer.jpg"},
      {"actor", "Nobody", {"Nobody"}, false, ""},
      {"album", "Blue", {"Singer"}, true, "blue.jpg"},
      {"album", "Blue", {"Other"}, false, ""},
      {"movie", "Blue", {"Singer"}, false, ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.type) + " " + c.name);
    // A new map for each case, so that art found for one cannot satisfy the next.
    std::map<std::string, std::string> art;
    EXPECT_EQ(c.found, thumbs->getMusicArt(c.type, c.name, c.artists, art));
    EXPECT_EQ(c.thumb, c.found ? art["thumb"] : std::string());
  }
}

} // namespace

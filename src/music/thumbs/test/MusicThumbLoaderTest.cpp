// The music art loader over a library stored through the music database's
// writers, files made by the test, and the texture database, read back with
// the sqlite3 tool.

#include "music/thumbs/MusicThumbLoader.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "items/FileItem.h"
#include "music/EmbeddedArt.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "paths/URL.h"
#include "pictures/lib/PicturesWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

// Prepares a small library whose art is placed so that each result shows which route it took,
// along with folders for the databases and the media files.
class MusicThumbLoaderTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A failed assertion in the base's SetUp leaves only that function, so it has to be checked
    // for here before going on.
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(m_folder.IsValid());
    ASSERT_TRUE(m_files.IsValid());
    WireMusic();
    WireMusicDatabase();
    WirePictures();
    CAdvancedSettings::GetInstance().Initialize();
    CDatabaseManager::GetInstance().Initialize(false);

    // Album "Blue" by Band, its song by Solo; only Band has fanart.
    CMusicDatabase db;
    ASSERT_TRUE(db.Open());
    CAlbum album;
    album.strAlbum = "Blue";
    album.artistCredits = {CArtistCredit("Band", "", "")};
    CSong song;
    song.strFileName = m_files.Path("Blue/1.mp3");
    song.strTitle = "One";
    song.artistCredits = {CArtistCredit("Solo", "", "")};
    album.songs.push_back(song);
    // AddAlbum writes the new ids back into album, its songs and its credits; the lines below read
    // them from there.
    ASSERT_TRUE(db.AddAlbum(album));
    m_album = album.idAlbum;
    m_song = album.songs[0].idSong;
    // The thumbnail belongs to the album alone and the fanart to Band alone. The song and Solo get
    // nothing, so whatever the song shows must have come through a fallback.
    db.SetArtForItem(m_album, "album", "thumb", "http://127.0.0.1/blue.jpg");
    db.SetArtForItem(album.artistCredits[0].GetArtistId(), "artist", "fanart",
                     "http://127.0.0.1/band-fanart.jpg");
    m_artist = album.artistCredits[0].GetArtistId();
    db.Close();
  }
  void TearDown() override
  {
    // The manager is shut down before the base's clean-up and before the member folders are
    // destroyed.
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  // One byte is enough, because the thumbnail search asks only whether a file exists. Missing
  // parent folders are made first.
  std::string Touch(const std::string& relative)
  {
    const std::filesystem::path path = m_files.Path(relative);
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete when its
    // path is returned.
    std::ofstream(path) << "x";
    return path.string();
  }
  // Reads the stored rows from the database file itself, not through the loader under test. No
  // rows means that nothing is remembered for the path.
  Rows Textures(const std::string& path) const
  {
    return dbtest::Sqlite3Rows(m_folder.Path("Textures13.db"),
                               "SELECT type, texture FROM path WHERE url='" + path + "'");
  }

  testsupport::CTempFolder m_folder{"pemtar-musicthumbdb"};
  testsupport::CTempFolder m_files{"pemtar-musicthumbs"};
  // Members are built in the order they are declared, so m_folder must stay above this one, which
  // is made from it. Destruction runs in reverse.
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  int m_album = -1;
  int m_song = -1;
  int m_artist = -1;
};

TEST_F(MusicThumbLoaderTest, ItemsGetTheirArt)
{
  Touch("Blue/1.mp3");
  const std::string folderJpg = Touch("Loose/folder.jpg");
  Touch("Loose/track.mp3");
  Touch("Embedded/cover.mp3");
  // This picture is a decoy: were artists searched for in files, their case below would find it.
  Touch("Artist/folder.jpg");

  struct Case
  {
    const char* what;
    std::function<void(CFileItem&)> make;
    // art type -> what GetArt gives; "" for nothing.
    std::map<std::string, std::string> art;
  };
  const Case cases[] = {
      {"a song without art of its own shows its album's, and its album artist's fanart",
       [this](CFileItem& item) {
         item.SetPath(m_files.Path("Blue/1.mp3"));
         // The id and type lead into the library. The song has no art, so the album's thumbnail is
         // borrowed; Solo has no fanart, so the search goes on to the album's artist, Band.
         item.GetMusicInfoTag()->SetDatabaseId(m_song, "song");
         item.GetMusicInfoTag()->SetAlbumId(m_album);
         item.GetMusicInfoTag()->SetArtist(std::vector<std::string>{"Solo"});
       },
       {{"thumb", "http://127.0.0.1/blue.jpg"},
        {"album.thumb", "http://127.0.0.1/blue.jpg"},
        {"fanart", "http://127.0.0.1/band-fanart.jpg"},
        {"albumartist.fanart", "http://127.0.0.1/band-fanart.jpg"}}},
      {"a file outside the library by a known artist gets its fanart",
       [this](CFileItem& item) {
         item.SetPath(m_files.Path("Loose/track.mp3"));
         // With no database id, the library step finds nothing and the artist is looked up by
         // name. The tag has no cover, so the folder's picture becomes the thumbnail.
         item.GetMusicInfoTag()->SetArtist(std::vector<std::string>{"Band"});
       },
       {{"fanart", "http://127.0.0.1/band-fanart.jpg"},
        {"artist.fanart", "http://127.0.0.1/band-fanart.jpg"},
        {"thumb", folderJpg}}},
      {"an embedded picture and no thumbnail file: the file's wrapped URL",
       [this](CFileItem& item) {
         item.SetPath(m_files.Path("Embedded/cover.mp3"));
         // Cover information alone decides this case. The file holds only the byte from Touch,
         // which shows that the wrapped URL is set without reading a picture.
         item.GetMusicInfoTag()->SetCoverArtInfo(1234, "image/jpeg");
       },
       {{"thumb", "image://music@" + CURL::Encode(m_files.Path("Embedded/cover.mp3")) + "/"}}},
      {"an artist never gets art from files",
       [this](CFileItem& item) {
         item.SetPath(m_files.Path("Artist/"));
         item.m_bIsFolder = true;
         // No artist has this id, so the library gives no art and both steps end early.
         item.GetMusicInfoTag()->SetDatabaseId(9999, "artist");
       },
       {{"thumb", ""}}},
      {"a remote file is not searched for thumbnails unless the setting says so",
       [](CFileItem& item) {
         item.SetPath("nfs://127.0.0.1/export/song.mp3");
         // Setting a title gives the item a tag without an artist, so no fanart lookup by name
         // takes place.
         item.GetMusicInfoTag()->SetTitle("remote");
       },
       {{"thumb", ""}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    CFileItem item;
    c.make(item);
    // A new loader for each case keeps one case's album cache from serving the next. No pass is
    // started, so each library read opens its own connection.
    CMusicThumbLoader loader;
    loader.LoadItem(&item);
    for (const auto& [type, url] : c.art)
      EXPECT_EQ(item.GetArt(type), url) << type;
  }

  // A thumbnail found beside the files is remembered for the path.
  EXPECT_EQ(Textures(m_files.Path("Loose/track.mp3")), (Rows{{"thumb", folderJpg}}));
  // A search that found nothing leaves no row behind.
  EXPECT_TRUE(Textures("nfs://127.0.0.1/export/song.mp3").empty());
}

// The play queue and the new-playlist entries of the playlists' listing,
// and the tops of the sources the playlist editor lists, are no folders:
// neither the music nor the program art loader looks for a picture under
// them, and nothing is logged for them.
TEST_F(MusicThumbLoaderTest, ListingsOfTheProgramHaveNoLocalThumb)
{
  // Capturing starts before the first item is handled, so a message from any of the paths is
  // caught.
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  for (const char* path : {"playlistmusic://", "playlistvideo://", "newplaylist://",
                           "newsmartplaylist://music", "files://", "sources://music/"})
  {
    CFileItem item(path, true);
    // Both flags are true, so neither the remote setting nor a skipped folder search can explain
    // the empty result: the kind of path has to.
    EXPECT_EQ("", CMusicThumbLoader::FindLocalThumb(item, true, true)) << path;
    EXPECT_EQ("", CProgramThumbLoader::GetLocalThumb(item)) << path;
    // The whole load is run as well, since its cached and library steps could set a thumbnail
    // without FindLocalThumb.
    CMusicThumbLoader loader;
    loader.LoadItem(&item);
    EXPECT_FALSE(item.HasArt("thumb")) << path;
  }
  EXPECT_FALSE(log.Has("unsupported protocol")) << log.Text();
}

TEST_F(MusicThumbLoaderTest, AnEmbeddedPictureIsReadThroughTheTagLoader)
{
  const std::string file = m_files.Path("art.mp3");
  const std::string picture = m_files.Path("red.jpg");
  // The test needs the ffmpeg tool. The picture is made here so that its size on disk can be
  // compared later.
  ASSERT_EQ(testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=red:s=16x16",
                                  "-frames:v", "1", picture}),
            0);
  // Joins a one-second tone and the picture into an MP3, with the picture marked as attached. The
  // video stream is copied and not encoded again, which keeps the JPEG's bytes and lets the size
  // check below be exact.
  ASSERT_EQ(testsupport::RunTool({"ffmpeg",
                                  "-v",
                                  "error",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "sine=duration=1",
                                  "-i",
                                  picture,
                                  "-map",
                                  "0",
                                  "-map",
                                  "1",
                                  "-c:a",
                                  "libmp3lame",
                                  "-c:v",
                                  "copy",
                                  "-id3v2_version",
                                  "3",
                                  "-disposition:v",
                                  "attached_pic",
                                  file}),
            0);
  // Starts empty, because ReadEmbeddedPicture judges success by whether this object holds a
  // picture afterwards.
  MUSIC_INFO::EmbeddedArt art;
  ASSERT_TRUE(CMusicThumbLoader::ReadEmbeddedPicture(file, art));
  EXPECT_EQ(art.size, std::filesystem::file_size(picture));
  EXPECT_EQ(art.mime, "image/jpeg");
  MUSIC_INFO::EmbeddedArt none;
  // A bare picture file has no picture embedded in it, so the answer is false even though the file
  // exists.
  EXPECT_FALSE(CMusicThumbLoader::ReadEmbeddedPicture(m_files.Path("red.jpg"), none));
}

} // namespace

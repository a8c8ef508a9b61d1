// Grouping songs into albums and deciding a folder's art, on items built by
// the test; the folder thumbnail the texture database keeps is read back
// with the sqlite3 tool.

#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "gui/LocalizeStrings.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "music/scanner/MusicInfoScanner.h"
#include "pictures/lib/PicturesWiring.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ShippedStrings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using MUSIC_INFO::CMusicInfoScanner;

// The tags of one test song. The last two may be left out: an empty musicBrainzAlbum means no id,
// and an artSize of 0 means no embedded picture.
struct Track
{
  Track(std::string album_, std::vector<std::string> artists_,
        std::vector<std::string> albumArtists_, int track_, std::string musicBrainzAlbum_ = "",
        uint32_t artSize_ = 0)
      : album(std::move(album_)), artists(std::move(artists_)),
        albumArtists(std::move(albumArtists_)), track(track_),
        musicBrainzAlbum(std::move(musicBrainzAlbum_)), artSize(artSize_)
  {}
  std::string album;
  std::vector<std::string> artists;
  std::vector<std::string> albumArtists;
  int track = 0;
  std::string musicBrainzAlbum;
  uint32_t artSize = 0;
};

// name: compilation, credits joined by their phrases, songs.
struct Expected
{
  std::string name;
  bool compilation = false;
  std::string credits;
  size_t songs = 0;
};

// Gives each test a temporary folder of its own, the file system and music wiring, and the shipped
// English strings.
class MusicAlbumGroupingTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A fatal failure in SetUp keeps the test body from running, so no test works on a folder that
    // could not be made.
    ASSERT_TRUE(m_folder.IsValid());
    testsupport::WireVfs();
    WireMusic();
    CAdvancedSettings::GetInstance().Initialize();
    ASSERT_TRUE(CLocalizeStrings::GetApplicationStrings().LoadPoFile(
        testsupport::ShippedEnglishFile(), true));
  }

  // Turns the rows into file items named by their position in the list, not by track number: the
  // second row is 2.mp3 even if its track is 1. The art checks look for these names.
  void Items(const std::vector<Track>& tracks, CFileItemList& items)
  {
    int n = 0;
    for (const Track& track : tracks)
    {
      auto item = std::make_shared<CFileItem>(m_folder.Folder() + std::to_string(++n) + ".mp3",
                                              false);
      MUSIC_INFO::CMusicInfoTag& tag = *item->GetMusicInfoTag();
      tag.SetAlbum(track.album);
      tag.SetArtist(track.artists);
      tag.SetAlbumArtist(track.albumArtists);
      tag.SetTrackNumber(track.track);
      tag.SetMusicBrainzAlbumID(track.musicBrainzAlbum);
      // Only the size and type of a picture are given, never its bytes. The type is the same for
      // all songs, so the size alone tells two pictures apart.
      if (track.artSize != 0)
        tag.SetCoverArtInfo(track.artSize, "image/jpeg");
      // Marks the tag as already read, since no mp3 file exists on disk to read it from.
      tag.SetLoaded(true);
      items.Add(item);
    }
  }

  // Reduces each album to the four compared values and keeps the albums' order, so the expected
  // lists depend on that order too. Credits "A" with the join phrase " / " and "B" with none would
  // give "A / B".
  static std::vector<Expected> Summary(const VECALBUMS& albums)
  {
    std::vector<Expected> summary;
    for (const CAlbum& album : albums)
    {
      std::string credits;
      for (const CArtistCredit& credit : album.artistCredits)
        credits += credit.GetArtist() + credit.GetJoinPhrase();
      summary.push_back({album.strAlbum, album.bCompilation, credits, album.songs.size()});
    }
    return summary;
  }

  testsupport::CTempFolder m_folder{"pemtar-grouping"};
};

// EXPECT_EQ on the vectors needs this, and finds it because it stands in the namespace of
// Expected.
bool operator==(const Expected& a, const Expected& b)
{
  return a.name == b.name && a.compilation == b.compilation && a.credits == b.credits &&
         a.songs == b.songs;
}

// GoogleTest calls this to show a failed comparison, and finds it by the namespace of Expected as
// well.
void PrintTo(const Expected& e, std::ostream* os)
{
  *os << "{" << e.name << ", " << e.compilation << ", '" << e.credits << "', " << e.songs << "}";
}

TEST_F(MusicAlbumGroupingTest, SongsBecomeAlbums)
{
  const std::string mbid = "0f3f5cb4-0000-4000-8000-000000000001";
  struct Case
  {
    const char* what;
    std::vector<Track> tracks;
    std::vector<Expected> albums;
    // Null means that no line about a compilation may be logged at all.
    const char* logged;
  };
  // Some rows turn on small differences. One id over "North" and "South" gives a single album with
  // the first song's name. Two songs with track 0 count as overlapping, so "Zero" splits by
  // artist. A single album artist among the three "Mix" songs is enough to stop the compilation,
  // and each song then falls to its own primary artist. In "Duo", {A, B} and {A, C} share only A,
  // which becomes the credit, and the equal track numbers do not split the album.
  const Case cases[] = {
      {"one MusicBrainz id over two names",
       {{"North", {"A"}, {}, 1, mbid}, {"South", {"A"}, {}, 2, mbid}},
       {{"North", false, "", 2}},
       nullptr},
      {"one name over two MusicBrainz ids",
       {{"North", {"A"}, {}, 1, mbid}, {"North", {"A"}, {}, 2, mbid + "2"}},
       {{"North", false, "", 1}, {"North", false, "", 1}},
       nullptr},
      {"all tracks 0 overlap: never a compilation",
       {{"Zero", {"A"}, {}, 0}, {"Zero", {"B"}, {}, 0}},
       {{"Zero", false, "A", 1}, {"Zero", false, "B", 1}},
       nullptr},
      {"three artists, no album artist",
       {{"Mix", {"A"}, {}, 1}, {"Mix", {"B"}, {}, 2}, {"Mix", {"C"}, {}, 3}},
       {{"Mix", true, "Various artists", 3}},
       "Album 'Mix' is a compilation as there's no overlapping tracks and there is more than one "
       "unique artist"},
      {"three artists, one album artist",
       {{"Mix", {"A"}, {"A"}, 1}, {"Mix", {"B"}, {}, 2}, {"Mix", {"C"}, {}, 3}},
       {{"Mix", false, "A", 1}, {"Mix", false, "B", 1}, {"Mix", false, "C", 1}},
       nullptr},
      {"the one primary artist is various artists, in any case",
       {{"Hits", {"A"}, {"VARIOUS Artists"}, 1}, {"Hits", {"B"}, {"VARIOUS Artists"}, 2}},
       {{"Hits", true, "Various artists", 2}},
       "Album 'Hits' is a compilation as there's no overlapping tracks and the album artist is "
       "'Various'"},
      {"no album name: one album a primary artist, never a compilation",
       {{"", {"A"}, {}, 1}, {"", {"B"}, {}, 2}},
       {{"", false, "A", 1}, {"", false, "B", 1}},
       nullptr},
      {"the common album artists stop at the first difference",
       {{"Duo", {"A"}, {"A", "B"}, 1}, {"Duo", {"A"}, {"A", "C"}, 1}},
       {{"Duo", false, "A", 2}},
       nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // A capture for each case, so that a line logged by an earlier case cannot satisfy a later
    // one.
    testsupport::CLogCapture log;
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    CFileItemList items;
    Items(c.tracks, items);
    VECALBUMS albums;
    CMusicInfoScanner::GroupSongsIntoAlbums(items, albums);
    EXPECT_EQ(Summary(albums), c.albums);
    EXPECT_EQ(log.Has("is a compilation"), c.logged != nullptr);
    if (c.logged != nullptr)
    {
      EXPECT_TRUE(log.Has(c.logged));
    }
  }
}

TEST_F(MusicAlbumGroupingTest, FolderArtGoesToTheOnlyAlbumAndSharedPicturesToTheAlbum)
{
  testsupport::CTempFolder databases("pemtar-groupingdb");
  // The database folder is redirected before Initialize, so that the texture database read back
  // below is made in the temporary folder.
  dbtest::CScopedDatabaseFolder scoped(databases);
  WirePictures();
  CDatabaseManager::GetInstance().Initialize(false);
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // art is assigned. It holds no real picture.
  std::ofstream(m_folder.Path("folder.jpg")) << "jpeg";

  // Two albums in the folder: neither takes folder.jpg.
  CFileItemList two;
  Items({{"Left", {"A"}, {}, 1}, {"Right", {"A"}, {}, 1}}, two);
  VECALBUMS albums;
  CMusicInfoScanner::GroupSongsIntoAlbums(two, albums);
  CMusicInfoScanner::AssignAlbumArt(albums, m_folder.Folder());
  ASSERT_EQ(albums.size(), 2u);
  EXPECT_TRUE(albums[0].art.empty());
  EXPECT_TRUE(albums[1].art.empty());

  // One album whose songs carry the same picture: the album shows the
  // first song's, the songs none of their own.
  CFileItemList same;
  // Both pictures have size 500 and so count as the same one.
  Items({{"Same", {"A"}, {}, 1, "", 500}, {"Same", {"A"}, {}, 2, "", 500}}, same);
  albums.clear();
  CMusicInfoScanner::GroupSongsIntoAlbums(same, albums);
  // Without folder.jpg the album's picture can only come from its songs.
  std::remove(m_folder.Path("folder.jpg").c_str());
  CMusicInfoScanner::AssignAlbumArt(albums, m_folder.Folder());
  ASSERT_EQ(albums.size(), 1u);
  // rfind with position 0 tests for a prefix: it gives 0 only if the text starts with it.
  EXPECT_EQ(albums[0].art["thumb"].rfind("image://music@", 0), 0u);
  EXPECT_NE(albums[0].art["thumb"].find("1.mp3"), std::string::npos);
  EXPECT_TRUE(albums[0].songs[0].strThumb.empty());
  EXPECT_TRUE(albums[0].songs[1].strThumb.empty());
  // The folder's cached thumbnail is the album's.
  EXPECT_EQ(dbtest::Sqlite3Rows(databases.Path("Textures13.db"),
                                "SELECT url FROM path WHERE url='" + m_folder.Folder() +
                                    "' AND type='thumb'")
                .size(),
            1u);

  // Different pictures: each song its own.
  CFileItemList diff;
  // Sizes 500 and 900 make two pictures, so the album's picture cannot stand for both songs.
  Items({{"Diff", {"A"}, {}, 1, "", 500}, {"Diff", {"A"}, {}, 2, "", 900}}, diff);
  albums.clear();
  CMusicInfoScanner::GroupSongsIntoAlbums(diff, albums);
  CMusicInfoScanner::AssignAlbumArt(albums, m_folder.Folder());
  EXPECT_EQ(albums[0].songs[1].strThumb.rfind("image://music@", 0), 0u);
  EXPECT_NE(albums[0].songs[1].strThumb.find("2.mp3"), std::string::npos);
  // Comes before the locals go out of scope, so the databases are shut down before their temporary
  // folder is removed.
  CDatabaseManager::GetInstance().Deinitialize();
}

} // namespace

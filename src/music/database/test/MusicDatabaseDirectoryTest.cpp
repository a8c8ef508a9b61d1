// The musicdb:// tree through the directory and file fronts as the music
// database's wiring registers them, each listing read back against the
// same rows through the sqlite3 tool.

#include "music/database/MusicDatabaseDirectory.h"
#include "MusicBrowseLibrary.h"
#include "core/Log.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "items/FileItemList.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabaseFile.h"
#include "music/database/MusicDatabaseServices.h"
#include "music/database/MusicDbNode.h"
#include "music/database/MusicFileDirectory.h"
#include "music/tags/MusicInfoTagLoaderFactory.h"
#include "paths/URL.h"
#include "settings/Settings.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using XFILE::CMusicDatabaseDirectory;
using XFILE::MUSICDATABASEDIRECTORY::CDirectoryNode;
using XFILE::MUSICDATABASEDIRECTORY::CMusicNodeQuery;
using XFILE::MUSICDATABASEDIRECTORY::NodeType;

// Keeps the order of the listing, so a caller that compares the result without Sorted checks the
// order as well.
std::vector<std::string> Paths(const CFileItemList& items)
{
  std::vector<std::string> paths;
  for (int i = 0; i < items.Size(); ++i)
    paths.push_back(items.Get(i)->GetPath());
  return paths;
}

// Position i here belongs to item i of the listing, which lets a caller find a label and then
// fetch its item by the same index.
std::vector<std::string> Labels(const CFileItemList& items)
{
  std::vector<std::string> labels;
  for (int i = 0; i < items.Size(); ++i)
    labels.push_back(items.Get(i)->GetLabel());
  return labels;
}

// The id each item's path ends in (its last segment, extension dropped).
std::vector<std::string> Ids(const CFileItemList& items)
{
  std::vector<std::string> ids;
  for (const std::string& path : Paths(items))
  {
    std::string trimmed = path.substr(0, path.find('?'));
    if (!trimmed.empty() && trimmed.back() == '/')
      trimmed.pop_back();
    std::string last = trimmed.substr(trimmed.rfind('/') + 1);
    ids.push_back(last.substr(0, last.find('.')));
  }
  return ids;
}

// Takes its argument by value, so it can sort a temporary or a copy without touching the caller's
// list. Duplicates stay, so an id listed twice still makes a comparison fail.
std::vector<std::string> Sorted(std::vector<std::string> values)
{
  std::sort(values.begin(), values.end());
  return values;
}

// Runs on the browse fixture, whose WriteLibrary stores the rows and fills m_lib with their ids
// and files. It adds a set of texture names that stands in for the skin's images.
class MusicDatabaseDirectoryTest : public musicdbtest::MusicBrowseTest
{
protected:
  void SetUp() override
  {
    MusicBrowseTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so the failure has to be asked
    // for here before going on.
    if (HasFatalFailure())
      return;
    m_services.Update([this](MusicDatabaseServices& s) {
      // The set is read when the question is asked, not now, so a test can fill m_textures later.
      // While it is empty, no texture exists.
      s.hasTexture = [this](const std::string& name) { return m_textures.count(name) > 0; };
    });
  }

  // Lists a path through the general directory front and checks whether that succeeds as expected.
  // A mismatch is recorded but does not stop the test, and the returned pointer is never null, so
  // callers may use it directly.
  std::shared_ptr<CFileItemList> List(const std::string& path, bool expected = true)
  {
    auto items = std::make_shared<CFileItemList>();
    EXPECT_EQ(expected, XFILE::CDirectory::GetDirectory(path, *items)) << path;
    return items;
  }

  // Must stay declared before m_services: members are destroyed in reverse order, and the callback
  // held there reads this set.
  std::set<std::string> m_textures;
  // Starts from a copy of the table already registered, so that only the texture question is
  // replaced and the other services keep their wiring.
  testsupport::CScopedServices<MusicDatabaseServices> m_services{
      MusicDatabaseServices(*CServiceStore<MusicDatabaseServices>::Get())};
};

TEST_F(MusicDatabaseDirectoryTest, TheOverviewShowsSinglesAndCompilationsOnlyWhenThereAreAny)
{
  // Nothing has been written yet, so the eight entries that do not depend on content are left, in
  // their fixed order.
  const auto bare = List("musicdb://");
  EXPECT_EQ((std::vector<std::string>{"musicdb://genres/", "musicdb://artists/",
                                      "musicdb://albums/", "musicdb://songs/", "musicdb://years/",
                                      "musicdb://top100/", "musicdb://recentlyaddedalbums/",
                                      "musicdb://recentlyplayedalbums/"}),
            Paths(*bare));
  WriteLibrary();
  const auto full = List("musicdb://");
  // The two extra entries do not simply go at the end: singles takes index 3, right after albums,
  // and moves songs to 4, while compilations comes last at 9.
  ASSERT_EQ(10, full->Size());
  EXPECT_EQ("musicdb://singles/", full->Get(3)->GetPath());
  EXPECT_EQ("#1050", full->Get(3)->GetLabel());
  EXPECT_EQ("musicdb://compilations/", full->Get(9)->GetPath());
  EXPECT_FALSE(full->Get(0)->m_bCanQueue);
}

// Every level lists what the same SQL gives on the file (ids in any order
// where the listing does not sort).
TEST_F(MusicDatabaseDirectoryTest, EveryLevelListsWhatTheLibraryHolds)
{
  WriteLibrary();
  // The joining entry has the id -1, which none of the queries returns, so it would break the
  // comparison of ids.
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_MUSICLIBRARY_SHOWALLITEMS, false));
  const std::string arrival = std::to_string(m_lib.arrival);
  const std::string rockGenre = std::to_string(m_lib.rockGenre);
  const std::string abbas = std::to_string(m_lib.abbas);
  // A path, the query whose ids its listing must hold, and the label the listing must carry.
  struct Case
  {
    std::string path;
    std::string sql;
    std::string label;
  };
  const Case cases[] = {
      {"musicdb://genres/", "SELECT idGenre FROM genre WHERE strGenre != ''", "#135"},
      {"musicdb://genres/" + rockGenre + "/",
       "SELECT idArtist FROM artist WHERE (idArtist IN (SELECT idArtist FROM song_artist JOIN "
       "song_genre USING (idSong) WHERE idGenre = " +
           rockGenre +
           ") OR idArtist IN (SELECT idArtist FROM album_artist JOIN album_genre USING (idAlbum) "
           "WHERE idGenre = " +
           rockGenre + ")) AND strArtist <> '#340'",
       "Rock"},
      // Song artists too, but never the various-artists name.
      {"musicdb://artists/",
       "SELECT idArtist FROM artist WHERE (idArtist IN (SELECT idArtist FROM song_artist) OR "
       "idArtist IN (SELECT idArtist FROM album_artist)) AND strArtist <> '#340'",
       "#133"},
      // An artist's albums: those it is credited on or sings on, singles too.
      {"musicdb://artists/" + abbas + "/",
       "SELECT idAlbum FROM album WHERE idAlbum IN (SELECT idAlbum FROM song JOIN song_artist "
       "USING (idSong) WHERE idArtist = " +
           abbas + ") OR idAlbum IN (SELECT idAlbum FROM album_artist WHERE idArtist = " + abbas +
           ")",
       "The Abbas"},
      {"musicdb://artists/-1/", "SELECT idAlbum FROM album WHERE strReleaseType = 'album'",
       "#15103"},
      {"musicdb://albums/", "SELECT idAlbum FROM album WHERE strReleaseType = 'album'", "#132"},
      {"musicdb://albums/" + arrival + "/",
       "SELECT idSong FROM song WHERE idAlbum = " + arrival + " ORDER BY iTrack", "Arrival"},
      {"musicdb://songs/", "SELECT idSong FROM song", "#134"},
      {"musicdb://singles/",
       "SELECT idSong FROM song JOIN album USING (idAlbum) WHERE "
       "strReleaseType = 'single'",
       "#1050"},
      {"musicdb://years/", "SELECT DISTINCT iYear FROM album WHERE iYear <> 0", "#652"},
      {"musicdb://years/1999/", "SELECT idAlbum FROM album WHERE iYear = 1999", "1999"},
      {"musicdb://years/1999/-1/", "SELECT idSong FROM song WHERE iYear = 1999", "#15102"},
      {"musicdb://compilations/", "SELECT idAlbum FROM album WHERE bCompilation = 1", "#521"},
      {"musicdb://compilations/-1/",
       "SELECT idSong FROM song JOIN album USING (idAlbum) WHERE album.bCompilation = 1", "#15102"},
      {"musicdb://top100/songs/", "SELECT idSong FROM song WHERE iTimesPlayed > 0", "#10504"},
      {"musicdb://top100/albums/",
       "SELECT idAlbum FROM album WHERE strAlbum != '' AND idAlbum NOT IN (SELECT idAlbum FROM "
       "song WHERE iTimesPlayed = 0)",
       "#10505"},
      {"musicdb://top100/albums/-1/",
       "SELECT idSong FROM song WHERE idAlbum IN (SELECT idAlbum FROM song WHERE iTimesPlayed > "
       "0)",
       ""},
      {"musicdb://recentlyaddedalbums/", "SELECT idAlbum FROM album WHERE strAlbum != ''", "#359"},
      {"musicdb://recentlyaddedalbums/-1/", "SELECT idSong FROM song", "#15102"},
      {"musicdb://recentlyplayedalbums/",
       "SELECT DISTINCT idAlbum FROM song WHERE lastplayed IS NOT NULL", "#517"},
  };
  for (const Case& c : cases)
  {
    const auto items = List(c.path);
    // Sorting both sides leaves the order out but still counts repeats, so a row missing, extra or
    // doubled by a join fails.
    EXPECT_EQ(Sorted(Column(c.sql)), Sorted(Ids(*items))) << c.path;
    EXPECT_EQ(c.label, items->GetLabel()) << c.path;
    // A found position of 0 means that the child's path begins with the path it was listed from,
    // options left aside.
    for (const std::string& path : Paths(*items))
      EXPECT_EQ(0u, path.find(c.path.substr(0, c.path.find('?')))) << c.path << " " << path;
  }

  // Songs of an album come in track order with their library paths.
  const auto songs = List("musicdb://albums/" + arrival + "/");
  // This time without sorting, since the order of the tracks is what is being checked.
  EXPECT_EQ((std::vector<std::string>{"Dancing Queen", "Money", "Knowing"}), Labels(*songs));
  // The song's path is made of its id, the extension of its file and the album as an option;
  // Knowing is the third track, hence index 2.
  EXPECT_EQ("musicdb://albums/" + arrival + "/" + std::to_string(m_lib.songs["Knowing"]) +
                ".flac?albumid=" + arrival,
            songs->Get(2)->GetPath());
  // Top songs by play count.
  EXPECT_EQ((std::vector<std::string>{"Stone", "Dancing Queen", "Abbey's Road", "Money"}),
            Labels(*List("musicdb://top100/songs/")));

  // A folder's separator closes its path, not its options: an artist's own
  // path lists its albums with the options as they were.
  const auto artists = List("musicdb://artists/");
  const auto labels = Labels(*artists);
  const auto abba = std::find(labels.begin(), labels.end(), "The Abbas");
  ASSERT_NE(abba, labels.end());
  // The distance into the labels is also the item's index, as Labels keeps the order.
  const std::string abbaPath = artists->Get(static_cast<int>(abba - labels.begin()))->GetPath();
  EXPECT_EQ("musicdb://artists/" + abbas + "/?albumartistsonly=false", abbaPath);
  const auto albums = List(abbaPath);
  // With an empty listing the loop below would pass without checking anything.
  ASSERT_FALSE(albums->IsEmpty());
  // The option that came with the artist's path stays in front and the artist's id is added behind
  // it. For an artist 7 the children end in "/?albumartistsonly=false&artistid=7".
  for (const std::string& path : Paths(*albums))
    EXPECT_TRUE(path.ends_with("/?albumartistsonly=false&artistid=" + abbas)) << path;

  // The old numeric form of artists lists the same.
  EXPECT_EQ(Paths(*List("musicdb://artists/")), Paths(*List("musicdb://2/")));
}

TEST_F(MusicDatabaseDirectoryTest, PathsThatNameNoNodeListNothing)
{
  WriteLibrary();
  // In turn: a level too deep, an id that is not a number, an id beyond the range of a 32-bit int
  // (99999999999 against 2147483647), a word unknown at the top, and one unknown below top100.
  for (const char* path :
       {"musicdb://songs/1/2/", "musicdb://artists/x/", "musicdb://artists/99999999999/",
        "musicdb://nothing/", "musicdb://top100/other/1/"})
  {
    // The listing has to report failure, not just come back empty, and Exists below has to agree
    // with it.
    const auto items = List(path, false);
    EXPECT_EQ(0, items->Size()) << path;
    EXPECT_FALSE(XFILE::CDirectory::Exists(path)) << path;
  }
  // A song level parses, but lists nothing below it.
  const auto leaf = List("musicdb://songs/1/", false);
  EXPECT_EQ(0, leaf->Size());
}

TEST_F(MusicDatabaseDirectoryTest, TheAllEntryJoinsListingsOfMoreThanOneItem)
{
  WriteLibrary();
  const std::string rock = std::to_string(m_lib.rockGenre);
  const std::string abbas = std::to_string(m_lib.abbas);
  const std::string abba = std::to_string(m_lib.abba);
  struct Case
  {
    std::string path;
    std::string allPath; // "" none
    const char* label;
  };
  // The plain artists and albums lists get no joining entry however long they are. Lower levels
  // get one when they hold more than one item, leading to all albums below a genre and to all
  // songs below an artist or the recently added albums.
  const Case cases[] = {
      {"musicdb://artists/", "", ""},
      {"musicdb://albums/", "", ""},
      {"musicdb://genres/" + rock + "/", "musicdb://genres/" + rock + "/-1/", "#15103"},
      {"musicdb://artists/" + abbas + "/", "musicdb://artists/" + abbas + "/-1/", "#15102"},
      {"musicdb://recentlyaddedalbums/", "musicdb://recentlyaddedalbums/-1/", "#15102"},
      {"musicdb://artists/" + abba + "/", "musicdb://artists/" + abba + "/-1/", "#15102"},
      // One album in 2005: nothing to join.
      {"musicdb://years/2005/", "", ""},
  };
  // Runs the whole table twice, once with the joining entry at the top and once at the bottom.
  for (const bool onBottom : {false, true})
  {
    CAdvancedSettings::GetInstance().musicLibraryAllItemsOnBottom = onBottom;
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_MUSICLIBRARY_SHOWALLITEMS, true));
    for (const Case& c : cases)
    {
      const auto items = List(c.path);
      const std::vector<std::string> paths = Paths(*items);
      // The entry is recognised by its path, in which -1 takes the place of an id.
      const auto all = std::find_if(paths.begin(), paths.end(), [](const std::string& p) {
        return p.find("/-1/") != std::string::npos;
      });
      if (c.allPath.empty())
      {
        EXPECT_EQ(paths.end(), all) << c.path;
        continue;
      }
      ASSERT_NE(paths.end(), all) << c.path;
      EXPECT_EQ(c.allPath, *all);
      const size_t at = static_cast<size_t>(all - paths.begin());
      // For the rock genre with its two artists the listing has three items, so the entry sits at
      // index 2 at the bottom and at 0 at the top.
      EXPECT_EQ(onBottom ? paths.size() - 1 : 0u, at) << c.path;
      const CFileItemPtr entry = items->Get(static_cast<int>(at));
      EXPECT_EQ(c.label, entry->GetLabel());
      EXPECT_TRUE(entry->m_bIsFolder);
      EXPECT_FALSE(entry->m_bCanQueue);
      // The sort mark has to name the same end as the position, or sorting the list later could
      // move the entry away from it.
      EXPECT_EQ(onBottom ? SortSpecialOnBottom : SortSpecialOnTop, entry->m_specialSort);
    }
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_MUSICLIBRARY_SHOWALLITEMS, false));
    // The same genre with the setting off: just its two artists, with no joining entry.
    EXPECT_EQ(2, List("musicdb://genres/" + rock + "/")->Size());
  }
  // The advanced settings are one shared instance, so the value is put back for the tests that
  // follow.
  CAdvancedSettings::GetInstance().musicLibraryAllItemsOnBottom = false;
}

TEST_F(MusicDatabaseDirectoryTest, NodesNameThemselvesComposeTheirPathAndCollectIds)
{
  WriteLibrary();
  CMusicNodeQuery query;
  // The ids are picked up level by level: 5 stands below genres and becomes the genre, 12 one
  // level deeper becomes the artist. Levels the path does not reach keep -1.
  CDirectoryNode::GetPathQuery("musicdb://genres/5/12/", query);
  EXPECT_EQ(5, query.genreId);
  EXPECT_EQ(12, query.artistId);
  EXPECT_EQ(-1, query.albumId);
  EXPECT_EQ(-1, query.songId);
  EXPECT_EQ(-1, query.year);

  struct Case
  {
    std::string path;
    std::string name;
  };
  // A year names itself from the path, while a genre, artist or album gets the name stored in the
  // library. The id -1 gives the label of the joining entry instead of looking for a row.
  const Case cases[] = {
      {"musicdb://years/1999/", "1999"},
      {"musicdb://genres/" + std::to_string(m_lib.popGenre) + "/", "Pop"},
      {"musicdb://artists/-1/", "#15103"},
      {"musicdb://artists/" + std::to_string(m_lib.abba) + "/", "ABBA"},
      {"musicdb://albums/" + std::to_string(m_lib.rock) + "/", "Rock 'n' 100%_"},
      {"musicdb://top100/", "#271"},
      {"musicdb://top100/albums/", "#10505"},
  };
  for (const Case& c : cases)
  {
    const auto node = CDirectoryNode::ParsePath(c.path);
    // Stops the test here, because the next line follows the pointer.
    ASSERT_TRUE(node) << c.path;
    EXPECT_EQ(c.name, node->DisplayName()) << c.path;
  }

  // A listing child keeps the options of the path it was listed from.
  const auto albums = List("musicdb://albums/?genreid=" + std::to_string(m_lib.rockGenre));
  // Makes sure that the loop below has something to check.
  ASSERT_LT(0, albums->Size());
  for (const std::string& path : Paths(*albums))
    EXPECT_NE(std::string::npos, path.find("?genreid=" + std::to_string(m_lib.rockGenre))) << path;
  // The option also narrows the listing: of the albums in the genre, just those of the release
  // type 'album' remain, as in the plain albums list.
  EXPECT_EQ(Sorted(Column("SELECT idAlbum FROM album_genre WHERE idGenre = " +
                          std::to_string(m_lib.rockGenre) +
                          " AND idAlbum IN (SELECT idAlbum FROM album WHERE strReleaseType = "
                          "'album')")),
            Sorted(Ids(*albums)));
}

TEST_F(MusicDatabaseDirectoryTest, PathQuestionsAnswerByTheirNodes)
{
  WriteLibrary();
  // What the questions about one path must answer: the type of the node it names, the type it
  // lists, whether album info and songs are shown, and the icon.
  struct Case
  {
    const char* path;
    NodeType type;
    NodeType child;
    bool albumInfo;
    bool songs;
    const char* icon;
  };
  const Case cases[] = {
      {"musicdb://", NodeType::Root, NodeType::Overview, true, false, ""},
      {"musicdb://genres/", NodeType::Overview, NodeType::Genre, false, false,
       "DefaultMusicGenres.png"},
      {"musicdb://genres/1/", NodeType::Genre, NodeType::Artist, false, false,
       "DefaultMusicArtists.png"},
      {"musicdb://artists/1/", NodeType::Artist, NodeType::Album, false, false,
       "DefaultMusicAlbums.png"},
      {"musicdb://albums/1/", NodeType::Album, NodeType::Song, true, true, "DefaultMusicSongs.png"},
      {"musicdb://top100/", NodeType::Overview, NodeType::Top100, false, false,
       "DefaultMusicTop100.png"},
      {"musicdb://top100/songs/", NodeType::Top100, NodeType::SongTop100, false, true,
       "DefaultMusicTop100Songs.png"},
      {"musicdb://top100/albums/-1/", NodeType::AlbumTop100, NodeType::AlbumTop100Song, true, true,
       "DefaultMusicTop100Albums.png"},
      {"musicdb://years/", NodeType::Overview, NodeType::Year, false, false,
       "DefaultMusicYears.png"},
      {"musicdb://years/1999/", NodeType::Year, NodeType::YearAlbum, false, false,
       "DefaultMusicAlbums.png"},
      {"musicdb://compilations/-1/", NodeType::AlbumCompilations, NodeType::AlbumCompilationsSongs,
       true, true, "DefaultMusicSongs.png"},
      {"musicdb://singles/", NodeType::Overview, NodeType::Singles, false, true,
       "DefaultMusicSongs.png"},
      {"musicdb://recentlyplayedalbums/", NodeType::Overview, NodeType::AlbumRecentlyPlayed, false,
       false, "DefaultMusicRecentlyPlayed.png"},
      {"musicdb://songs/1/", NodeType::Song, NodeType::None, true, false, ""},
      // A word the overview does not know names a level without children.
      {"musicdb://nothing/", NodeType::Overview, NodeType::None, false, false, ""},
      {"musicdb://2/", NodeType::Overview, NodeType::Artist, false, false,
       "DefaultMusicArtists.png"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.type, CMusicDatabaseDirectory::GetDirectoryType(c.path)) << c.path;
    EXPECT_EQ(c.child, CMusicDatabaseDirectory::ChildNodeType(c.path)) << c.path;
    EXPECT_EQ(c.albumInfo, CMusicDatabaseDirectory::ShowsAlbumInfo(c.path)) << c.path;
    EXPECT_EQ(c.songs, CMusicDatabaseDirectory::ListsSongs(c.path)) << c.path;
    EXPECT_EQ(c.icon, CMusicDatabaseDirectory::DefaultIcon(c.path)) << c.path;
    // No library path may be cached. The test that opens song files depends on this, since it
    // lists the songs folder before asking for other spellings of a name in it.
    EXPECT_FALSE(CMusicDatabaseDirectory::IsCacheable(c.path)) << c.path;
  }
  // The closing slash decides: the same path without it is not taken as a joining entry.
  EXPECT_TRUE(CMusicDatabaseDirectory::IsAllEntry("musicdb://artists/-1/"));
  EXPECT_FALSE(CMusicDatabaseDirectory::IsAllEntry("musicdb://artists/-1"));

  struct LabelCase
  {
    std::string path;
    bool built;
    std::string label;
  };
  // A label is joined from the names of the levels that carry an id, so genre, artist and album
  // give "Pop / ABBA / Arrival" without the word for genres in front. The root builds successfully
  // but gives an empty label.
  const LabelCase labels[] = {
      {"musicdb://genres/" + std::to_string(m_lib.popGenre) + "/" + std::to_string(m_lib.abba) +
           "/" + std::to_string(m_lib.arrival) + "/",
       true, "Pop / ABBA / Arrival"},
      {"musicdb://artists/" + std::to_string(m_lib.abbas) + "/", true, "The Abbas"},
      {"musicdb://genres/", true, "#135"},
      {"musicdb://", true, ""},
      {"musicdb://songs/1/", false, ""},
      {"musicdb://artists/x/", false, ""},
  };
  for (const LabelCase& c : labels)
  {
    // Starts with a value that no case expects, so a call that fails without clearing the label is
    // noticed.
    std::string label = "stale";
    EXPECT_EQ(c.built, CMusicDatabaseDirectory::BuildLabel(c.path, label)) << c.path;
    EXPECT_EQ(c.label, label) << c.path;
  }
}

TEST_F(MusicDatabaseDirectoryTest, FoldersGetTheIconsTheSkinHas)
{
  WriteLibrary();
  // Must be set before the listing is made, as the icons are read from its items afterwards.
  m_textures = {"DefaultMusicGenres.png", "DefaultMusicAlbums.png"};
  const auto overview = List("musicdb://");
  std::map<std::string, std::string> icons;
  for (int i = 0; i < overview->Size(); ++i)
    icons[overview->Get(i)->GetPath()] = overview->Get(i)->GetIconImage();
  EXPECT_EQ("DefaultMusicGenres.png", icons["musicdb://genres/"]);
  EXPECT_EQ("DefaultMusicAlbums.png", icons["musicdb://albums/"]);
  // The skin has no artists icon.
  EXPECT_EQ("", icons["musicdb://artists/"]);
  // Album folders bring an icon of their own.
  const auto albums = List("musicdb://albums/");
  ASSERT_LT(0, albums->Size());
  // This image is not in m_textures and is set all the same, so the album's own icon does not
  // depend on the set.
  EXPECT_EQ("DefaultAlbumCover.png", albums->Get(0)->GetIconImage());
}

TEST_F(MusicDatabaseDirectoryTest, ASongFileOpensOnlyTheFileTheLibraryNames)
{
  WriteLibrary();
  // A listing of the folder kept by the directory cache would prove the
  // ".MP3" spelling absent; library listings are never kept.
  List("musicdb://songs/");
  const std::string money = std::to_string(m_lib.songs["Money"]);
  const std::string knowing = std::to_string(m_lib.songs["Knowing"]);
  struct Case
  {
    std::string path;
    std::string file; // "" refused
  };
  // The id finds the song, and the extension must then match that of its stored file in any letter
  // case. Knowing is a .flac, so asking for it as .mp3 is refused. A word, an unknown id, an id
  // too large for an int and a path without extension are refused too. The album in front and the
  // options do not get in the way.
  const Case cases[] = {
      {"musicdb://songs/" + money + ".mp3", m_lib.files["Money"]},
      {"musicdb://songs/" + money + ".MP3", m_lib.files["Money"]},
      {"musicdb://albums/1/" + knowing + ".flac?albumid=1", m_lib.files["Knowing"]},
      {"musicdb://songs/" + knowing + ".mp3", ""},
      {"musicdb://songs/" + money + ".flac", ""},
      {"musicdb://songs/abc.mp3", ""},
      {"musicdb://songs/99999.mp3", ""},
      {"musicdb://songs/99999999999999.mp3", ""},
      {"musicdb://songs/" + money, ""},
  };
  for (const Case& c : cases)
  {
    // Resolving, Exists and Open have to agree on each path, so a refused one neither exists nor
    // opens.
    EXPECT_EQ(c.file, XFILE::CMusicDatabaseFile::ResolveSongPath(CURL(c.path))) << c.path;
    EXPECT_EQ(!c.file.empty(), XFILE::CFile::Exists(c.path, false)) << c.path;
    XFILE::CFile file;
    ASSERT_EQ(!c.file.empty(), file.Open(c.path)) << c.path;
    if (c.file.empty())
      continue;
    // What is read is the song's file, byte for byte (cmp is the judge).
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    // A single Read has to deliver the whole file. It stops the test otherwise, because the rest
    // of the buffer would still hold zeros.
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), file.Read(bytes.data(), bytes.size()));
    const std::string copy = m_folder.Path("read-back");
    // The temporary stream is closed at the end of the statement, so the copy is fully written
    // before cmp opens it.
    std::ofstream(copy, std::ios::binary) << bytes;
    // The exit status of cmp is 0 only if both files are equal, and -s keeps it quiet. The quotes
    // keep a path with spaces in one piece for the shell.
    EXPECT_EQ(0, std::system(("cmp -s '" + copy + "' '" + c.file + "'").c_str())) << c.path;
    struct stat info
    {};
    // Stat on the library path has to give the size of the real file behind it.
    EXPECT_EQ(0, XFILE::CFile::Stat(c.path, &info));
    EXPECT_EQ(static_cast<off_t>(bytes.size()), info.st_size);
    // No writing through the library path.
    XFILE::CFile writer;
    EXPECT_FALSE(writer.OpenForWrite(c.path, true)) << c.path;
  }

  // With the connection closed and the manager shut down, the path that resolved above has to give
  // an empty string.
  m_db.Close();
  m_opened = false;
  CDatabaseManager::GetInstance().Deinitialize();
  EXPECT_EQ("",
            XFILE::CMusicDatabaseFile::ResolveSongPath(CURL("musicdb://songs/" + money + ".mp3")));
}

// A library path's tag comes from the library, through the loader the
// factory gives any musicdb:// song path.
TEST_F(MusicDatabaseDirectoryTest, ALibrarySongPathLoadsTheStoredSong)
{
  WriteLibrary();
  const std::string money = std::to_string(m_lib.songs["Money"]);
  struct Case
  {
    std::string path;
    const char* title; // nullptr: nothing loaded
  };
  // The second path ends in .ogg although Money is stored as .mp3, and still loads: the loader
  // goes by the id alone, unlike opening the file, which also compares the extension. An unknown
  // id, a folder and a word load nothing.
  const Case cases[] = {
      {"musicdb://songs/" + money + ".mp3", "Money"},
      {"musicdb://albums/1/" + money + ".ogg?albumid=1", "Money"},
      {"musicdb://songs/99999.mp3", nullptr},
      {"musicdb://songs/", nullptr},
      {"musicdb://songs/x.mp3", nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.path);
    CFileItem item(c.path, false);
    const auto loader = MUSIC_INFO::CMusicInfoTagLoaderFactory::CreateLoader(item);
    // A loader is handed out even for the paths that load nothing; the refusal shows only in Load.
    ASSERT_NE(loader, nullptr);
    MUSIC_INFO::CMusicInfoTag tag;
    EXPECT_EQ(c.title != nullptr, loader->Load(c.path, tag));
    // After a failed load the tag must not claim to be loaded either.
    EXPECT_EQ(c.title != nullptr, tag.Loaded());
    if (c.title == nullptr)
      continue;
    EXPECT_EQ(c.title, tag.GetTitle());
    EXPECT_EQ("ABBA", tag.GetArtistString());
    EXPECT_EQ("Arrival", tag.GetAlbum());
    EXPECT_EQ(m_lib.songs["Money"], tag.GetDatabaseId());
    EXPECT_EQ(m_lib.files["Money"], tag.GetURL());
  }
}

// Three tracks of one file, as an audio-decoder add-on would count them.
class CThreeTrackFile : public XFILE::CMusicFileDirectory
{
public:
  // The number of tracks is given by the test, so one class covers several, a single one and none.
  // The extension ends up in the items' paths, and the album set on the tag is what the items must
  // show.
  explicit CThreeTrackFile(int tracks) : m_tracks(tracks)
  {
    m_strExt = "xyzstream";
    m_tag.SetAlbum("Shared");
    m_tag.SetLoaded(true);
  }
  // Ignores the path, so the files named in the test need not exist.
  int GetTrackCount(const std::string&) override { return m_tracks; }

private:
  int m_tracks;
};

TEST_F(MusicDatabaseDirectoryTest, AFileOfTracksListsOneItemATrack)
{
  CThreeTrackFile three(3);
  CFileItemList items;
  ASSERT_TRUE(three.GetDirectory(CURL("/music/album.xyz"), items));
  // The label pads the track number to two digits while the path below does not: track 1 is "album
  // - #554 01" and "album-1.xyzstream". Both take their name from album.xyz without its extension.
  EXPECT_EQ((std::vector<std::string>{"album - #554 01", "album - #554 02", "album - #554 03"}),
            Labels(items));
  EXPECT_EQ((std::vector<std::string>{"/music/album.xyz/album-1.xyzstream",
                                      "/music/album.xyz/album-2.xyzstream",
                                      "/music/album.xyz/album-3.xyzstream"}),
            Paths(items));
  for (int i = 0; i < items.Size(); ++i)
  {
    // Tracks are counted from 1, items from 0.
    EXPECT_EQ(i + 1, items.Get(i)->GetMusicInfoTag()->GetTrackNumber());
    EXPECT_EQ("Shared", items.Get(i)->GetMusicInfoTag()->GetAlbum());
  }
  EXPECT_TRUE(three.ContainsFiles(CURL("/music/album.xyz")));

  CThreeTrackFile one(1);
  // A single track does not make the file a folder, whereas the three above do.
  EXPECT_FALSE(one.ContainsFiles(CURL("/music/album.xyz")));
  CThreeTrackFile none(0);
  CFileItemList empty;
  // No tracks is not an error: the listing succeeds and stays empty.
  EXPECT_TRUE(none.GetDirectory(CURL("/music/album.xyz"), empty));
  EXPECT_EQ(0, empty.Size());
}

TEST_F(MusicDatabaseDirectoryTest, MusicSearchListsArtistsFirst)
{
  WriteLibrary();
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  // The log level is shared by the whole process, so it is remembered here and put back at the
  // end.
  const int level = CLog::GetLogLevel();
  // Lowered before the search, so that the timing line looked for below can reach the capture.
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);

  const auto found = List("musicsearch://abba/");
  EXPECT_EQ("#137", found->GetLabel());
  // Stops the test before the two items below are fetched by index.
  ASSERT_LE(2, found->Size());
  EXPECT_EQ("[#557] ABBA", found->Get(0)->GetLabel());
  // A found artist leads to its ordinary library folder, so it can be browsed on from there like
  // any other.
  EXPECT_EQ("musicdb://artists/" + std::to_string(m_lib.abba) + "/", found->Get(0)->GetPath());
  EXPECT_EQ("[#557] The Abbas", found->Get(1)->GetLabel());
  EXPECT_TRUE(log.Has("XFILE::CMusicSearchDirectory::GetDirectory (musicsearch://abba/) took"))
      << log.Text();

  CFileItemList none;
  // No search term between the slashes, so the listing has to fail instead of returning
  // everything.
  EXPECT_FALSE(XFILE::CDirectory::GetDirectory("musicsearch:///", none));
  CLog::SetLogLevel(level);
}

} // namespace

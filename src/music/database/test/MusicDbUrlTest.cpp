// musicdb:// paths read into their type and options, through the music
// database's own wiring of the node chain.

#include "items/MusicDbUrl.h"
#include "MusicDatabaseFixture.h"
#include "music/database/MusicDbNode.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace XFILE::MUSICDATABASEDIRECTORY;

// Adds nothing to the shared fixture but a suite name of its own. The tests go at the same paths
// from two sides: through CMusicDbUrl, which gives a type and an option string, and through the
// CDirectoryNode functions, which give a node and collected ids.
class MusicDbUrlTest : public musicdbtest::MusicDatabaseFixture
{};

TEST_F(MusicDbUrlTest, PathsParseIntoTypesAndOptions)
{
  struct Case
  {
    const char* path;
    bool valid;
    const char* type;
    const char* options;
  };
  // The type tells what the path lists, not its first folder: artists/12/ lists albums, narrowed
  // by artistid=12. Options come out sorted by key, so genres/5/12/34/ gives albumid, artistid,
  // genreid. A level of -1 stands for no choice and yields no option: years/1999/-1/ keeps only
  // the year. Invalid paths must leave both texts empty.
  const Case cases[] = {
      {"musicdb://", false, "", ""},
      {"videodb://movies/", false, "", ""},
      {"musicdb://nothing/", false, "", ""},
      {"musicdb://artists/", true, "artists", ""},
      {"musicdb://artists/12/", true, "albums", "artistid=12"},
      {"musicdb://artists/12/34/", true, "songs", "albumid=34&artistid=12"},
      {"musicdb://genres/", true, "genres", ""},
      {"musicdb://genres/5/12/34/", true, "songs", "albumid=34&artistid=12&genreid=5"},
      {"musicdb://albums/", true, "albums", ""},
      {"musicdb://albums/7/", true, "songs", "albumid=7"},
      {"musicdb://songs/", true, "songs", ""},
      {"musicdb://singles/", true, "songs", "singles=true"},
      {"musicdb://years/", true, "years", ""},
      {"musicdb://years/1999/", true, "albums", "year=1999"},
      {"musicdb://years/1999/-1/", true, "songs", "year=1999"},
      {"musicdb://top100/", true, "top100", ""},
      {"musicdb://top100/albums/", true, "albums", ""},
      {"musicdb://top100/songs/", true, "songs", ""},
      {"musicdb://recentlyaddedalbums/", true, "albums", ""},
      {"musicdb://recentlyaddedalbums/-1/", true, "songs", ""},
      {"musicdb://compilations/3/", true, "songs", "albumid=3"},
      // A leaf has no level below it.
      {"musicdb://songs/5/", false, "", ""},
      {"musicdb://top100/songs/1/", false, "", ""},
      {"musicdb://artists/?albumartistsonly=true", true, "artists", "albumartistsonly=true"},
      // The path's ids win over options of the same name.
      {"musicdb://artists/12/?artistid=3&album=x", true, "albums", "album=x&artistid=12"},
  };
  for (const Case& c : cases)
  {
    // A new object for each case, so that no type or option is carried over from the path before.
    CMusicDbUrl url;
    EXPECT_EQ(c.valid, url.FromString(c.path)) << c.path;
    EXPECT_EQ(c.valid, url.IsValid()) << c.path;
    EXPECT_EQ(c.type, url.GetType()) << c.path;
    EXPECT_EQ(c.options, url.GetOptionsString()) << c.path;
  }
}

TEST_F(MusicDbUrlTest, FilterOptionMustHoldAPlaylistText)
{
  CMusicDbUrl url;
  ASSERT_TRUE(url.FromString("musicdb://albums/"));
  url.AddOption("filter", 5);
  // A refused option shows only by its absence, hence the check after each AddOption.
  EXPECT_FALSE(url.HasOption("filter"));
  // Without the smart playlists wired no text loads as one.
  url.AddOption("filter", std::string(R"({"type":"albums"})"));
  EXPECT_FALSE(url.HasOption("filter"));
  // An empty value is taken, whatever the key.
  url.AddOption("filter", std::string());
  // HasOption tells whether the key is present, not whether its value holds anything.
  EXPECT_TRUE(url.HasOption("filter"));
}

TEST_F(MusicDbUrlTest, ChainComposesAndCollectsIds)
{
  // The ids are what GetPathQuery must collect; -1 means that the path sets none.
  struct Case
  {
    const char* path;
    const char* composed;
    int artist, album, genre, song, year;
  };
  // In genres/5/12/34/ the levels fill genre 5, artist 12 and album 34 in turn. In the second case
  // the -1 level leaves the album unset, while the part after the question mark must come back in
  // the composed path.
  const Case cases[] = {
      {"musicdb://genres/5/12/34/", "musicdb://genres/5/12/34/", 12, 34, 5, -1, -1},
      {"musicdb://years/1999/-1/?x=1", "musicdb://years/1999/-1/?x=1", -1, -1, -1, -1, 1999},
      {"musicdb://artists/-1/", "musicdb://artists/-1/", -1, -1, -1, -1, -1},
  };
  for (const Case& c : cases)
  {
    const auto node = CDirectoryNode::ParsePath(c.path);
    // ParsePath answers null for a path that names no node, so this must hold before the node is
    // used.
    ASSERT_TRUE(node) << c.path;
    EXPECT_EQ(c.composed, node->ComposePath());
    // A new query each time, as ids of the previous case would hide one that was not collected.
    CMusicNodeQuery query;
    CDirectoryNode::GetPathQuery(c.path, query);
    EXPECT_EQ(c.artist, query.artistId) << c.path;
    EXPECT_EQ(c.album, query.albumId) << c.path;
    EXPECT_EQ(c.genre, query.genreId) << c.path;
    EXPECT_EQ(c.song, query.songId) << c.path;
    EXPECT_EQ(c.year, query.year) << c.path;
  }
  // Ids that are no numbers within int, and levels below a leaf, name no
  // node: a lax read would make them 0, which lists everything.
  for (const char* path :
       {"musicdb://artists/x/", "musicdb://artists/99999999999/", "musicdb://artists/12x/",
        "musicdb://artists//", "musicdb://top100//", "musicdb://songs/1/2/",
        "musicdb://genres/5/12/34/1/2/", "videodb://artists/"})
    EXPECT_EQ(nullptr, CDirectoryNode::ParsePath(path)) << path;

  // songs/1/ goes below a leaf, like songs/5/ in the first test, so there is nothing to collect
  // and the 7 set beforehand must remain.
  CMusicNodeQuery untouched;
  untouched.artistId = 7;
  CDirectoryNode::GetPathQuery("musicdb://songs/1/", untouched);
  EXPECT_EQ(7, untouched.artistId);
  EXPECT_EQ(nullptr, CDirectoryNode::MakeNode(NodeType::None, "", nullptr));
  // A number cast to NodeType must give null just as None does, not some default node.
  EXPECT_EQ(nullptr, CDirectoryNode::MakeNode(static_cast<NodeType>(21), "", nullptr));
}

} // namespace

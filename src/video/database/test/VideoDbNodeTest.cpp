#include "video/database/VideoDbNode.h"
#include "VideoLibraryTest.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabaseWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace XFILE::VIDEODATABASEDIRECTORY;
using NodePtr = std::unique_ptr<CDirectoryNode>;

// The chain from the root down, as "type:name" pieces.
std::string Chain(const CDirectoryNode* node)
{
  // Walks from the last node up to the root and puts each piece in front, so the text reads from
  // the root down. The root has an empty name, which is why the chains below start with "5:" and
  // nothing behind the colon.
  std::string chain;
  for (; node != nullptr; node = node->GetParent())
    chain = std::to_string(static_cast<int>(node->GetType())) + ":" + node->GetName() +
            (chain.empty() ? "" : " ") + chain;
  return chain;
}

// Flattens the query into a list, so that one comparison covers all fifteen fields. The order here
// is the order of the numbers in the case table below; a field added in between shifts every row
// there.
std::vector<int> QueryFields(const CDbNodeQuery& q)
{
  return {q.content,  q.movieId,      q.genreId,  q.countryId, q.year,
          q.actorId,  q.directorId,   q.tvShowId, q.season,    q.episodeId,
          q.studioId, q.musicVideoId, q.albumId,  q.setId,     q.tagId};
}

// Keeps the order of the list, so comparing the result checks the order of the entries as well as
// their presence.
std::vector<std::string> Paths(const CFileItemList& items)
{
  std::vector<std::string> paths;
  for (int i = 0; i < items.Size(); ++i)
    paths.push_back(items.Get(i)->GetPath());
  return paths;
}

class VideoDbNodeTest : public videodbtest::VideoDatabaseTest
{
protected:
  VideoDbNodeTest() : VideoDatabaseTest("pemtar-videodbnode") {}

  // Lists a path as the videodb:// folder does: parse, then the children.
  static bool List(const std::string& path, CFileItemList& items)
  {
    // ParsePath returns a raw pointer, which the caller owns; it is null when the path gives no
    // node. List() reports that as false, the same as a listing that fails.
    const NodePtr node(CDirectoryNode::ParsePath(path));
    if (!node)
      return false;
    items.SetPath(path);
    return node->GetChildren(items);
  }
};

TEST_F(VideoDbNodeTest, PathsParseIntoChainsAndQueries)
{
  struct Case
  {
    const char* path;
    const char* chain;
    std::vector<int> query;
  };
  // In the query lists -1 means that the path names no such id. The first number is 1 for the
  // movies paths, 2 for tvshows and 3 for musicvideos. For "movies/genres/12/" the nodes are the
  // root, the overview "movies", its entry "genres" and the genre 12, so the third number,
  // genreId, becomes 12. A season of -1 looks the same in the query as no season, though the chain
  // has a node for it. Text that is no number gives year 0, while a number too large for int
  // leaves the id at -1.
  const Case cases[] = {
      {"videodb://", "5:", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"videodb://movies/genres/12/",
       "5: 6:movies 1:genres 3:12",
       {1, -1, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      // A movie is a leaf: the second id is ignored.
      {"videodb://movies/titles/3/4/",
       "5: 6:movies 1:titles 7:3",
       {1, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"videodb://recentlyaddedepisodes/77/",
       "5: 6:recentlyaddedepisodes 14:77",
       {1, -1, -1, -1, -1, -1, -1, -1, -1, 77, -1, -1, -1, -1, -1}},
      {"videodb://tvshows/titles/5/-1/",
       "5: 6:tvshows 2:titles 10:5 11:-1",
       {2, -1, -1, -1, -1, -1, -1, 5, -1, -1, -1, -1, -1, -1, -1}},
      {"videodb://tvshows/titles/5/2/",
       "5: 6:tvshows 2:titles 10:5 11:2",
       {2, -1, -1, -1, -1, -1, -1, 5, 2, -1, -1, -1, -1, -1, -1}},
      {"videodb://tvshows/0/9/",
       "5: 6:tvshows 2:0 12:9",
       {2, -1, -1, -1, -1, -1, -1, -1, -1, 9, -1, -1, -1, -1, -1}},
      {"videodb://musicvideos/artists/4/8/",
       "5: 6:musicvideos 16:artists 4:4 19:8",
       {3, -1, -1, -1, -1, 4, -1, -1, -1, -1, -1, -1, 8, -1, -1}},
      {"videodb://musicvideos/genres/2/6/",
       "5: 6:musicvideos 16:genres 3:2 18:6",
       {3, -1, 2, -1, -1, -1, -1, -1, -1, -1, -1, 6, -1, -1, -1}},
      // Doubled slashes change nothing; an unknown overview stops the chain.
      {"videodb://movies//sets/3",
       "5: 6:movies 1:sets 20:3",
       {1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3, -1}},
      {"videodb://movies/nothing/3/",
       "5: 6:movies 1:nothing",
       {1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      // A number outside int names no id rather than wrapping round.
      {"videodb://movies/genres/99999999999/",
       "5: 6:movies 1:genres 3:99999999999",
       {1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"videodb://movies/years/abc/",
       "5: 6:movies 1:years 8:abc",
       {1, -1, -1, -1, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases)
  {
    const NodePtr node(CDirectoryNode::ParsePath(c.path));
    ASSERT_TRUE(node) << c.path;
    EXPECT_EQ(c.chain, Chain(node.get())) << c.path;
    CDbNodeQuery query;
    // Works from the path alone, without the node made above, so the two ways of reading a path
    // are checked side by side.
    CDirectoryNode::GetNodeQuery(c.path, query);
    EXPECT_EQ(c.query, QueryFields(query)) << c.path;
  }
}

TEST_F(VideoDbNodeTest, LongPathsAndBadTypesGiveNoNode)
{
  // Builds a path of more than seventy levels, past the depth that ParsePath accepts.
  std::string deep = "videodb://tvshows/";
  for (int i = 0; i < 70; ++i)
    deep += "0/";
  EXPECT_EQ(nullptr, CDirectoryNode::ParsePath(deep));
  CDbNodeQuery query;
  // The value set beforehand shows that a path without a node leaves the caller's query untouched
  // instead of resetting it.
  query.genreId = 4;
  CDirectoryNode::GetNodeQuery(deep, query);
  EXPECT_EQ(4, query.genreId);

  // The cast lets in numbers for which there is no node; CreateNode has to answer them with null.
  for (const int type : {-1, 0, 23})
    EXPECT_EQ(nullptr, CDirectoryNode::CreateNode(static_cast<VideoNodeType>(type), "", nullptr));
}

TEST_F(VideoDbNodeTest, OptionsLandOnTheLastNodeAndPrintAgain)
{
  // The part behind the question mark belongs to the whole path, so it has to end up on the last
  // node and on no other. BuildPath then prints it for that node, while the parent prints a plain
  // path.
  const NodePtr node(CDirectoryNode::ParsePath("videodb://movies/titles/?genreid=12"));
  ASSERT_TRUE(node);
  // The last node is the "titles" entry of the movies overview.
  EXPECT_EQ(VideoNodeType::MoviesOverview, node->GetType());
  EXPECT_EQ(VideoNodeType::TitleMovies, node->GetChildType());
  EXPECT_TRUE(node->GetOptions().HasOption("genreid"));
  EXPECT_FALSE(node->GetParent()->GetOptions().HasOption("genreid"));
  EXPECT_EQ("videodb://movies/titles/?genreid=12", node->BuildPath());
  EXPECT_EQ("videodb://movies/", node->GetParent()->BuildPath());
}

TEST_F(VideoDbNodeTest, UnknownOverviewListsNothing)
{
  // An unknown name still gives a node, as the chain is valid up to there. What it lacks is a
  // child type, and that makes the listing fail.
  const NodePtr node(CDirectoryNode::ParsePath("videodb://nothing/"));
  ASSERT_TRUE(node);
  EXPECT_EQ(VideoNodeType::None, node->GetChildType());
  EXPECT_EQ("", node->GetLocalizedName());
  CFileItemList items;
  // Put in first to prove that a failed listing neither clears the list nor adds to it.
  items.Add(std::make_shared<CFileItem>("kept", false));
  EXPECT_FALSE(node->GetChildren(items));
  EXPECT_EQ(1, items.Size());
}

TEST_F(VideoDbNodeTest, RootListsTheKindsTheLibraryHolds)
{
  CFileItemList empty;
  // An empty library is a successful listing with no entries, not a failure.
  ASSERT_TRUE(List("videodb://", empty));
  EXPECT_EQ(0, empty.Size());

  LoadLibrary();
  for (const bool flatten : {false, true})
  {
    // With the setting on, the movie, show and music video entries lead straight to their titles
    // and skip the overview. The three "recently added" entries are the same either way.
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_ZEVOZORA_FLATTEN, flatten));
    CFileItemList items;
    ASSERT_TRUE(List("videodb://", items));
    const std::string movies = flatten ? "videodb://movies/titles/" : "videodb://movies/";
    const std::string shows = flatten ? "videodb://tvshows/titles/" : "videodb://tvshows/";
    const std::string videos = flatten ? "videodb://musicvideos/titles/" : "videodb://musicvideos/";
    EXPECT_EQ((std::vector<std::string>{movies, shows, videos, "videodb://recentlyaddedmovies/",
                                        "videodb://recentlyaddedepisodes/",
                                        "videodb://recentlyaddedmusicvideos/"}),
              Paths(items));
    EXPECT_TRUE(items.Get(0)->m_bIsFolder);
    EXPECT_FALSE(items.Get(0)->m_bCanQueue);
  }
}

TEST_F(VideoDbNodeTest, OverviewsListTheirTables)
{
  LoadLibrary();
  struct Case
  {
    const char* path;
    std::vector<std::string> names;
    bool onTop;
  };
  // The names stand in the order in which the overview must list them. "sets" is expected for
  // movies because the loaded library has sets to show; the next test covers a library without
  // them.
  const Case cases[] = {
      {"videodb://movies/",
       {"genres", "titles", "years", "actors", "directors", "studios", "sets", "countries", "tags"},
       false},
      {"videodb://tvshows/", {"genres", "titles", "years", "actors", "studios", "tags"}, false},
      {"videodb://musicvideos/",
       {"genres", "titles", "years", "artists", "albums", "directors", "studios", "tags"},
       true},
  };
  for (const Case& c : cases)
  {
    CFileItemList items;
    ASSERT_TRUE(List(c.path, items)) << c.path;
    std::vector<std::string> expected;
    for (const std::string& name : c.names)
      expected.push_back(std::string(c.path) + name + "/");
    EXPECT_EQ(expected, Paths(items)) << c.path;
    // The special sort is the same for a whole overview: the music video entries stay on top, the
    // others are sorted normally.
    for (int i = 0; i < items.Size(); ++i)
      EXPECT_EQ(c.onTop ? SortSpecialOnTop : SortSpecialNone, items.Get(i)->m_specialSort);
  }
}

TEST_F(VideoDbNodeTest, MoviesOverviewLeavesOutSetsWithoutSets)
{
  // An empty library holds no set of two movies.
  CFileItemList items;
  ASSERT_TRUE(List("videodb://movies/", items));
  // Eight are the nine entries of the movies overview without "sets".
  EXPECT_EQ(8, items.Size());
  for (const std::string& path : Paths(items))
    EXPECT_NE("videodb://movies/sets/", path);
}

TEST_F(VideoDbNodeTest, TitleNodesListThroughTheNavigationQueries)
{
  LoadLibrary();
  CFileItemList movies;
  ASSERT_TRUE(List("videodb://movies/titles/", movies));
  EXPECT_EQ(200, movies.Size());
  CFileItemList byGenre;
  // The bounds on both sides show that the option really filters: ignored, it would give all 200
  // movies, and wrongly applied it might give none.
  ASSERT_TRUE(List("videodb://movies/titles/?genreid=1", byGenre));
  EXPECT_LT(0, byGenre.Size());
  EXPECT_GT(200, byGenre.Size());

  CFileItemList shows;
  ASSERT_TRUE(List("videodb://tvshows/titles/", shows));
  EXPECT_EQ("videodb://tvshows/titles/1/", shows.Get(0)->GetPath());

  // Season -2 below a show lists the episodes of all its seasons.
  CFileItemList all;
  ASSERT_TRUE(List("videodb://tvshows/titles/1/-2/", all));
  CFileItemList season1;
  ASSERT_TRUE(List("videodb://tvshows/titles/1/1/", season1));
  // Holds because show 1 of the loaded library has episodes outside season 1.
  EXPECT_LT(season1.Size(), all.Size());

  CFileItemList recent;
  ASSERT_TRUE(List("videodb://recentlyaddedmovies/", recent));
  // The recent list stops at 25, although 200 movies are there.
  EXPECT_EQ(25, recent.Size());
}

// Listings reuse idle connections; each must still reach the database a
// new connection would open, and none while the manager refuses it.
TEST_F(VideoDbNodeTest, ListingsReachTheDatabaseANewConnectionWould)
{
  LoadLibrary();
  // Returns -1 for a listing that failed, so that it can be told from 0, a listing of an empty
  // library.
  const auto movies = [] {
    CFileItemList items;
    return List("videodb://movies/titles/", items) ? items.Size() : -1;
  };
  // Also leaves a used connection behind, which the steps below could wrongly pick up again.
  ASSERT_EQ(200, movies());

  CDatabaseManager::GetInstance().Deinitialize();
  EXPECT_EQ(-1, movies());
  CDatabaseManager::GetInstance().Initialize(false);
  EXPECT_EQ(200, movies());

  // A new file under the same name.
  CDatabaseManager::GetInstance().Deinitialize();
  // Must succeed, or the manager would open the old file again. It comes after Deinitialize, so
  // that the manager is down while the file is replaced.
  ASSERT_EQ(0, std::remove(File().c_str()));
  CDatabaseManager::GetInstance().Initialize(false);
  // A connection kept from before could still read the deleted file and report 200; 0 proves that
  // the new, empty one is read.
  EXPECT_EQ(0, movies());
  LoadLibrary();
  // The connection used for the empty listing must also see what was written to the file
  // afterwards.
  EXPECT_EQ(200, movies());
}

TEST_F(VideoDbNodeTest, AllSeasonsFolderSumsTheSeasons)
{
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_VIDEOLIBRARY_SHOWALLITEMS, true));
  struct Case
  {
    std::vector<std::pair<int, int>> seasons; // watched, unwatched
    bool parentItem;
    int total, watched, unwatched, playCount;
    bool added;
  };
  // In the first case 3 + 4 episodes are watched and 2 + 0 are not, 9 in all; with some unwatched
  // the play count is 0. In the second nothing is unwatched, so it is 1. The third has one season
  // and the ".." entry: two items, but a single season needs no folder that sums it up, so nothing
  // is added.
  const Case cases[] = {
      {{{3, 2}, {4, 0}}, false, 9, 7, 2, 0, true},
      {{{3, 0}, {4, 0}}, false, 7, 7, 0, 1, true},
      {{{3, 2}}, true, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases)
  {
    // No library is loaded: the seasons are made by hand, and AddAllItemsFolder takes its sums
    // from their properties.
    const NodePtr show(CDirectoryNode::ParsePath("videodb://tvshows/titles/5/"));
    ASSERT_TRUE(show);
    CFileItemList items;
    items.SetPath("videodb://tvshows/titles/5/");
    if (c.parentItem)
    {
      auto parent = std::make_shared<CFileItem>("videodb://tvshows/titles/", true);
      parent->m_bIsParentFolder = true;
      items.Add(parent);
    }
    int number = 1;
    for (const auto& [watched, unwatched] : c.seasons)
    {
      auto season = std::make_shared<CFileItem>(
          "videodb://tvshows/titles/5/" + std::to_string(number) + "/", true);
      season->SetProperty("watchedepisodes", watched);
      season->SetProperty("unwatchedepisodes", unwatched);
      // The number is raised here, after the path above has used it, so path and tag name the same
      // season.
      season->GetVideoInfoTag()->SetSeason(number++);
      season->GetVideoInfoTag()->SetShowId(5);
      items.Add(season);
    }
    const int before = items.Size();
    show->AddAllItemsFolder(items);
    ASSERT_EQ(before + (c.added ? 1 : 0), items.Size());
    if (!c.added)
      continue;
    // The new folder is appended at the end of the list; its special sort, checked below, is what
    // brings it to the top.
    const CFileItemPtr all = items.Get(items.Size() - 1);
    // The URL carries the show's id as an option too.
    EXPECT_EQ("videodb://tvshows/titles/5/-1/?tvshowid=5", all->GetPath());
    EXPECT_EQ(c.total, all->GetProperty("totalepisodes").asInteger());
    EXPECT_EQ(c.total, all->GetProperty("numepisodes").asInteger());
    EXPECT_EQ(c.watched, all->GetProperty("watchedepisodes").asInteger());
    EXPECT_EQ(c.unwatched, all->GetProperty("unwatchedepisodes").asInteger());
    EXPECT_EQ(c.playCount, all->GetVideoInfoTag()->m_playCount);
    EXPECT_EQ(-1, all->GetVideoInfoTag()->GetSeason());
    EXPECT_EQ("season", all->GetVideoInfoTag()->m_type);
    EXPECT_TRUE(all->m_bIsFolder);
    EXPECT_FALSE(all->m_bCanQueue);
    EXPECT_EQ(SortSpecialOnTop, all->m_specialSort);
  }
}

TEST_F(VideoDbNodeTest, ChildTypesAndGroupNames)
{
  struct Case
  {
    const char* path;
    VideoNodeType child;
  };
  // The type tells what a node lists. The id of an artist leads on to albums, while a genre of
  // music videos leads directly to titles, and show 0 stands for episodes across all shows.
  const Case cases[] = {
      {"videodb://tvshows/0/", VideoNodeType::Episodes},
      {"videodb://musicvideos/genres/2/", VideoNodeType::TitleMusicVideos},
      {"videodb://musicvideos/artists/2/", VideoNodeType::MusicVideoAlbum},
      {"videodb://movies/genres/2/", VideoNodeType::TitleMovies},
      {"videodb://tvshows/studios/2/", VideoNodeType::TitleTvShows},
  };
  for (const Case& c : cases)
  {
    const NodePtr node(CDirectoryNode::ParsePath(c.path));
    ASSERT_TRUE(node) << c.path;
    EXPECT_EQ(c.child, node->GetChildType()) << c.path;
  }

  // Group names are found whatever their case, but GroupByField gives back the lower-case form.
  for (const char* name : {"sets", "SETS", "Sets"})
  {
    EXPECT_EQ(49, GroupByName(name).field);
    EXPECT_TRUE(GroupByName(name).canMix);
  }
  EXPECT_STREQ("sets", GroupByField(49).name);
  EXPECT_FALSE(GroupByName("genres").canMix);
  // Unknown input gives a usable entry and no null: field -1 for a name, and for a field number an
  // empty name with label 571, which is among the texts checked in the next test.
  EXPECT_EQ(-1, GroupByName("nonsense").field);
  EXPECT_STREQ("", GroupByField(12345).name);
  EXPECT_EQ(571u, GroupByField(12345).label);
}

// The tree's labels are the language file's: every id it shows has an
// English text, and the season label takes one integer.
TEST_F(VideoDbNodeTest, LabelsHaveEnglishTexts)
{
  std::ifstream in(PEMTAR_DATA_DIR "/addons/resource.language.en_gb/resources/strings.po");
  // The extra parentheses around the first argument keep the compiler from reading this line as
  // the declaration of a function.
  const std::string po((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(po.empty());
  // Finds the msgid that directly follows the context of the given id. The closing quote is part
  // of the search text, so 135 does not match 1350. The result ends at the next quote; a missing
  // id and an empty msgid both give an empty string, and both fail the check below.
  auto text = [&po](int id) {
    const std::string context = "msgctxt \"#" + std::to_string(id) + "\"\nmsgid \"";
    const size_t at = po.find(context);
    if (at == std::string::npos)
      return std::string();
    const size_t start = at + context.size();
    return po.substr(start, po.find('"', start) - start);
  };
  for (const int id :
       {342,   20343, 20389, 20386, 20387, 20390, 135, 369, 562, 344,   133,   132,  20348,
        20388, 20434, 20451, 20459, 20366, 15102, 571, 231, 652, 20418, 20358, 20381})
    EXPECT_NE("", text(id)) << id;
  const std::string season = text(20358);
  // A second percent sign would ask for an argument that the caller does not pass, so the text may
  // hold just the one "%i".
  EXPECT_EQ(1, std::count(season.begin(), season.end(), '%')) << season;
  EXPECT_NE(std::string::npos, season.find("%i")) << season;
}

} // namespace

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
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/database/VideoDbNode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

// id, label, play count and path of each item, in list order.
Rows Described(const CFileItemList& items)
{
  Rows rows;
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items.Get(i);
    const CVideoInfoTag* tag = item->GetVideoInfoTag();
    rows.push_back({tag ? std::to_string(tag->m_iDbId) : "", item->GetLabel(),
                    tag ? std::to_string(tag->m_playCount) : "", item->GetPath()});
  }
  return rows;
}

class VideoNavigationTest : public videodbtest::VideoLibraryTest
{
protected:
  VideoNavigationTest() : VideoLibraryTest("pemtar-videonav") {}
};

// Each grouping listing of the tree against the same selection made by
// hand on the file: ids, labels, watched state and entry paths.
TEST_F(VideoNavigationTest, GroupingsMatchTheirQueries)
{
  struct Case
  {
    const char* path;
    std::string reference;
  };
  const std::string watched = "CASE WHEN count(files.playCount) = count(1) THEN 1 ELSE 0 END";
  const Case cases[] = {
      {"videodb://movies/genres/",
       "SELECT genre.genre_id, genre.name, " + watched +
           ", 'videodb://movies/genres/' || genre.genre_id || '/' FROM genre "
           "JOIN genre_link ON genre.genre_id = genre_link.genre_id "
           "JOIN movie_view ON genre_link.media_id = movie_view.idMovie AND "
           "genre_link.media_type = 'movie' JOIN files ON files.idFile = movie_view.idFile "
           "GROUP BY genre.genre_id"},
      {"videodb://movies/actors/",
       "SELECT actor.actor_id, actor.name, " + watched +
           ", 'videodb://movies/actors/' || actor.actor_id || '/' FROM actor "
           "JOIN actor_link ON actor.actor_id = actor_link.actor_id "
           "JOIN movie_view ON actor_link.media_id = movie_view.idMovie AND "
           "actor_link.media_type = 'movie' JOIN files ON files.idFile = movie_view.idFile "
           "GROUP BY actor.actor_id"},
      {"videodb://movies/directors/",
       "SELECT actor.actor_id, actor.name, " + watched +
           ", 'videodb://movies/directors/' || actor.actor_id || '/' FROM actor "
           "JOIN director_link ON actor.actor_id = director_link.actor_id "
           "JOIN movie_view ON director_link.media_id = movie_view.idMovie AND "
           "director_link.media_type = 'movie' JOIN files ON files.idFile = movie_view.idFile "
           "GROUP BY actor.actor_id"},
      {"videodb://musicvideos/artists/",
       "SELECT actor.actor_id, actor.name, " + watched +
           ", 'videodb://musicvideos/artists/' || actor.actor_id || '/' FROM actor "
           "JOIN actor_link ON actor.actor_id = actor_link.actor_id "
           "JOIN musicvideo_view ON actor_link.media_id = musicvideo_view.idMVideo AND "
           "actor_link.media_type = 'musicvideo' "
           "JOIN files ON files.idFile = musicvideo_view.idFile GROUP BY actor.actor_id"},
      // The base path's options stay behind each entry's id.
      {"videodb://movies/genres/?year=1995",
       "SELECT genre.genre_id, genre.name, " + watched +
           ", 'videodb://movies/genres/' || genre.genre_id || '/?year=1995' FROM genre "
           "JOIN genre_link ON genre.genre_id = genre_link.genre_id "
           "JOIN movie_view ON genre_link.media_id = movie_view.idMovie AND "
           "genre_link.media_type = 'movie' JOIN files ON files.idFile = movie_view.idFile "
           "WHERE movie_view.c07 = '1995' GROUP BY genre.genre_id"},
      {"videodb://movies/directors/?genreid=2",
       "SELECT actor.actor_id, actor.name, " + watched +
           ", 'videodb://movies/directors/' || actor.actor_id || '/?genreid=2' FROM actor "
           "JOIN director_link ON actor.actor_id = director_link.actor_id "
           "JOIN movie_view ON director_link.media_id = movie_view.idMovie AND "
           "director_link.media_type = 'movie' JOIN files ON files.idFile = movie_view.idFile "
           "WHERE movie_view.idMovie IN (SELECT media_id FROM genre_link WHERE genre_id = 2 "
           "AND media_type = 'movie') GROUP BY actor.actor_id"},
      // Years carry no id; the year is their label and names their path.
      {"videodb://movies/years/",
       "SELECT -1, movie_view.c07, " + watched +
           ", 'videodb://movies/years/' || movie_view.c07 || '/' FROM movie_view "
           "JOIN files ON files.idFile = movie_view.idFile GROUP BY movie_view.c07"},
      {"videodb://tvshows/years/",
       "SELECT DISTINCT -1, substr(c05, 1, 4), 0, 'videodb://tvshows/years/' || "
       "substr(c05, 1, 4) || '/' FROM tvshow_view ORDER BY c05"},
      {"videodb://tvshows/genres/", "SELECT 1 WHERE 0"},
  };
  for (const Case& c : cases)
  {
    const std::unique_ptr<XFILE::VIDEODATABASEDIRECTORY::CDirectoryNode> node(
        XFILE::VIDEODATABASEDIRECTORY::CDirectoryNode::ParsePath(c.path));
    ASSERT_TRUE(node) << c.path;
    CFileItemList items;
    ASSERT_TRUE(node->GetChildren(items)) << c.path;
    EXPECT_EQ(Sql(c.reference), Described(items)) << c.path;
    for (int i = 0; i < items.Size(); ++i)
      EXPECT_TRUE(items.Get(i)->m_bIsFolder) << c.path;
  }
}

TEST_F(VideoNavigationTest, AlbumsSkipEmptyNamesAndOpenTheirVideos)
{
  ASSERT_EQ("", dbtest::Sqlite3(File(), "UPDATE musicvideo SET c09 = '' WHERE idMVideo = 5;"));
  CFileItemList items;
  ASSERT_TRUE(m_db.GetMusicVideoAlbumsNav("videodb://musicvideos/albums/", items));
  std::vector<std::string> labels;
  for (int i = 0; i < items.Size(); ++i)
    labels.push_back(items.Get(i)->GetLabel());
  // Album 0 of videos 5, 10, ... keeps its other videos; no empty label.
  EXPECT_EQ((std::vector<std::string>{"Album 0", "Album 1", "Album 2", "Album 3", "Album 4"}),
            labels);
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items.Get(i);
    ASSERT_EQ(1u, item->GetVideoInfoTag()->GetArtist().size());
    // The path names one of the album's videos, which the URL turns into
    // the album option.
    const std::string path = item->GetPath();
    const std::string id = path.substr(std::string("videodb://musicvideos/albums/").size());
    EXPECT_EQ(Rows({{item->GetLabel()}}),
              Sql("SELECT c09 FROM musicvideo WHERE idMVideo = " + id.substr(0, id.size() - 1)));
  }
}

TEST_F(VideoNavigationTest, WatchedStateFollowsEveryItemOfTheGroup)
{
  // Genre 2 holds movies 5, 10, ...; mark all played, then unplay one.
  ASSERT_EQ("", dbtest::Sqlite3(File(), "UPDATE files SET playCount = 1 WHERE idFile IN "
                                        "(SELECT media_id FROM genre_link WHERE genre_id = 2);"));
  for (const bool allPlayed : {true, false})
  {
    if (!allPlayed)
    {
      ASSERT_EQ("", dbtest::Sqlite3(File(), "UPDATE files SET playCount = NULL "
                                            "WHERE idFile = 10;"));
    }
    CFileItemList items;
    ASSERT_TRUE(m_db.GetNavCommon("videodb://movies/genres/", items, "genre", 1));
    ASSERT_EQ(2, items.Size());
    EXPECT_EQ(allPlayed ? 1 : 0, items.Get(1)->GetVideoInfoTag()->m_playCount);
    EXPECT_EQ("genre", items.Get(1)->GetVideoInfoTag()->m_type);
  }
}

TEST_F(VideoNavigationTest, CountOnlyGivesATotal)
{
  struct Case
  {
    const char* kind;
    bool people;
    int content;
    std::string reference;
  };
  const Case cases[] = {
      {"genre", false, 1,
       "SELECT count(DISTINCT genre_id) FROM genre_link WHERE media_type = 'movie'"},
      // People count links, not people.
      {"actor", true, 1, "SELECT count(1) FROM actor_link WHERE media_type = 'movie'"},
      {"actor", true, 3, "SELECT count(1) FROM actor_link WHERE media_type = 'musicvideo'"},
      {"studio", false, 1, "SELECT 0"},
  };
  for (const Case& c : cases)
  {
    CFileItemList items;
    const bool listed = c.people ? m_db.GetPeopleNav("videodb://movies/actors/", items, c.kind,
                                                     c.content, CDatabase::Filter(), true)
                                 : m_db.GetNavCommon("videodb://movies/genres/", items, c.kind,
                                                     c.content, CDatabase::Filter(), true);
    ASSERT_TRUE(listed) << c.kind;
    ASSERT_EQ(1, items.Size()) << c.kind;
    EXPECT_EQ(Sql(c.reference)[0][0],
              std::to_string(items.Get(0)->GetProperty("total").asInteger()))
        << c.kind;
  }
}

TEST_F(VideoNavigationTest, YearsNeedAYear)
{
  ASSERT_EQ("", dbtest::Sqlite3(File(), "UPDATE movie SET c07 = '' WHERE idMovie = 1;"
                                        "UPDATE tvshow SET c05 = 'someday' WHERE idShow = 1;"));
  for (const auto& [path, content] :
       {std::pair{"videodb://movies/years/", 1}, std::pair{"videodb://tvshows/years/", 2}})
  {
    CFileItemList items;
    ASSERT_TRUE(m_db.GetYearsNav(path, items, content));
    for (int i = 0; i < items.Size(); ++i)
      EXPECT_NE(std::string(path) + "0/", items.Get(i)->GetPath());
  }
  CFileItemList shows;
  ASSERT_TRUE(m_db.GetYearsNav("videodb://tvshows/years/", shows, 2));
  EXPECT_EQ(20, shows.Size());
}

TEST_F(VideoNavigationTest, DispatchAndNames)
{
  CFileItemList sets;
  EXPECT_FALSE(m_db.GetItems("videodb://tvshows/titles/", 2, "sets", sets, CDatabase::Filter(),
                             SortRequest()));
  EXPECT_FALSE(m_db.GetNavCommon("videodb://movies/genres/", sets, "genre", 4));
  CFileItemList genres;
  ASSERT_TRUE(m_db.GetItems("videodb://movies/genres/", "Movies", "GENRES", genres,
                            CDatabase::Filter(), SortRequest()));
  EXPECT_EQ(2, genres.Size());

  EXPECT_EQ("1999", m_db.GetItemById("years", 1999));
  EXPECT_EQ("", m_db.GetItemById("writers", 1));
  EXPECT_EQ("Comedy", m_db.GetItemById("Genres", 2));
  EXPECT_EQ("Artist 1", m_db.GetItemById("artists", 101));
}

// Lists a path as the videodb:// folder does: parse, then the children.
bool ListThroughTree(const std::string& path, CFileItemList& items)
{
  const std::unique_ptr<XFILE::VIDEODATABASEDIRECTORY::CDirectoryNode> node(
      XFILE::VIDEODATABASEDIRECTORY::CDirectoryNode::ParsePath(path));
  if (!node)
    return false;
  items.SetPath(path);
  return node->GetChildren(items);
}

TEST_F(VideoNavigationTest, SeasonsCarryTheirCountsOnce)
{
  // A second row for season 1 of show 1, as a library from before the
  // seasons' key may hold, and a name for its season 2.
  ASSERT_EQ("", dbtest::Sqlite3(File(), "DROP INDEX ix_seasons_key;"
                                        "INSERT INTO seasons VALUES (999, 1, 1, '');"
                                        "UPDATE seasons SET name = 'Finale' WHERE idSeason = 12;"));
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_VIDEOLIBRARY_SHOWALLITEMS, false));
  CFileItemList items;
  ASSERT_TRUE(ListThroughTree("videodb://tvshows/titles/1/", items));
  const Rows expected = Sql("SELECT season, episodes, playCount FROM season_view "
                            "WHERE idShow = 1 AND idSeason != 999 ORDER BY idSeason");
  ASSERT_EQ(expected.size(), static_cast<size_t>(items.Size()));
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items.Get(i);
    const CVideoInfoTag* tag = item->GetVideoInfoTag();
    const int season = std::stoi(expected[i][0]);
    const int episodes = std::stoi(expected[i][1]);
    const int played = std::stoi(expected[i][2]);
    EXPECT_EQ(season, tag->GetSeason());
    EXPECT_EQ("season", tag->m_type);
    EXPECT_EQ(1, tag->GetShowId());
    EXPECT_TRUE(item->m_bIsFolder);
    EXPECT_EQ(0u, item->GetPath().find("videodb://tvshows/titles/1/" + expected[i][0] + "/"))
        << item->GetPath();
    EXPECT_EQ(episodes, item->GetProperty("totalepisodes").asInteger());
    EXPECT_EQ(episodes, item->GetProperty("numepisodes").asInteger());
    EXPECT_EQ(played, item->GetProperty("watchedepisodes").asInteger());
    EXPECT_EQ(episodes - played, item->GetProperty("unwatchedepisodes").asInteger());
    EXPECT_EQ(episodes == played ? 1 : 0, tag->m_playCount);
    EXPECT_EQ(season == 0, item->GetProperty("isspecial").asBoolean());
  }
  EXPECT_EQ("Finale", items.Get(2)->GetLabel());
  EXPECT_EQ("Finale", items.Get(2)->GetVideoInfoTag()->m_strSortTitle);
}

TEST_F(VideoNavigationTest, SeasonsWatchedAndLinkedMovies)
{
  // Every episode of season 1 of show 2 played.
  ASSERT_EQ("", dbtest::Sqlite3(File(), "UPDATE files SET playCount = 1 WHERE idFile IN "
                                        "(SELECT idFile FROM episode WHERE idShow = 2 AND "
                                        "c12 = '1');"
                                        "INSERT INTO movielinktvshow VALUES (7, 2);"));
  CFileItemList items;
  ASSERT_TRUE(m_db.GetSeasonsNav("videodb://tvshows/titles/2/", items, -1, -1, -1, -1, 2, true));
  ASSERT_EQ(4, items.Size());
  EXPECT_EQ(1, items.Get(1)->GetVideoInfoTag()->m_playCount);
  EXPECT_EQ(0, items.Get(1)->GetProperty("unwatchedepisodes").asInteger());
  // The linked movie follows the seasons.
  EXPECT_EQ("movie", items.Get(3)->GetVideoInfoTag()->m_type);
  EXPECT_EQ(7, items.Get(3)->GetVideoInfoTag()->m_iDbId);

  CFileItemList seasonsOnly;
  ASSERT_TRUE(
      m_db.GetSeasonsNav("videodb://tvshows/titles/2/", seasonsOnly, -1, -1, -1, -1, 2, false));
  EXPECT_EQ(3, seasonsOnly.Size());
}

TEST_F(VideoNavigationTest, AllSeasonsFolderFollowsTheSetting)
{
  for (const bool on : {false, true})
  {
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_VIDEOLIBRARY_SHOWALLITEMS, on));
    CFileItemList items;
    ASSERT_TRUE(ListThroughTree("videodb://tvshows/titles/3/", items));
    ASSERT_EQ(on ? 4 : 3, items.Size());
    if (!on)
      continue;
    const CFileItemPtr all = items.Get(3);
    EXPECT_EQ(-1, all->GetVideoInfoTag()->GetSeason());
    EXPECT_EQ(20, all->GetProperty("totalepisodes").asInteger());
    // The database knows no season -1 of the show.
    EXPECT_EQ(-1, all->GetVideoInfoTag()->m_iDbId);
  }
}

// Every videodb:// path the shipped library nodes open lists through the
// tree, the movie sets among them.
TEST_F(VideoNavigationTest, ShippedNodePathsList)
{
  std::set<std::string> paths;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(PEMTAR_DATA_DIR "/library/video"))
  {
    if (entry.path().extension() != ".xml")
      continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = text.find("<path>videodb://"); at != std::string::npos;
         at = text.find("<path>videodb://", at + 1))
    {
      const size_t start = at + std::string("<path>").size();
      paths.insert(text.substr(start, text.find("</path>", start) - start));
    }
  }
  ASSERT_LT(20u, paths.size());
  for (const std::string& path : paths)
  {
    CFileItemList items;
    EXPECT_TRUE(ListThroughTree(path, items)) << path;
  }
}

} // namespace

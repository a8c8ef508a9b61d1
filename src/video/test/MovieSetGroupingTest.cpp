// Movies grouped into the folders of their sets, alone or mixed with the
// items of no set.

#include "video/MovieSetGrouping.h"

#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabaseWiring.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// The items make their video tags, know a video file by its extension and
// read videodb:// URLs as the program wires them.
class MovieSetGroupingTest : public ::testing::Test
{
protected:
  // Runs once per test, so the wiring calls are repeated whenever the tests share a process.
  void SetUp() override
  {
    CAdvancedSettings::GetInstance().Initialize();
    WireSettings();
    WireVideo();
    WireVideoDatabase();
  }
};

// One movie of a case table; only the set number has to be given.
struct Movie
{
  // Must not be explicit: the tables build their movies from nested braces, which
  // copy-list-initialisation refuses for an explicit constructor. The arguments go by position, so
  // {5, 0, 2} is an unrated movie of set 5 played twice.
  Movie(int set_, float rating_ = 0.0f, int playCount_ = 0, int year_ = 0,
        std::string basePath_ = "")
      : set(set_), rating(rating_), playCount(playCount_), year(year_),
        basePath(std::move(basePath_))
  {}
  int set;
  float rating;
  int playCount;
  int year;
  std::string basePath;
};

// The set's name and overview are derived from its number, 4 giving "Set 4" and "About 4". Movies
// with set 0 or -1 get a name as well, so it is the number, not an empty name, that must keep them
// out of a set.
std::shared_ptr<CFileItem> MovieItem(int id, const Movie& movie)
{
  auto item = std::make_shared<CFileItem>("Movie " + std::to_string(id));
  item->SetPath("videodb://movies/titles/" + std::to_string(id));
  CVideoInfoTag* tag = item->GetVideoInfoTag();
  tag->m_iDbId = id;
  tag->m_type = "movie";
  tag->m_iSetId = movie.set;
  tag->m_strSet = "Set " + std::to_string(movie.set);
  tag->SetSetOverviewUntrimmed("About " + std::to_string(movie.set));
  tag->m_fRating = movie.rating;
  tag->m_playCount = movie.playCount;
  tag->m_iYear = movie.year;
  tag->m_basePath = movie.basePath;
  return item;
}

// Ids count from 1 in table order, so the first row is always "Movie 1". A call may take
// *Items(...) directly, because the temporary list lives until the end of the full expression.
std::unique_ptr<CFileItemList> Items(const std::vector<Movie>& movies)
{
  auto items = std::make_unique<CFileItemList>();
  for (size_t i = 0; i < movies.size(); ++i)
    items->Add(MovieItem(static_cast<int>(i) + 1, movies[i]));
  return items;
}

// Each item as "<path> <label>", in list order.
std::vector<std::string> Listed(const CFileItemList& items)
{
  std::vector<std::string> listed;
  for (int i = 0; i < items.Size(); ++i)
    listed.push_back(items.Get(i)->GetPath() + " " + items.Get(i)->GetLabel());
  return listed;
}

TEST_F(MovieSetGroupingTest, ASetSumsUpItsMovies)
{
  // The fields from playCount on are compared only when a case lists a single entry, so a case
  // with more entries can leave them at their defaults.
  struct Case
  {
    const char* what;
    std::vector<Movie> movies;
    int attributes;
    std::vector<std::string> listed; // the mixing form's result
    int playCount = 0;
    int watched = 0;
    bool watchedIcon = false;
    float rating = 0.0f;
  };
  const int ignore = MovieSetGrouping::AttributeIgnoreSingleItems;
  // A partly watched set has play count 0, not the mean of 1, 0 and 2; once all are watched, plays
  // of 1 and 3 give (1 + 3) / 2 = 2. Ratings of 7, 0 and 8 give (7 + 8) / 2 = 7.5, where counting
  // the unrated movie would give 5. In the last case set 9 comes first in the input, yet set 3
  // leads the result.
  const std::vector<Case> cases = {
      {"no set and set 0 stay",
       {{0}, {-1}, {4}, {4}},
       0,
       {"videodb://movies/sets/4/ Set 4", "videodb://movies/titles/1 Movie 1",
        "videodb://movies/titles/2 Movie 2"}},
      {"two of three watched",
       {{5, 0, 1}, {5, 0, 0}, {5, 0, 2}},
       0,
       {"videodb://movies/sets/5/ Set 5"},
       0,
       2,
       false},
      {"all watched: mean play count",
       {{5, 0, 1}, {5, 0, 3}},
       0,
       {"videodb://movies/sets/5/ Set 5"},
       2,
       2,
       true},
      {"unrated movies are not counted",
       {{5, 7.0f}, {5, 0.0f}, {5, 8.0f}},
       0,
       {"videodb://movies/sets/5/ Set 5"},
       0,
       0,
       false,
       7.5f},
      {"sets in ascending id, a single one kept as its movie",
       {{9, 6.0f}, {3}, {3}},
       ignore,
       {"videodb://movies/sets/3/ Set 3", "videodb://movies/titles/1 Movie 1"}},
  };
  for (const Case& c : cases)
  {
    const auto items = Items(c.movies);
    CFileItemList result;
    ASSERT_TRUE(MovieSetGrouping::GroupWithUngrouped("videodb://movies/titles/", *items, result,
                                                     c.attributes))
        << c.what;
    EXPECT_EQ(c.listed, Listed(result)) << c.what;
    // Sets are listed ahead of the other items, and each case leaves at least one set as a folder,
    // so the first entry is a set.
    const auto set = result.Get(0);
    ASSERT_TRUE(set && set->m_bIsFolder) << c.what;
    const CVideoInfoTag& tag = *set->GetVideoInfoTag();
    EXPECT_EQ("set", tag.m_type) << c.what;
    EXPECT_EQ(tag.m_iDbId, std::stoi(set->GetPath().substr(22))) << c.what;
    EXPECT_EQ(set->GetPath(), tag.m_strPath) << c.what;
    EXPECT_EQ(set->GetLabel(), tag.m_strTitle) << c.what;
    EXPECT_EQ("About " + std::to_string(tag.m_iDbId), tag.m_strPlot) << c.what;
    if (c.listed.size() == 1) // the set alone: its sums
    {
      const int64_t total = static_cast<int64_t>(c.movies.size());
      EXPECT_EQ(total, set->GetProperty("total").asInteger()) << c.what;
      EXPECT_EQ(c.watched, set->GetProperty("watched").asInteger()) << c.what;
      EXPECT_EQ(total - c.watched, set->GetProperty("unwatched").asInteger()) << c.what;
      EXPECT_EQ(c.playCount, tag.m_playCount) << c.what;
      EXPECT_EQ(c.watchedIcon ? CGUIListItem::ICON_OVERLAY_WATCHED
                              : CGUIListItem::ICON_OVERLAY_UNWATCHED,
                set->GetOverlayIcon())
          << c.what;
      EXPECT_FLOAT_EQ(c.rating, tag.m_fRating) << c.what;
    }
  }

  // Without the attribute a lone movie is a set of one.
  CFileItemList grouped;
  // The default differs from the attribute's case above: the single movie becomes a folder, with
  // its own rating and year as the set's.
  ASSERT_TRUE(
      MovieSetGrouping::Group("videodb://movies/titles/", *Items({{9, 6.0f, 0, 2001}}), grouped));
  ASSERT_EQ(1, grouped.Size());
  EXPECT_EQ(1, grouped.Get(0)->GetProperty("total").asInteger());
  EXPECT_FLOAT_EQ(6.0f, grouped.Get(0)->GetVideoInfoTag()->m_fRating);
  EXPECT_EQ(2001, grouped.Get(0)->GetVideoInfoTag()->m_iYear);
}

TEST_F(MovieSetGroupingTest, ABaseThatIsNoLibraryUrlFailsOnlyWhenAMovieHasASet)
{
  // These include a plain folder and a library URL with an unknown node; neither can serve as the
  // start of a set's path.
  for (const char* base : {"/films/", "videodb://nonsense/", ""})
  {
    CFileItemList grouped;
    CFileItemList ungrouped;
    // One movie with a set is enough to fail the whole call, even beside one without, and no
    // partial group is left behind.
    EXPECT_FALSE(MovieSetGrouping::Group(base, *Items({{0}, {2}}), grouped, ungrouped)) << base;
    EXPECT_EQ(0, grouped.Size()) << base;
    CFileItemList result;
    EXPECT_FALSE(MovieSetGrouping::GroupWithUngrouped(base, *Items({{2}}), result)) << base;

    // No set: nothing to group, every item kept.
    CFileItemList loose;
    // The same bases succeed here, since without a set no set path has to be built.
    ASSERT_TRUE(MovieSetGrouping::GroupWithUngrouped(base, *Items({{0}, {-1}}), loose)) << base;
    EXPECT_EQ(2, loose.Size()) << base;
  }
}

TEST_F(MovieSetGroupingTest, TheSetTakesTheBaseOptionsAndItsMoviesFolders)
{
  // The years put the latest, 2004, neither first nor last, so only a true maximum passes. For the
  // folders, a file counts by its parent, "/films/Saga One.mkv" giving "/films/", while the path
  // ending in a slash is taken as the folder itself. The last row repeats the first one's path and
  // has no year.
  const auto items = Items({
      {5, 0, 0, 1999, "/films/Saga One.mkv"},
      {5, 0, 0, 2004, "/films/Saga Two.avi"},
      {5, 0, 0, 2001, "smb://nas/films/Saga Three/"},
      {5, 0, 0, 0, "/films/Saga One.mkv"},
  });
  CFileItemList grouped;
  ASSERT_TRUE(MovieSetGrouping::Group("videodb://movies/titles/?genreid=2", *items, grouped));
  ASSERT_EQ(1, grouped.Size());
  const auto set = grouped.Get(0);
  EXPECT_EQ("videodb://movies/sets/5/?genreid=2", set->GetPath());
  EXPECT_EQ(2004, set->GetVideoInfoTag()->m_iYear);

  // Decoded by Python, each folder once.
  testsupport::CTempFolder folder("pemtar-sets");
  const std::string base = set->GetVideoInfoTag()->m_basePath;
  ASSERT_TRUE(base.starts_with("multipath://")) << base;
  // The folders hold slashes of their own, so they are percent-encoded inside the multipath URL
  // and a plain slash only separates them. The script splits there first and unquotes each piece
  // afterwards; the other order would cut the folders apart. Empty pieces, as after a closing
  // slash, are skipped.
  folder.Write("decode.py", "import sys, urllib.parse\n"
                            "for m in sys.argv[1][len('multipath://'):].split('/'):\n"
                            "    if m: print(urllib.parse.unquote(m))\n");
  std::string decoded;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"/usr/bin/python3", folder.Path("decode.py"), base},
                                             decoded));
  // Three of the four movies lie in "/films/", which still appears once, in the place where it was
  // first met.
  EXPECT_EQ("/films/\nsmb://nas/films/Saga Three/\n", decoded);

  // An option's value cannot add a segment to the set's path.
  CFileItemList injected;
  ASSERT_TRUE(MovieSetGrouping::Group("videodb://movies/titles/?genreid=2/../../tvshows", *items,
                                      injected));
  ASSERT_EQ(1, injected.Size());
  const std::string path = injected.Get(0)->GetPath();
  // Only the part up to the first question mark is compared, leaving open how the option's value
  // is written after it. With no question mark, find() gives npos, npos + 1 wraps to 0, and the
  // empty prefix fails the check.
  EXPECT_EQ("videodb://movies/sets/5/?", path.substr(0, path.find('?') + 1)) << path;
  // Nor name another set.
  CFileItemList other;
  // The base names set 3 while the movies belong to set 5. The option is dropped altogether,
  // unlike genreid above, and no bare question mark remains.
  ASSERT_TRUE(MovieSetGrouping::Group("videodb://movies/titles/?setid=3", *items, other));
  ASSERT_EQ(1, other.Size());
  EXPECT_EQ("videodb://movies/sets/5/", other.Get(0)->GetPath());
}

} // namespace

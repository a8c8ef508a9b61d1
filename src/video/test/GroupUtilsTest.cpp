// Movies grouped into the folders of their sets, alone or mixed with the
// items of no set.

#include "video/GroupUtils.h"

#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// The items make their video tags as the program wires them.
class GroupUtilsTest : public ::testing::Test
{
protected:
  // Movie() writes through the tag pointer as soon as it has an item, so the wiring must be in
  // place before the first item is built.
  void SetUp() override { WireVideo(); }
};

std::shared_ptr<CFileItem> Movie(int id, int set, const std::string& setName, int year,
                                 int playCount)
{
  auto item = std::make_shared<CFileItem>("Movie " + std::to_string(id));
  item->SetPath("videodb://movies/titles/" + std::to_string(id));
  CVideoInfoTag* tag = item->GetVideoInfoTag();
  tag->m_iDbId = id;
  tag->m_type = "movie";
  tag->m_iSetId = set;
  tag->m_strSet = setName;
  tag->m_iYear = year;
  tag->m_playCount = playCount;
  return item;
}

// Each item as "<path> <label>", in list order.
std::vector<std::string> Listed(const CFileItemList& items)
{
  std::vector<std::string> listed;
  for (int i = 0; i < items.Size(); ++i)
    listed.push_back(items.Get(i)->GetPath() + " " + items.Get(i)->GetLabel());
  return listed;
}

// Set 7 has two watched movies, set 9 a single unwatched one, and two items belong to no set. The
// order matters, because the expected lists and the year of set 7 depend on it.
void Library(CFileItemList& items)
{
  items.Add(Movie(1, 7, "Saga", 2003, 1));
  items.Add(Movie(2, 0, "", 1999, 0));
  items.Add(Movie(3, 7, "Saga", 2001, 1));
  items.Add(Movie(4, 9, "Lone", 2010, 0));
  // Built from a path, with no label given, which is why its expected entry ends in a space.
  items.Add(std::make_shared<CFileItem>("/films/loose.mkv", false));
}

TEST_F(GroupUtilsTest, SetsBecomeFoldersThatSumTheirMovies)
{
  CFileItemList items;
  Library(items);
  CFileItemList grouped;
  ASSERT_TRUE(
      GroupUtils::Group(GroupBy::MovieSet, "videodb://movies/titles/?genreid=2", items, grouped));
  // The base URL's option is carried over to each set's path. Movie 2 and the loose file are
  // absent, since this form returns the sets alone.
  EXPECT_EQ((std::vector<std::string>{"videodb://movies/sets/7/?genreid=2 Saga",
                                      "videodb://movies/sets/9/?genreid=2 Lone"}),
            Listed(grouped));
  const auto saga = grouped.Get(0);
  EXPECT_TRUE(saga->m_bIsFolder);
  EXPECT_EQ("set", saga->GetVideoInfoTag()->m_type);
  EXPECT_EQ(7, saga->GetVideoInfoTag()->m_iDbId);
  // The movies of set 7 come as 2003, then 2001, so taking the first or the latest year would fail
  // here.
  EXPECT_EQ(2001, saga->GetVideoInfoTag()->m_iYear);
  EXPECT_EQ(2, saga->GetProperty("total").asInteger());
  EXPECT_EQ(2, saga->GetProperty("watched").asInteger());
  EXPECT_EQ(0, saga->GetProperty("unwatched").asInteger());
  EXPECT_EQ(CGUIListItem::ICON_OVERLAY_WATCHED, saga->GetOverlayIcon());
  EXPECT_EQ(CGUIListItem::ICON_OVERLAY_UNWATCHED, grouped.Get(1)->GetOverlayIcon());
  EXPECT_EQ(1, grouped.Get(1)->GetProperty("unwatched").asInteger());
}

TEST_F(GroupUtilsTest, MixingKeepsTheOtherItemsAndASingleSetMayStayItsMovie)
{
  struct Case
  {
    // When true, a set with one movie is listed as that movie instead of as a folder.
    bool ignoreSingle;
    std::vector<std::string> listed;
  };
  // Only set 9 changes between the cases. Its movie 4 takes the folder's place and so still
  // precedes movie 2, although the library lists movie 2 earlier; the items of no set follow in
  // their own order.
  const std::vector<Case> cases = {
      {false,
       {"videodb://movies/sets/7/ Saga", "videodb://movies/sets/9/ Lone",
        "videodb://movies/titles/2 Movie 2", "/films/loose.mkv "}},
      {true,
       {"videodb://movies/sets/7/ Saga", "videodb://movies/titles/4 Movie 4",
        "videodb://movies/titles/2 Movie 2", "/films/loose.mkv "}},
  };
  for (const Case& c : cases)
  {
    // Built anew for each case, so nothing the first grouping did to the items can reach the
    // second.
    CFileItemList items;
    Library(items);
    CFileItemList grouped;
    ASSERT_TRUE(GroupUtils::GroupMoviesIntoSets("videodb://movies/titles/", items, grouped,
                                                c.ignoreSingle));
    EXPECT_EQ(c.listed, Listed(grouped)) << c.ignoreSingle;
  }

  // Without a movie in a set nothing is grouped.
  CFileItemList loose;
  loose.Add(Movie(2, 0, "", 1999, 0));
  CFileItemList grouped;
  // The result is false and the output list stays empty, so a caller has to go on using its own
  // list.
  EXPECT_FALSE(GroupUtils::GroupMoviesIntoSets("videodb://movies/titles/", loose, grouped, false));
  EXPECT_EQ(0, grouped.Size());
}

} // namespace

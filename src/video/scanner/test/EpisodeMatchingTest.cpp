// Episode records from file names and tags, with the default expressions of
// the advanced settings, and the episode files a show folder yields.

#include "items/FileItem.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/scanner/VideoInfoScanner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Each test starts from freshly initialized advanced settings, since the matching expressions come
// from that singleton.
class EpisodeMatchingTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    WireVideo();
    CAdvancedSettings::GetInstance().Initialize();
  }

  // A path that does not match is reported here by name and yields an empty list, so callers
  // assert the size before they index the result.
  static EpisodeList Match(const std::string& path)
  {
    EpisodeList records;
    const CFileItem item(path, false);
    EXPECT_TRUE(VIDEO::CVideoInfoScanner::MatchEpisodeByName(item, records)) << path;
    return records;
  }
};

struct NameCase
{
  const char* path;
  int season;
  int episode;
  int subepisode;
  // True when the folder that holds the file belongs to this one episode.
  bool ownFolder;
};

// Covers the forms a single number can take. Without a season, as in "E05" or "Part.IV", season 1
// is assumed, and IV is read as 4. "205" splits into season 2, episode 5. A part letter counts
// from a = 1, so "S01E02b" has subepisode 2, while ".5" gives 5 directly. "2010.13.45" is no date,
// as there is no month 13, and falls through to season 20, episode 10. The folder flag needs the
// folder to name the same episode: S01E03 around S01E03 sets it, "Season 1" and S01E04 do not.
TEST_F(EpisodeMatchingTest, FileNamesGiveSeasonEpisodeAndFolderFlag)
{
  const NameCase cases[] = {
      {"/tv/Show/Show.S02E05.avi", 2, 5, 0, false},
      {"/tv/Show/Show.E05.avi", 1, 5, 0, false},
      {"/tv/Show/Show.205.avi", 2, 5, 0, false},
      {"/tv/Show/Show.Part.IV.avi", 1, 4, 0, false},
      {"/tv/Show/Show.S01E02b.avi", 1, 2, 2, false},
      {"/tv/Show/Show.S01E02.5.avi", 1, 2, 5, false},
      {"/tv/Show/Show.2010.13.45.avi", 20, 10, 0, false},
      {"/tv/Show/S01E03/Show.S01E03.mkv", 1, 3, 0, true},
      {"/tv/Show/Season 1/Show.S01E03.mkv", 1, 3, 0, false},
      {"/tv/Show/S01E04/Show.S01E03.mkv", 1, 3, 0, false},
  };
  for (const NameCase& c : cases)
  {
    const EpisodeList records = Match(c.path);
    ASSERT_EQ(records.size(), 1u) << c.path;
    EXPECT_EQ(records[0].iSeason, c.season) << c.path;
    EXPECT_EQ(records[0].iEpisode, c.episode) << c.path;
    EXPECT_EQ(records[0].iSubepisode, c.subepisode) << c.path;
    EXPECT_EQ(records[0].isFolder, c.ownFolder) << c.path;
    EXPECT_EQ(records[0].strPath, c.path);
  }
}

// Day 15 cannot be a month, so each name has one valid reading. A record found by air date keeps
// -1 for season and episode, which tells it apart from a numbered one.
TEST_F(EpisodeMatchingTest, BothAirDateOrdersGiveTheSameDate)
{
  for (const char* path : {"/tv/Show/Show.2010.03.15.avi", "/tv/Show/Show.03.15.2010.avi"})
  {
    const EpisodeList records = Match(path);
    ASSERT_EQ(records.size(), 1u) << path;
    EXPECT_EQ(records[0].cDate.GetAsDBDate(), "2010-03-15") << path;
    EXPECT_EQ(records[0].iSeason, -1);
    EXPECT_EQ(records[0].iEpisode, -1);
  }
}

// One file yields one record per episode, in the order of the name. The season may be repeated
// ("S01E01.S01E02") or given once ("S03E07-E08-E09"); in both cases all records carry the season
// of the first.
TEST_F(EpisodeMatchingTest, SeveralEpisodesInOneName)
{
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"/tv/Show/Show.S01E01E02.avi", {1, 2}},
      {"/tv/Show/Show.S01E01.S01E02.avi", {1, 2}},
      {"/tv/Show/Show.1x01-1x02.avi", {1, 2}},
      {"/tv/Show/Show.S03E07-E08-E09.avi", {7, 8, 9}},
  };
  for (const auto& [path, episodes] : cases)
  {
    const EpisodeList records = Match(path);
    ASSERT_EQ(records.size(), episodes.size()) << path;
    for (size_t i = 0; i < episodes.size(); ++i)
    {
      EXPECT_EQ(records[i].iEpisode, episodes[i]) << path;
      EXPECT_EQ(records[i].iSeason, records[0].iSeason) << path;
    }
  }
}

TEST_F(EpisodeMatchingTest, NamesWithoutEpisodeMatchNothing)
{
  // Shared by both paths, so the check after the loop shows that neither failed match left a
  // record behind.
  EpisodeList records;
  for (const char* path : {"/tv/Show/Trailer.avi", "/tv/Show/Making of.mkv"})
    EXPECT_FALSE(VIDEO::CVideoInfoScanner::MatchEpisodeByName(CFileItem(path, false), records))
        << path;
  EXPECT_TRUE(records.empty());
}

// The return value says whether the tag settled the matter, not whether a record was added. True
// with no new record means the file is to be skipped; false sends the caller on to the file name.
TEST_F(EpisodeMatchingTest, OwnTagDecidesBeforeTheName)
{
  EpisodeList records;
  CFileItem numbered("/tv/Show/whatever.avi", false);
  numbered.GetVideoInfoTag()->SetSeason(3);
  numbered.GetVideoInfoTag()->SetEpisode(9);
  EXPECT_TRUE(VIDEO::CVideoInfoScanner::ProcessItemByVideoInfoTag(numbered, records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].iSeason, 3);
  EXPECT_EQ(records[0].iEpisode, 9);

  // Season 0 and episode 0 and nothing else: ignored, no record.
  CFileItem ignored("/tv/Show/Show.S01E01.avi", false);
  // The name would match as S01E01, yet the zeros in the tag win. The list stays at the one record
  // of the numbered item above.
  ignored.GetVideoInfoTag()->SetSeason(0);
  ignored.GetVideoInfoTag()->SetEpisode(0);
  EXPECT_TRUE(VIDEO::CVideoInfoScanner::ProcessItemByVideoInfoTag(ignored, records));
  EXPECT_EQ(records.size(), 1u);

  // No tag: the name decides.
  EXPECT_FALSE(VIDEO::CVideoInfoScanner::ProcessItemByVideoInfoTag(
      CFileItem("/tv/Show/Show.S01E01.avi", false), records));
}

// Makes the missing parent folders first, as an ofstream does not create them and would fail
// without a word.
void Touch(const std::filesystem::path& path)
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

// Five files come down to two records. The one below Sample is dropped, and of the three DVD files
// only VIDEO_TS.IFO stays, which takes episode 3 from the folder S01E03, as its own name holds no
// number. The order of the records is part of the check: the DVD comes before the file in "Season
// 1".
TEST_F(EpisodeMatchingTest, ShowFolderSkipsSamplesAndKeepsOneFileOfADvd)
{
  testsupport::CTempFolder tree("pemtar-show");
  ASSERT_TRUE(tree.IsValid());
  Touch(tree / "Show/Season 1/Show.S01E01.mkv");
  Touch(tree / "Show/Sample/Show.S01E02.mkv");
  Touch(tree / "Show/S01E03/VIDEO_TS/VIDEO_TS.IFO");
  Touch(tree / "Show/S01E03/VIDEO_TS/VTS_01_0.IFO");
  Touch(tree / "Show/S01E03/VIDEO_TS/VTS_01_1.VOB");
  // A link back up must not be followed for ever.
  std::filesystem::create_directory_symlink(tree / "Show", tree / "Show/Season 1/loop");

  CFileItem show(tree.Path("Show") + "/", true);
  EpisodeList records;
  VIDEO::CVideoInfoScanner scanner;
  ASSERT_TRUE(scanner.CollectShowEpisodes(show, records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].iEpisode, 3);
  EXPECT_EQ(std::filesystem::path(records[0].strPath).filename(), "VIDEO_TS.IFO");
  EXPECT_EQ(std::filesystem::path(records[1].strPath).filename(), "Show.S01E01.mkv");
  EXPECT_EQ(records[1].iEpisode, 1);
  // Besides the records, the collection leaves a hash on the show item itself.
  EXPECT_FALSE(show.GetProperty("hash").asString().empty());
}

} // namespace

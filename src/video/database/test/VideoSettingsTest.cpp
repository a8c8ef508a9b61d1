// Per-file player settings, stack times and the play state of files.
#include "VideoDatabaseFixture.h"
#include "commands/AnnouncementManager.h"
#include "core/Variant.h"
#include "items/FileItem.h"
#include "settings/MediaSettings.h"
#include "video/database/VideoDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using videodbtest::Rows;

// Opens the database after the base fixture has set up and closes it before the base takes things
// down, so the order in both methods matters.
class VideoSettingsTest : public videodbtest::VideoDatabaseFixture
{
protected:
  void SetUp() override
  {
    VideoDatabaseFixture::SetUp();
    ASSERT_TRUE(m_db.Open());
  }
  void TearDown() override
  {
    m_db.Close();
    VideoDatabaseFixture::TearDown();
  }

  CVideoDatabase m_db;
};

TEST_F(VideoSettingsTest, SettingsOfAFileComeBackAndStayOneRow)
{
  // The quote, percent sign, space and UTF-8 bytes have to pass through the queries as plain text,
  // or the file would not be found again.
  const std::string path = "/films/it's 100% \xC3\xA9t\xC3\xA9.mkv";
  CVideoSettings kept;
  kept.audioStream = 7;
  // Nothing is stored yet: the call fails and leaves the caller's struct alone, so the 7 survives.
  EXPECT_FALSE(m_db.GetVideoSettings(m_db.GetFileId(path), kept));
  EXPECT_EQ(7, kept.audioStream);

  CVideoSettings chosen;
  chosen.audioStream = 2;
  chosen.subtitleDelay = -1.5f;
  chosen.showSubtitles = false;
  chosen.interlaceMethod = 4;
  chosen.stereoInvert = true;
  chosen.zoomAmount = 1.25f;
  m_db.SetVideoSettings(path, chosen);
  // A second write for the same file has to replace the row, which the count of 1 below shows.
  chosen.audioStream = 3;
  m_db.SetVideoSettings(path, chosen);
  EXPECT_EQ((Rows{{"1"}}), Sql("SELECT count(*) FROM settings"));
  EXPECT_EQ((Rows{{"4", "3", "-1.5", "0", "1"}}),
            Sql("SELECT Deinterlace, AudioStream, SubtitleDelay, SubtitlesOn, StereoInvert FROM "
                "settings"));

  CVideoSettings read;
  // Starts out true, so that the read itself has to reset it.
  read.subtitleCached = true;
  ASSERT_TRUE(m_db.GetVideoSettings(m_db.GetFileId(path), read));
  EXPECT_FALSE(read.subtitleCached);
  EXPECT_EQ(chosen, read);
}

TEST_F(VideoSettingsTest, ErasingAFolderTakesItsFilesAndTheFoldersBelowOnly)
{
  const CVideoSettings any;
  // "axb" would match "a_b" if the underscore were taken as a LIKE wildcard. Its settings have to
  // stay, while those in the "deep" folder below go.
  for (const char* path :
       {"/films/a_b/one.mkv", "/films/a_b/deep/two.mkv", "/films/axb/three.mkv", "/other/four.mkv"})
    m_db.SetVideoSettings(path, any);
  m_db.EraseVideoSettings("/films/a_b/");
  EXPECT_EQ((Rows{{"/films/axb/"}, {"/other/"}}),
            Sql("SELECT strPath FROM settings JOIN files USING(idFile) JOIN path USING(idPath) "
                "ORDER BY strPath"));
  m_db.EraseVideoSettings("");
  EXPECT_EQ((Rows{{"0"}}), Sql("SELECT count(*) FROM settings"));
}

TEST_F(VideoSettingsTest, StackTimes)
{
  const std::string stack = "stack:///films/a-cd1.mkv , /films/a-cd2.mkv , /films/a-cd3.mkv";
  // The 9 shows whether a failed read touches the vector: with no row stored it must not.
  std::vector<int> times{9};
  EXPECT_FALSE(m_db.GetStackTimes(stack, times));
  EXPECT_EQ((std::vector<int>{9}), times);

  m_db.SetStackTimes(stack, {1200, 1300, 1250});
  EXPECT_EQ((Rows{{"1200,1300,1250"}}), Sql("SELECT times FROM stacktimes"));
  ASSERT_TRUE(m_db.GetStackTimes(stack, times));
  EXPECT_EQ((std::vector<int>{1200, 1300, 1250}), times);

  struct Case
  {
    const char* stored;
    bool result;
    std::vector<int> times;
  };
  // A false result does not mean an untouched vector: "0,0" fills it with two zeros and still
  // returns false. A part that is no number, as the x in "x,5", reads as 0.
  const Case cases[] = {{"0,0", false, {0, 0}}, {"120,95", true, {120, 95}}, {"x,5", true, {0, 5}}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ("", Run(std::string("UPDATE stacktimes SET times='") + c.stored + "'"));
    EXPECT_EQ(c.result, m_db.GetStackTimes(stack, times));
    EXPECT_EQ(c.times, times);
  }
  m_db.SetStackTimes(stack, {});
  EXPECT_FALSE(m_db.GetStackTimes(stack, times));

  // A refused insert keeps the times stored before it.
  m_db.SetStackTimes(stack, {1200, 1300, 1250});
  // Refuses just the list 1,2. If the old row were removed first and not brought back, the earlier
  // times would be lost here.
  EXPECT_EQ("", Run("CREATE TRIGGER refuse BEFORE INSERT ON stacktimes WHEN NEW.times='1,2' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  m_db.SetStackTimes(stack, {1, 2});
  EXPECT_EQ((Rows{{"1200,1300,1250"}}), Sql("SELECT times FROM stacktimes"));
  // The refused write must not get in the way of the next one.
  m_db.SetStackTimes(stack, {7});
  EXPECT_EQ((Rows{{"7"}}), Sql("SELECT times FROM stacktimes"));
}

// What the bus carried for the video library.
class CLibraryListener : public ANNOUNCEMENT::IAnnouncer
{
public:
  // Registered for the object's lifetime, since the manager is handed its address: an object left
  // registered could be called after its end.
  CLibraryListener() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CLibraryListener() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    // One line per announcement: message, item type, item id and play count, with "-" where no
    // count was sent. An example is "OnUpdate movie 5 3".
    if (flag == ANNOUNCEMENT::VideoLibrary && sender == "vrin")
      seen.push_back(message + " " + data["item"]["type"].asString() + " " +
                     std::to_string(data["item"]["id"].asInteger()) + " " +
                     (data.isMember("playcount") ? data["playcount"].asString() : "-"));
  }
  std::vector<std::string> seen;
};

TEST_F(VideoSettingsTest, PlayCountsRiseAndAnnounceLibraryItems)
{
  CLibraryListener bus;
  const CFileItem item("/films/one.mkv", false);
  // Neither a negative nor an unknown id is an error; both count 0. A closed database answers -1,
  // as the last test shows.
  EXPECT_EQ(0, m_db.GetPlayCount(-1));
  EXPECT_EQ(0, m_db.GetPlayCount(4711));

  // The file is not in the database yet, so the first call has to add it before it can count.
  m_db.IncreasePlayCount(item);
  m_db.IncreasePlayCount(item);
  const int idFile = m_db.GetFileId(item.GetPath());
  EXPECT_EQ(2, m_db.GetPlayCount(idFile));
  const Rows before = Sql("SELECT lastPlayed FROM files");
  ASSERT_EQ(1u, before.size());
  EXPECT_FALSE(before[0][0].empty());
  m_db.RefreshLastPlayed(item);
  EXPECT_EQ(2, m_db.GetPlayCount(idFile));
  // Plain files are no library items, so counting them stays silent on the bus.
  EXPECT_TRUE(bus.seen.empty());

  // A library item is found through its tag and named on the bus.
  CVideoInfoTag tag;
  // No movie 5 is stored. The count goes to the row of the file id, while the type and id serve
  // the announcement.
  tag.m_iDbId = 5;
  tag.m_type = "movie";
  tag.m_iFileId = idFile;
  tag.m_playCount = 2;
  m_db.IncreasePlayCount(CFileItem("videodb://movies/titles/5", false), &tag);
  EXPECT_EQ(3, m_db.GetPlayCount(idFile));
  EXPECT_EQ((std::vector<std::string>{"OnUpdate movie 5 3"}), bus.seen);
  // The same through the item's own tag.
  CFileItem library("videodb://movies/titles/5", false);
  *library.GetVideoInfoTag() = tag;
  // The copied tag still says 2 while the file stands at 3. It is brought level first, so that the
  // increase gives 4.
  library.GetVideoInfoTag()->m_playCount = 3;
  m_db.IncreasePlayCount(library);
  EXPECT_EQ(4, m_db.GetPlayCount(idFile));
  EXPECT_EQ("OnUpdate movie 5 4", bus.seen.back());

  // A count of 0 is stored as NULL and takes the last played date with it.
  m_db.SetPlayCount(item, 0);
  EXPECT_EQ((Rows{{"NULL", "NULL"}}),
            Sql("SELECT playCount, lastPlayed FROM files WHERE idFile=" + std::to_string(idFile)));
}

TEST_F(VideoSettingsTest, APlugInItemCountsUnderItsListingUrl)
{
  CFileItem item("http://host/stream.mkv", false);
  item.SetProperty("original_listitem_url", "plugin://plugin.video.x/?play=1");
  // The row goes under the url in the property. The single row read back shows that the item's own
  // path got none.
  m_db.SetPlayCount(item, 1);
  EXPECT_EQ((Rows{{"plugin://plugin.video.x/?play=1", "1"}}),
            Sql("SELECT strFilename, playCount FROM files"));
}

TEST_F(VideoSettingsTest, AClosedDatabaseAnswersItsFailureValues)
{
  // From here readers have to give their failure value and writers have to do nothing, without an
  // exception reaching the test.
  m_db.Close();
  CVideoSettings settings;
  std::vector<int> times;
  EXPECT_FALSE(m_db.GetVideoSettings(1, settings));
  EXPECT_FALSE(m_db.GetStackTimes("/films/a.mkv", times));
  EXPECT_EQ(-1, m_db.GetPlayCount(1));
  m_db.SetVideoSettings("/films/a.mkv", settings);
  m_db.SetStackTimes("/films/a.mkv", {1, 2});
  m_db.IncreasePlayCount(CFileItem("/films/a.mkv", false));
  // Sql reads the file without m_db, so it works while that is closed.
  EXPECT_EQ((Rows{{"0"}}), Sql("SELECT count(*) FROM files"));
  // Open again for TearDown, which closes m_db.
  ASSERT_TRUE(m_db.Open());
}

} // namespace

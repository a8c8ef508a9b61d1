// Broadcasts, the guide of one channel and the "Epg" store as the database
// manager makes it, read back with the sqlite3 tool.
#include "pvr/epg/Epg.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "database/test/MysqlFixture.h"
#include "gui/LocalizeStrings.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgDatabase.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/epg/EpgServices.h"
#include "pvr/recordings/PVRRecording.h"
#include "pvr/test/PVRChannelsFixture.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace
{

using namespace std::chrono_literals;
using EPG::BroadcastRef;
using EPG::CEpg;
using EPG::CEpgInfoTag;
using pvrtest::Rows;

// A record as a back-end hands it over; its texts live in the caller.
PVR_BROADCAST_INFO Record(int64_t start, int64_t end, const char* title, unsigned int uid = 0)
{
  // Value-initialising zeroes the whole record, so a text a test does not set is a null pointer
  // and a genre left out is 0. The tests rely on this: a record with just times and a title stands
  // for a back-end that sent nothing else.
  PVR_BROADCAST_INFO record{};
  record.startTime = static_cast<int32_t>(start);
  record.endTime = static_cast<int32_t>(end);
  record.strTitle = title;
  // With no uid given the id is 0, which counts as "no id". That matters for storage, since
  // pending broadcasts without an id share one slot and a test that stores several must number
  // them.
  record.iUniqueBroadcastId = uid;
  return record;
}

// Runs the container, its database and the guides against a real store in a temporary folder. The
// container and the advanced settings are singletons, so whatever a test changes in them would
// leak into the next test unless TearDown or the test itself puts it back.
class EpgTest : public pvrtest::PVRChannelsTest
{
protected:
  void SetUp() override
  {
    PVRChannelsTest::SetUp();
    // The settings are initialised before ConfigureStore, so an "epgdatabase" that a derived
    // fixture writes there is still in place when StartDatabase reads it.
    CAdvancedSettings::GetInstance().Initialize();
    ConfigureStore();
    // A fatal assertion inside ConfigureStore returns from that method alone. Without this check
    // SetUp would go on and start a database on settings that were never filled in.
    if (HasFatalFailure())
      return;
    StartDatabase();
    // Open comes after StartDatabase, because the database manager first creates the versioned
    // store that the container's database then connects to.
    ASSERT_TRUE(Container().GetDatabase()->Open());
  }
  void TearDown() override
  {
    // The container's thread is stopped before its guides are dropped, so no update pass runs
    // while they go. Passing false to Clear empties memory and leaves the store's rows alone;
    // passing true empties the store as well.
    Container().Stop();
    Container().Clear(false);
    CAdvancedSettings::GetInstance().iPVRTimeCorrection = 0;
    PVRChannelsTest::TearDown();
  }

  // Where "epgdatabase" points before the database manager runs.
  virtual void ConfigureStore() {}

  static EPG::CEpgContainer& Container() { return EPG::CEpgContainer::GetInstance(); }
  static EPG::CEpgDatabase& Database() { return *Container().GetDatabase(); }

  // The schema version is part of the file name: the current store is Epg11.db, and the migration
  // test builds an Epg4.db beside it.
  std::string EpgFile(int version = 11) const
  {
    return m_databaseFolder.Path("Epg" + std::to_string(version) + ".db");
  }
  // The rows come from a separate sqlite3 process, so they show what has been committed. A write
  // still pending inside the program does not appear here.
  Rows EpgSql(const std::string& sql, int version = 11) const
  {
    return dbtest::Sqlite3Rows(EpgFile(version), sql);
  }

  // A stored guide of id 1 with the given broadcasts merged for storage.
  std::unique_ptr<CEpg> StoredGuide(const std::vector<PVR_BROADCAST_INFO>& records)
  {
    // The last constructor argument is false for a guide built in memory and true where the tests
    // stand for one that came from the store. The id is fixed at 1, so two calls in one test write
    // to the same table.
    auto guide = std::make_unique<CEpg>(1, "One", "client", false);
    for (const PVR_BROADCAST_INFO& record : records)
      guide->MergeBroadcast(&record, true);
    // This is an EXPECT because the method returns a value: googletest's ASSERT macros contain a
    // plain return and compile just in void functions. A failure here is therefore recorded and
    // the test carries on.
    EXPECT_TRUE(guide->Persist());
    return guide;
  }

  // The table's last scan, written by another connection.
  void ScannedAgo(int id, int seconds)
  {
    // REPLACE covers both a first scan time and an existing one. Being written from outside, the
    // time reaches a guide through the store: ScannedAgo(11, 299) makes guide 11 look scanned 299
    // seconds ago, one second short of a 300 second interval.
    ASSERT_EQ(0,
              testsupport::RunTool({"sqlite3", EpgFile(),
                                    "REPLACE INTO lastepgscan VALUES (" + std::to_string(id) +
                                        ", '" + EPG::DBDateTime(EPG::NowUTC() - seconds) + "')"}));
  }

  static std::string Localized(uint32_t id)
  {
    return CLocalizeStrings::GetApplicationStrings().Get(id);
  }
};

// ---- the store ----

TEST_F(EpgTest, ANewStoreHasItsTablesColumnsAndIndices)
{
  ASSERT_TRUE(std::filesystem::exists(EpgFile()));
  // The version table is left out here and checked by its content below, and the LIKE pattern
  // hides SQLite's own entries. Sorting by type puts the indices ahead of the tables, and the
  // comparison depends on that order.
  EXPECT_EQ(Rows({{"index", "idx_epg_iEndTime"},
                  {"index", "idx_epg_idEpg_iStartTime"},
                  {"table", "epg"},
                  {"table", "epgtags"},
                  {"table", "lastepgscan"}}),
            EpgSql("SELECT type, name FROM sqlite_master WHERE name != 'version' AND name NOT "
                   "LIKE 'sqlite_%' ORDER BY type, name"));
  const Rows columns = EpgSql("SELECT name FROM pragma_table_info('epgtags')");
  // The order is part of the check, since the rows are compared one by one in column order. An
  // added column has to be entered at its place in the CREATE statement, not simply at the end of
  // this list.
  const Rows expected = {
      {"idBroadcast"},  {"iBroadcastUid"},  {"idEpg"},     {"sTitle"},      {"sPlotOutline"},
      {"sPlot"},        {"sOriginalTitle"}, {"sCast"},     {"sDirector"},   {"sWriter"},
      {"iYear"},        {"sIMDBNumber"},    {"sIconPath"}, {"iStartTime"},  {"iEndTime"},
      {"iGenreType"},   {"iGenreSubType"},  {"sGenre"},    {"iFirstAired"}, {"iParentalRating"},
      {"iStarRating"},  {"bNotify"},        {"iSeriesId"}, {"iEpisodeId"},  {"iEpisodePart"},
      {"sEpisodeName"}, {"iFlags"}};
  EXPECT_EQ(expected, columns);
  EXPECT_EQ(Rows({{"11"}}), EpgSql("SELECT idVersion FROM version"));
}

TEST_F(EpgTest, AVersion4StoreGainsTheColumnsOfEachStepInOrder)
{
  // The container and the manager let go of the store before its file is removed. With Epg11.db
  // gone, the version 4 file made below is the one store left to update from.
  Container().Stop();
  CDatabaseManager::GetInstance().Deinitialize();
  std::filesystem::remove(EpgFile());
  std::string output;
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"sqlite3", EpgFile(4),
                    "CREATE TABLE version (idVersion integer, iCompressCount integer);"
                    "INSERT INTO version VALUES (4, 0);"
                    "CREATE TABLE epg (idEpg integer primary key, sName varchar(64), sScraperName "
                    "varchar(32));"
                    "CREATE TABLE epgtags (idBroadcast integer primary key, iBroadcastUid "
                    "integer, idEpg integer, sTitle varchar(128), sPlotOutline text, sPlot text, "
                    "iStartTime integer, iEndTime integer, iGenreType integer, iGenreSubType "
                    "integer, iFirstAired integer, iParentalRating integer, iStarRating integer, "
                    "bNotify bool, iSeriesId integer, iEpisodeId integer, iEpisodePart integer, "
                    "sEpisodeName varchar(128));"
                    "CREATE TABLE lastepgscan (idEpg integer primary key, sLastScan varchar(20));"
                    "INSERT INTO epgtags (idEpg, sTitle, iStartTime, iEndTime) VALUES (1, 'Old', "
                    "10, 20);"},
                   output))
      << output;
  // This second Initialize does the update. The result is read from Epg11.db, as EpgSql defaults
  // to version 11, so the old row must have been carried over into the new version's file.
  CDatabaseManager::GetInstance().Initialize(false);
  // The version 4 table has 18 columns, numbered 0 to 17, so a cid above 17 picks out what the
  // update appended. An updated store therefore orders its columns differently from a new one:
  // sGenre is column 18 here and column 17 there. Code that reads rows by position must allow for
  // both.
  EXPECT_EQ(Rows({{"sGenre"},
                  {"sIconPath"},
                  {"sOriginalTitle"},
                  {"sCast"},
                  {"sDirector"},
                  {"sWriter"},
                  {"iYear"},
                  {"sIMDBNumber"},
                  {"iFlags"}}),
            EpgSql("SELECT name FROM pragma_table_info('epgtags') WHERE cid > 17"));
  EXPECT_EQ(Rows({{"Old"}}), EpgSql("SELECT sTitle FROM epgtags"));
  EXPECT_EQ(
      2u,
      EpgSql("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'").size());
}

TEST_F(EpgTest, BroadcastRowsAreNewOrReplacedByTheirId)
{
  // The title holds what could upset a statement built as text: single quotes, a backslash, a
  // percent sign and a %s that a formatting call would try to fill in.
  const std::string apostrophe = "It's 100% 'quoted' \\ %s";
  auto guide = StoredGuide({Record(1000, 2000, apostrophe.c_str(), 5)});
  ASSERT_EQ(Rows({{"1", apostrophe, "5"}}),
            EpgSql("SELECT idBroadcast, sTitle, iBroadcastUid FROM epgtags"));

  // Fetched again: a loaded broadcast keeps its row id; a new one (id -1)
  // takes a new row.
  CEpg loaded(1, "One", "client", true);
  // Get returns how many broadcasts it loaded, and GetTag finds one by its start time. BroadcastId
  // is the row id of the store, not the back-end's unique id, which is 5 here.
  ASSERT_EQ(1, Database().Get(loaded));
  ASSERT_NE(nullptr, loaded.GetTag(1000));
  EXPECT_EQ(1, loaded.GetTag(1000)->BroadcastId());
  EXPECT_EQ(apostrophe, loaded.GetTag(1000)->Title());
  CEpg fetched(1, "One", "client", false);
  PVR_BROADCAST_INFO retitled = Record(1000, 2000, "Retitled", 5);
  PVR_BROADCAST_INFO added = Record(3000, 4000, "Added", 6);
  // The fetched guide is a temporary, so its broadcasts are merged with false and are not queued
  // for storage themselves. It is the true given to UpdateEntries that queues the changes on the
  // loaded guide.
  fetched.MergeBroadcast(&retitled, false);
  fetched.MergeBroadcast(&added, false);
  ASSERT_TRUE(loaded.UpdateEntries(fetched, true));
  ASSERT_TRUE(loaded.Persist());
  // The broadcast starting at 1000 was matched with the loaded one, so row 1 was rewritten with
  // the new title instead of being doubled. The one at 3000 had no counterpart and got row 2.
  EXPECT_EQ(Rows({{"1", "Retitled"}, {"2", "Added"}}),
            EpgSql("SELECT idBroadcast, sTitle FROM epgtags ORDER BY idBroadcast"));

  // A unique id stored as -1 reads back 0.
  ASSERT_EQ(0,
            testsupport::RunTool({"sqlite3", EpgFile(), "UPDATE epgtags SET iBroadcastUid = -1"}));
  // A fresh guide is loaded because the one in memory still holds the old ids. The id is unsigned,
  // so a stored -1 passed through unchanged would read as 4294967295 instead of 0.
  CEpg again(1, "One", "client", true);
  ASSERT_EQ(2, Database().Get(again));
  EXPECT_EQ(0u, again.GetTag(3000)->UniqueBroadcastID());
  EXPECT_EQ(2, again.GetTag(3000)->BroadcastId());
}

TEST_F(EpgTest, GenresTextsAndLimitsRoundTrip)
{
  // The three records cover the ways a genre is stored: as text, marked by GenreUseText, which
  // reads back as 256; as a type and subtype code; and as none at all, which is type 0 with an
  // empty text.
  PVR_BROADCAST_INFO text = Record(1000, 2000, "Text genre", 1);
  text.iGenreType = EPG::GenreUseText;
  text.strGenreDescription = "Drama / Crime";
  PVR_BROADCAST_INFO coded = Record(2000, 3000, "Coded genre", 2);
  coded.iGenreType = 0x40;
  coded.iGenreSubType = 1;
  // Longer than its column, cut before a two-byte letter, never inside it.
  const std::string longTitle = std::string(127, 'x') + "\xC3\xA9\xC3\xA9";
  // The title is 127 letters plus two two-byte ones: 129 characters in 131 bytes. The column takes
  // 128 characters, so the first accented letter stays and the second goes, leaving 129 bytes. A
  // cut at 128 bytes would have split the first one in half.
  PVR_BROADCAST_INFO cut = Record(3000, 4000, longTitle.c_str(), 3);
  auto guide = StoredGuide({text, coded, cut});
  EXPECT_EQ(Rows({{"256", "Drama / Crime"}, {"64", ""}, {"0", ""}}),
            EpgSql("SELECT iGenreType, sGenre FROM epgtags ORDER BY iStartTime"));
  EXPECT_EQ(Rows({{std::string(127, 'x') + "\xC3\xA9"}}),
            EpgSql("SELECT sTitle FROM epgtags WHERE iStartTime = 3000"));

  CEpg loaded(1, "One", "client", true);
  // Loading turns the single stored text "Drama / Crime" back into a list by splitting it at the
  // slash.
  ASSERT_EQ(3, Database().Get(loaded));
  EXPECT_EQ(std::vector<std::string>({"Drama", "Crime"}), loaded.GetTag(1000)->Genre());
  // A coded genre keeps no text; its names come from the genre table.
  EXPECT_EQ(std::vector<std::string>({Localized(19549)}), loaded.GetTag(2000)->Genre());
}

TEST_F(EpgTest, GuideRowsScanTimesAndDeletes)
{
  int64_t scan = 0;
  // A table without a scan row is reported twice over: the call returns false and the time is set
  // to NoTime, so a caller that ignores the result does not keep a stale value.
  EXPECT_FALSE(Database().ReadLastScanTime(9, scan));
  EXPECT_EQ(EPG::NoTime, scan);

  // An id of -1 marks a guide that has no row yet. Stored with true it is queued, and the result
  // is 0 because the row id does not exist until the commit. Stored with false it is written at
  // once and its new id comes back.
  CEpg fresh(-1, "Fresh", "client", false);
  EXPECT_EQ(0, Database().StoreGuide(fresh, true));
  // The queue is committed before the next guide is stored, so "Fresh" takes id 1 and "Other's" id
  // 2. Left in the queue, it would be numbered after the other one.
  ASSERT_TRUE(Database().CommitInsertQueries());
  CEpg other(-1, "Other's", "client", false);
  EXPECT_EQ(2, Database().StoreGuide(other, false));
  EXPECT_EQ(2, Database().MaxGuideId());
  EXPECT_EQ(Rows({{"1", "Fresh"}, {"2", "Other's"}}), EpgSql("SELECT idEpg, sName FROM epg"));

  ASSERT_TRUE(Database().StoreLastScanTime(2, false));
  ASSERT_TRUE(Database().ReadLastScanTime(2, scan));
  // The scan time is stamped by the call itself and the clock moves on meanwhile, hence a
  // tolerance of five seconds instead of equality.
  EXPECT_NEAR(static_cast<double>(EPG::NowUTC()), static_cast<double>(scan), 5.0);

  // Deleting a table takes its broadcasts and scan time with it; the
  // other table keeps its own.
  const int64_t now = EPG::NowUTC();
  auto guide = StoredGuide({Record(now, now + 60, "Goes")});
  ASSERT_TRUE(Database().StoreLastScanTime(1, false));
  // Delete goes by the guide's id. This guide is empty and was never loaded, yet its id of 1 is
  // enough to remove the stored row, broadcasts and scan time.
  CEpg one(1, "One", "client", true);
  EXPECT_TRUE(Database().Delete(one));
  EXPECT_EQ(Rows({{"2"}}), EpgSql("SELECT idEpg FROM epg"));
  EXPECT_EQ(Rows({}), EpgSql("SELECT sTitle FROM epgtags"));
  EXPECT_EQ(Rows({{"2"}}), EpgSql("SELECT idEpg FROM lastepgscan"));
  // Rows an older store left behind keep their id from being handed out.
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", EpgFile(),
                                     "INSERT INTO epgtags (idEpg, iStartTime, sTitle) VALUES (7, "
                                     "1, 'Left'); INSERT INTO lastepgscan VALUES (9, '')"}));
  // The highest id is taken over all three tables: 2 in epg, 7 in epgtags and 9 in lastepgscan
  // give 9, and without the scan row the answer falls to 7. Looking at epg alone would give a new
  // guide an id that old broadcasts still carry, and it would inherit them.
  EXPECT_EQ(9, Database().MaxGuideId());
  ASSERT_EQ(
      0, testsupport::RunTool({"sqlite3", EpgFile(), "DELETE FROM lastepgscan WHERE idEpg = 9"}));
  EXPECT_EQ(7, Database().MaxGuideId());
  // The left-over broadcast is cleared away so that the title lists checked below hold just the
  // rows stored from here on.
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", EpgFile(), "DELETE FROM epgtags"}));
  auto stays = StoredGuide({Record(now, now + 60, "Stays")});
  // Id 0 is refused with a log line before anything is deleted, and "Stays" is still listed after
  // the purge below.
  CEpg none(0, "None", "client", true);
  EXPECT_FALSE(Database().Delete(none));
  EXPECT_TRUE(m_log.Has("EpgDB - EPG::CEpgDatabase::Delete - invalid channel id: 0"));

  // Ended more than the linger time ago: purged; the rest stays.
  auto recent = std::make_unique<CEpg>(2, "Other's", "client", true);
  // The two ends lie 60 seconds either side of a day, 86400 seconds: "Old" ended 86460 seconds ago
  // and is purged, "Young" 86340 seconds ago and is kept. Young starts ten seconds later because a
  // guide finds its broadcasts by start time, and equal starts would make the two one entry.
  PVR_BROADCAST_INFO old = Record(now - 90000, now - 86460, "Old", 1);
  PVR_BROADCAST_INFO young = Record(now - 90000 + 10, now - 86340, "Young", 2);
  recent->MergeBroadcast(&old, true);
  recent->MergeBroadcast(&young, true);
  ASSERT_TRUE(recent->Persist());
  EXPECT_TRUE(Database().DeleteExpiredBroadcasts());
  EXPECT_EQ(Rows({{"Stays"}, {"Young"}}), EpgSql("SELECT sTitle FROM epgtags ORDER BY sTitle"));
  EXPECT_TRUE(Database().DeleteEpg());
  EXPECT_EQ(Rows({}), EpgSql("SELECT * FROM epgtags"));
}

TEST_F(EpgTest, AFailedCommitKeepsThePendingWrites)
{
  auto guide = std::make_unique<CEpg>(1, "One", "client", false);
  PVR_BROADCAST_INFO record = Record(1000, 2000, "Waiting");
  guide->MergeBroadcast(&record, true);
  // Another connection holds the store, so this commit fails.
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", EpgFile(), "CREATE TABLE guard (x integer);"}));
  // The trigger aborts each insert into epgtags, which makes the commit fail for a reason the
  // guide can do nothing about, and dropping it later lets the same write succeed.
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", EpgFile(),
                                     "CREATE TRIGGER refuse BEFORE INSERT ON epgtags BEGIN SELECT "
                                     "RAISE(ABORT, 'refused'); END;"}));
  EXPECT_FALSE(guide->Persist());
  // After a failed write the guide still counts as changed and keeps its queue. That is why the
  // second Persist stores "Waiting" without the record being merged again; a queue emptied before
  // the commit succeeded would lose it.
  EXPECT_TRUE(guide->NeedsSave());
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", EpgFile(), "DROP TRIGGER refuse;"}));
  EXPECT_TRUE(guide->Persist());
  EXPECT_FALSE(guide->NeedsSave());
  EXPECT_EQ(Rows({{"Waiting"}}), EpgSql("SELECT sTitle FROM epgtags"));

  // Several guides are one write: a row refused in the second leaves the
  // first's rows and delete unwritten, and every guide's changes pending.
  PVR_BROADCAST_INFO inner = Record(1200, 1500, "Inner");
  // "Inner", from 1200 to 1500, lies wholly within "Waiting", from 1000 to 2000. TrimOverlaps
  // drops it and, given true, queues its removal from the store, so the guide now has a delete as
  // well as an insert pending.
  guide->MergeBroadcast(&inner, true);
  guide->TrimOverlaps(true);
  PVR_BROADCAST_INFO later = Record(3000, 4000, "Later", 2);
  guide->MergeBroadcast(&later, true);
  auto other = std::make_unique<CEpg>(2, "Two", "client", false);
  PVR_BROADCAST_INFO refused = Record(1000, 2000, "Refused", 3);
  other->MergeBroadcast(&refused, true);
  // The table is refilled by hand with an "Inner" row, so the pending delete has something to
  // remove. Its survival after the failed write shows that the delete was rolled back and not
  // merely without effect.
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", EpgFile(),
                                     "DELETE FROM epgtags; INSERT INTO epgtags (idEpg, "
                                     "iStartTime, iEndTime, sTitle) VALUES (1, 1200, 1500, "
                                     "'Inner');"}));
  // This trigger refuses one title, so the first guide's statements go through and the failure
  // comes in the second. A trigger that refused everything could not show that the first guide's
  // work is undone too.
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", EpgFile(),
                                     "CREATE TRIGGER refuse BEFORE INSERT ON epgtags WHEN "
                                     "NEW.sTitle = 'Refused' BEGIN SELECT RAISE(ABORT, "
                                     "'refused'); END;"}));
  // Persist for a list writes the guides it is given as one transaction and clears their pending
  // changes after success alone, which is why both still need saving here.
  EXPECT_FALSE(CEpg::Persist({guide.get(), other.get()}));
  EXPECT_TRUE(guide->NeedsSave());
  EXPECT_TRUE(other->NeedsSave());
  EXPECT_EQ(Rows({{"Inner"}}), EpgSql("SELECT sTitle FROM epgtags"));
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", EpgFile(), "DROP TRIGGER refuse;"}));
  EXPECT_TRUE(CEpg::Persist({guide.get(), other.get()}));
  EXPECT_FALSE(guide->NeedsSave());
  EXPECT_FALSE(other->NeedsSave());
  // "Waiting" is missing on purpose. It had been stored earlier and was no longer pending when the
  // table was emptied by hand, so the retry writes just what was still queued: the delete of
  // "Inner" and the two new rows.
  EXPECT_EQ(Rows({{"1", "Later"}, {"2", "Refused"}}),
            EpgSql("SELECT idEpg, sTitle FROM epgtags ORDER BY idEpg, iStartTime"));
}

// ---- broadcasts ----

TEST_F(EpgTest, ABroadcastFromTheBackEndTakesTheCorrectedTimesAndItsGuidesPath)
{
  CAdvancedSettings::GetInstance().iPVRTimeCorrection = 60;
  CEpg guide(7, "Seven", "client", false);
  // PVR::FromAddonTime applies the correction, giving 1000 + 60 = 1060 and 4600 + 60 = 4660 before
  // the record is made. Merging adds nothing more: the 5000 passed in directly further down is
  // still found at 5000.
  PVR_BROADCAST_INFO record = Record(PVR::FromAddonTime(1000), PVR::FromAddonTime(4600), "Seven");
  guide.MergeBroadcast(&record, false);
  const BroadcastRef tag = guide.GetTag(1060);
  ASSERT_NE(nullptr, tag);
  EXPECT_EQ(4660, tag->EndTime());
  EXPECT_EQ(3600, tag->GetDuration());
  // The path is built from the guide's id padded to four digits and the start in UTC: 1060 seconds
  // after midnight are 17 minutes and 40 seconds.
  EXPECT_EQ("pvr://guide/0007/1970-01-01 00:17:40.epg", tag->Path());

  PVR_BROADCAST_INFO empty = Record(5000, 5000, "Empty");
  guide.MergeBroadcast(&empty, false);
  // A broadcast that starts and ends at the same moment is taken to last an hour. The duration is
  // in seconds, while the serialised runtime checked below is in minutes, hence 3600 here and 60
  // there.
  EXPECT_EQ(3600, guide.GetTag(5000)->GetDuration());
  CVariant serialized;
  guide.GetTag(5000)->Serialize(serialized);
  const std::string json = CJsonWriter::Write(serialized, true);
  const std::filesystem::path file = Temp() / "broadcast.json";
  std::ofstream(file) << json;
  std::string output;
  // Python reads the JSON, so the writer is checked by a parser that shares no code with it. A
  // start of 5000 seconds is 01:23:20, and a first-aired date that was not set must come out as an
  // empty string.
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"/usr/bin/python3", "-c",
                    "import json,sys; d=json.load(open(sys.argv[1])); "
                    "print(d['runtime'], repr(d['firstaired']), d['starttime'], d['title'])",
                    file.string()},
                   output));
  EXPECT_EQ("60 '' 1970-01-01 01:23:20 Empty\n", output);

  // A span that ends before it starts is never stored.
  PVR_BROADCAST_INFO backwards = Record(9000, 8000, "Backwards");
  EXPECT_FALSE(guide.MergeBroadcast(&backwards, true));
  EXPECT_EQ(nullptr, guide.GetTag(9000));
  EXPECT_TRUE(m_log.Has("broadcast 'Backwards' on 'Seven' ends before it starts; dropped"));
}

TEST_F(EpgTest, ABroadcastSerialisesTheMembersAskedForAsItsWholeFormHasThem)
{
  CEpg guide(7, "Seven", "client", false);
  PVR_BROADCAST_INFO record = Record(PVR::FromAddonTime(1000), PVR::FromAddonTime(4600), "Seven");
  guide.MergeBroadcast(&record, false);
  const BroadcastRef tag = guide.GetTag(1000);
  ASSERT_NE(nullptr, tag);
  CVariant whole;
  tag->Serialize(whole);
  // The names are collected from the full form and not listed by hand, so a member added to
  // Serialize but missing from SerializeFields makes this test fail.
  std::set<std::string> names;
  for (auto it = whole.memberBegin(); it != whole.memberEnd(); ++it)
    names.insert(it->first);
  CVariant all;
  tag->SerializeFields(names, all);
  // Comparing the JSON text covers names, types and values in one go.
  EXPECT_EQ(CJsonWriter::Write(whole, true), CJsonWriter::Write(all, true));

  CVariant some;
  // A name the broadcast does not know is skipped. It does not appear as a null member, or the
  // result would differ from the two members expected.
  tag->SerializeFields({"title", "endtime", "nosuchmember"}, some);
  CVariant expected;
  expected["title"] = whole["title"];
  expected["endtime"] = whole["endtime"];
  EXPECT_EQ(CJsonWriter::Write(expected, true), CJsonWriter::Write(some, true));
}

TEST_F(EpgTest, GenresTitlesAndTheParentalLock)
{
  struct Case
  {
    int type, subType;
    const char* description;
    std::vector<std::string> genres;
  };
  // A subtype picks its own name, as 0x40 with 1 gives string 19549 in the round trip test, while
  // subtype 12 gives 19548. Type 0x25 gives string 19499, text under type 256 is split at the
  // slash, and type 0 gives an empty list.
  const Case cases[] = {{0x40, 12, nullptr, {Localized(19548)}},
                        {0x50, 2, nullptr, {Localized(19566)}},
                        {0x25, 0, nullptr, {Localized(19499)}},
                        {256, 0, "Drama / Crime", {"Drama", "Crime"}},
                        {0, 0, nullptr, {}}};
  for (const Case& c : cases)
  {
    CEpgInfoTag tag;
    tag.SetGenre(c.type, c.subType, c.description);
    EXPECT_EQ(c.genres, tag.Genre()) << c.type << "/" << c.subType;
  }
  // Guards the cases above: if the language strings had not been loaded, expected and actual names
  // could both be empty and still agree.
  EXPECT_FALSE(Localized(19548).empty());

  CEpgInfoTag untitled;
  // What an untitled broadcast shows is decided when the title is read, so the same object gives
  // the placeholder text or nothing depending on the setting.
  CSettings::Get().SetBool(CSettings::SETTING_EPG_HIDENOINFOAVAILABLE, false);
  EXPECT_EQ(Localized(19055), untitled.Title());
  CSettings::Get().SetBool(CSettings::SETTING_EPG_HIDENOINFOAVAILABLE, true);
  EXPECT_EQ("", untitled.Title());

  testsupport::CScopedServices<EpgServices> services;
  // The lock service is replaced by one that asks the channel itself, so the result depends on
  // SetLocked below and not on a PIN or any other lock state of the program.
  services.Update([](EpgServices& epg) {
    epg.isParentalLocked = [](const PVR::CPVRChannel& channel) { return channel.IsLocked(); };
  });
  auto channel = std::make_shared<PVR::CPVRChannel>(false);
  channel->SetLocked(true);
  CEpg guide(1, "Locked", "client", false);
  // The lock belongs to the channel, so the guide needs its channel before the broadcast can find
  // out whether it is locked.
  guide.SetChannel(channel);
  PVR_BROADCAST_INFO record = Record(1000, 2000, "Secret");
  record.strPlot = "Plot";
  record.strPlotOutline = "Outline";
  record.strOriginalTitle = "Original";
  guide.MergeBroadcast(&record, false);
  const BroadcastRef tag = guide.GetTag(1000);
  // The lock masks what the getters return and leaves the stored texts untouched: the title
  // becomes a fixed notice and the other texts come back empty. Passing true skips the check, for
  // callers that need the real text.
  EXPECT_EQ(Localized(19266), tag->Title());
  EXPECT_EQ("", tag->Plot());
  EXPECT_EQ("", tag->PlotOutline());
  EXPECT_EQ("", tag->OriginalTitle());
  EXPECT_EQ("Secret", tag->Title(true));
  EXPECT_EQ("Plot", tag->Plot(true));
}

TEST_F(EpgTest, TimeShiftedPlaybackMovesTheRunningBroadcast)
{
  const int64_t now = EPG::NowUTC();
  auto channel = std::make_shared<PVR::CPVRChannel>(false);
  CEpg guide(1, "Shifted", "client", false);
  guide.SetChannel(channel);
  // The two broadcasts meet at now - 600. Real time falls in "Current", while playback 1800
  // seconds behind falls in "Earlier", which runs from now - 3600 to now - 600.
  PVR_BROADCAST_INFO earlier = Record(now - 3600, now - 600, "Earlier");
  PVR_BROADCAST_INFO current = Record(now - 600, now + 3000, "Current");
  guide.MergeBroadcast(&earlier, false);
  guide.MergeBroadcast(&current, false);
  EXPECT_EQ("Current", guide.BroadcastNow()->Title());

  testsupport::CScopedServices<EpgServices> services;
  services.Update([&](EpgServices& epg) {
    // The service is asked per channel and answers 0 for channels other than this one, so a delay
    // in one channel does not move the guides of the rest.
    epg.playingTime = [&](const PVR::CPVRChannel& playing) {
      return &playing == channel.get() ? now - 1800 : int64_t{0};
    };
  });
  EXPECT_EQ("Earlier", guide.BroadcastNow()->Title());
  // IsActive follows the playing time as well: by the clock this broadcast ended ten minutes ago.
  // The two must agree, or the broadcast named as running would not count as active.
  EXPECT_TRUE(guide.GetTag(now - 3600)->IsActive());
}

// ---- one guide ----

TEST_F(EpgTest, NowAndNextAroundAGap)
{
  struct Case
  {
    int minutesPast; // since the first broadcast ended, as 11:03 and 11:06
    const char* now;
    const char* next;
  };
  // The gap between the broadcasts is ten minutes. Three minutes into it the ended "First" is
  // still reported as running; six minutes in nothing is running and "Second" is next. The grace
  // for a short gap thus runs out between those two points.
  const Case cases[] = {{3, "First", "Second"}, {6, nullptr, "Second"}};
  for (const Case& c : cases)
  {
    const int64_t firstEnd = EPG::NowUTC() - c.minutesPast * 60;
    CEpg guide(1, "Gap", "client", false);
    PVR_BROADCAST_INFO first = Record(firstEnd - 3600, firstEnd, "First");
    PVR_BROADCAST_INFO second = Record(firstEnd + 600, firstEnd + 3600, "Second");
    guide.MergeBroadcast(&first, false);
    guide.MergeBroadcast(&second, false);
    const BroadcastRef now = guide.BroadcastNow();
    if (c.now == nullptr)
      EXPECT_EQ(nullptr, now) << c.minutesPast;
    else
    {
      ASSERT_NE(nullptr, now);
      EXPECT_EQ(c.now, now->Title());
    }
    if (c.now == nullptr)
    {
      ASSERT_NE(nullptr, guide.BroadcastNext());
      EXPECT_EQ(c.next, guide.BroadcastNext()->Title());
    }
  }
}

TEST_F(EpgTest, MergingTrimsOverlapsAndDropsInnerBroadcasts)
{
  // 36000 seconds are ten o'clock on the first day of 1970, so "Ten" runs from 10:00 to 11:00,
  // "Long" from 13:00 to 16:00 less an hour, that is to 15:00, and "Inner" from 13:30 to 14:00
  // within it.
  const int64_t ten = 36000;
  auto guide = StoredGuide(
      {Record(ten, ten + 3600, "Ten", 1), Record(ten + 3600, ten + 7200, "Eleven", 2),
       Record(ten + 10800, ten + 18000, "Long", 3), Record(ten + 12600, ten + 14400, "Inner", 4)});
  // All four rows are there because merging on its own does not resolve overlaps; that happens
  // when a guide takes in an update.
  ASSERT_EQ(4u, EpgSql("SELECT * FROM epgtags").size());
  // A fetch merges and fixes the overlaps: the inner one leaves the store.
  ASSERT_TRUE(guide->UpdateEntries(CEpg(1, "One", "client", false), true));
  ASSERT_TRUE(guide->Persist());
  EXPECT_EQ(Rows({{"Ten", "39600"}, {"Eleven", "43200"}, {"Long", "54000"}}),
            EpgSql("SELECT sTitle, iEndTime FROM epgtags ORDER BY iStartTime"));

  CEpg update(1, "One", "client", false);
  // "Ten" now claims to last until 11:30, past the start of "Eleven". The earlier broadcast gives
  // way: its end is cut back to 11:00, which is ten + 3600.
  PVR_BROADCAST_INFO longer = Record(ten, ten + 5400, "Ten", 1);
  update.MergeBroadcast(&longer, false);
  ASSERT_TRUE(guide->UpdateEntries(update, true));
  EXPECT_EQ(ten + 3600, guide->GetTag(ten)->EndTime());

  // Fetched and dropped in one go: never written.
  CEpg fetched(1, "One", "client", false);
  // "Inside" lies within "Outer", so it is dropped in the same update that brought it. Its pending
  // insert has to be withdrawn too, or the store would gain a row the guide no longer has.
  PVR_BROADCAST_INFO outer = Record(ten + 30000, ten + 40000, "Outer", 8);
  PVR_BROADCAST_INFO inside = Record(ten + 31000, ten + 32000, "Inside", 9);
  fetched.MergeBroadcast(&outer, false);
  fetched.MergeBroadcast(&inside, false);
  ASSERT_TRUE(guide->UpdateEntries(fetched, true));
  ASSERT_TRUE(guide->Persist());
  EXPECT_EQ(Rows({{"Outer"}}),
            EpgSql("SELECT sTitle FROM epgtags WHERE sTitle IN ('Outer', 'Inside')"));

  // Two broadcasts without an id share one pending slot: only the first is
  // queued.
  PVR_BROADCAST_INFO a = Record(ten + 20000, ten + 21000, "NoIdA");
  PVR_BROADCAST_INFO b = Record(ten + 22000, ten + 23000, "NoIdB");
  guide->MergeBroadcast(&a, true);
  guide->MergeBroadcast(&b, true);
  ASSERT_TRUE(guide->Persist());
  EXPECT_EQ(Rows({{"NoIdA"}}), EpgSql("SELECT sTitle FROM epgtags WHERE iBroadcastUid = 0"));
}

TEST_F(EpgTest, AnUpdateFetchesOnlyWhenDue)
{
  // A guide whose fetch fails (no channel) shows when it was attempted.
  struct Case
  {
    int scanAgo;
    int interval;
    bool radio;
    bool channel;
    bool fetched;
  };
  // With an interval of 300 seconds, a scan 299 seconds old is fresh and one 301 seconds old is
  // due. The guides here are empty, and an empty television guide is tried again after 61 seconds
  // already, while an empty radio guide waits for the full interval.
  const Case cases[] = {
      {299, 300, false, false, false},
      {301, 300, false, false, true},
      {61, 300, false, true, true},
      {61, 300, true, true, false},
  };
  int id = 10;
  for (const Case& c : cases)
  {
    // Each case takes an id of its own, 11 to 14, so no case sees the scan time of another.
    CEpg guide(++id, "Due", c.channel ? "none" : "client", false);
    if (c.channel)
    {
      auto channel = std::make_shared<PVR::CPVRChannel>(c.radio);
      channel->SetChannelID(5);
      guide.SetChannel(channel);
    }
    // The scan time is written after the guide was constructed and before it updates, so it takes
    // effect because Update looks it up in the store.
    ScannedAgo(id, c.scanAgo);
    // The log keeps growing over the cases, so the check is on the increase and not on the total.
    const size_t failures = m_log.Count("failed to update table");
    const bool result = guide.Update(0, 0, c.interval, false);
    // Update returns true when nothing was due and false when the fetch failed. As these fetches
    // fail when attempted, a false result means that one was attempted.
    EXPECT_EQ(c.fetched, !result) << c.scanAgo << " " << c.radio;
    EXPECT_EQ(c.fetched ? failures + 1 : failures, m_log.Count("failed to update table"));
  }
  // Force skips the due check: the scan is zero seconds old and the fetch is attempted all the
  // same.
  CEpg forced(30, "Forced", "client", false);
  ScannedAgo(30, 0);
  EXPECT_FALSE(forced.Update(0, 0, 300, true));
}

// ---- the container ----

TEST_F(EpgTest, TheContainerIndexesGuidesAndNumbersNewOnes)
{
  EXPECT_EQ(nullptr, Container().GetById(-1));
  auto channel = std::make_shared<PVR::CPVRChannel>(false);
  channel->SetChannelID(3);
  const EPG::GuideRef guide = Container().CreateGuideForChannel(channel);
  ASSERT_NE(nullptr, guide);
  EXPECT_EQ(1, guide->EpgID());
  EXPECT_EQ(1, channel->GuideId());
  // Asking again for the same channel returns the guide it already has, so callers need not look
  // first and no second id is used up.
  EXPECT_EQ(guide, Container().CreateGuideForChannel(channel));
  EXPECT_EQ(guide, Container().GetByChannel(*channel));

  // Two guides with the same broadcast id: the one indexed last wins.
  auto second = std::make_shared<PVR::CPVRChannel>(false);
  second->SetChannelID(4);
  const EPG::GuideRef other = Container().CreateGuideForChannel(second);
  // One fetched guide feeds both container guides. Each ends up with a broadcast carrying its own
  // guide's id, which is how the lookup by broadcast id can tell them apart: the second update
  // gives 2.
  CEpg fetched(1, "", "client", false);
  PVR_BROADCAST_INFO shared = Record(1000, 2000, "Shared", 77);
  fetched.MergeBroadcast(&shared, false);
  guide->UpdateEntries(fetched, false);
  other->UpdateEntries(fetched, false);
  ASSERT_NE(nullptr, Container().BroadcastById(77));
  EXPECT_EQ(2, Container().BroadcastById(77)->GuideId());

  EXPECT_TRUE(Container().DeleteEpg(*other, true));
  // The container no longer holds the guide, so the second call finds nothing to delete. The
  // reference held by the test keeps the object itself alive, which makes passing *other valid
  // here.
  EXPECT_FALSE(Container().DeleteEpg(*other, true));
}

TEST_F(EpgTest, IgnoringTheDatabaseLeavesItUntouched)
{
  auto guide = StoredGuide({Record(1000, 2000, "Kept")});
  CSettings::Get().SetBool(CSettings::SETTING_EPG_IGNOREDBFORCLIENT, true);
  // A changed setting reaches the container through LoadSettings, so the call follows each change.
  // Clear(true) would normally empty the store too, and here it must not.
  Container().LoadSettings();
  Container().Clear(true);
  // While the store is ignored the container gives out no database at all, so the Database()
  // helper, which dereferences the pointer, cannot be used until the setting is back.
  EXPECT_EQ(nullptr, Container().GetDatabase());
  CSettings::Get().SetBool(CSettings::SETTING_EPG_IGNOREDBFORCLIENT, false);
  Container().LoadSettings();
  EXPECT_EQ(Rows({{"Kept"}}), EpgSql("SELECT sTitle FROM epgtags"));
  Container().Clear(true);
  EXPECT_EQ(Rows({}), EpgSql("SELECT sTitle FROM epgtags"));
}

TEST_F(EpgTest, PlaybackHoldsUpdatePassesBack)
{
  // The service captures this flag by reference, so changing it below changes what the container
  // sees without installing the service again.
  bool playing = true;
  testsupport::CScopedServices<EpgServices> services;
  services.Update([&](EpgServices& epg) { epg.isPlaying = [&] { return playing; }; });
  // A stopped container tells its passes to abort whatever the settings say, as the last check
  // shows. It has to be running for the checks in between to depend on playback and the setting.
  Container().Start(false);
  CSettings::Get().SetBool(CSettings::SETTING_EPG_PREVENTUPDATESWHILEPLAYINGTV, true);
  // An update is held back when both conditions hold, something playing and the setting on. Either
  // one alone lets it run.
  EXPECT_TRUE(Container().AbortUpdate());
  CSettings::Get().SetBool(CSettings::SETTING_EPG_PREVENTUPDATESWHILEPLAYINGTV, false);
  EXPECT_FALSE(Container().AbortUpdate());
  playing = false;
  CSettings::Get().SetBool(CSettings::SETTING_EPG_PREVENTUPDATESWHILEPLAYINGTV, true);
  EXPECT_FALSE(Container().AbortUpdate());
  Container().Stop();
  EXPECT_TRUE(Container().AbortUpdate());
}

// Counts the container's notices of a changed running broadcast.
// ---- the timer and recording links ----

TEST_F(EpgTest, ATimerLinkIsCutFromEitherSide)
{
  const int64_t now = EPG::NowUTC();
  struct Case
  {
    const char* way;
    unsigned int parentIndex;
    // The function takes the references of the running case, so the case that resets the timer
    // destroys the test's own last reference and not a copy.
    std::function<void(CEpg& guide, BroadcastRef& broadcast, PVR::TimerRef& timer)> cut;
  };
  // The four ways a link can end: from the broadcast, from the timer, by the timer being destroyed
  // and by the guide dropping the broadcast. The third works because the broadcast does not keep
  // its timer alive. A parent index other than 0 marks a timer that belongs to a schedule.
  const Case cases[] = {
      {"the broadcast clears it", 0,
       [](CEpg&, BroadcastRef& b, PVR::TimerRef&) { b->ClearTimer(); }},
      {"the timer unlinks", 7,
       [](CEpg&, BroadcastRef&, PVR::TimerRef& t) { t->UnlinkBroadcast(); }},
      {"the timer goes", 0, [](CEpg&, BroadcastRef&, PVR::TimerRef& t) { t.reset(); }},
      {"the guide drops the ended broadcast", 0,
       [now](CEpg& g, BroadcastRef&, PVR::TimerRef&) { g.Cleanup(now); }},
  };
  for (const Case& c : cases)
  {
    CEpg guide(1, "One", "client", false);
    PVR_BROADCAST_INFO ended = Record(now - 7200, now - 3600, "Ended", 1);
    guide.MergeBroadcast(&ended, false);
    // This reference outlives the guide's own, so the broadcast can still be examined after
    // Cleanup has removed it.
    BroadcastRef broadcast = guide.GetTag(now - 7200);
    ASSERT_NE(nullptr, broadcast);
    PVR_TIMER_INFO record{};
    record.iClientIndex = 3;
    record.iParentClientIndex = c.parentIndex;
    PVR::TimerRef timer = std::make_shared<PVR::CPVRTimerInfoTag>(record, nullptr, 1);
    // The link has two halves and each side is set separately. The cases then check that cutting
    // one half clears the other.
    timer->SetBroadcast(broadcast);
    broadcast->SetTimer(timer);
    CVariant value;
    broadcast->Serialize(value);
    EXPECT_EQ(timer, broadcast->Timer()) << c.way;
    EXPECT_TRUE(value["hastimer"].asBoolean()) << c.way;
    EXPECT_EQ(c.parentIndex != 0, value["hastimerschedule"].asBoolean()) << c.way;

    c.cut(guide, broadcast, timer);
    EXPECT_FALSE(broadcast->HasTimer()) << c.way;
    EXPECT_FALSE(broadcast->HasTimerSchedule()) << c.way;
    // In the case where the timer goes, there is no timer left to ask, so just the broadcast's
    // side is checked.
    if (timer != nullptr)
    {
      EXPECT_EQ(nullptr, timer->LinkedBroadcast()) << c.way;
    }
    broadcast->Serialize(value);
    EXPECT_FALSE(value["hastimer"].asBoolean()) << c.way;
  }

  // A timer that leaves a broadcast another timer took over leaves that
  // link alone.
  auto broadcast = std::make_shared<CEpgInfoTag>();
  auto first = std::make_shared<PVR::CPVRTimerInfoTag>();
  auto second = std::make_shared<PVR::CPVRTimerInfoTag>();
  first->SetBroadcast(broadcast);
  second->SetBroadcast(broadcast);
  broadcast->SetTimer(second);
  first->UnlinkBroadcast();
  EXPECT_EQ(second, broadcast->Timer());
  EXPECT_EQ(broadcast, second->LinkedBroadcast());
}

TEST_F(EpgTest, ARecordingLinkShowsInTheSerialisedBroadcast)
{
  PVR_RECORDING_INFO record{};
  // The record holds fixed character arrays, not pointers, so the texts are copied in; snprintf
  // bounds them by the array's size and terminates them.
  std::snprintf(record.strRecordingId, sizeof(record.strRecordingId), "%s", "r1");
  std::snprintf(record.strTitle, sizeof(record.strTitle), "%s", "Made");
  record.recordingTime = 1000;
  // As the recordings collection files it: with its path.
  auto recording = std::make_shared<PVR::CPVRRecording>();
  recording->Update(PVR::CPVRRecording(record, 1));
  const auto broadcast = std::make_shared<CEpgInfoTag>();
  CVariant value;
  broadcast->Serialize(value);
  EXPECT_FALSE(value["hasrecording"].asBoolean());
  EXPECT_EQ("", value["recording"].asString());

  broadcast->SetRecording(recording);
  broadcast->Serialize(value);
  EXPECT_EQ(recording, broadcast->Recording());
  EXPECT_TRUE(value["hasrecording"].asBoolean());
  EXPECT_EQ(recording->m_strFileNameAndPath, value["recording"].asString());
  // Rules out that the comparison above passed with two empty paths.
  EXPECT_NE("", value["recording"].asString());
  // The timer and recording links take no part in the comparison.
  EXPECT_TRUE(*broadcast == CEpgInfoTag());

  broadcast->ClearRecording();
  EXPECT_FALSE(broadcast->HasRecording());
}

// Keeps a plain counter, which is enough because the test stops the container's thread before
// registering it and the notices then arrive on the test's own thread. The message is compared as
// an int since the container's code is a constant of its own.
class CRunningLog : public Observer
{
public:
  void Notify(const Observable&, const ObservableMessage msg) override
  {
    if (static_cast<int>(msg) == EPG::ObservableRunningBroadcastChanged)
      ++changes;
  }
  int changes = 0;
};

TEST_F(EpgTest, TheRunningBroadcastCheckTellsWhenTheNextBegins)
{
  // With an interval of 0 each call really checks. At the usual 60 seconds the later calls would
  // find nothing due and the test would have to wait a minute.
  CAdvancedSettings::GetInstance().epgActiveTagCheckInterval = 0;
  // A start schedules the first check at once.
  Container().Start(false);
  // Stopped right after the start, so the checks made below by hand are the ones that count the
  // changes.
  Container().Stop();
  auto channel = std::make_shared<PVR::CPVRChannel>(false);
  const EPG::GuideRef guide = Container().CreateGuideForChannel(channel);
  const int64_t now = EPG::NowUTC();
  CEpg fetched(guide->EpgID(), "", "client", false);
  // "Running" ends two seconds from now and "Next" takes over at that moment, so the change comes
  // about by the clock alone while the test waits.
  PVR_BROADCAST_INFO running = Record(now - 60, now + 2, "Running", 1);
  PVR_BROADCAST_INFO next = Record(now + 2, now + 3600, "Next", 2);
  fetched.MergeBroadcast(&running, false);
  fetched.MergeBroadcast(&next, false);
  guide->UpdateEntries(fetched, false);
  CRunningLog log;
  Container().RegisterObserver(&log);
  EXPECT_TRUE(Container().CheckRunningBroadcasts());
  // The first check goes from no running broadcast to "Running" and gives one notice. The second
  // finds the same broadcast and stays silent, so observers are told of changes and not of each
  // check.
  EXPECT_EQ(1, log.changes);
  EXPECT_TRUE(Container().CheckRunningBroadcasts());
  EXPECT_EQ(1, log.changes);
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return Container().CheckRunningBroadcasts() && log.changes == 2; }, 10s));
  EXPECT_EQ("Next", guide->BroadcastNow()->Title());
  // The observer is a local object and the container outlives it, so it must be removed before the
  // test returns. The checks since registering are EXPECTs for that reason: a fatal one would
  // leave early and skip this line.
  Container().UnregisterObserver(&log);
  CAdvancedSettings::GetInstance().epgActiveTagCheckInterval = 60;
}

TEST_F(EpgTest, StartAndStopManyTimes)
{
  // Repeated rounds bring out a thread that was not properly ended by Stop or a state flag left
  // over from the round before.
  for (int round = 0; round < 50; ++round)
  {
    Container().Start(false);
    ASSERT_TRUE(Container().IsStarted());
    Container().Stop();
    ASSERT_FALSE(Container().IsStarted());
  }
  EXPECT_TRUE(m_log.Has("EPG::CEpgContainer::Start - EPG thread started"));
}

// ---- the store on the MariaDB test server, configured as "epgdatabase" ----

class EpgOnMysqlTest : public EpgTest
{
protected:
  void ConfigureStore() override
  {
    // If the server is not running the method returns here with m_base still empty. TearDown reads
    // that as "nothing was configured" and neither restores settings nor drops schemas.
    ASSERT_TRUE(dbtest::MysqlServer().Running()) << dbtest::MysqlServer().ErrorLog();
    CDbConnectionSettings settings = dbtest::MysqlOn(dbtest::MysqlServer());
    // Cut to 50 characters because the version number is appended to form the schema's name, and
    // the server limits names to 64.
    settings.name = dbtest::TestDatabaseName().substr(0, 50);
    m_base = settings.name;
    // Dropped before the test as well as after it, so schemas left by a run that broke off cannot
    // be taken for a store to update.
    DropSchemas();
    m_saved = CAdvancedSettings::GetInstance().databaseEpg;
    CAdvancedSettings::GetInstance().databaseEpg = settings;
  }
  void TearDown() override
  {
    // The container's thread is stopped and the connection closed first, so nothing is using the
    // schemas when they are dropped at the end.
    Container().Stop();
    Database().Close();
    // Initialize keeps the record, so the next test would find this store.
    if (!m_base.empty())
      CAdvancedSettings::GetInstance().databaseEpg = m_saved;
    EpgTest::TearDown();
    if (!m_base.empty())
      DropSchemas();
  }
  // Covers the versions these tests create: 11 by the database manager and 4 by the migration
  // test. A new schema version has to be added here and in the default arguments below.
  void DropSchemas() const
  {
    for (const char* version : {"4", "11"})
      dbtest::MysqlServer().Query("DROP DATABASE IF EXISTS " + m_base + version);
  }
  // Rows of tab-separated columns, each row ending in a newline; a backslash
  // shows doubled.
  std::string Query(const std::string& sql, const std::string& version = "11") const
  {
    return dbtest::MysqlServer().Query(sql, m_base + version);
  }
  std::string Columns(const std::string& version = "11") const
  {
    return Query("SELECT GROUP_CONCAT(column_name ORDER BY ordinal_position) FROM "
                 "information_schema.columns WHERE table_schema = DATABASE() AND table_name = "
                 "'epgtags'",
                 version);
  }
  // The statistics table has one row per indexed column, so DISTINCT folds an index over two
  // columns into one name. BINARY sorts by bytes and puts idx_epg_iEndTime first, as "E" is below
  // "d"; a sort that ignores case would turn the two around.
  std::string Indices() const
  {
    return Query("SELECT DISTINCT index_name FROM information_schema.statistics WHERE "
                 "table_schema = DATABASE() AND table_name = 'epgtags' AND index_name != "
                 "'PRIMARY' ORDER BY BINARY index_name");
  }

  // The schema name without its version. Empty means that ConfigureStore did not get as far as
  // replacing the settings.
  std::string m_base;
  CDbConnectionSettings m_saved;
};

TEST_F(EpgOnMysqlTest, ANewStoreHasItsTablesColumnsAndIndices)
{
  EXPECT_EQ("epg\nepgtags\nlastepgscan\nversion\n", Query("SHOW TABLES"));
  EXPECT_EQ("idBroadcast,iBroadcastUid,idEpg,sTitle,sPlotOutline,sPlot,sOriginalTitle,sCast,"
            "sDirector,sWriter,iYear,sIMDBNumber,sIconPath,iStartTime,iEndTime,iGenreType,"
            "iGenreSubType,sGenre,iFirstAired,iParentalRating,iStarRating,bNotify,iSeriesId,"
            "iEpisodeId,iEpisodePart,sEpisodeName,iFlags\n",
            Columns());
  EXPECT_EQ("idx_epg_iEndTime\nidx_epg_idEpg_iStartTime\n", Indices());
  EXPECT_EQ("11\n", Query("SELECT idVersion FROM version"));
}

TEST_F(EpgOnMysqlTest, AVersion4StoreGainsTheColumnsOfEachStepInOrder)
{
  Container().Stop();
  // The connection is closed before the schemas are dropped, as it still points to the version 11
  // one that is about to go.
  Database().Close();
  CDatabaseManager::GetInstance().Deinitialize();
  DropSchemas();
  dbtest::MysqlServer().Query("CREATE DATABASE " + m_base + "4");
  Query("CREATE TABLE version (idVersion integer, iCompressCount integer);"
        "INSERT INTO version VALUES (4, 0);"
        "CREATE TABLE epg (idEpg integer primary key auto_increment, sName "
        "varchar(64), sScraperName varchar(32));"
        "CREATE TABLE epgtags (idBroadcast integer primary key auto_increment, "
        "iBroadcastUid integer, idEpg integer, sTitle varchar(128), sPlotOutline "
        "text, sPlot text, iStartTime integer, iEndTime integer, iGenreType "
        "integer, iGenreSubType integer, iFirstAired integer, iParentalRating "
        "integer, iStarRating integer, bNotify bool, iSeriesId integer, iEpisodeId "
        "integer, iEpisodePart integer, sEpisodeName varchar(128));"
        "CREATE TABLE lastepgscan (idEpg integer primary key, sLastScan "
        "varchar(20));"
        "INSERT INTO epgtags (idEpg, sTitle, iStartTime, iEndTime) VALUES (1, "
        "'Old', 10, 20);",
        "4");
  // The statements above are sent without looking at a result, so this makes sure the old store
  // exists before the update is judged by it.
  ASSERT_EQ("4\n", Query("SELECT idVersion FROM version", "4"));
  CDatabaseManager::GetInstance().Initialize(false);
  EXPECT_EQ("idBroadcast,iBroadcastUid,idEpg,sTitle,sPlotOutline,sPlot,iStartTime,iEndTime,"
            "iGenreType,iGenreSubType,iFirstAired,iParentalRating,iStarRating,bNotify,iSeriesId,"
            "iEpisodeId,iEpisodePart,sEpisodeName,sGenre,sIconPath,sOriginalTitle,sCast,"
            "sDirector,sWriter,iYear,sIMDBNumber,iFlags\n",
            Columns());
  EXPECT_EQ("Old\n", Query("SELECT sTitle FROM epgtags"));
  EXPECT_EQ("idx_epg_iEndTime\nidx_epg_idEpg_iStartTime\n", Indices());
  EXPECT_EQ("11\n", Query("SELECT idVersion FROM version"));
}

TEST_F(EpgOnMysqlTest, BroadcastsAndGuidesRoundTrip)
{
  // Adds accented letters to the awkward characters of the SQLite test, so a connection that uses
  // the wrong character set shows up as well.
  const std::string apostrophe = "It's 100% 'quoted' \\ %s \xC3\xA9t\xC3\xA9";
  PVR_BROADCAST_INFO quoted = Record(1000, 2000, apostrophe.c_str(), 5);
  PVR_BROADCAST_INFO text = Record(2000, 3000, "Text genre", 6);
  text.iGenreType = EPG::GenreUseText;
  text.strGenreDescription = "Drama / Crime";
  // Longer than its column, cut before a two-byte letter, never inside it.
  const std::string longTitle = std::string(127, 'x') + "\xC3\xA9\xC3\xA9";
  PVR_BROADCAST_INFO cut = Record(3000, 4000, longTitle.c_str(), 7);
  // A text column holds 65535 bytes here: a longer plot is cut to fit, on a
  // letter's boundary, rather than failing the whole write.
  const std::string longPlot = std::string(65534, 'p') + "\xC3\xA9";
  cut.strPlot = longPlot.c_str();
  cut.strPlotOutline = longPlot.c_str();
  auto guide = StoredGuide({quoted, text, cut});
  // LENGTH counts bytes on this server, not characters, which is the measure the column's limit
  // uses.
  EXPECT_EQ("65534\t65534\n", Query("SELECT LENGTH(sPlot), LENGTH(sPlotOutline) FROM epgtags "
                                    "WHERE iStartTime = 3000"));
  EXPECT_EQ("1\tIt's 100% 'quoted' \\\\ %s \xC3\xA9t\xC3\xA9\t5\n"
            "2\tText genre\t6\n"
            "3\t" +
                std::string(127, 'x') + "\xC3\xA9\t7\n",
            Query("SELECT idBroadcast, sTitle, iBroadcastUid FROM epgtags ORDER BY iStartTime"));
  EXPECT_EQ("256\tDrama / Crime\n", Query("SELECT iGenreType, sGenre FROM epgtags WHERE "
                                          "iStartTime = 2000"));

  // Loaded again: a loaded broadcast keeps its row; a new one takes a new row.
  CEpg loaded(1, "One", "client", true);
  ASSERT_EQ(3, Database().Get(loaded));
  EXPECT_EQ(apostrophe, loaded.GetTag(1000)->Title());
  EXPECT_EQ(std::vector<std::string>({"Drama", "Crime"}), loaded.GetTag(2000)->Genre());
  EXPECT_EQ(std::string(65534, 'p'), loaded.GetTag(3000)->Plot());
  CEpg fetched(1, "One", "client", false);
  PVR_BROADCAST_INFO retitled = Record(1000, 2000, "Retitled", 5);
  PVR_BROADCAST_INFO added = Record(5000, 6000, "Added", 8);
  fetched.MergeBroadcast(&retitled, false);
  fetched.MergeBroadcast(&added, false);
  ASSERT_TRUE(loaded.UpdateEntries(fetched, true));
  ASSERT_TRUE(loaded.Persist());
  // Rows 1 to 3 were taken by the first three broadcasts, so the retitled one keeps row 1 and the
  // added one gets row 4.
  EXPECT_EQ("1\tRetitled\n4\tAdded\n",
            Query("SELECT idBroadcast, sTitle FROM epgtags WHERE iStartTime IN (1000, 5000) "
                  "ORDER BY idBroadcast"));

  // A unique id stored as -1 reads back 0.
  Query("UPDATE epgtags SET iBroadcastUid = -1 WHERE iStartTime = 5000");
  CEpg again(1, "One", "client", true);
  ASSERT_EQ(4, Database().Get(again));
  EXPECT_EQ(0u, again.GetTag(5000)->UniqueBroadcastID());

  // Guide rows, scan times and deletes.
  int64_t scan = 0;
  EXPECT_FALSE(Database().ReadLastScanTime(9, scan));
  CEpg queued(-1, "Queued", "client", false);
  EXPECT_EQ(0, Database().StoreGuide(queued, true));
  ASSERT_TRUE(Database().CommitInsertQueries());
  CEpg other(-1, "Other's", "client", false);
  // Guide 1 already has its row from StoredGuide, so the queued guide became 2 at the commit and
  // this one is 3. Queued guides report 0 here too, as their id is not known yet.
  EXPECT_EQ(3, Database().StoreGuide(other, false));
  EXPECT_EQ(3, Database().MaxGuideId());
  ASSERT_TRUE(Database().StoreLastScanTime(3, false));
  ASSERT_TRUE(Database().ReadLastScanTime(3, scan));
  EXPECT_NEAR(static_cast<double>(EPG::NowUTC()), static_cast<double>(scan), 5.0);
  // Deleting the table of id 1 takes its broadcasts; a broadcast left of a
  // table without a row still keeps its id from being handed out.
  Query("INSERT INTO epgtags (idEpg, iStartTime, iEndTime, sTitle) VALUES (8, 1, 2, 'Left')");
  EXPECT_EQ(8, Database().MaxGuideId());
  // The loaded guide stands for id 1. Its four broadcasts go with it, and the one row still
  // counted afterwards is "Left", which belongs to id 8.
  EXPECT_TRUE(Database().Delete(loaded));
  EXPECT_EQ("2\tQueued\n3\tOther's\n", Query("SELECT idEpg, sName FROM epg ORDER BY idEpg"));
  EXPECT_EQ("1\n", Query("SELECT COUNT(*) FROM epgtags"));
  // Every broadcast here ended in 1970.
  EXPECT_TRUE(Database().DeleteExpiredBroadcasts());
  EXPECT_EQ("0\n", Query("SELECT COUNT(*) FROM epgtags"));
}

TEST_F(EpgOnMysqlTest, AFailedCommitKeepsThePendingWrites)
{
  auto guide = std::make_unique<CEpg>(1, "One", "client", false);
  PVR_BROADCAST_INFO record = Record(1000, 2000, "Waiting");
  guide->MergeBroadcast(&record, true);
  // The server's way of refusing a row: SIGNAL with state 45000 raises an error chosen by the
  // user, and the insert fails with it.
  Query("CREATE TRIGGER refuse BEFORE INSERT ON epgtags FOR EACH ROW SIGNAL SQLSTATE '45000' "
        "SET MESSAGE_TEXT = 'refused'");
  // Confirms that the trigger is in place, so the failure expected next can be put down to it.
  ASSERT_EQ("refuse\n", Query("SELECT trigger_name FROM information_schema.triggers WHERE "
                              "trigger_schema = DATABASE()"));
  EXPECT_FALSE(guide->Persist());
  EXPECT_TRUE(guide->NeedsSave());
  Query("DROP TRIGGER refuse");
  EXPECT_TRUE(guide->Persist());
  EXPECT_FALSE(guide->NeedsSave());
  EXPECT_EQ("Waiting\n", Query("SELECT sTitle FROM epgtags"));
}

TEST_F(EpgOnMysqlTest, TheContainerLoadsNumbersAndStoresGuidesOnTheServer)
{
  // What an earlier run left on the server.
  const std::string end = std::to_string(EPG::NowUTC() + 3600);
  // Written directly, so the container has no knowledge of the guide and has to find it in the
  // store. The broadcast ends an hour from now, which keeps it from counting as expired.
  Query("INSERT INTO epg (idEpg, sName, sScraperName) VALUES (4, 'Earlier', 'client');"
        "INSERT INTO epgtags (idEpg, sTitle, iStartTime, iEndTime, iBroadcastUid) VALUES (4, "
        "'Stored', 1000, " +
        end + ", 9)");
  ASSERT_EQ("4\n", Query("SELECT idEpg FROM epgtags"));

  auto channel = std::make_shared<PVR::CPVRChannel>(false);
  channel->SetChannelID(3);
  const EPG::GuideRef guide = Container().CreateGuideForChannel(channel);
  ASSERT_NE(nullptr, guide);
  // No load is asked for here: creating a guide first brings in the stored ones. Guide 4 is then
  // known and the new one is numbered 4 + 1 = 5, where counting from memory alone would have
  // started at 1.
  EXPECT_EQ(5, guide->EpgID());
  ASSERT_NE(nullptr, Container().GetById(4));
  EXPECT_EQ("Earlier", Container().GetById(4)->Name());

  CEpg fetched(5, "", "client", false);
  PVR_BROADCAST_INFO record = Record(EPG::NowUTC(), EPG::NowUTC() + 600, "Fetched", 10);
  fetched.MergeBroadcast(&record, false);
  ASSERT_TRUE(guide->UpdateEntries(fetched, true));
  ASSERT_TRUE(Container().StoreGuides());
  ASSERT_TRUE(guide->Persist());
  // The guide from the earlier run keeps its row and its broadcast next to the new ones, so
  // storing adds to what the server holds and does not replace it.
  EXPECT_EQ("4\n5\n", Query("SELECT idEpg FROM epg ORDER BY idEpg"));
  EXPECT_EQ("4\tStored\n5\tFetched\n", Query("SELECT idEpg, sTitle FROM epgtags ORDER BY idEpg"));

  // Cleared without the store: the guides come back from it, and a new
  // channel's guide takes the next free id, never one already stored.
  Container().Clear(false);
  auto next = std::make_shared<PVR::CPVRChannel>(false);
  next->SetChannelID(6);
  const EPG::GuideRef added = Container().CreateGuideForChannel(next);
  ASSERT_NE(nullptr, added);
  // Guides 4 and 5 were read back before the number was chosen, so the next free id is 6. Had the
  // count restarted after Clear, the new channel would have been given a guide full of another
  // channel's broadcasts.
  EXPECT_EQ(6, added->EpgID());
  EXPECT_NE(nullptr, Container().GetById(4));
  EXPECT_NE(nullptr, Container().GetById(5));
}

} // namespace

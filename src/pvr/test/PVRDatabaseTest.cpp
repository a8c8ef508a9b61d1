// The "TV" store as the database manager makes and upgrades it, and the rows
// channels and groups leave in it, read back with the sqlite3 tool.
#include "addons/AddonDatabase.h"
#include "database/test/MysqlFixture.h"
#include "database/test/SqliteTool.h"
#include "pvr/test/PVRChannelsFixture.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/ToolRunner.h"

#include <sqlite3.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace
{

using PVR::ChannelRef;
using PVR::CPVRChannel;
using PVR::CPVRChannelGroup;
using PVR::CPVRChannelGroupInternal;
using pvrtest::Rows;

// Every statement the store's connection runs, as SQLite expanded it.
class CStatementLog
{
public:
  // Registers this object's address with the connection, so the log must stay where it is and be
  // destroyed before the database closes. A connection has one trace callback; a second log would
  // replace the first.
  explicit CStatementLog(PVR::CPVRDatabase& database)
      : m_handle(static_cast<pvrtest::CInspectedDatabase&>(database).Handle())
  {
    sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &CStatementLog::Trace, this);
  }
  // Takes the callback off, since a later statement would otherwise write into a destroyed object.
  ~CStatementLog() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }

  // Compares prefixes only and keeps the order in which the statements ran. An empty start matches
  // everything, which serves as a check that nothing ran at all.
  std::vector<std::string> Matching(const std::string& start) const
  {
    std::vector<std::string> found;
    for (const std::string& statement : m_statements)
      if (statement.rfind(start, 0) == 0)
        found.push_back(statement);
    return found;
  }
  void Clear() { m_statements.clear(); }

private:
  // Static because SQLite takes a plain function; the object comes back through the second
  // argument. The expanded text has the bound values filled in and belongs to the caller, hence
  // the free, which also accepts null.
  static int Trace(unsigned, void* self, void* statement, void*)
  {
    char* text = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    if (text != nullptr)
      static_cast<CStatementLog*>(self)->m_statements.emplace_back(text);
    sqlite3_free(text);
    return 0;
  }

  sqlite3* m_handle;
  std::vector<std::string> m_statements;
};

class PVRDatabaseTest : public pvrtest::PVRChannelsTest
{
protected:
  // A channel as a back-end delivers it.
  static ChannelRef Channel(int uid, const std::string& name, int clientId = 1, bool radio = false)
  {
    // Zeroed first, so every field not set here is 0 or empty. The uid doubles as the channel
    // number, which lets tests predict the order.
    PVR_CHANNEL_INFO info{};
    info.iUniqueId = static_cast<uint32_t>(uid);
    info.bIsRadio = radio;
    info.iChannelNumber = static_cast<uint32_t>(uid);
    PVR::SetRecordText(info.strChannelName, name);
    return std::make_shared<CPVRChannel>(info, clientId);
  }

  // A stored all-channels group of n channels.
  std::shared_ptr<CPVRChannelGroupInternal> StoredAll(int n)
  {
    // Channels are named C1 to Cn and belong to client 1, so a test finds one by the key {1, uid}.
    // The group gets its id from Persist; that must succeed before members are stored elsewhere.
    auto all = std::make_shared<CPVRChannelGroupInternal>(false);
    for (int uid = 1; uid <= n; ++uid)
      all->MergeFromAddon(Channel(uid, "C" + std::to_string(uid)), 0);
    EXPECT_TRUE(all->Persist());
    return all;
  }

  // The store of an old version made by the sqlite3 tool.
  void WriteOld(int version, const std::string& sql)
  {
    // The version row is what the manager reads to pick the upgrade steps, so it comes before the
    // tables. The file is named for its version and must exist before the manager starts.
    const std::string statements = "CREATE TABLE version (idVersion integer, iCompressCount "
                                   "integer); INSERT INTO version VALUES (" +
                                   std::to_string(version) + ", 0);" + sql;
    std::string output;
    // An assertion here ends only this helper; the calling test goes on with whatever was written.
    ASSERT_EQ(0, testsupport::RunToolForOutput({"sqlite3", File(version), statements}, output))
        << output;
  }
};

// Tables and indices of a version-11 store, and what later versions add.
const char* const Version11 =
    "CREATE TABLE channels (idChannel integer primary key, iUniqueId integer, bIsRadio bool, "
    "bIsHidden bool, sIconPath varchar(255), sChannelName varchar(64), bIsVirtual bool, "
    "bEPGEnabled bool, sEPGScraper varchar(32), iLastWatched integer, iClientId integer);"
    "CREATE TABLE channelgroups (idGroup integer primary key, bIsRadio bool, sName "
    "varchar(64));"
    "CREATE TABLE map_channelgroups_channels (idChannel integer, idGroup integer, "
    "iChannelNumber integer);"
    "CREATE TABLE channelsettings (idChannel integer primary key, iInterlaceMethod integer);"
    "CREATE TABLE clients (idClient integer primary key, sUid varchar(32));";

// Already has the columns of the steps up to 25 but lacks the sub-number ones. The two channels
// and their member rows are there so that the upgrade has data to carry over and fill in.
const char* const Version25 =
    "CREATE TABLE channels (idChannel integer primary key, iUniqueId integer, bIsRadio bool, "
    "bIsHidden bool, bIsUserSetIcon bool, bIsUserSetName bool, bIsLocked bool, sIconPath "
    "varchar(255), sChannelName varchar(64), bIsVirtual bool, bEPGEnabled bool, sEPGScraper "
    "varchar(32), iLastWatched integer, iClientId integer, idEpg integer);"
    "CREATE TABLE channelgroups (idGroup integer primary key, bIsRadio bool, iGroupType "
    "integer, sName varchar(64), iLastWatched integer);"
    "CREATE TABLE map_channelgroups_channels (idChannel integer, idGroup integer, "
    "iChannelNumber integer);"
    "CREATE TABLE clients (idClient integer primary key, sUid varchar(32));"
    "INSERT INTO channels (iUniqueId, sChannelName, iClientId) VALUES (1, 'One', 3), (2, "
    "'Two', 3);"
    "INSERT INTO map_channelgroups_channels VALUES (1, 1, 1), (2, 1, 2);";

// The version table is left out of the comparison, so the list holds exactly what the TV store
// itself creates.
TEST_F(PVRDatabaseTest, ANewStoreHasTheThreeTablesAndIndices)
{
  StartDatabase();
  ASSERT_TRUE(std::filesystem::exists(File()));
  const Rows objects = Sql(
      "SELECT type, name FROM sqlite_master WHERE name != 'version' ORDER BY type, name");
  const Rows expected = {{"index", "idx_channelgroups_bIsRadio"},
                         {"index", "idx_channels_iClientId_iUniqueId"},
                         {"index", "idx_idGroup_idChannel"},
                         {"table", "channelgroups"},
                         {"table", "channels"},
                         {"table", "map_channelgroups_channels"}};
  EXPECT_EQ(expected, objects);
  const Rows columns = Sql("SELECT name FROM pragma_table_info('channels')");
  EXPECT_EQ(15u, columns.size());
  // A store made new never has this column, while an upgraded one does, as the next test shows. A
  // statement that names it would fail on a new store.
  EXPECT_TRUE(std::none_of(columns.begin(), columns.end(),
                           [](const auto& row) { return row[0] == "iClientSubChannelNumber"; }));
  EXPECT_EQ(Rows({{"29"}}), Sql("SELECT idVersion FROM version"));
}

TEST_F(PVRDatabaseTest, UpgradesRunEveryStepAndMigrateTheClients)
{
  // From 25: the sub-number column arrives with 0 in every row.
  WriteOld(25, Version25);
  // From 11 (a separate store name would clash): tested below on its own.
  StartDatabase();
  // Both old rows are still there and have 0, not null, in the added columns.
  EXPECT_EQ(Rows({{"0"}, {"0"}}), Sql("SELECT iClientSubChannelNumber FROM channels"));
  EXPECT_EQ(Rows({{"0"}, {"0"}}), Sql("SELECT iSubChannelNumber FROM map_channelgroups_channels"));
  EXPECT_EQ(Rows({{"29"}}), Sql("SELECT idVersion FROM version"));
  // The clients table goes even when it has no rows to migrate.
  EXPECT_EQ(Rows({}), Sql("SELECT name FROM sqlite_master WHERE name = 'clients'"));
}

// Channels of old stores point to a row in the clients table; the upgrade rewrites that to the
// add-on's row in the add-on database, which is the client id used now.
TEST_F(PVRDatabaseTest, FromVersion11TheClientRowsBecomeAddonIds)
{
  // Installed before the upgrade runs, because the uid can only be turned into an add-on id while
  // the manager knows the add-on.
  auto client = Client("pvr.old", "");
  ASSERT_NE(nullptr, client);
  WriteOld(11, std::string(Version11) +
                   "INSERT INTO clients VALUES (7, 'pvr.old'), (8, 'pvr.gone');"
                   "INSERT INTO channels (iUniqueId, sChannelName, iClientId) VALUES (1, 'A', "
                   "7), (2, 'B', 8);");
  StartDatabase();
  CAddonDatabase addons;
  ASSERT_TRUE(addons.Open());
  const int id = addons.GetAddonId(client);
  ASSERT_GT(id, 0);
  // Channel A pointed to row 7 and now carries the add-on's id. The add-on of row 8 isn't
  // installed, so channel B keeps its old number instead of being lost.
  EXPECT_EQ(Rows({{"A", std::to_string(id)}, {"B", "8"}}),
            Sql("SELECT sChannelName, iClientId FROM channels ORDER BY iUniqueId"));
  EXPECT_EQ(Rows({}), Sql("SELECT name FROM sqlite_master WHERE name IN ('clients', "
                          "'channelsettings')"));
  // Each step's column is there, in the order the steps ran.
  EXPECT_EQ(Rows({{"idEpg"},
                  {"bIsUserSetIcon"},
                  {"bIsLocked"},
                  {"bIsUserSetName"},
                  {"iClientSubChannelNumber"}}),
            Sql("SELECT name FROM pragma_table_info('channels') WHERE cid > 10"));
  EXPECT_EQ(Rows({{"iGroupType"}, {"iLastWatched"}, {"bIsHidden"}, {"iPosition"}}),
            Sql("SELECT name FROM pragma_table_info('channelgroups') WHERE cid > 2"));
  EXPECT_EQ(Rows({{"29"}}), Sql("SELECT idVersion FROM version"));
  // The old store was written without a single index, so all three come from the upgrade.
  EXPECT_EQ(3u, Sql("SELECT name FROM sqlite_master WHERE type = 'index'").size());
}

// An upgrade takes effect as a whole or not at all: after a failure there is no store of the new
// version, and the old one is as it was.
TEST_F(PVRDatabaseTest, AFailingStepRollsTheWholeUpgradeBack)
{
  // The column step 27 adds is there already, so that step fails.
  std::string clashing = Version25;
  // The text is 22 characters long and occurs once: in the channels table a comma follows
  // iLastWatched integer, so only the groups table is changed.
  clashing.replace(clashing.find("iLastWatched integer);"), 22,
                   "iLastWatched integer, bIsHidden bool);");
  WriteOld(25, clashing);
  // Started directly, since this time no usable store is expected at the end.
  CDatabaseManager::GetInstance().Initialize(false);
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_EQ(Rows({{"25"}}), Sql("SELECT idVersion FROM version", 25));
  EXPECT_EQ(Rows({{"One"}, {"Two"}}), Sql("SELECT sChannelName FROM channels", 25));
  // The sub-number column belongs to the same upgrade, so its absence shows that nothing of the
  // other steps was kept.
  EXPECT_EQ(Rows({}), Sql("SELECT name FROM pragma_table_info('channels') WHERE name = "
                          "'iClientSubChannelNumber'",
                          25));
}

TEST_F(PVRDatabaseTest, NamesRoundTripAndAreCutAtACharacter)
{
  StartDatabase();
  // 65 characters in 67 bytes. The store keeps 64 characters, 63 x and one accented letter, which
  // are 65 bytes: the limit counts characters and never splits one.
  const std::string longName = std::string(63, 'x') + "\xC3\xA9\xC3\xA9";
  struct Case
  {
    std::string name;
    std::string stored;
  };
  // Quotes, percent signs, format specifiers and a backslash would break a statement built by
  // plain formatting or careless escaping. The others test multi-byte text and the cut.
  const Case cases[] = {
      {"Children's TV", "Children's TV"},
      {"100% Sport", "100% Sport"},
      {"%s %d '' \\", "%s %d '' \\"},
      {"Ch\xC3\xA2\x69ne \xE6\x97\xA5\xE6\x9C\xAC", "Ch\xC3\xA2\x69ne \xE6\x97\xA5\xE6\x9C\xAC"},
      {longName, std::string(63, 'x') + "\xC3\xA9"}};
  auto all = std::make_shared<CPVRChannelGroupInternal>(false);
  int uid = 1;
  for (const Case& c : cases)
    all->MergeFromAddon(Channel(uid++, c.name), 0);
  ASSERT_TRUE(all->Persist());
  // Group names pass through a statement of their own, so they need the same check. The id -1
  // marks a group not stored yet.
  CPVRChannelGroup group(false, -1, "");
  group.SetGroupName("Kids' 50% \xC3\xA9t\xC3\xA9");
  ASSERT_TRUE(group.Persist());

  const Rows rows = Sql("SELECT sChannelName FROM channels ORDER BY iUniqueId");
  // Must hold before the loop, which indexes the cases by row number.
  ASSERT_EQ(std::size(cases), rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(cases[i].stored, rows[i][0]) << i;
  EXPECT_EQ(Rows({{"Kids' 50% \xC3\xA9t\xC3\xA9"}}),
            Sql("SELECT sName FROM channelgroups WHERE iGroupType = 0"));

  // Read back through the store the same.
  auto loaded = std::make_shared<CPVRChannelGroupInternal>(false);
  // A fresh group has no id, and loading selects the members by it.
  loaded->SetGroupID(all->GroupID());
  EXPECT_EQ(static_cast<int>(std::size(cases)), m_database->Get(*loaded));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].stored, loaded->ChannelOf({1, static_cast<int>(i) + 1})->ChannelName()) << i;
}

// Persisting a group writes the difference to what was stored last. The statement log shows that
// difference, which the row counts alone could not.
TEST_F(PVRDatabaseTest, MemberRowsAreWrittenOnlyWhenTheyChange)
{
  StartDatabase();
  // 130 channels are enough for the removals below to need more than one delete statement.
  m_tv = StoredAll(130);
  EXPECT_EQ(Rows({{"130"}}), Sql("SELECT COUNT(*) FROM channels"));
  auto news = std::make_shared<CPVRChannelGroup>(false, -1, "News");
  for (int uid = 1; uid <= 130; ++uid)
    ASSERT_TRUE(news->AddMember(*m_tv->ChannelOf({1, uid})));
  ASSERT_TRUE(news->Persist());
  EXPECT_EQ(Rows({{"130"}}),
            Sql("SELECT COUNT(*) FROM map_channelgroups_channels WHERE idGroup = " +
                std::to_string(news->GroupID())));

  // Starts after the set-up, so the first full write of the members isn't in the log.
  CStatementLog log(*m_database);
  // One member renumbered: only its row is written again.
  news->MoveChannel(2, 1, false);
  ASSERT_TRUE(m_database->Persist(*news));
  // Two rows, since moving number 2 to 1 pushes the old number 1 to 2. The other 128 members keep
  // their numbers and are not written.
  EXPECT_EQ(2u, log.Matching("REPLACE INTO map_channelgroups_channels").size());

  // 120 members leave: three deletes of 50, 50 and 20 ids.
  log.Clear();
  for (int uid = 11; uid <= 130; ++uid)
    ASSERT_TRUE(news->RemoveMember(*m_tv->ChannelOf({1, uid})));
  ASSERT_TRUE(m_database->Persist(*news));
  // Matching compares character by character, so the two spaces before WHERE must be the same as
  // in the statement the store builds.
  const std::vector<std::string> deletes = log.Matching(
      "DELETE FROM map_channelgroups_channels  WHERE (idGroup");
  ASSERT_EQ(3u, deletes.size()) << ::testing::PrintToString(log.Matching("DELETE"));
  std::vector<size_t> runs;
  for (const std::string& statement : deletes)
  {
    // Counts the ids of one delete by its commas: 49 commas in the brackets mean 50 ids.
    const size_t list = statement.find("idChannel IN (");
    ASSERT_NE(std::string::npos, list) << statement;
    const std::string ids = statement.substr(list, statement.find(')', list) - list);
    runs.push_back(static_cast<size_t>(std::count(ids.begin(), ids.end(), ',')) + 1);
  }
  EXPECT_EQ(std::vector<size_t>({50, 50, 20}), runs);
  // The members that left were the last ones, so the ten that stay keep their numbers and none is
  // rewritten.
  EXPECT_TRUE(log.Matching("REPLACE INTO map_channelgroups_channels").empty());
  EXPECT_EQ(Rows({{"10"}}), Sql("SELECT COUNT(*) FROM map_channelgroups_channels WHERE idGroup = " +
                                std::to_string(news->GroupID())));

  // A group that never had members writes nothing and answers true.
  CPVRChannelGroup empty(false, -1, "Empty");
  ASSERT_TRUE(m_database->Persist(empty));
  log.Clear();
  EXPECT_TRUE(m_database->Persist(empty));
  EXPECT_TRUE(log.Matching("DELETE").empty());
  EXPECT_TRUE(log.Matching("REPLACE INTO map").empty());

  // The last members leaving take their rows with them.
  for (int uid = 1; uid <= 10; ++uid)
    ASSERT_TRUE(news->RemoveMember(*m_tv->ChannelOf({1, uid})));
  ASSERT_TRUE(m_database->Persist(*news));
  EXPECT_EQ(Rows({{"0"}}), Sql("SELECT COUNT(*) FROM map_channelgroups_channels WHERE idGroup = " +
                               std::to_string(news->GroupID())));
}

TEST_F(PVRDatabaseTest, LoadingDropsMembersWithoutAChannelAndCanIgnoreGuideIds)
{
  StartDatabase();
  m_tv = StoredAll(3);
  auto news = std::make_shared<CPVRChannelGroup>(false, -1, "News");
  for (int uid = 1; uid <= 3; ++uid)
    ASSERT_TRUE(news->AddMember(*m_tv->ChannelOf({1, uid})));
  ASSERT_TRUE(news->Persist());
  // Sql gives back the rows of the whole text, so the closing SELECT 1 proves that the statements
  // before it ran; a failure would leave the result empty. The guide ids become 41, 42 and 43, and
  // channel 999 gets a member row without having a channel.
  ASSERT_FALSE(Sql("UPDATE channels SET idEpg = 40 + iUniqueId; INSERT INTO "
                   "map_channelgroups_channels VALUES (999, " +
                   std::to_string(news->GroupID()) + ", 9, 0); SELECT 1")
                   .empty());

  // The same rows are loaded twice. With the setting on, every channel gets -1 for its guide id
  // although the store still holds 41 to 43.
  for (const bool ignore : {false, true})
  {
    CSettings::Get().SetBool(CSettings::SETTING_EPG_IGNOREDBFORCLIENT, ignore);
    auto all = std::make_shared<CPVRChannelGroupInternal>(false);
    all->SetGroupID(m_tv->GroupID());
    ASSERT_EQ(3, m_database->Get(*all));
    for (int uid = 1; uid <= 3; ++uid)
      EXPECT_EQ(ignore ? -1 : 40 + uid, all->ChannelOf({1, uid})->GuideId()) << ignore;
    m_tv = all;
  }
  CPVRChannelGroup loaded(false, news->GroupID(), "News");
  // Four member rows are stored but only three have a channel. Loading leaves out the fourth and
  // also deletes it from the store, as the next check shows.
  EXPECT_EQ(3, m_database->Get(loaded));
  EXPECT_EQ(Rows({}), Sql("SELECT * FROM map_channelgroups_channels WHERE idChannel = 999"));
}

// Triggers that abort make single statements fail on a working store, so each failure can be
// placed exactly and lifted again.
TEST_F(PVRDatabaseTest, FailuresAnswerFalse)
{
  StartDatabase();
  m_tv = StoredAll(2);
  const std::string group = std::to_string(m_tv->GroupID());
  // Deleting the groups fails: the member rows stay.
  ASSERT_FALSE(Sql("CREATE TRIGGER keep BEFORE DELETE ON channelgroups BEGIN SELECT "
                   "RAISE(ABORT, 'kept'); END; SELECT 1")
                   .empty());
  // The result alone isn't enough: the member rows must survive too, or the groups that stay would
  // have lost their channels.
  EXPECT_FALSE(m_database->DeleteChannelGroups());
  EXPECT_EQ(Rows({{"2"}}), Sql("SELECT COUNT(*) FROM map_channelgroups_channels"));

  // A channel whose row cannot be written stays changed, and its group
  // stays unstored.
  ASSERT_FALSE(Sql("CREATE TRIGGER refuse BEFORE INSERT ON channels BEGIN SELECT RAISE(ABORT, "
                   "'refused'); END; SELECT 1")
                   .empty());
  m_tv->MergeFromAddon(Channel(3, "Three"), 0);
  EXPECT_FALSE(m_tv->Persist());
  EXPECT_TRUE(m_tv->IsModified());
  // An id below 1 means the channel has no row yet.
  EXPECT_TRUE(m_tv->ChannelOf({1, 3})->ChannelID() < 1);
  // Member rows refer to channels by id, so none may be written while a channel has none. The
  // count stays at the 2 stored before.
  EXPECT_EQ(Rows({{"2"}}), Sql("SELECT COUNT(*) FROM map_channelgroups_channels"));

  ASSERT_FALSE(Sql("DROP TRIGGER refuse; SELECT 1").empty());
  // The same call works once the trigger is gone, because the channel and the group kept their
  // changed state; nothing has to be merged again.
  EXPECT_TRUE(m_tv->Persist());
  EXPECT_GT(m_tv->ChannelOf({1, 3})->ChannelID(), 0);
  EXPECT_EQ(Rows({{"3"}}), Sql("SELECT COUNT(*) FROM map_channelgroups_channels"));
}

// A stored TV channel the back-end now lists as radio, renamed and
// renumbered: the same row, updated, with what the user set, and in the
// groups of its new kind only.
TEST_F(PVRDatabaseTest, AChannelThatChangesKindKeepsItsRow)
{
  StartDatabase();
  m_tv = StoredAll(2);
  auto news = std::make_shared<CPVRChannelGroup>(false, -1, "News");
  for (int uid = 1; uid <= 2; ++uid)
    ASSERT_TRUE(news->AddMember(*m_tv->ChannelOf({1, uid})));
  ASSERT_TRUE(news->Persist());
  // Kept as text, since Rows holds strings.
  const std::string id = std::to_string(m_tv->ChannelOf({1, 2})->ChannelID());
  // Written straight into the store, so no object in memory knows these values. The moved channel
  // can only get them from its old row.
  ASSERT_FALSE(Sql("UPDATE channels SET bIsLocked = 1, idEpg = 42, iLastWatched = 7 WHERE "
                   "iUniqueId = 2; SELECT 1")
                   .empty());

  // A new group and a new channel object, with no link to the TV ones above. The row is found by
  // client and unique id, the pair that stays the same when the kind changes.
  auto radio = std::make_shared<CPVRChannelGroupInternal>(true);
  ChannelRef moved = Channel(2, "Two FM", 1, true);
  radio->MergeFromAddon(moved, 0);
  ASSERT_TRUE(radio->Persist());
  EXPECT_EQ(id, std::to_string(moved->ChannelID()));
  EXPECT_EQ(42, moved->GuideId());
  EXPECT_TRUE(moved->IsLocked());
  EXPECT_EQ(Rows({{"1", "0", "C1"}, {id, "1", "Two FM"}}),
            Sql("SELECT idChannel, bIsRadio, sChannelName FROM channels ORDER BY iUniqueId"));
  EXPECT_EQ(Rows({{"1", "42", "7"}}),
            Sql("SELECT bIsLocked, idEpg, iLastWatched FROM channels WHERE iUniqueId = 2"));
  // Exactly one group is left for the channel, the radio one: it has lost both its place in the TV
  // list and the one in News.
  EXPECT_EQ(Rows({{"1"}}),
            Sql("SELECT g.bIsRadio FROM map_channelgroups_channels m JOIN channelgroups g ON "
                "g.idGroup = m.idGroup WHERE m.idChannel = " +
                id));
  EXPECT_TRUE(m_log.Has("channel 'Two FM' is a radio channel now")) << m_log.Text();

  // Back to TV: the same row again, out of the radio group.
  auto tv = std::make_shared<CPVRChannelGroupInternal>(false);
  ChannelRef back = Channel(2, "Two", 1, false);
  tv->MergeFromAddon(back, 0);
  ASSERT_TRUE(tv->Persist());
  EXPECT_EQ(id, std::to_string(back->ChannelID()));
  EXPECT_EQ(Rows({{"0", "Two"}}),
            Sql("SELECT bIsRadio, sChannelName FROM channels WHERE iUniqueId = 2"));
  // Again a single group. The way back restores the place in the list of all TV channels but not
  // the earlier one in News.
  EXPECT_EQ(Rows({{"0"}}),
            Sql("SELECT g.bIsRadio FROM map_channelgroups_channels m JOIN channelgroups g ON "
                "g.idGroup = m.idGroup WHERE m.idChannel = " +
                id));
}

// A channel can be stored without any group. It must take the id of its own new row at once, or
// the second channel could not be told from the first.
TEST_F(PVRDatabaseTest, ChannelsPersistedAloneTakeTheirOwnRows)
{
  StartDatabase();
  ChannelRef first = Channel(1, "First");
  ChannelRef second = Channel(2, "Second");
  ASSERT_TRUE(first->Persist());
  ASSERT_TRUE(second->Persist());
  EXPECT_GT(first->ChannelID(), 0);
  EXPECT_NE(first->ChannelID(), second->ChannelID());
  EXPECT_EQ(Rows({{std::to_string(first->ChannelID()), "First"},
                  {std::to_string(second->ChannelID()), "Second"}}),
            Sql("SELECT idChannel, sChannelName FROM channels ORDER BY iUniqueId"));
  EXPECT_FALSE(first->IsChanged());

  // Unchanged and stored: nothing reaches the store.
  CStatementLog log(*m_database);
  EXPECT_TRUE(first->Persist());
  // The empty prefix matches every statement, so this rules out reads as well as writes.
  EXPECT_TRUE(log.Matching("").empty());
}

} // namespace

namespace
{

// The same store on the MariaDB test server, configured as "tvdatabase".
class PVRDatabaseOnMysqlTest : public PVRDatabaseTest
{
protected:
  void SetUp() override
  {
    // If the server isn't running, the fatal failure in SetUp keeps the test body from running.
    ASSERT_TRUE(dbtest::MysqlServer().Running()) << dbtest::MysqlServer().ErrorLog();
    PVRDatabaseTest::SetUp();
    // The settings object is shared by the whole process, so the old value is saved here before it
    // is overwritten and put back in TearDown.
    m_saved = CAdvancedSettings::GetInstance().databaseTV;
    CDbConnectionSettings settings = dbtest::MysqlOn(dbtest::MysqlServer());
    // Cut to 50 characters to leave room for the version suffix within the 64 that the server
    // allows for a database name.
    settings.name = dbtest::TestDatabaseName().substr(0, 50);
    // The store's schema is the configured name followed by its version, so a change of the
    // version needs a change here too.
    m_schema = settings.name + "29";
    // A run that was broken off may have left the schema behind; the manager must find none, so
    // that it creates the tables anew.
    dbtest::MysqlServer().Query("DROP DATABASE IF EXISTS " + m_schema);
    CAdvancedSettings::GetInstance().databaseTV = settings;
  }
  void TearDown() override
  {
    // The connection closes first, while the settings still name the server and the schema still
    // exists.
    CloseDatabase();
    CAdvancedSettings::GetInstance().databaseTV = m_saved;
    dbtest::MysqlServer().Query("DROP DATABASE IF EXISTS " + m_schema);
    PVRDatabaseTest::TearDown();
  }
  std::string Query(const std::string& sql) const
  {
    return dbtest::MysqlServer().Query(sql, m_schema);
  }

  CDbConnectionSettings m_saved;
  std::string m_schema;
};

TEST_F(PVRDatabaseOnMysqlTest, TheStoreWorksOnMariaDb)
{
  // Opens the database in steps of its own: the manager creates the schema on the server, then a
  // new connection is opened to it.
  CDatabaseManager::GetInstance().Initialize(false);
  m_database = std::make_shared<PVR::CPVRDatabase>();
  ASSERT_TRUE(m_database->Open());
  EXPECT_EQ("channelgroups\nchannels\nmap_channelgroups_channels\nversion\n", Query("SHOW TABLES"));
  // The statistics table has a row for each column of an index, so a two-column index would show
  // twice without DISTINCT.
  EXPECT_EQ(
      "idx_channels_iClientId_iUniqueId\n",
      Query("SELECT DISTINCT index_name FROM information_schema.statistics WHERE table_schema = "
            "DATABASE() AND table_name = 'channels' AND index_name != 'PRIMARY'"));

  // A long name with letters of two and three bytes is cut at one.
  const std::string longName = std::string(62, 'x') + "\xC3\xA9\xE6\x97\xA5\xC3\xA9";
  m_tv = std::make_shared<CPVRChannelGroupInternal>(false);
  m_tv->MergeFromAddon(Channel(1, "It's 100% \xC3\xA9t\xC3\xA9"), 0);
  m_tv->MergeFromAddon(Channel(2, longName), 0);
  m_tv->MergeFromAddon(Channel(3, "Three"), 0);
  ASSERT_TRUE(m_tv->Persist());
  EXPECT_EQ("It's 100% \xC3\xA9t\xC3\xA9\n" + std::string(62, 'x') +
                "\xC3\xA9\xE6\x97\xA5\nThree\n",
            Query("SELECT sChannelName FROM channels ORDER BY iUniqueId"));

  auto news = std::make_shared<CPVRChannelGroup>(false, -1, "Kids' news");
  for (int uid = 1; uid <= 3; ++uid)
    ASSERT_TRUE(news->AddMember(*m_tv->ChannelOf({1, uid})));
  ASSERT_TRUE(news->Persist());
  // A channel row gone: its member rows go at the next persist of a group.
  ASSERT_TRUE(m_database->Delete(*m_tv->ChannelOf({1, 3})));
  ASSERT_TRUE(news->RemoveMember(*m_tv->ChannelOf({1, 2})));
  ASSERT_TRUE(news->Persist());
  // The doubled quote is SQL's way of writing one inside a string; the stored name has a single
  // one.
  EXPECT_EQ("1\n", Query("SELECT COUNT(*) FROM map_channelgroups_channels m JOIN channelgroups g "
                         "ON g.idGroup = m.idGroup WHERE g.sName = 'Kids'' news'"));

  auto loaded = std::make_shared<CPVRChannelGroupInternal>(false);
  loaded->SetGroupID(m_tv->GroupID());
  // The deleted channel's rows left every group, this one too.
  EXPECT_EQ(2, m_database->Get(*loaded));
  EXPECT_EQ("It's 100% \xC3\xA9t\xC3\xA9", loaded->ChannelOf({1, 1})->ChannelName());
}

} // namespace

// The DSP database as the database manager makes it, read back with the
// sqlite3 tool and the MariaDB client.
#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "audio/dsp/ActiveAEDSPMode.h"
#include "audio/dsp/AudioDSPWiring.h"
#include "audio/dsp/test/DSPTestAddon.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "database/test/MysqlFixture.h"
#include "database/test/SqliteTool.h"
#include "items/FileItem.h"
#include "settings/MediaSettings.h"
#include "testsupport/FakeAddonManager.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using ActiveAE::CActiveAEDSPDatabase;
using ActiveAE::CActiveAEDSPMode;

namespace
{

using Rows = std::vector<std::vector<std::string>>;

// The id doubles as the name, as these tests tell add-ons apart by id and type.
AddonRecord Addon(const std::string& id, int type)
{
  AddonRecord record;
  record.id = id;
  record.name = id;
  record.type = type;
  return record;
}

AEDSPModeInfo Info(int type, unsigned int number, const char* name)
{
  AEDSPModeInfo info{};
  // -1 marks a mode that has no database row yet; AddUpdate then has to look it up or insert it.
  info.modeId = -1;
  info.modeType = type;
  // Copies at most one byte less than the field holds. The record was zeroed above, so the name
  // stays terminated even if it is cut.
  std::strncpy(info.modeName, name, sizeof(info.modeName) - 1);
  info.modeNumber = number;
  info.streamTypeFlags = AE_DSP_PRSNT_ASTREAM_BASIC;
  info.modeNameId = 30001;
  return info;
}

// Runs each test on a new SQLite database in a temporary folder, made by the database manager and
// then opened by the class under test. Contents are checked with the separate sqlite3 tool, so a
// mistake in the class's own reading can't hide one in its writing.
class ActiveAEDSPDatabaseTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_addons.Add(Addon("adsp.gain", 4));
    m_addons.Add(Addon("adsp.off", 4), false);
    m_addons.Add(Addon("skin.one", 2));
    // Has to come before Initialize, because the manager makes the DSP database through what is
    // wired here. The Open below then finds it in place.
    WireAudioDSP();
    CDatabaseManager::GetInstance().Initialize(false);
    // If this fails, the test body is skipped, but TearDown still runs.
    ASSERT_TRUE(m_db.Open());
  }
  void TearDown() override
  {
    m_db.Close();
    CDatabaseManager::GetInstance().Deinitialize();
  }

  // The layer names a database of version 0 by its base name alone.
  std::string File() const { return m_folder.Path("ADSP.db"); }
  Rows Sql(const std::string& sql) const { return dbtest::Sqlite3Rows(File(), sql); }

  // The order of these members matters: the service table is taken from m_addons and the database
  // folder from m_folder, so each source is declared first and, since members die in reverse,
  // outlives its user.
  testsupport::CFakeAddonManager m_addons;
  testsupport::CScopedServices<AddonServices> m_addonServices{m_addons.Table()};
  testsupport::CTempFolder m_folder{"pemtar-adsp"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  CActiveAEDSPDatabase m_db;
};

} // namespace

TEST_F(ActiveAEDSPDatabaseTest, CreationMakesTheTablesAndDisablesDSPAddons)
{
  ASSERT_TRUE(std::filesystem::exists(File()));
  // The pieces are compared letter for letter, including the padding between a column's name and
  // its type, so even a change of spacing in a CREATE statement fails here.
  const std::string schema = dbtest::Sqlite3(File(), ".schema");
  for (const char* part :
       {"CREATE TABLE addons (idAddon  integer primary key, sName    varchar(64), sUid     "
        "varchar(32));",
        "CREATE TABLE modes (idMode               integer primary key, iType                "
        "integer, iPosition            integer, iStreamTypeFlags     integer, iBaseType        "
        "    integer, bIsEnabled           bool, sOwnIconPath         varchar(255), "
        "sOverrideIconPath    varchar(255), iModeName            integer, iModeSetupName       "
        "integer, iModeHelp            integer, iModeDescription     integer, sAddonModeName    "
        "   varchar(64), iAddonId             integer, iAddonModeNumber     integer, "
        "bHasSettings         bool);",
        "CREATE TABLE settings (id                   integer primary key, strPath              "
        "varchar(255), strFileName          varchar(255), MasterStreamTypeSel  integer, "
        "MasterStreamType     integer, MasterBaseType       integer, MasterModeId         "
        "integer);",
        "CREATE UNIQUE INDEX idx_mode_iAddonId_iAddonModeNumber on modes(iAddonId, "
        "iAddonModeNumber, iType);",
        "CREATE UNIQUE INDEX ix_settings ON settings ( id )"})
    EXPECT_NE(std::string::npos, schema.find(part)) << part << "\n" << schema;
  EXPECT_EQ((Rows{{"0"}}), Sql("SELECT idVersion FROM version"));

  // Making the tables disables the add-on of type 4 but leaves the skin, of type 2, alone.
  EXPECT_TRUE(GetServices<AddonServices>()->isDisabled("adsp.gain"));
  EXPECT_FALSE(GetServices<AddonServices>()->isDisabled("skin.one"));

  // Opening again creates nothing and disables nothing more.
  m_addons.Add(Addon("adsp.new", 4));
  // Closes and initialises again on the existing file. "adsp.new" was added after the tables were
  // made, so it would be disabled if they were made a second time.
  m_db.Close();
  CDatabaseManager::GetInstance().Initialize(false);
  ASSERT_TRUE(m_db.Open());
  EXPECT_FALSE(GetServices<AddonServices>()->isDisabled("adsp.new"));
}

TEST_F(ActiveAEDSPDatabaseTest, AddonsAreFoundAgain)
{
  dsptest::CRecord record;
  // The apostrophe would end an SQL string literal early unless it is escaped, so both the insert
  // and the lookup are tried with it.
  record.id = "adsp.it's";
  EXPECT_EQ(-1, m_db.GetAudioDSPAddonId(record.id));
  const int id = m_db.Persist(record);
  EXPECT_GT(id, 0);
  EXPECT_EQ(id, m_db.GetAudioDSPAddonId(record.id));
  EXPECT_EQ((Rows{{std::to_string(id), "Test add-on", "adsp.it's"}}), Sql("SELECT * FROM addons"));

  dsptest::CRecord nameless;
  // A record without a name is refused with -1, the same value that stands for an add-on not
  // found.
  nameless.name.clear();
  EXPECT_EQ(-1, m_db.Persist(nameless));

  EXPECT_TRUE(m_db.DeleteAddons());
  EXPECT_EQ(-1, m_db.GetAudioDSPAddonId(record.id));
}

TEST_F(ActiveAEDSPDatabaseTest, ModesKeepTheUsersChoices)
{
  CActiveAEDSPMode gain(Info(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1, "Gain"), 3);
  const int id = gain.AddUpdate(m_db);
  EXPECT_GT(id, 0);
  EXPECT_EQ(id, gain.ModeID());
  // The same number in another stage is another mode.
  CActiveAEDSPMode pre(Info(AE_DSP_MODE_TYPE_PRE_PROCESS, 1, "Delay"), 3);
  // The unique index covers add-on, mode number and type. The rows (3, 1, 2) and (3, 1, 1) differ
  // in the type, so both can be stored.
  const int preId = pre.AddUpdate(m_db);
  EXPECT_GT(preId, id);

  // The user places and disables the gain; the add-on registers it again
  // with a new name.
  EXPECT_TRUE(m_db.UpdateMode(AE_DSP_MODE_TYPE_MASTER_PROCESS, false, 3, 1, 5));
  // The base type is written with the tool, because UpdateMode takes the type, the enabled flag,
  // the add-on, the number and the position but no base type.
  ASSERT_EQ("", dbtest::Sqlite3(File(),
                                "UPDATE modes SET iBaseType=4 WHERE idMode=" + std::to_string(id)));
  // A new object with no id of its own, as after a restart. AddUpdate must find the row by add-on,
  // number and type, take over its position 5, base type 4 and disabled state, and still write the
  // new name.
  CActiveAEDSPMode again(Info(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1, "Gain 'loud'"), 3);
  EXPECT_EQ(id, again.AddUpdate(m_db));
  EXPECT_EQ(5, again.ModePosition());
  EXPECT_EQ(4, again.BaseType());
  EXPECT_FALSE(again.IsEnabled());
  // The gain keeps the user's 5, 4 and 0 beside its new name. The pre-process row shows the
  // starting values: position and base type -1, and disabled, since modes of that stage start that
  // way.
  EXPECT_EQ((Rows{{std::to_string(id), "2", "5", "4", "0", "Gain 'loud'"},
                  {std::to_string(preId), "1", "-1", "-1", "0", "Delay"}}),
            Sql("SELECT idMode, iType, iPosition, iBaseType, bIsEnabled, sAddonModeName FROM "
                "modes ORDER BY idMode"));

  // Internal modes are never stored.
  CActiveAEDSPMode upmix(CActiveAEDSPMode::ModeIdStereoUpmix, 0);
  EXPECT_FALSE(m_db.AddUpdateMode(upmix));

  ActiveAE::AE_DSP_MODELIST list;
  // This add-on is not created; it merely serves as a pointer to recognise in the list.
  auto addon = std::make_shared<ActiveAE::CActiveAEDSPAddon>(std::make_shared<dsptest::CRecord>());
  // The rows hold just the add-on's id; the callback turns it into the object that is listed with
  // the mode.
  EXPECT_EQ(1, m_db.GetModes(list, AE_DSP_MODE_TYPE_MASTER_PROCESS,
                             [&](int addonId) { return addonId == 3 ? addon : nullptr; }));
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ("Gain 'loud'", list[0].first->AddonModeName());
  EXPECT_EQ(5, list[0].first->ModePosition());
  EXPECT_EQ(addon, list[0].second);
  // Modes of add-ons not created are counted, not listed.
  list.clear();
  EXPECT_EQ(1, m_db.GetModes(list, AE_DSP_MODE_TYPE_PRE_PROCESS, [](int) { return nullptr; }));
  EXPECT_TRUE(list.empty());
  testsupport::CLogCapture log;
  // No post-process mode was stored, so there is nothing to list: the result is 0 and GetModes
  // logs its failure line.
  EXPECT_EQ(0, m_db.GetModes(list, AE_DSP_MODE_TYPE_POST_PROCESS, nullptr));
  EXPECT_TRUE(log.Has("Audio DSP - ActiveAE::CActiveAEDSPDatabase::GetModes - query failed"));

  // A mode that was not stored has no row to delete, so DeleteMode reports false.
  CActiveAEDSPMode unstored(Info(AE_DSP_MODE_TYPE_MASTER_PROCESS, 9, "None"), 3);
  EXPECT_FALSE(m_db.DeleteMode(unstored));
  EXPECT_TRUE(m_db.DeleteMode(pre));
  EXPECT_EQ((Rows{{std::to_string(id)}}), Sql("SELECT idMode FROM modes"));
  EXPECT_TRUE(m_db.DeleteModes());
  EXPECT_EQ(Rows{}, Sql("SELECT idMode FROM modes"));
}

TEST_F(ActiveAEDSPDatabaseTest, PerFileSettings)
{
  // The path has an apostrophe in the folder, to try the escaping. It is stored split after the
  // last slash, as "/media/it's here/" and "film.mkv".
  const CFileItem item("/media/it's here/film.mkv", false);
  CAudioSettings settings;
  EXPECT_FALSE(m_db.GetActiveDSPSettings(item, settings));

  settings.masterStreamTypeSel = AE_DSP_ASTREAM_AUTO;
  settings.masterStreamType = AE_DSP_ASTREAM_MOVIE;
  settings.masterStreamBase = AE_DSP_ABASE_AC3;
  // The table is indexed by stream type and then base type, so this cell is [2][3].
  settings.masterProcess[AE_DSP_ASTREAM_MOVIE][AE_DSP_ABASE_AC3] = 42;
  m_db.SetActiveDSPSettings(item, settings);
  settings.masterProcess[AE_DSP_ASTREAM_MOVIE][AE_DSP_ABASE_AC3] = 43;
  // Saving the same file again must update its row: one row with 43 remains, not a second one
  // beside 42.
  m_db.SetActiveDSPSettings(item, settings);
  EXPECT_EQ((Rows{{"/media/it's here/", "film.mkv", "7", "2", "3", "43"}}),
            Sql("SELECT strPath, strFileName, MasterStreamTypeSel, MasterStreamType, "
                "MasterBaseType, MasterModeId FROM settings"));

  CAudioSettings read;
  ASSERT_TRUE(m_db.GetActiveDSPSettings(item, read));
  EXPECT_EQ(7, read.masterStreamTypeSel);
  EXPECT_EQ(2, read.masterStreamType);
  EXPECT_EQ(3, read.masterStreamBase);
  EXPECT_EQ(43, read.masterProcess[2][3]);
  // The stored mode is put in two cells: under the stream type found, [2][3], and under the user's
  // selection, [7][3]. The second was not set before saving, so it can come only from the read.
  EXPECT_EQ(43, read.masterProcess[7][3]);

  // A stored row outside the mode table leaves the settings alone.
  const CFileItem odd("/media/odd.mkv", false);
  // Stream type 9 is outside the mode table and would index past its end. The row is inserted with
  // the tool to reach that check.
  ASSERT_EQ("", dbtest::Sqlite3(File(), "INSERT INTO settings VALUES (NULL, '/media/', "
                                        "'odd.mkv', 7, 9, 3, 5)"));
  CAudioSettings untouched;
  EXPECT_FALSE(m_db.GetActiveDSPSettings(odd, untouched));
  // Compares the whole object with a default one, so a read that fails halfway may not leave some
  // fields changed.
  EXPECT_TRUE(untouched == CAudioSettings());

  m_db.DeleteActiveDSPSettings(item);
  EXPECT_FALSE(m_db.GetActiveDSPSettings(item, read));
  EXPECT_TRUE(m_db.DeleteActiveDSPSettings());
  EXPECT_EQ(Rows{}, Sql("SELECT id FROM settings"));
  // Stores a row again, as EraseActiveDSPSettings would otherwise have nothing to remove.
  m_db.SetActiveDSPSettings(item, settings);
  m_db.EraseActiveDSPSettings();
  EXPECT_EQ(Rows{}, Sql("SELECT id FROM settings"));
}

// Uses a database that was not opened: calls that return an id give -1 and the others false, with
// no exception.
TEST(ActiveAEDSPDatabaseClosed, EveryOperationFails)
{
  CActiveAEDSPDatabase db;
  dsptest::CRecord record;
  CActiveAEDSPMode mode(Info(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1, "Gain"), 3);
  CAudioSettings settings;
  const CFileItem item("/media/film.mkv", false);
  EXPECT_EQ(-1, db.GetAudioDSPAddonId("x"));
  EXPECT_EQ(-1, db.Persist(record));
  EXPECT_FALSE(db.AddUpdateMode(mode));
  EXPECT_EQ(-1, db.GetModeId(mode));
  EXPECT_FALSE(db.UpdateMode(2, true, 3, 1, 0));
  EXPECT_FALSE(db.DeleteModes());
  EXPECT_FALSE(db.GetActiveDSPSettings(item, settings));
}

// Repeats the main paths on a MySQL-type server, where the SQL dialect and the escaping can differ
// from SQLite. The database is made by the class's own Update, without the database manager.
class ActiveAEDSPDatabaseOnMysql : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(dbtest::MysqlServer().Running()) << dbtest::MysqlServer().ErrorLog();
    m_settings = dbtest::MysqlOn(dbtest::MysqlServer());
    m_settings.name = dbtest::TestDatabaseName();
    // Removes what an interrupted earlier run may have left under this name, so the test starts
    // with new tables.
    dbtest::MysqlServer().Query("DROP DATABASE IF EXISTS " + m_settings.name);
  }
  void TearDown() override
  {
    // TearDown runs even when SetUp stopped because there was no server, so it asks before sending
    // a query.
    if (dbtest::MysqlServer().Running())
      dbtest::MysqlServer().Query("DROP DATABASE IF EXISTS " + m_settings.name);
  }
  std::string Query(const std::string& sql)
  {
    return dbtest::MysqlServer().Query(sql, m_settings.name);
  }
  CDbConnectionSettings m_settings;
};

TEST_F(ActiveAEDSPDatabaseOnMysql, StoresAndReadsBack)
{
  CActiveAEDSPDatabase db;
  ASSERT_TRUE(db.Update(m_settings));

  dsptest::CRecord record;
  const int addonId = db.Persist(record);
  EXPECT_GT(addonId, 0);
  EXPECT_EQ(addonId, db.GetAudioDSPAddonId(record.id));

  CActiveAEDSPMode gain(Info(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1, "Gain 'loud'"), addonId);
  const int id = gain.AddUpdate(db);
  EXPECT_GT(id, 0);
  CActiveAEDSPMode pre(Info(AE_DSP_MODE_TYPE_PRE_PROCESS, 1, "Delay"), addonId);
  EXPECT_GT(pre.AddUpdate(db), id);
  // Places the mode at 2 and disables it. Registering it again below must bring both values back
  // into the new object, as on SQLite.
  EXPECT_TRUE(db.UpdateMode(AE_DSP_MODE_TYPE_MASTER_PROCESS, false, addonId, 1, 2));
  CActiveAEDSPMode again(Info(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1, "Gain"), addonId);
  EXPECT_EQ(id, again.AddUpdate(db));
  EXPECT_EQ(2, again.ModePosition());
  EXPECT_FALSE(again.IsEnabled());
  // One line for each row, with tabs between the columns. The gain keeps position 2 and 0 for
  // disabled, and its name is now the plain "Gain" from the second registration.
  EXPECT_EQ("2\t2\t0\tGain\n1\t-1\t0\tDelay\n",
            Query("SELECT iType, iPosition, bIsEnabled, sAddonModeName FROM modes ORDER BY "
                  "idMode"));

  const CFileItem item("/media/it's here/film.mkv", false);
  CAudioSettings settings;
  settings.masterStreamType = 1;
  settings.masterStreamBase = 0;
  settings.masterProcess[1][0] = 8;
  db.SetActiveDSPSettings(item, settings);
  CAudioSettings read;
  ASSERT_TRUE(db.GetActiveDSPSettings(item, read));
  EXPECT_EQ(8, read.masterProcess[1][0]);
}

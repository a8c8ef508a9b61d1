// The item properties of an addons:// listing through the program's wiring:
// the setter one listing shares gives each item what the per-item slot
// gives it, from the installed add-on, the database's offer or the record.
#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/test/AddonTestFolders.h"
#include "application/lib/MessengerServices.h"
#include "core/LocalizedStringServices.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "filesystem/addons/AddonsDirectoryServices.h"
#include "items/FileItem.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ShippedStrings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace
{

// Fills two items from each record, one through the setter that listingItemProperties() returns
// and one through setItemProperties(), and compares them key by key. SetUp() replaces the
// messenger and string services and puts one add-on on disk before it wires the add-ons and starts
// the database manager and then the add-on manager; TearDown() stops those two in reverse order.
// The test adds a second add-on that exists only as a repository's offer in the database. Since
// the two have different ids and summaries, the summary shows which source answered.
class AddonListingPropertiesTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal assertion in the base SetUp() returns from that function only, so without this check
    // the rest would run on a half-prepared fixture.
    if (HasFatalFailure())
      return;
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
    m_strings.Update([](LocalizedStringServices& strings) {
      strings.getLocalizedString = [](uint32_t id) { return testsupport::ShippedEnglish(id); };
    });
    for (const char* folder : {"master/Database", "home/addons/plugin.installed", "vrin/addons"})
      std::filesystem::create_directories(Path(folder));
    testsupport::WriteFile(
        Path("home/addons/plugin.installed/addon.xml"),
        addonstest::Descriptor("plugin.installed",
                               "<extension point=\"vrin.python.pluginsource\" "
                               "library=\"default.py\"><provides>video</provides></extension>"
                               "<extension point=\"vrin.addon.metadata\"><summary>Installed one"
                               "</summary><platform>all</platform></extension>",
                               "2.0.0"));
    // The folders and the descriptor are on disk by now, so the add-on manager finds
    // plugin.installed there when Init() runs below.
    WireAddons();
    CDatabaseManager::GetInstance().Initialize(false);
    ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().Init());
  }
  void TearDown() override
  {
    ADDON::CAddonMgr::GetInstance().DeInit();
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  // As members these outlast TearDown(), so the replaced services are still in place while the
  // managers shut down.
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
  testsupport::CScopedServices<LocalizedStringServices> m_strings;
};

TEST_F(AddonListingPropertiesTest, OneSetterPerListingGivesWhatEachItemAlone)
{
  ADDON::AddonProps offer("plugin.offered", ADDON::ADDON_PLUGIN, "1.5.0", "1.0.0");
  offer.name = "Offered";
  offer.summary = "Offered one";
  offer.path = "http://127.0.0.1/plugin.offered-1.5.0.zip";
  CAddonDatabase database;
  ASSERT_TRUE(database.Open());
  // A result of 0 or less counts as failure and ends the test here, as the plugin.offered case
  // needs the stored row.
  ASSERT_GT(database.AddRepository("repository.test",
                                   {ADDON::CAddonMgr::GetInstance().AddonFromProps(offer)}, "sum",
                                   ADDON::AddonVersion("1.0.0")),
            0);
  database.Close();

  struct Case
  {
    const char* id;
    const char* version;
    const char* summary;
  };
  const Case cases[] = {
      {"plugin.installed", "2.0.0", "Installed one"},
      {"plugin.offered", "1.5.0", "Offered one"},
      // A version nobody has: what the record says, no summary.
      {"plugin.offered", "9.0.0", ""},
      {"plugin.unknown", "1.0.0", ""},
  };
  const auto services = GetServices<AddonsDirectoryServices>();
  // Taken once, after the offer is stored, and reused for all the records. Anything it carried
  // over from one record to the next would show: plugin.offered 9.0.0 comes right after 1.5.0 and
  // must not get "Offered one".
  const auto setter = services->listingItemProperties();
  ASSERT_TRUE(setter);
  for (const Case& c : cases)
  {
    AddonRecord record;
    record.id = c.id;
    record.name = c.id;
    record.type = ADDON::ADDON_PLUGIN;
    record.version = c.version;
    CFileItem shared;
    CFileItem alone;
    setter(record, shared);
    services->setItemProperties(record, alone);
    // Summary and version are checked against fixed texts as well, because the comparison below
    // would also pass if both ways were wrong alike.
    EXPECT_EQ(c.summary, shared.GetProperty("Addon.Summary").asString()) << c.id << c.version;
    EXPECT_EQ(c.version, shared.GetProperty("Addon.Version").asString()) << c.id << c.version;
    for (const char* key : {"Addon.ID", "Addon.Name", "Addon.Version", "Addon.Summary",
                            "Addon.Path", "Addon.Type", "Addon.Broken"})
      EXPECT_EQ(alone.GetProperty(key).asString(), shared.GetProperty(key).asString())
          << c.id << c.version << " " << key;
  }
}

} // namespace

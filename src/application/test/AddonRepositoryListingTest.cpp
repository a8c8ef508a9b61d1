// A repository's listing through the program's wiring: the installed
// repository is found by its type and its stored offers give the type
// folders a plug-in source belongs to.
#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "addons/test/AddonTestFolders.h"
#include "application/ServiceWiring.h"
#include "application/lib/MessengerServices.h"
#include "core/LocalizedStringServices.h"
#include "database/DatabaseManager.h"
#include "filesystem/Directory.h"
#include "filesystem/addons/AddonsDirectory.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ShippedStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Each test runs against a repository that exists only as a descriptor on disk and offers written
// straight into the add-on database, so the listing is checked without a server behind the
// descriptor's addresses. The path under test runs from the stored offers through the directory
// code to the labels.
class AddonRepositoryListingTest : public testsupport::LoadedSettingsTest
{
protected:
  // Runs once, ahead of the first SetUp, so the table entries each test replaces there go on top
  // of the program's wiring.
  static void SetUpTestSuite()
  {
    WireServices();
    XFILE::RegisterBuiltinProtocols();
    XFILE::CAddonsDirectory::Register();
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function; without this check the
    // set-up would carry on regardless.
    if (HasFatalFailure())
      return;
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
    m_strings.Update([](LocalizedStringServices& strings) {
      strings.getLocalizedString = [](uint32_t id) { return testsupport::ShippedEnglish(id); };
    });
    // The folders and the descriptor have to be on disk before the managers below start, as the
    // add-on manager's Init is what makes the repository known as installed.
    std::filesystem::create_directories(Path("master/Database"));
    std::filesystem::create_directories(Path("home/addons/repository.test"));
    testsupport::WriteFile(
        Path("home/addons/repository.test/addon.xml"),
        addonstest::Descriptor("repository.test",
                               "<extension point=\"vrin.addon.repository\" name=\"Test\"><dir>"
                               "<info compressed=\"false\">http://127.0.0.1:9/addons.xml</info>"
                               "<checksum>http://127.0.0.1:9/addons.xml.md5</checksum>"
                               "<datadir zip=\"true\">http://127.0.0.1:9/data</datadir>"
                               "</dir></extension>" +
                                   std::string(addonstest::AllPlatforms())));
    CDatabaseManager::GetInstance().Initialize(false);
    ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().Init());
  }
  void TearDown() override
  {
    // Taken down in the reverse order of SetUp: the add-on manager goes while the databases are
    // still up, and the base fixture goes last.
    ADDON::CAddonMgr::GetInstance().DeInit();
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  // The repository's stored offers, as its check leaves them.
  static void Offer(const std::vector<ADDON::AddonPtr>& offers)
  {
    CAddonDatabase database;
    // A fatal assertion leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(database.Open());
    ASSERT_GT(
        database.AddRepository("repository.test", offers, "sum", ADDON::AddonVersion("1.0.0")), 0);
  }

  // Gives the labels in listing order. A failed listing is recorded and the test goes on, since
  // ASSERT_TRUE cannot be used in a function that returns a value.
  static std::vector<std::string> Labels(const std::string& path)
  {
    CFileItemList items;
    EXPECT_TRUE(XFILE::CDirectory::GetDirectory(path, items, "", 0)) << path;
    std::vector<std::string> labels;
    for (int i = 0; i < items.Size(); ++i)
      labels.push_back(items[i]->GetLabel());
    return labels;
  }

  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
  testsupport::CScopedServices<LocalizedStringServices> m_strings;
};

TEST_F(AddonRepositoryListingTest, PluginSourcesShowUnderTheirContentsAndAsPlugins)
{
  const auto plugin = [](const std::string& id, const std::string& provides) {
    const ADDON::PluginInfoPtr plugin = addonstest::Plugin(addonstest::Descriptor(
        id, "<extension point=\"vrin.python.pluginsource\" library=\"default.py\"><provides>" +
                provides + "</provides></extension>" + addonstest::AllPlatforms()));
    // The plug-in source is written first in the descriptor, so the front extension is the one the
    // add-on is made from.
    return ADDON::CAddonMgr::GetInstance().Factory(&plugin->extensions.front());
  };
  ASSERT_NO_FATAL_FAILURE(
      Offer({plugin("plugin.video.alpha", "video"), plugin("plugin.both", "audio video")}));

  const std::string video = testsupport::ShippedEnglish(1037);
  const std::string music = testsupport::ShippedEnglish(1038);
  const std::string plugins = testsupport::ShippedEnglish(24005);
  // Two offers make three folders: "video" and "audio video" both lead to video, the second also
  // to music, and both are plug-ins. A folder shows once however many offers share it, and the
  // order counts here.
  EXPECT_EQ((std::vector<std::string>{plugins, video, music}), Labels("addons://repository.test/"));
  // With one repository the repositories' folder is its listing.
  EXPECT_EQ((std::vector<std::string>{plugins, video, music}), Labels("addons://repos/"));

  struct Case
  {
    const char* path;
    std::vector<std::string> listed;
  } cases[] = {
      {"addons://repository.test/vrin.addon.video/", {"plugin.video.alpha", "plugin.both"}},
      {"addons://repository.test/vrin.addon.audio/", {"plugin.both"}},
      {"addons://repository.test/vrin.python.pluginsource/", {"plugin.video.alpha", "plugin.both"}},
  };
  for (const Case& c : cases)
  {
    // Both sides are sorted, so the order within a folder is left open, while a missing, extra or
    // doubled add-on still fails.
    std::vector<std::string> listed = Labels(c.path);
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> wanted = c.listed;
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(wanted, listed) << c.path;
  }
}

} // namespace

#pragma once

// Scraper add-ons written into the user's add-on folder at test time and
// made by the program's add-on manager after the program's wiring, over the
// program's settings, a video library in a folder of the test's own, and
// the shipped English strings.

#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/scrapers/Scraper.h"
#include "addons/scrapers/ScrapersWiring.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ShippedStrings.h"
#include "testsupport/TempFolder.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabaseWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace scraperstest
{

// One bool and one text setting, the server the pages come from.
inline std::string ServerSettings(const std::string& server)
{
  return "<settings><category label=\"128\">"
         "<setting id=\"plot\" type=\"bool\" label=\"1\" default=\"true\"/>"
         "<setting id=\"server\" type=\"text\" label=\"2\" default=\"" +
         server + "\"/></category></settings>";
}

class CScraperTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    for (const char* root : {"home/addons", "vrin/addons", "vrinbin/addons", "temp"})
      std::filesystem::create_directories(Path(root));
    CSpecialPaths::SetVrinBinPath(Path("vrinbin") + "/");
    WireSettings();
    WireVideo();
    WireVideoDatabase();
    WireAddons();
    WireScrapers();
    CAdvancedSettings::GetInstance().Initialize();
    CDatabaseManager::GetInstance().Initialize(false);
    m_strings.Update([](LocalizedStringServices& table) {
      table.getLocalizedString = [](uint32_t id) { return testsupport::ShippedEnglish(id); };
    });
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  }

  void TearDown() override
  {
    ADDON::CAddonMgr::GetInstance().DeInit();
    LoadedSettingsTest::TearDown();
  }

  // Writes the add-on into home/addons/<id>: the extension's attributes,
  // its dependencies ("<import .../>" lines), the scraper document and the
  // settings definition ("" for none).
  std::string AddScraper(const std::string& id, const std::string& point,
                         const std::string& attributes = "", const std::string& imports = "",
                         const std::string& document = "", const std::string& settings = "",
                         const std::string& library = "scraper.xml")
  {
    const std::string folder = "home/addons/" + id + "/";
    Write(folder + "addon.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addon id=\"" + id +
              "\" version=\"1.0.0\" name=\"" + id + "\" provider-name=\"Tester\"><requires>" +
              imports + "</requires><extension point=\"" + point + "\" library=\"" + library +
              "\" " + attributes +
              "/><extension point=\"vrin.addon.metadata\"><platform>all</platform>"
              "<summary lang=\"en_GB\">Test</summary></extension></addon>");
    if (!document.empty())
      Write(folder + library, document);
    if (!settings.empty())
      Write(folder + "resources/settings.xml", settings);
    return Path(folder);
  }

  // The manager scans the folders again.
  void Rescan()
  {
    ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
    manager.DeInit();
    ASSERT_TRUE(manager.Init());
  }

  ADDON::ScraperPtr Installed(const std::string& id)
  {
    ADDON::AddonPtr addon;
    ADDON::CAddonMgr::GetInstance().GetAddon(id, addon, ADDON::ADDON_UNKNOWN, false);
    return std::dynamic_pointer_cast<ADDON::CScraper>(addon);
  }

  testsupport::CTempFolder m_databaseFolder{"pemtar-scraper-db"};
  dbtest::CScopedDatabaseFolder m_databases{m_databaseFolder};
  testsupport::CScopedServices<LocalizedStringServices> m_strings;
};

} // namespace scraperstest

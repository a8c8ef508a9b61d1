// A context-menu add-on's script, started from its entry through the
// program's wiring, gets the item its entry was chosen for.

#include "addons/AddonMgr.h"
#include "application/ApplicationServices.h"
#include "application/ServiceWiring.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "items/FileItem.h"
#include "scripting/Scripting.h"
#include "scripting/VNPython.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace
{

class ContextMenuScriptTest : public settingstest::ShippedSettingsTest
{};

TEST_F(ContextMenuScriptTest, AChosenEntryRunsItsScriptWithItsItem)
{
  // The process entry's and the application's start-up of the scripts.
  WireServices();
  StartScripting();
  GetServices<ApplicationServices>()->registerPythonHandler();
  // The runtime ends once idle for its time; the test's clock lets it.
  static std::atomic<unsigned> now{1000000};
  VNPython::Get().SetClock([] { return now.load(); });
  if (!GetServices<ContextMenuServices>()->executeAsync.IsFilled())
    GTEST_SKIP() << "no script invoker hands a context-menu script its item yet: the scripts' "
                    "list item does not exist";
  const std::string marker = Path("chosen.txt");
  Write("home/addons/context.chosen/addon.xml",
        "<addon id=\"context.chosen\" version=\"1.0.0\" name=\"Chosen\">"
        "<extension point=\"mivo.context.item\"><menu id=\"chosen.menu\"><label>Chosen</label>"
        "<item library=\"chosen.py\"><label>Write it</label><visible>true</visible></item>"
        "</menu></extension>"
        "<extension point=\"vrin.addon.metadata\"><platform>all</platform></extension></addon>");
  Write("home/addons/context.chosen/chosen.py",
        "import os, sys\nli = sys.listitem\nseen = li.getLabel() + '|' + li.getfilename()\n"
        "li.setLabel('changed by the script')\n"
        // Written whole, then named: the test reads it once it exists.
        "open(r'" +
            marker +
            ".part', 'w').write(seen)\n"
            "os.rename(r'" +
            marker + ".part', r'" + marker + "')\n");
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  manager.DeInit();
  ASSERT_TRUE(manager.Init());
  ADDON::AddonPtr addon;
  ASSERT_TRUE(manager.GetAddon("context.chosen", addon, ADDON::ADDON_CONTEXT_ITEM));
  ADDON::OnPostInstall(addon, false, false);

  const auto item = std::make_shared<CFileItem>("/media/chosen film.mkv", false);
  item->SetLabel("Chosen film");
  CContextMenuButtons buttons;
  CContextMenuManager::Get().AddVisibleItems(item, buttons,
                                             CContextMenuItem::CreateGroup("", "", "chosen.menu"));
  ASSERT_EQ(1u, buttons.size());
  EXPECT_TRUE(CContextMenuManager::Get().OnClick(buttons[0].first, item));
  EXPECT_TRUE(testsupport::Eventually([&] { return std::filesystem::exists(marker); }));
  std::ifstream in(marker);
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ("Chosen film|/media/chosen film.mkv", written.str());
  // The script had its own copy.
  EXPECT_EQ(item->GetLabel(), "Chosen film");
  ADDON::OnPreUnInstall(addon);
  manager.DeInit();
  // The stop waits for the script's thread.
  GetServices<ApplicationServices>()->stopScripts();
  now += 100000;
  VNPython::Get().DoHousekeeping();
}

} // namespace

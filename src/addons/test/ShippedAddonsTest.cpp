/*
 * Scans the real add-on folder of the program and checks it as a whole: it reads without warnings,
 * holds the ids listed, yields an add-on for each record and satisfies each import from within the
 * shipped set. The records go into a map by id first, so imports resolve whatever the scan order.
 */
#include "addons/AddonMgr.h"
#include "addons/DescriptorIndexer.h"
#include "addons/test/AddonTestFolders.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace ADDON;

namespace
{

// Every add-on the program ships reads, is made, and finds each add-on it
// imports at a version high enough.
TEST(ShippedAddonsTest, ReadAndResolveTheirImports)
{
  addonstest::CAddonFolders folders;
  CDescriptorIndexer framework;
  framework.Init();
  int status = -1;
  auto context = framework.CreateContext(status);
  size_t errors = 0;
  // Stricter than counting errors: whatever is logged from warning level up fails the test, with
  // its own text as the message.
  context->RegisterLogger(
      [&](int, const std::string& message, const std::string&) {
        ADD_FAILURE() << message;
        ++errors;
      },
      PluginLogWarning);
  context->RegisterPluginCollection(PEMTAR_DATA_DIR "/addons");
  context->ScanPlugins(1);
  std::map<std::string, PluginInfoPtr> shipped;
  for (const PluginInfoPtr& plugin : context->GetPluginsInfo(status))
    shipped[plugin->identifier] = plugin;
  EXPECT_EQ(0u, errors);
  for (const char* id : {"skin.pemtar", "resource.language.en_gb", "resource.uisounds.pemtar",
                         "screensaver.vrin.builtin.dim", "screensaver.vrin.builtin.black",
                         "vrin.addon", "vrin.gui", "vrin.python", "vrin.metadata"})
    EXPECT_TRUE(shipped.count(id)) << id;
  EXPECT_FALSE(AddonVersion(shipped.at("vrin.python")->version) < AddonVersion("2.0"));

  for (const auto& [id, plugin] : shipped)
  {
    const AddonPtr addon = CAddonMgr::GetInstance().GetAddonFromDescriptor(plugin.get(), "");
    ASSERT_TRUE(addon) << id;
    // Without an extension there is nothing to take a type from, so ADDON_UNKNOWN is expected.
    if (plugin->extensions.empty())
    {
      EXPECT_EQ(ADDON_UNKNOWN, addon->Type()) << id;
    }
    for (const CPluginImport& import : plugin->imports)
    {
      ASSERT_TRUE(shipped.count(import.pluginId)) << id << " imports " << import.pluginId;
      // Not less than, so a shipped version equal to the one asked for is enough.
      EXPECT_FALSE(AddonVersion(shipped.at(import.pluginId)->version) <
                   AddonVersion(import.version))
          << id << " imports " << import.pluginId << " " << import.version;
    }
  }
}

} // namespace

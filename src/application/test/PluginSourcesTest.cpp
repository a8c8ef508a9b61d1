#include "application/AddonLookup.h"
#include "application/ServiceWiring.h"
#include "filesystem/Directory.h"
#include "filesystem/addons/AddonsDirectory.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "testsupport/AddonFixtures.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

// Plug-ins and scripts installed in a folder of their own, listed by the
// add-on browser with the program's wiring.
class PluginSourcesTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    WireServices();
    XFILE::RegisterBuiltinProtocols();
    // As the process entry does.
    XFILE::CAddonsDirectory::Register();
  }

  void SetUp() override
  {
    // Each add-on stands for one case. The one with a capital "Video" and the one without any
    // provides element must appear in no listing, as neither counts as providing something.
    Install("plugin.video.both", "vrin.python.pluginsource", "<provides>video audio</provides>");
    Install("plugin.music.only", "vrin.python.pluginsource", "<provides>audio</provides>");
    Install("plugin.capital", "vrin.python.pluginsource", "<provides>Video</provides>");
    Install("plugin.nothing", "vrin.python.pluginsource", "");
    Install("script.tool", "vrin.python.script", "");
    ADDON::SetAddonLookup(
        std::make_shared<ADDON::CAddonManagerLookup>(std::vector<std::string>{m_addons.Folder()}));
  }

  // The lookup is process-wide and names a folder belonging to this fixture, so it is withdrawn
  // before the fixture goes.
  void TearDown() override { ADDON::SetAddonLookup(nullptr); }

  // The provides text goes into the extension as it is, so an empty string leaves that element out
  // altogether.
  void Install(const std::string& id, const std::string& point, const std::string& provides)
  {
    testsupport::WriteAddonFile(m_addons / (id + "/addon.xml"),
                                "<addon id=\"" + id + "\" version=\"1.0.0\" name=\"" + id +
                                    "\"><extension point=\"" + point + "\" library=\"main.py\">" +
                                    provides + "</extension>" + testsupport::MetadataExtension() +
                                    "</addon>");
  }

  // The paths of the add-ons listed, without the "more" entry.
  static std::set<std::string> Listed(const std::string& content)
  {
    CFileItemList items;
    XFILE::CDirectory::GetDirectory("addons://sources/" + content, items, "", 0);
    // A set makes the comparison independent of the order in which the browser lists things.
    std::set<std::string> paths;
    for (int i = 0; i < items.Size(); ++i)
    {
      const std::string& path = items[i]->GetPath();
      if (path.rfind("plugin://", 0) == 0 || path.rfind("script://", 0) == 0)
        paths.insert(path);
    }
    return paths;
  }

  testsupport::CTempFolder m_addons{"pemtar-plugin-sources"};
};

// A plug-in that provides two kinds is listed under both, with the chosen kind added as
// content_type, while one that provides a single kind keeps its plain path.
TEST_F(PluginSourcesTest, TheBrowserListsSourcesUnderWhatTheyProvide)
{
  struct Case
  {
    const char* content;
    std::set<std::string> listed;
  } cases[] = {
      {"video", {"plugin://plugin.video.both/?content_type=video"}},
      {"audio", {"plugin://plugin.video.both/?content_type=audio", "plugin://plugin.music.only/"}},
      {"image", {}},
      {"executable", {"script://script.tool"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.listed, Listed(c.content)) << c.content;
}

} // namespace

/*
 * Builds small add-on descriptors in memory or on disk and checks what the add-on manager makes of
 * them, or that it makes nothing. Extension text goes through Make, which wraps it in a descriptor
 * and asks the manager for an add-on, and KindOf then reduces the result to a value that tables
 * can compare. The fixture works on the process-wide manager, so the creators registered before
 * the first test stay in force for the later ones. Reading an index or an add-on folder needs an
 * initialised manager, so those tests also try the calls before Init and expect failure.
 */
#include "addons/AddonMgr.h"

#include "addons/DescriptorIndexer.h"
#include "addons/test/AddonTestFolders.h"
#include "core/VRINTinyXML.h"
#include "testsupport/LogCapture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace ADDON;
using addonstest::AllPlatforms;
using addonstest::Descriptor;
using addonstest::Plugin;

namespace
{

// What a kind's creator makes in these tests: the base add-on, marked.
class CRegisteredKind : public CAddon
{
public:
  using CAddon::CAddon;
};

class AddonFactoryTest : public ::testing::Test
{
protected:
  // Runs once for the suite, before its first test. The four types listed here come back as
  // CRegisteredKind, while a type left out, such as the one behind vrin.pvrclient, shows what the
  // manager makes without a registered creator.
  static void SetUpTestSuite()
  {
    for (const TYPE type : {ADDON_SKIN, ADDON_VISUALIZATION, ADDON_SCREENSAVER, ADDON_REPOSITORY})
      CAddonMgr::GetInstance().RegisterAddonCreator(
          type, [](const CPluginExtension* ext) { return std::make_shared<CRegisteredKind>(ext); },
          [](const AddonProps& props) { return std::make_shared<CRegisteredKind>(props); });
  }

  // Returns null both when the descriptor yields no plugin and when the manager declines to make
  // an add-on, so Made::Nothing doesn't tell the two apart. The extension under test is placed
  // before the platform text, and the empty point name asks for no extension in particular.
  AddonPtr Make(const std::string& id, const std::string& extensions)
  {
    const PluginInfoPtr plugin = Plugin(Descriptor(id, extensions + AllPlatforms()));
    return plugin ? m_manager.GetAddonFromDescriptor(plugin.get(), "") : nullptr;
  }

  CAddonMgr& m_manager = CAddonMgr::GetInstance();
  // The framework builds a new fixture for each test, so this object is set up again every time,
  // unlike the manager above.
  addonstest::CAddonFolders m_folders;
};

enum class Made
{
  Nothing,
  Base,
  Library,
  Registered
};

// Base is what remains after the other checks: a non-null add-on that is neither a registered kind
// nor a library. It doesn't prove that the object is exactly a CAddon.
Made KindOf(const AddonPtr& addon)
{
  if (!addon)
    return Made::Nothing;
  if (dynamic_cast<CRegisteredKind*>(addon.get()))
    return Made::Registered;
  if (dynamic_cast<CAddonLibrary*>(addon.get()))
    return Made::Library;
  return Made::Base;
}

TEST_F(AddonFactoryTest, MakesTheClassOfEachType)
{
  // The expectations fit a Linux build: library_linux lets vis.a be made, while library_windx or a
  // plain library alone does not. Case matters in places: "s.PY" still counts as a Python
  // screensaver and the built-in screensaver id matches in capitals, but
  // "AudioEncoder.vrin.builtin.flac" is turned down where the lower-case id is accepted.
  struct Case
  {
    const char* id;
    const char* extension;
    Made made;
  } cases[] = {
      {"skin.a", "<extension point=\"vrin.gui.skin\"/>", Made::Registered},
      {"vis.a", "<extension point=\"vrin.player.musicviz\" library_linux=\"v.so\"/>",
       Made::Registered},
      {"pvr.a", "<extension point=\"vrin.pvrclient\" library_linux=\"p.so\"/>", Made::Base},
      {"script.a", "<extension point=\"vrin.python.script\"/>", Made::Base},
      {"lib.a", "<extension point=\"visualization-library\"/>", Made::Library},
      {"repo.a", "<extension point=\"vrin.addon.repository\"/>", Made::Registered},
      {"ss.a", "<extension point=\"vrin.ui.screensaver\" library_linux=\"s.so\"/>",
       Made::Registered},
      {"ss.py", "<extension point=\"vrin.ui.screensaver\" library=\"s.PY\"/>", Made::Registered},
      {"ss.none", "<extension point=\"vrin.ui.screensaver\" library=\"s.vns\"/>", Made::Nothing},
      {"screensaver.vrin.builtin.dim", "<extension point=\"vrin.ui.screensaver\"/>", Made::Base},
      {"SCREENSAVER.VRIN.BUILTIN.DIM", "<extension point=\"vrin.ui.screensaver\"/>", Made::Base},
      {"audioencoder.vrin.builtin.flac", "<extension point=\"vrin.audioencoder\"/>", Made::Base},
      {"AudioEncoder.vrin.builtin.flac", "<extension point=\"vrin.audioencoder\"/>", Made::Nothing},
      {"vis.windows", "<extension point=\"vrin.player.musicviz\" library=\"v.vis\"/>",
       Made::Nothing},
      {"vis.windx", "<extension point=\"vrin.player.musicviz\" library_windx=\"v.dll\"/>",
       Made::Nothing},
      {"dsp.a", "<extension point=\"mivo.adsp\"/>", Made::Nothing},
      {"video.a", "<extension point=\"vrin.addon.video\"/>", Made::Nothing},
      {"audio.a", "<extension point=\"vrin.addon.audio\"/>", Made::Nothing},
      {"image.a", "<extension point=\"vrin.addon.image\"/>", Made::Nothing},
      {"exec.a", "<extension point=\"vrin.addon.executable\"/>", Made::Nothing},
      {"unknown.a", "<extension point=\"vrin.no.such.point\"/>", Made::Nothing},
      {"plain.a", "", Made::Nothing},
  };
  // The id is printed on failure because every row shares this one check.
  for (const Case& c : cases)
    EXPECT_EQ(c.made, KindOf(Make(c.id, c.extension))) << c.id;

  // A visualisation takes its library name from "library" even where only
  // the platform's library lets it be made.
  const AddonPtr vis = Make("vis.b", "<extension point=\"vrin.player.musicviz\" library=\"a.vis\" "
                                     "library_linux=\"v.so\"/>");
  ASSERT_TRUE(vis);
  EXPECT_EQ("a.vis", vis->Props().libname);
}

TEST_F(AddonFactoryTest, AddOnsWithoutAnExtensionAreMadeFromTheirRecord)
{
  // Make would add the platform text, and with it a descriptor without other extensions gives
  // nothing, as the plain.a row shows. The descriptor is therefore built directly here.
  const PluginInfoPtr plugin = Plugin(Descriptor("vrin.gui", "", "5.10.0"));
  const AddonPtr addon = m_manager.GetAddonFromDescriptor(plugin.get(), "");
  // Stops the test on a null add-on, since the next checks dereference it.
  ASSERT_EQ(Made::Base, KindOf(addon));
  EXPECT_EQ(ADDON_UNKNOWN, addon->Type());
  EXPECT_EQ("5.10.0", addon->Version().asString());
  // Naming a point the descriptor lacks gives null; there is no fallback to the bare record.
  EXPECT_FALSE(m_manager.GetAddonFromDescriptor(plugin.get(), "vrin.gui.skin"));
  EXPECT_FALSE(m_manager.GetAddonFromDescriptor(nullptr, ""));
}

TEST_F(AddonFactoryTest, PicksTheExtensionOfThePointAskedFor)
{
  const PluginInfoPtr plugin = Plugin(
      Descriptor("multi", std::string(AllPlatforms()) + "<extension point=\"vrin.python.script\"/>"
                                                        "<extension point=\"vrin.service\"/>"
                                                        "<extension point=\"vrin.addon.video\"/>"));
  // With no point named, the script extension wins: it comes before the service, and the platform
  // text ahead of it is not chosen.
  EXPECT_EQ(ADDON_SCRIPT, m_manager.GetAddonFromDescriptor(plugin.get(), "")->Type());
  EXPECT_EQ(ADDON_SERVICE, m_manager.GetAddonFromDescriptor(plugin.get(), "vrin.service")->Type());
  // This point is declared in the descriptor but has no add-on to make, whereas the skin point
  // below is not declared at all. Both end in null.
  EXPECT_FALSE(m_manager.GetAddonFromDescriptor(plugin.get(), "vrin.addon.video"));
  EXPECT_FALSE(m_manager.GetAddonFromDescriptor(plugin.get(), "vrin.gui.skin"));
}

TEST_F(AddonFactoryTest, WeatherAddOnsNeedTheScriptingApi2)
{
  // The import's version decides: 2.0 and 2.25.0 pass, 1.9.9 fails, and a missing import is
  // refused just like one that is too old.
  struct Case
  {
    const char* imports;
    bool made;
  } cases[] = {
      {"<requires><import addon=\"vrin.python\" version=\"2.0\"/></requires>", true},
      {"<requires><import addon=\"vrin.python\" version=\"2.25.0\"/></requires>", true},
      {"<requires><import addon=\"vrin.python\" version=\"1.9.9\"/></requires>", false},
      {"", false},
  };
  for (const Case& c : cases)
  {
    // A new capture per row keeps counts apart; otherwise the refusal of the 1.9.9 row would still
    // be counted in the row after it.
    testsupport::CLogCapture log;
    const AddonPtr addon = Make("weather.a", std::string(c.imports) +
                                                 "<extension point=\"vrin.python.weather\"/>");
    EXPECT_EQ(c.made, addon != nullptr) << c.imports;
    EXPECT_EQ(c.made ? 0u : 1u,
              log.Count("ADDON::CAddonMgr::Factory: Weather add-ons for api < 2.0 unsupported "
                        "(weather.a)"))
        << log.Text();
  }
}

TEST_F(AddonFactoryTest, CreatesUserFoldersInsideTheUserData)
{
  struct Case
  {
    const char* path;
    bool created;
    // Where the path leads once ".." is resolved, relative to the test root. For example,
    // "profile/addon_data/../escape" becomes "profile/escape", which is still in the profile but
    // outside addon_data, and so is refused.
    const char* real;
  } cases[] = {
      {"special://profile/addon_data/a/cache", true, "profile/addon_data/a/cache"},
      {"special://home/media/a", true, "home/media/a"},
      {"special://profile/addon_data/../escape", false, "profile/escape"},
      {"special://home/../outside", false, "outside"},
      {"special://vrin/addons/x", false, "vrin/addons/x"},
  };
  for (const Case& c : cases)
  {
    testsupport::CLogCapture log;
    const AddonPtr addon = Make(
        "script.dirs", std::string("<extension point=\"vrin.python.script\"><settings><userdirs>"
                                   "<userdir path=\"") +
                           c.path + "\"/></userdirs></settings></extension>");
    // The add-on is made all the same.
    EXPECT_TRUE(addon) << c.path;
    // Looks at the disk as well as the log, so a refused path must also have left no directory at
    // the place it resolves to.
    EXPECT_EQ(c.created, std::filesystem::is_directory(m_folders.Root("") + c.real)) << c.path;
    EXPECT_EQ(c.created ? 0u : 1u, log.Count("CAddonMgr::CheckUserDirs: Refused directory"))
        << log.Text();
  }
  EXPECT_FALSE(m_manager.CheckUserDirs(nullptr));
}

TEST_F(AddonFactoryTest, ReadsTheAddOnsOfARepositoryIndex)
{
  // Index entries are descriptors without their declaration.
  auto entry = [](const std::string& id) {
    const std::string text = Descriptor(
        id, std::string("<extension point=\"vrin.python.script\"/>") + AllPlatforms());
    // Cuts the text just past the first "?>", because an XML declaration may not appear inside
    // another document. Descriptor has to supply one: without it, find returns npos, and adding 2
    // wraps round to 1, dropping the first character.
    return text.substr(text.find("?>") + 2);
  };
  // Of the four children, the add-on without an id and the element with another name are passed
  // over without failing the call, which leaves two add-ons.
  const std::string index =
      "<addons>" + entry("script.one") +
      "<addon version=\"1.0\"><extension point=\"vrin.python.script\"/></addon>" + "<other/>" +
      entry("script.two") + "</addons>";
  CVRINTinyXML document;
  ASSERT_TRUE(document.Parse(index, TIXML_ENCODING_UTF8)) << document.ErrorDesc() << index;
  VECADDONS addons;
  // Without the framework there is no context to read them with.
  CAddonMgr stopped(std::make_unique<CDescriptorIndexer>());
  EXPECT_FALSE(stopped.AddonsFromRepoXML(document.RootElement(), addons));
  // Gives the shared manager the context that the stopped one above lacks.
  ASSERT_TRUE(m_manager.Init());
  EXPECT_TRUE(m_manager.AddonsFromRepoXML(document.RootElement(), addons));
  // Must hold before the list is indexed below.
  ASSERT_EQ(2u, addons.size());
  EXPECT_EQ("script.one", addons[0]->ID());
  EXPECT_EQ("script.two", addons[1]->ID());
  EXPECT_EQ("", addons[0]->Path());
  EXPECT_FALSE(m_manager.AddonsFromRepoXML(nullptr, addons));

  AddonPtr one;
  // The first "addon" child is the script.one entry, so a single element can be read without going
  // through the whole index.
  EXPECT_TRUE(m_manager.LoadAddonDescriptionFromMemory(
      document.RootElement()->FirstChildElement("addon"), one));
  EXPECT_EQ("script.one", one->ID());
  EXPECT_FALSE(m_manager.LoadAddonDescriptionFromMemory(nullptr, one));
}

TEST_F(AddonFactoryTest, LoadsTheDescriptionOfAFolder)
{
  // A manager of its own starts uninitialised, whatever other tests have done to the shared one.
  CAddonMgr manager(std::make_unique<CDescriptorIndexer>());
  AddonPtr addon;
  EXPECT_FALSE(manager.LoadAddonDescription("special://home/addons/script.x", addon));
  ASSERT_TRUE(manager.Init());
  m_folders.AddAddon("home", "script.x",
                     Descriptor("script.x", std::string("<extension point=\"vrin.python.script\" "
                                                        "library=\"go.py\"/>") +
                                                AllPlatforms()));
  ASSERT_TRUE(manager.LoadAddonDescription("special://home/addons/script.x", addon));
  EXPECT_EQ(m_folders.Root("home") + "addons/script.x/go.py", addon->LibPath());
  EXPECT_FALSE(manager.LoadAddonDescription("special://home/addons/none", addon));
}

} // namespace

/*
 * Builds add-on records from descriptor text and from hand-filled properties, and compares what
 * comes out with expected values. Descriptor text goes through Plugin(), which returns plug-in
 * data tied to a folder; a record is then made from the plug-in itself or from its first
 * extension. The other tests fill an AddonProps and usually wrap it in a CAddon before asking for
 * paths or versions. The fixture is built anew for each test, so the special paths and the locale
 * are in place before a record is made. The serialization test hands its JSON to python3, so a
 * separate reader judges it.
 */
#include "addons/Addon.h"

#include "addons/AddonMgr.h"
#include "addons/DescriptorIndexer.h"
#include "addons/test/AddonTestFolders.h"
#include "core/JsonWriter.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>
#include <string>

using namespace ADDON;
using addonstest::Descriptor;

namespace
{

// Reads the text twice. The first read, through the indexer's context, only decides whether the
// text is accepted: a failure gives null. The second gives the result, because only ReadDescriptor
// takes the folder that later prefixes fanart and changelog. The indexer is static, so the calls
// share one.
PluginInfoPtr Plugin(const std::string& text, const std::string& folder = "/addons/a")
{
  static CDescriptorIndexer framework;
  framework.Init();
  int status = -1;
  auto context = framework.CreateContext(status);
  const PluginInfoPtr read = context->LoadPluginDescriptorFromMemory(text, status);
  if (!read)
    return nullptr;
  // As if read from its folder.
  std::string error;
  CVRINTinyXML document;
  document.Parse(text, TIXML_ENCODING_UTF8);
  return CDescriptorIndexer::ReadDescriptor(document.RootElement(), folder, error);
}

class AddonTest : public ::testing::Test
{
protected:
  // No test names this member; its constructor does the work, creating the special roots and
  // setting the locale to en_GB.
  addonstest::CAddonFolders m_folders;
};

TEST_F(AddonTest, RecordFromAnExtension)
{
  // Without metadata the icon stays a bare "icon.png", while fanart and changelog are already
  // joined to the folder. The second row turns all three off with "true". The third has "TRUE",
  // "yes" and "1", and its files stay as in the first row.
  struct Case
  {
    const char* metadata;
    const char* icon;
    const char* fanart;
    const char* changelog;
    const char* summary;
    const char* license;
    const char* broken;
    const char* language;
  } cases[] = {
      {"", "icon.png", "/addons/a/fanart.jpg", "/addons/a/changelog.txt", "", "", "", ""},
      {"<extension point=\"vrin.addon.metadata\"><summary>s</summary><license>GPL</license>"
       "<broken>gone</broken><language>en de</language><noicon>true</noicon>"
       "<nofanart>true</nofanart><nochangelog>true</nochangelog></extension>",
       "", "", "", "s", "GPL", "gone", "en de"},
      {"<extension point=\"mivo.addon.metadata\"><noicon>TRUE</noicon><nofanart>yes</nofanart>"
       "<nochangelog>1</nochangelog></extension>",
       "icon.png", "/addons/a/fanart.jpg", "/addons/a/changelog.txt", "", "", "", ""},
  };
  for (const Case& c : cases)
  {
    // The script extension comes before the metadata, so extensions[0] is the script and decides
    // the type. The version has an epoch and a revision to show that both survive the trip into
    // the record.
    const PluginInfoPtr plugin = Plugin(Descriptor(
        "a", std::string("<extension point=\"vrin.python.script\"/>") + c.metadata, "2:1.0-3"));
    ASSERT_TRUE(plugin);
    const AddonProps props(&plugin->extensions[0]);
    EXPECT_EQ("a", props.id);
    EXPECT_EQ(ADDON_SCRIPT, props.type);
    EXPECT_EQ("2:1.0-3", props.version.asString());
    EXPECT_EQ("Tester", props.author);
    EXPECT_EQ(c.icon, props.icon) << c.metadata;
    EXPECT_EQ(c.fanart, props.fanart) << c.metadata;
    EXPECT_EQ(c.changelog, props.changelog) << c.metadata;
    EXPECT_EQ(c.summary, props.summary);
    EXPECT_EQ(c.license, props.license);
    EXPECT_EQ(c.broken, props.broken);
    // at() throws on a missing key, so count() goes first and a missing language compares as empty
    // text.
    EXPECT_EQ(c.language, props.extrainfo.count("language") ? props.extrainfo.at("language") : "");
  }
}

TEST_F(AddonTest, RecordsFromAPlugInFromPropsAndCopies)
{
  // "b" is imported twice, first with version 1.2 and then with 9. The checks below expect two
  // dependencies and version 1.2, so the first import of an id wins.
  const PluginInfoPtr plugin = Plugin(Descriptor(
      "a",
      "<backwards-compatibility abi=\"0.5\"/><requires><import addon=\"b\" version=\"1.2\"/>"
      "<import addon=\"c\" optional=\"true\"/><import addon=\"b\" version=\"9\"/></requires>"));
  // Made from the whole plug-in, not from an extension, the record has no type, and so no icon,
  // profile folder or settings either.
  CAddon fromPlugin(plugin.get());
  EXPECT_EQ(ADDON_UNKNOWN, fromPlugin.Type());
  EXPECT_EQ("", fromPlugin.Props().icon);
  EXPECT_EQ("", fromPlugin.Profile());
  EXPECT_FALSE(fromPlugin.MayHaveSettings());
  EXPECT_TRUE(fromPlugin.CheckedStrings());
  EXPECT_EQ("0.5", fromPlugin.MinVersion().asString());
  ASSERT_EQ(2u, fromPlugin.GetDeps().size());
  EXPECT_TRUE(AddonVersion("1.2") == fromPlugin.GetDependencyVersion("b"));
  // The second half of a dependency entry is its optional flag.
  EXPECT_TRUE(fromPlugin.GetDeps().at("c").second);
  // An id that is not among the dependencies gives version 0.0.0, not an error.
  EXPECT_TRUE(AddonVersion("0.0.0") == fromPlugin.GetDependencyVersion("none"));

  // An empty minimum version reads back as 0.0.0, just as AddonVersion parses empty text.
  AddonProps props("script.x", ADDON_SCRIPT, "1.0", "");
  EXPECT_EQ("0.0.0", props.minversion.asString());
  props.path = "/addons/script.x";
  CAddon fromProps(props);
  EXPECT_EQ("special://profile/addon_data/script.x/", fromProps.Profile());
  EXPECT_EQ("special://profile/addon_data/script.x/settings.xml", fromProps.UserSettingsPath());
  // With no library name set, LibPath() falls back to the default for the type. The stored name
  // stays empty, as the next check shows.
  EXPECT_EQ("/addons/script.x/default.py", fromProps.LibPath());
  EXPECT_EQ("", fromProps.Props().libname);
  EXPECT_TRUE(fromProps.MayHaveSettings());

  props.libname = "main.py";
  // The source is a temporary that is gone after this statement, so the clone has to stand on its
  // own in the checks that follow.
  const AddonPtr clone = CAddon(props).Clone();
  EXPECT_EQ("/addons/script.x/main.py", clone->LibPath());
  EXPECT_EQ("special://profile/addon_data/script.x/", clone->Profile());
  clone->Props().name = "changed";
  EXPECT_EQ("", fromProps.Name());
}

TEST_F(AddonTest, IconsJoinTheFolderUnlessFull)
{
  struct Case
  {
    const char* icon;
    const char* full;
  } cases[] = {
      {"icon.png", "/addons/a/icon.png"},
      {"resources/icon.png", "/addons/a/resources/icon.png"},
      {"http://host/icon.png", "http://host/icon.png"},
      {"special://home/x.png", "special://home/x.png"},
      {"/abs/x.png", "/abs/x.png"},
      {"C:x.png", "C:x.png"},
      {"\\\\server\\x.png", "\\\\server\\x.png"},
  };
  for (const Case& c : cases)
  {
    AddonProps props("a", ADDON_SKIN, "1.0", "1.0");
    props.path = "/addons/a";
    props.icon = c.icon;
    EXPECT_EQ(c.full, CAddon(props).Icon()) << c.icon;
  }
}

TEST_F(AddonTest, MeetsVersionBetweenMinimumAndVersion)
{
  // Both ends of the range count: 1.0 and 2.0 are met. "2.0.1" lies above the version, and
  // "1.0~rc" lies below the minimum because a tilde sorts before the end of the text.
  const CAddon addon(AddonProps("a", ADDON_SCRIPT, "2.0", "1.0"));
  for (const auto& [version, meets] :
       std::initializer_list<std::pair<const char*, bool>>{{"1.0", true},
                                                           {"1.5", true},
                                                           {"2.0", true},
                                                           {"0.9", false},
                                                           {"2.0.1", false},
                                                           {"1.0~rc", false}})
    EXPECT_EQ(meets, addon.MeetsVersion(AddonVersion(version))) << version;
}

TEST_F(AddonTest, LibraryNamesByType)
{
  // Whether a library attribute is taken depends on the type: the skin and the language resource
  // ignore it. The visualization falls back to library_linux, but "library" wins when both are
  // given. The service does not use library_linux, and library_windx leaves the PVR client without
  // a name.
  struct Case
  {
    const char* point;
    const char* attributes;
    const char* libname;
  } cases[] = {
      {"vrin.python.script", "library=\"run.py\"", "run.py"},
      {"vrin.python.script", "", ""},
      {"vrin.gui.skin", "library=\"x.xml\"", ""},
      {"vrin.metadata.scraper.movies", "library=\"m.xml\"", "m.xml"},
      {"mivo.resource.language", "library=\"x\"", ""},
      {"vrin.player.musicviz", "library_linux=\"vis.so\"", "vis.so"},
      {"vrin.player.musicviz", "library=\"a.vis\" library_linux=\"vis.so\"", "a.vis"},
      {"vrin.pvrclient", "library_windx=\"p.dll\"", ""},
      {"vrin.python.module", "library=\"lib\"", "lib"},
      {"vrin.service", "library_linux=\"s.so\"", ""},
  };
  for (const Case& c : cases)
  {
    const PluginInfoPtr plugin = Plugin(Descriptor("a", std::string("<extension point=\"") +
                                                            c.point + "\" " + c.attributes + "/>"));
    CAddon addon(&plugin->extensions[0]);
    EXPECT_EQ(c.libname, addon.Props().libname) << c.point << " " << c.attributes;
  }
  // Here libname is empty, so LibPath() has to supply the file name by type. A type without a
  // default, such as ADDON_RESOURCE_IMAGES, gives just the folder with its slash, "/p/".
  for (const auto& [type, name] :
       std::initializer_list<std::pair<TYPE, const char*>>{{ADDON_SKIN, "skin.xml"},
                                                           {ADDON_SCREENSAVER, "default.vns"},
                                                           {ADDON_RESOURCE_IMAGES, ""},
                                                           {ADDON_SCRAPER_LIBRARY, "default.xml"}})
  {
    AddonProps props("a", type, "1.0", "");
    props.path = "/p";
    EXPECT_EQ(*name ? std::string("/p/") + name : "/p/", CAddon(props).LibPath()) << type;
  }
}

// python3's json module reads what the writer wrote and checks it member by
// member.
TEST_F(AddonTest, SerializesEveryMember)
{
  if (!testsupport::HaveTool("python3"))
    GTEST_SKIP() << "python3 is not installed";
  AddonProps props("a", ADDON_SCRIPT_WEATHER, "1:2.0-1", "1.0");
  props.name = "A";
  props.path = "/addons/a";
  props.icon = "resources/icon.png";
  props.fanart = "http://h/f.jpg";
  // "vrin.python" goes in before "b", yet the script expects "b" first: the list is written in
  // order of id, and Python compares lists by position.
  props.dependencies.emplace("vrin.python", std::make_pair(AddonVersion("2.1"), false));
  props.dependencies.emplace("b", std::make_pair(AddonVersion("0.1"), true));
  props.extrainfo["language"] = "en";
  props.stars = 4;
  CVariant value;
  props.Serialize(value);
  // Set only after the first Serialize(), so one record covers both forms: "broken" is the boolean
  // false while the text is empty, and the text itself once there is one.
  props.broken = "why";
  CVariant brokenValue;
  props.Serialize(brokenValue);

  // Has to live until python3 has finished, since the script and both JSON files lie in it.
  testsupport::CTempFolder folder("pemtar-serialize");
  testsupport::WriteFile(folder.Path("plain.json"), CJsonWriter::Write(value, true));
  testsupport::WriteFile(folder.Path("broken.json"), CJsonWriter::Write(brokenValue, true));
  // Comparing the sorted keys catches a missing member as well as an extra one. Types are compared
  // too because Python treats False as equal to 0, so a number in place of a boolean would
  // otherwise pass. A failed assert ends python3 with a non-zero code.
  const std::string check = R"(
import json, sys
plain = json.load(open(sys.argv[1]))
broken = json.load(open(sys.argv[2]))
keys = ["addonid", "type", "version", "minversion", "name", "license", "summary",
        "description", "path", "libname", "author", "source", "icon", "thumbnail",
        "disclaimer", "changelog", "fanart", "dependencies", "broken", "extrainfo", "rating"]
assert sorted(plain) == sorted(keys), sorted(plain)
expected = {"addonid": "a", "type": "vrin.python.weather", "version": "1:2.0-1",
            "minversion": "1.0", "name": "A", "license": "", "summary": "", "description": "",
            "path": "/addons/a", "libname": "", "author": "", "source": "",
            "icon": "/addons/a/resources/icon.png", "thumbnail": "/addons/a/resources/icon.png",
            "disclaimer": "", "changelog": "", "fanart": "http://h/f.jpg",
            "dependencies": [{"addonid": "b", "version": "0.1", "optional": True},
                             {"addonid": "vrin.python", "version": "2.1", "optional": False}],
            "broken": False, "extrainfo": [{"key": "language", "value": "en"}], "rating": 4}
for key in keys:
    assert plain[key] == expected[key] and type(plain[key]) == type(expected[key]), key
assert broken["broken"] == "why"
)";
  testsupport::WriteFile(folder.Path("check.py"), check);
  // The order of the arguments matters: the script takes the plain record as argv[1] and the
  // broken one as argv[2].
  EXPECT_EQ(0, testsupport::RunTool({"python3", folder.Path("check.py"), folder.Path("plain.json"),
                                     folder.Path("broken.json")}));
}

} // namespace

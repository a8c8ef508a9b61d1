/*
 * Checks how an add-on's settings are loaded, changed, saved and shared between objects, and how
 * its strings are looked up. Defaults come from resources/settings.xml in the add-on's folder, and
 * the user's values from a file under addon_data in the profile are laid over them; a save writes
 * the merged result back there. Most tests build a CAddon straight from a record over temporary
 * folders, and read the saved file with xmllint so that the program's own reader does not vouch
 * for its writer. The last test goes through the manager and the wired services instead.
 */
#include "addons/Addon.h"

#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/test/AddonTestFolders.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "filesystem/protocols/AddonServices.h"
#include "settings/Settings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace ADDON;

namespace
{

// Gives values to a, b and pass only. An empty default is still a value, so pass counts, while
// nodefault has none. The setting named loose lies outside the categories and is ignored because
// there are categories.
const char* const Definition =
    "<settings>"
    "<category label=\"1\"><setting id=\"a\" type=\"text\" default=\"alpha\"/>"
    "<setting id=\"nodefault\" type=\"text\"/></category>"
    "<setting id=\"loose\" default=\"ignored\"/>"
    "<category label=\"2\"><setting id=\"b\" type=\"number\" default=\"2\"/>"
    "<setting id=\"pass\" type=\"text\" option=\"hidden\" default=\"\"/></category>"
    "</settings>";

class AddonSettingsTest : public ::testing::Test
{
protected:
  // An add-on folder under home/addons with the given resources/settings.xml
  // ("" for none), and the record of a script add-on in it.
  AddonProps Addon(const std::string& id, const std::string& definition)
  {
    const std::filesystem::path folder = m_folders.Root("home") + "addons/" + id;
    std::filesystem::create_directories(folder / "resources");
    if (!definition.empty())
      testsupport::WriteFile(folder / "resources/settings.xml", definition);
    AddonProps props(id, ADDON_SCRIPT, "1.0", "");
    // The path ends in a slash, since file names such as "resources/settings.xml" are appended to
    // it directly.
    props.path = folder.string() + "/";
    return props;
  }

  // Only works out where the file should be and creates nothing, so tests may also use it to check
  // that no file was written.
  std::filesystem::path UserFile(const std::string& id) const
  {
    return std::filesystem::path(m_folders.Root("profile")) / "addon_data" / id / "settings.xml";
  }

  void WriteUserFile(const std::string& id, const std::string& content) const
  {
    std::filesystem::create_directories(UserFile(id).parent_path());
    testsupport::WriteFile(UserFile(id), content);
  }

  // What xmllint reads as the value of one setting of the written file.
  static std::string Stored(const std::filesystem::path& file, const std::string& id)
  {
    // The id is pasted between double quotes in the XPath, so it must not contain one. A setting
    // that is not in the file gives an empty string, just like one with an empty value.
    std::string output;
    testsupport::RunToolForOutput(
        {"xmllint", "--xpath", "string(//setting[@id=\"" + id + "\"]/@value)", file.string()},
        output, true);
    while (!output.empty() && output.back() == '\n')
      output.pop_back();
    return output;
  }

  addonstest::CAddonFolders m_folders;
};

TEST_F(AddonSettingsTest, DefaultsAndUserValues)
{
  struct Case
  {
    const char* name;
    const char* definition;
    const char* user; // "" for no user file
    // Settings to ask for and the values expected; an empty text stands both for an empty value
    // and for no value.
    std::map<std::string, std::string> expected;
    // False when the user's file adds no value of its own, as in the last case, where the setting
    // has no value attribute.
    bool hasUserSettings;
  } cases[] = {
      {"categories only",
       Definition,
       "",
       {{"a", "alpha"}, {"b", "2"}, {"nodefault", ""}, {"loose", ""}},
       false},
      {"root in capitals, loose settings",
       "<Settings><setting id=\"x\" default=\"1\"/><setting id=\"y\" default=\"\"/></Settings>",
       "",
       {{"x", "1"}, {"y", ""}},
       false},
      {"user values over defaults, an unknown id kept",
       Definition,
       "<settings><setting id=\"a\" value=\"mine\"/><setting id=\"gone\" value=\"old\"/>"
       "<setting id=\"b\"/></settings>",
       {{"a", "mine"}, {"b", "2"}, {"gone", "old"}},
       true},
      {"user file in categories",
       Definition,
       "<settings><category><setting id=\"b\" value=\"7\"/></category></settings>",
       {{"a", "alpha"}, {"b", "7"}},
       true},
      {"user file without values",
       Definition,
       "<settings><setting id=\"a\"/></settings>",
       {{"a", "alpha"}},
       false},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    // A separate id for each case means a separate folder and user file, so no case sees the
    // values of another.
    const std::string id = "script.case" + std::to_string(n++);
    const AddonProps props = Addon(id, c.definition);
    if (*c.user != '\0')
      WriteUserFile(id, c.user);
    CAddon addon(props);
    EXPECT_TRUE(addon.HasSettings()) << c.name;
    EXPECT_EQ(c.hasUserSettings, addon.HasUserSettings()) << c.name;
    for (const auto& [key, value] : c.expected)
      EXPECT_EQ(value, addon.GetSetting(key)) << c.name << " " << key;
    ASSERT_NE(nullptr, addon.GetSettingsXML()) << c.name;
    // A clone keeps what was loaded.
    const AddonPtr clone = addon.Clone();
    for (const auto& [key, value] : c.expected)
      EXPECT_EQ(value, clone->GetSetting(key)) << c.name << " " << key;
  }
}

TEST_F(AddonSettingsTest, SaveWritesEveryValueAndKeepsUnknownIds)
{
  const AddonProps props = Addon("script.save", Definition);
  WriteUserFile("script.save", "<settings><setting id=\"gone\" value=\"old\"/></settings>");
  {
    CAddon addon(props);
    addon.UpdateSetting("a", "changed & \"quoted\"");
    addon.UpdateSetting("new", "n");
    // A value without a name is ignored; were it kept, the count of settings below would be six.
    addon.UpdateSetting("", "dropped");
    addon.SaveSettings();
    EXPECT_TRUE(addon.HasUserSettings());
  }
  const std::filesystem::path file = UserFile("script.save");
  EXPECT_EQ("changed & \"quoted\"", Stored(file, "a"));
  EXPECT_EQ("2", Stored(file, "b"));
  EXPECT_EQ("old", Stored(file, "gone"));
  EXPECT_EQ("n", Stored(file, "new"));
  std::string count;
  testsupport::RunToolForOutput({"xmllint", "--xpath", "count(/settings/setting)", file.string()},
                                count, true);
  // Five settings: a, b and pass from the definition, gone from the user's old file and new from
  // the update. nodefault and loose have no value and are not written.
  EXPECT_EQ("5\n", count);
  // The values may be passwords; the file is replaced whole, so nothing of
  // the write is left beside it.
  struct stat info = {};
  ASSERT_EQ(0, stat(file.c_str(), &info));
  // The mask leaves only the permission bits: read and write for the owner and nothing for others.
  EXPECT_EQ(0600u, info.st_mode & 0777u);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
    files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(1u, files);

  // A new object reads the file back.
  CAddon again(props);
  EXPECT_EQ("changed & \"quoted\"", again.GetSetting("a"));
  EXPECT_EQ("old", again.GetSetting("gone"));
}

// A script's add-on object registers for reloads while it runs: a save by
// another object of the id (the settings dialog's) reaches it before the
// scripts are told.
TEST_F(AddonSettingsTest, SaveReloadsTheRunningObjectThenTellsTheScripts)
{
  const AddonProps props = Addon("script.running", Definition);
  const AddonPtr running = std::make_shared<CAddon>(props);
  // Makes the running object load its values before the save. Had it not read them yet, it could
  // find the new value in the file later, without a reload.
  EXPECT_EQ("alpha", running->GetSetting("a"));
  std::vector<std::string> told;
  CServiceStore<AddonsServices>::Update([&](AddonsServices& table) {
    table.onSettingsChanged = [&](const std::string& id) {
      // Notes what the running object answers at the moment the scripts are told. If they were
      // told before the reload, this would record "alpha".
      told.push_back(id + "=" + running->GetSetting("a"));
    };
  });
  CAddonMgr& manager = CAddonMgr::GetInstance();
  manager.RegisterSettingsReload(running);
  CAddon dialog(props);
  dialog.UpdateSetting("a", "from the dialog");
  dialog.SaveSettings();
  // The manager is shared by the whole process, so the registration must not stay behind.
  manager.UnregisterSettingsReload(running);
  EXPECT_EQ("from the dialog", running->GetSetting("a"));
  EXPECT_EQ(std::vector<std::string>{"script.running=from the dialog"}, told);

  // Unregistered, it keeps what it has.
  dialog.UpdateSetting("a", "later");
  dialog.SaveSettings();
  EXPECT_EQ("from the dialog", running->GetSetting("a"));
  // The scripts are told of the second save as well, although no object is registered for a reload
  // any more.
  EXPECT_EQ(2u, told.size());
}

TEST_F(AddonSettingsTest, NothingToSaveWritesNothing)
{
  // No definition, and a definition whose settings have no defaults: no
  // values, so no folder and no file.
  for (const char* definition :
       {"", "<settings><category><setting id=\"a\" type=\"text\"/></category></settings>"})
  {
    CAddon addon(Addon("script.empty", definition));
    addon.SaveSettings();
    // Not even the folder above the add-on's own may appear.
    EXPECT_FALSE(std::filesystem::exists(m_folders.Root("profile") + "addon_data")) << definition;
  }
}

TEST_F(AddonSettingsTest, BrokenDefinitions)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  // Neither the setting nor the root is closed, so the file cannot be parsed.
  const AddonProps props = Addon("script.broken", "<settings>\n<setting id=\"a\" default=\"1\">\n");
  CAddon addon(props);
  EXPECT_FALSE(addon.HasSettings());
  EXPECT_EQ("", addon.GetSetting("a"));
  const std::string text = log.Text();
  // HasSettings and GetSetting both needed the definition, but the failed load is remembered and
  // logged only once.
  EXPECT_EQ(1u, testsupport::CountOf(text, "Unable to load: "));
  EXPECT_NE(std::string::npos, text.find("settings.xml, Line ")) << text;
  // Fixed on disk: this object has given up, a new one reads it.
  testsupport::WriteFile(props.path + "resources/settings.xml",
                         "<settings><setting id=\"a\" default=\"1\"/></settings>");
  EXPECT_FALSE(addon.HasSettings());
  EXPECT_EQ("", addon.GetSetting("a"));
  EXPECT_EQ(1u, log.Count("Unable to load: "));
  EXPECT_EQ("1", CAddon(props).GetSetting("a"));

  // Another root is refused, and read by the same object once it is mended.
  const AddonProps other = Addon("script.root",
                                 "<config><setting id=\"a\" default=\"1\"/></config>");
  // A file that parses but has another root is not remembered as failed. The object tries again at
  // each question, so it picks up the mended file below, unlike the unparsable one above.
  CAddon wrongRoot(other);
  EXPECT_FALSE(wrongRoot.HasSettings());
  EXPECT_FALSE(wrongRoot.HasSettings());
  EXPECT_TRUE(log.Has("cannot find root element 'settings'"));
  testsupport::WriteFile(other.path + "resources/settings.xml",
                         "<settings><setting id=\"a\" default=\"1\"/></settings>");
  EXPECT_EQ("1", wrongRoot.GetSetting("a"));

  // A missing definition is no error.
  CAddon none(Addon("script.none", ""));
  EXPECT_FALSE(none.HasSettings());
  EXPECT_FALSE(log.Has("script.none"));
}

TEST_F(AddonSettingsTest, AnIdThatIsNoFolderNameStoresNothing)
{
  AddonProps props = Addon("script.safe", Definition);
  for (const char* id : {"../x", "a/b", "..", ""})
  {
    // Only the id changes. The path still leads to script.safe, so the definition loads and gives
    // "alpha"; what is missing is a place to store values.
    props.id = id;
    CAddon addon(props);
    EXPECT_EQ("", addon.Profile()) << id;
    EXPECT_EQ("alpha", addon.GetSetting("a")) << id;
    addon.UpdateSetting("a", "b");
    addon.SaveSettings();
  }
  std::vector<std::string> written;
  // The whole tree is searched and not just addon_data, because an id like "../x" would put the
  // file elsewhere. The definitions under resources are the only settings.xml files allowed.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folders.Root("")))
  {
    if (entry.path().filename() == "settings.xml" &&
        entry.path().parent_path().filename() != "resources")
      written.push_back(entry.path().string());
  }
  EXPECT_EQ(std::vector<std::string>(), written);
}

TEST_F(AddonSettingsTest, SecretsStayOutOfTheLog)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  const int level = CLog::GetLogLevel();
  // At this level the save leaves a line in the log. Checking that this line is there shows that
  // logging was really on when the secret failed to appear.
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  const AddonProps props = Addon("script.secret", Definition);
  {
    CAddon addon(props);
    addon.UpdateSetting("pass", "hunter2-secret");
    addon.SaveSettings();
  }
  // The value did reach the file, so its absence from the log is not due to a save that never
  // happened.
  EXPECT_EQ("hunter2-secret", CAddon(props).GetSetting("pass"));
  EXPECT_TRUE(log.Has("script.secret")) << "the save is logged at DEBUG";
  // Looks for the first part only, so a shortened secret would be noticed too.
  EXPECT_FALSE(log.Has("hunter2"));
  CLog::SetLogLevel(level);
}

// The strings a test table answers, and what the add-on asked it for.
struct StringRequest
{
  std::string prefix;
  std::string language;
};

class CFixedStrings : public ILocalizedStringTable
{
public:
  // Knows a single id, which lets the test tell a string that is missing from a table that was
  // never loaded.
  std::string Get(uint32_t id) const override { return id == 30000 ? "thirty" : ""; }
};

TEST_F(AddonSettingsTest, StringsAreLookedForOncePerObject)
{
  // Declared before the services, whose function refers to it.
  std::vector<StringRequest> requests;
  testsupport::CScopedServices<LocalizedStringServices> strings;
  strings.Update([&requests](LocalizedStringServices& table) {
    table.loadStringTable =
        [&requests](const std::string& prefix,
                    const std::string& language) -> std::shared_ptr<const ILocalizedStringTable> {
      requests.push_back({prefix, language});
      return std::make_shared<CFixedStrings>();
    };
  });
  // The interface language is read from the program's settings.
  std::filesystem::create_directories(m_folders.Root("vrin") + "system");
  std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                            m_folders.Root("vrin") + "system/settings");
  CSettings::SetComponents({});
  // Closes the settings however the test ends, since a failed ASSERT returns at once. It asks
  // first whether they are open, because Initialize may be what failed.
  struct CLoaded
  {
    ~CLoaded()
    {
      if (CSettings::Get().IsInitialized())
        CSettings::Get().Uninitialize();
    }
  } loaded;
  ASSERT_TRUE(CSettings::Get().Initialize());
  CSettings::Get().SetLoaded();
  ASSERT_TRUE(CSettings::Get().SetString("locale.language", "resource.language.de_de"));

  const AddonProps props = Addon("script.strings", "");
  CAddon addon(props);
  EXPECT_EQ("thirty", addon.GetString(30000));
  EXPECT_EQ("", addon.GetString(30001));
  // Two look-ups, one of them for an id the table lacks, cost a single request: the table is kept,
  // and a missing string does not lead to another load.
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(props.path + "resources/language/", requests[0].prefix);
  EXPECT_EQ("resource.language.de_de", requests[0].language);

  // Cleared strings are not looked for again by the same object; a clone
  // looks for its own.
  addon.ClearStrings();
  EXPECT_EQ("", addon.GetString(30000));
  EXPECT_EQ(1u, requests.size());
  // The clone was made after the strings were cleared, yet it finds them, because it loads a table
  // for itself; that is the second request.
  EXPECT_EQ("thirty", addon.Clone()->GetString(30000));
  EXPECT_EQ(2u, requests.size());

  // An add-on made from a plug-in record has no strings to look for.
  CPluginInfo plugin;
  plugin.identifier = "plain";
  EXPECT_EQ("", CAddon(&plugin).GetString(30000));
  EXPECT_EQ(2u, requests.size());
}

// The add-on folders' look-ups and stores through the program's wiring, over
// the add-ons the manager found.
TEST_F(AddonSettingsTest, FoldersReadAndStoreThroughTheWiring)
{
  const std::filesystem::path folder = m_folders.AddAddon(
      "home", "plugin.video.x",
      addonstest::Descriptor("plugin.video.x",
                             "<extension point=\"vrin.python.pluginsource\" library=\"a.py\">"
                             "<provides>video</provides></extension>" +
                                 std::string(addonstest::AllPlatforms())));
  std::filesystem::create_directories(folder / "resources");
  testsupport::WriteFile(folder / "resources/settings.xml", Definition);
  CAddonMgr& manager = CAddonMgr::GetInstance();
  // The shared manager may still be running from elsewhere in the process, so it is started over
  // to find this test's folders.
  manager.DeInit();
  ASSERT_TRUE(manager.Init());
  WireAddons();
  const auto services = GetServices<AddonServices>();
  EXPECT_EQ("alpha", services->getSetting("plugin.video.x", "a"));
  // An id that is not installed reads as an empty string, and the store for it below is dropped
  // without creating a file.
  EXPECT_EQ("", services->getSetting("plugin.video.none", "a"));
  services->updateSetting("plugin.video.x", "a", "stored");
  services->updateSetting("plugin.video.none", "a", "nowhere");
  EXPECT_EQ("stored", services->getSetting("plugin.video.x", "a"));
  // The store goes through to the user's file and does not stay in memory.
  EXPECT_EQ("stored", Stored(UserFile("plugin.video.x"), "a"));
  EXPECT_FALSE(std::filesystem::exists(UserFile("plugin.video.none")));
  manager.DeInit();
}

} // namespace

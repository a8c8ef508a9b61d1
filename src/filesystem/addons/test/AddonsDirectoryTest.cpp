#include "filesystem/addons/AddonsDirectory.h"

#include "core/LocalizedStringServices.h"
#include "core/SystemClock.h"
#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/DirectoryPromptServices.h"
#include "filesystem/addons/AddonsDirectoryServices.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/protocols/ScriptInvocationServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/Eventually.h"
#include "testsupport/FakeAddonManager.h"
#include "testsupport/LogCapture.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using XFILE::CAddonsDirectory;

namespace
{

// Builds an installed-looking record whose other fields derive from the id: "skin.a" gets the name
// "Name of skin.a" and the path "/home/addons/skin.a/". Expected labels, icons and script paths
// further down rely on these patterns, so a change here shows up in many tests.
AddonRecord Record(const std::string& id, int type, const std::string& version = "1.0.0")
{
  AddonRecord record;
  record.id = id;
  record.name = "Name of " + id;
  record.type = type;
  record.version = version;
  record.path = "/home/addons/" + id + "/";
  record.libPath = record.path + "main.py";
  record.icon = record.path + "icon.png";
  return record;
}

// A record that also provides content. The flag is set for scripts as well as plug-ins, so the
// type alone decides which of the two groups a provider is listed in. In the contents, 2 is found
// under "image" and 4 under "video".
AddonRecord Provider(const std::string& id, int type, std::set<int> contents)
{
  AddonRecord record = Record(id, type);
  record.isPluginSource = true;
  record.providedContents = std::move(contents);
  return record;
}

// The parts of an item that a user sees or follows, copied out so that a whole listing can be
// compared in one expectation. The two operators below let gtest compare vectors of these and
// print them on a mismatch.
struct Listed
{
  std::string path;
  std::string label;
  bool folder;
};

// Keeps the listing's order, so comparing the result also checks how the directory ordered its
// items.
std::vector<Listed> ListedItems(const CFileItemList& items)
{
  std::vector<Listed> listed;
  for (int i = 0; i < items.Size(); ++i)
    listed.push_back({items[i]->GetPath(), items[i]->GetLabel(), items[i]->m_bIsFolder});
  return listed;
}

// For tests where only which items appear, and in what order, matters.
std::vector<std::string> Paths(const CFileItemList& items)
{
  std::vector<std::string> paths;
  for (int i = 0; i < items.Size(); ++i)
    paths.push_back(items[i]->GetPath());
  return paths;
}

bool operator==(const Listed& a, const Listed& b)
{
  return a.path == b.path && a.label == b.label && a.folder == b.folder;
}

std::ostream& operator<<(std::ostream& out, const Listed& listed)
{
  return out << "{" << listed.path << ", " << listed.label << ", " << listed.folder << "}";
}

// Installed add-ons of several types, two repositories, a database that
// knows what each offers, and a repository updater that the tests steer.
class AddonsDirectoryTest : public ::testing::Test
{
protected:
  // Sets up the process-wide parts first (file system wiring, factory registration, cache, vrin
  // path), then the installed add-ons, then the repository offers and the service tables that hand
  // them out.
  void SetUp() override
  {
    testsupport::WireVfs();
    CAddonsDirectory::Register();
    // The directory cache is a singleton, so a listing left there by an earlier test could
    // otherwise answer for this one.
    XFILE::CDirectoryCache::GetInstance().Clear();
    // The special path is process-wide too; the old value is kept for TearDown to put back.
    m_savedVrin = CSpecialPaths::GetPath("vrin");
    CSpecialPaths::SetVrinPath(m_tree.Path("vrin") + "/");

    m_addons.Add(Record("skin.a", 2, "1.0.0"));
    // The second argument installs the add-on disabled. Its listings then show status #24023.
    m_addons.Add(Record("screensaver.b", 14), false);
    m_addons.Add(Record("scraper.movies", 11));
    // Provides both video and image, which makes its image link need a content_type option;
    // plugin.image.q below provides one content and needs none.
    AddonRecord plugin = Provider("plugin.video.p", 15, {4, 2});
    plugin.dependencies = {"script.module.used"};
    m_addons.Add(plugin);
    m_addons.Add(Provider("plugin.image.q", 15, {2}));
    m_addons.Add(Provider("script.image.s", 5, {2}));
    m_addons.Add(Provider("script.video.t", 5, {4}));
    m_addons.Add(Record("service.run", 18));
    m_addons.Add(Record("service.idle", 18));
    m_addons.Add(Record("pvr.client.off", 3), false);
    m_addons.Add(Record("script.module.used", 32));
    m_addons.Add(Record("script.module.orphan", 32));
    // Its path lies below the vrin folder set above instead of /home/addons. That location marks
    // it as built in and keeps it out of the orphans although nothing depends on it.
    AddonRecord builtIn = Record("script.module.builtin", 31);
    builtIn.path = m_tree.Path("vrin") + "/addons/script.module.builtin/";
    m_addons.Add(builtIn);
    // Needed only by the disabled skin that follows. The pair shows that a disabled add-on still
    // keeps its dependencies from being orphans.
    m_addons.Add(Record("script.module.fordisabled", 31));
    AddonRecord disabledUser = Record("skin.disabled", 2);
    disabledUser.dependencies = {"script.module.fordisabled"};
    m_addons.Add(disabledUser, false);
    AddonRecord repository = Record("repository.one", 16);
    repository.name = "Repo One";
    m_addons.Add(repository);
    m_addonServices.Update([this](AddonServices& table) { table = m_addons.Table(); });

    // The offers are chosen to give one case each: a newer version of an installed add-on, a
    // disabled one, an enabled one of equal version, one that is not installed, and one broken for
    // a stated reason.
    AddonRecord newerSkin = Record("skin.a", 2, "1.1.0");
    newerSkin.broken = "DEPSNOTMET";
    AddonRecord brokenReason = Record("broken.two", 5);
    brokenReason.broken = "needs a newer player";
    m_offers["repository.one"] = {Shared(newerSkin), Shared(Record("screensaver.b", 14)),
                                  Shared(Record("scraper.movies", 11)),
                                  Shared(Record("plugin.video.new", 15)), Shared(brokenReason)};
    // The slots for checking repositories and for a shared property setter stay empty here. So by
    // default no check can be queued, and items get their properties one by one through
    // setItemProperties.
    m_services.Update([this](AddonsDirectoryServices& table) {
      // Matches on the id alone and looks only in repository.one, which is enough for the search
      // test.
      table.searchAddons = [this](const std::string& text) {
        AddonRecords found;
        for (const AddonRecordPtr& addon : m_offers["repository.one"])
        {
          if (addon->id.find(text) != std::string::npos)
            found.push_back(addon);
        }
        return found;
      };
      // Joins the offers in the map's order, by repository id, so repository.one's add-ons come
      // before those of repository.two.
      table.getAllRepositoryAddons = [this] {
        std::lock_guard lock(m_mutex);
        AddonRecords all;
        for (const auto& [id, offered] : m_offers)
          all.insert(all.end(), offered.begin(), offered.end());
        return all;
      };
      // Having no entry in the map stands for a repository that was never checked, which is what
      // false means to the caller. Erasing an entry therefore makes a repository unchecked again,
      // while an empty entry would count as checked with nothing to offer.
      table.getRepositoryAddons = [this](const std::string& id, AddonRecords& addons) {
        std::lock_guard lock(m_mutex);
        const auto found = m_offers.find(id);
        if (found == m_offers.end())
          return false;
        addons.insert(addons.end(), found->second.begin(), found->second.end());
        return true;
      };
      table.setItemProperties = [](const AddonRecord& addon, CFileItem& item) {
        item.SetProperty("Addon.ID", CVariant(addon.id));
        item.SetProperty("Addon.Version", CVariant(addon.version));
      };
      // Records the dialog instead of showing it, as heading and string id, for example "Fresh:
      // 24991", and returns at once as if the user had confirmed.
      table.showOK = [this](const std::string& heading, const CVariant& text) {
        std::lock_guard lock(m_mutex);
        m_dialogs.push_back(heading + ": " + std::to_string(text.asInteger()));
      };
      // A single missing texture is enough to show that a folder gets no thumb when the skin
      // cannot draw it.
      table.hasTexture = [](const std::string& name) {
        return name != "DefaultAddonLookAndFeel.png";
      };
    });
    // Compares with the libPath that Record builds for service.run, so that service counts as
    // running and service.idle does not.
    m_scripts.Update([](ScriptInvocationServices& table) {
      table.isScriptRunning = [](const std::string& path) {
        return path == "/home/addons/service.run/main.py";
      };
    });
  }

  // Runs while the fixture's members, the temporary folder included, still exist. It restores the
  // process-wide path and drops cached listings so that later tests start clean.
  void TearDown() override
  {
    CSpecialPaths::SetVrinPath(m_savedVrin);
    XFILE::CDirectoryCache::GetInstance().Clear();
  }

  // Service tables and listings exchange add-ons as shared pointers to const records, so each
  // offer is a copy that later changes to the local record don't reach.
  static AddonRecordPtr Shared(const AddonRecord& record)
  {
    return std::make_shared<const AddonRecord>(record);
  }

  // Uses a new directory object for each call, past the factory and the cache in front of it.
  // Tests that need state kept between calls, such as a cancel or an answered prompt, hold their
  // own object instead.
  bool List(const std::string& url, CFileItemList& items)
  {
    CAddonsDirectory directory;
    return directory.GetDirectory(CURL(url), items);
  }

  // Returns a copy taken under the lock, because showOK appends on whichever thread runs the
  // listing.
  std::vector<std::string> Dialogs()
  {
    std::lock_guard lock(m_mutex);
    return m_dialogs;
  }

  testsupport::CTempFolder m_tree{"pemtar-addons"};
  std::string m_savedVrin;
  testsupport::CFakeAddonManager m_addons;
  // Guards the offers and dialogs where the service functions use them. It is not recursive, so a
  // function that holds it must not call another that takes it.
  std::mutex m_mutex;
  std::map<std::string, AddonRecords> m_offers;
  std::vector<std::string> m_dialogs;
  // The scoped tables are declared after the data their functions reach through this. Members are
  // destroyed in reverse order, so the tables go first and can't be left pointing at a dead map or
  // mutex.
  testsupport::CScopedServices<AddonServices> m_addonServices;
  testsupport::CScopedServices<AddonsDirectoryServices> m_services;
  testsupport::CScopedServices<ScriptInvocationServices> m_scripts;
  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("#")};
};

// Goes from the root folders through a category to one type, and last to the flat list of
// everything.
TEST_F(AddonsDirectoryTest, UserAddonsByCategoryAndType)
{
  CFileItemList root;
  // Goes through CDirectory rather than List, so it also proves that Register made the factory
  // answer for "addons".
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("addons://user/", root));
  EXPECT_EQ(root.GetLabel(), "#24998");
  EXPECT_EQ(root.GetCacheToDisc(), CFileItemList::CacheType::Never);
  // Types that belong to a category appear only inside it: the scraper gives
  // category.infoproviders, the skins and the screensaver give category.lookandfeel. The others
  // get a folder each, and types with nothing installed get none.
  const std::vector<Listed> expected = {
      {"addons://user/category.infoproviders/", "#24993", true},
      {"addons://user/category.lookandfeel/", "#24997", true},
      {"addons://user/vrin.pvrclient/", "Pretty vrin.pvrclient", true},
      {"addons://user/vrin.python.script/", "Pretty vrin.python.script", true},
      {"addons://user/vrin.python.pluginsource/", "Pretty vrin.python.pluginsource", true},
      {"addons://user/vrin.addon.repository/", "Pretty vrin.addon.repository", true},
      {"addons://user/vrin.service/", "Pretty vrin.service", true},
      {"addons://user/all/", "#593", true},
  };
  EXPECT_EQ(ListedItems(root), expected);
  EXPECT_EQ(root[0]->GetArt("thumb"), "DefaultAddonInfoProvider.png");
  EXPECT_FALSE(root[1]->HasArt("thumb")) << "a texture the skin lacks";
  EXPECT_EQ(root[3]->GetArt("thumb"), "DefaultAddonType5.png");
  EXPECT_FALSE(root[2]->HasArt("thumb")) << "a type without icon";
  // The special sort keeps the item for all at the top of a sorted view, although the listing
  // itself appends it last.
  EXPECT_EQ(root[7]->m_specialSort, SortSpecialOnTop);

  CFileItemList looks;
  ASSERT_TRUE(List("addons://user/category.lookandfeel/", looks));
  EXPECT_EQ(looks.GetLabel(), "#24997");
  EXPECT_EQ(looks.GetProperty("addoncategory").asString(), "#24997");
  EXPECT_EQ(Paths(looks), (std::vector<std::string>{"addons://user/vrin.gui.skin/",
                                                    "addons://user/vrin.ui.screensaver/"}));
  EXPECT_EQ(looks[0]->GetArt("thumb"), "DefaultAddonType2.png");

  m_addons.SetOutdated({"skin.a"});
  CFileItemList skins;
  // Without the trailing slash the URL must still be read as a type to list.
  ASSERT_TRUE(List("addons://user/vrin.gui.skin", skins));
  EXPECT_EQ(skins.GetLabel(), "Pretty vrin.gui.skin");
  EXPECT_EQ(skins.GetProperty("addoncategory").asString(), "Pretty vrin.gui.skin");
  EXPECT_EQ(skins.GetContent(), "addons");
  // Each path is the listing's URL with the type replaced by the add-on's id, so vrin.gui.skin
  // gives way to skin.a. A disabled skin is listed as well.
  EXPECT_EQ(Paths(skins),
            (std::vector<std::string>{"addons://user/skin.a", "addons://user/skin.disabled"}));
  EXPECT_EQ(skins[0]->GetProperty("Addon.Status").asString(), "#24068") << "marked outdated";
  EXPECT_TRUE(skins[0]->GetProperty("Addon.UpdateAvail").asBoolean());
  EXPECT_EQ(skins[1]->GetProperty("Addon.Status").asString(), "#24023");

  CFileItemList all;
  ASSERT_TRUE(List("addons://user/all", all));
  EXPECT_EQ(all.GetLabel(), "#24998");
  // The fixture installs 16 add-ons; the four script.module ones, of types 31 and 32, are
  // dependencies and left out, which leaves 12. Adding an add-on to SetUp changes this count.
  EXPECT_EQ(all.Size(), 12) << "every installed add-on of no dependency type";
  for (int i = 0; i < all.Size(); ++i)
    EXPECT_EQ(all[i]->m_bIsFolder, false);
}

// A script that provides programs is listed under the program add-ons
// alone, not also among the plain scripts, which keep theirs.
TEST_F(AddonsDirectoryTest, AProgramScriptIsListedOnce)
{
  AddonRecord program = Record("script.program.u", 5);
  // The extra type is what moves the script: its main type is still 5, yet it must be listed under
  // vrin.addon.executable and be missing from vrin.python.script.
  program.otherTypes = {28};
  m_addons.Add(program);

  CFileItemList root;
  ASSERT_TRUE(List("addons://user/", root));
  const std::vector<std::string> folders = Paths(root);
  EXPECT_NE(std::find(folders.begin(), folders.end(), "addons://user/vrin.addon.executable/"),
            folders.end());
  CFileItemList programs;
  ASSERT_TRUE(List("addons://user/vrin.addon.executable", programs));
  EXPECT_EQ(Paths(programs), (std::vector<std::string>{"addons://user/script.program.u"}));
  CFileItemList scripts;
  ASSERT_TRUE(List("addons://user/vrin.python.script", scripts));
  EXPECT_EQ(Paths(scripts), (std::vector<std::string>{"addons://user/script.image.s",
                                                      "addons://user/script.video.t"}));
}

// A user with nothing but libraries installed gets a successful, empty listing, not a failure.
TEST_F(AddonsDirectoryTest, NoUserAddonsGiveAnEmptyList)
{
  testsupport::CFakeAddonManager onlyLibraries;
  onlyLibraries.Add(Record("script.module.x", 31));
  // Takes the place of the fixture's add-on table. It is declared after the fake it draws on and
  // so is destroyed before it.
  testsupport::CScopedServices<AddonServices> table(onlyLibraries.Table());
  CFileItemList items;
  EXPECT_TRUE(List("addons://user/", items));
  EXPECT_TRUE(items.IsEmpty()) << "not even the item for all";
}

// Calls ListAddons directly with the offers, so each status follows from comparing an offered
// record with the installed one of the same id.
TEST_F(AddonsDirectoryTest, StatusesOfListedAddons)
{
  CFileItemList items;
  CAddonsDirectory::ListAddons(CURL("addons://repository.one/vrin.gui.skin"),
                               m_offers["repository.one"], items, "Skins");
  EXPECT_EQ(items.GetLabel(), "Skins");
  ASSERT_EQ(items.Size(), 5);
  struct Expected
  {
    const char* path;
    const char* status; // nullptr: none
    bool update;
  };
  // skin.a is offered as 1.1.0 while 1.0.0 is installed, which gives an update. screensaver.b is
  // installed but disabled, scraper.movies is enabled at the same version, and plugin.video.new is
  // not installed and so has no status at all.
  const Expected expected[] = {
      // Newer than the enabled copy: the update wins over its broken mark.
      {"addons://repository.one/skin.a", "#24068", true},
      {"addons://repository.one/screensaver.b", "#24023", false},
      {"addons://repository.one/scraper.movies", "#305", false},
      {"addons://repository.one/plugin.video.new", nullptr, false},
      {"addons://repository.one/broken.two", "#24098", false},
  };
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items[i];
    EXPECT_EQ(item->GetPath(), expected[i].path);
    EXPECT_FALSE(item->m_bIsFolder);
    const std::string status = expected[i].status != nullptr ? expected[i].status : "";
    EXPECT_EQ(item->GetProperty("Addon.Status").asString(), status) << expected[i].path;
    EXPECT_EQ(item->HasProperty("Addon.UpdateAvail"), expected[i].update) << expected[i].path;
  }

  // The mark DEPSNOTMET has a status text of its own, #24049, where a free-text reason such as
  // that of broken.two gives #24098.
  AddonRecord missing = Record("broken.one", 5);
  missing.broken = "DEPSNOTMET";
  CAddonsDirectory::ListAddons(CURL("addons://all/x"), {Shared(missing)}, items, "");
  ASSERT_EQ(items.Size(), 1) << "the items are replaced";
  EXPECT_EQ(items[0]->GetProperty("Addon.Status").asString(), "#24049");
}

// The dependency and orphan listings split the same four libraries: one that nothing needs goes to
// the orphans, and the other three stay with the dependencies.
TEST_F(AddonsDirectoryTest, DependenciesOrphansAndTheManagementView)
{
  CFileItemList dependencies;
  ASSERT_TRUE(List("addons://dependencies/", dependencies));
  EXPECT_EQ(dependencies.GetLabel(), "#24996");
  EXPECT_EQ(Paths(dependencies),
            (std::vector<std::string>{"addons://dependencies/script.module.used",
                                      "addons://dependencies/script.module.builtin",
                                      "addons://dependencies/script.module.fordisabled"}));

  // Built-in add-ons and those only a disabled add-on needs are no orphans.
  CFileItemList orphans;
  ASSERT_TRUE(List("addons://orphaned/", orphans));
  EXPECT_EQ(orphans.GetLabel(), "#24995");
  EXPECT_EQ(Paths(orphans), std::vector<std::string>{"addons://orphaned/script.module.orphan"});

  CFileItemList manage;
  ASSERT_TRUE(List("addons://manage/", manage));
  EXPECT_EQ(manage.GetLabel(), "#24992");
  EXPECT_EQ(ListedItems(manage), (std::vector<Listed>{
                                     {"addons://dependencies/", "#24996", true},
                                     {"addons://orphaned/", "#24995", true},
                                     {"addons://running/", "#24994", true},
                                 }));

  // With no orphans the management view drops that folder, but keeps the dependencies folder even
  // though this set has no dependency either.
  testsupport::CFakeAddonManager noOrphans;
  noOrphans.Add(Record("skin.a", 2));
  testsupport::CScopedServices<AddonServices> table(noOrphans.Table());
  CFileItemList tidy;
  ASSERT_TRUE(List("addons://manage/", tidy));
  EXPECT_EQ(Paths(tidy), (std::vector<std::string>{"addons://dependencies/", "addons://running/"}));
}

TEST_F(AddonsDirectoryTest, DisabledOutdatedAndRunningAddons)
{
  CFileItemList disabled;
  ASSERT_TRUE(List("addons://disabled/vrin.pvrclient", disabled));
  EXPECT_EQ(disabled.GetLabel(), "Pretty vrin.pvrclient");
  EXPECT_EQ(Paths(disabled), std::vector<std::string>{"addons://disabled/pvr.client.off"});
  // A skin is refused although skin.disabled is installed and disabled, so the result depends on
  // the type asked for and not on whether there is something to list. A refused listing must also
  // leave the items empty.
  for (const char* refused : {"addons://disabled/vrin.gui.skin", "addons://disabled/mivo.adsp"})
  {
    CFileItemList items;
    EXPECT_FALSE(List(refused, items)) << refused;
    EXPECT_TRUE(items.IsEmpty()) << refused;
  }

  // With one outdated add-on an item to update them all would add nothing, so the listing holds
  // just the add-on. It appears from two on, as the next step shows.
  m_addons.SetOutdated({"skin.a"});
  CFileItemList one;
  ASSERT_TRUE(List("addons://outdated/", one));
  EXPECT_EQ(one.GetLabel(), "#24043");
  EXPECT_EQ(Paths(one), std::vector<std::string>{"addons://outdated/skin.a"});

  m_addons.SetOutdated({"skin.a", "plugin.video.p"});
  CFileItemList two;
  ASSERT_TRUE(List("addons://outdated/", two));
  ASSERT_EQ(two.Size(), 3);
  EXPECT_EQ(two[2]->GetPath(), "addons://update_all/");
  EXPECT_EQ(two[2]->GetLabel(), "#24122");
  EXPECT_FALSE(two[2]->m_bIsFolder);
  EXPECT_EQ(two[2]->m_specialSort, SortSpecialOnTop);

  CFileItemList running;
  ASSERT_TRUE(List("addons://running/", running));
  EXPECT_EQ(running.GetLabel(), "#24994");
  EXPECT_EQ(Paths(running), std::vector<std::string>{"addons://running/service.run"});
}

// Covers the shortcut for a single repository, the overview of several, the combined listing, and
// a repository that is not installed.
TEST_F(AddonsDirectoryTest, RepositoriesAndWhatTheyOffer)
{
  // A single repository is listed directly.
  CFileItemList single;
  ASSERT_TRUE(List("addons://repos/", single));
  EXPECT_EQ(single.GetLabel(), "Repo One");
  EXPECT_EQ(single.GetProperty("reponame").asString(), "Repo One");
  EXPECT_EQ(Paths(single), (std::vector<std::string>{
                               "addons://repository.one/category.infoproviders/",
                               "addons://repository.one/category.lookandfeel/",
                               "addons://repository.one/vrin.python.script/",
                               "addons://repository.one/vrin.python.pluginsource/",
                           }));

  CFileItemList skins;
  ASSERT_TRUE(List("addons://repository.one/vrin.gui.skin", skins));
  EXPECT_EQ(Paths(skins), std::vector<std::string>{"addons://repository.one/skin.a"});

  AddonRecord second = Record("repository.two", 16);
  second.name = "Repo Two";
  m_addons.Add(second);
  // The offer is entered together with the repository, so it counts as checked and its listing has
  // nothing to wait for.
  m_offers["repository.two"] = {Shared(Record("skin.z", 2))};
  CFileItemList several;
  ASSERT_TRUE(List("addons://repos", several));
  EXPECT_EQ(several.GetLabel(), "#24033");
  EXPECT_EQ(several.GetContent(), "addons");
  EXPECT_EQ(ListedItems(several), (std::vector<Listed>{
                                      {"addons://all/", "#24087", true},
                                      {"addons://repository.one/", "Repo One", true},
                                      {"addons://repository.two/", "Repo Two", true},
                                  }));
  EXPECT_EQ(several[0]->m_specialSort, SortSpecialOnTop);
  EXPECT_EQ(several[1]->GetProperty("Addon.ID").asString(), "repository.one");

  CFileItemList all;
  ASSERT_TRUE(List("addons://all/vrin.gui.skin", all));
  EXPECT_EQ(all.GetProperty("reponame").asString(), "#24087");
  // Both repositories contribute, and the paths keep "all" as host instead of the repository an
  // add-on came from.
  EXPECT_EQ(Paths(all), (std::vector<std::string>{"addons://all/skin.a", "addons://all/skin.z"}));

  // An id that is not installed fails without a dialog, unlike an installed repository whose check
  // did not finish.
  CFileItemList unknown;
  EXPECT_FALSE(List("addons://repository.none/", unknown));
  EXPECT_TRUE(unknown.IsEmpty());
  EXPECT_TRUE(Dialogs().empty());
}

// Without repositories there is nothing to choose between, so the listing succeeds empty and lacks
// even the item for all.
TEST_F(AddonsDirectoryTest, NoRepositoryAtAllIsAnEmptyList)
{
  testsupport::CFakeAddonManager none;
  testsupport::CScopedServices<AddonServices> table(none.Table());
  CFileItemList items;
  EXPECT_TRUE(List("addons://repos/", items));
  EXPECT_TRUE(items.IsEmpty());
}

// Moves the process clock forward for the test, and back at its end.
class CClockOffset
{
public:
  ~CClockOffset() { VrinThreads::test::SetSystemClockOffset(0); }
  // Adds to the earlier advances instead of replacing them, so the faked time only grows during a
  // test.
  void Advance(unsigned int ms)
  {
    m_offset += ms;
    VrinThreads::test::SetSystemClockOffset(m_offset);
  }
  unsigned int Offset() const { return m_offset; }

private:
  unsigned int m_offset = 0;
};

// Time is faked: each wait moves the clock by the slice asked for and returns at once. The full
// minute of waiting is thus checked without spending it, and the test sees exactly how long the
// listing was prepared to wait.
TEST_F(AddonsDirectoryTest, ARepositoryNeverCheckedIsCheckedFirstWithinABound)
{
  AddonRecord fresh = Record("repository.fresh", 16);
  fresh.name = "Fresh";
  m_addons.Add(fresh);
  std::vector<std::string> checks;
  int waits = 0;
  bool finishes = true;
  CClockOffset clock;
  m_services.Update([&](AddonsDirectoryServices& table) {
    table.checkRepository = [&](const AddonRecord& repository, bool progress) {
      checks.push_back(repository.id + (progress ? " with progress" : ""));
      return true;
    };
    table.waitForRepositoryChecks = [&](unsigned int ms) {
      clock.Advance(ms);
      // Far past any bound: ends a listing that would wait for ever.
      if (++waits > 5000)
        return true;
      // The first two waits report that the check is still going, and the third delivers the
      // offers. The listing must therefore go on waiting after a slice that ended without a
      // result.
      if (!finishes || waits < 3)
        return false;
      // The offers are stored before true is returned, because the listing reads them again once
      // it learns that the check has finished.
      std::lock_guard lock(m_mutex);
      m_offers["repository.fresh"] = {Shared(Record("skin.fresh", 2))};
      return true;
    };
  });

  CFileItemList checked;
  ASSERT_TRUE(List("addons://repository.fresh/vrin.gui.skin", checked));
  // One entry shows that the check was queued once and not again for each slice; the missing
  // suffix shows that it was asked for without progress.
  EXPECT_EQ(checks, std::vector<std::string>{"repository.fresh"});
  EXPECT_EQ(Paths(checked), std::vector<std::string>{"addons://repository.fresh/skin.fresh"});
  EXPECT_EQ(checked.GetProperty("reponame").asString(), "Fresh");

  // A check that never finishes holds the listing only so long.
  m_offers.erase("repository.fresh");
  finishes = false;
  testsupport::CLogCapture log;
  // The first listing already moved the clock, so only the difference belongs to this one.
  const unsigned int before = clock.Offset();
  CFileItemList stuck;
  EXPECT_FALSE(List("addons://repository.fresh/", stuck));
  const unsigned int waited = clock.Offset() - before;
  EXPECT_GE(waited, CAddonsDirectory::RepositoryCheckTimeoutMs);
  // The wait may overrun by less than two slices: with 60000 and 100 ms, the time waited must be
  // at least 60000 and below 60200. That takes about 600 waits, far from the 5000 that would end
  // the loop by force.
  EXPECT_LT(waited, CAddonsDirectory::RepositoryCheckTimeoutMs +
                        2 * CAddonsDirectory::RepositoryCheckSliceMs);
  EXPECT_EQ(Dialogs(), std::vector<std::string>{"Fresh: 24991"});
  EXPECT_TRUE(log.Has("repository repository.fresh not checked after 60000 ms")) << log.Text();

  // Without an updater nothing is waited for.
  m_services.Update([](AddonsDirectoryServices& table) {
    table.checkRepository.Reset();
    table.waitForRepositoryChecks.Reset();
  });
  CFileItemList noUpdater;
  EXPECT_FALSE(List("addons://repository.fresh/", noUpdater));
  // The listing still fails and tells the user, which adds a second dialog to the one from the
  // timeout.
  EXPECT_EQ(Dialogs().size(), 2u);
}

// The check here never finishes and the clock is left alone, so the cancel is what should end the
// wait long before the time limit.
TEST_F(AddonsDirectoryTest, ACancelEndsTheWaitForARepositoryCheck)
{
  m_addons.Add(Record("repository.slow", 16));
  std::atomic<int> waits{0};
  m_services.Update([&waits](AddonsDirectoryServices& table) {
    table.checkRepository = [](const AddonRecord&, bool) { return true; };
    table.waitForRepositoryChecks = [&waits](unsigned int) {
      ++waits;
      // A short real sleep keeps the listing thread from spinning through its wait loop while the
      // test thread gets to cancel.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return false;
    };
  });
  CAddonsDirectory directory;
  CFileItemList items;
  std::atomic<bool> done{false};
  // A plain bool is enough: the lister writes it, and the test reads it only after the join.
  bool result = true;
  std::thread lister([&] {
    result = directory.GetDirectory(CURL("addons://repository.slow/"), items);
    done = true;
  });
  // Cancels only once the listing is known to be waiting. An earlier cancel would test a different
  // moment.
  ASSERT_TRUE(testsupport::Eventually([&] { return waits > 0; }));
  directory.CancelDirectory();
  const bool ended = testsupport::Eventually([&] { return done.load(); });
  // A second try, so that the join below has a chance to return and the failure can be reported.
  if (!ended)
    directory.CancelDirectory();
  lister.join();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(result);
  EXPECT_TRUE(Dialogs().empty()) << "the user cancelled, nothing to tell";
}

TEST_F(AddonsDirectoryTest, SearchAsksForTheTextThenLists)
{
  testsupport::CScopedServices<DirectoryPromptServices> prompts;
  std::vector<std::string> headings;
  prompts.Update([&headings](DirectoryPromptServices& table) {
    table.showKeyboard = [&headings](const CVariant& heading, std::string& input) {
      headings.push_back(std::to_string(heading.asInteger()));
      input = "skin";
      return true;
    };
  });
  // One object serves both listings, because the requirement raised by the first and the text the
  // user entered live in it; List would lose them.
  CAddonsDirectory directory;
  CFileItemList items;
  // The first call cannot list without a text. It fails and leaves a request for the keyboard,
  // which ProcessRequirements then carries out, and the second call uses the answer.
  EXPECT_FALSE(directory.GetDirectory(CURL("addons://search/"), items));
  ASSERT_TRUE(directory.ProcessRequirements()) << "the keyboard requirement stays set";
  EXPECT_EQ(headings, std::vector<std::string>{"16017"});
  ASSERT_TRUE(directory.GetDirectory(CURL("addons://search/"), items));
  // The items' own path gains the text, so listing it again repeats the search without asking.
  EXPECT_EQ(items.GetPath(), "addons://search/skin");
  EXPECT_EQ(items.GetLabel(), "#283");
  // Labels in a search start with the type's name, since the results mix types. The item's path
  // has the id in place of the search text.
  EXPECT_EQ(ListedItems(items),
            (std::vector<Listed>{
                {"addons://search/skin.a", "Pretty vrin.gui.skin - Name of skin.a", false}}));

  // A text that is already in the URL is searched for at once.
  CFileItemList direct;
  ASSERT_TRUE(List("addons://search/plugin", direct));
  EXPECT_EQ(Paths(direct), std::vector<std::string>{"addons://search/plugin.video.new"});
}

TEST_F(AddonsDirectoryTest, ContentProvidersPluginsThenScriptsThenMore)
{
  CFileItemList items;
  ASSERT_TRUE(List("addons://sources/image", items));
  EXPECT_EQ(items.GetLabel(), "#24001");
  EXPECT_EQ(items.GetContent(), "addons");
  // plugin.video.p provides two contents, so its link says which one is wanted; plugin.image.q
  // provides one and needs no option. Plug-ins are folders to open, while scripts and the item for
  // more are not.
  EXPECT_EQ(ListedItems(items),
            (std::vector<Listed>{
                {"plugin://plugin.video.p/?content_type=image", "Name of plugin.video.p", true},
                {"plugin://plugin.image.q/", "Name of plugin.image.q", true},
                {"script://script.image.s", "Name of script.image.s", false},
                {"addons://more/image", "#21452", false},
            }));
  const CFileItemPtr more = items[3];
  EXPECT_EQ(more->m_specialSort, SortSpecialOnBottom);
  EXPECT_EQ(more->GetIconImage(), "DefaultAddon.png");
  EXPECT_TRUE(more->IsLabelPreformatted());

  // The same plug-in is found for video too, and the query appends to the caller's list with
  // plug-ins before scripts.
  AddonRecords videos;
  ASSERT_TRUE(CAddonsDirectory::FindContentProviders("video", videos));
  ASSERT_EQ(videos.size(), 2u);
  EXPECT_EQ(videos[0]->id, "plugin.video.p");
  EXPECT_EQ(videos[1]->id, "script.video.t");

  CFileItemList unknown;
  EXPECT_FALSE(List("addons://sources/films", unknown));
  EXPECT_TRUE(unknown.IsEmpty());
}

// Checks the items made for single add-ons, then which URLs count as repository paths.
TEST_F(AddonsDirectoryTest, AddonItemsCarryTheirArtAndProperties)
{
  const std::string fanart = m_tree.Write("fanart.jpg", "jpeg");
  struct Case
  {
    std::string fanart;
    bool kept;
  };
  // A remote fanart is kept without a look at whether it exists, while a local one is kept only if
  // the file is there. An item therefore never points at a missing local picture.
  const Case cases[] = {
      {"http://images.example/fanart.jpg", true},
      {fanart, true},
      {m_tree.Path("missing.jpg"), false},
      {"", false},
  };
  for (const Case& c : cases)
  {
    AddonRecord addon = Record("skin.art", 2);
    addon.fanart = c.fanart;
    const CFileItemPtr item = CAddonsDirectory::MakeAddonItem(Shared(addon), "addons://x/skin.art");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->HasArt("fanart"), c.kept) << c.fanart;
    EXPECT_EQ(item->GetArt("thumb"), "/home/addons/skin.art/icon.png");
    EXPECT_EQ(item->GetLabel(), "Name of skin.art");
    EXPECT_TRUE(item->IsLabelPreformatted());
    EXPECT_EQ(item->GetIconImage(), "DefaultAddon.png");
    EXPECT_EQ(item->GetProperty("Addon.ID").asString(), "skin.art");
  }
  EXPECT_EQ(CAddonsDirectory::MakeAddonItem(nullptr, "addons://x/y"), nullptr);

  const std::pair<const char*, bool> repositoryPaths[] = {
      {"addons://repos/", true},   {"addons://all/", true},
      {"addons://search/x", true}, {"addons://repository.one/", true},
      {"addons://skin.a/", false}, {"addons://user/", false},
      {"addons:///", false},       {"plugin://repository.one/", false},
  };
  for (const auto& [path, isRepository] : repositoryPaths)
    EXPECT_EQ(CAddonsDirectory::IsRepositoryPath(CURL(path)), isRepository) << path;
}

} // namespace

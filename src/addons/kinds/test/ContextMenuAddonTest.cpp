/*
 * Checks how context-menu descriptors turn into menu groups and items. The first three tests make
 * add-ons in memory through the factory, ask the context-menu service for their entries and
 * compare these, in order, as short text lines. The last test writes an add-on into a home folder
 * instead and follows it through the add-on manager into the visible menus, including disabling,
 * enabling and a click.
 */
#include "addons/kinds/ContextMenuAddon.h"

#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/kinds/AddonKindsWiring.h"
#include "addons/test/AddonTestFolders.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "items/FileItem.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ADDON;
using addonstest::AllPlatforms;
using addonstest::Descriptor;

namespace
{

// One entry as a test reads it: a group "g <id> < <parent>: <label>", an
// item "i <parent>: <label> @<library within the add-on>", and whether an
// item shows for a file.
std::string Describe(const CContextMenuItem& entry, const std::string& folder)
{
  if (entry.IsGroup())
    return "g " + entry.GetGroupId() + " < " + entry.GetParent() + ": " + entry.GetLabel();
  // The library is cut out of the entry's text form, between "library=" and ", addon=", so a
  // change to that format breaks the expected lines.
  const std::string text = entry.ToString();
  const std::string key = "library=";
  std::string library = text.substr(text.find(key) + key.size());
  library = library.substr(0, library.find(", addon="));
  // Dropping the add-on's folder keeps the expected text independent of where the add-on lies.
  if (library.rfind(folder, 0) == 0)
    library = library.substr(folder.size());
  const CFileItem file("/media/film.mkv", false);
  return "i " + entry.GetParent() + ": " + entry.GetLabel() + " @" + library +
         (entry.IsVisible(file) ? " shown" : " hidden");
}

class ContextMenuAddonTest : public ::testing::Test
{
protected:
  // Runs once before the suite's tests, because Make relies on the factory knowing the add-on
  // kinds.
  static void SetUpTestSuite() { WireAddonKinds(); }

  // The add-on a descriptor read from memory makes, as the factory makes it.
  static AddonPtr Make(const std::string& id, const std::string& extension)
  {
    const PluginInfoPtr plugin = addonstest::Plugin(Descriptor(id, extension + AllPlatforms()));
    return plugin ? CAddonMgr::GetInstance().GetAddonFromDescriptor(plugin.get(), "") : nullptr;
  }

  std::vector<std::string> Entries(const AddonPtr& addon)
  {
    std::vector<std::string> entries;
    // A null add-on casts to null as well, so a failed Make shows up as a mismatch in the
    // comparison and not as a crash.
    const auto menu = std::dynamic_pointer_cast<CContextMenuAddon>(addon);
    if (!menu)
      return {"not a context-menu add-on"};
    for (const CContextMenuItem& entry : GetServices<ContextMenuServices>()->getItems(*menu))
      entries.push_back(Describe(entry, menu->Path()));
    return entries;
  }

  addonstest::CAddonFolders m_folders;
};

// Covers two descriptor formats. With a menu element, items carry their own library, and one
// lacking visible, label or library is dropped. In the older format the library sits on the
// extension, the first item alone is used, and a missing visible leaves the entry in place but
// hidden. Its parent is matched with letter case counting: "mivo.core.manage" is honoured, while
// "mivo.core.Manage" falls back to the main menu.
TEST_F(ContextMenuAddonTest, DescriptorsBecomeGroupsAndItems)
{
  const auto point = [](const std::string& attributes, const std::string& inner) {
    return "<extension point=\"mivo.context.item\" " + attributes + ">" + inner + "</extension>";
  };
  // Whole lists are compared, so a missing, extra or misplaced entry fails too. Menus are walked
  // depth first, each sub-menu before the items of the menu around it. A menu without an id gets
  // the add-on's ID plus a counter that rises as menus are entered: Top is script.menu1, First 2,
  // its child Inner 3, and Second 4 with parent script.menu1. Top's own item T comes last.
  struct Case
  {
    const char* name;
    std::string extension;
    std::vector<std::string> entries;
  } cases[] = {
      {"the menu beats a top-level item",
       point("", "<item library=\"old.py\"><label>Old</label><visible>true</visible></item>"
                 "<menu id=\"m\"><label>Menu</label>"
                 "<item library=\"a.py\"><label>A</label><visible>true</visible></item></menu>"),
       {"g m < mivo.core.main: Menu", "i m: A @a.py shown"}},
      {"older format, shown in the main menu",
       point("library=\"old.py\"", "<item><label>Old</label><visible>true</visible></item>"
                                   "<item><label>Second</label><visible>true</visible></item>"),
       {"i mivo.core.main: Old @old.py shown"}},
      {"older format without visible is never shown",
       point("library=\"old.py\"", "<item><label>Old</label></item>"),
       {"i mivo.core.main: Old @old.py hidden"}},
      {"older format in the manage menu",
       point("library=\"old.py\"", "<item><label>Old</label><visible>true</visible>"
                                   "<parent>mivo.core.manage</parent></item>"),
       {"i mivo.core.manage: Old @old.py shown"}},
      {"older format, a parent in other letters is the main menu",
       point("library=\"old.py\"", "<item><label>Old</label><visible>true</visible>"
                                   "<parent>mivo.core.Manage</parent></item>"),
       {"i mivo.core.main: Old @old.py shown"}},
      {"older format, any other parent is the main menu",
       point("library=\"old.py\"",
             "<item><label>Old</label><visible>true</visible><parent>elsewhere</parent></item>"),
       {"i mivo.core.main: Old @old.py shown"}},
      {"an item without visible, label or library is dropped",
       point("", "<menu id=\"m\"><label>Menu</label>"
                 "<item library=\"a.py\"><label>A</label></item>"
                 "<item library=\"b.py\"><visible>true</visible></item>"
                 "<item><label>C</label><visible>true</visible></item>"
                 "<item library=\"d.py\"><label>D</label><visible>false</visible></item>"
                 "</menu>"),
       {"g m < mivo.core.main: Menu", "i m: D @d.py hidden"}},
      {"anonymous groups are numbered in document order",
       point("", "<menu><label>Top</label>"
                 "<menu><label>First</label><menu><label>Inner</label></menu></menu>"
                 "<menu><label>Second</label></menu>"
                 "<item library=\"top.py\"><label>T</label><visible>true</visible></item>"
                 "</menu>"),
       {"g script.menu1 < mivo.core.main: Top", "g script.menu2 < script.menu1: First",
        "g script.menu3 < script.menu2: Inner", "g script.menu4 < script.menu1: Second",
        "i script.menu1: T @top.py shown"}},
      {"a sub-menu and its items come before the menu's own items",
       point("", "<menu id=\"top\"><label>Top</label>"
                 "<item library=\"own.py\"><label>Own</label><visible>true</visible></item>"
                 "<menu id=\"sub\"><label>Sub</label>"
                 "<item library=\"in/sub.py\"><label>In</label><visible>true</visible></item>"
                 "</menu></menu>"),
       {"g top < mivo.core.main: Top", "g sub < top: Sub", "i sub: In @in/sub.py shown",
        "i top: Own @own.py shown"}},
  };
  for (const Case& c : cases)
  {
    // The shared ID script.menu is what the generated group names in the expected lists start
    // with; numbering begins at 1 again for each add-on made.
    const AddonPtr addon = Make("script.menu", c.extension);
    ASSERT_NE(nullptr, addon) << c.name;
    EXPECT_EQ(c.entries, Entries(addon)) << c.name;
  }
}

TEST_F(ContextMenuAddonTest, ScriptsOutsideTheAddonAreRefused)
{
  // Capturing starts before the add-on is made, so messages logged while its descriptor is read
  // are counted.
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  // Two of the paths contain a step back from a folder, with different results: "a/../../x.py"
  // enters one folder and climbs two, ending above the add-on, while "a/../in.py" returns to the
  // add-on's own folder and is kept. The other two climb at once or start at the root.
  const AddonPtr addon = Make(
      "script.escape",
      "<extension point=\"mivo.context.item\"><menu id=\"m\"><label>Menu</label>"
      "<item library=\"../../bin/x\"><label>Up</label><visible>true</visible></item>"
      "<item library=\"/usr/bin/x.py\"><label>Root</label><visible>true</visible></item>"
      "<item library=\"a/../../x.py\"><label>Back</label><visible>true</visible></item>"
      "<item library=\"a/../in.py\"><label>In</label><visible>true</visible></item>"
      "</menu></extension>");
  // The accepted library keeps its "a/../" spelling: the path is checked but not rewritten.
  EXPECT_EQ(std::vector<std::string>({"g m < mivo.core.main: Menu", "i m: In @a/../in.py shown"}),
            Entries(addon));
  EXPECT_EQ(3u, log.Count("lies outside the add-on, item dropped"));
  EXPECT_TRUE(log.Has("'../../bin/x'"));

  // The library on the extension is held to the same rule. Its item is dropped but the add-on is
  // still made, hence an empty list and not the "not a context-menu add-on" line.
  const AddonPtr old = Make("script.oldescape",
                            "<extension point=\"mivo.context.item\" library=\"../x.py\">"
                            "<item><label>Old</label><visible>true</visible></item></extension>");
  EXPECT_EQ(std::vector<std::string>(), Entries(old));
  EXPECT_TRUE(log.Has("CContextMenuAddon[script.oldescape]: library '../x.py'"));
}

TEST_F(ContextMenuAddonTest, ARecordMakesAnAddonWithoutItems)
{
  // A record holds no menu elements, so the factory gives an object of the right kind with nothing
  // in it.
  AddonProps props("script.record", ADDON_CONTEXT_ITEM, "1.0.0", "1.0.0");
  const AddonPtr addon = CAddonMgr::GetInstance().AddonFromProps(props);
  EXPECT_EQ(std::vector<std::string>(), Entries(addon));

  // A clone is a plain add-on: the entries stay with the object made from
  // the descriptor.
  const AddonPtr made = Make("script.cloned",
                             "<extension point=\"mivo.context.item\" library=\"old.py\">"
                             "<item><label>Old</label><visible>true</visible></item></extension>");
  // Shows first that the original has its entry, so that the failed cast below says something
  // about the clone alone.
  EXPECT_EQ(1u, Entries(made).size());
  EXPECT_EQ(nullptr, std::dynamic_pointer_cast<CContextMenuAddon>(made->Clone()));
}

// Enabled context-menu add-ons reach the context menus, and leave them when
// disabled, through the manager the program starts.
TEST_F(ContextMenuAddonTest, EnabledAddonsShowInTheContextMenus)
{
  // Declared before the object that uses it, so it is destroyed after it.
  testsupport::CTempFolder databaseFolder{"pemtar-contextmenu"};
  dbtest::CScopedDatabaseFolder databases{databaseFolder};
  WireAddons();
  // The databases are set up before the manager starts, and the add-on is written before Init so
  // that start-up can find it.
  CDatabaseManager::GetInstance().Initialize(true);
  m_folders.AddAddon(
      "home", "context.show",
      Descriptor(
          "context.show",
          "<extension point=\"mivo.context.item\"><menu id=\"show.menu\"><label>Shows</label>"
          "<item library=\"a.py\"><label>Show it</label><visible>true</visible></item>"
          "</menu></extension>" +
              std::string(AllPlatforms())));
  CAddonMgr& manager = CAddonMgr::GetInstance();
  // Other tests in the same process may have used this single manager; stopping it makes Init
  // start afresh with the folders set up above.
  manager.DeInit();
  ASSERT_TRUE(manager.Init());

  // Button ids are left out of the result, so the checks depend on labels and their order alone.
  const auto labels = [](const CContextMenuItem& root) {
    CContextMenuButtons buttons;
    CContextMenuManager::Get().AddVisibleItems(std::make_shared<CFileItem>("/media/a.mkv", false),
                                               buttons, root);
    std::vector<std::string> shown;
    for (const auto& [id, label] : buttons)
      shown.push_back(label);
    return shown;
  };
  // This stand-alone group shares nothing but its id with the one from the descriptor; the id is
  // enough to find the entries below it.
  const CContextMenuItem group = CContextMenuItem::CreateGroup("", "", "show.menu");
  EXPECT_EQ(std::vector<std::string>({"Shows"}), labels(CContextMenuManager::MainGroup));
  EXPECT_EQ(std::vector<std::string>({"Show it"}), labels(group));

  ASSERT_TRUE(manager.DisableAddon("context.show"));
  // The group leaves the main menu along with its item, and no restart of the manager is needed
  // for that or for the return.
  EXPECT_EQ(std::vector<std::string>(), labels(CContextMenuManager::MainGroup));
  ASSERT_TRUE(manager.EnableAddon("context.show"));
  EXPECT_EQ(std::vector<std::string>({"Show it"}), labels(group));

  // Without a script runner a chosen entry runs nothing, and says so.
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  CContextMenuButtons buttons;
  const auto file = std::make_shared<CFileItem>("/media/a.mkv", false);
  CContextMenuManager::Get().AddVisibleItems(file, buttons, group);
  // Has to stop the test on failure, because buttons[0] is read next.
  ASSERT_EQ(1u, buttons.size());
  // The click is resolved by the id that AddVisibleItems put into the button, so the list has to
  // be filled first.
  EXPECT_FALSE(CContextMenuManager::Get().OnClick(buttons[0].first, file));
  EXPECT_EQ(1u, log.Count("no script runner is present"));

  // Shut down in reverse order of start-up: the manager ends while the databases are still open.
  manager.DeInit();
  CDatabaseManager::GetInstance().Deinitialize();
}

} // namespace

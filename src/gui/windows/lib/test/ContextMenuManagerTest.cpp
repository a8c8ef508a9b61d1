#include "gui/windows/lib/ContextMenuManager.h"

#include "gui/InfoBool.h"
#include "gui/windows/lib/ContextMenuItem.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "items/FileItem.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

class CFixedCondition : public INFO::InfoBool
{
public:
  explicit CFixedCondition(bool value) : InfoBool("fixed", 0)
  {
    m_value = value;
    m_listItemDependent = true;
  }
  void Update(const CGUIListItem*) override {}
};

// An add-on as the add-on system will hand it out; the seam reaches it
// through the opaque add-on types.
struct FakeAddon
{
  std::string id;
  std::map<uint32_t, std::string> strings;
  // Without the add-on, which each handed-out copy carries.
  std::vector<CContextMenuItem> entries;
  std::weak_ptr<FakeAddon> self;
};

const FakeAddon& Fake(const void* addon)
{
  return *static_cast<const FakeAddon*>(addon);
}

using Buttons = std::vector<std::pair<unsigned int, std::string>>;

class ContextMenuManagerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_services.Update([this](ContextMenuServices& table) {
      table.getItems = [](const ADDON::CContextMenuAddon& addon) {
        const std::shared_ptr<FakeAddon> owner = Fake(&addon).self.lock();
        std::vector<CContextMenuItem> entries = owner->entries;
        for (CContextMenuItem& entry : entries)
          entry.SetAddon({owner, reinterpret_cast<ADDON::IAddon*>(owner.get())});
        return entries;
      };
      table.getAddonId = [](const ADDON::IAddon& addon) { return Fake(&addon).id; };
      table.getAddonString = [](const ADDON::IAddon& addon, uint32_t id) {
        const auto& strings = Fake(&addon).strings;
        const auto found = strings.find(id);
        return found == strings.end() ? std::string() : found->second;
      };
      table.showAndGetChoice = [this](const CContextMenuButtons& buttons) {
        m_shown.push_back(Buttons(buttons.begin(), buttons.end()));
        return m_choice;
      };
      table.executeAsync = [this](const std::string& library,
                                  const std::shared_ptr<ADDON::IAddon>& addon,
                                  const std::shared_ptr<CFileItem>& item) {
        m_ran.push_back(Fake(addon.get()).id + ":" + library + ":" + item->GetPath());
        return m_scriptResult;
      };
    });
  }

  std::shared_ptr<FakeAddon> MakeAddon(const std::string& id)
  {
    auto addon = std::make_shared<FakeAddon>();
    addon->id = id;
    addon->self = addon;
    m_addons.push_back(addon);
    return addon;
  }

  static std::shared_ptr<ADDON::CContextMenuAddon> AsMenuAddon(const std::shared_ptr<FakeAddon>& f)
  {
    return {f, reinterpret_cast<ADDON::CContextMenuAddon*>(f.get())};
  }

  static void Add(const std::shared_ptr<FakeAddon>& addon, const CContextMenuItem& entry)
  {
    addon->entries.push_back(entry);
  }

  static CContextMenuItem Item(const std::string& label, const std::string& parent,
                               const std::string& library, bool visible = true)
  {
    return CContextMenuItem::CreateItem(label, parent, library,
                                        std::make_shared<CFixedCondition>(visible));
  }

  Buttons Visible(const CContextMenuManager& manager,
                  const CContextMenuItem& root = CContextMenuManager::MainGroup)
  {
    CContextMenuButtons list;
    manager.AddVisibleItems(m_item, list, root);
    return Buttons(list.begin(), list.end());
  }

  const std::string m_main = "mivo.core.main";
  std::shared_ptr<CFileItem> m_item = std::make_shared<CFileItem>("/films/a.mkv", false);
  std::vector<std::shared_ptr<FakeAddon>> m_addons;
  std::vector<Buttons> m_shown;
  std::vector<std::string> m_ran;
  int m_choice = -1;
  int m_scriptResult = 0;
  testsupport::CScopedServices<ContextMenuServices> m_services;
};

TEST_F(ContextMenuManagerTest, IdsFrom120LabelsSortedAndHiddenEntries)
{
  auto tools = MakeAddon("context.tools");
  tools->strings[30001] = "Localized";
  Add(tools, CContextMenuItem::CreateGroup("Tools", m_main, "g.tools"));
  Add(tools, Item("b", m_main, "b.py"));
  Add(tools, Item("A", m_main, "a.py"));
  Add(tools, Item("a", m_main, "c.py"));
  Add(tools, Item("", m_main, "empty.py"));
  Add(tools, Item("30001", m_main, "number.py"));
  Add(tools, Item("hidden", m_main, "hidden.py", false));
  Add(tools, Item("x", "g.tools", "x.py", false));

  CContextMenuManager manager;
  manager.Register(AsMenuAddon(tools));
  EXPECT_EQ(Visible(manager), (Buttons{{122, "A"}, {125, "Localized"}, {123, "a"}, {121, "b"}}))
      << "byte order; the group's only child is hidden";
  EXPECT_EQ(Visible(manager, CContextMenuManager::ManageGroup), Buttons{});

  // A second add-on shares the group and gives it a visible child.
  auto more = MakeAddon("context.more");
  Add(more, CContextMenuItem::CreateGroup("Tools", m_main, "g.tools"));
  Add(more, Item("y", "g.tools", "y.py"));
  manager.Register(AsMenuAddon(more));
  EXPECT_EQ(Visible(manager),
            (Buttons{{122, "A"}, {125, "Localized"}, {120, "Tools"}, {123, "a"}, {121, "b"}}));
  const CContextMenuItem group = CContextMenuItem::CreateGroup("Tools", m_main, "g.tools");
  EXPECT_EQ(Visible(manager, group), (Buttons{{128, "y"}})) << "one group, id 120; y is 128";
  EXPECT_TRUE(manager.Unregister(AsMenuAddon(more)));
  EXPECT_EQ(Visible(manager).size(), 4u) << "the group stays, without a visible child";
  EXPECT_FALSE(manager.Unregister(nullptr));

  // Registered again with changes: equal entries keep their ids, new ones
  // take the next free number.
  tools->entries[1] = Item("B", m_main, "b.py");
  Add(tools, Item("new", m_main, "new.py"));
  manager.Register(AsMenuAddon(tools));
  EXPECT_EQ(Visible(manager),
            (Buttons{{122, "A"}, {121, "B"}, {125, "Localized"}, {123, "a"}, {129, "new"}}));
}

TEST_F(ContextMenuManagerTest, ClicksRunScriptsAndOpenGroups)
{
  auto addon = MakeAddon("context.run");
  Add(addon, Item("Run", m_main, "run.py"));
  Add(addon, CContextMenuItem::CreateGroup("Sub", m_main, "g.sub"));
  Add(addon, Item("Inner", "g.sub", "inner.py"));
  Add(addon, CContextMenuItem::CreateGroup("Empty", m_main, "g.empty"));
  Add(addon, CContextMenuItem::CreateGroup("Nested", "g.empty", "g.nested"));
  CContextMenuManager manager;
  manager.Register(AsMenuAddon(addon));

  testsupport::CLogCapture log;
  EXPECT_FALSE(manager.OnClick(119, m_item));
  EXPECT_NE(log.Text().find("CContextMenuManager: unknown button id '119'"), std::string::npos);
  EXPECT_FALSE(manager.OnClick(120, nullptr));

  EXPECT_TRUE(manager.OnClick(120, m_item));
  m_scriptResult = -1;
  EXPECT_FALSE(manager.OnClick(120, m_item)) << "the script did not start";
  m_scriptResult = 0;

  m_choice = 122;
  EXPECT_TRUE(manager.OnClick(121, m_item));
  EXPECT_EQ(m_shown, (std::vector<Buttons>{{{122, "Inner"}}}));
  EXPECT_EQ(m_ran, (std::vector<std::string>{"context.run:run.py:/films/a.mkv",
                                             "context.run:run.py:/films/a.mkv",
                                             "context.run:inner.py:/films/a.mkv"}));
  m_choice = -1;
  EXPECT_FALSE(manager.OnClick(121, m_item)) << "nothing chosen";

  // Shown, as it has a child group, but there is nothing in it.
  EXPECT_FALSE(manager.OnClick(123, m_item));
  EXPECT_NE(log.Text().find("CContextMenuManager: no items in group "
                            "'CContextMenuItem[group, id=g.empty, parent=mivo.core.main, "
                            "addon=context.run]'"),
            std::string::npos)
      << log.Text();
}

TEST_F(ContextMenuManagerTest, InstallJobsChangeTheEntriesWhileTheMenuIsRead)
{
  auto addon = MakeAddon("context.job");
  for (int i = 0; i < 20; ++i)
    Add(addon, Item("entry" + std::to_string(i), m_main, std::to_string(i) + ".py"));
  CContextMenuManager manager;
  std::atomic<bool> done{false};
  std::thread jobs([&] {
    for (int i = 0; i < 300; ++i)
    {
      manager.Register(AsMenuAddon(addon));
      manager.Unregister(AsMenuAddon(addon));
    }
    done = true;
  });
  std::size_t reads = 0;
  while (!done)
  {
    const Buttons shown = Visible(manager);
    EXPECT_TRUE(shown.empty() || shown.size() == 20u) << shown.size();
    ++reads;
  }
  jobs.join();
  EXPECT_GT(reads, 0u);
}
} // namespace

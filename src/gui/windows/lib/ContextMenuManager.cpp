/*
 * Keeps the registered add-on entries in one flat list and builds menus from it on request.
 * Register and Unregister change the list, AddVisibleItems picks the entries whose parent is the
 * given root, and OnClick runs the chosen item or opens the chosen group as a further menu. The
 * tree exists only through group ids and parents, so each menu level is a new scan of the list.
 */
#include "gui/windows/lib/ContextMenuManager.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "items/FileItem.h"

#include <algorithm>

const CContextMenuItem CContextMenuManager::MainGroup = CContextMenuItem::CreateGroup(
    "", "", "mivo.core.main");
const CContextMenuItem CContextMenuManager::ManageGroup = CContextMenuItem::CreateGroup(
    "", "", "mivo.core.manage");

void CContextMenuButtons::Add(unsigned int id, const std::string& label)
{
  const bool known = std::any_of(begin(), end(),
                                 [id](const auto& entry) { return entry.first == id; });
  if (!known)
    emplace_back(id, label);
}

void CContextMenuButtons::Add(unsigned int id, int labelId)
{
  Add(id,
      GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(labelId)));
}

CContextMenuManager& CContextMenuManager::Get()
{
  static CContextMenuManager manager;
  return manager;
}

CContextMenuManager::CContextMenuManager()
{
  // Runs on the first call of Get, so the add-on service has to be filled before then for its
  // add-ons to be found here.
  for (const auto& addon : GetServices<ContextMenuServices>()->getContextMenuAddons())
    Register(addon);
}

void CContextMenuManager::Register(const std::shared_ptr<ADDON::CContextMenuAddon>& addon)
{
  if (!addon)
    return;
  // Fetched before the lock is taken, so that the add-on system is not asked for its entries while
  // other threads wait for the list.
  const std::vector<CContextMenuItem> entries = GetServices<ContextMenuServices>()->getItems(
      *addon);
  std::lock_guard lock(m_lock);
  for (const CContextMenuItem& entry : entries)
  {
    const auto equal = std::find_if(m_items.begin(), m_items.end(),
                                    [&entry](const auto& kv) { return kv.second == entry; });
    if (equal == m_items.end())
    {
      // Ids only count up: the first entry gets 120, the next 121, and an id freed by Unregister
      // is not given out again.
      m_items.emplace_back(m_nextButtonId++, entry);
      continue;
    }
    // The new entry takes over the old one's id and place. One with an empty label is ignored, so
    // a known entry keeps its text.
    if (!entry.GetLabel().empty())
      equal->second = entry;
  }
}

bool CContextMenuManager::Unregister(const std::shared_ptr<ADDON::CContextMenuAddon>& addon)
{
  if (!addon)
    return false;
  const std::vector<CContextMenuItem> entries = GetServices<ContextMenuServices>()->getItems(
      *addon);
  std::lock_guard lock(m_lock);
  // Groups stay, since entries of other add-ons may have them as parent. A group left without
  // children is hidden by IsVisible.
  std::erase_if(m_items, [&entries](const auto& kv) {
    return !kv.second.IsGroup() &&
           std::find(entries.begin(), entries.end(), kv.second) != entries.end();
  });
  return true;
}

bool CContextMenuManager::IsVisible(const Entries& entries, const CContextMenuItem& entry,
                                    const CContextMenuItem& root,
                                    const std::shared_ptr<CFileItem>& item)
{
  // Only direct children of the root pass; an entry inside a sub-group is listed when that group
  // is opened.
  if (entry.GetLabel().empty() || root.GetGroupId().empty() ||
      root.GetGroupId() != entry.GetParent())
    return false;
  if (!entry.IsGroup())
    return item && entry.IsVisible(*item);
  // A group needs one child to show for. A child group counts without a look at its own children,
  // so the test goes one level deep.
  return std::any_of(entries.begin(), entries.end(), [&](const auto& kv) {
    const CContextMenuItem& child = kv.second;
    return entry.IsParentOf(child) && (child.IsGroup() || (item && child.IsVisible(*item)));
  });
}

void CContextMenuManager::AddVisibleItems(const std::shared_ptr<CFileItem>& item,
                                          CContextMenuButtons& list,
                                          const CContextMenuItem& root) const
{
  if (!item)
    return;
  Entries entries;
  {
    std::lock_guard lock(m_lock);
    entries = m_items;
  }
  // Entries the caller put in the list earlier keep their places; the sort below starts behind
  // them.
  const std::size_t start = list.size();
  for (const auto& [id, entry] : entries)
  {
    if (IsVisible(entries, entry, root, item))
      list.Add(id, entry.GetLabel());
  }
  // Only the two top menus are sorted by label. Sub-menus keep the order in which their entries
  // were registered.
  if (root == MainGroup || root == ManageGroup)
    std::stable_sort(list.begin() + static_cast<std::ptrdiff_t>(start), list.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
}

bool CContextMenuManager::OnClick(unsigned int id, const std::shared_ptr<CFileItem>& item) const
{
  if (!item)
    return false;
  // A copy, because the lock must be released before AddVisibleItems takes it again; std::mutex
  // cannot be locked twice by one thread.
  CContextMenuItem entry;
  {
    std::lock_guard lock(m_lock);
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [id](const auto& kv) { return kv.first == id; });
    if (found == m_items.end())
    {
      CLog::Log(LOGERROR, "CContextMenuManager: unknown button id '%u'", id);
      return false;
    }
    entry = found->second;
  }

  if (!entry.IsGroup())
    return entry.Execute(item);

  CLog::Log(LOGDEBUG, "CContextMenuManager: showing group '%s'", entry.ToString().c_str());
  CContextMenuButtons buttons;
  AddVisibleItems(item, buttons, entry);
  if (buttons.empty())
  {
    CLog::Log(LOGERROR, "CContextMenuManager: no items in group '%s'", entry.ToString().c_str());
    return false;
  }
  const int choice = GetServices<ContextMenuServices>()->showAndGetChoice(buttons);
  if (choice == -1)
    return false;
  // The choice may itself be a group, in which case the next call opens one more level.
  return OnClick(static_cast<unsigned int>(choice), item);
}

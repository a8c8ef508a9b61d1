/*
 * Turns the menu part of an add-on's descriptor into a flat list of context-menu groups and items.
 * Two formats are read: a nested "menu" tree, walked recursively, and an older single "item",
 * looked at only when there is no "menu". Nesting is kept through ids: every entry names the group
 * it belongs to. A script named in the descriptor is resolved against the add-on's folder, and an
 * item whose script would fall outside it is dropped.
 */
#include "addons/kinds/ContextMenuAddon.h"

#include "addons/AddonMgr.h"
#include "core/Log.h"
#include "gui/info/GUIInfoManager.h"
#include "paths/PathUtils.h"

namespace ADDON
{

namespace
{

const std::string MainGroupId = "mivo.core.main";
const std::string ManageGroupId = "mivo.core.manage";

// A relative path that never climbs above the folder it is joined to.
bool StaysInFolder(const std::string& relative)
{
  if (relative.empty() || relative.front() == '/' || relative.front() == '\\' ||
      relative.find("://") != std::string::npos || relative.find(':') == 1)
    return false;
  // Counts how many folders below the start the path has got. "a/../b.py" goes 1, 0, 1 and is
  // accepted; "a/../../b.py" goes 1, 0, -1 and is refused at the second "..", even though a name
  // follows.
  int depth = 0;
  size_t start = 0;
  while (start <= relative.size())
  {
    size_t end = relative.find_first_of("/\\", start);
    if (end == std::string::npos)
      end = relative.size();
    const std::string part = relative.substr(start, end - start);
    if (part == "..")
    {
      if (--depth < 0)
        return false;
    }
    else if (!part.empty() && part != ".")
      ++depth;
    start = end + 1;
  }
  // A depth of zero means that the path names the folder itself, as "." or "a/.." do, which cannot
  // be a script.
  return depth > 0;
}

std::shared_ptr<INFO::InfoBool> Condition(const std::string& visible)
{
  return CGUIInfoManager::GetInstance().Register(visible, 0);
}

} // namespace

CContextMenuAddon::CContextMenuAddon(const CPluginExtension* ext) : CAddon(ext)
{
  if (ext == nullptr)
    return;
  const CAddonMgr& manager = CAddonMgr::GetInstance();
  std::vector<const CPluginConfigElement*> menus;
  if (manager.GetExtElements(&ext->configuration, "menu", menus))
  {
    // The top menu opens from the main menu: with no parent at all it and
    // everything in it would never show.
    int anonymousGroups = 0;
    // Only the first top-level "menu" is read. The counter is passed by reference through the
    // whole recursion so that groups without an id get different ones.
    ParseMenu(menus.front(), MainGroupId, anonymousGroups);
    return;
  }

  // The older format: one item, in the main menu or the manage sub-menu.
  std::vector<const CPluginConfigElement*> items;
  if (!manager.GetExtElements(&ext->configuration, "item", items))
    return;
  const CPluginConfigElement* item = items.front();
  std::string visible = manager.GetExtValue(item, "visible");
  // An item without a condition is kept here with the condition "false"; in the newer format such
  // an item is skipped.
  if (visible.empty())
    visible = "false";
  // Any parent other than the manage group, including none, puts the item in the main group.
  const std::string parent = manager.GetExtValue(item, "parent") == ManageGroupId ? ManageGroupId
                                                                                  : MainGroupId;
  const std::string library = m_strLibName.empty() ? LibPath() : LibraryInFolder(m_strLibName);
  if (library.empty())
    return;
  m_items.push_back(CContextMenuItem::CreateItem(manager.GetExtValue(item, "label"), parent,
                                                 library, Condition(visible)));
}

CContextMenuAddon::CContextMenuAddon(const AddonProps& props) : CAddon(props) {}

CContextMenuAddon::~CContextMenuAddon() = default;

// Adds the group first, then its sub-menus with all they hold, then its own items. Items therefore
// follow the sub-menus in the list, wherever they stand in the descriptor.
void CContextMenuAddon::ParseMenu(const CPluginConfigElement* menu, const std::string& parent,
                                  int& anonymousGroups)
{
  const CAddonMgr& manager = CAddonMgr::GetInstance();
  const std::string label = manager.GetExtValue(menu, "label");
  std::string menuId = manager.GetExtValue(menu, "@id");
  // For an add-on "my.menu" the first group without an id becomes "my.menu1", the next "my.menu2".
  if (menuId.empty())
    menuId = ID() + std::to_string(++anonymousGroups);
  m_items.push_back(CContextMenuItem::CreateGroup(label, parent, menuId));

  std::vector<const CPluginConfigElement*> submenus;
  manager.GetExtElements(menu, "menu", submenus);
  for (const CPluginConfigElement* submenu : submenus)
    ParseMenu(submenu, menuId, anonymousGroups);

  std::vector<const CPluginConfigElement*> items;
  manager.GetExtElements(menu, "item", items);
  for (const CPluginConfigElement* item : items)
  {
    const std::string itemLabel = manager.GetExtValue(item, "label");
    const std::string visible = manager.GetExtValue(item, "visible");
    const std::string library = manager.GetExtValue(item, "@library");
    // Label, condition and library are all required; an item lacking one is skipped without a log
    // line, and the rest of the menu is still read.
    if (itemLabel.empty() || visible.empty() || library.empty())
      continue;
    const std::string script = LibraryInFolder(library);
    if (script.empty())
      continue;
    m_items.push_back(CContextMenuItem::CreateItem(itemLabel, menuId, script, Condition(visible)));
  }
}

std::string CContextMenuAddon::LibraryInFolder(const std::string& library) const
{
  // A descriptor from elsewhere must not point a menu entry at a script
  // outside its own add-on.
  if (!StaysInFolder(library))
  {
    CLog::Log(LOGERROR, "CContextMenuAddon[%s]: library '%s' lies outside the add-on, item dropped",
              ID().c_str(), library.c_str());
    return "";
  }
  return PathUtils::AddFileToFolder(Path(), library);
}

} // namespace ADDON

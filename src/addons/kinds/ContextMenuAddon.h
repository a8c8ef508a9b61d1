#pragma once

#include "addons/Addon.h"
#include "gui/windows/lib/ContextMenuItem.h"

#include <vector>

namespace ADDON
{

struct CPluginConfigElement;

// An add-on that brings entries to the context menus of list items. Its
// menu is read from the descriptor once, when the object is made; an object
// made from a record (and a clone) has none.
class CContextMenuAddon : public CAddon
{
public:
  explicit CContextMenuAddon(const CPluginExtension* ext);
  explicit CContextMenuAddon(const AddonProps& props);
  ~CContextMenuAddon() override;

  // Groups and items in document order, a group before what it holds.
  const std::vector<CContextMenuItem>& GetItems() const { return m_items; }

private:
  void ParseMenu(const CPluginConfigElement* menu, const std::string& parent, int& anonymousGroups);
  // The script of an item inside the add-on's folder; "" (logged) for one
  // that would lie outside it.
  std::string LibraryInFolder(const std::string& library) const;

  std::vector<CContextMenuItem> m_items;
};

} // namespace ADDON

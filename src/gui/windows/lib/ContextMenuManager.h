#pragma once

#include "gui/windows/lib/ContextMenuItem.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CFileItem;
namespace ADDON
{
class CContextMenuAddon;
}

// Button ids and labels of a context menu, in the order shown. An id is
// shown once: the first entry of an id wins.
class CContextMenuButtons : public std::vector<std::pair<unsigned int, std::string>>
{
public:
  void Add(unsigned int id, const std::string& label);
  // The label is the localized text of the string id.
  void Add(unsigned int id, int labelId);
};

// The entries of every enabled context-menu add-on, each with a button id
// from 120 that stays with it for the life of the process. The GUI thread
// reads the entries while the add-on jobs register and unregister add-ons
// on worker threads, so the entries have a lock. Under it only the add-on
// records' ids and labels are read; conditions, dialogs and scripts run on
// a copy of the entries.
class CContextMenuManager
{
public:
  static const CContextMenuItem MainGroup;
  static const CContextMenuItem ManageGroup;

  static CContextMenuManager& Get();

  CContextMenuManager();
  virtual ~CContextMenuManager() = default;
  CContextMenuManager(const CContextMenuManager&) = delete;
  CContextMenuManager& operator=(const CContextMenuManager&) = delete;

  void Register(const std::shared_ptr<ADDON::CContextMenuAddon>& addon);
  bool Unregister(const std::shared_ptr<ADDON::CContextMenuAddon>& addon);
  void AddVisibleItems(const std::shared_ptr<CFileItem>& item, CContextMenuButtons& list,
                       const CContextMenuItem& root = MainGroup) const;
  bool OnClick(unsigned int id, const std::shared_ptr<CFileItem>& item) const;

private:
  using Entries = std::vector<std::pair<unsigned int, CContextMenuItem>>;

  static bool IsVisible(const Entries& entries, const CContextMenuItem& entry,
                        const CContextMenuItem& root, const std::shared_ptr<CFileItem>& item);

  mutable std::mutex m_lock;
  Entries m_items;
  unsigned int m_nextButtonId = 120;
};

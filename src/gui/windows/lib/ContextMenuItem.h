#pragma once

#include <memory>
#include <string>

class CFileItem;
namespace ADDON
{
class IAddon;
}
namespace INFO
{
class InfoBool;
}

// One entry a context-menu add-on contributes: an item, which runs a script
// of its add-on on the chosen media item, or a group, which opens a
// sub-menu.
class CContextMenuItem
{
public:
  static CContextMenuItem CreateGroup(const std::string& label, const std::string& parent,
                                      const std::string& groupId);
  static CContextMenuItem CreateItem(const std::string& label, const std::string& parent,
                                     const std::string& library,
                                     const std::shared_ptr<INFO::InfoBool>& condition);

  bool IsGroup() const { return !m_groupId.empty(); }
  bool IsParentOf(const CContextMenuItem& other) const;
  bool IsVisible(const CFileItem& item) const;
  std::string GetLabel() const;
  bool Execute(const std::shared_ptr<CFileItem>& item) const;
  bool operator==(const CContextMenuItem& other) const;
  std::string ToString() const;

  void SetAddon(std::shared_ptr<ADDON::IAddon> addon) { m_addon = std::move(addon); }
  const std::string& GetParent() const { return m_parent; }
  const std::string& GetGroupId() const { return m_groupId; }

private:
  std::string AddonId() const;

  std::string m_label;
  std::string m_parent;
  std::string m_groupId;
  std::string m_library;
  std::shared_ptr<INFO::InfoBool> m_condition;
  std::shared_ptr<ADDON::IAddon> m_addon;
};

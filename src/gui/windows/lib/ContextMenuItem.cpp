/*
 * Holds one context-menu entry and answers how it is labelled, shown, compared and run. A
 * non-empty m_groupId makes the entry a group; a group and its children are linked only by that
 * id, matched against the child's m_parent. Labels, add-on ids and script starts go through
 * ContextMenuServices, so an entry without an add-on has an empty label and cannot be executed.
 */
#include "gui/windows/lib/ContextMenuItem.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "gui/InfoBool.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "items/FileItem.h"

#include <boost/lexical_cast.hpp>

CContextMenuItem CContextMenuItem::CreateGroup(const std::string& label, const std::string& parent,
                                               const std::string& groupId)
{
  CContextMenuItem group;
  group.m_label = label;
  group.m_parent = parent;
  group.m_groupId = groupId;
  return group;
}

CContextMenuItem CContextMenuItem::CreateItem(const std::string& label, const std::string& parent,
                                              const std::string& library,
                                              const std::shared_ptr<INFO::InfoBool>& condition)
{
  CContextMenuItem item;
  item.m_label = label;
  item.m_parent = parent;
  item.m_library = library;
  item.m_condition = condition;
  return item;
}

bool CContextMenuItem::IsParentOf(const CContextMenuItem& other) const
{
  return IsGroup() && m_groupId == other.m_parent;
}

bool CContextMenuItem::IsVisible(const CFileItem& item) const
{
  if (IsGroup())
    return true;
  // An item without a condition is never shown.
  return m_condition && m_condition->Get(&item);
}

std::string CContextMenuItem::AddonId() const
{
  return m_addon ? GetServices<ContextMenuServices>()->getAddonId(*m_addon) : "null";
}

std::string CContextMenuItem::GetLabel() const
{
  if (!m_addon)
    return {};
  // A label of digits names a string of the add-on: "30001" is looked up there, while "Play" is
  // returned as it is.
  if (!TextUtils::IsNaturalNumber(m_label))
    return m_label;
  // Digits with white space around them, or beyond 32 bits, stay as text.
  try
  {
    const auto id = boost::lexical_cast<uint32_t>(m_label);
    return GetServices<ContextMenuServices>()->getAddonString(*m_addon, id);
  }
  catch (const boost::bad_lexical_cast&)
  {
    return m_label;
  }
}

bool CContextMenuItem::Execute(const std::shared_ptr<CFileItem>& item) const
{
  if (!item || !m_addon || m_library.empty() || IsGroup())
    return false;
  const auto services = GetServices<ContextMenuServices>();
  if (!services->executeAsync.IsFilled())
  {
    CLog::Log(LOGWARNING, "CContextMenuItem: no script runner is present, %s is not run",
              m_library.c_str());
    return false;
  }
  // -1 is the runner's sign that the script did not start; true says nothing about how the script
  // ends.
  return services->executeAsync(m_library, m_addon, item) != -1;
}

bool CContextMenuItem::operator==(const CContextMenuItem& other) const
{
  // Groups are equal by id and parent alone, so two add-ons that declare the same group share one
  // entry in the manager.
  if (IsGroup() || other.IsGroup())
    return IsGroup() && other.IsGroup() && m_groupId == other.m_groupId &&
           m_parent == other.m_parent;
  // Label and condition do not count for items, which lets Register replace an entry whose text or
  // condition has changed.
  if (m_parent != other.m_parent || m_library != other.m_library)
    return false;
  if (!m_addon || !other.m_addon)
    return !m_addon && !other.m_addon;
  return AddonId() == other.AddonId();
}

std::string CContextMenuItem::ToString() const
{
  if (IsGroup())
    return TextUtils::Format("CContextMenuItem[group, id=%s, parent=%s, addon=%s]",
                             m_groupId.c_str(), m_parent.c_str(), AddonId().c_str());
  return TextUtils::Format("CContextMenuItem[item, parent=%s, library=%s, addon=%s]",
                           m_parent.c_str(), m_library.c_str(), AddonId().c_str());
}

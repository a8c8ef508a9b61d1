/*
 * Serves a fixed set of items, built once from XML or handed in, of which only the visible ones
 * reach the container. Update refreshes labels and visibility, Fetch then copies out the visible
 * pointers, and GetDefaultItem counts in that same filtered order, so its index fits the fetched
 * list.
 */
#include "gui/controls/StaticListProvider.h"

#include "core/FrameClock.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "gui/controls/GUIStaticItem.h"

#include <climits>
#include <cstdlib>

CStaticListProvider::CStaticListProvider(const TiXmlElement* content, int parentID)
    : IListProvider(parentID)
{
  for (const TiXmlElement* item = content->FirstChildElement("item"); item != nullptr;
       item = item->NextSiblingElement("item"))
  {
    if (item->FirstChild() != nullptr)
      m_items.push_back(std::make_shared<CGUIStaticItem>(item, parentID));
  }

  const TiXmlElement* defaultItem = content->FirstChildElement("default");
  if (defaultItem == nullptr || defaultItem->FirstChild() == nullptr)
    return;
  const char* text = defaultItem->FirstChild()->Value();
  const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
  // Clamped, since long can be wider than int. Text that is no number gives 0.
  m_defaultItem = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
  const char* always = defaultItem->Attribute("always");
  m_defaultAlways = always != nullptr && TextUtils::StartsWithNoCase(always, "true");
}

CStaticListProvider::CStaticListProvider(std::vector<std::shared_ptr<CGUIStaticItem>> items)
    : IListProvider(0), m_items(std::move(items))
{}

CStaticListProvider::~CStaticListProvider() = default;

bool CStaticListProvider::Update(bool refresh)
{
  // An m_updateTime of 0 means no call yet, so the first one only starts the interval. The
  // unsigned difference stays right when the clock wraps.
  const unsigned int now = CFrameClock::GetFrameTime();
  if (m_updateTime == 0)
    m_updateTime = now;
  else if (now - m_updateTime > 1000)
  {
    m_updateTime = now;
    for (const auto& item : m_items)
      item->UpdateInfoLabels(m_parentID);
  }
  bool changed = refresh;
  // The |= has no short circuit, so each item refreshes its visibility even after a change was
  // found.
  for (const auto& item : m_items)
    changed |= item->RefreshVisibility();
  return changed;
}

void CStaticListProvider::Fetch(std::vector<std::shared_ptr<CGUIListItem>>& items)
{
  items.clear();
  for (const auto& item : m_items)
  {
    if (item->IsVisible())
      items.push_back(item);
  }
}

bool CStaticListProvider::OnClick(const std::shared_ptr<CGUIListItem>& item)
{
  // Null for an item of another type, which is then reported as not handled.
  const auto staticItem = std::dynamic_pointer_cast<CGUIStaticItem>(item);
  if (staticItem == nullptr)
    return false;
  return staticItem->GetClickActions().ExecuteActions(0, m_parentID, staticItem);
}

void CStaticListProvider::SetDefaultItem(int item, bool always)
{
  m_defaultItem = item;
  m_defaultAlways = always;
}

int CStaticListProvider::GetDefaultItem() const
{
  if (m_defaultItem < 0)
    return -1;
  int index = 0;
  for (const auto& item : m_items)
  {
    if (!item->IsVisible())
      continue;
    // Compares ids, returns a position: with ids 10, 20 and 30, 10 hidden and 30 the default, the
    // result is 1. A hidden default gives -1.
    if (item->m_iprogramCount == m_defaultItem)
      return index;
    ++index;
  }
  return -1;
}

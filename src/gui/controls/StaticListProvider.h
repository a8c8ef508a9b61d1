#pragma once

#include "gui/controls/IListProvider.h"

#include <memory>
#include <vector>

class CGUIStaticItem;
class TiXmlElement;

// The items written out in a container's "content". They are made once;
// only their labels, properties and visibility change. GUI thread, under
// the GUI lock.
class CStaticListProvider : public IListProvider
{
public:
  CStaticListProvider(const TiXmlElement* content, int parentID);
  // Items made in code; no default item.
  explicit CStaticListProvider(std::vector<std::shared_ptr<CGUIStaticItem>> items);
  ~CStaticListProvider() override;

  // Labels that follow infos are re-read at most about once a second.
  bool Update(bool refresh) override;
  void Fetch(std::vector<std::shared_ptr<CGUIListItem>>& items) override;
  bool OnClick(const std::shared_ptr<CGUIListItem>& item) override;
  void SetDefaultItem(int item, bool always) override;
  // The index among the visible items of the one whose id is the default.
  int GetDefaultItem() const override;
  bool AlwaysFocusDefaultItem() const override { return m_defaultAlways; }

  const std::vector<std::shared_ptr<CGUIStaticItem>>& GetItems() const { return m_items; }

private:
  int m_defaultItem = -1;
  bool m_defaultAlways = false;
  unsigned int m_updateTime = 0;
  std::vector<std::shared_ptr<CGUIStaticItem>> m_items;
};

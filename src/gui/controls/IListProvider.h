#pragma once

#include <memory>
#include <vector>

class CGUIListItem;
class TiXmlElement;

// Fills a container from something other than its window: the skin's
// "content". The container owns it. GUI thread, under the GUI lock.
class IListProvider
{
public:
  explicit IListProvider(int parentID) : m_parentID(parentID) {}
  virtual ~IListProvider() = default;

  // The provider of an element's "content": its "item" children, or the path
  // it names; none without content.
  static std::unique_ptr<IListProvider> CreateFromXml(const TiXmlElement* element, int parentID);

  // Per-frame upkeep: true when the visible items or one of them changed.
  virtual bool Update(bool refresh) = 0;
  // Replaces the vector's contents with the items to show.
  virtual void Fetch(std::vector<std::shared_ptr<CGUIListItem>>& items) = 0;
  virtual bool IsUpdating() { return false; }
  virtual void Reset(bool /*immediately*/) {}
  virtual bool OnClick(const std::shared_ptr<CGUIListItem>& item) = 0;
  virtual void SetDefaultItem(int /*item*/, bool /*always*/) {}
  virtual int GetDefaultItem() const { return -1; }
  virtual bool AlwaysFocusDefaultItem() const { return false; }

protected:
  // The window whose context resolves the items' infos and conditions.
  int m_parentID;
};

#pragma once

#include <memory>
#include <string>

class CGUIListItem;

namespace INFO
{

// A boolean skin condition, cached and shared by every control that tests
// the same expression. The info manager makes them (its conditions derive
// from this class and evaluate in Update) and marks them stale when cached
// values must be recomputed. GUI thread, under the GUI lock.
class InfoBool
{
public:
  InfoBool(const std::string& expression, int context);
  virtual ~InfoBool();
  InfoBool(const InfoBool&) = delete;
  InfoBool& operator=(const InfoBool&) = delete;

  // Re-evaluated for the item when the condition depends on list items;
  // otherwise a stale value is re-evaluated once, without an item.
  bool Get(const CGUIListItem* item = nullptr)
  {
    if (item != nullptr && m_listItemDependent)
      Update(item);
    else if (m_dirty)
    {
      Update(nullptr);
      m_dirty = false;
    }
    return m_value;
  }

  bool ListItemDependent() const { return m_listItemDependent; }
  bool NeedsUpdate() const { return m_dirty; }
  void SetDirty() { m_dirty = true; }
  const std::string& GetExpression() const { return m_expression; }
  int GetContext() const { return m_context; }

  // Evaluates the condition into m_value, for the item when there is one.
  virtual void Update(const CGUIListItem* item) = 0;

protected:
  bool m_value = false;
  bool m_listItemDependent = false;

private:
  bool m_dirty = true;
  std::string m_expression;
  int m_context;
};

using InfoPtr = std::shared_ptr<InfoBool>;

} // namespace INFO

#pragma once

#include "gui/InfoBool.h"

#include <string>

class CGUIListItem;

// A skin condition bound to a control: a constant for "true" and "false",
// otherwise the info manager's shared condition, whose value is cached here.
// GUI thread, under the GUI lock.
class CGUIInfoBool
{
public:
  explicit CGUIInfoBool(bool value = false) : m_value(value) {}
  virtual ~CGUIInfoBool();

  void Parse(const std::string& expression, int context);
  // Evaluates the condition again: for the item when it depends on list
  // items, otherwise only when it was marked stale.
  void Update(const CGUIListItem* item = nullptr);

  operator bool() const { return m_value; }

private:
  INFO::InfoPtr m_info;
  bool m_value;
};

#pragma once

#include "gui/InfoBool.h"
#include "gui/InfoLabelText.h"

#include <string>
#include <vector>

class CGUIListItem;
class TiXmlElement;

namespace INFO
{

// A skin variable: values with optional conditions; the first value whose
// condition holds is the variable's text, a value without condition the
// default. GUI thread, under the GUI lock.
class CSkinVariableString
{
public:
  // Null when the element has no "name" attribute. The caller owns the
  // result.
  static CSkinVariableString* CreateFromXML(const TiXmlElement& element, int context);

  const std::string& GetName() const { return m_name; }
  int GetContext() const { return m_context; }
  // The text for the context window, or for the item when one is given.
  std::string GetValue(bool preferImage = false, const CGUIListItem* item = nullptr) const;

private:
  CSkinVariableString() = default;

  struct ConditionLabelPair
  {
    InfoPtr condition;
    CInfoLabelText label;
  };

  std::string m_name;
  int m_context = 0;
  std::vector<ConditionLabelPair> m_conditionLabelPairs;
};

} // namespace INFO

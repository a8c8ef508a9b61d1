/*
 * Builds a skin variable from its "value" elements and picks one of them each time the text is
 * asked. Conditions are registered once, at creation, and document order decides between several
 * that hold.
 */
#include "gui/info/SkinVariableString.h"

#include "core/VRINTinyXML.h"
#include "gui/GUIInfoManagerServices.h"

namespace INFO
{

CSkinVariableString* CSkinVariableString::CreateFromXML(const TiXmlElement& element, int context)
{
  const char* name = element.Attribute("name");
  if (name == nullptr)
    return nullptr;

  auto* variable = new CSkinVariableString();
  variable->m_name = name;
  variable->m_context = context;
  const auto info = GetServices<GUIInfoManagerServices>();
  for (const TiXmlElement* value = element.FirstChildElement("value"); value != nullptr;
       value = value->NextSiblingElement("value"))
  {
    ConditionLabelPair pair;
    if (const char* condition = value->Attribute("condition"))
      pair.condition = info->registerCondition(condition, context);
    // GetText gives null for an element without text, which becomes an empty label.
    const char* text = value->GetText();
    pair.label.Parse(text != nullptr ? text : "", context);
    variable->m_conditionLabelPairs.push_back(std::move(pair));
  }
  return variable;
}

std::string CSkinVariableString::GetValue(bool preferImage, const CGUIListItem* item) const
{
  // A value without condition is the default wherever it stands.
  const ConditionLabelPair* chosen = nullptr;
  for (const ConditionLabelPair& pair : m_conditionLabelPairs)
  {
    if (!pair.condition)
    {
      // Only the first value without condition is kept, and the search goes on: with default A,
      // conditional B, default C, the result is B if its condition holds, else A.
      if (chosen == nullptr)
        chosen = &pair;
      continue;
    }
    if (pair.condition->Get(item))
    {
      chosen = &pair;
      break;
    }
  }
  if (chosen == nullptr)
    return std::string();
  // With an item the label is resolved against it and m_context is not used.
  if (item != nullptr)
    return chosen->label.GetItemLabel(item, preferImage);
  return chosen->label.GetLabel(m_context, preferImage);
}

} // namespace INFO

/*
 * Builds a list item from a skin's XML element or from an existing CFileItem, and keeps its
 * changing parts current. The constructor picks one of two layouts: the verbose one reads child
 * elements, click actions, a visibility condition and properties, the short one reads attributes
 * and a path. Only the verbose layout records non-plain texts in m_info, and UpdateInfoLabels
 * later evaluates those again and writes them back by name. Visibility is separate:
 * RefreshVisibility polls the registered condition and reports changes.
 */
#include "gui/controls/GUIStaticItem.h"

#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/engine/GUIControlFactory.h"

#include <climits>
#include <cstdlib>

namespace
{

// Leading blanks and a sign, up to the first non-digit; out-of-range ids
// are held at the int limits rather than wrapped.
int ReadId(const char* text)
{
  // A missing attribute arrives as null, which strtol must not be given. It yields 0, the same as
  // text without digits.
  if (text == nullptr)
    return 0;
  // "12abc" gives 12 and "99999999999" ends up as INT_MAX. Where long is no wider than int, strtol
  // itself already stops at the same limits, so the two tests below matter only for a wider long.
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

// Turns a missing attribute into an empty string, since a std::string cannot be built from null.
// Callers therefore cannot tell a missing attribute from an empty one.
std::string Attribute(const TiXmlElement* element, const char* name)
{
  const char* value = element->Attribute(name);
  return value != nullptr ? value : "";
}

} // namespace

CGUIStaticItem::CGUIStaticItem(const TiXmlElement* element, int parentID)
{
  // An onclick child with content selects the verbose layout. An empty onclick element counts as
  // none, and the item is then read from its attributes.
  const TiXmlElement* click = element->FirstChildElement("onclick");
  if (click != nullptr && click->FirstChild() != nullptr)
    ReadVerbose(element, parentID);
  else
    ReadShort(element, parentID);
}

// Copies the item's data only. No info texts are recorded, so UpdateInfoLabels has nothing to
// refresh on such an item.
CGUIStaticItem::CGUIStaticItem(const CFileItem& item) : CFileItem(item) {}

CGUIStaticItem::~CGUIStaticItem() = default;

void CGUIStaticItem::ReadVerbose(const TiXmlElement* element, int parentID)
{
  CInfoLabelText label;
  CInfoLabelText label2;
  CInfoLabelText thumb;
  CInfoLabelText icon;
  CGUIControlFactory::GetInfoLabel(element, "label", label, parentID);
  CGUIControlFactory::GetInfoLabel(element, "label2", label2, parentID);
  CGUIControlFactory::GetInfoLabel(element, "thumb", thumb, parentID);
  CGUIControlFactory::GetInfoLabel(element, "icon", icon, parentID);
  const char* id = element->Attribute("id");

  std::string condition;
  if (CGUIControlFactory::GetConditionalVisibility(element, condition))
    SetVisibleCondition(condition, parentID);
  CGUIControlFactory::GetActions(element, "onclick", m_clickActions);

  // Evaluates each text once now, so the item has values before the first UpdateInfoLabels. The
  // flag is true for the thumb and icon, which are to resolve to images.
  SetLabel(label.GetLabel(parentID, false));
  SetLabel2(label2.GetLabel(parentID, false));
  SetArt("thumb", thumb.GetLabel(parentID, true));
  SetIconImage(icon.GetLabel(parentID, true));
  // These names are the keys UpdateInfoLabels compares against. A name changed here alone would
  // end up as a property there instead of reaching its setter.
  const std::pair<CInfoLabelText*, const char*> labels[] = {
      {&label, "label"}, {&label2, "label2"}, {&thumb, "thumb"}, {&icon, "icon"}};
  for (const auto& [text, name] : labels)
  {
    // Plain text cannot change, so only texts with info in them are kept for later evaluation.
    if (!text->IsPlainText())
      m_info.emplace_back(*text, name);
  }
  m_iprogramCount = ReadId(id);

  for (const TiXmlElement* property = element->FirstChildElement("property"); property != nullptr;
       property = property->NextSiblingElement("property"))
  {
    const std::string name = Attribute(property, "name");
    CInfoLabelText value;
    // A property without a name, or whose value cannot be read, is skipped and the loop goes on
    // with the next one.
    if (name.empty() || !CGUIControlFactory::GetInfoLabelFromElement(property, value, parentID))
      continue;
    SetProperty(name, value.GetLabel(parentID, true));
    if (!value.IsPlainText())
      m_info.emplace_back(value, name);
  }
}

// Evaluates each attribute once and records nothing in m_info, so these values stay as they were
// at construction.
void CGUIStaticItem::ReadShort(const TiXmlElement* element, int parentID)
{
  const std::string label = CGUIControlFactory::FilterLabel(Attribute(element, "label"));
  const std::string label2 = CGUIControlFactory::FilterLabel(Attribute(element, "label2"));
  const std::string thumb = CGUIControlFactory::FilterLabel(Attribute(element, "thumb"));
  const std::string icon = CGUIControlFactory::FilterLabel(Attribute(element, "icon"));
  SetLabel(CInfoLabelText::GetLabelFromString(label, parentID));
  // The element's first child node supplies the path. An element without children leaves the path
  // untouched.
  if (const TiXmlNode* first = element->FirstChild(); first != nullptr && first->Value() != nullptr)
    SetPath(first->Value());
  SetLabel2(CInfoLabelText::GetLabelFromString(label2, parentID));
  SetArt("thumb", CInfoLabelText::GetLabelFromString(thumb, parentID, true));
  SetIconImage(CInfoLabelText::GetLabelFromString(icon, parentID, true));
  m_iprogramCount = ReadId(element->Attribute("id"));
}

// Evaluates each recorded text again and hands it to the setter its name selects; a name that
// matches none of the four fixed ones is stored as a property. Values are written whether or not
// they changed.
void CGUIStaticItem::UpdateInfoLabels(int parentID)
{
  for (const auto& [info, name] : m_info)
  {
    // Labels, and properties named like them, are text; the rest images.
    const bool preferImages = !TextUtils::StartsWithNoCase(name, "label");
    const std::string value = info.GetLabel(parentID, preferImages);
    if (TextUtils::EqualsNoCase(name, "label"))
      SetLabel(value);
    else if (name == "label2")
      SetLabel2(value);
    else if (name == "thumb")
      SetArt("thumb", value);
    else if (name == "icon")
      SetIconImage(value);
    else
      SetProperty(name, value);
  }
}

void CGUIStaticItem::SetVisibleCondition(const std::string& condition, int context)
{
  m_visCondition = GetServices<GUIInfoManagerServices>()->registerCondition(condition, context);
  // Starting from hidden means the first RefreshVisibility reports a change exactly when the
  // condition already holds.
  m_visState = false;
}

// Returns whether the visibility changed since the last call, not whether the item is visible.
// After registration, conditions of true, true, false return true, false, true. An item without a
// condition never reports a change.
bool CGUIStaticItem::RefreshVisibility()
{
  if (m_visCondition == nullptr)
    return false;
  const bool state = m_visCondition->Get();
  if (state == m_visState)
    return false;
  m_visState = state;
  return true;
}

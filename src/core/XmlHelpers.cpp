/*
 * Converts between the text of TinyXML nodes and C++ values. Numbers and booleans take the raw
 * text of the first matching node; strings and dates take the first matching element, whose
 * urlencoded attribute they honour. A missing tag leaves the caller's variable alone, so a default
 * put there beforehand survives. Writing funnels into SetString, which appends and never replaces:
 * setting a tag twice leaves two elements, and the single-value getters see the first. No state is
 * kept between calls.
 */
#include "core/XmlHelpers.h"

#include "core/DateTime.h"
#include "core/PercentEncoding.h"
#include "core/TextUtils.h"

#include <algorithm>
#include <cstdlib>

#include <tinyxml.h>

namespace
{

// The first child's value of the first child node named tag; null when either is missing.
const char* FirstChildText(const TiXmlNode* root, const char* tag)
{
  if (root == nullptr || tag == nullptr)
    return nullptr;
  const TiXmlNode* node = root->FirstChild(tag);
  // Only the first match counts: when it has no child, a later node of the same name is not tried.
  if (node == nullptr || node->FirstChild() == nullptr)
    return nullptr;
  // The text belongs to the tree, so the getters convert it at once and keep no pointer to it.
  return node->FirstChild()->Value();
}

const TiXmlElement* FirstElement(const TiXmlNode* root, const char* tag)
{
  if (root == nullptr || tag == nullptr)
    return nullptr;
  return root->FirstChildElement(tag);
}

bool IsUrlEncoded(const TiXmlElement* element)
{
  // The element must not be null; ElementText has tested it before calling.
  const char* encoded = element->Attribute("urlencoded");
  return encoded != nullptr && TextUtils::EqualsNoCase(encoded, "yes");
}

// What GetString and GetStringValue share. An element without a child gives
// "" and emptyResult; stopAtZero ends the value at its first zero byte.
bool ElementText(const TiXmlNode* root, const char* tag, std::string& value, bool emptyResult,
                 bool stopAtZero)
{
  const TiXmlElement* element = FirstElement(root, tag);
  if (element == nullptr)
    return false;
  const TiXmlNode* child = element->FirstChild();
  if (child == nullptr)
  {
    // The element is present but empty, so the caller's old value is dropped even when emptyResult
    // makes the result false.
    value.clear();
    return emptyResult;
  }
  // Building from the char pointer ends at the first zero byte, while ValueStr carries the full
  // length.
  value = stopAtZero ? std::string(child->Value()) : child->ValueStr();
  if (IsUrlEncoded(element))
    value = PercentEncoding::Decode(value);
  return true;
}

// Not std::clamp, which leaves min above max undefined: here that gives max.
template<class T>
void ClampInto(T& value, T min, T max)
{
  // The upper bound has to be tested last: with min 10 and max 5, a 7 is raised to 10 and then
  // lowered to 5.
  if (value < min)
    value = min;
  if (value > max)
    value = max;
}

} // namespace

bool XmlHelpers::GetUInt(const TiXmlNode* pRootNode, const char* strTag, uint32_t& value)
{
  const char* text = FirstChildText(pRootNode, strTag);
  if (text == nullptr)
    return false;
  // The cast wraps negative numbers: "-1" becomes 4294967295, which the ranged overload then
  // lowers to max.
  value = static_cast<uint32_t>(std::atol(text));
  return true;
}

bool XmlHelpers::GetUInt(const TiXmlNode* pRootNode, const char* strTag, uint32_t& value,
                         const uint32_t min, const uint32_t max)
{
  if (!GetUInt(pRootNode, strTag, value))
    return false;
  // Unlike in ClampInto, min wins when the bounds are crossed: 7 with min 10 and max 5 gives 5,
  // then 10.
  value = std::max(min, std::min(value, max));
  return true;
}

bool XmlHelpers::GetInt(const TiXmlNode* pRootNode, const char* strTag, int& value)
{
  const char* text = FirstChildText(pRootNode, strTag);
  if (text == nullptr)
    return false;
  value = std::atoi(text);
  return true;
}

bool XmlHelpers::GetInt(const TiXmlNode* pRootNode, const char* strTag, int& value, const int min,
                        const int max)
{
  // Without the tag the value is not clamped either: a default of 500 stays 500 for the range 0 to
  // 100.
  if (!GetInt(pRootNode, strTag, value))
    return false;
  ClampInto(value, min, max);
  return true;
}

bool XmlHelpers::GetDouble(const TiXmlNode* pRootNode, const char* strTag, double& value)
{
  const char* text = FirstChildText(pRootNode, strTag);
  if (text == nullptr)
    return false;
  // atof stops at the first character it cannot use, so "2.5x" gives 2.5.
  value = std::atof(text);
  return true;
}

bool XmlHelpers::GetFloat(const TiXmlNode* pRootNode, const char* strTag, float& value)
{
  const char* text = FirstChildText(pRootNode, strTag);
  if (text == nullptr)
    return false;
  value = static_cast<float>(std::atof(text));
  return true;
}

bool XmlHelpers::GetFloat(const TiXmlNode* pRootNode, const char* strTag, float& value,
                          const float min, const float max)
{
  if (!GetFloat(pRootNode, strTag, value))
    return false;
  ClampInto(value, min, max);
  return true;
}

bool XmlHelpers::GetBoolean(const TiXmlNode* pRootNode, const char* strTag, bool& bBoolValue)
{
  const char* text = FirstChildText(pRootNode, strTag);
  if (text == nullptr)
    return false;
  std::string lower(text);
  TextUtils::ToLower(lower);
  if (lower == "off" || lower == "no" || lower == "disabled" || lower == "false" || lower == "0")
  {
    bBoolValue = false;
    return true;
  }
  // Unknown words end here too. "1" is one of them: it sets true but returns false, so only the
  // result tells it from "yes".
  bBoolValue = true;
  return lower == "on" || lower == "yes" || lower == "enabled" || lower == "true";
}

bool XmlHelpers::GetString(const TiXmlNode* pRootNode, const char* strTag,
                           std::string& strStringValue)
{
  return ElementText(pRootNode, strTag, strStringValue, /*emptyResult=*/true,
                     /*stopAtZero=*/false);
}

bool XmlHelpers::GetStringValue(const TiXmlNode* pRootNode, const char* strTag,
                                std::string& strStringValue)
{
  return ElementText(pRootNode, strTag, strStringValue, /*emptyResult=*/false,
                     /*stopAtZero=*/true);
}

bool XmlHelpers::GetStringArray(const TiXmlNode* pRootNode, const char* strTag,
                                std::vector<std::string>& arrayValue, bool clear,
                                const std::string& separator)
{
  const TiXmlElement* element = FirstElement(pRootNode, strTag);
  if (element == nullptr)
    return false;
  // Looks at the first element only: when that has no child, the old entries stay in spite of the
  // clear argument.
  if (clear && element->FirstChild() != nullptr)
    arrayValue.clear();

  bool found = false;
  for (; element != nullptr; element = element->NextSiblingElement(strTag))
  {
    std::string value;
    if (const TiXmlNode* child = element->FirstChild(); child != nullptr)
    {
      found = true;
      value = child->ValueStr();
    }
    const char* clearAttribute = element->Attribute("clear");
    // Comes before this element's value is added, so that value survives its own clear. With the
    // separator ",", a first element "a" and a second "b,c" marked clear leave "b" and "c". An
    // element without a child can clear the list as well.
    if (clearAttribute != nullptr && TextUtils::EqualsNoCase(clearAttribute, "true"))
      arrayValue.clear();
    if (value.empty())
      continue;
    if (separator.empty())
    {
      arrayValue.push_back(value);
      continue;
    }
    for (std::string& piece : TextUtils::Split(value, separator))
      arrayValue.push_back(std::move(piece));
  }
  return found;
}

bool XmlHelpers::GetDate(const TiXmlNode* pRootNode, const char* strTag, CDateTime& date)
{
  std::string text;
  if (!GetString(pRootNode, strTag, text))
    return false;
  // An empty text keeps the caller's date and still returns true; SetDate writes such a text for
  // an invalid date.
  if (!text.empty())
    date.SetFromDBDate(text);
  return true;
}

bool XmlHelpers::GetDateTime(const TiXmlNode* pRootNode, const char* strTag, CDateTime& dateTime)
{
  std::string text;
  if (!GetString(pRootNode, strTag, text))
    return false;
  if (!text.empty())
    dateTime.SetFromDBDateTime(text);
  return true;
}

std::string XmlHelpers::GetAttribute(const TiXmlElement* element, const char* tag)
{
  if (element == nullptr || tag == nullptr)
    return "";
  const char* value = element->Attribute(tag);
  // A std::string must not be built from null. Callers cannot tell a missing attribute from an
  // empty one.
  return value != nullptr ? value : "";
}

TiXmlNode* XmlHelpers::SetString(TiXmlNode* pRootNode, const char* strTag,
                                 const std::string& strValue)
{
  if (pRootNode == nullptr || strTag == nullptr)
    return nullptr;
  TiXmlElement newElement(strTag);
  TiXmlText text(strValue);
  // InsertEndChild stores a copy, so the text must be in newElement before that goes into the
  // root. The node returned is the copy, owned by the tree: callers may change it but must not
  // delete it.
  newElement.InsertEndChild(text);
  return pRootNode->InsertEndChild(newElement);
}

void XmlHelpers::SetStringArray(TiXmlNode* pRootNode, const char* strTag,
                                const std::vector<std::string>& arrayValue)
{
  // Writes one element per value, in order. GetStringArray without a separator reads them back,
  // except that it skips empty strings.
  for (const std::string& value : arrayValue)
    SetString(pRootNode, strTag, value);
}

TiXmlNode* XmlHelpers::SetInt(TiXmlNode* pRootNode, const char* strTag, int value)
{
  return SetString(pRootNode, strTag, TextUtils::Format("%i", value));
}

TiXmlNode* XmlHelpers::SetBoolean(TiXmlNode* pRootNode, const char* strTag, bool value)
{
  return SetString(pRootNode, strTag, value ? "true" : "false");
}

TiXmlNode* XmlHelpers::SetPath(TiXmlNode* pRootNode, const char* strTag,
                               const std::string& strValue)
{
  TiXmlNode* node = SetString(pRootNode, strTag, strValue);
  // The attribute goes onto the copy in the tree; node is null when the root or the tag was.
  if (node != nullptr && node->ToElement() != nullptr)
    node->ToElement()->SetAttribute("pathversion", 1);
  return node;
}

TiXmlNode* XmlHelpers::SetDate(TiXmlNode* pRootNode, const char* strTag, const CDateTime& date)
{
  return SetString(pRootNode, strTag, date.IsValid() ? date.GetAsDBDate() : "");
}

TiXmlNode* XmlHelpers::SetDateTime(TiXmlNode* pRootNode, const char* strTag,
                                   const CDateTime& dateTime)
{
  return SetString(pRootNode, strTag, dateTime.IsValid() ? dateTime.GetAsDBDateTime() : "");
}

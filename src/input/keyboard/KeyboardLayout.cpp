/*
 * Turns one "layout" element of a keyboard XML document into rows of one-character keys, kept
 * separately for each modifier set, and answers lookups of single keys. Load reads the two names,
 * the optional coding table and then the keyboards, whose row texts BreakCharacters splits into
 * code points. GetCharAt reads the same map later; its fallback to the plain set relies on Load
 * having entered the sets without rows as well.
 */
#include "input/keyboard/KeyboardLayout.h"

#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "gui/LocalizeStrings.h"
#include "input/keyboard/InputCodingTable.h"
#include "input/keyboard/InputCodingTableFactory.h"

#include <set>

CKeyboardLayout::CKeyboardLayout() = default;

CKeyboardLayout::~CKeyboardLayout() = default;

namespace
{

// The modifier sets of one "modifiers" value: variants split at commas,
// names at "+", nothing trimmed.
std::set<unsigned> ReadModifiers(std::string value)
{
  TextUtils::ToLower(value);
  std::set<unsigned> sets;
  for (const std::string& variant : TextUtils::Split(value, ","))
  {
    unsigned modifiers = CKeyboardLayout::ModifierKeyNone;
    for (const std::string& name : TextUtils::Split(variant, "+"))
    {
      // An unknown name adds no bit, but its variant still gives a set: "shift, symbol" reads as
      // the sets 1 and 0, because " symbol" keeps its blank.
      if (name == "shift")
        modifiers |= CKeyboardLayout::ModifierKeyShift;
      else if (name == "symbol")
        modifiers |= CKeyboardLayout::ModifierKeySymbol;
    }
    sets.insert(modifiers);
  }
  return sets;
}

bool ReadName(const TiXmlElement* element, const char* attribute, std::string& value)
{
  const char* text = element->Attribute(attribute);
  if (text == nullptr)
  {
    CLog::Log(LOGWARNING, "CKeyboardLayout: invalid \"%s\" attribute", attribute);
    return false;
  }
  value = text;
  if (value.empty())
  {
    CLog::Log(LOGWARNING, "CKeyboardLayout: empty \"%s\" attribute", attribute);
    return false;
  }
  return true;
}

} // namespace

bool CKeyboardLayout::Load(const TiXmlElement* element)
{
  if (!ReadName(element, "language", m_language) || !ReadName(element, "layout", m_layout))
    return false;

  // An unknown table name does not fail the load: the factory's empty result is kept as it is.
  if (const char* table = element->Attribute("codingtable"))
    m_codingtable = CInputCodingTableFactory::Create(table, element);
  else
    m_codingtable.reset();

  for (const TiXmlElement* keyboard = element->FirstChildElement("keyboard"); keyboard != nullptr;
       keyboard = keyboard->NextSiblingElement())
  {
    std::set<unsigned> sets;
    if (const char* modifiers = keyboard->Attribute("modifiers"))
      sets = ReadModifiers(modifiers);
    if (sets.empty())
      sets.insert(ModifierKeyNone);

    const TiXmlNode* row = keyboard->FirstChild("row");
    for (; row != nullptr; row = row->NextSibling())
    {
      const TiXmlNode* text = row->FirstChild();
      // A row without content is left out, not kept empty, so the rows after it move up by one
      // number.
      if (text == nullptr)
        continue;
      const KeyboardRow keys = BreakCharacters(text->ValueStr());
      // Rows are appended, so two keyboards of the same set continue one another: the first row of
      // the second follows the last row of the first.
      for (unsigned modifiers : sets)
        m_keyboards[modifiers].push_back(keys);
    }
    // A keyboard without rows still defines its sets, so that a lookup of
    // such a set falls back to the plain keys.
    for (unsigned modifiers : sets)
      m_keyboards[modifiers];
  }

  if (m_keyboards.empty())
  {
    CLog::Log(LOGWARNING, "CKeyboardLayout: no keyboard layout found");
    return false;
  }
  return true;
}

CKeyboardLayout::KeyboardRow CKeyboardLayout::BreakCharacters(const std::string& chars)
{
  KeyboardRow keys;
  for (char32_t code : CCharsetConverter::Utf8ToUtf32(chars))
  {
    std::string key;
    CCharsetConverter::Utf32ToUtf8(std::u32string(1, code), key);
    keys.push_back(key);
  }
  return keys;
}

std::string CKeyboardLayout::GetIdentifier() const
{
  return m_language + " " + m_layout;
}

std::string CKeyboardLayout::FormatName(const std::string& format, const std::string& language,
                                        const std::string& layout)
{
  const std::string* args[] = {&language, &layout};
  size_t used = 0;
  std::string name;
  // The format is passed over once, and the inserted names are not scanned again. After two "%s"
  // are filled a third is copied as text, as is "%d" or a single "%" at the end.
  for (size_t i = 0; i < format.size(); ++i)
  {
    if (format[i] == '%' && i + 1 < format.size())
    {
      if (format[i + 1] == '%')
      {
        name += '%';
        ++i;
        continue;
      }
      if (format[i + 1] == 's' && used < 2)
      {
        name += *args[used++];
        ++i;
        continue;
      }
    }
    name += format[i];
  }
  return name;
}

std::string CKeyboardLayout::GetName() const
{
  return FormatName(CLocalizeStrings::GetApplicationStrings().Get(311), m_language, m_layout);
}

std::string CKeyboardLayout::GetCharAt(unsigned row, unsigned column, unsigned modifiers) const
{
  auto found = m_keyboards.find(modifiers);
  if (found == m_keyboards.end())
    return {};
  // Only a set that is defined but has no rows falls back; a set with rows that lacks this one key
  // gives "" below.
  if (modifiers != ModifierKeyNone && found->second.empty())
  {
    found = m_keyboards.find(ModifierKeyNone);
    if (found == m_keyboards.end())
      return {};
  }
  const KeyboardRows& rows = found->second;
  if (row >= rows.size() || column >= rows[row].size())
    return {};
  const std::string& key = rows[row][column];
  return key == " " ? std::string() : key;
}

/*
 * Holds skin settings as named records, reads and writes them as XML, and passes calls that use a
 * setting's number on to the current skin. Load replaces the records and Save writes them out,
 * while MigrateSettings moves those that belong to a skin into that skin's own store. One lock,
 * m_critical, guards the records; another, m_hookLock, guards the two functions given from
 * outside, which are copied under it and called after it is released.
 */
#include "settings/SkinSettings.h"

#include "core/LiteralMarks.h"
#include "core/Log.h"
#include "core/TextUtils.h"

#include <cstring>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

#include <tinyxml.h>

namespace
{

const char* SETTINGS_SECTION = "skinsettings";
const char* SETTING_ELEMENT = "setting";
const char* LITERAL_ATTRIBUTE = "literal";

// The numbers ("0 2") of the text's "[", counted from 0, that the layout's
// marks make literal; empty for none.
std::string MarkedBrackets(std::string_view text)
{
  std::string numbers;
  int bracket = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
  {
    if (text.compare(i, LiteralMarks::Utf8.size(), LiteralMarks::Utf8) == 0)
    {
      // The bracket behind the mark has not been counted yet, so the current count is its number.
      // In "[B]" followed by a mark and "[x]", the first bracket raises the count to 1 and the
      // marked one is noted as "1".
      if (i + LiteralMarks::Utf8.size() < text.size() && text[i + LiteralMarks::Utf8.size()] == '[')
        numbers += (numbers.empty() ? "" : " ") + std::to_string(bracket);
      // One less than the mark's length, as the loop adds the last step. The next character is
      // then the bracket itself, which must still be counted.
      i += LiteralMarks::Utf8.size() - 1;
    }
    else if (text[i] == '[')
      ++bracket;
  }
  return numbers;
}

// The text with a mark before each "[" of those numbers.
std::string MarkBrackets(std::string_view text, const std::string& numbers)
{
  // A set, so repeated or unordered numbers do no harm. Reading stops at the first word that is
  // not a number: "0 2 x 3" gives 0 and 2.
  std::set<int> marked;
  std::istringstream words(numbers);
  for (int number = 0; words >> number;)
    marked.insert(number);
  std::string out;
  int bracket = 0;
  for (const char c : text)
  {
    // The count rises for every "[", marked or not, and for no other character, because && skips
    // the rest. With "0 2" the text "[a][b][c]" gets marks before "[a]" and "[c]". This must
    // number the brackets as MarkedBrackets does, or a saved text would come back with its marks
    // elsewhere.
    if (c == '[' && marked.count(bracket++) != 0)
      out += LiteralMarks::Utf8;
    out += c;
  }
  return out;
}

// The first child's text; empty when the element has none.
std::string FirstChildText(const TiXmlElement* element)
{
  const TiXmlNode* child = element->FirstChild();
  if (child == nullptr || child->Type() != TiXmlNode::TINYXML_TEXT)
    return "";
  return child->Value();
}

// Null for a missing or unknown type, which Load skips without giving up the other settings. The
// type is compared with its case, so "Bool" is not known.
CSkinSettingRecordPtr ReadRecord(const TiXmlElement* element)
{
  const char* type = element->Attribute("type");
  if (type == nullptr)
    return nullptr;

  CSkinSettingRecordPtr record;
  if (std::strcmp(type, "string") == 0)
    record = std::make_shared<CSkinSettingStringRecord>();
  else if (std::strcmp(type, "bool") == 0)
    record = std::make_shared<CSkinSettingBoolRecord>();
  else
    return nullptr;

  if (!record->Deserialize(element))
    return nullptr;
  return record;
}

// The first record of that name (ignoring case) and type; null for none.
template<class Record>
Record* FindRecord(const std::set<CSkinSettingRecordPtr>& records, const std::string& name)
{
  // The set is ordered by the records' addresses, not by name. Two records may therefore share a
  // name, and which of them comes first is not fixed.
  for (const auto& record : records)
  {
    auto* typed = dynamic_cast<Record*>(record.get());
    if (typed != nullptr && TextUtils::EqualsNoCase(record->GetName(), name))
      return typed;
  }
  return nullptr;
}

// Writes the value to every record of that name and type, not just the first, so that FindRecord
// gives the new value whichever duplicate it meets. Without a match it adds one record. A record
// of the other type with the same name is left alone.
template<class Record, class Value>
void SetRecords(std::set<CSkinSettingRecordPtr>& records, const std::string& name,
                const Value& value)
{
  bool found = false;
  for (const auto& record : records)
  {
    auto* typed = dynamic_cast<Record*>(record.get());
    if (typed != nullptr && TextUtils::EqualsNoCase(record->GetName(), name))
    {
      typed->value = value;
      found = true;
    }
  }
  if (found)
    return;
  auto record = std::make_shared<Record>();
  record->SetName(name);
  record->value = value;
  records.insert(std::move(record));
}

} // namespace

bool CSkinSettingRecord::Deserialize(const TiXmlElement* element)
{
  if (element == nullptr)
    return false;

  // A missing or empty "id" falls back to "name". With neither, the record gets an empty name and
  // is still accepted.
  const char* id = element->Attribute("id");
  if (id == nullptr || *id == '\0')
    id = element->Attribute("name");
  m_name = id != nullptr ? id : "";
  return true;
}

bool CSkinSettingRecord::Serialize(TiXmlElement* parent) const
{
  if (parent == nullptr)
    return false;

  TiXmlElement setting(SETTING_ELEMENT);
  setting.SetAttribute("id", m_name);
  setting.SetAttribute("type", GetType());
  Describe(setting);
  // The element has to be complete before it is inserted, since TinyXML stores a copy: a change to
  // setting after that would not reach the document.
  setting.InsertEndChild(TiXmlText(ValueText()));
  return parent->InsertEndChild(setting) != nullptr;
}

bool CSkinSettingStringRecord::Deserialize(const TiXmlElement* element)
{
  if (!CSkinSettingRecord::Deserialize(element))
    return false;
  value = FirstChildText(element);
  // MarkBrackets does not look for marks that are already there, so the text goes through Unmark
  // first and the attribute alone decides. Without the attribute the text stays as it was read.
  if (const char* literal = element->Attribute(LITERAL_ATTRIBUTE))
    value = MarkBrackets(LiteralMarks::Unmark(value), literal);
  return true;
}

// Serialize calls this before it adds the text. The attribute is left out when no bracket is
// marked, and Deserialize then leaves the text alone.
void CSkinSettingStringRecord::Describe(TiXmlElement& setting) const
{
  const std::string numbers = MarkedBrackets(value);
  if (!numbers.empty())
    setting.SetAttribute(LITERAL_ATTRIBUTE, numbers);
}

bool CSkinSettingBoolRecord::Deserialize(const TiXmlElement* element)
{
  if (!CSkinSettingRecord::Deserialize(element))
    return false;
  // Anything but "true", in any case, reads as false, also an empty element; the record is kept
  // either way.
  value = TextUtils::EqualsNoCase(FirstChildText(element), "true");
  return true;
}

CSkinSettings& CSkinSettings::GetInstance()
{
  static CSkinSettings skinSettings;
  return skinSettings;
}

CSkinSettings::CSkinSettings()
{
  Clear();
}

// False is for a null node alone. Without a section the records already held stay as they are,
// whereas a section with no usable setting empties them. The new set is built before the lock is
// taken, so other threads see the old records or the new ones, never a half-read set.
bool CSkinSettings::Load(const TiXmlNode* settings)
{
  if (settings == nullptr)
    return false;

  const TiXmlElement* section = settings->FirstChildElement(SETTINGS_SECTION);
  if (section == nullptr)
  {
    CLog::Log(LOGDEBUG, "CSkinSettings: no <skinsettings> tag found");
    return true;
  }

  std::set<CSkinSettingRecordPtr> records;
  for (const TiXmlElement* element = section->FirstChildElement(SETTING_ELEMENT);
       element != nullptr; element = element->NextSiblingElement(SETTING_ELEMENT))
  {
    if (CSkinSettingRecordPtr record = ReadRecord(element))
      records.insert(std::move(record));
  }

  CScopedLock lock(m_critical);
  m_settings = std::move(records);
  return true;
}

bool CSkinSettings::Save(TiXmlNode* settings) const
{
  if (settings == nullptr)
    return false;

  CScopedLock lock(m_critical);
  // No records means no section, which counts as success. Load takes a missing section the same
  // way.
  if (m_settings.empty())
    return true;

  // The returned pointer is the copy inside the document; the records have to be added to that
  // one.
  TiXmlNode* node = settings->InsertEndChild(TiXmlElement(SETTINGS_SECTION));
  TiXmlElement* section = node != nullptr ? node->ToElement() : nullptr;
  if (section == nullptr)
  {
    CLog::Log(LOGWARNING, "CSkinSettings: could not create <skinsettings> tag");
    return false;
  }

  for (const auto& record : m_settings)
  {
    // A record that cannot be written is logged and passed over, and the result stays true.
    if (!record->Serialize(section))
      CLog::Log(LOGWARNING, "CSkinSettings: unable to save setting \"%s\"",
                record->GetName().c_str());
  }
  return true;
}

void CSkinSettings::Clear()
{
  CScopedLock lock(m_critical);
  m_settings.clear();
}

void CSkinSettings::MigrateSettings(const SkinSettingsStorePtr& skin)
{
  if (skin == nullptr)
    return;

  bool migrated = false;
  {
    CScopedLock lock(m_critical);
    // The prefix includes the dot: for a skin with the ID "skin.one" the record "skin.one.color"
    // is handed over as "color", while "skin.onetwo.color" does not match. The comparison respects
    // case.
    const std::string prefix = skin->ID() + ".";
    // Walks a copy, because the erase below would invalidate the iterator of the set being walked.
    // The copy also keeps the record, and the name referred to, alive after the erase.
    const std::set<CSkinSettingRecordPtr> records = m_settings;
    for (const auto& record : records)
    {
      const std::string& name = record->GetName();
      if (name.compare(0, prefix.size(), prefix) != 0)
        continue;

      const std::string settingName = name.substr(prefix.size());
      if (const auto* text = dynamic_cast<const CSkinSettingStringRecord*>(record.get()))
      {
        const int number = skin->TranslateString(settingName);
        if (number >= 0)
          skin->SetString(number, text->value);
      }
      else if (const auto* flag = dynamic_cast<const CSkinSettingBoolRecord*>(record.get()))
      {
        const int number = skin->TranslateBool(settingName);
        if (number >= 0)
          skin->SetBool(number, flag->value);
      }

      m_settings.erase(record);
      migrated = true;
    }
  }

  if (!migrated)
    return;

  // Both saves take locks of the settings manager, which loads and saves
  // this object under its own: the lock above must be free by now.
  skin->SaveSettings();
  SaveApplicationSettings();
}

// Without a skin the answer is -1, which callers treat like any other negative number: no such
// setting.
int CSkinSettings::TranslateString(const std::string& name)
{
  const SkinSettingsStorePtr skin = CurrentSkin();
  return skin != nullptr ? skin->TranslateString(name) : -1;
}

int CSkinSettings::TranslateBool(const std::string& name)
{
  const SkinSettingsStorePtr skin = CurrentSkin();
  return skin != nullptr ? skin->TranslateBool(name) : -1;
}

std::string CSkinSettings::GetString(int setting) const
{
  const SkinSettingsStorePtr skin = CurrentSkin();
  return skin != nullptr ? skin->GetString(setting) : "";
}

bool CSkinSettings::GetBool(int setting) const
{
  const SkinSettingsStorePtr skin = CurrentSkin();
  return skin != nullptr && skin->GetBool(setting);
}

void CSkinSettings::SetBool(int setting, bool value)
{
  if (const SkinSettingsStorePtr skin = CurrentSkin())
    skin->SetBool(setting, value);
}

void CSkinSettings::SetCurrentSkinGetter(std::function<SkinSettingsStorePtr()> getter)
{
  std::lock_guard<std::mutex> lock(m_hookLock);
  m_currentSkin = std::move(getter);
}

void CSkinSettings::SetSettingsSaver(std::function<bool()> saver)
{
  std::lock_guard<std::mutex> lock(m_hookLock);
  m_saveSettings = std::move(saver);
}

// The set is copied but the records are shared, so a later SetRecordString or SetRecordBool on one
// of them shows through the copy.
std::set<CSkinSettingRecordPtr> CSkinSettings::GetRecords() const
{
  CScopedLock lock(m_critical);
  return m_settings;
}

// The getter is copied under the lock and called without it. It is foreign code, and a std::mutex
// cannot be taken twice by one thread: a getter that came back to this object would block. No
// getter set gives null, as if no skin were loaded.
SkinSettingsStorePtr CSkinSettings::CurrentSkin() const
{
  std::function<SkinSettingsStorePtr()> getter;
  {
    std::lock_guard<std::mutex> lock(m_hookLock);
    getter = m_currentSkin;
  }
  return getter ? getter() : nullptr;
}

// Looks among the string records, so a boolean of the same name is not found. An empty result may
// be a missing record or an empty value.
std::string CSkinSettings::GetRecordString(const std::string& name) const
{
  CScopedLock lock(m_critical);
  const auto* record = FindRecord<CSkinSettingStringRecord>(m_settings, name);
  return record != nullptr ? record->value : "";
}

bool CSkinSettings::GetRecordBool(const std::string& name) const
{
  CScopedLock lock(m_critical);
  const auto* record = FindRecord<CSkinSettingBoolRecord>(m_settings, name);
  return record != nullptr && record->value;
}

// Changes the record in memory alone; it reaches the XML at the next Save.
void CSkinSettings::SetRecordString(const std::string& name, const std::string& value)
{
  CScopedLock lock(m_critical);
  SetRecords<CSkinSettingStringRecord>(m_settings, name, value);
}

void CSkinSettings::SetRecordBool(const std::string& name, bool value)
{
  CScopedLock lock(m_critical);
  SetRecords<CSkinSettingBoolRecord>(m_settings, name, value);
}

// False when no saver is set or when the saver reports a failure. Call it without m_critical held,
// as saving leads back into Save.
bool CSkinSettings::SaveApplicationSettings() const
{
  std::function<bool()> saver;
  {
    std::lock_guard<std::mutex> lock(m_hookLock);
    saver = m_saveSettings;
  }
  return saver && saver();
}

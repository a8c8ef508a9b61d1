/*
 * Turns setting names into small numbers and each number back into a record name, under which
 * CSkinSettings reads or writes the value. Only the two name lists live here, so a number is
 * meaningful only to the store and the kind, string or boolean, that handed it out. Callers
 * therefore translate a name first and pass the result to the matching getter or setter.
 */
#include "settings/SkinSettingsStore.h"

#include "core/Log.h"
#include "core/TextUtils.h"

#include <map>
#include <memory>
#include <utility>

SkinSettingsStorePtr CSkinSettingsStore::ForSkin(const std::string& id)
{
  static std::mutex lock;
  static std::map<std::string, SkinSettingsStorePtr> stores;
  std::lock_guard<std::mutex> guard(lock);
  // For a new id, operator[] inserts a null pointer, and the reference lets the assignment below
  // fill that very slot. The guard spans both steps, so two threads asking for one id share a
  // store.
  SkinSettingsStorePtr& store = stores[id];
  if (store == nullptr)
    store = std::make_shared<CSkinSettingsStore>(id, CSkinSettings::GetInstance());
  return store;
}

CSkinSettingsStore::CSkinSettingsStore(std::string id, CSkinSettings& records)
    : m_id(std::move(id)), m_records(records)
{}

int CSkinSettingsStore::Translate(std::vector<std::string>& names, const std::string& name)
{
  if (name.empty())
    return -1;
  for (size_t i = 0; i < names.size(); ++i)
  {
    if (TextUtils::EqualsNoCase(names[i], name))
      return static_cast<int>(i);
  }
  // Names are only ever appended, which keeps earlier indexes valid. With "a" and "b" listed, "B"
  // yields 1 and "c" becomes 2.
  names.push_back(name);
  return static_cast<int>(names.size() - 1);
}

std::string CSkinSettingsStore::RecordName(const std::vector<std::string>& names, int setting) const
{
  // Also catches the -1 that Translate returns for an empty name.
  if (setting < 0 || static_cast<size_t>(setting) >= names.size())
    return "";
  return m_id + "." + names[setting];
}

int CSkinSettingsStore::TranslateString(const std::string& name)
{
  std::lock_guard<std::mutex> lock(m_lock);
  return Translate(m_strings, name);
}

int CSkinSettingsStore::TranslateBool(const std::string& name)
{
  std::lock_guard<std::mutex> lock(m_lock);
  return Translate(m_bools, name);
}

std::string CSkinSettingsStore::GetString(int setting) const
{
  std::string name;
  {
    // The inner scope releases m_lock before the record is looked up, so it is never held during
    // calls into CSkinSettings.
    std::lock_guard<std::mutex> lock(m_lock);
    name = RecordName(m_strings, setting);
  }
  return name.empty() ? "" : m_records.GetRecordString(name);
}

bool CSkinSettingsStore::GetBool(int setting) const
{
  std::string name;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    name = RecordName(m_bools, setting);
  }
  return !name.empty() && m_records.GetRecordBool(name);
}

void CSkinSettingsStore::SetString(int setting, const std::string& value)
{
  std::string name;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    name = RecordName(m_strings, setting);
  }
  if (name.empty())
    CLog::Log(LOGERROR, "CSkinSettingsStore: %s has no setting %i", m_id.c_str(), setting);
  else
    m_records.SetRecordString(name, value);
}

void CSkinSettingsStore::SetBool(int setting, bool value)
{
  std::string name;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    name = RecordName(m_bools, setting);
  }
  if (name.empty())
    CLog::Log(LOGERROR, "CSkinSettingsStore: %s has no setting %i", m_id.c_str(), setting);
  else
    m_records.SetRecordBool(name, value);
}

void CSkinSettingsStore::SaveSettings()
{
  if (!m_records.SaveApplicationSettings())
    CLog::Log(LOGWARNING, "CSkinSettingsStore: the settings of %s were not saved", m_id.c_str());
}

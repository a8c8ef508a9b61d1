/*
 * Keeps a database URL in step with its options. FromString parses the text and lets parse()
 * decide whether it is valid; ToString and AppendPath do nothing useful until it has succeeded.
 * The options live in the CUrlOptions base, and each change is written back to m_url through
 * UpdateOptions.
 */
#include "items/DbUrl.h"

void CDbUrl::Reset()
{
  m_valid = false;
  m_type.clear();
  m_url.Reset();
  CUrlOptions::Clear();
}

bool CDbUrl::FromString(const std::string& dbUrl)
{
  Reset();
  m_url.Parse(dbUrl);
  m_valid = parse();
  // Clears what the failed parse left behind, so no half-filled URL remains.
  if (!m_valid)
    Reset();
  return m_valid;
}

std::string CDbUrl::ToString() const
{
  return m_valid ? m_url.Get() : std::string();
}

void CDbUrl::AppendPath(const std::string& subPath)
{
  if (!m_valid || subPath.empty())
    return;
  // Joined as is, so subPath must bring any slash it needs.
  m_url.SetFileName(m_url.GetFileName() + subPath);
}

void CDbUrl::AddOption(const std::string& key, bool value)
{
  if (!ValidateOption(key, CVariant(value)))
    return;
  CUrlOptions::AddOption(key, value);
  UpdateOptions();
}

void CDbUrl::AddOption(const std::string& key, double value)
{
  if (!ValidateOption(key, CVariant(value)))
    return;
  CUrlOptions::AddOption(key, value);
  UpdateOptions();
}

void CDbUrl::AddOption(const std::string& key, float value)
{
  if (!ValidateOption(key, CVariant(static_cast<double>(value))))
    return;
  CUrlOptions::AddOption(key, value);
  UpdateOptions();
}

void CDbUrl::AddOption(const std::string& key, int value)
{
  // CVariant takes the wider type here, while the option itself is stored from the int.
  if (!ValidateOption(key, CVariant(static_cast<long long>(value))))
    return;
  CUrlOptions::AddOption(key, value);
  UpdateOptions();
}

void CDbUrl::AddOption(const std::string& key, const std::string& value)
{
  if (!ValidateOption(key, CVariant(value)))
    return;
  CUrlOptions::AddOption(key, value);
  UpdateOptions();
}

void CDbUrl::AddOption(const std::string& key, const char* value)
{
  // Building a std::string from null is undefined, so null adds nothing.
  if (value == nullptr)
    return;
  AddOption(key, std::string(value));
}

void CDbUrl::AddOptions(const std::string& options)
{
  CUrlOptions::AddOptions(options);
  UpdateOptions();
}

void CDbUrl::RemoveOption(const std::string& key)
{
  if (key.empty())
    return;
  CUrlOptions::RemoveOption(key);
  UpdateOptions();
}

bool CDbUrl::ValidateOption(const std::string& key, const CVariant&)
{
  return !key.empty();
}

void CDbUrl::UpdateOptions()
{
  m_url.SetOptions(GetOptionsString(true));
}

/*
 * Turns option text such as "?a=1&b" into a map of decoded keys and values, and writes the map
 * back percent-encoded. Text enters through AddOptions, which takes off the separator in front,
 * splits the rest at '&' and hands each pair with a key to AddOption. The separator is kept apart
 * from the pairs, for GetOptionsString to put back on request. The map sorts by key and holds one
 * value for each, so "b=2&a=1&b=3" is written as "a=1&b=3".
 */
#include "paths/UrlOptions.h"

#include "core/Log.h"
#include "paths/URL.h"

namespace
{
bool IsLeadingSeparator(char c)
{
  return c == '?' || c == '#' || c == ';' || c == '|';
}

// Such options print as their key alone.
bool IsEmptyValue(const CVariant& value)
{
  // Numbers and booleans are not empty whatever their value, so 0 and false are still written
  // after a '='.
  switch (value.type())
  {
    case CVariant::VariantTypeNull:
    case CVariant::VariantTypeConstNull:
      return true;
    case CVariant::VariantTypeString:
    case CVariant::VariantTypeWideString:
    case CVariant::VariantTypeArray:
    case CVariant::VariantTypeObject:
      return value.empty();
    default:
      return false;
  }
}
} // namespace

CUrlOptions::CUrlOptions(const std::string& options)
{
  // During construction the call reaches this class's own AddOptions and AddOption, even when a
  // derived object is being built.
  AddOptions(options);
}

void CUrlOptions::Clear()
{
  m_options.clear();
  m_strLead.clear();
}

std::string CUrlOptions::GetOptionsString(bool withLeadingSeparator) const
{
  std::string result;
  bool first = true;
  for (const auto& [key, value] : m_options)
  {
    if (!first)
      result += '&';
    first = false;
    result += CURL::Encode(key);
    if (IsEmptyValue(value))
      continue;
    result += '=';
    result += CURL::Encode(value.asString());
  }

  // An empty set gives "" with no separator. Options added one by one have no remembered separator
  // and get "?".
  if (withLeadingSeparator && !result.empty())
    result.insert(0, m_strLead.empty() ? std::string("?") : m_strLead);
  return result;
}

void CUrlOptions::AddOption(const std::string& key, bool value)
{
  if (key.empty())
    return;
  m_options[key] = CVariant(value);
}

void CUrlOptions::AddOption(const std::string& key, double value)
{
  if (key.empty())
    return;
  m_options[key] = CVariant(value);
}

void CUrlOptions::AddOption(const std::string& key, float value)
{
  if (key.empty())
    return;
  m_options[key] = CVariant(static_cast<double>(value));
}

void CUrlOptions::AddOption(const std::string& key, int value)
{
  if (key.empty())
    return;
  m_options[key] = CVariant(static_cast<long long>(value));
}

void CUrlOptions::AddOption(const std::string& key, const std::string& value)
{
  if (key.empty())
    return;
  m_options[key] = CVariant(value);
}

void CUrlOptions::AddOption(const std::string& key, const char* value)
{
  // A null pointer must be stopped here, since building a std::string from it is undefined.
  if (value == nullptr)
    return;
  // Through the virtual slot, so a derived set sees every string option in one place.
  AddOption(key, std::string(value));
}

void CUrlOptions::AddOptions(const CUrlOptions& options)
{
  // insert leaves a key that is already present alone, so existing values win here, whereas
  // AddOption overwrites. The other set's separator is not taken over.
  for (const auto& option : options.GetOptions())
    m_options.insert(option);
}

void CUrlOptions::AddOptions(const std::string& options)
{
  if (options.empty())
    return;

  std::string text = options;
  // Text that starts with the remembered separator loses it quietly. Another separator replaces
  // the remembered one and is logged, unless none was set before.
  if (!m_strLead.empty() && text.compare(0, m_strLead.size(), m_strLead) == 0)
  {
    text.erase(0, m_strLead.size());
  }
  else if (IsLeadingSeparator(text[0]))
  {
    if (!m_strLead.empty())
      CLog::Log(LOGWARNING, "%s: original leading str %s overrided by %c",
                "CUrlOptions::AddOptions", m_strLead.c_str(), text[0]);
    m_strLead = text.substr(0, 1);
    text.erase(0, 1);
  }

  size_t start = 0;
  // The last piece sets start to one past the size, which ends the loop. Empty pieces, as in
  // "a&&b" or a lone "?", are skipped.
  while (start <= text.size())
  {
    size_t end = text.find('&', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string piece = text.substr(start, end - start);
    start = end + 1;
    if (piece.empty())
      continue;

    // Only the first '=' divides, so "a=b=c" gives key "a" and value "b=c". Splitting comes before
    // decoding, so an encoded "%26" or "%3d" stays part of its key or value.
    const size_t equals = piece.find('=');
    const std::string key = CURL::Decode(piece.substr(0, equals));
    if (key.empty())
      continue;
    const std::string value = equals == std::string::npos ? std::string()
                                                          : CURL::Decode(piece.substr(equals + 1));
    AddOption(key, value);
  }
}

void CUrlOptions::RemoveOption(const std::string& key)
{
  if (key.empty())
    return;
  m_options.erase(key);
}

bool CUrlOptions::HasOption(const std::string& key) const
{
  if (key.empty())
    return false;
  return m_options.find(key) != m_options.end();
}

bool CUrlOptions::GetOption(const std::string& key, CVariant& value) const
{
  if (key.empty())
    return false;
  // find, unlike operator[], adds no entry for an unknown key. `value` is left untouched when
  // false is returned.
  const auto it = m_options.find(key);
  if (it == m_options.end())
    return false;
  value = it->second;
  return true;
}

/*
 * Splits a locale text into language, territory, codeset and modifier once, at construction, and
 * answers comparisons from those parts. Language and territory are stored in one case, while
 * codeset and modifier keep their spelling and are compared without case. The methods that take a
 * text parse it into a temporary name first, so both sides go through the same rules.
 * PickBestMatch builds on the others: EqualsText for an equal text, then MatchRank for the
 * closest.
 */
#include "core/LocaleName.h"

#include "core/TextUtils.h"

namespace
{
// Parts absent on either side are no obstacle.
bool PartsAgree(const std::string& a, const std::string& b)
{
  return a.empty() || b.empty() || TextUtils::EqualsNoCase(a, b);
}

bool BothPresentAndEqual(const std::string& a, const std::string& b)
{
  return !a.empty() && !b.empty() && TextUtils::EqualsNoCase(a, b);
}

// Cuts what follows the first separator off text and returns it.
std::string CutAfter(std::string& text, char separator)
{
  const size_t pos = text.find(separator);
  // Without the separator text stays whole and the part is empty, the same part that "en_" gives
  // for its territory.
  if (pos == std::string::npos)
    return std::string();
  std::string tail = text.substr(pos + 1);
  text.erase(pos);
  return tail;
}
} // namespace

CLocaleName::CLocaleName(const std::string& text)
{
  Parse(text);
}

CLocaleName CLocaleName::FromText(const std::string& text)
{
  return CLocaleName(text);
}

void CLocaleName::Parse(const std::string& text)
{
  m_valid = false;
  m_language.clear();
  m_territory.clear();
  m_codeset.clear();
  m_modifier.clear();
  if (text.empty())
    return;

  std::string rest = text;
  // The cuts run from the back: "sr_RS.UTF-8@latin" gives up "latin", then "UTF-8", then "RS",
  // leaving "sr". Cutting at '_' first would put the codeset and modifier into the territory.
  m_modifier = CutAfter(rest, '@');
  m_codeset = CutAfter(rest, '.');
  m_territory = CutAfter(rest, '_');
  TextUtils::ToUpper(m_territory);
  m_language = rest;
  TextUtils::ToLower(m_language);
  // "_GB" is invalid for want of a language but still keeps its territory, so comparisons check
  // m_valid before the parts.
  m_valid = !m_language.empty();
}

bool CLocaleName::operator==(const CLocaleName& other) const
{
  if (!m_valid || !other.m_valid)
    return m_valid == other.m_valid;
  return TextUtils::EqualsNoCase(m_language, other.m_language) &&
         TextUtils::EqualsNoCase(m_territory, other.m_territory) &&
         TextUtils::EqualsNoCase(m_codeset, other.m_codeset) &&
         TextUtils::EqualsNoCase(m_modifier, other.m_modifier);
}

bool CLocaleName::EqualsText(const std::string& text) const
{
  return *this == CLocaleName(text);
}

std::string CLocaleName::ToShortName() const
{
  if (!m_valid)
    return std::string();
  if (m_territory.empty())
    return m_language;
  return m_language + "_" + m_territory;
}

bool CLocaleName::IsMatchFor(const std::string& text) const
{
  const CLocaleName other(text);
  if (!m_valid || !other.m_valid)
    return m_valid == other.m_valid;
  return TextUtils::EqualsNoCase(m_language, other.m_language) &&
         PartsAgree(m_territory, other.m_territory) && PartsAgree(m_codeset, other.m_codeset) &&
         PartsAgree(m_modifier, other.m_modifier);
}

int CLocaleName::MatchRank(const std::string& text) const
{
  const CLocaleName other(text);
  if (!m_valid || !other.m_valid || !TextUtils::EqualsNoCase(m_language, other.m_language))
    return -1;

  // Territory outweighs the other two together: for de_AT.UTF-8@euro, "de_AT" ranks 3 and
  // "de.UTF-8@euro" 2. A different territory only earns nothing, so en_US still ranks 0 for en_GB,
  // though IsMatchFor refuses it.
  int rank = 0;
  if (BothPresentAndEqual(m_territory, other.m_territory))
    rank += 3;
  if (BothPresentAndEqual(m_codeset, other.m_codeset))
    rank += 1;
  if (BothPresentAndEqual(m_modifier, other.m_modifier))
    rank += 1;
  return rank;
}

std::string CLocaleName::PickBestMatch(const std::set<std::string>& texts) const
{
  // Ranks alone cannot single out an equal text: for "en", both "EN_GB" and "en" rank 0, and the
  // set yields "EN_GB" first.
  for (const std::string& text : texts)
  {
    if (EqualsText(text))
      return text;
  }

  const std::string* best = nullptr;
  int bestRank = -1;
  for (const std::string& text : texts)
  {
    const int rank = MatchRank(text);
    // Starting from -1 with a strict comparison shuts out other languages, yet lets a rank of 0
    // win.
    if (rank > bestRank)
    {
      bestRank = rank;
      best = &text;
    }
  }
  return best != nullptr ? *best : std::string();
}

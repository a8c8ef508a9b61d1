/*
 * Splits a search expression once, at construction, into required, alternative and excluded terms,
 * and then tests texts against these lists. Terms are matched as plain substrings, not as whole
 * words. When case does not matter, both the expression and each searched text are lowered, and
 * the two must be treated alike for a match to be found.
 */
#include "core/TextSearch.h"

#include "core/TextUtils.h"

#include <algorithm>
#include <utility>

namespace
{

enum class Mark
{
  None,
  Required,
  Excluded
};

bool ContainsTerm(const std::string& text, const std::string& term)
{
  return text.find(term) != std::string::npos;
}

} // namespace

CTextSearch::CTextSearch(const std::string& searchExpression, bool caseSensitive)
    : m_bCaseSensitive(caseSensitive)
{
  ParseTerms(searchExpression);
}

bool CTextSearch::HasTerms() const
{
  return !m_required.empty() || !m_alternatives.empty() || !m_excluded.empty();
}

bool CTextSearch::Search(const std::string& text) const
{
  if (text.empty() || !HasTerms())
    return false;

  std::string haystack = text;
  if (!m_bCaseSensitive)
    TextUtils::ToLower(haystack);

  const auto found = [&haystack](const std::string& term) { return ContainsTerm(haystack, term); };
  if (std::any_of(m_excluded.begin(), m_excluded.end(), found))
    return false;
  // Alternatives count only when there are some; an expression with required or excluded terms
  // alone skips this test.
  if (!m_alternatives.empty() && std::none_of(m_alternatives.begin(), m_alternatives.end(), found))
    return false;
  return std::all_of(m_required.begin(), m_required.end(), found);
}

std::string CTextSearch::CutNextTerm(std::string& text)
{
  size_t start = 0;
  char end = ' ';
  if (!text.empty() && text[0] == '"')
  {
    start = 1;
    end = '"';
  }
  // A quoted phrase without its closing quote, like the last plain word, runs to the end of the
  // text. Otherwise the end character is removed along with the term.
  const size_t endPos = text.find(end, start);
  if (endPos == std::string::npos)
  {
    std::string term = text.substr(start);
    text.clear();
    return term;
  }
  std::string term = text.substr(start, endPos - start);
  text.erase(0, endPos + 1);
  return term;
}

// Operator words are recognised by prefix, so a word such as "orange" or
// "notes" is taken as an operator and dropped.
void CTextSearch::ParseTerms(const std::string& expression)
{
  std::string text = expression;
  TextUtils::Trim(text);
  if (!m_bCaseSensitive)
    TextUtils::ToLower(text);

  // An operator marks just the next term: "cat and dog" makes cat an alternative and dog required.
  // "or" leaves a mark already set in place.
  Mark mark = Mark::None;
  while (!text.empty())
  {
    TextUtils::TrimLeft(text);
    if (TextUtils::StartsWith(text, "!") || TextUtils::StartsWithNoCase(text, "not"))
    {
      CutNextTerm(text);
      mark = Mark::Excluded;
      continue;
    }
    if (TextUtils::StartsWith(text, "+") || TextUtils::StartsWithNoCase(text, "and"))
    {
      CutNextTerm(text);
      mark = Mark::Required;
      continue;
    }
    if (TextUtils::StartsWith(text, "|") || TextUtils::StartsWithNoCase(text, "or"))
    {
      CutNextTerm(text);
      continue;
    }

    std::string term = CutNextTerm(text);
    // An empty term, such as a pair of quotes with nothing between, ends the parse; the terms
    // found so far stay.
    if (term.empty())
      return;
    switch (mark)
    {
      case Mark::Required:
        m_required.push_back(std::move(term));
        break;
      case Mark::Excluded:
        m_excluded.push_back(std::move(term));
        break;
      case Mark::None:
        m_alternatives.push_back(std::move(term));
        break;
    }
    mark = Mark::None;
  }
}

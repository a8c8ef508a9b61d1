#pragma once

#include <string>
#include <vector>

// A user's search expression: words that must all occur ("and", "+"), words
// of which one must occur (plain words, "or", "|"), words that must not occur
// ("not", "!"), and double-quoted phrases.
class CTextSearch
{
public:
  CTextSearch(const std::string& searchExpression, bool caseSensitive);
  virtual ~CTextSearch() = default;

  bool HasTerms() const;
  bool Search(const std::string& text) const;

private:
  void ParseTerms(const std::string& expression);
  static std::string CutNextTerm(std::string& text);

  bool m_bCaseSensitive;
  std::vector<std::string> m_required;
  std::vector<std::string> m_alternatives;
  std::vector<std::string> m_excluded;
};

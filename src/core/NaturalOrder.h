#pragma once

// The natural order of texts (TextUtils::NaturalCompare) for the length of
// one sort: the collation of the process's locale is looked up once, not in
// each comparison that reaches a differing letter.

#include <cstdint>
#include <locale>

class CNaturalOrder
{
public:
  CNaturalOrder();
  int64_t Compare(const wchar_t* left, const wchar_t* right) const;

private:
  std::locale m_locale;
  const std::collate<wchar_t>* m_collate;
};

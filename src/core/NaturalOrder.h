#pragma once

// The natural order of texts (TextUtils::NaturalCompare) for the length of
// one sort: the collation of the process's locale is looked up once, not in
// each comparison that reaches a differing letter.

#include <array>
#include <cstddef>
#include <cstdint>
#include <locale>
#include <memory>
#include <vector>

class CNaturalOrder
{
public:
  CNaturalOrder();
  int64_t Compare(const wchar_t* left, const wchar_t* right) const;

  // Appends to `codes` a form of `text` whose lexicographic order, a
  // shorter prefix first (CompareCodes), has the sign of Compare. False,
  // with `codes` as it was, for a text beyond ASCII or under a collation
  // that does not rank ASCII letters consistently: such a text is compared
  // by Compare.
  bool AppendCodes(const wchar_t* text, std::vector<uint64_t>& codes) const;
  // Inline: a sort of a long listing makes many of these comparisons.
  static int CompareCodes(const uint64_t* left, size_t leftSize, const uint64_t* right,
                          size_t rightSize)
  {
    const size_t common = leftSize < rightSize ? leftSize : rightSize;
    for (size_t i = 0; i < common; ++i)
    {
      if (left[i] != right[i])
        return left[i] < right[i] ? -1 : 1;
    }
    return leftSize < rightSize ? -1 : (leftSize > rightSize ? 1 : 0);
  }

private:
  // The place of each ASCII character in the collation, upper-case letters
  // at their lower-case ones' and every digit at one place.
  struct Ranks
  {
    std::array<uint16_t, 128> code{};
  };
  static std::shared_ptr<const Ranks> RanksOf(const std::locale& locale,
                                              const std::collate<wchar_t>& collate);

  std::locale m_locale;
  const std::collate<wchar_t>* m_collate;
  std::shared_ptr<const Ranks> m_ranks;
};

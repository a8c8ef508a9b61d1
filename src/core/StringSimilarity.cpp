#include "core/StringSimilarity.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
struct Range
{
  size_t a;
  size_t lengthA;
  size_t b;
  size_t lengthB;
};
} // namespace

size_t SimilarCharacterCount(const char* a, size_t lengthA, const char* b, size_t lengthB)
{
  if (!a || !b)
    return 0;

  // The parts are independent, so a work list replaces the recursion: long
  // texts with few shared runs would otherwise go as deep as they are long.
  std::vector<Range> pending{{0, lengthA, 0, lengthB}};
  size_t matches = 0;
  while (!pending.empty())
  {
    const Range range = pending.back();
    pending.pop_back();

    size_t bestLength = 0;
    size_t bestA = 0;
    size_t bestB = 0;
    // Only a strictly longer run replaces the best, so the first one found wins.
    for (size_t i = 0; i < range.lengthA && range.lengthA - i > bestLength; ++i)
    {
      const char* runA = a + range.a + i;
      for (size_t j = 0; j < range.lengthB && range.lengthB - j > bestLength; ++j)
      {
        const char* runB = b + range.b + j;
        const size_t limit = std::min(range.lengthA - i, range.lengthB - j);
        size_t length = 0;
        while (length < limit && runA[length] == runB[length])
          ++length;
        if (length > bestLength)
        {
          bestLength = length;
          bestA = i;
          bestB = j;
        }
      }
    }
    if (bestLength == 0)
      continue;

    matches += bestLength;
    if (bestA > 0 && bestB > 0)
      pending.push_back({range.a, bestA, range.b, bestB});
    const size_t afterA = range.lengthA - bestA - bestLength;
    const size_t afterB = range.lengthB - bestB - bestLength;
    if (afterA > 0 && afterB > 0)
      pending.push_back(
          {range.a + bestA + bestLength, afterA, range.b + bestB + bestLength, afterB});
  }
  return matches;
}

double fstrcmp(const char* a, const char* b)
{
  const size_t lengthA = a ? std::strlen(a) : 0;
  const size_t lengthB = b ? std::strlen(b) : 0;
  if (lengthA == 0 && lengthB == 0)
    return 1.0;
  if (lengthA == 0 || lengthB == 0)
    return 0.0;
  const size_t matches = SimilarCharacterCount(a, lengthA, b, lengthB);
  return 2.0 * static_cast<double>(matches) / static_cast<double>(lengthA + lengthB);
}

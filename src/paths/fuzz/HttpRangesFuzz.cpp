// Arbitrary Range header values parsed against a content length taken from
// the first bytes. Accepted lists must be sorted, apart, inside the content,
// and their texts must build.

#include "paths/HttpRanges.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Selector byte: odd takes an 8-byte length, even a 2-byte one (small lengths hit the edges).
  if (size < 1)
    return 0;
  const size_t lengthBytes = (data[0] & 1) != 0 ? 8 : 2;
  if (size < 1 + lengthBytes)
    return 0;
  uint64_t total = 0;
  for (size_t i = 0; i < lengthBytes; ++i)
    total = (total << 8) | data[1 + i];
  const std::string header(reinterpret_cast<const char*>(data + 1 + lengthBytes),
                           size - 1 - lengthBytes);

  CHttpRanges ranges;
  if (!ranges.Parse(header, total))
    return 0;

  if (total == 0 || ranges.IsEmpty())
    std::abort();
  uint64_t sum = 0;
  for (size_t i = 0; i < ranges.Size(); ++i)
  {
    const CHttpRange& range = ranges.Get()[i];
    if (!range.IsValid() || range.GetLast() >= total)
      std::abort();
    // Merged ranges neither overlap nor touch.
    if (i > 0 && ranges.Get()[i - 1].GetLast() + 1 >= range.GetFirst())
      std::abort();
    sum += range.GetLength();

    const std::string value = HttpRangeText::GenerateContentRangeValue(&range, total);
    if (value.rfind("bytes ", 0) != 0)
      std::abort();
  }
  if (sum != ranges.GetLength() || sum > total)
    std::abort();

  uint64_t first = 0;
  uint64_t last = 0;
  if (!ranges.GetFirstPosition(first) || !ranges.GetLastPosition(last) || first > last)
    std::abort();

  const std::string boundary = HttpRangeText::GenerateBoundary();
  const std::string part = HttpRangeText::GeneratePartHeader(boundary, "application/octet-stream");
  if (HttpRangeText::GeneratePartHeader(part, &ranges.Get()[0], total).empty())
    std::abort();
  return 0;
}

/*
 * Reads the byte ranges a client asks for and builds the header texts for answering them. Parsing
 * turns each piece of the header into inclusive positions cut to the content length, then sorts
 * and merges them. The position and length queries rely on that order and on the ranges being
 * disjoint. The text functions are independent of the list: a boundary is made once, and the same
 * one goes into the content type, the part headers and the closing line.
 */
#include "paths/HttpRanges.h"

#include "core/TextUtils.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sys/random.h>

namespace
{

constexpr const char kBoundaryAlphabet[] =
    "-_1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// GenerateBoundary indexes this table with a number modulo 64, so it needs 64 characters; the - 1
// leaves out the ending NUL.
static_assert(sizeof(kBoundaryAlphabet) - 1 == 64);

// Digits that overflow saturate, which every caller below treats as "too far".
uint64_t ReadPosition(const std::string& text)
{
  return std::strtoull(text.c_str(), nullptr, 10);
}

// Asks the kernel first. On an error or a short read, a generator seeded once per thread takes
// over, which needs no lock.
unsigned RandomNumber()
{
  unsigned value = 0;
  if (getrandom(&value, sizeof(value), 0) == static_cast<ssize_t>(sizeof(value)))
    return value;

  static thread_local std::mt19937 fallback{std::random_device{}()};
  return static_cast<unsigned>(fallback());
}

} // namespace

CHttpRange::CHttpRange(uint64_t firstPosition, uint64_t lastPosition)
    : m_first(firstPosition), m_last(lastPosition)
{}

// Both ends count, so 0 to 499 is 500 bytes. IsValid is virtual: a CHttpResponseRange without data
// has length 0 even when its positions are in order.
uint64_t CHttpRange::GetLength() const
{
  if (!IsValid())
    return 0;
  return m_last - m_first + 1;
}

// From first position 100, length 50 gives last position 149. Length 0 at position 0 would wrap to
// the largest value, hence the lower limit of 1.
void CHttpRange::SetLength(uint64_t length)
{
  m_last = m_first + length - 1;
}

bool CHttpRange::IsValid() const
{
  return m_first <= m_last;
}

CHttpResponseRange::CHttpResponseRange(uint64_t firstPosition, uint64_t lastPosition)
    : CHttpRange(firstPosition, lastPosition)
{}

// Only the pointer is kept, so the bytes must stay alive as long as they are read through this
// object.
CHttpResponseRange::CHttpResponseRange(const void* data, uint64_t firstPosition,
                                       uint64_t lastPosition)
    : CHttpRange(firstPosition, lastPosition), m_data(data)
{}

bool CHttpResponseRange::IsValid() const
{
  return m_first <= m_last && m_data != nullptr;
}

bool CHttpRanges::Parse(const std::string& header, uint64_t totalLength)
{
  m_ranges.clear();
  if (header.empty() || totalLength == 0 || !TextUtils::StartsWithNoCase(header, "bytes="))
    return false;

  const uint64_t lastPossible = totalLength - 1;
  const std::vector<std::string> pieces = TextUtils::Split(header.substr(6), ",");
  if (pieces.empty())
    return false;

  for (const std::string& piece : pieces)
  {
    // An open side has to come back as an empty string, since "500-" and "-500" must both give two
    // parts.
    const std::vector<std::string> positions = TextUtils::Split(piece, "-");
    if (positions.size() != 2)
      return false;

    const std::string& startText = positions[0];
    const std::string& endText = positions[1];
    const bool hasStart = !startText.empty();
    const bool hasEnd = !endText.empty();
    if ((hasStart && !TextUtils::IsNaturalNumber(startText)) ||
        (hasEnd && !TextUtils::IsNaturalNumber(endText)) || (!hasStart && !hasEnd))
      return false;

    uint64_t start = 0;
    uint64_t end = lastPossible;
    if (!hasStart)
    {
      // "-n": the final n bytes.
      const uint64_t suffix = ReadPosition(endText);
      // Of 1000 bytes, "-200" starts at 800. A suffix as long as the content or longer leaves
      // start at 0, and "-0" gives 1000, which the check below refuses.
      if (suffix < totalLength)
        start = totalLength - suffix;
    }
    else
    {
      start = ReadPosition(startText);
      // An end past the content is cut: "900-5000" of 1000 bytes becomes 900 to 999.
      if (hasEnd)
        end = std::min(ReadPosition(endText), lastPossible);
    }

    // One such piece fails the whole header, even when the others could be met.
    if (start > lastPossible || end < start)
      return false;
    m_ranges.emplace_back(start, end);
  }

  SortAndMerge();
  return true;
}

bool CHttpRanges::Get(size_t index, CHttpRange& range) const
{
  if (index >= m_ranges.size())
    return false;
  range = m_ranges[index];
  return true;
}

bool CHttpRanges::GetFirstPosition(uint64_t& position) const
{
  if (m_ranges.empty())
    return false;
  position = m_ranges.front().GetFirst();
  return true;
}

// The back of the list reaches furthest only because merging has removed ranges that lie inside
// others.
bool CHttpRanges::GetLastPosition(uint64_t& position) const
{
  if (m_ranges.empty())
    return false;
  position = m_ranges.back().GetLast();
  return true;
}

uint64_t CHttpRanges::GetLength() const
{
  uint64_t length = 0;
  for (const CHttpRange& range : m_ranges)
    length += range.GetLength();
  return length;
}

void CHttpRanges::SortAndMerge()
{
  if (m_ranges.empty())
    return;

  std::stable_sort(m_ranges.begin(), m_ranges.end());

  // Overlapping and directly adjacent ranges become one, so no byte is sent twice.
  HttpRanges merged;
  merged.reserve(m_ranges.size());
  merged.push_back(m_ranges.front());
  for (size_t i = 1; i < m_ranges.size(); ++i)
  {
    CHttpRange& current = merged.back();
    const CHttpRange& next = m_ranges[i];
    // 0-99 and 100-199 merge, as 99 + 1 >= 100. The addition cannot wrap, because Parse keeps
    // positions at or below totalLength - 1.
    if (current.GetLast() + 1 >= next.GetFirst())
      current.SetLast(std::max(current.GetLast(), next.GetLast()));
    else
      merged.push_back(next);
  }
  m_ranges = std::move(merged);
}

// First 0, last 499 and total 1000 give "bytes 0-499/1000". The casts make the arguments match
// %llu whatever type uint64_t is.
std::string HttpRangeText::GenerateContentRangeValue(uint64_t first, uint64_t last,
                                                     uint64_t totalLength)
{
  if (totalLength == 0)
    return TextUtils::Format("bytes %llu-%llu/*", static_cast<unsigned long long>(first),
                             static_cast<unsigned long long>(last));
  return TextUtils::Format("bytes %llu-%llu/%llu", static_cast<unsigned long long>(first),
                           static_cast<unsigned long long>(last),
                           static_cast<unsigned long long>(totalLength));
}

std::string HttpRangeText::GenerateContentRangeValue(const CHttpRange* range, uint64_t totalLength)
{
  if (range == nullptr)
    return {};
  return GenerateContentRangeValue(range->GetFirst(), range->GetLast(), totalLength);
}

// The result has 30 to 40 characters, the first 8 to 12 of them fixed dashes, so at least 18 are
// drawn at random.
std::string HttpRangeText::GenerateBoundary()
{
  const size_t length = 30 + RandomNumber() % 11;
  const size_t randomFrom = 8 + RandomNumber() % 5;
  std::string boundary(length, '-');
  for (size_t i = randomFrom; i < length; ++i)
    boundary[i] = kBoundaryAlphabet[RandomNumber() % 64];
  return boundary;
}

std::string HttpRangeText::GenerateBoundaryContentType(const std::string& boundary)
{
  if (boundary.empty())
    return {};
  return "multipart/byteranges; boundary=" + boundary;
}

// Leaves the header open, without its blank line. The other overload adds the Content-Range line
// and closes it, so one result can serve all parts of a response.
std::string HttpRangeText::GeneratePartHeader(const std::string& boundary,
                                              const std::string& contentType)
{
  if (boundary.empty())
    return {};
  std::string header = "--" + boundary + "\r\n";
  if (!contentType.empty())
    header += "Content-Type: " + contentType + "\r\n";
  return header;
}

std::string HttpRangeText::GeneratePartHeader(const std::string& partHeader,
                                              const CHttpRange* range, uint64_t totalLength)
{
  if (partHeader.empty() || range == nullptr)
    return {};
  return partHeader + "Content-Range: " + GenerateContentRangeValue(range, totalLength) +
         "\r\n\r\n";
}

// The leading line break separates the last part's bytes from the boundary, and the final "--"
// marks the end of the body.
std::string HttpRangeText::GenerateBoundaryEnd(const std::string& boundary)
{
  if (boundary.empty())
    return {};
  return "\r\n--" + boundary + "--";
}

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A byte range with an inclusive last position.
class CHttpRange
{
public:
  CHttpRange() = default;
  CHttpRange(uint64_t firstPosition, uint64_t lastPosition);
  virtual ~CHttpRange() = default;

  bool operator<(const CHttpRange& other) const { return m_first < other.m_first; }

  virtual uint64_t GetFirst() const { return m_first; }
  virtual void SetFirst(uint64_t firstPosition) { m_first = firstPosition; }
  virtual uint64_t GetLast() const { return m_last; }
  virtual void SetLast(uint64_t lastPosition) { m_last = lastPosition; }
  // 0 for a range that is not valid.
  virtual uint64_t GetLength() const;
  // length must be at least 1.
  virtual void SetLength(uint64_t length);
  virtual bool IsValid() const;

protected:
  uint64_t m_first = 1;
  uint64_t m_last = 0;
};

// A range together with the bytes sent for it; the bytes belong to the caller.
class CHttpResponseRange : public CHttpRange
{
public:
  CHttpResponseRange() = default;
  CHttpResponseRange(uint64_t firstPosition, uint64_t lastPosition);
  CHttpResponseRange(const void* data, uint64_t firstPosition, uint64_t lastPosition);

  const void* GetData() const { return m_data; }
  void SetData(const void* data) { m_data = data; }

  bool IsValid() const override;

private:
  const void* m_data = nullptr;
};

using HttpRanges = std::vector<CHttpRange>;

// The ranges of a Range header, sorted by first position and without overlaps.
class CHttpRanges
{
public:
  CHttpRanges() = default;
  virtual ~CHttpRanges() = default;

  // Replaces the list. On false the list must not be used: it may hold the
  // ranges read before the piece that failed.
  bool Parse(const std::string& header, uint64_t totalLength);

  const HttpRanges& Get() const { return m_ranges; }
  bool Get(size_t index, CHttpRange& range) const;
  size_t Size() const { return m_ranges.size(); }
  bool IsEmpty() const { return m_ranges.empty(); }

  bool GetFirstPosition(uint64_t& position) const;
  bool GetLastPosition(uint64_t& position) const;
  // Sum of the lengths of all ranges.
  uint64_t GetLength() const;

  void Clear() { m_ranges.clear(); }

private:
  void SortAndMerge();

  HttpRanges m_ranges;
};

// Texts of 206 responses: Content-Range values and multipart/byteranges framing.
// A multipart body is each range's part header and bytes, with "\r\n" before
// every part header after the first, then GenerateBoundaryEnd.
class HttpRangeText
{
public:
  // totalLength 0 means unknown and gives "*".
  static std::string GenerateContentRangeValue(uint64_t first, uint64_t last, uint64_t totalLength);
  // "" without a range. The range does not know the length of the whole
  // content; without it the value ends in "/*".
  static std::string GenerateContentRangeValue(const CHttpRange* range, uint64_t totalLength = 0);

  static std::string GenerateBoundary();
  static std::string GenerateBoundaryContentType(const std::string& boundary);
  static std::string GeneratePartHeader(const std::string& boundary,
                                        const std::string& contentType);
  // partHeader is the text of the form above; the result precedes the part's bytes.
  static std::string GeneratePartHeader(const std::string& partHeader, const CHttpRange* range,
                                        uint64_t totalLength = 0);
  static std::string GenerateBoundaryEnd(const std::string& boundary);
};

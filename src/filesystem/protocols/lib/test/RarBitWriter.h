#pragma once

// Hand-made packed streams for the decoder tests: bits written from the
// most significant end, and code tables where every symbol of an alphabet
// has one code length.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace rartest
{

class BitWriter
{
public:
  // Bits given as text, "0" and "1", spaces ignored.
  void Put(const char* bits)
  {
    for (; *bits != 0; ++bits)
      if (*bits != ' ')
        Put(*bits == '1' ? 1 : 0, 1);
  }
  void Put(uint32_t value, int count)
  {
    for (int i = count - 1; i >= 0; --i)
    {
      if (m_bits % 8 == 0)
        m_bytes.push_back(0);
      if (((value >> i) & 1) != 0)
        m_bytes.back() |= static_cast<uint8_t>(0x80 >> (m_bits % 8));
      ++m_bits;
    }
  }
  void Align()
  {
    while (m_bits % 8 != 0)
      Put(0, 1);
  }
  // With zero padding, as the decoder may read ahead.
  std::vector<uint8_t> Bytes() const
  {
    std::vector<uint8_t> bytes = m_bytes;
    bytes.resize(bytes.size() + 64, 0);
    return bytes;
  }

private:
  std::vector<uint8_t> m_bytes;
  int m_bits = 0;
};

// A symbol's code is its rank among the table's symbols.
struct FlatCode
{
  std::vector<int> symbols;
  int bits;

  void Put(BitWriter& out, int symbol) const
  {
    const auto it = std::find(symbols.begin(), symbols.end(), symbol);
    ASSERT_NE(it, symbols.end()) << "symbol " << symbol << " has no code";
    out.Put(static_cast<uint32_t>(it - symbols.begin()), bits);
  }
};

inline std::vector<int> Range(int first, int last)
{
  std::vector<int> all;
  for (int i = first; i <= last; ++i)
    all.push_back(i);
  return all;
}

} // namespace rartest

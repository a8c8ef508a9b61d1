// Tiny picture files whose headers ask for huge pictures: written byte by
// byte here, since the tools that write pictures refuse such sizes or take
// the memory themselves.

#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace testsupport
{

namespace bombs
{
inline void Le16(std::string& out, uint32_t value)
{
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

inline void Le32(std::string& out, uint32_t value)
{
  Le16(out, value & 0xFFFF);
  Le16(out, value >> 16);
}

inline void Be32(std::string& out, uint32_t value)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((value >> shift) & 0xFF);
}

// Bits written from the lowest bit of each byte up, as deflate and WebP
// read them.
class CBitWriter
{
public:
  void Put(uint32_t value, int bits)
  {
    for (int i = 0; i < bits; ++i)
    {
      if (m_used == 8)
      {
        m_bytes += '\0';
        m_used = 0;
      }
      if ((value >> i) & 1)
        m_bytes.back() = static_cast<char>(m_bytes.back() | (1 << m_used));
      ++m_used;
    }
  }
  // A Huffman code goes most significant bit first.
  void PutCode(uint32_t code, int bits)
  {
    for (int i = bits - 1; i >= 0; --i)
      Put((code >> i) & 1, 1);
  }
  const std::string& Bytes() const { return m_bytes; }

private:
  std::string m_bytes;
  int m_used = 8;
};

inline uint32_t Crc32(const std::string& data)
{
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : data)
  {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// A zlib stream of `count` zero bytes (at least one): a literal, then copies
// of the byte before, 258 at a time, in fixed Huffman codes.
inline std::string DeflatedZeros(uint64_t count)
{
  CBitWriter bits;
  bits.Put(1, 1); // the last block
  bits.Put(1, 2); // fixed codes
  bits.PutCode(0x30, 8); // literal 0
  uint64_t left = count - 1;
  for (; left >= 258; left -= 258)
  {
    bits.PutCode(0xC5, 8); // length 258
    bits.PutCode(0, 5); // distance 1
  }
  while (left >= 3)
  {
    const uint64_t length = std::min<uint64_t>(left, 10);
    bits.PutCode(static_cast<uint32_t>(length - 2), 7); // lengths 3..10
    bits.PutCode(0, 5);
    left -= length;
  }
  for (; left > 0; --left)
    bits.PutCode(0x30, 8);
  bits.PutCode(0, 7); // end of block
  std::string out = "\x78\x01" + bits.Bytes();
  // Adler-32 of zeros: the first sum stays 1, the second counts them.
  Be32(out, static_cast<uint32_t>((count % 65521) << 16 | 1));
  return out;
}

inline void PngChunk(std::string& png, const std::string& type, const std::string& data)
{
  Be32(png, static_cast<uint32_t>(data.size()));
  png += type + data;
  Be32(png, Crc32(type + data));
}
} // namespace bombs

// An 8-bit run-length BMP of width × height whose data ends at once: every
// pixel has the first colour of its palette (R, G, B). 1,080 bytes.
inline std::string RunLengthBmp(uint32_t width, uint32_t height, std::array<uint8_t, 3> colour)
{
  using namespace bombs;
  std::string bmp = "BM";
  Le32(bmp, 1080);
  Le32(bmp, 0);
  Le32(bmp, 14 + 40 + 1024);
  Le32(bmp, 40);
  Le32(bmp, width);
  Le32(bmp, height);
  Le16(bmp, 1);
  Le16(bmp, 8);
  Le32(bmp, 1); // run-length, 8 bits a pixel
  Le32(bmp, 2);
  Le32(bmp, 2835);
  Le32(bmp, 2835);
  Le32(bmp, 256);
  Le32(bmp, 0);
  for (int i = 0; i < 256; ++i)
  {
    bmp += static_cast<char>(colour[2]);
    bmp += static_cast<char>(colour[1]);
    bmp += static_cast<char>(colour[0]);
    bmp += '\0';
  }
  bmp += std::string("\x00\x01", 2); // end of the picture
  return bmp;
}

// A lossless WebP of width × height (FFmpeg reads up to 16255 each) in one colour
// (A, R, G, B): every code has a single symbol, so the pixels take no bits.
inline std::string OneColourWebp(uint32_t width, uint32_t height, std::array<uint8_t, 4> argb)
{
  using namespace bombs;
  CBitWriter bits;
  bits.Put(width - 1, 14);
  bits.Put(height - 1, 14);
  bits.Put(argb[0] != 0xFF ? 1 : 0, 1);
  bits.Put(0, 3); // version
  bits.Put(0, 1); // no transform
  bits.Put(0, 1); // no colour cache
  bits.Put(0, 1); // no meta codes
  // Green, red, blue, alpha, distance: a simple code of one symbol each.
  for (const uint8_t symbol : {argb[2], argb[1], argb[3], argb[0]})
  {
    bits.Put(1, 1);
    bits.Put(0, 1);
    bits.Put(1, 1);
    bits.Put(symbol, 8);
  }
  bits.Put(1, 1);
  bits.Put(0, 1);
  bits.Put(0, 1);
  bits.Put(0, 1);
  std::string data = "\x2F" + bits.Bytes();
  if (data.size() % 2 != 0)
    data += '\0';
  std::string webp = "RIFF";
  Le32(webp, static_cast<uint32_t>(4 + 8 + data.size()));
  webp += "WEBPVP8L";
  Le32(webp, static_cast<uint32_t>(data.size()));
  return webp + data;
}

// A one-colour palette PNG of width × height (R, G, B), Adam7-interlaced
// or not: its rows are all zeros, deflated.
inline std::string OneColourPng(uint32_t width, uint32_t height, std::array<uint8_t, 3> colour,
                                bool interlaced)
{
  using namespace bombs;
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  Be32(header, width);
  Be32(header, height);
  header += std::string("\x08\x03\x00\x00", 4);
  header += static_cast<char>(interlaced ? 1 : 0);
  PngChunk(png, "IHDR", header);
  PngChunk(png, "PLTE", std::string(colour.begin(), colour.end()));
  // A filter byte before every row of every pass.
  uint64_t bytes = 0;
  if (!interlaced)
    bytes = uint64_t{height} * (width + 1);
  else
  {
    const uint32_t start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    const uint32_t step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    for (int pass = 0; pass < 7; ++pass)
    {
      const uint64_t columns = width > start[pass][0]
                                   ? (width - start[pass][0] + step[pass][0] - 1) / step[pass][0]
                                   : 0;
      const uint64_t rows = height > start[pass][1]
                                ? (height - start[pass][1] + step[pass][1] - 1) / step[pass][1]
                                : 0;
      if (columns != 0)
        bytes += rows * (columns + 1);
    }
  }
  PngChunk(png, "IDAT", DeflatedZeros(bytes));
  PngChunk(png, "IEND", "");
  return png;
}

// A grey TIFF of width × height in one deflated strip of zeros.
inline std::string DeflatedGreyTiff(uint32_t width, uint32_t height)
{
  using namespace bombs;
  const std::string data = DeflatedZeros(uint64_t{width} * height);
  std::string tiff = "II";
  Le16(tiff, 42);
  Le32(tiff, 8);
  const uint32_t entries[][3] = {
      // tag, type (3 SHORT, 4 LONG), value
      {256, 4, width},
      {257, 4, height},
      {258, 3, 8},
      {259, 3, 8}, // deflate
      {262, 3, 1}, // black is zero
      {273, 4, 8 + 2 + 9 * 12 + 4},
      {277, 3, 1},
      {278, 4, height},
      {279, 4, static_cast<uint32_t>(data.size())},
  };
  Le16(tiff, 9);
  for (const auto& entry : entries)
  {
    Le16(tiff, entry[0]);
    Le16(tiff, entry[1]);
    Le32(tiff, 1);
    if (entry[1] == 3)
    {
      Le16(tiff, entry[2]);
      Le16(tiff, 0);
    }
    else
      Le32(tiff, entry[2]);
  }
  Le32(tiff, 0);
  return tiff + data;
}

} // namespace testsupport

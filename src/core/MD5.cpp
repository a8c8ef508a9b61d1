/*
 * Computes an MD5 digest from data fed in pieces of any size. Append counts the bytes, runs
 * Transform on each full block of 64 and keeps the remainder in m_buffer for the next call.
 * Finalize pads through Append as well, writes out the four state words and clears the object.
 * GetDigest turns that result into text, and GetMD5 does the whole sequence for one string.
 */
#include "core/MD5.h"

#include <cstring>

namespace
{

constexpr uint32_t kInitialState[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};

constexpr uint32_t kSine[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

constexpr unsigned kShift[64] = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21,
};

// n must be 1 to 31, because a shift by 32 is undefined; kShift holds values from 4 to 23.
uint32_t RotateLeft(uint32_t x, unsigned n)
{
  return (x << n) | (x >> (32 - n));
}

// Built byte by byte, so neither the host's byte order nor the alignment of p matters; Append
// passes pointers into the caller's data.
uint32_t ReadLE32(const unsigned char* p)
{
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void WriteLE32(unsigned char* p, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

CMD5::CMD5() : m_count{0, 0}, m_buffer{}
{
  std::memcpy(m_state, kInitialState, sizeof(m_state));
}

void CMD5::Transform(const unsigned char block[64])
{
  uint32_t words[16];
  for (int i = 0; i < 16; ++i)
    words[i] = ReadLE32(block + 4 * i);

  uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
  for (unsigned i = 0; i < 64; ++i)
  {
    uint32_t f;
    unsigned g;
    if (i < 16)
    {
      f = (b & c) | (~b & d);
      g = i;
    }
    else if (i < 32)
    {
      f = (d & b) | (~d & c);
      // Each round of 16 steps reads every word once, in its own order: this one starts with words
      // 1, 6 and 11, the next with 5, 8 and 11.
      g = (5 * i + 1) % 16;
    }
    else if (i < 48)
    {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    }
    else
    {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // Computed before the four variables move along, since it needs the old a and b.
    const uint32_t next = b + RotateLeft(a + f + kSine[i] + words[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
}

void CMD5::Append(const void* data, size_t length)
{
  if (length == 0)
    return;
  const unsigned char* input = static_cast<const unsigned char*>(data);
  // Taken before the count changes. The low word is enough, as 2^32 is a multiple of 64.
  size_t used = m_count[0] % 64;

  // Added in 64 bits so that a carry reaches the high word: 0xFFFFFFFF plus 2 gives low 1, high 1.
  const uint64_t count = ((uint64_t{m_count[1]} << 32) | m_count[0]) + length;
  m_count[0] = static_cast<uint32_t>(count);
  m_count[1] = static_cast<uint32_t>(count >> 32);

  if (used > 0)
  {
    // With 60 bytes waiting and 100 arriving, 4 complete the block, 64 are hashed straight from
    // the input and 32 stay in the buffer.
    const size_t take = length < 64 - used ? length : 64 - used;
    std::memcpy(m_buffer + used, input, take);
    input += take;
    length -= take;
    used += take;
    if (used < 64)
      return;
    Transform(m_buffer);
  }
  for (; length >= 64; input += 64, length -= 64)
    Transform(input);
  // The buffer holds nothing pending at this point, so the remainder goes to its start.
  if (length > 0)
    std::memcpy(m_buffer, input, length);
}

void CMD5::Finalize(unsigned char digest[16])
{
  // The bit length must be taken before the padding is appended, because Append counts those bytes
  // too.
  const uint64_t bits = ((uint64_t{m_count[1]} << 32) | m_count[0]) << 3;
  unsigned char length[8];
  for (int i = 0; i < 8; ++i)
    length[i] = static_cast<unsigned char>(bits >> (8 * i));

  static constexpr unsigned char padding[64] = {0x80};
  const size_t used = m_count[0] % 64;
  // Pads to 8 bytes short of a block: 3 used bytes take 53, while 60 leave no room for the length
  // and take 60, running into another block. The amount is 1 to 64, so the array suffices, and
  // appending the length triggers the last Transform.
  Append(padding, used < 56 ? 56 - used : 120 - used);
  Append(length, sizeof(length));

  for (int i = 0; i < 4; ++i)
    WriteLE32(digest + 4 * i, m_state[i]);

  // The state and the buffered input would reveal what was hashed.
  std::memset(m_state, 0, sizeof(m_state));
  std::memset(m_count, 0, sizeof(m_count));
  std::memset(m_buffer, 0, sizeof(m_buffer));
}

std::string CMD5::GetDigest()
{
  unsigned char digest[16];
  Finalize(digest);
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(32);
  for (const unsigned char byte : digest)
  {
    // High half first: 0xA7 becomes "A7".
    text += hex[byte >> 4];
    text += hex[byte & 0x0F];
  }
  return text;
}

std::string CMD5::GetMD5(const std::string& text)
{
  if (text.empty())
    return {};
  CMD5 md5;
  md5.Append(text.data(), text.size());
  return md5.GetDigest();
}

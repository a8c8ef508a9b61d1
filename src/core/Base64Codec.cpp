/*
 * Converts bytes to Base64 text and back, three bytes to four characters of six bits each. Both
 * directions collect a group in an unsigned integer, cut it up with shifts and treat a short last
 * group separately. The result is built in a local string and moved to output at the end, so input
 * may point into output's old contents.
 */
#include "core/Base64Codec.h"

#include <cstring>

namespace
{

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// NUL is tested first because strchr would find the alphabet's own terminator and give 64, which
// does not fit six bits.
unsigned DecodeChar(char c)
{
  const char* pos = c != '\0' ? std::strchr(kAlphabet, c) : nullptr;
  // Foreign characters are taken as the last value instead of failing the whole text.
  return pos != nullptr ? static_cast<unsigned>(pos - kAlphabet) : 63;
}

// Wrapped text (MIME, PEM, pretty-printed tags) breaks lines and indents.
bool IsLineSpace(char c)
{
  return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

} // namespace

void Base64Codec::Encode(const char* input, unsigned length, std::string& output)
{
  if (input == nullptr || length == 0)
    return;

  const unsigned char* in = reinterpret_cast<const unsigned char*>(input);
  std::string result;
  result.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
  unsigned i = 0;
  for (; i + 3 <= length; i += 3)
  {
    // "Man" is 4D 61 6E, which is cut into 19, 22, 5 and 46: "TWFu".
    const unsigned group = unsigned{in[i]} << 16 | unsigned{in[i + 1]} << 8 | in[i + 2];
    result += kAlphabet[(group >> 18) & 0x3F];
    result += kAlphabet[(group >> 12) & 0x3F];
    result += kAlphabet[(group >> 6) & 0x3F];
    result += kAlphabet[group & 0x3F];
  }
  // One byte left over fills two characters, the second ending in four zero bits: "M" gives
  // "TQ==".
  if (i + 1 == length)
  {
    const unsigned group = unsigned{in[i]} << 16;
    result += kAlphabet[(group >> 18) & 0x3F];
    result += kAlphabet[(group >> 12) & 0x3F];
    result += "==";
  }
  else if (i + 2 == length)
  {
    const unsigned group = unsigned{in[i]} << 16 | unsigned{in[i + 1]} << 8;
    result += kAlphabet[(group >> 18) & 0x3F];
    result += kAlphabet[(group >> 12) & 0x3F];
    result += kAlphabet[(group >> 6) & 0x3F];
    result += '=';
  }
  output = std::move(result);
}

std::string Base64Codec::Encode(const char* input, unsigned length)
{
  std::string output;
  Encode(input, length, output);
  return output;
}

void Base64Codec::Decode(const char* input, unsigned length, std::string& output)
{
  if (input == nullptr || length == 0)
    return;

  std::string result;
  result.reserve(static_cast<size_t>(length) / 4 * 3 + 3);
  unsigned group = 0;
  unsigned count = 0;
  for (unsigned i = 0; i < length && input[i] != '='; ++i)
  {
    if (IsLineSpace(input[i]))
      continue;
    group = group << 6 | DecodeChar(input[i]);
    if (++count < 4)
      continue;
    result += static_cast<char>(group >> 16);
    result += static_cast<char>(group >> 8);
    result += static_cast<char>(group);
    group = 0;
    count = 0;
  }
  // Leftover characters carry six bits each, and bits beyond the last whole byte are dropped:
  // "TWE" has 18 bits, so shifts of 10 and 2 give "Ma".
  switch (count)
  {
    case 3:
      result += static_cast<char>(group >> 10);
      result += static_cast<char>(group >> 2);
      break;
    case 2:
      result += static_cast<char>(group >> 4);
      break;
    case 1:
      result += static_cast<char>(group << 2);
      break;
    default:
      break;
  }
  output = std::move(result);
}

std::string Base64Codec::Decode(const char* input, unsigned length)
{
  std::string output;
  Decode(input, length, output);
  return output;
}

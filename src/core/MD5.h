#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// MD5 of RFC 1321, fed in chunks.
class CMD5
{
public:
  CMD5();

  void Append(const void* data, size_t length);
  // Writes the digest and wipes the object; it is not to be used afterwards.
  void Finalize(unsigned char digest[16]);
  // Finalizes; 32 upper-case hexadecimal digits.
  std::string GetDigest();

  // "" for an empty text, not the digest of zero bytes.
  static std::string GetMD5(const std::string& text);

private:
  void Transform(const unsigned char block[64]);

  uint32_t m_state[4];
  uint32_t m_count[2]; // bytes appended: low, high
  unsigned char m_buffer[64];
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace RarPort
{

class CipherState;
class File;

// Reads one block header from the archive and hands out its fields
// little-endian. Fields past the bytes that were there read as 0. Encrypted
// headers are read in whole 16-byte units and decrypted on the way.
class HeaderReader
{
public:
  explicit HeaderReader(File& source) : m_source(source) {}

  void Reset();
  void SetDecryption(CipherState* cipher) { m_cipher = cipher; }
  // Appends up to count bytes from the file; answers how many came.
  int Read(int count);
  uint8_t Get8();
  uint16_t Get16();
  uint32_t Get32();
  // Copies up to size bytes; answers how many were there.
  size_t GetBytes(void* data, size_t size);
  // The register (not inverted) of the bytes from offset 2 to the read
  // position (processedOnly) or to the end of what was read.
  uint32_t HeaderCrc(bool processedOnly) const;
  size_t Position() const { return m_pos; }
  void SetPosition(size_t pos) { m_pos = pos; }
  size_t DataSize() const { return m_logical; }
  const uint8_t* Data() const { return m_data.data(); }

private:
  File& m_source;
  CipherState* m_cipher = nullptr;
  // Decrypted bytes, up to a unit past what was asked for.
  std::vector<uint8_t> m_data;
  // The bytes asked for and there.
  size_t m_logical = 0;
  size_t m_pos = 0;
};

} // namespace RarPort

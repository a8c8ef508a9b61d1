// Arbitrary bytes as an item-list cache entry of a music tag: loading never
// takes more list entries than the bytes could hold, a failed load leaves
// the tag cleared, and whatever loaded stores and loads again.

#include "core/Archive.h"
#include "music/MusicInfoTag.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{

void Check(bool condition)
{
  if (!condition)
    __builtin_trap();
}

class CBytes : public IArchiveFile
{
public:
  explicit CBytes(std::string bytes) : m_bytes(std::move(bytes)) {}
  ssize_t Read(void* buffer, size_t size) override
  {
    const size_t count = std::min(size, m_bytes.size() - m_pos);
    std::memcpy(buffer, m_bytes.data() + m_pos, count);
    m_pos += count;
    return static_cast<ssize_t>(count);
  }
  ssize_t Write(const void* buffer, size_t size) override
  {
    m_bytes.append(static_cast<const char*>(buffer), size);
    return static_cast<ssize_t>(size);
  }
  const std::string& Bytes() const { return m_bytes; }

private:
  std::string m_bytes;
  size_t m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  MUSIC_INFO::CMusicInfoTag tag;
  bool failed = false;
  {
    CBytes file(std::string(reinterpret_cast<const char*>(data), size));
    CArchive ar(&file, CArchive::load);
    tag.Archive(ar);
    failed = ar.HasFailed();
  }
  // Every list entry takes at least its four-byte length.
  Check(tag.GetArtist().size() + tag.GetGenre().size() + tag.GetAlbumArtist().size() <= size / 4);
  if (failed)
  {
    Check(tag.GetURL().empty() && tag.GetTitle().empty() && tag.GetArtistString().empty());
    Check(!tag.Loaded());
    return 0;
  }

  CBytes stored("");
  {
    CArchive ar(&stored, CArchive::store);
    tag.Archive(ar);
  }
  MUSIC_INFO::CMusicInfoTag again;
  CBytes reread(stored.Bytes());
  CArchive ar(&reread, CArchive::load);
  again.Archive(ar);
  Check(!ar.HasFailed());
  Check(!(again != tag));
  return 0;
}

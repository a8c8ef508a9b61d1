// Arbitrary bytes as an item-list cache entry of a music tag: loading never
// takes more list entries than the bytes could hold, a failed load leaves
// the tag cleared, and whatever loaded stores and loads again.

#include "core/Archive.h"
#include "music/MusicInfoTag.h"
#include "testsupport/MemoryArchiveFile.h"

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

using CBytes = testsupport::CMemoryArchiveFile;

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

  CBytes stored;
  {
    CArchive ar(&stored, CArchive::store);
    tag.Archive(ar);
  }
  MUSIC_INFO::CMusicInfoTag again;
  CBytes reread(stored.data);
  CArchive ar(&reread, CArchive::load);
  again.Archive(ar);
  Check(!ar.HasFailed());
  Check(!(again != tag));
  return 0;
}

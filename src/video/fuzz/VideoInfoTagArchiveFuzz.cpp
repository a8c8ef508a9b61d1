// Arbitrary bytes as an item-list cache entry of a video record: loading
// never takes more members than the bytes could hold, and whatever loaded
// stores and loads again.

#include "core/Archive.h"
#include "testsupport/MemoryArchiveFile.h"
#include "video/VideoInfoTag.h"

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
  CVideoInfoTag tag;
  {
    CBytes file(std::string(reinterpret_cast<const char*>(data), size));
    CArchive ar(&file, CArchive::load);
    tag.Archive(ar);
  }
  // Every member and named season takes at least twenty and eight bytes.
  Check(tag.GetCastEntries().size() <= size / 20);
  Check(tag.GetNamedSeasons().size() <= size / 8);

  CBytes stored;
  {
    CArchive ar(&stored, CArchive::store);
    tag.Archive(ar);
  }
  CVideoInfoTag again;
  CBytes reread(stored.data);
  CArchive ar(&reread, CArchive::load);
  again.Archive(ar);
  Check(!ar.HasFailed());
  Check(again.GetCastEntries().size() == tag.GetCastEntries().size());
  return 0;
}

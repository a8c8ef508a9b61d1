// Arbitrary bytes loaded as the stream details of a cached item. What loads
// must store, load again to equal details and store to the same bytes; the
// readers must answer for every index.

#include "core/Archive.h"
#include "items/StreamDetails.h"
#include "testsupport/MemoryArchiveFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

std::string Store(CStreamDetails& details)
{
  testsupport::CMemoryArchiveFile file;
  {
    CArchive ar(&file, CArchive::store);
    details.Archive(ar);
  }
  return file.data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  testsupport::CMemoryArchiveFile input(std::string(reinterpret_cast<const char*>(data), size),
                                        997);
  CStreamDetails loaded;
  {
    CArchive ar(&input, CArchive::load);
    loaded.Archive(ar);
    if (ar.HasFailed() && loaded.GetVideoStreamCount() + loaded.GetAudioStreamCount() +
                                  loaded.GetSubtitleStreamCount() !=
                              0)
      abort();
  }

  for (int n = -1; n <= 3; ++n)
  {
    (void)CStreamDetails::DescribeResolution(loaded.GetVideoWidth(n), loaded.GetVideoHeight(n));
    (void)CStreamDetails::DescribeAspect(loaded.GetVideoAspect(n));
    (void)loaded.GetAudioChannels(n);
    (void)loaded.GetSubtitleLanguage(n);
  }

  const std::string stored = Store(loaded);
  testsupport::CMemoryArchiveFile file(stored);
  CStreamDetails again;
  {
    CArchive ar(&file, CArchive::load);
    again.Archive(ar);
    if (ar.HasFailed())
      abort();
  }
  // NaN aspects compare unequal to themselves; the bytes still must match.
  if (Store(again) != stored)
    abort();
  return 0;
}

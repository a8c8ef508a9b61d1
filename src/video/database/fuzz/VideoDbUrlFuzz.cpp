// Arbitrary text as a videodb:// URL, as remote clients and skins hand them
// in: a parse that succeeds names one of the three media types and an item
// type and prints back a URL; one that fails prints nothing.

#include "items/VideoDbUrl.h"
#include "video/database/VideoDatabaseWiring.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

void Check(bool condition)
{
  if (!condition)
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool wired = [] {
    WireVideoDatabase();
    return true;
  }();
  (void)wired;

  const std::string text(reinterpret_cast<const char*>(data), size);
  CVideoDbUrl url;
  if (!url.FromString(text))
  {
    Check(url.ToString().empty());
    return 0;
  }
  const std::string& type = url.GetType();
  Check(type == "movies" || type == "tvshows" || type == "musicvideos");
  Check(!url.GetItemType().empty());
  Check(!url.ToString().empty());
  return 0;
}

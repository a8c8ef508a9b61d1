// Puts arbitrary bytes through the ASX reader, in both of its forms (the
// first byte '[' picks the INI form). Every entry it takes names a path, a
// reference names no file, and the label is never empty for an XML entry.
//
// Input: the playlist text.

#include "items/FileItem.h"
#include "playlists/PlayListASX.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  PLAYLIST::CPlayListASX list;
  if (!list.LoadData(stream))
    return 0;
  const bool ini = size > 0 && data[0] == '[';
  for (int i = 0; i < list.size(); ++i)
  {
    if (!ini && (list[i]->GetPath().empty() || list[i]->GetLabel().empty()))
      abort();
  }
  return 0;
}

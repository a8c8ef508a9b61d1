// Puts arbitrary text through the JSON form of a smart playlist, which
// library paths and remote clients hand in. What it writes must read back
// and write the same again.
//
// Input: the JSON text.

#include "playlists/smart/SmartPlayList.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  CSmartPlaylist playlist;
  if (!playlist.LoadFromJson(std::string(reinterpret_cast<const char*>(data), size)))
    return 0;
  // Refusing text that is not UTF-8 is allowed; what is written must read.
  std::string json;
  if (!playlist.SaveAsJson(json, true))
    return 0;
  // The first round may drop what writes nothing (an empty group of
  // rules); from then on the form is stable.
  std::string twice;
  CSmartPlaylist again;
  if (!again.LoadFromJson(json) || !again.SaveAsJson(twice, true))
    abort();
  std::string thrice;
  CSmartPlaylist third;
  if (!third.LoadFromJson(twice) || !third.SaveAsJson(thrice, true) || thrice != twice)
    abort();
  return 0;
}

// Puts arbitrary text through the JSON form of a smart playlist, which
// library paths and remote clients hand in. What it takes must write the
// same JSON after a second round.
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
  std::string json;
  if (!playlist.SaveAsJson(json, true))
    abort();
  CSmartPlaylist again;
  std::string twice;
  if (!again.LoadFromJson(json) || !again.SaveAsJson(twice, true) || twice != json)
    abort();
  return 0;
}

// Puts arbitrary bytes through the .xsp reader, whose files come from
// outside. Whatever it takes must survive its own JSON form unchanged.
//
// Input: the file.

#include "playlists/smart/SmartPlayList.h"
#include "testsupport/VfsWiring.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string path = [] {
    testsupport::WireVfs();
    return "/tmp/pemtar-fuzz-" + std::to_string(getpid()) + ".xsp";
  }();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      << std::string(reinterpret_cast<const char*>(data), size);

  CSmartPlaylist playlist;
  if (!playlist.Load(path))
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

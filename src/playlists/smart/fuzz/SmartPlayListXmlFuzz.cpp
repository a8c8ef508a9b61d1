// Puts arbitrary bytes through the .xsp reader, whose files come from
// outside. Whatever it takes must come back from its own JSON form.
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
  const bool loaded = playlist.Load(path);
  unlink(path.c_str());
  if (!loaded)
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

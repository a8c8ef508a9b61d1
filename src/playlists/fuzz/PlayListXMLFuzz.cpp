// Puts arbitrary bytes through the XML playlist readers (B4S, WPL and the
// stream list), whose documents come from outside. A list they take holds
// no entry without a path.
//
// Input: the document.

#include "items/FileItem.h"
#include "playlists/PlayListB4S.h"
#include "playlists/PlayListWPL.h"
#include "playlists/PlayListXML.h"
#include "testsupport/VfsWiring.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

void Check(const PLAYLIST::CPlayList& list)
{
  for (int i = 0; i < list.size(); ++i)
  {
    if (list[i]->GetPath().empty())
      abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string path = [] {
    testsupport::WireVfs();
    return "/tmp/pemtar-fuzz-" + std::to_string(getpid()) + ".pxml";
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::istringstream stream(text);
    PLAYLIST::CPlayListB4S list;
    if (list.LoadData(stream))
      Check(list);
  }
  {
    std::istringstream stream(text);
    PLAYLIST::CPlayListWPL list;
    if (list.LoadData(stream))
      Check(list);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  PLAYLIST::CPlayListXML list;
  const bool loaded = list.Load(path);
  unlink(path.c_str());
  if (loaded)
    Check(list);
  return 0;
}

// Puts arbitrary bytes through the M3U reader as a playlist file on disk. The
// reader may refuse the file; an entry it takes has a path, and the list's
// play orders stay a permutation of its positions.
//
// Input: the file's bytes.

#include "items/FileItem.h"
#include "playlists/PlayListM3U.h"
#include "testsupport/VfsWiring.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string path = [] {
    testsupport::WireVfs();
    return "/tmp/pemtar-fuzz-" + std::to_string(getpid()) + ".m3u";
  }();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  PLAYLIST::CPlayListM3U list;
  const bool loaded = list.Load(path);
  unlink(path.c_str());
  if (!loaded)
    return 0;
  std::vector<bool> seen(list.size(), false);
  for (int i = 0; i < list.size(); ++i)
  {
    const int order = list[i]->m_playlistOrder;
    if (list[i]->GetPath().empty() || order < 0 || order >= list.size() || seen[order])
      abort();
    seen[order] = true;
  }
  return 0;
}

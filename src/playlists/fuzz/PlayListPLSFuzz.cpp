// Puts arbitrary bytes through the PLS reader as a playlist file on disk. The
// reader may refuse the file; an entry it takes has a path, and the list
// never grows beyond the entry bound. (Its entries are placed, not added:
// they carry no play order.)
//
// Input: the file's bytes.

#include "items/FileItem.h"
#include "playlists/PlayListPLS.h"
#include "testsupport/VfsWiring.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string path = [] {
    testsupport::WireVfs();
    return "/tmp/pemtar-fuzz-" + std::to_string(getpid()) + ".pls";
  }();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  PLAYLIST::CPlayListPLS list;
  const bool loaded = list.Load(path);
  unlink(path.c_str());
  if (!loaded)
    return 0;
  if (list.size() > PLAYLIST::CPlayListPLS::MaxEntries)
    abort();
  for (int i = 0; i < list.size(); ++i)
  {
    if (list[i]->GetPath().empty())
      abort();
  }
  return 0;
}

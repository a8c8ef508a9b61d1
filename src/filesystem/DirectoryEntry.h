#pragma once

#include "core/DateTime.h"

#include <cstdint>
#include <string>

namespace XFILE
{

// What a listing's item would hold of a folder entry, for callers that need
// no more: the name (the item's label), the path, the kind, the size (0 for
// folders) and the modification time as the item's date; for local files
// also what the file system knows them by (through links; 0 when unknown).
struct CDirectoryEntry
{
  std::string name;
  std::string path;
  bool isFolder = false;
  int64_t size = 0;
  CDateTime time;
  uint64_t device = 0;
  uint64_t inode = 0;
};

} // namespace XFILE

#pragma once

#include "core/Archive.h"
#include "core/ServiceStore.h"

#include <memory>
#include <string>

class CFileItemList;

// The item-list cache files under "special://temp/", which the file front
// object and the special-path translator open. Called under the list's lock on
// any thread. Empty, no cache file exists: nothing opens and nothing is
// deleted, so Save and Load answer false.
struct FileItemListServices
{
  // Filled by: filesystem/protocols (WireProtocols).
  // Null when the file does not exist or cannot be read.
  CServiceSlot<std::unique_ptr<IArchiveFile>(const std::string& path)> openCacheForRead;
  // Filled by: filesystem/protocols (WireProtocols).
  // Null when the file cannot be created; an existing file is replaced.
  CServiceSlot<std::unique_ptr<IArchiveFile>(const std::string& path)> openCacheForWrite;
  // Filled by: filesystem/protocols (WireProtocols).
  CServiceSlot<bool(const std::string& path)> deleteCache;
  // Filled by: filesystem/protocols (WireProtocols).
  // Joins the parts of multi-part files into stack items, in place. Empty:
  // nothing is joined.
  CServiceSlot<void(CFileItemList& items)> stackFiles;
};

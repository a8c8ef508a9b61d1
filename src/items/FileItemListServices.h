#pragma once

#include "core/Archive.h"
#include "core/ServiceStore.h"

#include <memory>
#include <string>

// The item-list cache files under "special://temp/", which the file front
// object and the special-path translator open (filled by the protocol
// library). Called under the list's lock on any thread. Empty, no cache file
// exists: nothing opens and nothing is deleted, so Save and Load answer false.
struct FileItemListServices
{
  // Null when the file does not exist or cannot be read.
  // Filled by: filesystem/protocols (WireProtocols).
  CServiceSlot<std::unique_ptr<IArchiveFile>(const std::string& path)> openCacheForRead;
  // Null when the file cannot be created; an existing file is replaced.
  // Filled by: filesystem/protocols (WireProtocols).
  CServiceSlot<std::unique_ptr<IArchiveFile>(const std::string& path)> openCacheForWrite;
  // Filled by: filesystem/protocols (WireProtocols).
  CServiceSlot<bool(const std::string& path)> deleteCache;
};

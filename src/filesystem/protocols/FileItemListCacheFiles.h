#pragma once

#include <memory>
#include <string>

class IArchiveFile;

namespace XFILE
{

// The item-list cache files under "special://temp/", read and written through
// the file front object (the item list's cache slots).
class CFileItemListCacheFiles
{
public:
  CFileItemListCacheFiles() = delete;

  static std::unique_ptr<IArchiveFile> OpenForRead(const std::string& path);
  static std::unique_ptr<IArchiveFile> OpenForWrite(const std::string& path);
  static bool Delete(const std::string& path);
};

} // namespace XFILE

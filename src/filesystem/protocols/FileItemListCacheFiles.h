#pragma once

#include "items/FileItemList.h"

namespace XFILE
{

// The item-list cache files under "special://temp/", read and written through
// the file front object.
class CFileItemListCacheFiles : public IFileItemListCacheFiles
{
public:
  std::unique_ptr<IArchiveFile> OpenForRead(const std::string& path) override;
  std::unique_ptr<IArchiveFile> OpenForWrite(const std::string& path) override;
  bool Delete(const std::string& path) override;
};

} // namespace XFILE

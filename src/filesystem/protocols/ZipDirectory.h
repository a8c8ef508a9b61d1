#pragma once

#include "filesystem/IDirectory.h"

namespace XFILE
{

// Lists one folder level of a ZIP archive (zip:// URLs, or a ZIP file opened
// as a folder). A folder that holds members is listed even when the archive
// has no record of its own for it; names stored with backslashes list as with
// slashes. Safe on every thread.
class CZipDirectory : public IFileDirectory
{
public:
  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  // More than one member.
  bool ContainsFiles(const CURL& url) override;
  int GetCacheType(const CURL& url) const override;
};

} // namespace XFILE

#pragma once

#include "filesystem/IDirectory.h"

namespace XFILE
{

// Lists one folder level of a RAR archive (rar:// URLs, or a RAR file opened
// as a folder): a folder that holds members is listed once, recorded or
// implied. Items keep the URL's password and options. Safe on every thread.
class CRarDirectory : public IFileDirectory
{
public:
  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Create(const CURL& url) override;
  bool Exists(const CURL& url) override;
  bool Remove(const CURL& url) override;
  int GetCacheType(const CURL& url) const override;
  // More than one entry at the archive's root.
  bool ContainsFiles(const CURL& url) override;
};

} // namespace XFILE

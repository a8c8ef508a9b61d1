#pragma once

#include "filesystem/IDirectory.h"

namespace XFILE
{

// "musicsearch://<text>/": the library's search results for the text,
// artists first.
class CMusicSearchDirectory : public IDirectory
{
public:
  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Exists(const CURL& /*url*/) override { return true; }
  bool AllowAll() const override { return true; }
  // Library listings change with every scan.
  int GetCacheType(const CURL& /*url*/) const override { return LISTING_CACHE_NONE; }
};

} // namespace XFILE

#pragma once

#include "filesystem/IDirectory.h"

namespace XFILE
{

// Lists one folder level of a texture bundle (tpk://<bundle, encoded>/<path>,
// or a bundle file opened as a folder). Safe on every thread.
class CTpkDirectory : public IFileDirectory
{
public:
  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  // The bundle can be opened.
  bool ContainsFiles(const CURL& url) override;
  int GetCacheType(const CURL& url) const override;
};

} // namespace XFILE

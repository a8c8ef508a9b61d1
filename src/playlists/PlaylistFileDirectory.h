#pragma once

#include "filesystem/IDirectory.h"

namespace XFILE
{

// A playlist file listed as a folder of its entries.
class CPlaylistFileDirectory : public IFileDirectory
{
public:
  // Registers the class with the directory factory for playlist files.
  static void Register();

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool ContainsFiles(const CURL& url) override;
  bool Remove(const CURL& url) override;
  bool AllowAll() const override { return true; }
};

} // namespace XFILE

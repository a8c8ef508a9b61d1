#pragma once

#include "filesystem/IDirectory.h"

namespace XFILE
{

// "favourites://": the favourites list as a folder; any other URL names a
// favourites file to list.
class CFavouritesDirectory : public IDirectory
{
public:
  ~CFavouritesDirectory() override;

  // Registers the class with the directory factory for "favourites".
  static void Register();

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Create(const CURL& url) override;
  bool Exists(const CURL& url) override;
  bool Remove(const CURL& url) override;
};

} // namespace XFILE

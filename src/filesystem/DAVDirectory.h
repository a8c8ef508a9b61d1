#pragma once

#include "filesystem/IDirectory.h"

namespace XFILE
{

// A WebDAV collection (dav:// over http, davs:// over https): listed with a
// PROPFIND of depth 1, created with MKCOL and removed with DELETE. Item paths
// keep the server's encoding of the names (%20); labels are decoded.
class CDAVDirectory : public IDirectory
{
public:
  CDAVDirectory();
  ~CDAVDirectory() override;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Create(const CURL& url) override;
  // Whether the server knows the URL (a PROPFIND of depth 0).
  bool Exists(const CURL& url) override;
  bool Remove(const CURL& url) override;
};

} // namespace XFILE

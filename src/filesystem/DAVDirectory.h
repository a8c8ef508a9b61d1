#pragma once

#include "filesystem/IDirectory.h"

#include <string>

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
  // The items of a PROPFIND answer for the folder url; false when the body
  // is no XML document.
  static bool ParseListing(const std::string& body, const std::string& charset, const CURL& url,
                           CFileItemList& items);
  bool Create(const CURL& url) override;
  // Whether the server knows the URL (a PROPFIND of depth 0).
  bool Exists(const CURL& url) override;
  bool Remove(const CURL& url) override;
};

} // namespace XFILE

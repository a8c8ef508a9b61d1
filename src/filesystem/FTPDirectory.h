#pragma once

#include "filesystem/IDirectory.h"

namespace XFILE
{

// An FTP server's folder (ftp:// and ftps://), from its LIST answer through
// the libcurl file. Names that are not UTF-8 are shown converted and their
// items carry the protocol option "utf8=0", which turns the name back into
// the server's bytes when the item is opened.
class CFTPDirectory : public IDirectory
{
public:
  CFTPDirectory();
  ~CFTPDirectory() override;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Exists(const CURL& url) override;
};

} // namespace XFILE

#pragma once

#include "filesystem/IDirectory.h"

namespace XFILE
{

// sftp:// and ssh:// folders, through the shared session of the URL's
// server and account. Dot names come marked "file:hidden"; symbolic links
// show as what they lead to, dangling ones not at all.
class CSFTPDirectory : public IDirectory
{
public:
  CSFTPDirectory() = default;
  ~CSFTPDirectory() override;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Exists(const CURL& url) override;
};

} // namespace XFILE

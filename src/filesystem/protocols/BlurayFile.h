#pragma once

#include "filesystem/protocols/OverrideFile.h"

namespace XFILE
{

// A file of a bluray:// disc, read at its underlying path: the URL's host
// (the disc root) followed by its file name. Read-only.
class CBlurayFile : public COverrideFile
{
public:
  CBlurayFile();
  ~CBlurayFile() override;

protected:
  // "" when the host or the file name is empty.
  std::string TranslatePath(const CURL& url) override;
};

} // namespace XFILE
